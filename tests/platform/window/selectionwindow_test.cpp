// The zoom window's overlay on a real X server: a frameless window of its own, transient for the model
// window and kept above it, that covers exactly the rectangle dragged out, and goes when the drag ends.
#include "platform/views/selectionwindow.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

#include "platform/qt/qtpeers.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tests/platform/window/window_helpers.h"

using platform::Rect;

TEST(SelectionWindowOnScreen, TheOverlayCoversTheDraggedRectangleAboveTheModelWindow)
{
    platform::Window window(Rect{100, 200, 400, 300}, platform::kTitledWindowMask);
    platform::View view;
    window.setContentView(&view);
    window.orderFront(nullptr);
    platform::SelectionWindowController& controller = platform::SelectionWindowController::shared();
    // From view pixel (50, 40) to (150, 100), top-left origin: on the screen, y up, (150, 400)..(250, 460).
    controller.beginSelection(&view, 50, 40);
    ASSERT_NE(controller.window(), nullptr);
    platform::SelectionWindow& overlay = *controller.window();
    ASSERT_NE(overlay.peer(), nullptr);
    controller.updateRect(150, 100, true);
    EXPECT_EQ(overlay.frame(), (Rect{150, 400, 100, 60}));
    QWidget* content = platform::qt::widgetOfWindowPeer(overlay.peer());
    ASSERT_NE(content, nullptr);
    QWidget* widget = content->window();
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return widget->isVisible(); }));
    // The screen is 1200 high: the top of the rectangle is 1200 - 460 from the top.
    EXPECT_EQ(widget->geometry(), QRect(150, 1200 - 460, 100, 60));
    EXPECT_TRUE(widget->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(widget->parentWidget(), platform::qt::widgetOfWindowPeer(window.peer())->window());
    // Only the frame's pixels belong to the window, so the model shows inside without a compositor.
    EXPECT_EQ(widget->mask(), QRegion(0, 0, 100, 60) - QRegion(1, 1, 98, 58));
    EXPECT_EQ(platform::qt::widgetOfWindowPeer(window.peer())->window()->mask(), QRegion());

    QPointer<QWidget> shown = widget;
    controller.endSelection();
    EXPECT_EQ(controller.window(), nullptr);
    // Its widget goes with it.
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return shown.isNull() || !shown->isVisible(); }));
    window.setContentView(static_cast<platform::View*>(nullptr));
}
