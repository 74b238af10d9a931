// An OpenGL view as the content of a window of the Qt backend, drawing into its X window through an
// EGL window surface. Runs under Xvfb.
#include "platform/glview/openglview.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/application/backend.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/window.h"
#include "tests/platform/window/window_helpers.h"

namespace
{

using platform::Rect;

// Column-major 4x4 matrices, as GL loads them.
using Matrix = std::array<double, 16>;

// Multiplies column-major matrices: the element at a row and column sits at index column * 4 +
// row. The result applies b to a point first and a second, so multiply(projection, modelview)
// takes a model point to clip space. The sums rely on m starting at zero.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                m[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    return m;
}

Matrix perspective(double fovyDegrees, double aspect, double zNear, double zFar)
{
    // The angle is halved and turned into radians in one step: degrees * pi / 360. For 60 degrees
    // f is 1 / tan(30°), about 1.732.
    const double f = 1.0 / std::tan(fovyDegrees * M_PI / 360.0);
    Matrix m{};
    m[0] = f / aspect;
    m[5] = f;
    // With near 1 and far 10 this is -11/9 and m[14] is -20/9, so depth comes out at -1 on the
    // near plane and 1 on the far one once divided by w.
    m[10] = (zFar + zNear) / (zNear - zFar);
    // Puts -z into w, so that dividing by w shrinks what lies further away.
    m[11] = -1;
    m[14] = 2 * zFar * zNear / (zNear - zFar);
    return m;
}

Matrix translateRotateZ(double x, double y, double z, double degrees)
{
    const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
    // Written a column at a time: the last four numbers are the translation. A point is turned
    // about the z axis first and moved afterwards.
    return Matrix{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

struct Vertex
{
    double x, y, z;
};

// Both drawRect and the test's centre calculation read these corners, so the drawn and the
// expected triangle cannot drift apart.
const Vertex kTriangle[3] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};

// Where the camera puts a point of the model, in window pixels from the bottom left.
std::array<double, 2> project(const Matrix& projection, const Matrix& modelview, const Vertex& v, int width,
                              int height)
{
    const Matrix pm = multiply(projection, modelview);
    double clip[4];
    for (int row = 0; row < 4; ++row)
        clip[row] = pm[row] * v.x + pm[4 + row] * v.y + pm[8 + row] * v.z + pm[12 + row];
    // After the division by w, -1 to 1 covers the view, so 0 lands on half the width or height.
    // There is no y flip, as GL counts rows from the bottom.
    return {(clip[0] / clip[3] + 1) / 2 * width, (clip[1] / clip[3] + 1) / 2 * height};
}

// Clears to dark blue and draws a yellow triangle through the matrices.
class TriangleView : public NSOpenGLView
{
public:
    using NSOpenGLView::NSOpenGLView;

    // Sets no viewport but notes the one GL has at this moment, which lets the test see what was
    // in place before the view drew.
    void reshape() override
    {
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        lastViewport = {viewport[0], viewport[1], viewport[2], viewport[3]};
    }
    void drawRect(Rect) override
    {
        const Rect b = bounds();
        // Made again from the bounds on each draw and kept in a member, so the test projects with
        // the very matrix of the last frame.
        projection = perspective(60, b.width / b.height, 1, 10);
        glClearColor(0, 0.2f, 0.4f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(projection.data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(modelview.data());
        glColor3f(1, 1, 0);
        glBegin(GL_TRIANGLES);
        for (const Vertex& v : kTriangle)
            glVertex3d(v.x, v.y, v.z);
        glEnd();
        openGLContext()->flushBuffer();
        // Counted after the flush, so a test that waits for the count to rise knows that the
        // drawing calls have been made.
        ++draws;
    }

    Matrix projection{};
    // At z = -4 the triangle lies between the near plane at 1 and the far plane at 10; the offset
    // and the 25 degree turn make a mirrored or transposed matrix show.
    Matrix modelview = translateRotateZ(0.3, -0.2, -4, 25);
    std::array<int, 4> lastViewport{};
    int draws = 0;
};

// The Qt backend runs for the whole program (window_helpers.cpp).
class QtWindowGl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!platform::isQtBackendInstalled())
            GTEST_SKIP() << "no Qt backend";
    }

    static bool runUntil(const std::function<bool()>& condition)
    {
        return windowtest::processEventsUntil(condition);
    }
};

