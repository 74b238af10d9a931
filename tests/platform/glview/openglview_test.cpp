/*
 * Checks the OpenGL view from attribute list to pixels: which format a list yields, which surface
 * the view draws into, and which frames reach its peer. displayGL draws through drawRect, whose
 * flush ends the frame; prepareOpenGL runs once, and reshape follows a change of size. Plain views
 * draw into a pbuffer and are read back directly, while the later tests install a backend whose
 * peers record the frames. Tests that need GL skip where it is unavailable, and the format test
 * then still checks its lists.
 */
#include "platform/glview/openglview.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/application/backend.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"

namespace
{

using platform::OpenGLPixelFormat;
using platform::Rect;

bool glAvailable(std::string* why)
{
    return platform::gl::displayAvailable(why);
}

// Clears to a colour, counts what it is told and notes the viewport each reshape found.
class ClearingView : public NSOpenGLView
{
public:
    using NSOpenGLView::NSOpenGLView;

    // The count shows that setup runs once, however often the view is drawn or resized.
    void prepareOpenGL() override { ++prepared; }
    void reshape() override
    {
        GLint viewport[4] = {};
        // The viewport is asked of GL itself, so the view's context must be current and its
        // viewport already set when reshape runs.
        glGetIntegerv(GL_VIEWPORT, viewport);
        reshapes.push_back({viewport[0], viewport[1], viewport[2], viewport[3]});
    }
    void drawRect(Rect) override
    {
        glClearColor(colour[0], colour[1], colour[2], 1);
        // The clear fills the whole drawable, so any single pixel, even in the far corner, tells
        // whether the frame was drawn at the right size.
        glClear(GL_COLOR_BUFFER_BIT);
        openGLContext()->flushBuffer();
    }

