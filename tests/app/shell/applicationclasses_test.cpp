// Every name the program looks classes up by is registered once the application's classes are: the
// inspectors the menus show, the Model Info pages, the panels importers make and the transformers of
// the model window's bindings; and the model window's class, which documents make their window's
// controller of.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/common/propertiescontroller.h"
#include "app/modelview/documentwindowcontroller.h"
#include "app/modelview/runcontext.h"
#include "app/modelwindow/korvantacontroller.h"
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

// Nothing installs the model window's class but the registration, which hands the controllers it
// makes the run of their document.
TEST(ApplicationClassesTest, TheModelWindowsClassIsRegistered)
{
    DocumentWindowController::install(nullptr, nullptr);
    RegisterApplicationClasses();
    for (const bool bDisplay : {false, true})
    {
        const std::unique_ptr<DocumentWindowController> pController =
            DocumentWindowController::make(RunContext{bDisplay, RunContext::Output::Documents});
        const auto* pModelWindow = dynamic_cast<const KorvantaController*>(pController.get());
        ASSERT_NE(pModelWindow, nullptr) << bDisplay;
        EXPECT_EQ(pModelWindow->runContext().buildsWindows(), bDisplay);
    }
}

} // namespace
