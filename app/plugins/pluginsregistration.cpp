/*
 * Registers the import panel classes first, then the import accessory's nib.
 */
#include "app/plugins/pluginsregistration.h"

#include "app/plugins/importdxfdwgstatscontroller.h"
#include "app/plugins/pluginmanager.h"

void RegisterPlugins()
{
    RegisterImportPanelClasses();
    KvrPluginManager::registerImportAccessoryNib();
}
