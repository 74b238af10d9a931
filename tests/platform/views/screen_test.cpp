/*
 * Checks how the list of screens, its coordinate conversions and its notifications follow from the
 * installed backend, and when a display backend is wanted at all. The list has two sources: one
 * handed to setScreens, or the backend's own once an empty list is set. The backend and the list
 * are shared by the whole process, so a test that changes either puts it back before it ends.
 */
#include "platform/views/screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/application/application.h"
#include "platform/application/backend.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"

namespace
{

using platform::Rect;
using platform::Screen;

// Headless for the test's life, whichever backend runs the tests.
class HeadlessScope
{
public:
    // installBackend hands over the backend it replaces, and this scope owns it until the
    // destructor installs it again. Tests declare the scope first, so the swap is undone even when
    // an ASSERT returns early.
    HeadlessScope() : m_previous(platform::installBackend(platform::makeHeadlessBackend())) {}
    ~HeadlessScope() { platform::installBackend(std::move(m_previous)); }

private:
    std::unique_ptr<platform::Backend> m_previous;
};

TEST(Screen, TheHeadlessDesktopHasTwoScreensSideBySide)
{
    HeadlessScope headless;
    // An empty list drops an explicit one, so the screens below are the headless backend's.
    Screen::setScreens({});
    ASSERT_EQ(Screen::screens().size(), 2u);
    EXPECT_EQ(Screen::screens()[0].frame(), (Rect{0, 0, 1920, 1080}));
    // Y counts upwards, so an unchanged origin with 25 points less height means the strip is taken
    // off the top.
    EXPECT_EQ(Screen::screens()[0].visibleFrame(), (Rect{0, 0, 1920, 1055}));
    EXPECT_EQ(Screen::screens()[1].frame(), (Rect{1920, 0, 1280, 1024}));
    // Compared by address: the main screen is an element of the list itself, not a copy.
    EXPECT_EQ(Screen::mainScreen(), &Screen::screens()[0]);
    // The screen holding most of a rectangle; none for one off every screen.
    EXPECT_EQ(Screen::screenForRect({1800, 0, 300, 100}), &Screen::screens()[1]);
    // From x 1800, 120 points lie on the first screen. A width of 300 leaves 180 for the second,
    // which wins; a width of 200 leaves it only 80.
    EXPECT_EQ(Screen::screenForRect({1800, 0, 200, 100}), &Screen::screens()[0]);
    EXPECT_EQ(Screen::screenForRect({-500, 0, 100, 100}), nullptr);
    EXPECT_EQ(Screen::screenForRect({0, 1080, 100, 100}), nullptr); // touching is not holding
}

TEST(Screen, TopLeftCoordinatesCountDownFromTheFirstScreensTop)
{
    HeadlessScope headless;
    Screen::setScreens({});
    // The new y is the first screen's height less the rectangle's top edge: 1080 - (0 + 80) =
    // 1000. The same sum leads back.
    EXPECT_EQ(Screen::toTopLeft({100, 0, 50, 80}), (Rect{100, 1000, 50, 80}));
    EXPECT_EQ(Screen::fromTopLeft({100, 1000, 50, 80}), (Rect{100, 0, 50, 80}));
    // The second screen is lower: its top is 56 points below the first's.
    EXPECT_EQ(Screen::toTopLeft(Screen::screens()[1].frame()), (Rect{1920, 56, 1280, 1024}));
    const Rect r{3, 4, 5, 6};
    EXPECT_EQ(Screen::fromTopLeft(Screen::toTopLeft(r)), r);
}

TEST(Screen, TheListIsReplacedAndComesBackFromTheBackend)
{
    HeadlessScope headless;
    Screen::setScreens({Screen({0, 0, 800, 600}, {0, 0, 800, 570}, 2.0)});
    ASSERT_EQ(Screen::screens().size(), 1u);
    EXPECT_EQ(Screen::screens()[0].backingScaleFactor(), 2.0);
    // Measured from the full frame, not the visible one: 600 - 10 = 590, where 570 would give 560.
    EXPECT_EQ(Screen::toTopLeft({0, 0, 10, 10}), (Rect{0, 590, 10, 10}));
    Screen::setScreens({});
    EXPECT_EQ(Screen::screens().size(), 2u);
}

TEST(Screen, ANewListAndTerminationArePostedToTheDefaultCentre)
{
    HeadlessScope headless;
    auto& centre = platform::NotificationCenter::defaultCenter();
    std::vector<std::string> heard;
    // Only the address matters: it names the observer for removal, which must come before the
    // captured list goes out of scope.
    int token = 0;
    centre.addObserver(
        &token, [&](const platform::Notification& n) { heard.push_back(n.name); }, "");
    Screen::setScreens({Screen({0, 0, 800, 600}, {0, 0, 800, 570})});
    Screen::setScreens({});
    platform::Application::shared().terminate();
    platform::Application::shared().terminate(); // once only
    platform::Application::shared().reset();
    centre.removeObserver(&token);
    // One entry for each setScreens call, the return to the backend's list included, then a single
    // one for both terminate calls.
    const std::vector<std::string> expected = {platform::notification::kApplicationDidChangeScreenParameters,
                                               platform::notification::kApplicationDidChangeScreenParameters,
                                               platform::notification::kApplicationWillTerminate};
    EXPECT_EQ(heard, expected);
}

// Reports a display with one screen but makes no peers, so it serves queries about the backend and
// its screens, not windows.
class OneScreenBackend : public platform::Backend
{
public:
    const char* name() const override { return "one"; }
    bool hasDisplay() const override { return true; }
    std::unique_ptr<platform::WindowPeer> createWindowPeer(platform::Window&) override { return nullptr; }
    std::unique_ptr<platform::ViewPeer> createViewPeer(platform::View&, int) override { return nullptr; }
    std::vector<Screen> screens() const override { return {Screen({0, 0, 1024, 768}, {0, 0, 1024, 740})}; }
};

TEST(Backend, TheInstalledBackendDecidesScreensAndHeadlessness)
{
    // Installing null leaves the headless backend answering; what was installed before is kept for
    // the last line.
    std::unique_ptr<platform::Backend> outer = platform::installBackend(nullptr);
    EXPECT_TRUE(platform::isHeadless());
    EXPECT_STREQ(platform::backend().name(), "headless");
    EXPECT_EQ(platform::backend().nativeDisplay(), nullptr);
    EXPECT_EQ(platform::installBackend(std::make_unique<OneScreenBackend>()), nullptr);
    EXPECT_FALSE(platform::isHeadless());
    // No setScreens call is needed after a swap: the list follows the backend, one screen here and
    // two once it is removed.
    ASSERT_EQ(Screen::screens().size(), 1u);
    EXPECT_EQ(Screen::screens()[0].frame(), (Rect{0, 0, 1024, 768}));
    // The replaced backend comes back to the caller.
    std::unique_ptr<platform::Backend> one = platform::installBackend(nullptr);
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(one->name(), "one");
    EXPECT_TRUE(platform::isHeadless());
    EXPECT_EQ(Screen::screens().size(), 2u);
    platform::installBackend(std::move(outer));
}

TEST(Backend, ADisplayIsWantedWhenOneIsSetAndHeadlessIsNotAskedFor)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* display;
        const char* wayland;
        bool wanted;
    };
    // Either display name is enough, and the headless word wins over both wherever it stands among
    // the arguments.
    const Case cases[] = {
        {{"korvanta"}, ":0", nullptr, true},
        {{"korvanta"}, nullptr, "wayland-0", true},
        {{"korvanta"}, "", "", false},
        {{"korvanta"}, nullptr, nullptr, false},
        {{"korvanta", "--headless"}, ":0", nullptr, false},
        {{"korvanta", "model.kvr", "--headless"}, ":0", "wayland-0", false},
        {{"korvanta", "--headless=no"}, ":0", nullptr, true}, // only the exact word counts
        {{}, ":1", nullptr, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::wantsDisplayBackend(c.arguments, c.display, c.wayland), c.wanted)
            << (c.display ? c.display : "null") << " " << c.arguments.size();
}

} // namespace
