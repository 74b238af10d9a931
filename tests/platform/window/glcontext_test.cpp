// GL contexts on the X11 display: window surfaces on raw X windows, beside pbuffers of the same
// context. Runs under Xvfb.
#include "platform/gl/glcontext.h"
#include "tests/support/xserver.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

// After the test framework: Xlib's macros (None, Bool, Status) break its templates.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gl = platform::gl;

namespace
{

// The display the GL layer uses: the display backend's when it installed one, else one of our own.
class X11Gl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_display = static_cast<Display*>(gl::nativeDisplay());
        if (m_display == nullptr)
        {
            m_display = XOpenDisplay(nullptr);
            if (m_display == nullptr)
                GTEST_SKIP() << "no X display";
            m_own = true;
            std::string why;
            ASSERT_TRUE(gl::setNativeDisplay(m_display, &why)) << why;
        }
        std::string why;
        m_context = gl::Context::create({}, &why);
        ASSERT_NE(m_context, nullptr) << why;
    }

    void TearDown() override
    {
        for (::Window window : m_windows)
            XDestroyWindow(m_display, window);
        m_context.reset();
        if (m_own)
        {
            EXPECT_TRUE(gl::setNativeDisplay(nullptr, nullptr));
            XCloseDisplay(m_display);
        }
    }

    ::Window window(int width, int height)
    {
        ::Window w =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, width, height, 0, 0, 0);
        XMapWindow(m_display, w);
        XSync(m_display, False);
        m_windows.push_back(w);
        return w;
    }

    Display* m_display = nullptr;
    bool m_own = false;
    std::unique_ptr<gl::Context> m_context;
    std::vector<::Window> m_windows;
};

std::array<int, 4> presented(gl::WindowSurface& surface, int x, int y)
{
    unsigned char p[4] = {};
    if (!surface.readPresentedPixels(x, y, 1, 1, p))
        return {-1, -1, -1, -1};
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST_F(X11Gl, AWindowSurfaceShowsWhatWasDrawnAndKeepsTheFrameOnlyWhenAsked)
{
    std::string why;
    auto surface = m_context->createWindowSurface(window(64, 48), &why);
    ASSERT_NE(surface, nullptr) << why;
    EXPECT_TRUE(surface->isWindowSurface());
    EXPECT_EQ(surface->width(), 64);
    EXPECT_EQ(surface->height(), 48);
    EXPECT_EQ(surface->bits().depthBits, 24);
    EXPECT_EQ(surface->bits().stencilBits, 8);
    ASSERT_TRUE(m_context->makeCurrent(surface.get()));

    // Not asked: the swap keeps nothing.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(surface->swapBuffers());
    EXPECT_EQ(presented(*surface, 1, 1), (std::array<int, 4>{-1, -1, -1, -1}));

    surface->setKeepsPresentedFrame(true);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(60, 40, 4, 8); // the top right corner green
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_TRUE(surface->swapBuffers());
    // The next frame's drawing does not change what was presented.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(presented(*surface, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(presented(*surface, 63, 47), (std::array<int, 4>{0, 255, 0, 255}));
    // A rectangle across the frame's edge: the outside part reads as zeros.
    unsigned char edge[2 * 4] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(surface->readPresentedPixels(63, 47, 2, 1, edge));
    EXPECT_EQ(std::vector<int>(edge, edge + 8), (std::vector<int>{0, 255, 0, 255, 0, 0, 0, 0}));

    surface->setKeepsPresentedFrame(false);
    EXPECT_EQ(presented(*surface, 0, 0), (std::array<int, 4>{-1, -1, -1, -1}));

    // The same context still draws into pbuffers on this display.
    auto pbuffer = m_context->createPbuffer(8, 8, &why);
    ASSERT_NE(pbuffer, nullptr) << why;
    ASSERT_TRUE(m_context->makeCurrent(pbuffer.get()));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char p[4] = {};
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    EXPECT_EQ(p[1], 255);
    // A swap of a surface that is not current does nothing.
    EXPECT_FALSE(surface->swapBuffers());
    m_context->doneCurrent();
}

TEST_F(X11Gl, TheCopyOfThePresentedFrameLeavesTheCallersReadStateAlone)
{
    std::string why;
    auto surface = m_context->createWindowSurface(window(16, 16), &why);
    ASSERT_NE(surface, nullptr) << why;
    ASSERT_TRUE(m_context->makeCurrent(surface.get()));
    surface->setKeepsPresentedFrame(true);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Drawing code left a framebuffer object bound for reading, a pack buffer and odd pack settings.
    GLuint framebuffer = 0, renderbuffer = 0, buffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 3);

    EXPECT_TRUE(surface->swapBuffers());
    EXPECT_EQ(presented(*surface, 8, 8), (std::array<int, 4>{0, 0, 255, 255}));
    GLint value = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(value, static_cast<GLint>(framebuffer));
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &value);
    EXPECT_EQ(value, static_cast<GLint>(buffer));
    glGetIntegerv(GL_PACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &value);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteBuffers(1, &buffer);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    m_context->doneCurrent();
}

