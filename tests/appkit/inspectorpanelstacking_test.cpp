#include "appkit/inspectorpanel.h"

#include <algorithm>

#include "kit_helpers.h"

namespace
{

using appkit::RKInspectorPanel;
using kittest::KitTest;
using platform::Rect;

class PanelStackingTest : public KitTest
{
protected:
    // Drops the panel after a title-bar drag and lets the stacks settle.
    void drag(RKInspectorPanel* panel, double dx, double dy)
    {
        dragTitle(*panel, dx, dy);
        platform::RunLoop::main().advance(0.2);
    }
};

TEST_F(PanelStackingTest, ADropWithinThirtyPointsLandsUnderAndTheStackTakesOneWidthAfterATenthOfASecond)
{
    RKInspectorPanel* a = kittest::show("A");
    RKInspectorPanel* b = kittest::show("B");
    ASSERT_EQ(a->frame(), (Rect{1030, 641, 250, 137}));
    ASSERT_EQ(b->frame(), (Rect{1080, 504, 200, 137}));
    dragTitle(*b, -40, 10);
    EXPECT_EQ(b->frame(), (Rect{1030, 504, 200, 137}));
    platform::RunLoop::main().advance(0.05);
    EXPECT_EQ(a->frame().width, 250);
    platform::RunLoop::main().advance(0.06);
    EXPECT_EQ(a->frame(), (Rect{1030, 641, 200, 137}));
    EXPECT_EQ(b->parentWindow(), a);
    EXPECT_EQ(a->connectedPanels(), (std::vector<RKInspectorPanel*>{a, b}));
    // Every inspector of the stack saved its state after the drop.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("B_frame"), "1030 504 200 137 0 0 1280 800");
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("A_state"), 2);
}

TEST_F(PanelStackingTest, APanelDroppedUnderAStackIsOrderedAboveItsTop)
{
    RKInspectorPanel* a = kittest::show("A");
    RKInspectorPanel* b = kittest::show("B");
    a->orderFront(nullptr);
    const auto place = [](const platform::Window* w)
    {
        const std::vector<platform::Window*> ordered = platform::Window::orderedWindows();
        return std::find(ordered.begin(), ordered.end(), w) - ordered.begin();
    };
    ASSERT_LT(place(a), place(b));
    drag(b, -40, 10);
    ASSERT_EQ(b->parentWindow(), a);
    EXPECT_LT(place(b), place(a));
}

TEST_F(PanelStackingTest, TheMiddleOfThreeTakesTheBottomAlongAndTheTopRefitsAlone)
{
    RKInspectorPanel* a = kittest::show("A");
    RKInspectorPanel* b = kittest::show("B");
    RKInspectorPanel* wide = kittest::show("Wide");
    ASSERT_EQ(wide->frame(), (Rect{980, 407, 300, 97}));
    drag(b, -50, 10);
    drag(wide, 50, 10);
    ASSERT_EQ(a->frame(), (Rect{1030, 641, 300, 137}));
    ASSERT_EQ(b->frame(), (Rect{1030, 504, 300, 137}));
    ASSERT_EQ(wide->frame(), (Rect{1030, 407, 300, 97}));

    dragTitle(*b, -400, 0);
    EXPECT_EQ(b->frame(), (Rect{630, 504, 300, 137}));
    EXPECT_EQ(wide->frame(), (Rect{630, 407, 300, 97}));
    EXPECT_EQ(a->frame(), (Rect{1030, 641, 300, 137}));
    platform::RunLoop::main().advance(0.1);
    EXPECT_EQ(a->frame(), (Rect{1030, 641, 200, 137}));
    EXPECT_EQ(b->frame().width, 300);
    EXPECT_EQ(wide->parentWindow(), b);
    EXPECT_EQ(b->parentWindow(), nullptr);

    // Dropped exactly onto the top of that stack, A pushes the whole stack down under itself.
    dragTitle(*a, -400, -137);
    EXPECT_EQ(a->frame(), (Rect{630, 504, 200, 137}));
    platform::RunLoop::main().advance(0.1);
    EXPECT_EQ(b->frame(), (Rect{630, 367, 300, 137}));
    EXPECT_EQ(wide->frame(), (Rect{630, 270, 300, 97}));
    EXPECT_EQ(a->frame(), (Rect{630, 504, 300, 137}));
    EXPECT_EQ(a->connectedPanels(), (std::vector<RKInspectorPanel*>{a, b, wide}));
}

TEST_F(PanelStackingTest, DragsSnapToTheVisibleFramesSidesButNeverAboveItsTop)
{
    RKInspectorPanel* a = kittest::show("A");
    struct Row
    {
        double dx, dy;
        Rect expected;
    };
    // After the first drop the lone panel fits its inspector's 200 points.
    const Row rows[] = {
        {0, 100, {1030, 641, 200, 137}},    // held under the top
        {-500, -100, {530, 541, 200, 137}}, // free
        {-510, 0, {0, 541, 200, 137}},      // 20 points from the left edge: snaps to it
        {1060, 0, {1080, 541, 200, 137}},   // 20 points from the right edge: snaps to it
    };
    for (const Row& row : rows)
    {
        drag(a, row.dx, row.dy);
        EXPECT_EQ(a->frame(), row.expected) << row.dx << ", " << row.dy;
    }
}

TEST_F(PanelStackingTest, RemovingTheSecondScreenBringsItsStackBackWhole)
{
    RKInspectorPanel* a = kittest::show("A");
    RKInspectorPanel* b = kittest::show("B");
    drag(a, 600, 0);
    // Held under the second screen's lower top.
    ASSERT_EQ(a->frame(), (Rect{1630, 631, 200, 137}));
    drag(b, 550, -10);
    ASSERT_EQ(b->frame(), (Rect{1630, 494, 200, 137}));
    ASSERT_EQ(b->parentWindow(), a);
    // A panel that still overlaps the visible frame is left where it is.
    RKInspectorPanel* c = kittest::show("C");
    const Rect cBefore = c->frame();

    platform::Screen::setScreens({kittest::twoScreens()[0]});
    EXPECT_EQ(a->frame(), (Rect{1080, 631, 200, 137}));
    EXPECT_EQ(b->frame(), (Rect{1080, 494, 200, 137}));
    EXPECT_EQ(c->frame(), cBefore);
}

} // namespace

namespace
{

TEST_F(PanelStackingTest, APanelThatGoesBeforeItSettlesLeavesNothingBehind)
{
    kittest::show("A");
    RKInspectorPanel* b = kittest::show("B");
    dragTitle(*b, -40, 10);
    // The inspector and its panel go within the tenth of a second after the drop.
    appkit::RKInspectorManager::releaseSharedManager();
    EXPECT_TRUE(RKInspectorPanel::openPanels().empty());
    platform::RunLoop::main().advance(0.2);
    EXPECT_EQ(platform::RunLoop::main().idleCount(), 0);
}

} // namespace
