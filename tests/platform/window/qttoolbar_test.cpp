// A window's toolbar on a real X server: the toolbar sits between the window's top and its content,
// which keeps the frame asked; a click on an item's button performs its action, and a click in an
// item's view reaches the view through the Qt input path.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/menus/toolbar.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/segmentedcontrol.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tests/platform/window/window_helpers.h"

namespace
{

using platform::Rect;

// Takes "press:" from the button and "pick:" from the segments.
class Taker : public platform::View
{
public:
    using View::View;
    const platform::ActionTable* actionTable() const override
    {
        // The table is static and shared by all Takers, so the handlers capture nothing and reach
        // the instance through the responder they are given.
        static const platform::ActionTable table = {
            {"press:", [](platform::Responder& r, void*) { static_cast<Taker&>(r).got.push_back("press"); }},
            {"pick:",
             [](platform::Responder& r, void* sender)
             {
                 // The cast relies on "pick:" being sent by a SegmentedControl alone, which is how
                 // Delegate wires it.
                 static_cast<Taker&>(r).got.push_back(
                     "pick " +
                     std::to_string(static_cast<platform::SegmentedControl*>(sender)->selectedSegment()));
             }},
        };
        return &table;
    }
    std::vector<std::string> got;
};

class Delegate : public platform::ToolbarDelegate
{
public:
    explicit Delegate(Taker* taker) : m_pTaker(taker)
    {
        // Two segments of 30 fill the control's width of 60, so x from 30 up to 60 belongs to
        // segment 1.
        segments.setSegmentCount(2);
        segments.setWidth(30, 0);
        segments.setWidth(30, 1);
        segments.setTrackingMode(platform::kSegmentSwitchTrackingMomentary);
        segments.setAction("pick:");
        segments.setTarget(taker);
    }
    // The "Views" item borrows the address of the segments member, so the delegate must outlive
    // the items it hands out.
    std::shared_ptr<platform::ToolbarItem> toolbarItemForItemIdentifier(platform::Toolbar&,
                                                                        const std::string& id, bool) override
    {
        auto item = std::make_shared<platform::ToolbarItem>(id);
        item->setLabel(platform::String::fromUTF8(id));
        if (id == "Views")
            item->setView(&segments);
        else
        {
            item->setAction("press:");
            item->setTarget(m_pTaker);
        }
        return item;
    }
    std::vector<std::string> toolbarAllowedItemIdentifiers(platform::Toolbar&) override
    {
        return {"Press", "Views"};
    }
    std::vector<std::string> toolbarDefaultItemIdentifiers(platform::Toolbar&) override
    {
        return {"Press", "Views"};
    }
    platform::SegmentedControl segments{Rect{0, 0, 60, 24}};
    Taker* m_pTaker;
};

} // namespace

TEST(QtToolbarTest, TheToolbarSitsAboveTheContentAndTakesClicks)
{
    platform::Window window(Rect{100, 100, 320, 200}, platform::kTitledWindowMask);
    // The window takes ownership of the view. The plain pointer stays good for as long as it
    // remains the window's content.
    auto* taker = new Taker(Rect{0, 0, 320, 200});
    window.setContentView(std::unique_ptr<platform::View>(taker));
    Delegate delegate(taker);
    auto toolbar = std::make_shared<platform::Toolbar>("OnScreen");
    toolbar->setDelegate(&delegate);
    window.setToolbar(toolbar);
    window.makeKeyAndOrderFront(nullptr);

    auto* peer = dynamic_cast<platform::qt::WindowPeerImpl*>(window.peer());
    ASSERT_NE(peer, nullptr);
    QToolBar* bar = peer->toolBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return bar->isVisible(); }));
    // The content starts exactly where the bar ends and still measures 320 by 200, so the bar's
    // height is added to the window rather than taken from the content.
    EXPECT_EQ(peer->content()->mapTo(peer->topLevel(), QPoint(0, 0)).y(), bar->height());
    EXPECT_EQ(peer->content()->size(), QSize(320, 200));

    // Validation settles whether the button is enabled before the click, since a disabled Qt
    // button ignores clicks.
    toolbar->validateVisibleItems();
    // "Press" comes first in the default identifiers, so its action is at index 0.
    auto* button = qobject_cast<QAbstractButton*>(bar->widgetForAction(bar->actions().at(0)));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // The segments have no Qt button; clicks go to the widget that hosts their view. The point
    // (45, 12) is halfway down the control, in the middle of segment 1.
    QWidget* host = peer->toolbarHost(&delegate.segments);
    ASSERT_NE(host, nullptr);
    // The segment on the right, in the host's top-left coordinates.
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, QPoint(45, 12));
    EXPECT_EQ(taker->got, (std::vector<std::string>{"press", "pick 1"}));
    // Locals are destroyed in reverse order, the delegate before the window. Detaching the toolbar
    // here keeps the window from holding one whose delegate and segments are already gone.
    window.setToolbar(nullptr);
    EXPECT_EQ(peer->toolBar(), nullptr);
}
