#include "app/modelview/documentwindowcontroller.h"

#include "model/scenes/viewdefinition.h"

namespace
{

struct InstalledWindowClass
{
    DocumentWindowController::Maker maker = nullptr;
    DocumentWindowController::ViewDefinitionMaker firstViewDefinition = nullptr;
};

// Asked for on first use: the model window installs itself while the program's statics are made.
InstalledWindowClass& WindowClass()
{
    static InstalledWindowClass s_class;
    return s_class;
}

} // namespace

void DocumentWindowController::install(Maker maker, ViewDefinitionMaker firstViewDefinition)
{
    WindowClass() = InstalledWindowClass{maker, firstViewDefinition};
}

std::unique_ptr<DocumentWindowController> DocumentWindowController::make()
{
    return WindowClass().maker();
}

CViewDefinition DocumentWindowController::firstViewDefinition(const CKorvantaModel* pModel)
{
    return WindowClass().firstViewDefinition(pModel);
}
