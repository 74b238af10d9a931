// Every name the program looks classes up by is registered once the application's classes are: the
// inspectors the menus show, the Model Info pages, the panels importers make and the transformers of
// the model window's bindings.
#include <gtest/gtest.h>

#include <string>

#include "app/common/propertiescontroller.h"
#include "app/plugins/panelclasses.h"
#include "app/shell/applicationclasses.h"
#include "appkit/inspectormanager.h"
#include "platform/base/valuetransformer.h"

namespace
{

TEST(ApplicationClassesTest, EveryNameLookedUpIsRegistered)
{
    RegisterApplicationClasses();
    for (const char* name : {"DisplayPanelController_VIEWER_ONLY", "FogSettingsController",
                             "ShadowPanelController", "PagePanelController", "WatermarksController"})
        EXPECT_TRUE(appkit::RKInspectorManager::isInspectorClass(name)) << name;
    for (const char* name :
         {"ModelPropertiesController", "ModelGeneralController", "ModelCreditsController",
          "ModelStatisticsController", "ModelColorsController", "LocationPropertiesController",
          "UnitsPropertiesController", "TourguideSettingsController", "ComponentSettingsController",
          "ModelBehaviorController", "TextStyleController", "DimStyleController", "ShortcutController"})
        EXPECT_TRUE(PropertiesClassExists(name)) << name;
    for (const char* name : {"ImportDxfDwgStatsController", "ImportProgressPanelController"})
        EXPECT_NE(FindPanelClass(name), nullptr) << name;
    for (const char* name : {"RUVOImageTransformer", "PAImageTransformer"})
        EXPECT_NE(platform::ValueTransformer::valueTransformerForName(name), nullptr) << name;
}

// The application's own panels are called directly, not by name.
TEST(ApplicationClassesTest, OnlyTheImportPanelsAreMadeByName)
{
    RegisterApplicationClasses();
    for (const char* name : {"ShadowController", "PageTabController", "DocumentSetupController",
                             "MoveAxesController", "AreaPanelController", "SoundsPlayer"})
        EXPECT_EQ(FindPanelClass(name), nullptr) << name;
}

} // namespace
