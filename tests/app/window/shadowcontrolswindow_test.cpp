// The shadow time dragged on an X server (ctest starts this program under xvfb-run), through the window
// system's mouse only: with "box.kvr" open, the knob of the time slider of the model window's Shadows
// toolbar item is dragged along its bar, then the time slider and the light slider of the Shadow
// Settings inspector opened from the Window menu. Each drag moves the model's shadow time or light
// level to what its slider shows, the program asserts nothing on its standard error on the way, and
// each drag, however many steps it took, is one undo step of the model.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/documents/korvantadocument.h"
#include "app/inspectors/shadowcontroller.h"
#include "app/inspectors/shadowpanelcontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/sunpositionfinder.h"
#include "model/undo/undomanager.h"
#include "platform/base/defaults.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/slider.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"

namespace fs = std::filesystem;

namespace
{

// Where a drag went and what it left.
struct Dragged
{
    bool bFound = false;
    double sliderBefore = 0.0;
    double sliderAfter = 0.0;
    std::string errors; // the program's standard error during the drag
};

// The knob taken with the left button and carried 'by' points along the bar in four moves, each a
// step of a drag, then let go: through the window system, at the places the slider's widget shows it.
void DragKnob(platform::Slider& slider, int by, Dragged& seen)
{
    QWidget* pWidget = platform::qt::widgetOfViewPeer(slider.peer());
    QWidget* pTopLevel = pWidget != nullptr ? pWidget->window() : nullptr;
    if (pTopLevel == nullptr || pTopLevel->windowHandle() == nullptr)
        return;
    seen.bFound = true;
    seen.sliderBefore = slider.doubleValue();
    if (platform::Window* pWindow = slider.window())
        pWindow->makeKeyWindow();
    // The knob's middle; the widget counts y down.
    const platform::Rect knob = slider.knobRect();
    const QPoint at =
        pWidget->mapTo(pTopLevel, QPoint(static_cast<int>(knob.x + knob.width / 2.0), pWidget->height() / 2));
    QWindow* pHandle = pTopLevel->windowHandle();
    testing::internal::CaptureStderr();
    QTest::mouseMove(pHandle, at);
    QTest::mousePress(pHandle, Qt::LeftButton, Qt::NoModifier, at);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(pHandle, at + QPoint(by * i / 4, 0));
    QTest::mouseRelease(pHandle, Qt::LeftButton, Qt::NoModifier, at + QPoint(by, 0));
    QCoreApplication::processEvents();
    seen.errors = testing::internal::GetCapturedStderr();
    seen.sliderAfter = slider.doubleValue();
}

struct Seen
{
    bool bChecked = false;
    int undoBefore = -1;
    Dragged toolbar;
    int toolbarMinutes = -1; // minute of the day of the shadow time after the toolbar drag
    bool bInspectorShown = false;
    Dragged inspector;
    int inspectorMinutes = -1;
    Dragged light;
    int lightLevel = -1;
    int undoAfter = -1;
};

} // namespace

TEST(ShadowControlsWindowTest, DraggingTheShadowTimeAndLightChangesThemWithoutAssertingAsOneUndoStepEach)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir =
        fs::temp_directory_path() / ("kv_shadowcontrolswindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));

    Seen seen;
    const ProgramRun run = RunUntilModelWindowShows(
        dir / "box.kvr",
        [&](KorvantaController& controller)
        {
            seen.bChecked = true;
            CKorvantaModel* pModel = controller.getModel();
            CShadowInfo* pShadows = pModel != nullptr ? pModel->GetShadowInfo() : nullptr;
            CUndoManager* pUndo = pModel != nullptr ? pModel->GetUndoManager() : nullptr;
            if (pShadows == nullptr || pUndo == nullptr)
                return;
            seen.undoBefore = pUndo->GetUndoStackSize();

            if (ShadowController* pToolbar = controller.shadowController();
                pToolbar != nullptr && pToolbar->shadowTimeSlider != nullptr)
                DragKnob(*pToolbar->shadowTimeSlider, -30, seen.toolbar);
            seen.toolbarMinutes = GetMinutesOfDayOfTime(pShadows->GetShadowTime());

            seen.bInspectorShown =
                platform::qt::triggerShownMenuItem(*controller.window(), {"Window"}, "Shadow Settings") &&
                appkit::RKInspector::isPanelShown(ShadowPanelController::kClassName);
            auto* pPanel = dynamic_cast<ShadowPanelController*>(
                appkit::RKInspectorManager::inspectorForClass(ShadowPanelController::kClassName, false));
            if (pPanel != nullptr && pPanel->shadowControllerLarge() != nullptr &&
                pPanel->shadowControllerLarge()->shadowTimeSlider != nullptr)
            {
                DragKnob(*pPanel->shadowControllerLarge()->shadowTimeSlider, 40, seen.inspector);
                seen.inspectorMinutes = GetMinutesOfDayOfTime(pShadows->GetShadowTime());
            }
            if (pPanel != nullptr && pPanel->shadowLightSlider != nullptr)
            {
                DragKnob(*pPanel->shadowLightSlider, -40, seen.light);
                seen.lightLevel = pShadows->GetLight();
            }
            seen.undoAfter = pUndo->GetUndoStackSize();
            // The window closes without asking about the drags.
            if (KorvantaDocument* pDocument = controller.korvantaDocument())
                pDocument->updateChangeCount(platform::kChangeCleared);
        });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(seen.bChecked);

    // The toolbar's slider tells at every step of the drag; each step moved the time with it.
    ASSERT_TRUE(seen.toolbar.bFound);
    EXPECT_LT(seen.toolbar.sliderAfter, seen.toolbar.sliderBefore);
    EXPECT_EQ(seen.toolbarMinutes, static_cast<int>(seen.toolbar.sliderAfter));
    EXPECT_EQ(seen.toolbar.errors.find("failed assertion"), std::string::npos) << seen.toolbar.errors;

    // The inspector's sliders tell as the knob is let go.
    EXPECT_TRUE(seen.bInspectorShown);
    ASSERT_TRUE(seen.inspector.bFound);
    EXPECT_GT(seen.inspector.sliderAfter, seen.inspector.sliderBefore);
    EXPECT_EQ(seen.inspectorMinutes, static_cast<int>(seen.inspector.sliderAfter));
    EXPECT_EQ(seen.inspector.errors.find("failed assertion"), std::string::npos) << seen.inspector.errors;
    ASSERT_TRUE(seen.light.bFound);
    EXPECT_LT(seen.light.sliderAfter, seen.light.sliderBefore);
    EXPECT_EQ(seen.lightLevel, static_cast<int>(seen.light.sliderAfter));
    EXPECT_EQ(seen.light.errors.find("failed assertion"), std::string::npos) << seen.light.errors;

    // The shadows are kept in the model: the three drags are three undo steps, one each.
    EXPECT_GE(seen.undoBefore, 0);
    EXPECT_EQ(seen.undoAfter, seen.undoBefore + 3);

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
