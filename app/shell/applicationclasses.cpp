#include "app/shell/applicationclasses.h"

#include "app/colors/colorsregistration.h"
#include "app/inspectors/inspectorsregistration.h"
#include "app/modelinfo/modelinforegistration.h"
#include "app/modelwindow/modelwindowregistration.h"
#include "app/panels/panelsregistration.h"
#include "app/plugins/pluginsregistration.h"
#include "app/preferences/preferencesregistration.h"
#include "app/printing/printingregistration.h"
#include "app/shell/applicationhost.h"
#include "app/shell/debugmenuloader.h"
#include "appkit/appkitclasses.h"
#include "model/root/modelclasses.h"
#include "tools/toolclasses.h"
#include "view/viewclasses.h"

void RegisterApplicationClasses()
{
    // The layers below first, lowest first: the application's classes use what they register.
    appkit::RegisterAppKitClasses();
    RegisterModelClasses();
    RegisterViewClasses();
    RegisterToolClasses();
    // What the foundation, the model and the view ask of the layers above them, answered in one place,
    // in place of the hosts the layers below installed.
    SetFoundationHost(&ApplicationHost::shared());
    SetModelHost(&ApplicationHost::shared());
    SetViewHost(&ApplicationHost::shared());
    RegisterInspectors();
    RegisterModelWindow();
    RegisterPlugins();
    RegisterModelInfo();
    RegisterPrinting();
    RegisterPanels();
    RegisterPreferences();
    RegisterColors();
    DebugMenuLoader::registerNib();
}
