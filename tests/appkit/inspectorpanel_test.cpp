#include "appkit/inspectorpanel.h"

#include "kit_helpers.h"

namespace
{

using appkit::RKInspectorPanel;
using kittest::KitTest;
using platform::Rect;

using InspectorPanelTest = KitTest;

TEST_F(InspectorPanelTest, TheFirstPanelOpensAtTheTopRightAndGrowsDownwardKeepingItsRightEdge)
{
    RKInspectorPanel panel(*kittest::inspector("A"));
    EXPECT_EQ(panel.frame(), (Rect{1030, 761, 250, 17}));
    EXPECT_EQ(panel.titleView()->frame(), (Rect{0, 0, 250, 17}));
    platform::View view(Rect{0, 0, 200, 120});
    kittest::inspector("A")->setMainViewOutlet(nullptr);
    panel.addView(&view, false);
    EXPECT_EQ(panel.frame(), (Rect{1030, 641, 250, 137}));
    // The title bar stays along the top, the view below it.
    EXPECT_EQ(panel.titleView()->frame(), (Rect{0, 120, 250, 17}));
    EXPECT_EQ(view.frame(), (Rect{0, 0, 200, 120}));
    panel.removeView(&view);
    EXPECT_EQ(panel.frame().maxY(), 778);
    EXPECT_EQ(view.superview(), nullptr);
}

TEST_F(InspectorPanelTest, ShownInspectorsOpenExpandedAndEachNewOneIsPushedBelowTheOpenOnes)
{
    RKInspectorPanel* a = kittest::show("A");
    EXPECT_EQ(a->frame(), (Rect{1030, 641, 250, 137}));
    EXPECT_TRUE(kittest::inspector("A")->isExpanded());
    RKInspectorPanel* b = kittest::show("B");
    // As wide as the first open inspector asks (200), at the right edge, pushed under A, then
    // expanded by its 120-point view.
    EXPECT_EQ(b->frame(), (Rect{1080, 504, 200, 137}));
    EXPECT_EQ(RKInspectorPanel::openPanels(), (std::vector<RKInspectorPanel*>{a, b}));
    // Left edges 50 points apart: no stack.
    EXPECT_EQ(b->topPanel(), b);
    EXPECT_TRUE(a->panelsBelow().empty());
}

TEST_F(InspectorPanelTest, ANewPanelIsNeverPushedBelowTheVisibleFrame)
{
    platform::Screen::setScreens({platform::Screen({0, 0, 1280, 160}, {0, 0, 1280, 160})});
    // B and C were last seen collapsed.
    platform::UserDefaults::standard().setInteger("B_state", 1);
    platform::UserDefaults::standard().setInteger("C_state", 1);
    EXPECT_EQ(kittest::show("A")->frame(), (Rect{1030, 23, 250, 137}));
    EXPECT_EQ(kittest::show("B")->frame(), (Rect{1080, 6, 200, 17}));
    // Pushed past A and then past B it would start at -11: the column is full, so it wraps into a
    // further column left of A, at the top.
    EXPECT_EQ(kittest::show("C")->frame(), (Rect{830, 143, 200, 17}));
}

TEST_F(InspectorPanelTest, ExpandedPanelsThatRunPastTheBottomWrapIntoAFurtherColumnOrCollapse)
{
    // A 450 x 300 screen: room for two 137-point panels in a column.
    platform::Screen::setScreens({platform::Screen({0, 0, 450, 300}, {0, 0, 450, 300})});
    RKInspectorPanel* a = kittest::show("A");
    RKInspectorPanel* b = kittest::show("B");
    RKInspectorPanel* c = kittest::show("C");
    EXPECT_EQ(a->frame(), (Rect{200, 163, 250, 137}));
    EXPECT_EQ(b->frame(), (Rect{250, 26, 200, 137}));
    // Under B it would end at -111: the next column, left of A and B, at the top.
    EXPECT_EQ(c->frame(), (Rect{0, 163, 200, 137}));
    EXPECT_TRUE(kittest::inspector("C")->isExpanded());
    // No column has room for the 300-point Wide whole: collapsed to its 150-point title bar, it takes
    // the first free place for that, at the bottom under C and B.
    RKInspectorPanel* d = kittest::show("Wide");
    EXPECT_FALSE(kittest::inspector("Wide")->isExpanded());
    EXPECT_EQ(d->frame(), (Rect{150, 9, 150, 17}));
    for (RKInspectorPanel* panel : RKInspectorPanel::openPanels())
    {
        EXPECT_GE(panel->frame().y, 0) << panel->inspector().name();
        EXPECT_LE(panel->frame().maxY(), 300) << panel->inspector().name();
    }
    // Expanding a panel whose column has no room below moves it where it fits whole, here nowhere:
    // it collapses again.
    kittest::inspector("Wide")->expand(nullptr);
    EXPECT_GE(d->frame().y, 0);
    // The places are saved as they are: a restart shows the same panels in the same places.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("C_frame"), "0 163 200 137 0 0 450 300");
}

TEST_F(InspectorPanelTest, CollapsingKeepsTheTopEdgeAndDropsTheGripWhichExpandingBringsBack)
{
    RKInspectorPanel* panel = kittest::show("Sizable");
    EXPECT_TRUE(panel->hasResizer());
    kittest::inspector("Sizable")->collapse(nullptr);
    EXPECT_FALSE(panel->hasResizer());
    // Collapsed panels are 150 wide; near the right edge the panel keeps its right edge.
    EXPECT_EQ(panel->frame(), (Rect{1130, 761, 150, 17}));
    EXPECT_EQ(panel->panelMinSize(), (platform::Size{100, 17}));
    kittest::inspector("Sizable")->expand(nullptr);
    EXPECT_TRUE(panel->hasResizer());
    // The main view took the panel's 250 points at the first expansion and keeps them.
    EXPECT_EQ(panel->frame(), (Rect{1030, 661, 250, 117}));
}

TEST_F(InspectorPanelTest, AllPanelsAtOnce)
{
    RKInspectorPanel::toggleAll(); // nothing open: nothing happens
    EXPECT_FALSE(RKInspectorPanel::inspectorsVisible());
    RKInspectorPanel* a = kittest::show("A");
    RKInspectorPanel* b = kittest::show("B");
    RKInspectorPanel::toggleAll();
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(RKInspectorPanel::openPanels().size(), 2u);
    EXPECT_EQ(kittest::inspector("A")->hidden, 1);
    RKInspectorPanel::toggleAll();
    EXPECT_TRUE(RKInspectorPanel::inspectorsVisible());
    RKInspectorPanel::closeAll();
    EXPECT_TRUE(RKInspectorPanel::openPanels().empty());
    EXPECT_FALSE(a->isVisible());
}

TEST_F(InspectorPanelTest, ClosingTheTopOfThreeLiftsTheOthersAndRefitsTheirWidth)
{
    RKInspectorPanel* wide = kittest::show("Wide");
    RKInspectorPanel* b = kittest::show("B");
    RKInspectorPanel* c = kittest::show("C");
    // The stack takes the widest inspector's width.
    EXPECT_EQ(wide->frame(), (Rect{980, 681, 300, 97}));
    EXPECT_EQ(b->frame(), (Rect{980, 544, 300, 137}));
    EXPECT_EQ(c->frame(), (Rect{980, 407, 300, 137}));
    wide->close();
    EXPECT_FALSE(wide->isVisible());
    EXPECT_EQ(b->frame(), (Rect{980, 641, 200, 137}));
    EXPECT_EQ(c->frame(), (Rect{980, 504, 200, 137}));
    EXPECT_EQ(RKInspectorPanel::openPanels(), (std::vector<RKInspectorPanel*>{b, c}));
}

} // namespace
