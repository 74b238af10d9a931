#include "app/modelwindow/modelwindowregistration.h"

#include "app/modelwindow/korvantacontroller.h"
#include "app/modelwindow/toolpalettecontroller.h"

void RegisterModelWindow()
{
    ToolPaletteController::registerNib();
    KorvantaController::registerValueTransformers();
}
