/*
 * Opens drawers on the edges of a parent window and checks their frames, their state and their
 * place among the parent's child windows. A drawer needs a parent before it can open. While open
 * it is a child window that follows the parent's moves and resizes; once closed it stays where it
 * was.
 */
#include "platform/views/drawer.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/application/backend.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

using namespace platform;

TEST(Drawer, OpensBesideItsWindowOnEachEdge)
{
    Window parent(Rect{200, 300, 400, 250}, kTitledWindowMask);
    parent.orderFront(nullptr);
    struct Case
    {
        RectEdge edge;
        Rect expected;
    };
    // Content 120 x 80, leading offset 10, trailing 20.
    const Case cases[] = {
        {kMinYEdge, Rect{210, 220, 370, 80}},
        {kMaxYEdge, Rect{210, 550, 370, 80}},
        {kMinXEdge, Rect{80, 320, 120, 220}},
        {kMaxXEdge, Rect{600, 320, 120, 220}},
    };
    for (const Case& c : cases)
    {
        // A new drawer for each edge, destroyed still open at the end of the pass, which the check
        // after the loop depends on.
        Drawer drawer(Size{120, 80}, c.edge);
        drawer.setLeadingOffset(10);
        drawer.setTrailingOffset(20);
        drawer.setParentWindow(&parent);
        EXPECT_EQ(drawer.state(), kDrawerClosedState);
        drawer.open();
        EXPECT_EQ(drawer.state(), kDrawerOpenState);
        EXPECT_EQ(drawer.edge(), c.edge);
        // Along the top and bottom edges the offsets trim left and right: x = 200 + 10, width =
        // 400 - 30 = 370. Along the sides the leading offset is at the top and the trailing one at
        // the bottom: y = 300 + 20, height = 250 - 30 = 220. The content size counts only outwards
        // from the edge, so the bottom drawer starts at 300 - 80 = 220.
        EXPECT_EQ(drawer.drawerWindow()->frame(), c.expected) << c.edge;
        EXPECT_TRUE(drawer.drawerWindow()->isVisible());
        EXPECT_EQ(drawer.drawerWindow()->parentWindow(), &parent);
    }
    // Each drawer took its window away as it went.
    EXPECT_TRUE(parent.childWindows().empty());
}

TEST(Drawer, FollowsItsWindowAndTogglesShut)
{
    Window parent(Rect{100, 100, 300, 200}, kTitledWindowMask);
    parent.orderFront(nullptr);
    Drawer drawer(Size{50, 60}, kMaxXEdge);
    auto content = std::make_unique<View>(Rect{0, 0, 50, 60});
    View* shown = content.get();
    drawer.setContentView(std::move(content));
    EXPECT_EQ(drawer.contentView(), shown);
    // No parent: nothing opens.
    drawer.toggle();
    EXPECT_EQ(drawer.state(), kDrawerClosedState);
    drawer.setParentWindow(&parent);
    drawer.toggle();
    // The drawer keeps its content width of 50, but its height is the parent's 200, not the
    // content's 60.
    EXPECT_EQ(drawer.drawerWindow()->frame(), (Rect{400, 100, 50, 200}));
    parent.setFrameOrigin(Point{150, 120});
    EXPECT_EQ(drawer.drawerWindow()->frame(), (Rect{450, 120, 50, 200}));
    // Wider and taller, the drawer keeps to the right edge and spans the new height.
    parent.setFrame(Rect{150, 120, 360, 240}, false);
    EXPECT_EQ(drawer.drawerWindow()->frame(), (Rect{510, 120, 50, 240}));
    // The window system moving the parent is followed too.
    parent.peerDidMove(Point{0, 0});
    // The parent keeps its size of 360 x 240 at the new origin, so the drawer's x is 0 + 360.
    EXPECT_EQ(drawer.drawerWindow()->frame(), (Rect{360, 0, 50, 240}));
    drawer.toggle();
    EXPECT_EQ(drawer.state(), kDrawerClosedState);
    EXPECT_FALSE(drawer.drawerWindow()->isVisible());
    EXPECT_TRUE(parent.childWindows().empty());
    // Closed, it no longer follows.
    parent.setFrameOrigin(Point{40, 40});
    EXPECT_EQ(drawer.drawerWindow()->frame(), (Rect{360, 0, 50, 240}));
    if (!isHeadless())
    {
        EXPECT_NE(drawer.drawerWindow()->peer(), nullptr);
    }
}

TEST(Drawer, ContentSizesAreHeldAndAParentThatGoesFirstIsLetGo)
{
    Drawer drawer(Size{-5, 1e300}, kMinYEdge);
    drawer.setMaxContentSize(Size{500, 150});
    // A negative width is raised to 0 and the huge height is cut to the maximum, even though the
    // limit was set after the size.
    EXPECT_EQ(drawer.contentSize(), (Size{0, 150}));
    drawer.setMinContentSize(Size{20, 30});
    // Both sides are below the minimum, so 10 x 10 becomes 20 x 30.
    drawer.setContentSize(Size{10, 10});
    EXPECT_EQ(drawer.contentSize(), (Size{20, 30}));
    {
        Window parent(Rect{0, 200, 100, 100}, kTitledWindowMask);
        drawer.setParentWindow(&parent);
        drawer.open();
        // Without offsets the drawer spans the full width of 100, and its 30 points of height put
        // it at y = 200 - 30 = 170.
        EXPECT_EQ(drawer.drawerWindow()->frame(), (Rect{0, 170, 100, 30}));
    }
    // The parent closed with the drawer open: setting sizes and closing touch nothing gone.
    drawer.setContentSize(Size{40, 40});
    drawer.close();
    EXPECT_EQ(drawer.state(), kDrawerClosedState);
    drawer.setParentWindow(nullptr);
}
