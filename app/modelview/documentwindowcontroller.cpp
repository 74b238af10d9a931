/*
 * Keeps the model window's maker and first view definition in one static slot, which install fills
 * and the other two calls read.
 */
#include "app/modelview/documentwindowcontroller.h"

#include "model/scenes/viewdefinition.h"

namespace
{

struct InstalledWindowClass
{
    DocumentWindowController::Maker maker = nullptr;
    DocumentWindowController::ViewDefinitionMaker firstViewDefinition = nullptr;
};

// Set by the application's registration, before the first document is made.
InstalledWindowClass& WindowClass()
{
    static InstalledWindowClass s_class;
    return s_class;
}

} // namespace

void DocumentWindowController::install(Maker maker, ViewDefinitionMaker firstViewDefinition)
{
    // A later install replaces both pointers together.
    WindowClass() = InstalledWindowClass{maker, firstViewDefinition};
}

std::unique_ptr<DocumentWindowController> DocumentWindowController::make(const RunContext& run)
{
    // install must have run before this: the pointers start as null and are called without a test.
    return WindowClass().maker(run);
}

CViewDefinition DocumentWindowController::firstViewDefinition(const CKorvantaModel* pModel)
{
    return WindowClass().firstViewDefinition(pModel);
}
