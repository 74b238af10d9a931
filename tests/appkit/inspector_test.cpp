#include "appkit/inspector.h"

#include "kit_helpers.h"
#include "platform/application/application.h"
#include "platform/views/button.h"

namespace
{

using appkit::RKInspector;
using appkit::RKInspectorManager;
using appkit::RKInspectorPanel;
using kittest::KitTest;
using platform::Rect;
using platform::Size;

class InspectorTest : public KitTest
{
protected:
    platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
    // A new process: no inspectors, no panels.
    void restart()
    {
        RKInspectorManager::releaseSharedManager();
        RKInspectorPanel::forgetPanels();
    }
};

TEST_F(InspectorTest, SavedStateAndFramesRestoreWithThePullBacks)
{
    struct Row
    {
        const char* name;
        long state;
        const char* frame; // null: none saved
        Rect expected;
        bool expanded;
    };
    const Rect fresh{1030, 641, 250, 137};
    const Row rows[] = {
        {"A", 0, nullptr, fresh, true},
        {"A", 2, "", fresh, true},
        // Not resizable: the height is the panel's own (collapsed: the bar).
        {"A", 1, "100 200 300 50 0 0 1280 800", {100, 200, 300, 17}, false},
        {"A",
         2,
         "1275 300 250 50 0 0 1280 800",
         {1030, 300, 250, 137},
         true},                                                               // left edge near the right side
        {"A", 2, "100 -200 250 137 0 0 1280 800", {100, 0, 250, 137}, true},  // below the screen
        {"A", 2, "-300 100 250 137 0 0 1280 800", {0, 100, 250, 137}, true},  // left of it
        {"A", 2, "100 700 250 137 0 0 1280 800", {100, 641, 250, 137}, true}, // above the visible top
        {"A", 7, nullptr, {1030, 761, 250, 17}, false},                       // unknown states change nothing
        // Damaged frames change nothing.
        {"A", 2, "1 2 3", fresh, true},
        {"A", 2, "nan 1 200 200", fresh, true},
        {"A", 2, "1e300 1 200 200", fresh, true},
        {"A", 2, "100 200 5 5 0 0 1280 800", fresh, true},
        {"A", 2, "x y z w", fresh, true},
        // Resizable: the saved height too.
        {"Sizable", 2, "100 200 300 250 0 0 1280 800", {100, 200, 300, 250}, true},
        // Saved on a screen of another size: as far from the screen's top as it was.
        {"A", 2, "100 400 250 137 0 0 1280 1000", {100, 200, 250, 137}, true},
        {"A", 2, "100 0 250 137 0 0 1280 600", {100, 200, 250, 137}, true},
        // Saved on a 2560 x 1600 screen: back whole on the screen that shows it, the top as near
        // the screen's top as it was.
        {"A", 2, "2300 1400 250 137 0 0 2560 1600", {2054, 600, 250, 137}, true}, // now on the right screen
        {"A", 2, "1100 -60 250 137 0 0 2560 1600", {1030, 0, 250, 137}, true}, // partly below, past the right
        {"A", 2, "-200 300 250 137 0 0 2560 1600", {0, 0, 250, 137}, true},    // far down, left of it
        {"Sizable", 2, "100 -300 300 1200 0 0 2560 1600", {100, 0, 300, 778}, true}, // taller than this one
    };
    for (const Row& row : rows)
    {
        restart();
        defaults().removeKey(std::string(row.name) + "_frame");
        defaults().setInteger(std::string(row.name) + "_state", row.state);
        if (row.frame != nullptr)
            defaults().setString(std::string(row.name) + "_frame", row.frame);
        RKInspectorPanel* panel = kittest::show(row.name);
        EXPECT_EQ(panel->frame(), row.expected) << row.state << " " << (row.frame ? row.frame : "-");
        EXPECT_EQ(kittest::inspector(row.name)->isExpanded(), row.expanded) << row.state;
    }
}

TEST_F(InspectorTest, StateThreeBringsTheDetailViewBackAndSavingWritesTheStateKeys)
{
    defaults().setInteger("Detailed_state", 3);
    RKInspectorPanel* panel = kittest::show("Detailed");
    RKInspector* inspector = kittest::inspector("Detailed");
    EXPECT_TRUE(inspector->isDetailViewShown());
    EXPECT_TRUE(inspector->shouldShowDetailView());
    // Title, 100-point main view, 50-point detail view; the first panel's 250 points.
    EXPECT_EQ(panel->frame(), (Rect{1030, 611, 250, 167}));
    inspector->saveState();
    EXPECT_EQ(defaults().integerForKey("Detailed_state"), 3);
    EXPECT_EQ(defaults().stringForKey("Detailed_frame"), "1030 611 250 167 0 0 1280 800");
    platform::Button button;
    inspector->hideDetailView(&button);
    EXPECT_EQ(button.state(), 0);
    EXPECT_EQ(panel->frame().height, 117);
    EXPECT_EQ(defaults().integerForKey("Detailed_state"), 2);
    inspector->collapse(nullptr);
    EXPECT_EQ(defaults().integerForKey("Detailed_state"), 1);
    inspector->resetState();
    EXPECT_FALSE(defaults().hasKey("Detailed_state"));
    EXPECT_FALSE(defaults().hasKey("Detailed_frame"));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(InspectorTest, TheViewSizeOfAResizableInspectorIsKeptAndBadSizesAreLogged)
{
    struct Row
    {
        const char* saved;
        Size expected;
        bool logged;
    };
    const Row rows[] = {
        {"300, 150", {300, 150}, false},
        {"300,150", {220, 100}, true},
        {"1, 150", {220, 100}, false},
        {"", {220, 100}, false},
        {"junk", {220, 100}, true},
        {" 310x, 160 wide", {310, 160}, false},
        {"99999999999999999999999, 150", {220, 100}, false},
        {"2000000, 150", {220, 100}, false},
    };
    for (const Row& row : rows)
    {
        restart();
        log.clear();
        defaults().setString("Sizable_viewsize", row.saved);
        RKInspector* inspector = RKInspector::sharedInstance("Sizable");
        ASSERT_NE(inspector->mainView(), nullptr);
        EXPECT_EQ(inspector->mainView()->frame().size(), row.expected) << row.saved;
        EXPECT_EQ(!log.empty() && log.front() == "invalid size string: " + std::string(row.saved) + "\n",
                  row.logged)
            << row.saved;
        // The nib's size stays the inspector's least size.
        EXPECT_EQ(inspector->mainViewSize(), (Size{220, 100}));
    }
}

TEST_F(InspectorTest, ToggleShowsAHiddenInspectorExpandedAndTogglesAShownOne)
{
    EXPECT_EQ(RKInspector::state("A"), 0);
    EXPECT_FALSE(RKInspector::isPanelShown("A"));
    RKInspector::togglePanel("A", nullptr);
    EXPECT_EQ(RKInspector::state("A"), 1);
    RKInspector::togglePanel("A", nullptr);
    EXPECT_EQ(RKInspector::state("A"), -1);
    EXPECT_TRUE(RKInspector::isPanelShown("A"));
    kittest::inspector("A")->inspectorPanel()->close();
    EXPECT_EQ(RKInspector::state("A"), 0);
    // Shown again it comes back as it was, from the state it saved.
    RKInspector::togglePanel("A", nullptr);
    EXPECT_EQ(RKInspector::state("A"), 1);
    EXPECT_EQ(kittest::inspector("A")->loaded, 1);
}

TEST_F(InspectorTest, AnInspectorWithoutANibHasNoViewsAndSaysWhy)
{
    RKInspectorPanel* panel = kittest::show("Empty");
    EXPECT_EQ(panel->frame(), (Rect{1030, 761, 250, 17}));
    EXPECT_EQ(kittest::inspector("Empty")->mainView(), nullptr);
    kittest::inspector("Empty")->toggleDetailView(nullptr);
    EXPECT_NE(
        std::find(log.begin(), log.end(), "toggleDetailView called for inspector with no accessory view\n"),
        log.end());
}

TEST_F(InspectorTest, DesiredWidths)
{
    RKInspector* detailed = RKInspector::sharedInstance("Detailed");
    EXPECT_EQ(detailed->desiredWidthForceExpanded(false), 150);
    EXPECT_EQ(detailed->desiredWidthForceExpanded(true), 0); // nothing loaded yet
    kittest::show("Detailed");
    EXPECT_EQ(detailed->desiredWidthForceExpanded(false), 200);
    detailed->showDetailView(nullptr);
    EXPECT_EQ(detailed->desiredWidthForceExpanded(false), 260);
}

} // namespace
