// OpenGL contexts and their drawables from EGL: the one place that knows how a GL context is made on
// this system. Headless by default (the surfaceless platform with pbuffer surfaces); once the display
// backend hands over its X11 display, contexts are made on that display and can draw into its windows
// as well as into pbuffers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gl
{

// What a drawable is asked for; -1 means no preference.
struct SurfaceFormat
{
    int width = 1;
    int height = 1;
    int colorBits = -1; // red + green + blue
    int alphaBits = -1;
    int depthBits = -1;
    int stencilBits = -1;
    int samples = -1; // multisampling: samples per pixel, 0 or -1 for none
};

// Bit depths a drawable was given.
struct SurfaceBits
{
    int colorBits = 0;
    int alphaBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
};

class Context;

// What a context draws into: a pbuffer or a window surface.
class Drawable
{
public:
    virtual ~Drawable();
    Drawable(const Drawable&) = delete;
    Drawable& operator=(const Drawable&) = delete;

    // In pixels. A window surface follows its window: the size is asked of EGL each time.
    int width() const;
    int height() const;
    const SurfaceBits& bits() const { return _bits; }
    bool isWindowSurface() const { return _window != 0; }
    // Whether the window shows this drawable's front buffer itself, so that what is drawn into it shows
    // at a flush (EGL's own window surface). A pbuffer, and a window drawn through shared memory, have
    // one buffer that is shown only as a copy of a finished frame.
    bool hasFrontBuffer() const;

protected:
    friend class Context;
    Drawable();
    void* _display = nullptr;
    void* _surface = nullptr;
    std::uintptr_t _window = 0;
    int _width = 0;
    int _height = 0;
    SurfaceBits _bits;
};

// An off-screen drawable of a context (an EGL pbuffer), single-buffered.
class Pbuffer final : public Drawable
{
private:
    friend class Context;
    Pbuffer() = default;
};

// A double-buffered drawable on a native X11 window of the display given to setNativeDisplay. Where
// the X server shares memory with us (MIT-SHM on a true-colour window), the frame is drawn into a
// pbuffer of the window's size and a swap copies it into a shared image the server puts on the
// window: Mesa's software swap would send every frame through the socket and wait for the server to
// read it all. Elsewhere it is EGL's own window surface.
class WindowSurface final : public Drawable
{
public:
    ~WindowSurface() override;
    std::uintptr_t nativeWindow() const { return _window; }
    bool presentsThroughSharedMemory() const { return _shared != nullptr; }

    // Shows the back buffer: flush and swap in one. The surface must be current to the calling thread's
    // context; false otherwise or when EGL refuses.
    bool swapBuffers();

    // The window's front buffer cannot be read back after a swap (Mesa's software path reads zeros),
    // so what a front-buffer read must see is copied from the back buffer just before each swap - only
    // while asked, so that the plain swap costs nothing. Measured here: a swap with the copy costs
    // about 2.4 ms more per 1024x768 frame (15%). EGL_BUFFER_PRESERVED works on Mesa too and costs
    // nothing, but the back buffer holds the presented frame only until the next frame's drawing
    // starts, and front-buffer reads happen in the middle of frames (feedback drawn over the presented
    // frame, copies into images): they would see a half-drawn frame. Turning the copy off drops it.
    void setKeepsPresentedFrame(bool keep);
    bool keepsPresentedFrame() const { return _keepPresented; }
    // Pixels of the last presented frame (RGBA rows, bottom row first, x and y from the bottom left);
    // parts outside the frame read as zeros. False when no frame was kept since asked.
    bool readPresentedPixels(int x, int y, int width, int height, unsigned char* rgba) const;

    // Asks that the back buffer keep its contents across a swap (a backing store); false when the
    // config cannot.
    bool setPreservesBackBuffer(bool preserve);

    // Shows a frame another context drew: the colour buffer the calling thread's current context draws
    // into, `width` x `height` pixels, goes straight into the shared image, as a swap sends this
    // surface's own - a copy through this surface's buffer would cost two more passes over the pixels.
    // Only through shared memory and at the window's size; false otherwise (nothing shown), and the
    // caller shows the frame through this surface's buffer. This surface's buffer then no longer
    // holds the shown frame, until restoreShownFrame.
    bool presentCurrentDrawable(int width, int height);
    // Copies the shown frame back into this surface's buffer after presentCurrentDrawable, so that what
    // is drawn over the buffer next reaches the window over that frame. The surface must be current.
    void restoreShownFrame();

private:
    friend class Context;
    friend class Drawable;
    struct SharedImage;
    WindowSurface() = default;
    // The shared image's road: the pbuffer follows the window's size (asked once after each swap, which
    // also tells that the server has put the last frame); the image follows the pbuffer.
    bool followWindow();
    bool presentShared();
    // The current context's colour buffer into the shared image, which the server is asked to put;
    // false when the server refuses the image.
    bool putCurrentColourBuffer();
    bool windowSize(int* width, int* height) const;
    bool readSharedPixels(int x, int y, int width, int height, unsigned char* rgba) const;
    std::unique_ptr<SharedImage> _shared;
    bool _keepPresented = false;
    std::vector<unsigned char> _presented;
    int _presentedWidth = 0;
    int _presentedHeight = 0;
};

// An OpenGL 4.5 compatibility-profile context (fixed-function pipeline available).
class Context
{
public:
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // A new context whose config suits `format` (depth 24 and stencil 8 when not stated). Null with
    // a reason in *error when no EGL display or no matching config exists.
    static std::unique_ptr<Context> create(const SurfaceFormat& format, std::string* error);

    // A pbuffer of this context's config, or null with a reason.
    std::unique_ptr<Pbuffer> createPbuffer(int width, int height, std::string* error);
    // A window surface of this context's config on an X11 window id, or null with a reason: no native
    // display, no such window, a window whose visual does not suit the config, or EGL's refusal.
    std::unique_ptr<WindowSurface> createWindowSurface(std::uintptr_t window, std::string* error);

    // Makes the context current on the calling thread, drawing into `drawable` (null: no drawable,
    // for drawing into framebuffer objects only).
    bool makeCurrent(Drawable* drawable);
    bool isCurrent() const;
    // Leaves no context current on the calling thread when this one is.
    void doneCurrent();

    const SurfaceBits& configBits() const { return _bits; }
    // The largest pbuffer the config offers. EGL makes larger ones without complaint and fails only
    // when they are drawn into, so callers that size pbuffers from outside check first.
    int maxPbufferWidth() const { return _maxPbufferWidth; }
    int maxPbufferHeight() const { return _maxPbufferHeight; }

private:
    Context() = default;
    void* _display = nullptr;
    void* _config = nullptr;
    void* _context = nullptr;
    SurfaceBits _bits;
    void* _native = nullptr; // the X11 display the context was made on
    int _maxPbufferWidth = 0;
    int _maxPbufferHeight = 0;
};

// The calling thread's current context and drawables, saved so that they can be made current again.
struct Binding
{
    void* display = nullptr;
    void* draw = nullptr;
    void* read = nullptr;
    void* context = nullptr;
};
Binding currentBinding();
// The native context current on the calling thread, as Binding::context names it; null when none is.
void* currentContext();
// Adds a handler, for the rest of the process, that each context's destruction calls with its native
// context (as currentContext() named it) before that value can name another context: what is kept per
// context forgets the context's GL objects, which go with it, without a GL call.
void addContextEndHandler(void (*handler)(void* context));
// Makes a saved binding current again; one without a context leaves no context current. False when
// EGL refuses (the context or a drawable was destroyed meanwhile), leaving the thread as it was.
bool restoreBinding(const Binding& binding);

// Whether an EGL display can be had at all; otherwise the reason.
bool displayAvailable(std::string* why);

// Chooses the EGL display of the contexts made from now on: an X11 Display* (passed untyped, so that
// users need no X11 headers) makes them on EGL's X11 platform, where window surfaces can be made; null
// returns to the surfaceless platform. Allowed only while no context and no drawable exists (the
// display backend calls it before any, and with null before it closes its display); false with a
// reason otherwise, or when EGL cannot use the display, leaving the choice as it was.
bool setNativeDisplay(void* x11Display, std::string* error);
// Chooses the X11 display as setNativeDisplay does, on a thread of its own, which first calls
// waitUntilDue (when given): loading the driver takes a good part of a tenth of a second, which the
// caller spends on other work. Every call of this file that depends on the display in use first calls
// release (when given), then waits for the choice. A display EGL cannot use leaves the choice as it
// was, as setNativeDisplay's refusal does.
void beginNativeDisplay(void* x11Display, void (*waitUntilDue)(), void (*release)());
// The X11 display is closing while contexts or drawables made on it still live (the display backend
// ends with windows open): they stop reaching EGL, which would talk to the closed connection - making
// them current and making drawables of them fail with a reason, freeing them frees only our side - and
// the contexts made from now on are made on the surfaceless platform. Called while the display is
// still open.
void forgetNativeDisplay();
// The X11 display in use; null on the surfaceless platform.
void* nativeDisplay();

// Pixels of the colour buffer the current context draws into (a window's back buffer, a pbuffer): RGBA
// rows, bottom row first, x and y from the bottom left. The caller's read state (a framebuffer object
// bound for reading, a pack buffer, pack settings, the read buffer) is left as it was. False without a
// current context.
bool readDrawablePixels(int x, int y, int width, int height, unsigned char* rgba);
// Puts pixels read that way back into the buffer frames are drawn into (a window's back buffer, a
// pbuffer) unchanged: nothing of the caller's drawing state (tests, blending, masks, textures, a
// program, a framebuffer object, unpack settings) touches them, and all of it is as it was afterwards.
// False without a current context.
bool writeDrawablePixels(int x, int y, int width, int height, const unsigned char* rgba);
// The current context's viewport, in pixels of its drawable.
void setViewport(int x, int y, int width, int height);

// The address of a GL entry point by name, or null.
void* procAddress(const char* name);

} // namespace platform::gl
