#include "platform/gl/glcontext.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace platform::gl
{

namespace
{

// The display the contexts are made on, chosen once per process unless the display backend hands over
// its own. The surfaceless platform needs neither a window system nor a device node of a GPU: Mesa
// renders in software.
struct DisplayState
{
    std::mutex mutex;
    bool opened = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    void* native = nullptr; // the X11 Display* of the display, null for the surfaceless one
    std::string error;
    // Contexts and drawables alive: the display cannot change under them.
    int liveObjects = 0;
    // The X11 display being chosen on a thread of its own (beginNativeDisplay), joined under a lock of
    // its own: the choice itself holds the state's. `release` lets a held-back choice go at once.
    std::mutex openingMutex;
    std::thread opening;
    void (*release)() = nullptr;
    // The process ends with a choice still held back: it is not made, since the X connection it would
    // use may be gone with the objects already destroyed.
    std::atomic<bool> abandoned{false};

    ~DisplayState()
    {
        abandoned = true;
        if (release != nullptr)
            release();
        if (opening.joinable())
            opening.join();
    }
};

DisplayState& displayState()
{
    static DisplayState state;
    return state;
}

// What asks which display is in use first waits for a choice under way, so that it never sees the
// display as it was before the choice began.
void finishOpening()
{
    DisplayState& state = displayState();
    std::lock_guard<std::mutex> lock(state.openingMutex);
    if (!state.opening.joinable())
        return;
    if (state.release != nullptr)
        state.release();
    state.opening.join();
    state.release = nullptr;
}

using ContextEndHandler = void (*)(void* context);

struct ContextEndHandlers
{
    std::mutex mutex;
    std::vector<ContextEndHandler> list;
};

// Never destroyed: a context kept in a static object may end after the static objects of this file.
ContextEndHandlers& contextEndHandlerList()
{
    static ContextEndHandlers* handlers = new ContextEndHandlers;
    return *handlers;
}

// A copy, so that a handler may add another without holding the list's lock.
std::vector<ContextEndHandler> contextEndHandlers()
{
    ContextEndHandlers& handlers = contextEndHandlerList();
    std::lock_guard<std::mutex> lock(handlers.mutex);
    return handlers.list;
}

// An initialised EGL display of the platform, or EGL_NO_DISPLAY with the reason.
EGLDisplay openDisplay(void* x11Display, std::string* error)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        display = x11Display
                      ? getPlatformDisplay(EGL_PLATFORM_X11_EXT, x11Display, nullptr)
                      : getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        *error =
            x11Display ? "no EGL display for the X11 display" : "no EGL display for the surfaceless platform";
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        *error = "the EGL display cannot be initialised";
        return EGL_NO_DISPLAY;
    }
    return display;
}

// The display in use (the surfaceless one unless another was chosen); the caller holds the mutex.
EGLDisplay displayInUse(DisplayState& state)
{
    if (!state.opened)
    {
        state.opened = true;
        state.display = openDisplay(nullptr, &state.error);
    }
    return state.display;
}

// Displays whose X connection closed under objects still alive: nothing of theirs may reach EGL again,
// which would talk to the freed connection. Counted, so that the common case takes no lock.
std::atomic<int> s_lostCount{0};
std::vector<EGLDisplay> s_lostDisplays; // under the display state's mutex

bool isLost(EGLDisplay display)
{
    if (s_lostCount.load(std::memory_order_acquire) == 0)
        return false;
    DisplayState& state = displayState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return std::find(s_lostDisplays.begin(), s_lostDisplays.end(), display) != s_lostDisplays.end();
}

// Objects of the display in use keep it from changing; those of a lost display no longer count.
void countObject(EGLDisplay display, int delta)
{
    DisplayState& state = displayState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (display == state.display)
        state.liveObjects += delta;
}

// The context this thread last made current through this file, which makes every binding of the
// tree: libglvnd's eglGetCurrentContext costs a system call per query, and drawing code asks before
// every state change.
thread_local EGLContext t_current = EGL_NO_CONTEXT;

bool bindOnThread(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context)
{
    if (eglMakeCurrent(display, draw, read, context) == EGL_TRUE)
    {
        t_current = context;
        return true;
    }
    // A refused binding normally leaves the thread as it was; ask rather than guess.
    t_current = eglGetCurrentContext();
    return false;
}

