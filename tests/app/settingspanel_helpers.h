// A small world for the settings inspectors' tests: the headless backend (or the Qt backend a suite
// installed), one screen, user defaults in a scratch file, an active model with a recording view as
// the active view, and the settings inspectors registered by class name.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/inspectors/settingspanelcontroller.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "appkit/inspectorpanel.h"
#include "model/options/renderingoptions.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/application/backend.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/views/event.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"
#include "tests/support/recordingview_helpers.h"

namespace settingstest
{

// Builds a private world before each test and takes it apart again afterwards, so suites sharing
// one process do not see each other's backend, defaults or undo flag. SetUp saves each global
// before replacing it, then makes the model, makes it and the recording view active, and registers
// the panels last. TearDown runs roughly backwards from the inspectors to the scratch folder.
// Tests change the model through options(), send input with click() and read the effect from
// redraws(), which counts the view's Invalidate calls.
class SettingsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A suite that brings its own backend must set m_bQt before this runs; TearDown tests the
        // same flag, so it has to keep its value for the whole test.
        if (!m_bQt)
            m_previousBackend = platform::installBackend(platform::makeHeadlessBackend());
        m_dir = std::filesystem::temp_directory_path() /
                ("settings-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_previousDefaults = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "defaults");
        if (!m_bQt)
            platform::Screen::setScreens({platform::Screen({0, 0, 1280, 800}, {0, 0, 1280, 778})});
        platform::RunLoop::main().reset();
        m_bSavedRecording = g_bUndoRecording;
        g_bUndoRecording = false;
        m_pModel = new CKorvantaModel();
        CKorvantaModel::SetActiveModel(m_pModel);
        SetActiveView(&view);
        RegisterSettingsPanels();
    }

    void TearDown() override
    {
        // Inspectors and panels go first, while the view and model they may refer to are still
        // active. Both active pointers are then cleared before Release, so neither global points
        // at a released model.
        appkit::RKInspectorManager::releaseSharedManager();
        appkit::RKInspectorPanel::forgetPanels();
        SetActiveView(nullptr);
        CKorvantaModel::SetActiveModel(nullptr);
        m_pModel->Release();
        g_bUndoRecording = m_bSavedRecording;
        platform::RunLoop::main().reset();
        platform::UserDefaults::standard().setFile(m_previousDefaults);
        if (!m_bQt)
        {
            platform::Screen::setScreens({});
            platform::installBackend(std::move(m_previousBackend));
        }
        std::filesystem::remove_all(m_dir);
    }

    CRenderingOptions& options() { return *m_pModel->GetRenderingOptions(); }
    int redraws() const { return view.log.Count("Invalidate"); }

    // A click at the middle of a view, as its window receives it.
    static void click(platform::View& target)
    {
        platform::Window* window = target.window();
        ASSERT_NE(window, nullptr);
        // A null target view means window coordinates, which is what sendEvent expects. Bounds of
        // 40 by 20 that land at (100, 50) in the window give a click at (120, 60).
        const platform::Rect r = target.convertRectToView(target.bounds(), nullptr);
        const platform::Point p{r.x + r.width / 2, r.y + r.height / 2};
        for (auto type : {platform::Event::Type::LeftMouseDown, platform::Event::Type::LeftMouseUp})
            window->sendEvent(platform::Event::mouseEvent(type, p, 0, 0.0, window, 1));
    }

    bool m_bQt = false;
    kvtest::RecordingView view;
    CKorvantaModel* m_pModel = nullptr;

private:
    std::unique_ptr<platform::Backend> m_previousBackend;
    std::filesystem::path m_dir;
    std::filesystem::path m_previousDefaults;
    bool m_bSavedRecording = false;
};

} // namespace settingstest
