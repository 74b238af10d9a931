#include "appkit/inspectormanager.h"

#include "kit_helpers.h"
#include "platform/application/application.h"

namespace
{

using appkit::RKInspector;
using appkit::RKInspectorManager;
using appkit::RKInspectorPanel;
using kittest::KitTest;
using platform::Rect;

using InspectorManagerTest = KitTest;

TEST_F(InspectorManagerTest, OneInspectorPerClass)
{
    RKInspector* a = RKInspectorManager::inspectorForClass("A", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(RKInspectorManager::inspectorForClass("A", true), a);
    EXPECT_EQ(RKInspectorManager::inspectorForClass("B", false), nullptr);
    EXPECT_EQ(RKInspectorManager::inspectorForClass("NoSuchInspector", true), nullptr);
    EXPECT_EQ(a->className(), "A");
}

TEST_F(InspectorManagerTest, TheOpenInspectorsAreRememberedInListOrderAndReopenedInThatOrder)
{
    // Shown C, A, B: the list orders them by place (C's column is left of the others').
    RKInspectorPanel* c = kittest::show("C");
    c->setFrame({400, 500, 200, 137}, true);
    kittest::show("A");
    kittest::show("B");
    platform::Application::shared().terminate();
    platform::Application::shared().reset();
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("OpenInspectors"), "C\nA\nB");
    EXPECT_EQ(RKInspectorManager::existingManager(), nullptr);
    EXPECT_TRUE(RKInspectorPanel::openPanels().empty());

    platform::UserDefaults::standard().setString("OpenInspectors", "B\nGone\nC");
    RKInspectorManager::restoreInspectors();
    ASSERT_EQ(RKInspectorPanel::openPanels().size(), 2u);
    EXPECT_EQ(RKInspector::state("B"), 1);
    EXPECT_EQ(RKInspector::state("C"), 1);
    EXPECT_EQ(RKInspector::state("A"), 0);
    // B opened first, where it was left when it was shown: under A's place, not at the top right.
    EXPECT_EQ(kittest::inspector("B")->inspectorPanel()->frame().maxY(), 641);
    EXPECT_NE(std::find(log.begin(), log.end(), "Could not find inspector class Gone\n"), log.end());

    // Closed before the next quit, none is remembered.
    for (const char* name : {"B", "C"})
        kittest::inspector(name)->inspectorPanel()->close();
    platform::Application::shared().terminate();
    platform::Application::shared().reset();
    EXPECT_FALSE(platform::UserDefaults::standard().hasKey("OpenInspectors"));
}

TEST_F(InspectorManagerTest, CloseAndResetErasesEveryInspectorsState)
{
    kittest::show("A");
    kittest::inspector("A")->toggleExpanded(nullptr); // saves the state
    EXPECT_TRUE(platform::UserDefaults::standard().hasKey("A_state"));
    RKInspectorManager::closeAndResetInspectors();
    EXPECT_FALSE(platform::UserDefaults::standard().hasKey("A_state"));
    EXPECT_TRUE(RKInspectorPanel::openPanels().empty());
    EXPECT_EQ(RKInspectorManager::inspectorForClass("A", false), nullptr);
}

TEST_F(InspectorManagerTest, DocumentWindowsFitBesideDockedPanels)
{
    platform::Window document({100, 100, 1000, 600}, platform::kTitledWindowMask);
    document.setMinSize({300, 200});
    RKInspectorManager& manager = RKInspectorManager::sharedInspectorManager();
    EXPECT_EQ(manager.adjustFrame(document.frame(), document), document.frame()); // nothing open
    RKInspectorPanel* panel = kittest::show("A");
    struct Row
    {
        Rect panel;
        Rect proposed;
        Rect expected;
    };
    const Row rows[] = {
        {{0, 300, 200, 400}, {100, 100, 1000, 600}, {200, 100, 900, 600}},    // narrow at the left
        {{0, 300, 700, 400}, {100, 100, 1000, 600}, {100, 100, 1000, 600}},   // wide, short of the right
        {{0, 0, 1280, 80}, {100, 50, 1000, 600}, {100, 80, 1000, 570}},       // a strip along the bottom
        {{0, 700, 1280, 78}, {100, 200, 1000, 600}, {100, 200, 1000, 500}},   // a strip along the top
        {{1030, 300, 250, 400}, {100, 100, 1000, 600}, {100, 100, 930, 600}}, // narrow at the right
        {{1030, 300, 250, 400},
         {900, 100, 300, 600},
         {900, 100, 130, 600}}, // the room is under the least width
        {{500, 300, 250, 400}, {100, 100, 1000, 600}, {100, 100, 1000, 600}}, // not docked
    };
    for (const Row& row : rows)
    {
        panel->setFrame(row.panel, false);
        const Rect result = manager.adjustFrame(row.proposed, document);
        if (row.expected.width < document.minSize().width)
            EXPECT_EQ(result, row.proposed);
        else
            EXPECT_EQ(result, row.expected);
    }
}

} // namespace