std::string eglErrorText(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

int attribute(EGLDisplay display, EGLConfig config, EGLint name)
{
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

int orDefault(int requested, int fallback)
{
    return requested < 0 ? fallback : requested;
}

// Mesa's EGL crashes when asked for a window surface on an id that names no window, so the X server is
// asked first. XGetWindowAttributes reports such an id as an X error, which must not reach the
// display's own error handler (Xlib's default one ends the process): a handler of ours takes it for the
// length of the question. Error handlers are process-wide, hence the lock.
std::mutex s_xErrorMutex;
bool s_xErrorSeen = false;

int noteXError(Display*, XErrorEvent*)
{
    s_xErrorSeen = true;
    return 0;
}

// For a question asked without syncing first: only the error of the question's own request is ours;
// the others go to the handler that was in place.
unsigned long s_questionSerial = 0;
XErrorHandler s_outerHandler = nullptr;

int noteQuestionError(Display* display, XErrorEvent* event)
{
    if (event->serial == s_questionSerial)
        s_xErrorSeen = true;
    else if (s_outerHandler != nullptr)
        return s_outerHandler(display, event);
    return 0;
}

bool askWindow(Display* display, std::uintptr_t window, XWindowAttributes* attributes)
{
    std::lock_guard<std::mutex> lock(s_xErrorMutex);
    // Errors of earlier requests belong to their senders' handler.
    XSync(display, False);
    s_xErrorSeen = false;
    XErrorHandler previous = XSetErrorHandler(noteXError);
    const Status status = XGetWindowAttributes(display, static_cast<::Window>(window), attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    return status != 0 && !s_xErrorSeen;
}

// The depth of the X visual of a config; 0 when it has none.
int visualDepth(Display* display, EGLDisplay eglDisplay, EGLConfig config)
{
    const EGLint visualId = attribute(eglDisplay, config, EGL_NATIVE_VISUAL_ID);
    if (visualId == 0)
        return 0;
    XVisualInfo wanted{};
    wanted.visualid = static_cast<VisualID>(visualId);
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    const int depth = found && count > 0 ? found->depth : 0;
    if (found)
        XFree(found);
    return depth;
}

// Pixels copied as they are: no colour map, scale or bias of the drawing's.
void plainPixelTransfer()
{
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE})
        glPixelTransferf(scale, 1.0f);
    for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS})
        glPixelTransferf(bias, 0.0f);
}

// The part of a frame of frameWidth x frameHeight inside the rectangle, RGBA rows bottom first; what
// lies outside the frame reads as zeros. copyRun(out, row, column, count) writes count pixels of the
// frame's row (from the bottom) from that column on.
template <typename CopyRun>
void copyFrameRect(int x, int y, int width, int height, int frameWidth, int frameHeight, unsigned char* rgba,
                   CopyRun copyRun)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const long first = std::clamp<long>(-static_cast<long>(x), 0, width);
    const long last = std::clamp<long>(static_cast<long>(frameWidth) - x, first, width);
    for (int row = 0; row < height; ++row)
    {
        unsigned char* out = rgba + rowBytes * row;
        std::memset(out, 0, rowBytes);
        const long sourceRow = static_cast<long>(y) + row;
        if (sourceRow < 0 || sourceRow >= frameHeight || last <= first)
            continue;
        copyRun(out + first * 4, sourceRow, x + first, last - first);
    }
}

// The colour buffer of the current context read in a pixel format, bottom row first unless `topFirst`
// (and the driver can turn the rows over as it reads). The caller's read state is left as it was.
// Answers whether the rows came top first.
bool readColourBuffer(int x, int y, int width, int height, GLenum format, bool topFirst, void* pixels)
{
    // The caller's read state is its own: a framebuffer object, a pack buffer or pack settings of its
    // drawing must neither redirect nor reshape the read.
    GLint framebuffer = 0, packBuffer = 0, readBuffer = GL_BACK;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    if (framebuffer != 0)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (packBuffer != 0)
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    // A pbuffer's only buffer is its back buffer too.
    glReadBuffer(GL_BACK);
    // Scales and biases the drawing left would change the colours of the frame read.
    glPushAttrib(GL_PIXEL_MODE_BIT);
    plainPixelTransfer();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // Mesa writes the rows top first when asked, which saves a pass over the pixels.
    constexpr GLenum kPackInvert = 0x8758; // GL_PACK_INVERT_MESA
    static const bool s_canInvert = []
    {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i)
        {
            const auto* name =
                reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (name != nullptr && std::strcmp(name, "GL_MESA_pack_invert") == 0)
                return true;
        }
        return false;
    }();
    const bool inverted = topFirst && s_canInvert;
    if (inverted)
        glPixelStorei(kPackInvert, GL_TRUE);
    glReadPixels(x, y, width, height, format, GL_UNSIGNED_BYTE, pixels);
    if (inverted)
        glPixelStorei(kPackInvert, GL_FALSE);
    glPopClientAttrib();
    glPopAttrib();
    glReadBuffer(static_cast<GLenum>(readBuffer));
    if (packBuffer != 0)
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    if (framebuffer != 0)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    return inverted;
}