    float colour[3] = {0, 0, 1};
    int prepared = 0;
    std::vector<std::array<int, 4>> reshapes;
};

// Reads one pixel as RGBA. A failed read gives four times -1, which no byte can equal, so it
// cannot pass for black.
std::array<int, 4> pixel(NSOpenGLView& view, double x, double y, bool front)
{
    unsigned char p[4] = {};
    if (!view.readPixels({x, y, 1, 1}, p, front))
        return {-1, -1, -1, -1};
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(OpenGLPixelFormat, AttributeListsGiveTheSurfaceTheSystemHas)
{
    using namespace platform;
    // Expected: depth, stencil, samples, double-buffered, backing store, renderer.
    struct Case
    {
        const char* name;
        // Attribute words, some followed by a value, ended by a 0 in the place of an attribute.
        std::vector<std::uint32_t> words;
        std::array<int, 6> expected;
        // Attributes the format does without but reports, instead of failing the whole list.
        std::vector<std::uint32_t> refused;
    };
    // A requested depth of 32 comes out as 24, and an empty list still gets depth 24 and stencil
    // 8. In the last list the 0 after the stencil word is its value, so reading goes on and finds
    // depth 16.
    const std::vector<Case> cases = {
        {"the view's plain choice",
         {kOpenGLPFADepthSize, 32, kOpenGLPFADoubleBuffer, kOpenGLPFAStencilSize, 8, 0},
         {24, 8, 0, 1, 0, 0},
         {}},
        {"backing store, four samples, software renderer",
         {kOpenGLPFADepthSize, 32, kOpenGLPFADoubleBuffer, kOpenGLPFABackingStore, kOpenGLPFASampleBuffers, 1,
          kOpenGLPFASamples, 4, kOpenGLPFAStencilSize, 8, kOpenGLPFARendererID, 0x20400, 0},
         {24, 8, 4, 1, 1, 0x20400},
         {}},
        {"an empty list", {0}, {24, 8, 0, 0, 0, 0}, {}},
        {"an auxiliary buffer is done without",
         {kOpenGLPFADepthSize, 32, kOpenGLPFADoubleBuffer, kOpenGLPFAStencilSize, 8, kOpenGLPFAAuxBuffers, 1,
          kOpenGLPFARendererID, 0x20200, 0},
         {24, 8, 0, 1, 0, 0x20200},
         {kOpenGLPFAAuxBuffers}},
        {"samples without sample buffers are none; a value of 0 is a value",
         {kOpenGLPFASamples, 4, kOpenGLPFAStencilSize, 0, kOpenGLPFADepthSize, 16, 0},
         {16, 0, 0, 0, 0, 0},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string why;
        auto format = OpenGLPixelFormat::withAttributes(c.words.data(), &why);
        ASSERT_NE(format, nullptr) << why;
        const std::array<int, 6> got = {
            format->value(kOpenGLPFADepthSize), format->value(kOpenGLPFAStencilSize),
            format->value(kOpenGLPFASamples),   format->isDoubleBuffered(),
            format->hasBackingStore(),          format->value(kOpenGLPFARendererID)};
        EXPECT_EQ(got, c.expected);
        // Sample buffers follow the samples: 4 samples give 1, none give 0, even where the list
        // asked for samples alone.
        EXPECT_EQ(format->value(kOpenGLPFASampleBuffers), c.expected[2] > 0 ? 1 : 0);
        EXPECT_EQ(format->value(kOpenGLPFAAuxBuffers), 0);
        EXPECT_EQ(format->refusedAttributes(), c.refused);

        // Every format the list gives makes a context with what it promised.
        if (!glAvailable(&why))
            continue;
        // Reached only where GL is available; the checks above need no display.
        auto context = platform::OpenGLContext::create(*format, &why);
        ASSERT_NE(context, nullptr) << why;
        EXPECT_EQ(context->context().configBits().depthBits, c.expected[0]);
        EXPECT_EQ(context->context().configBits().stencilBits, c.expected[1]);
    }

    // A word the system does not know is no format.
    const std::uint32_t unknown[] = {kOpenGLPFADepthSize, 24, 12345, 0};
    std::string why;
    EXPECT_EQ(OpenGLPixelFormat::withAttributes(unknown, &why), nullptr);
    // 24 is consumed as the depth's value, so 12345 stands where an attribute is expected, and the
    // reason must name it.
    EXPECT_NE(why.find("12345"), std::string::npos) << why;
}

TEST(OpenGLView, WithoutAWindowItDrawsIntoAPbufferOfItsSize)
{
    std::string why;
    if (!glAvailable(&why))
        GTEST_SKIP() << why;
    ClearingView view(Rect{0, 0, 40, 30});
    EXPECT_EQ(view.peerKind(), platform::kOpenGLViewPeer);
    ASSERT_TRUE(view.displayGL()) << view.lastError();
    // Drawing through displayGL also settles the pending redraw.
    EXPECT_FALSE(view.needsDisplay());
    ASSERT_NE(view.openGLContext()->drawable(), nullptr);
    EXPECT_FALSE(view.openGLContext()->drawable()->isWindowSurface());
    EXPECT_EQ(view.openGLContext()->drawable()->width(), 40);
    EXPECT_EQ(view.openGLContext()->drawable()->height(), 30);
    EXPECT_EQ(view.prepared, 1);
    EXPECT_EQ(view.reshapes, (std::vector<std::array<int, 4>>{{0, 0, 40, 30}}));
    // A pbuffer is its own front buffer.
    EXPECT_EQ(pixel(view, 20, 15, true), (std::array<int, 4>{0, 0, 255, 255}));
    // (39, 29) is the last pixel of a 40 by 30 surface; this read takes the back buffer.
    EXPECT_EQ(pixel(view, 39, 29, false), (std::array<int, 4>{0, 0, 255, 255}));

    view.colour[0] = 1;
    ASSERT_TRUE(view.displayGL());
    EXPECT_EQ(view.prepared, 1);
    // Red added to the blue default gives magenta, so this is the second frame and not a leftover
    // of the first.
    EXPECT_EQ(pixel(view, 0, 0, true), (std::array<int, 4>{255, 0, 255, 255}));
    // displayGL leaves the view's context current after drawing.
    EXPECT_EQ(NSOpenGLContext::currentContext(), view.openGLContext());
    NSOpenGLContext::clearCurrentContext();
    EXPECT_EQ(NSOpenGLContext::currentContext(), nullptr);
}

TEST(OpenGLView, AResizeResizesThePbufferAndReshapesWithTheNewViewport)
{
    std::string why;
    if (!glAvailable(&why))
        GTEST_SKIP() << why;
    ClearingView view(Rect{0, 0, 16, 16});
    ASSERT_TRUE(view.displayGL()) << view.lastError();
    view.setFrameSize({50, 20});
    // The pbuffer has its new size as soon as setFrameSize returns, and reshape has already run,
    // before any further displayGL.
    EXPECT_EQ(view.openGLContext()->drawable()->width(), 50);
    EXPECT_EQ(view.openGLContext()->drawable()->height(), 20);
    EXPECT_EQ(view.reshapes, (std::vector<std::array<int, 4>>{{0, 0, 16, 16}, {0, 0, 50, 20}}));
    ASSERT_TRUE(view.displayGL());
    EXPECT_EQ(pixel(view, 49, 19, true), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(view.prepared, 1);

    // Larger than any pbuffer EGL offers (which it would make anyway, failing only when drawn into):
    // no drawable, and why; the view draws again once it fits.
    const int largest = view.openGLContext()->context().maxPbufferWidth();
    ASSERT_GT(largest, 0);
    // One pixel wider than the limit. The context survives without a drawable, so it can still
    // report the error, and drawing and reading return false until the view shrinks.
    view.setFrameSize({double(largest) + 1, 20});
    EXPECT_EQ(view.openGLContext()->drawable(), nullptr);
    EXPECT_FALSE(view.displayGL());
    EXPECT_NE(view.openGLContext()->lastError().find("exceed the largest pbuffer"), std::string::npos)
        << view.openGLContext()->lastError();
    unsigned char p[4];
    EXPECT_FALSE(view.readPixels({0, 0, 1, 1}, p, true));
    view.setFrameSize({30, 20});
    ASSERT_TRUE(view.displayGL()) << view.openGLContext()->lastError();
    EXPECT_EQ(pixel(view, 29, 19, true), (std::array<int, 4>{0, 0, 255, 255}));
    // Rectangles of no sensible size read nothing, and fail no conversion.
    EXPECT_FALSE(view.readPixels({0, 0, -4, 1}, p, true));
    // -1e300 lies far outside the range of int, where a plain conversion would be undefined
    // behaviour, so the size has to be judged as a double. A NaN origin, unlike a bad size, does
    // not stop the read.
    EXPECT_FALSE(view.readPixels({0, 0, 1, -1e300}, p, false));
    EXPECT_TRUE(view.readPixels({std::nan(""), 0, 1, 1}, p, true));
}

namespace
{

// A display backend whose view peers only record the frames they are handed, and offer a native
// window id when told: on the surfaceless platform no window surface can be made on it.
struct RecordingViewPeer : platform::ViewPeer
{
    void setFrame(Rect) override {}
    void setHidden(bool) override {}
    void setNeedsDisplay(Rect) override {}
    // A value other than 0 offers the view a native window to draw into.
    std::uintptr_t nativeWindow() const override { return window; }
    void presentPixels(const unsigned char* rgba, int width, int height) override
    {
        // Keeps the size and the first pixel only, which is enough for a view cleared to one
        // colour.
        frames.push_back({width, height, rgba[0], rgba[1], rgba[2], rgba[3]});
    }
    std::uintptr_t window = 0;
    std::vector<std::array<int, 6>> frames;
};

// A window peer that ignores what it is told; these tests look only at the view's peer.
struct QuietWindowPeer : platform::WindowPeer
{
    void setFrame(Rect) override {}
    void setTitle(const platform::String&) override {}
    void setVisible(bool) override {}
    void setLevel(int) override {}
    void setMinSize(platform::Size) override {}
    void setMaxSize(platform::Size) override {}
    void setStyleMask(unsigned) override {}
    void makeKey() override {}
    void setMiniaturized(bool) override {}
    void setParent(platform::WindowPeer*, bool) override {}
    void setModal(bool) override {}
    void setCursor(platform::Cursor*) override {}
    void setMenu(const std::shared_ptr<platform::Menu>&) override {}
    void setNeedsDisplay(Rect) override {}
};

struct RecordingBackend : platform::Backend
{
    const char* name() const override { return "recording"; }
    bool hasDisplay() const override { return true; }
    std::unique_ptr<platform::WindowPeer> createWindowPeer(platform::Window&) override
    {
        return std::make_unique<QuietWindowPeer>();
    }
    std::unique_ptr<platform::ViewPeer> createViewPeer(platform::View&, int kind) override
    {
        auto peer = std::make_unique<RecordingViewPeer>();
        // The id is copied when the peer is made, so a test must set it before its view gets a
        // peer.
        peer->window = *window;
        return peer;
    }
    std::vector<platform::Screen> screens() const override { return {}; }
    // Not owned, and it must point somewhere before the first view peer is made; SetUp sets it
    // before installing the backend.
    std::uintptr_t* window;
};

// Swaps the recording backend in for one test and puts the previous one back. Windows local to the
// test body are destroyed before TearDown, while the recording backend is still installed.
class RecordingDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<RecordingBackend>();
        // A pointer and not a value, so that the test body can still choose the id after SetUp has
        // handed the backend over.
        backend->window = &m_window;
        m_previous = platform::installBackend(std::move(backend));
    }
    void TearDown() override { platform::installBackend(std::move(m_previous)); }

    std::unique_ptr<platform::Backend> m_previous;
    std::uintptr_t m_window = 0;
};

} // namespace

TEST_F(RecordingDisplay, APbufferFrameGoesToThePeerAfterEachFlush)
{
    std::string why;
    if (!glAvailable(&why))
        GTEST_SKIP() << why;
    // The peer names a window, but contexts of the surfaceless platform cannot draw into one: the view
    // falls back to a pbuffer and says why.
    m_window = 0x1234;
    NSWindow window(Rect{0, 0, 24, 12}, platform::kTitledWindowMask);
    auto* view = new ClearingView(Rect{0, 0, 24, 12});
    // The window owns the view from here on; the raw pointer stays usable as long as the window
    // keeps it as content view.
    window.setContentView(std::unique_ptr<NSView>(view));
    auto* peer = dynamic_cast<RecordingViewPeer*>(view->peer());
    ASSERT_NE(peer, nullptr);
    view->colour[1] = 1;
    ASSERT_TRUE(view->displayGL());
    EXPECT_FALSE(view->openGLContext()->drawable()->isWindowSurface());
    EXPECT_NE(view->openGLContext()->lastError().find("no window system"), std::string::npos)
        << view->openGLContext()->lastError();
    ASSERT_EQ(peer->frames.size(), 1u);
    // Width and height, then the first pixel: green added to blue gives 0, 255, 255 with full
    // alpha.
    EXPECT_EQ(peer->frames[0], (std::array<int, 6>{24, 12, 0, 255, 255, 255}));
    // A flush with another context current leaves that one current.
    auto other = platform::gl::Context::create({}, &why);
    ASSERT_NE(other, nullptr) << why;
    // Made current without a drawable, so the view's context is not the current one when the flush
    // below comes.
    ASSERT_TRUE(other->makeCurrent(nullptr));
    view->openGLContext()->flushBuffer();
    EXPECT_EQ(peer->frames.size(), 2u);
    EXPECT_TRUE(other->isCurrent());
    other->doneCurrent();
}

// On a screen of more pixels than points the drawable, the viewport, the frame the peer shows and the
// pixel reads have the screen's pixels: half points round away from zero, as the window system sizes
// a window. Back on a plain screen the next frame has the points' pixels again.
TEST_F(RecordingDisplay, OnADenseScreenTheDrawableAndViewportHaveTheScreensPixels)
{
    std::string why;
    if (!glAvailable(&why))
        GTEST_SKIP() << why;
    struct Case
    {
        double scale;
        Rect frame;
        int width, height;
    };
    // At 1.5 a frame of 25 by 13 points is 37.5 by 19.5 pixels, which become 38 by 20; the other
    // two scales give whole numbers.
    const Case cases[] = {
        {2.0, {0, 0, 24, 12}, 48, 24}, {1.5, {0, 0, 25, 13}, 38, 20}, {1.25, {0, 0, 24, 12}, 30, 15}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        // The dense screen is in place before the window and view exist, so the first drawable
        // already has its scale.
        platform::Screen::setScreens({platform::Screen({0, 0, 800, 600}, {0, 0, 800, 570}, c.scale)});
        NSWindow window(Rect{10, 10, c.frame.width, c.frame.height}, platform::kTitledWindowMask);
        auto* view = new ClearingView(c.frame);
        window.setContentView(std::unique_ptr<NSView>(view));
        auto* peer = dynamic_cast<RecordingViewPeer*>(view->peer());
        ASSERT_NE(peer, nullptr);
        view->colour[0] = 1;
        ASSERT_TRUE(view->displayGL());
        ASSERT_NE(view->openGLContext()->drawable(), nullptr);
        EXPECT_EQ(view->openGLContext()->drawable()->width(), c.width);
        EXPECT_EQ(view->openGLContext()->drawable()->height(), c.height);
        ASSERT_FALSE(view->reshapes.empty());
        EXPECT_EQ(view->reshapes.back(), (std::array<int, 4>{0, 0, c.width, c.height}));
        ASSERT_FALSE(peer->frames.empty());
        EXPECT_EQ(peer->frames.back(), (std::array<int, 6>{c.width, c.height, 255, 0, 255, 255}));
        // The read takes pixels and not points: at scale 2 the corner of the 24 by 12 view is (47,
        // 23).
        EXPECT_EQ(pixel(*view, c.width - 1, c.height - 1, true), (std::array<int, 4>{255, 0, 255, 255}));

        platform::Screen::setScreens({});
        // Counted after the screens change and before drawing, so the one further reshape expected
        // below comes from displayGL picking up the new scale.
        const size_t reshaped = view->reshapes.size();
        ASSERT_TRUE(view->displayGL());
        const int plainWidth = static_cast<int>(c.frame.width),
                  plainHeight = static_cast<int>(c.frame.height);
        EXPECT_EQ(view->openGLContext()->drawable()->width(), plainWidth);
        EXPECT_EQ(view->openGLContext()->drawable()->height(), plainHeight);
        ASSERT_EQ(view->reshapes.size(), reshaped + 1);
        EXPECT_EQ(view->reshapes.back(), (std::array<int, 4>{0, 0, plainWidth, plainHeight}));
    }
}
