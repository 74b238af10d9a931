/*
 * Calls the five registration functions of the inspector area one after another, so a single call
 * at start makes its panels and pages available.
 */
#include "app/inspectors/inspectorsregistration.h"

#include "app/inspectors/pagepanelcontroller.h"
#include "app/inspectors/settingspanelcontroller.h"
#include "app/inspectors/shadowpanelcontroller.h"
#include "app/inspectors/textstylecontroller.h"
#include "app/inspectors/watermarkscontroller.h"

void RegisterInspectors()
{
    RegisterScreenImagePanels();
    RegisterSettingsPanels();
    RegisterScenesPanels();
    RegisterShadowPanels();
    RegisterTextPages();
}