// The window's pixels as the server holds them, 0xRRGGBB; x and y from the top left as X counts.
unsigned long windowPixel(Display* display, ::Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

namespace
{

// Red, with GL's top right corner green and its bottom left blue.
void drawCorners(int width, int height)
{
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(width - 4, height - 4, 4, 4);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, 4, 4);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

TEST_F(X11Gl, AFrameReachesTheWindowThroughSharedMemoryTopRowFirstAndFollowsItsSize)
{
    std::string why;
    const ::Window w = window(64, 48);
    auto surface = m_context->createWindowSurface(w, &why);
    ASSERT_NE(surface, nullptr) << why;
    ASSERT_TRUE(surface->presentsThroughSharedMemory()) << "Xvfb shares memory with its clients";
    ASSERT_TRUE(m_context->makeCurrent(surface.get()));
    struct Expected
    {
        int x, y; // as X counts
        unsigned long pixel;
    };
    auto check = [&](int width, int height)
    {
        XSync(m_display, False);
        for (const Expected& e : {Expected{width - 1, 0, 0x00FF00}, Expected{0, height - 1, 0x0000FF},
                                  Expected{width / 2, height / 2, 0xFF0000}, Expected{0, 0, 0xFF0000}})
            EXPECT_EQ(windowPixel(m_display, w, e.x, e.y), e.pixel) << e.x << "," << e.y << " of " << width;
    };
    drawCorners(64, 48);
    ASSERT_TRUE(surface->swapBuffers());
    check(64, 48);
    // A second frame into the same image once the server has put the first.
    ASSERT_TRUE(surface->swapBuffers());
    check(64, 48);

    // The window grows: the next frame is drawn at its new size.
    XResizeWindow(m_display, w, 90, 70);
    XSync(m_display, False);
    ASSERT_TRUE(m_context->makeCurrent(surface.get()));
    drawCorners(90, 70);
    ASSERT_TRUE(surface->swapBuffers());
    check(90, 70);
    m_context->doneCurrent();
}

// A frame another context drew into its own pbuffer reaches the window straight from there, only at the
// window's size; the surface's own buffer gets it back before something is drawn over it and presented.
TEST_F(X11Gl, AFrameDrawnElsewhereReachesTheWindowStraightAndComesBackForDrawingOver)
{
    std::string why;
    const ::Window w = window(64, 48);
    auto surface = m_context->createWindowSurface(w, &why);
    ASSERT_NE(surface, nullptr) << why;
    ASSERT_TRUE(surface->presentsThroughSharedMemory()) << "Xvfb shares memory with its clients";
    surface->setKeepsPresentedFrame(true);
    ASSERT_TRUE(m_context->makeCurrent(surface.get()));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(surface->swapBuffers());

    // Drawn by a context of its own.
    auto engine = gl::Context::create({}, &why);
    ASSERT_NE(engine, nullptr) << why;
    auto pbuffer = engine->createPbuffer(64, 48, &why);
    ASSERT_NE(pbuffer, nullptr) << why;
    ASSERT_TRUE(engine->makeCurrent(pbuffer.get()));
    drawCorners(64, 48);

    // Not the window's size: nothing shown, the caller shows it its own way.
    EXPECT_FALSE(surface->presentCurrentDrawable(32, 48));
    XSync(m_display, False);
    EXPECT_EQ(windowPixel(m_display, w, 32, 24), 0xFFFFFFul);

    ASSERT_TRUE(surface->presentCurrentDrawable(64, 48));
    XSync(m_display, False);
    EXPECT_EQ(windowPixel(m_display, w, 63, 0), 0x00FF00ul);
    EXPECT_EQ(windowPixel(m_display, w, 0, 47), 0x0000FFul);
    EXPECT_EQ(windowPixel(m_display, w, 32, 24), 0xFF0000ul);
    EXPECT_EQ(presented(*surface, 63, 47), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_TRUE(engine->isCurrent()) << "the drawing context stays current";

    // Something drawn over the frame in the surface's own buffer shows over that frame.
    ASSERT_TRUE(m_context->makeCurrent(surface.get()));
    surface->restoreShownFrame();
    glEnable(GL_SCISSOR_TEST);
    glScissor(30, 20, 4, 4);
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(surface->swapBuffers());
    XSync(m_display, False);
    EXPECT_EQ(windowPixel(m_display, w, 63, 0), 0x00FF00ul);
    EXPECT_EQ(windowPixel(m_display, w, 0, 47), 0x0000FFul);
    EXPECT_EQ(windowPixel(m_display, w, 10, 10), 0xFF0000ul);
    EXPECT_EQ(windowPixel(m_display, w, 31, 26), 0xFFFF00ul);
    m_context->doneCurrent();
}

// Tool feedback is drawn over a frame and the frame put back for the swap that erases it: the pixels
// go back unchanged whatever state the drawing left, the state stays the drawing's, and a window drawn
// through shared memory shows the drawing only at a present, having no front buffer of its own.
TEST_F(X11Gl, PixelsPutBackReachTheBufferUnchangedAndLeaveTheDrawingStateAlone)
{
    std::string why;
    const ::Window w = window(16, 12);
    auto surface = m_context->createWindowSurface(w, &why);
    ASSERT_NE(surface, nullptr) << why;
    ASSERT_TRUE(surface->presentsThroughSharedMemory()) << "Xvfb shares memory with its clients";
    EXPECT_FALSE(surface->hasFrontBuffer());
    auto pbuffer = m_context->createPbuffer(4, 4, &why);
    ASSERT_NE(pbuffer, nullptr) << why;
    EXPECT_FALSE(pbuffer->hasFrontBuffer());
    ASSERT_TRUE(m_context->makeCurrent(surface.get()));
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // What a tool's drawing may leave: every test failing, nothing written, textured, scaled, zoomed,
    // a framebuffer object bound for drawing, a program, odd unpack settings.
    GLuint framebuffer = 0, renderbuffer = 0, texture = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    const unsigned char black[4] = {0, 0, 0, 0};
    glActiveTexture(GL_TEXTURE1);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    glEnable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    const char* source = "void main() { gl_FragColor = vec4(1.0, 1.0, 0.0, 1.0); }";
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    glUseProgram(program);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_NEVER, 0.0f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ZERO);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glPixelZoom(3.0f, 3.0f);
    glPixelTransferf(GL_RED_SCALE, 0.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Two rows of three, bottom row first.
    const std::vector<unsigned char> patch = {10,  20, 30, 255, 40, 50,  60, 255, 70, 80, 90,  255,
                                              200, 0,  0,  255, 0,  200, 0,  255, 0,  0,  200, 255};
    ASSERT_TRUE(gl::writeDrawablePixels(5, 3, 3, 2, patch.data()));

    GLint value = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(value, static_cast<GLint>(framebuffer));
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, static_cast<GLint>(program));
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_NEVER);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 8);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &value);
    EXPECT_EQ(value, 7);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], GL_FALSE);
    GLfloat zoom = 0.0f, scale = 1.0f;
    glGetFloatv(GL_ZOOM_X, &zoom);
    glGetFloatv(GL_RED_SCALE, &scale);
    EXPECT_EQ(zoom, 3.0f);
    EXPECT_EQ(scale, 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST) && glIsEnabled(GL_SCISSOR_TEST) && glIsEnabled(GL_BLEND) &&
                glIsEnabled(GL_ALPHA_TEST));
    glActiveTexture(GL_TEXTURE1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(shader);
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    // The patch and nothing else, at its place in the buffer.
    std::vector<unsigned char> read(5 * 4 * 4, 9);
    ASSERT_TRUE(gl::readDrawablePixels(4, 2, 5, 4, read.data()));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column)
        {
            const unsigned char* got = &read[(static_cast<size_t>(row) * 5 + column) * 4];
            const bool inside = row >= 1 && row <= 2 && column >= 1 && column <= 3;
            const unsigned char* want =
                inside ? &patch[(static_cast<size_t>(row - 1) * 3 + (column - 1)) * 4] : nullptr;
            const std::vector<int> expected =
                want != nullptr ? std::vector<int>(want, want + 4) : std::vector<int>{0, 0, 255, 255};
            EXPECT_EQ(std::vector<int>(got, got + 4), expected) << column << "," << row;
        }

    // The window shows it once presented, X counting rows from the top.
    XSync(m_display, False);
    EXPECT_NE(windowPixel(m_display, w, 5, 12 - 1 - 3), 0x0A141Eul);
    ASSERT_TRUE(surface->swapBuffers());
    XSync(m_display, False);
    EXPECT_EQ(windowPixel(m_display, w, 5, 12 - 1 - 3), 0x0A141Eul);
    EXPECT_EQ(windowPixel(m_display, w, 7, 12 - 1 - 4), 0x0000C8ul);
    EXPECT_EQ(windowPixel(m_display, w, 0, 0), 0x0000FFul);
    m_context->doneCurrent();
}