// Whether frames can reach a window of these attributes through shared memory: the extension, and a
// true-colour visual whose pixels are the bytes GL reads as BGRA on this machine.
bool sharesMemory(Display* display, const XWindowAttributes& attributes)
{
    const Visual* visual = attributes.visual;
    const std::uint32_t one = 1;
    const bool littleEndian = *reinterpret_cast<const unsigned char*>(&one) == 1;
    return littleEndian && visual != nullptr && visual->c_class == TrueColor &&
           visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
           (attributes.depth == 24 || attributes.depth == 32) && ImageByteOrder(display) == LSBFirst &&
           attributes.screen != nullptr && attributes.depth == DefaultDepthOfScreen(attributes.screen) &&
           XShmQueryExtension(display);
}

EGLSurface makePbuffer(EGLDisplay display, EGLConfig config, int width, int height)
{
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return eglCreatePbufferSurface(display, config, attributes);
}

} // namespace

// A window's frames on their way through shared memory.
struct WindowSurface::SharedImage
{
    Display* display = nullptr;
    EGLConfig config = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    // The screen's own: a GC of ours could not be freed once the display has closed under us.
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    int width = 0; // the pbuffer's
    int height = 0;
    bool sizeAsked = false;      // since the last swap
    bool putPending = false;     // a frame the server may still be reading
    bool framePresented = false; // the image holds a frame presented while it was kept
    bool shownElsewhere = false; // the image holds a frame another drawable drew, the pbuffer does not

    // An image of the pbuffer's size attached to the server; false when the server refuses.
    bool makeImage()
    {
        freeImage();
        image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                                static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (image == nullptr)
            return false;
        if (image->bits_per_pixel != 32 || image->bytes_per_line != width * 4)
        {
            freeImage();
            return false;
        }
        segment.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
        if (segment.shmid < 0)
        {
            freeImage();
            return false;
        }
        void* memory = shmat(segment.shmid, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1))
        {
            shmctl(segment.shmid, IPC_RMID, nullptr);
            segment.shmid = -1;
            freeImage();
            return false;
        }
        segment.shmaddr = image->data = static_cast<char*>(memory);
        segment.readOnly = False;
        // A server on another machine refuses the attachment with an X error, which must not reach the
        // display's handler (Xlib's own ends the process).
        bool refused = false;
        {
            std::lock_guard<std::mutex> lock(s_xErrorMutex);
            XSync(display, False);
            s_xErrorSeen = false;
            XErrorHandler previous = XSetErrorHandler(noteXError);
            refused = !XShmAttach(display, &segment);
            XSync(display, False);
            XSetErrorHandler(previous);
            refused = refused || s_xErrorSeen;
        }
        // Once both sides hold it (or the server refused it): gone with the last detach, also when the
        // program or the server ends without detaching.
        shmctl(segment.shmid, IPC_RMID, nullptr);
        if (refused)
        {
            freeImage();
            return false;
        }
        attached = true;
        return true;
    }

    // Frees the image; `server` false when the display is gone and only our side can be freed.
    void freeImage(bool server = true)
    {
        if (image == nullptr)
            return;
        if (attached && server)
            XShmDetach(display, &segment);
        attached = false;
        if (image->data != nullptr)
            shmdt(image->data);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        segment = XShmSegmentInfo{};
        framePresented = false;
    }

    bool attached = false;
};

bool displayAvailable(std::string* why)
{
    finishOpening();
    DisplayState& state = displayState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const bool available = displayInUse(state) != EGL_NO_DISPLAY;
    if (!available && why)
        *why = state.error;
    return available;
}

