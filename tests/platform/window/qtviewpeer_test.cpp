// View peers on the X server: an OpenGL view's own X window, and frames drawn off-screen shown
// the right way up.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cairo.h>
#include <xcb/xcb.h>

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/application/backend.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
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

// On Qt's off-screen platform (run in a child program) an OpenGL view has no X window: its frames,
// drawn into a pbuffer, are shown through the peer.
TEST(QtViewPeerTest, OffScreenAnOpenGLViewShowsPresentedFrames)
{
    if (!platform::qt::isOffscreenPlatform())
    {
        std::string err;
        const int status = windowtest::runChild("QtViewPeerTest.OffScreenAnOpenGLViewShowsPresentedFrames",
                                                {"QT_QPA_PLATFORM=offscreen"}, &err);
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
        return;
    }
    platform::Window window(platform::Rect{100, 100, 200, 100}, platform::kTitledWindowMask);
    auto* gl = window.contentView()->addSubview(std::make_unique<GLView>(platform::Rect{0, 0, 40, 30}));
    window.orderFront(nullptr);
    ASSERT_NE(gl->peer(), nullptr);
    EXPECT_EQ(gl->peer()->nativeWindow(), 0u);
    const unsigned char rgba[] = {0, 255, 0, 255};
    gl->peer()->presentPixels(rgba, 1, 1);
    const QImage shown = platform::qt::widgetOfViewPeer(gl->peer())->grab().toImage();
    EXPECT_EQ(shown.pixelColor(20, 15), QColor(0, 255, 0));
}

// Fills its lower-left quarter (in its own y-up coordinates), and half a point more, with red.
class QuarterView : public platform::View
{
public:
    using View::View;
    void drawRect(platform::Rect) override
    {
        cairo_t* cairo = drawingContext();
        ASSERT_NE(cairo, nullptr);
        cairo_set_source_rgb(cairo, 1.0, 0.0, 0.0);
        // Half a point over the middle: a whole pixel on a screen of twice the pixels.
        cairo_rectangle(cairo, 0.0, 0.0, frame().width / 2.0 + 0.5, frame().height / 2.0);
        cairo_fill(cairo);
    }
};

// What the view draws lands where its coordinates say: its bottom-left corner is the widget's lower left.
TEST(QtViewPeerTest, APlainViewShowsWhatItDrewWithYUp)
{
    platform::Window window(platform::Rect{100, 100, 200, 100}, platform::kTitledWindowMask);
    auto* quarter =
        window.contentView()->addSubview(std::make_unique<QuarterView>(platform::Rect{20, 10, 80, 60}));
    window.orderFront(nullptr);
    QWidget* area = platform::qt::widgetOfWindowPeer(window.peer());
    ASSERT_NE(area, nullptr);
    quarter->setNeedsDisplay(true);
    const QImage shown = area->grab().toImage();
    // Sampled in points: on a screen of more pixels than points the image has more pixels.
    const qreal ratio = shown.devicePixelRatio();
    ASSERT_EQ(shown.size(), QSize(200, 100) * ratio);
    auto at = [&](int x, int y) { return shown.pixelColor(int(x * ratio), int(y * ratio)); };
    // The view spans x 20..100 and, from the top, y 30..90; its red quarter x 20..60, y 60..90.
    EXPECT_EQ(at(30, 85), QColor(255, 0, 0));
    EXPECT_NE(at(30, 40), QColor(255, 0, 0));
    EXPECT_NE(at(80, 85), QColor(255, 0, 0));
    EXPECT_NE(at(10, 95), QColor(255, 0, 0));
    // The half point beyond x 60 is drawn in the screen's own pixels, not blended into a whole one.
    const QColor edge = shown.pixelColor(int(60 * ratio), int(85 * ratio));
    if (ratio >= 2.0)
        EXPECT_EQ(edge, QColor(255, 0, 0));
    else
        EXPECT_NE(edge, QColor(255, 0, 0));
    EXPECT_NE(shown.pixelColor(int(61 * ratio), int(85 * ratio)), QColor(255, 0, 0));
}

// The same on a screen of twice the pixels, in a program of its own (Qt takes its scale at start).
TEST(QtViewPeerTest, APlainViewShowsWhatItDrewOnAScreenOfTwiceThePixels)
{
    if (std::getenv("QT_SCALE_FACTOR") != nullptr)
        GTEST_SKIP() << "already scaled";
    std::string err;
    const int status =
        windowtest::runChild("QtViewPeerTest.APlainViewShowsWhatItDrewWithYUp", {"QT_SCALE_FACTOR=2"}, &err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
}

} // namespace