// The System V shared-memory segments this process made, as the kernel lists them: mode bits (the
// permissions, and 01000 once removed and waiting for its last detach) and attachments.
struct Segment
{
    unsigned mode = 0;
    int attached = 0;
};

std::vector<Segment> segmentsOfThisProcess()
{
    std::vector<Segment> segments;
    std::ifstream list("/proc/sysvipc/shm");
    std::string line;
    std::getline(list, line); // the column titles
    while (std::getline(list, line))
    {
        std::istringstream fields(line);
        long long key = 0, id = 0, size = 0, creator = 0, last = 0;
        std::string mode;
        int attached = 0;
        if (!(fields >> key >> id >> mode >> size >> creator >> last >> attached))
            continue;
        if (creator == static_cast<long long>(::getpid()))
            segments.push_back({static_cast<unsigned>(std::stoul(mode, nullptr, 8)), attached});
    }
    return segments;
}

// The frames' shared memory is this process's and the server's alone, and already removed: nothing of
// it outlives the surface, nor the process or the server should either end without detaching.
TEST_F(X11Gl, TheSharedSegmentIsPrivateRemovedAtOnceAndGoesWithTheSurface)
{
    const std::vector<Segment> before = segmentsOfThisProcess();
    std::string why;
    auto surface = m_context->createWindowSurface(window(32, 24), &why);
    ASSERT_NE(surface, nullptr) << why;
    ASSERT_TRUE(surface->presentsThroughSharedMemory());
    const std::vector<Segment> during = segmentsOfThisProcess();
    ASSERT_EQ(during.size(), before.size() + 1);
    const Segment& segment = during.back();
    EXPECT_EQ(segment.mode & 0777u, 0600u);
    EXPECT_NE(segment.mode & 01000u, 0u) << "removed, waiting for the last detach";
    EXPECT_EQ(segment.attached, 2) << "this process and the server";

    surface.reset();
    XSync(m_display, False);
    EXPECT_EQ(segmentsOfThisProcess().size(), before.size());
}

