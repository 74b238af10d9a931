/*
 * Connects the model window to the document machinery by installing a factory and a first-view
 * function, then registers the tool palette's nib and the value transformers.
 */
#include "app/modelwindow/modelwindowregistration.h"

#include <memory>

#include "app/modelview/documentwindowcontroller.h"
#include "app/modelview/runcontext.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/modelwindow/toolpalettecontroller.h"

namespace
{

std::unique_ptr<DocumentWindowController> MakeModelWindowController(const RunContext& run)
{
    // The caller owns the new controller, built from the run context it supplied.
    return std::make_unique<KorvantaController>(run);
}

} // namespace

void RegisterModelWindow()
{
    DocumentWindowController::install(&MakeModelWindowController, &KorvantaController::firstViewDefinition);
    ToolPaletteController::registerNib();
    KorvantaController::registerValueTransformers();
}
