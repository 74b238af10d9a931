/*
 * Registers the window's panels and pages by calling each group's own function, and nothing shows
 * or loads a window here.
 */
#include "app/modelinfo/modelinforegistration.h"

#include "app/modelinfo/locationpropertiescontroller.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelinfo/modelstatisticscontroller.h"
#include "app/modelinfo/unitspropertiescontroller.h"

void RegisterModelInfo()
{
    RegisterModelInfoPanels();
    RegisterModelSettingsPages();
    RegisterStatisticsAndColorsPages();
    RegisterLocationPages();
}
