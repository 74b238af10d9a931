// The zoom window's overlay on a real X server: a frameless window of its own, transient for the model
// window and kept above it, that covers exactly the rectangle dragged out, and goes when the drag ends.
#include "platform/selectionwindow.h"

#include <gtest/gtest.h>

#include <QtWidgets/QWidget>

#include "platform/qt/qtpeers.h"
#include "platform/view.h"
#include "platform/window.h"
#include "tests/platform/window/window_helpers.h"

using platform::Rect;

TEST(SelectionWindowOnScreen, TheOverlayCoversTheDraggedRectangleAboveTheModelWindow)
{
    platform::Window window(Rect{100, 200, 400, 300}, platform::kTitledWindowMask);
    platform::View view;
    window.setContentView(&view);
    window.orderFront(nullptr);
    platform::SelectionWindowController& controller = platform::SelectionWindowController::shared();
    platform::SelectionWindow& overlay = controller.window();
    ASSERT_NE(overlay.peer(), nullptr) << "the overlay was made before the display";

    // From view pixel (50, 40) to (150, 100), top-left origin: on the screen, y up, (150, 400)..(250, 460).
    controller.beginSelection(&view, 50, 40);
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

    controller.endSelection();
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return !widget->isVisible(); }));
    EXPECT_EQ(overlay.parentWindow(), nullptr);
    window.setContentView(static_cast<platform::View*>(nullptr));
}
