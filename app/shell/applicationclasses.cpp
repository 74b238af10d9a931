#include "app/shell/applicationclasses.h"

#include "app/colors/colorsregistration.h"
#include "app/inspectors/inspectorsregistration.h"
#include "app/modelinfo/modelinforegistration.h"
#include "app/modelwindow/modelwindowregistration.h"
#include "app/panels/panelsregistration.h"
#include "app/plugins/pluginsregistration.h"
#include "app/preferences/preferencesregistration.h"
#include "app/printing/printingregistration.h"
#include "app/shell/debugmenuloader.h"

void RegisterApplicationClasses()
{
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
