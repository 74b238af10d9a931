#include "appkit/screencategory.h"

#include <gtest/gtest.h>

#include "platform/views/screen.h"

namespace
{

using platform::Point;
using platform::Screen;

class ScreenForPointTest : public ::testing::Test
{
protected:
    void TearDown() override { Screen::setScreens({}); }
};

TEST_F(ScreenForPointTest, FindsTheScreenHoldingThePointElseTheMainOne)
{
    // The headless desktop: 1920 x 1080 at the origin, 1280 x 1024 to its right.
    const auto& screens = Screen::screens();
    ASSERT_EQ(screens.size(), 2u);
    struct Row
    {
        Point point;
        const Screen* expected;
    };
    const Row rows[] = {
        {{10, 10}, &screens[0]},
        {{1920, 500}, &screens[1]},   // the second screen's left edge
        {{1919.5, 500}, &screens[0]}, // just left of it
        {{3199, 1023}, &screens[1]},
        {{3200, 500}, Screen::mainScreen()},  // past the right edge
        {{2500, 1050}, Screen::mainScreen()}, // above the shorter screen
        {{-1, -1}, Screen::mainScreen()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(appkit::screenForPoint(row.point), row.expected) << row.point.x << ", " << row.point.y;
}

TEST_F(ScreenForPointTest, OneScreenIsAlwaysTheMainOne)
{
    Screen::setScreens({Screen({0, 0, 1280, 800}, {0, 0, 1280, 778})});
    EXPECT_EQ(appkit::screenForPoint({5000, 5000}), Screen::mainScreen());
    EXPECT_EQ(appkit::screenForPoint({10, 10}), Screen::mainScreen());
}

} // namespace