namespace
{

bool chooseNativeDisplay(void* x11Display, std::string* error)
{
    auto fail = [error](const std::string& text)
    {
        if (error)
            *error = text;
        return false;
    };
    DisplayState& state = displayState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.opened && state.native == x11Display && state.display != EGL_NO_DISPLAY)
        return true;
    if (state.liveObjects > 0)
        return fail("the EGL display cannot change while contexts or drawables of the old one exist");
    std::string why;
    EGLDisplay display = openDisplay(x11Display, &why);
    if (display == EGL_NO_DISPLAY)
        return fail(why);
    // EGL answers one display per native address: a new X connection at the address of a closed one
    // would get the closed one's, still holding the freed connection.
    if (std::find(s_lostDisplays.begin(), s_lostDisplays.end(), display) != s_lostDisplays.end())
        return fail("EGL still holds a closed X display at this address");
    // Mesa answers one EGLDisplay per native display: terminating the old one must not end the new.
    if (state.display != EGL_NO_DISPLAY && state.display != display)
        eglTerminate(state.display);
    state.opened = true;
    state.display = display;
    state.native = x11Display;
    state.error.clear();
    return true;
}

} // namespace

bool setNativeDisplay(void* x11Display, std::string* error)
{
    finishOpening();
    return chooseNativeDisplay(x11Display, error);
}

void beginNativeDisplay(void* x11Display, void (*waitUntilDue)(), void (*release)())
{
    finishOpening();
    DisplayState& state = displayState();
    std::lock_guard<std::mutex> lock(state.openingMutex);
    try
    {
        state.opening = std::thread(
            [x11Display, waitUntilDue]
            {
                if (waitUntilDue != nullptr)
                    waitUntilDue();
                if (!displayState().abandoned)
                    chooseNativeDisplay(x11Display, nullptr);
            });
        state.release = release;
    }
    catch (const std::system_error&)
    {
        // Without a thread the display is chosen here and now.
        chooseNativeDisplay(x11Display, nullptr);
    }
}

void forgetNativeDisplay()
{
    finishOpening();
    DisplayState& state = displayState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.native == nullptr)
        return;
    if (state.display != EGL_NO_DISPLAY)
    {
        // While the connection still works: no context of the display stays current on this thread.
        if (eglGetCurrentDisplay() == state.display)
        {
            eglMakeCurrent(state.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            t_current = EGL_NO_CONTEXT;
        }
        if (state.liveObjects > 0)
        {
            s_lostDisplays.push_back(state.display);
            s_lostCount.fetch_add(1, std::memory_order_release);
        }
        else
        {
            eglTerminate(state.display);
        }
    }
    state.opened = false;
    state.display = EGL_NO_DISPLAY;
    state.native = nullptr;
    state.liveObjects = 0;
}

void* nativeDisplay()
{
    finishOpening();
    DisplayState& state = displayState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.native;
}

void* currentContext()
{
    EGLContext context = eglGetCurrentContext();
    return context != EGL_NO_CONTEXT ? context : nullptr;
}

void addContextEndHandler(void (*handler)(void* context))
{
    ContextEndHandlers& handlers = contextEndHandlerList();
    std::lock_guard<std::mutex> lock(handlers.mutex);
    handlers.list.push_back(handler);
}

Binding currentBinding()
{
    Binding binding;
    binding.context = eglGetCurrentContext();
    if (binding.context == EGL_NO_CONTEXT)
        return Binding();
    binding.display = eglGetCurrentDisplay();
    binding.draw = eglGetCurrentSurface(EGL_DRAW);
    binding.read = eglGetCurrentSurface(EGL_READ);
    return binding;
}