TEST_F(X11Gl, TheSurfaceFollowsItsWindowsSize)
{
    std::string why;
    const ::Window w = window(40, 30);
    auto surface = m_context->createWindowSurface(w, &why);
    ASSERT_NE(surface, nullptr) << why;
    XResizeWindow(m_display, w, 70, 50);
    XSync(m_display, False);
    EXPECT_EQ(surface->width(), 70);
    EXPECT_EQ(surface->height(), 50);
}

TEST_F(X11Gl, AWindowSurfaceOnNoUsableWindowIsRefusedWithAReason)
{
    // A window that existed and is gone, an input-only window, and no window at all.
    const ::Window gone = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(m_display, gone);
    XSetWindowAttributes attributes{};
    const ::Window inputOnly = XCreateWindow(m_display, DefaultRootWindow(m_display), 0, 0, 8, 8, 0, 0,
                                             InputOnly, CopyFromParent, 0, &attributes);
    m_windows.push_back(inputOnly);
    XSync(m_display, False);
    struct Case
    {
        std::uintptr_t window;
        const char* reason;
    };
    for (const Case& c : {Case{gone, "no window"}, Case{inputOnly, "input only"}, Case{0, "no window"}})
    {
        std::string why;
        EXPECT_EQ(m_context->createWindowSurface(c.window, &why), nullptr) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    // The display is still usable afterwards.
    std::string why;
    EXPECT_NE(m_context->createWindowSurface(window(8, 8), &why), nullptr) << why;
}

TEST_F(X11Gl, TheDisplayDoesNotChangeUnderLiveContexts)
{
    std::string why;
    EXPECT_FALSE(gl::setNativeDisplay(nullptr, &why));
    EXPECT_NE(why.find("cannot change"), std::string::npos) << why;
    EXPECT_EQ(gl::nativeDisplay(), m_display);
    // Asking for the display in use again is no change.
    EXPECT_TRUE(gl::setNativeDisplay(m_display, &why));
}

// Where the server shares no memory with us (a remote display, the extension left out), a window's
// frames go through EGL's own window surface as before, front buffer and all, and still reach it.
TEST(X11GlWithoutSharedMemory, AWindowPresentsThroughEglsOwnSurface)
{
    kvtest::XServer server;
    std::string why;
    if (!server.start(&why, {"-extension", "MIT-SHM"}))
        GTEST_SKIP() << why;
    void* previous = gl::nativeDisplay();
    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(gl::setNativeDisplay(display, &why)) << why;
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 12, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    [&]
    {
        auto context = gl::Context::create({}, &why);
        ASSERT_NE(context, nullptr) << why;
        auto surface = context->createWindowSurface(window, &why);
        ASSERT_NE(surface, nullptr) << why;
        EXPECT_FALSE(surface->presentsThroughSharedMemory());
        EXPECT_TRUE(surface->hasFrontBuffer());
        ASSERT_TRUE(context->makeCurrent(surface.get()));
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(surface->swapBuffers());
        EXPECT_EQ(windowPixel(display, window, 8, 6), 0x00FF00ul);
        context->doneCurrent();
    }();
    XDestroyWindow(display, window);
    EXPECT_TRUE(gl::setNativeDisplay(previous, &why)) << why;
    XCloseDisplay(display);
}

// A choice made on a thread of its own: held back until it is due, let go at once when a call needs
// the display, and seen by every call as if made there and then.
std::mutex s_dueMutex;
std::condition_variable s_dueChanged;
bool s_bDue = false;
int s_nReleases = 0;

void WaitUntilDue()
{
    std::unique_lock<std::mutex> lock(s_dueMutex);
    s_dueChanged.wait(lock, [] { return s_bDue; });
}

void Release()
{
    {
        std::lock_guard<std::mutex> lock(s_dueMutex);
        s_bDue = true;
        s_nReleases += 1;
    }
    s_dueChanged.notify_all();
}

TEST(X11GlChosenAhead, ADisplayChosenOnAThreadIsTheOneEveryCallSeesAndNeedsNoWaitingForItsDueTime)
{
    void* previous = gl::nativeDisplay();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    std::string why;
    if (previous != nullptr)
    {
        ASSERT_TRUE(gl::setNativeDisplay(nullptr, &why)) << why;
    }
    s_bDue = false;
    s_nReleases = 0;
    // Nobody makes the choice due: the first call that needs the display does.
    gl::beginNativeDisplay(display, WaitUntilDue, Release);
    EXPECT_EQ(gl::nativeDisplay(), display);
    EXPECT_EQ(s_nReleases, 1);
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    [&]
    {
        auto context = gl::Context::create({}, &why);
        ASSERT_NE(context, nullptr) << why;
        // Window surfaces are made on the X11 platform alone.
        EXPECT_NE(context->createWindowSurface(window, &why), nullptr) << why;
        // A choice that cannot be made while contexts live leaves the display in use as it was, and is
        // let go at once by the next call too.
        s_bDue = false;
        gl::beginNativeDisplay(nullptr, WaitUntilDue, Release);
        EXPECT_EQ(gl::nativeDisplay(), display);
        EXPECT_EQ(s_nReleases, 2);
    }();
    XDestroyWindow(display, window);
    // Without a wait the choice goes at once.
    gl::beginNativeDisplay(nullptr, nullptr, nullptr);
    EXPECT_EQ(gl::nativeDisplay(), nullptr);
    EXPECT_EQ(s_nReleases, 2);
    EXPECT_TRUE(gl::setNativeDisplay(previous, &why)) << why;
    XCloseDisplay(display);
}

TEST(X11GlClosedDisplay, ObjectsOfAClosedDisplayStopDrawingAndAreFreedWithoutIt)
{
    void* previous = gl::nativeDisplay();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    std::string why;
    ASSERT_TRUE(gl::setNativeDisplay(display, &why)) << why;
    auto context = gl::Context::create({}, &why);
    ASSERT_NE(context, nullptr) << why;
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    auto surface = context->createWindowSurface(window, &why);
    ASSERT_NE(surface, nullptr) << why;
    auto pbuffer = context->createPbuffer(8, 8, &why);
    ASSERT_NE(pbuffer, nullptr) << why;
    ASSERT_TRUE(context->makeCurrent(surface.get()));

    // The display goes while everything above lives.
    gl::forgetNativeDisplay();
    XCloseDisplay(display);
    EXPECT_EQ(gl::nativeDisplay(), nullptr);
    EXPECT_FALSE(context->isCurrent());
    EXPECT_FALSE(context->makeCurrent(surface.get()));
    EXPECT_FALSE(context->makeCurrent(pbuffer.get()));
    EXPECT_FALSE(surface->swapBuffers());
    EXPECT_EQ(surface->width(), 0);
    for (int kind = 0; kind < 2; ++kind)
    {
        why.clear();
        EXPECT_EQ(kind == 0 ? std::unique_ptr<gl::Drawable>(context->createPbuffer(4, 4, &why))
                            : std::unique_ptr<gl::Drawable>(context->createWindowSurface(window, &why)),
                  nullptr);
        EXPECT_NE(why.find("closed"), std::string::npos) << why;
    }

    // New contexts are made on the surfaceless platform, and the display can be chosen again while the
    // old objects still live; freeing them frees only our side.
    auto fresh = gl::Context::create({}, &why);
    ASSERT_NE(fresh, nullptr) << why;
    auto freshBuffer = fresh->createPbuffer(4, 4, &why);
    ASSERT_NE(freshBuffer, nullptr) << why;
    EXPECT_TRUE(fresh->makeCurrent(freshBuffer.get()));
    fresh->doneCurrent();
    freshBuffer.reset();
    fresh.reset();
    surface.reset();
    pbuffer.reset();
    context.reset();
    EXPECT_TRUE(gl::setNativeDisplay(previous, &why)) << why;
}
