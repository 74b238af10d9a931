// View peers on the X server: an OpenGL view's own X window, and frames drawn off-screen shown
// the right way up.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "platform/backend.h"
#include "platform/qt/qtpeers.h"
#include "platform/view.h"
#include "platform/window.h"
#include "tests/platform/window/window_helpers.h"

namespace
{

class GLView : public platform::View
{
public:
    using View::View;
    int peerKind() const override { return platform::kOpenGLViewPeer; }
};

TEST(QtViewPeerTest, AnOpenGLViewHasAnXWindowOfItsOwn)
{
    platform::Window window(platform::Rect{100, 100, 200, 100}, platform::kTitledWindowMask);
    auto* gl = window.contentView()->addSubview(std::make_unique<GLView>(platform::Rect{10, 20, 40, 30}));
    window.orderFront(nullptr);
    ASSERT_NE(gl->peer(), nullptr);
    const std::uintptr_t native = gl->peer()->nativeWindow();
    ASSERT_NE(native, 0u);
    QWidget* widget = platform::qt::widgetOfViewPeer(gl->peer());
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return widget->isVisible(); }));

    xcb_connection_t* connection = xcb_connect(std::getenv("DISPLAY"), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, static_cast<xcb_window_t>(native)), nullptr);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->width, 40);
    EXPECT_EQ(geometry->height, 30);
    // Inside the content, counted from its top: 100 - 20 - 30.
    EXPECT_EQ(geometry->x, 10);
    EXPECT_EQ(geometry->y, 50);
    std::free(geometry);
    xcb_disconnect(connection);
}

TEST(QtViewPeerTest, AFrameDrawnOffScreenIsShownTheRightWayUp)
{
    platform::Window window(platform::Rect{100, 100, 200, 100}, platform::kTitledWindowMask);
    auto* gl = window.contentView()->addSubview(std::make_unique<GLView>(platform::Rect{0, 0, 40, 30}));
    window.orderFront(nullptr);
    ASSERT_NE(gl->peer(), nullptr);
    // Two rows, the bottom one first: red under blue.
    const unsigned char rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    gl->peer()->presentPixels(rgba, 2, 2);
    QWidget* widget = platform::qt::widgetOfViewPeer(gl->peer());
    const QImage shown = widget->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(40, 30));
    EXPECT_EQ(shown.pixelColor(5, 2), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(5, 27), QColor(255, 0, 0));
}

} // namespace