bool restoreBinding(const Binding& binding)
{
    if (binding.context == EGL_NO_CONTEXT)
    {
        EGLDisplay display = eglGetCurrentDisplay();
        return display == EGL_NO_DISPLAY ||
               bindOnThread(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    return bindOnThread(binding.display, binding.draw, binding.read, binding.context);
}

bool readDrawablePixels(int x, int y, int width, int height, unsigned char* rgba)
{
    if (t_current == EGL_NO_CONTEXT || rgba == nullptr || width < 0 || height < 0)
        return false;
    readColourBuffer(x, y, width, height, GL_RGBA, false, rgba);
    return true;
}

bool writeDrawablePixels(int x, int y, int width, int height, const unsigned char* rgba)
{
    if (t_current == EGL_NO_CONTEXT || rgba == nullptr || width < 0 || height < 0)
        return false;
    GLint framebuffer = 0, unpackBuffer = 0, program = 0, activeTexture = GL_TEXTURE0, textureUnits = 1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &textureUnits);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    if (framebuffer != 0)
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (unpackBuffer != 0)
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (program != 0)
        glUseProgram(0);
    // The drawable's own, which the attribute stack keeps only for the framebuffer bound at the push.
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    // A pbuffer's only buffer is its back buffer too.
    glDrawBuffer(GL_BACK);
    for (GLenum capability :
         {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_DITHER, GL_BLEND, GL_ALPHA_TEST, GL_FOG, GL_SCISSOR_TEST,
          GL_COLOR_LOGIC_OP, GL_FRAGMENT_PROGRAM_ARB, GL_COLOR_SUM, GL_FRAMEBUFFER_SRGB})
        glDisable(capability);
    // Drawn pixels are textured by every unit that is on.
    for (GLint unit = 0; unit < textureUnits; ++unit)
    {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        for (GLenum target :
             {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE})
            glDisable(target);
    }
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelZoom(1.0f, 1.0f);
    plainPixelTransfer();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    // In window coordinates: no matrix or clip plane can move or drop the pixels.
    glWindowPos2i(x, y);
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glDrawBuffer(static_cast<GLenum>(drawBuffer));
    if (framebuffer != 0)
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glPopClientAttrib();
    glPopAttrib();
    glActiveTexture(static_cast<GLenum>(activeTexture));
    if (program != 0)
        glUseProgram(static_cast<GLuint>(program));
    if (unpackBuffer != 0)
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    return true;
}

void setViewport(int x, int y, int width, int height)
{
    if (t_current != EGL_NO_CONTEXT)
        glViewport(x, y, width, height);
}

void* procAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

Drawable::Drawable() = default;

Drawable::~Drawable()
{
    if (_surface == EGL_NO_SURFACE)
        return;
    if (!isLost(_display))
        eglDestroySurface(_display, _surface);
    countObject(_display, -1);
}

bool Drawable::hasFrontBuffer() const
{
    return _window != 0 && !static_cast<const WindowSurface*>(this)->_shared;
}

int Drawable::width() const
{
    EGLint value = _width;
    if (_window == 0 || isLost(_display))
        return value;
    auto* window = static_cast<const WindowSurface*>(this);
    int height = 0;
    if (window->_shared)
        window->windowSize(&value, &height);
    else
        eglQuerySurface(_display, _surface, EGL_WIDTH, &value);
    return value;
}

int Drawable::height() const
{
    EGLint value = _height;
    if (_window == 0 || isLost(_display))
        return value;
    auto* window = static_cast<const WindowSurface*>(this);
    int width = 0;
    if (window->_shared)
        window->windowSize(&width, &value);
    else
        eglQuerySurface(_display, _surface, EGL_HEIGHT, &value);
    return value;
}

WindowSurface::~WindowSurface()
{
    if (!_shared)
        return;
    _shared->freeImage(!isLost(_display));
}

bool WindowSurface::windowSize(int* width, int* height) const
{
    Display* display = _shared->display;
    std::lock_guard<std::mutex> lock(s_xErrorMutex);
    // One round trip, without a sync first: the question's own error is told apart by its serial.
    s_xErrorSeen = false;
    s_questionSerial = NextRequest(display);
    s_outerHandler = XSetErrorHandler(noteQuestionError);
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    const Status status =
        XGetGeometry(display, static_cast<::Window>(_window), &root, &x, &y, &w, &h, &border, &depth);
    XSetErrorHandler(s_outerHandler);
    s_outerHandler = nullptr;
    if (status == 0 || s_xErrorSeen)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool WindowSurface::followWindow()
{
    SharedImage& shared = *_shared;
    int width = 0, height = 0;
    if (!windowSize(&width, &height))
        return false;
    // The answer also says that the server has put the last frame: its image is free again.
    shared.sizeAsked = true;
    shared.putPending = false;
    if (width == shared.width && height == shared.height)
        return true;
    EGLSurface pbuffer = makePbuffer(_display, shared.config, std::max(width, 1), std::max(height, 1));
    if (pbuffer == EGL_NO_SURFACE)
        return false;
    // The old one goes once it is no longer current.
    eglDestroySurface(_display, _surface);
    _surface = pbuffer;
    shared.width = std::max(width, 1);
    shared.height = std::max(height, 1);
    shared.freeImage();
    return true;
}

bool WindowSurface::presentShared()
{
    if (!putCurrentColourBuffer())
        return false;
    _shared->shownElsewhere = false;
    return true;
}

bool WindowSurface::presentCurrentDrawable(int width, int height)
{
    if (!_shared || isLost(_display) || t_current == EGL_NO_CONTEXT)
        return false;
    SharedImage& shared = *_shared;
    // The window's size, asked once a frame as a swap of this surface's own asks it.
    if (!shared.sizeAsked && !followWindow())
        return false;
    if (width != shared.width || height != shared.height || !putCurrentColourBuffer())
        return false;
    shared.shownElsewhere = eglGetCurrentSurface(EGL_DRAW) != _surface;
    return true;
}

void WindowSurface::restoreShownFrame()
{
    if (!_shared || !_shared->shownElsewhere || eglGetCurrentSurface(EGL_DRAW) != _surface)
        return;
    SharedImage& shared = *_shared;
    shared.shownElsewhere = false;
    if (shared.image == nullptr)
        return;
    // The image is top row first, BGRA; the drawable's rows run bottom up.
    const int width = shared.width, height = shared.height;
    const auto* image = reinterpret_cast<const unsigned char*>(shared.image->data);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> rgba(rowBytes * height);
    for (int row = 0; row < height; ++row)
    {
        const unsigned char* in = image + rowBytes * (height - 1 - row);
        unsigned char* out = rgba.data() + rowBytes * row;
        for (int x = 0; x < width; ++x, in += 4, out += 4)
        {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    writeDrawablePixels(0, 0, width, height, rgba.data());
}

bool WindowSurface::putCurrentColourBuffer()
{
    SharedImage& shared = *_shared;
    if (shared.putPending)
        XSync(shared.display, False);
    shared.putPending = false;
    if (shared.image == nullptr && !shared.makeImage())
        return false;
    const int width = shared.width, height = shared.height;
    auto* rows = reinterpret_cast<unsigned char*>(shared.image->data);
    if (!readColourBuffer(0, 0, width, height, GL_BGRA, true, rows))
    {
        // X wants the top row first.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        std::vector<unsigned char> row(rowBytes);
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        {
            std::memcpy(row.data(), rows + rowBytes * top, rowBytes);
            std::memcpy(rows + rowBytes * top, rows + rowBytes * bottom, rowBytes);
            std::memcpy(rows + rowBytes * bottom, row.data(), rowBytes);
        }
    }
    XShmPutImage(shared.display, static_cast<::Window>(_window), shared.gc, shared.image, 0, 0, 0, 0,
                 static_cast<unsigned>(width), static_cast<unsigned>(height), False);
    XFlush(shared.display);
    shared.putPending = true;
    shared.sizeAsked = false;
    shared.framePresented = _keepPresented;
    return true;
}

bool WindowSurface::swapBuffers()
{
    // Swapping another surface, or reading another surface's pixels as this one's frame, would be wrong.
    if (eglGetCurrentSurface(EGL_DRAW) != _surface || isLost(_display))
        return false;
    if (_shared)
        return presentShared();
    if (_keepPresented)
    {
        const int w = width(), h = height();
        _presented.resize(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0) * 4);
        _presentedWidth = w;
        _presentedHeight = h;
        if (!_presented.empty())
            readDrawablePixels(0, 0, w, h, _presented.data());
    }
    return eglSwapBuffers(_display, _surface) == EGL_TRUE;
}

void WindowSurface::setKeepsPresentedFrame(bool keep)
{
    _keepPresented = keep;
    if (!keep && _shared)
        _shared->framePresented = false;
    if (!keep)
    {
        std::vector<unsigned char>().swap(_presented);
        _presentedWidth = _presentedHeight = 0;
    }
}

bool WindowSurface::readPresentedPixels(int x, int y, int width, int height, unsigned char* rgba) const
{
    if (_shared)
        return readSharedPixels(x, y, width, height, rgba);
    if (_presented.empty() || rgba == nullptr || width < 0 || height < 0)
        return false;
    copyFrameRect(x, y, width, height, _presentedWidth, _presentedHeight, rgba,
                  [this](unsigned char* out, long row, long column, long count)
                  {
                      std::memcpy(out,
                                  _presented.data() +
                                      (static_cast<std::size_t>(row) * _presentedWidth + column) * 4,
                                  static_cast<std::size_t>(count) * 4);
                  });
    return true;
}

bool WindowSurface::readSharedPixels(int x, int y, int width, int height, unsigned char* rgba) const
{
    const SharedImage& shared = *_shared;
    if (!shared.framePresented || shared.image == nullptr || rgba == nullptr || width < 0 || height < 0)
        return false;
    const int frameWidth = shared.width, frameHeight = shared.height;
    const auto* image = reinterpret_cast<const unsigned char*>(shared.image->data);
    copyFrameRect(x, y, width, height, frameWidth, frameHeight, rgba,
                  [=](unsigned char* out, long row, long column, long count)
                  {
                      // The image is top row first, BGRA.
                      const unsigned char* in =
                          image + (static_cast<std::size_t>(frameHeight - 1 - row) * frameWidth +
                                   static_cast<std::size_t>(column)) *
                                      4;
                      for (long i = 0; i < count; ++i, in += 4, out += 4)
                      {
                          out[0] = in[2];
                          out[1] = in[1];
                          out[2] = in[0];
                          out[3] = in[3];
                      }
                  });
    return true;
}

bool WindowSurface::setPreservesBackBuffer(bool preserve)
{
    // A pbuffer keeps what was drawn: the swap only copies it out.
    if (_shared)
        return !isLost(_display);
    return !isLost(_display) &&
           eglSurfaceAttrib(_display, _surface, EGL_SWAP_BEHAVIOR,
                            preserve ? EGL_BUFFER_PRESERVED : EGL_BUFFER_DESTROYED) == EGL_TRUE;
}

Context::~Context()
{
    if (_context == EGL_NO_CONTEXT)
        return;
    for (ContextEndHandler handler : contextEndHandlers())
        handler(_context);
    if (!isLost(_display))
    {
        if (isCurrent())
            doneCurrent();
        eglDestroyContext(_display, _context);
    }
    countObject(_display, -1);
}

std::unique_ptr<Context> Context::create(const SurfaceFormat& format, std::string* error)
{
    finishOpening();
    auto fail = [error](const std::string& text) -> std::unique_ptr<Context>
    {
        if (error)
            *error = text;
        return nullptr;
    };
    DisplayState& state = displayState();
    std::unique_lock<std::mutex> lock(state.mutex);
    EGLDisplay display = displayInUse(state);
    if (display == EGL_NO_DISPLAY)
        return fail(state.error);
    void* native = state.native;
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail(eglErrorText("desktop OpenGL is not offered by EGL"));

    const int colour = orDefault(format.colorBits, 24);
    const EGLint channel = colour >= 24 ? 8 : colour >= 15 ? 5 : 1;
    // On a window system the same config serves pbuffers and windows.
    const EGLint surfaceTypes = native ? EGL_PBUFFER_BIT | EGL_WINDOW_BIT : EGL_PBUFFER_BIT;
    const EGLint samples = std::max(format.samples, 0);
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       surfaceTypes,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       channel,
                                       EGL_GREEN_SIZE,
                                       channel,
                                       EGL_BLUE_SIZE,
                                       channel,
                                       EGL_ALPHA_SIZE,
                                       orDefault(format.alphaBits, 8),
                                       EGL_DEPTH_SIZE,
                                       orDefault(format.depthBits, 24),
                                       EGL_STENCIL_SIZE,
                                       orDefault(format.stencilBits, 8),
                                       EGL_SAMPLE_BUFFERS,
                                       samples > 0 ? 1 : 0,
                                       EGL_SAMPLES,
                                       samples,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return fail(eglErrorText("no EGL config with the requested bit depths"));

    // The fixed-function pipeline needs the compatibility profile.
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        4,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        5,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        // An older driver: whatever compatibility context it gives.
        const EGLint anyVersion[] = {EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, anyVersion);
    }
    if (context == EGL_NO_CONTEXT)
        return fail(eglErrorText("the OpenGL context cannot be created"));

    std::unique_ptr<Context> result(new Context());
    result->_display = display;
    result->_config = config;
    result->_context = context;
    result->_native = native;
    state.liveObjects += 1;
    result->_bits.colorBits = attribute(display, config, EGL_RED_SIZE) +
                              attribute(display, config, EGL_GREEN_SIZE) +
                              attribute(display, config, EGL_BLUE_SIZE);
    result->_bits.alphaBits = attribute(display, config, EGL_ALPHA_SIZE);
    result->_bits.depthBits = attribute(display, config, EGL_DEPTH_SIZE);
    result->_bits.stencilBits = attribute(display, config, EGL_STENCIL_SIZE);
    result->_maxPbufferWidth = attribute(display, config, EGL_MAX_PBUFFER_WIDTH);
    result->_maxPbufferHeight = attribute(display, config, EGL_MAX_PBUFFER_HEIGHT);
    return result;
}

std::unique_ptr<Pbuffer> Context::createPbuffer(int width, int height, std::string* error)
{
    if (width < 1 || height < 1)
    {
        if (error)
            *error = "a pbuffer needs a positive size";
        return nullptr;
    }
    if (isLost(_display))
    {
        if (error)
            *error = "the display of the context was closed";
        return nullptr;
    }
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(_display, _config, attributes);
    if (surface == EGL_NO_SURFACE)
    {
        if (error)
            *error = eglErrorText("the pbuffer cannot be created");
        return nullptr;
    }
    std::unique_ptr<Pbuffer> result(new Pbuffer());
    result->_display = _display;
    result->_surface = surface;
    result->_width = width;
    result->_height = height;
    result->_bits = _bits;
    countObject(_display, 1);
    return result;
}

std::unique_ptr<WindowSurface> Context::createWindowSurface(std::uintptr_t window, std::string* error)
{
    auto fail = [error](const std::string& text) -> std::unique_ptr<WindowSurface>
    {
        if (error)
            *error = text;
        return nullptr;
    };
    if (window == 0)
        return fail("no window to draw into");
    if (_native == nullptr)
        return fail("no window system: the context was made on the surfaceless platform");
    if (isLost(_display))
        return fail("the display of the context was closed");
    Display* display = static_cast<Display*>(_native);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
    XWindowAttributes attributes{};
    if (!askWindow(display, window, &attributes))
        return fail(std::string("no window ") + id + " on the display");
    if (attributes.c_class != InputOutput)
        return fail(std::string("the window ") + id + " takes input only and cannot be drawn into");
    const int depth = visualDepth(display, _display, _config);
    if (depth != attributes.depth)
        return fail(std::string("the window ") + id + " has depth " + std::to_string(attributes.depth) +
                    ", the GL config's visual " + std::to_string(depth));
    if (sharesMemory(display, attributes))
    {
        auto shared = std::make_unique<WindowSurface::SharedImage>();
        shared->display = display;
        shared->config = _config;
        shared->visual = attributes.visual;
        shared->depth = attributes.depth;
        shared->width = std::max(attributes.width, 1);
        shared->height = std::max(attributes.height, 1);
        shared->sizeAsked = true;
        EGLSurface pbuffer = makePbuffer(_display, _config, shared->width, shared->height);
        if (pbuffer != EGL_NO_SURFACE && shared->makeImage())
        {
            shared->gc = DefaultGCOfScreen(attributes.screen);
            std::unique_ptr<WindowSurface> result(new WindowSurface());
            result->_display = _display;
            result->_surface = pbuffer;
            result->_window = window;
            result->_bits = _bits;
            result->_shared = std::move(shared);
            countObject(_display, 1);
            return result;
        }
        // The server shares no memory with us after all: EGL's own swap.
        if (pbuffer != EGL_NO_SURFACE)
            eglDestroySurface(_display, pbuffer);
    }
    const EGLint attributesOfSurface[] = {EGL_RENDER_BUFFER, EGL_BACK_BUFFER, EGL_NONE};
    EGLSurface surface = eglCreateWindowSurface(_display, _config, static_cast<EGLNativeWindowType>(window),
                                                attributesOfSurface);
    if (surface == EGL_NO_SURFACE)
        return fail(eglErrorText("the window surface cannot be created"));
    std::unique_ptr<WindowSurface> result(new WindowSurface());
    result->_display = _display;
    result->_surface = surface;
    result->_window = window;
    result->_bits = _bits;
    countObject(_display, 1);
    return result;
}

bool Context::makeCurrent(Drawable* drawable)
{
    if (isLost(_display))
        return false;
    // A window drawn through shared memory follows its window's size before the frame is drawn.
    if (drawable != nullptr && drawable->_window != 0)
    {
        auto* window = static_cast<WindowSurface*>(drawable);
        if (window->_shared && !window->_shared->sizeAsked && !window->followWindow())
            return false;
    }
    EGLSurface surface = drawable ? drawable->_surface : EGL_NO_SURFACE;
    return bindOnThread(_display, surface, surface, _context);
}

bool Context::isCurrent() const
{
    return _context != EGL_NO_CONTEXT && t_current == _context;
}

void Context::doneCurrent()
{
    if (isCurrent())
        bindOnThread(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace platform::gl