// Reads back one pixel as RGBA bytes. A failed read gives -1 in all four places, which no byte can
// equal, so it never passes for a colour.
std::array<int, 4> presented(NSOpenGLView& view, int x, int y)
{
    unsigned char p[4] = {};
    if (!view.readPixels({double(x), double(y), 1, 1}, p, true))
        return {-1, -1, -1, -1};
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST_F(QtWindowGl, ATriangleLandsWhereTheCameraPutsItAndFollowsTheWindowsSize)
{
    ASSERT_NE(platform::gl::nativeDisplay(), nullptr) << "GL contexts are not on the X display";
    NSWindow window(Rect{100, 100, 200, 150}, platform::kTitledWindowMask | platform::kResizableWindowMask);
    // The window takes ownership in setContentView; this plain pointer is good while the window
    // keeps the view.
    auto* view = new TriangleView(Rect{0, 0, 200, 150});
    view->setKeepsPresentedFrame(true);
    window.setContentView(std::unique_ptr<NSView>(view));
    window.makeKeyAndOrderFront(nullptr);
    ASSERT_NE(view->peer(), nullptr);
    ASSERT_TRUE(runUntil([&] { return view->draws > 0; })) << "the view was never asked to draw";
    ASSERT_NE(view->openGLContext(), nullptr) << view->lastError();
    platform::gl::Drawable* drawable = view->openGLContext()->drawable();
    ASSERT_NE(drawable, nullptr) << view->openGLContext()->lastError();
    EXPECT_TRUE(drawable->isWindowSurface()) << view->openGLContext()->lastError();
    EXPECT_EQ(drawable->width(), 200);
    EXPECT_EQ(drawable->height(), 150);

    // The triangle's centre as the matrices project it, and a corner the triangle does not reach.
    auto centre = [&](int width, int height)
    {
        double x = 0, y = 0;
        for (const Vertex& v : kTriangle)
        {
            const auto p = project(view->projection, view->modelview, v, width, height);
            x += p[0] / 3;
            y += p[1] / 3;
        }
        // All corners share z = -4 and so the same w, which makes the mean of the projected
        // corners the projected centre. At 200 by 150 it is pixel (114, 58), at 260 by 180 pixel
        // (147, 70).
        return std::array<int, 2>{int(x), int(y)};
    };
    auto c = centre(200, 150);
    EXPECT_EQ(presented(*view, c[0], c[1]), (std::array<int, 4>{255, 255, 0, 255}));
    // The clear colour in bytes: 0.2 * 255 is 51 and 0.4 * 255 is 102.
    EXPECT_EQ(presented(*view, 2, 2), (std::array<int, 4>{0, 51, 102, 255}));

    // The window grows: the drawable follows its X window and the viewport the view.
    window.setFrame(Rect{100, 100, 260, 180}, true);
    ASSERT_TRUE(runUntil([&] { return drawable->width() == 260 && drawable->height() == 180; }))
        << drawable->width() << "x" << drawable->height();
    // Taken once the drawable has its new size, so the wait below needs a draw made after that.
    const int before = view->draws;
    ASSERT_TRUE(runUntil([&] { return view->draws > before && view->lastViewport[2] == 260; }));
    EXPECT_EQ(view->lastViewport, (std::array<int, 4>{0, 0, 260, 180}));
    ASSERT_TRUE(view->displayGL());
    c = centre(260, 180);
    EXPECT_EQ(presented(*view, c[0], c[1]), (std::array<int, 4>{255, 255, 0, 255}));
    // This pixel lies outside the old 200 by 150 area, so it has the clear colour only if the
    // frame covers the grown window.
    EXPECT_EQ(presented(*view, 257, 177), (std::array<int, 4>{0, 51, 102, 255}));
}
