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
#include "tools/toolclasses.h"
#include "view/viewclasses.h"

void RegisterApplicationClasses()
{
    // The layers below first, lowest first: the application's classes use what they register.
    appkit::RegisterAppKitClasses();
    RegisterViewClasses();
    // What the view and the model ask of the application, answered in one place.
    SetViewHost(&ApplicationHost::shared());
    RegisterToolClasses();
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
