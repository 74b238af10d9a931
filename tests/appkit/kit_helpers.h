// A small world for the kit's tests: the headless backend on a two-screen desktop whose main screen's
// visible frame is (0, 0, 1280, 778), user defaults in a scratch file, the virtual clock, and
// inspector classes whose nibs make main views of given sizes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "appkit/appkitclasses.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "appkit/inspectorpanel.h"
#include "appkit/nib.h"
#include "platform/application/backend.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "platform/views/event.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"

namespace platform
{
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
inline void PrintTo(const Size& s, std::ostream* os)
{
    *os << s.width << " x " << s.height;
}
} // namespace platform

namespace kittest
{

using platform::Rect;
using platform::Size;

class TestInspector : public appkit::RKInspector
{
public:
    TestInspector(std::string name, Size mainSize, bool resizable = false, Size detailSize = {})
        : m_mainSize(mainSize), m_detailSize(detailSize), m_name(std::move(name)), m_bResizable(resizable)
    {
    }
    std::string name() const override { return m_name; }
    std::string nibName() const override { return m_mainSize == Size{} ? std::string() : "Test" + m_name; }
    bool resizable() const override { return m_bResizable; }
    void onShow() override { ++shown; }
    void onHide() override { ++hidden; }
    void onExpand() override { ++expanded; }
    void windowDidLoad() override { ++loaded; }

    Size m_mainSize;
    Size m_detailSize;
    int shown = 0;
    int hidden = 0;
    int expanded = 0;
    int loaded = 0;

private:
    std::string m_name;
    bool m_bResizable;
};

// Registers an inspector class of the name whose nib makes the views.
inline void defineInspector(const std::string& name, Size mainSize, bool resizable = false,
                            Size detailSize = {})
{
    appkit::RKInspectorManager::registerInspectorClass(
        name,
        [=] {
            return std::unique_ptr<appkit::RKInspector>(
                new TestInspector(name, mainSize, resizable, detailSize));
        });
    appkit::registerNib("Test" + name,
                        [](platform::Object& owner)
                        {
                            auto& inspector = dynamic_cast<TestInspector&>(owner);
                            inspector.setMainViewOutlet(std::make_unique<platform::View>(
                                Rect{0, 0, inspector.m_mainSize.width, inspector.m_mainSize.height}));
                            if (inspector.m_detailSize != Size{})
                                inspector.setDetailViewOutlet(std::make_unique<platform::View>(
                                    Rect{0, 0, inspector.m_detailSize.width, inspector.m_detailSize.height}));
                            return true;
                        });
}

inline TestInspector* inspector(const std::string& name)
{
    return dynamic_cast<TestInspector*>(appkit::RKInspector::sharedInstance(name));
}

inline appkit::RKInspectorPanel* show(const std::string& name)
{
    appkit::RKInspector::showPanel(name, nullptr);
    return inspector(name)->inspectorPanel();
}

// The main screen's visible frame of the desktop, and a second screen to its right.
inline const Rect kMainVisible{0, 0, 1280, 778};
inline std::vector<platform::Screen> twoScreens()
{
    return {platform::Screen({0, 0, 1280, 800}, kMainVisible),
            platform::Screen({1280, 0, 1024, 768}, {1280, 0, 1024, 768})};
}

class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Headless unless the run asks for the Qt backend (installed for the whole run).
        const char* asked = std::getenv("KV_PLATFORM_BACKEND");
        m_bOwnBackend = asked == nullptr || std::string(asked) != "qt";
        if (m_bOwnBackend)
            m_previousBackend = platform::installBackend(platform::makeHeadlessBackend());
        m_dir = std::filesystem::temp_directory_path() /
                ("kit-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_previousDefaults = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "defaults");
        platform::Screen::setScreens(twoScreens());
        platform::RunLoop::main().reset();
        platform::setLogSink([this](const std::string& line) { log.push_back(line); });
        // The kit's own nibs, as a program of the kit registers them as it starts.
        appkit::RegisterAppKitClasses();
        for (const char* name : {"A", "B", "C"})
            defineInspector(name, {200, 120});
        defineInspector("Wide", {300, 80});
        defineInspector("Sizable", {220, 100}, true);
        defineInspector("Detailed", {200, 100}, false, {260, 50});
        defineInspector("Empty", {});
    }

    void TearDown() override
    {
        appkit::RKInspectorManager::releaseSharedManager();
        appkit::RKInspectorPanel::forgetPanels();
        platform::RunLoop::main().reset();
        platform::setLogSink({});
        platform::Screen::setScreens({});
        platform::UserDefaults::standard().setFile(m_previousDefaults);
        if (m_bOwnBackend)
            platform::installBackend(std::move(m_previousBackend));
        std::filesystem::remove_all(m_dir);
    }

    // Mouse events at points of the screen, as the window would receive them.
    static void mouse(platform::Window& window, platform::Event::Type type, platform::Point screenPoint,
                      int clicks = 1)
    {
        window.sendEvent(platform::Event::mouseEvent(type, window.convertScreenToBase(screenPoint), 0,
                                                     platform::monotonicTime(), &window, clicks));
    }
    // Presses the title bar at its middle, drags by steps to the end and lets go.
    static void dragTitle(platform::Window& window, double dx, double dy)
    {
        const Rect f = window.frame();
        platform::Point p{f.x + f.width / 2, f.maxY() - 8};
        mouse(window, platform::Event::Type::LeftMouseDown, p);
        for (int step = 1; step <= 4; ++step)
            mouse(window, platform::Event::Type::LeftMouseDragged,
                  {p.x + dx * step / 4, p.y + dy * step / 4});
        mouse(window, platform::Event::Type::LeftMouseUp, {p.x + dx, p.y + dy});
    }

    platform::VirtualClockScope m_clock;
    std::vector<std::string> log;

private:
    std::unique_ptr<platform::Backend> m_previousBackend;
    bool m_bOwnBackend = true;
    std::filesystem::path m_dir;
    std::filesystem::path m_previousDefaults;
};

} // namespace kittest
