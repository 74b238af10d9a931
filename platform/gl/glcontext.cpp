#include "platform/gl/glcontext.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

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
};

DisplayState& displayState()
{
    static DisplayState state;
    return state;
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

} // namespace

bool displayAvailable(std::string* why)
{
    DisplayState& state = displayState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const bool available = displayInUse(state) != EGL_NO_DISPLAY;
    if (!available && why)
        *why = state.error;
    return available;
}

bool setNativeDisplay(void* x11Display, std::string* error)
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

void forgetNativeDisplay()
{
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
    DisplayState& state = displayState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.native;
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
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPopClientAttrib();
    glReadBuffer(static_cast<GLenum>(readBuffer));
    if (packBuffer != 0)
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    if (framebuffer != 0)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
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

int Drawable::width() const
{
    EGLint value = _width;
    if (_window != 0 && !isLost(_display))
        eglQuerySurface(_display, _surface, EGL_WIDTH, &value);
    return value;
}

int Drawable::height() const
{
    EGLint value = _height;
    if (_window != 0 && !isLost(_display))
        eglQuerySurface(_display, _surface, EGL_HEIGHT, &value);
    return value;
}

bool WindowSurface::swapBuffers()
{
    // Swapping another surface, or reading another surface's pixels as this one's frame, would be wrong.
    if (eglGetCurrentSurface(EGL_DRAW) != _surface)
        return false;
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
    if (!keep)
    {
        std::vector<unsigned char>().swap(_presented);
        _presentedWidth = _presentedHeight = 0;
    }
}

bool WindowSurface::readPresentedPixels(int x, int y, int width, int height, unsigned char* rgba) const
{
    if (_presented.empty() || rgba == nullptr || width < 0 || height < 0)
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // The part of each row inside the frame, in columns of the request.
    const long first = std::clamp<long>(-static_cast<long>(x), 0, width);
    const long last = std::clamp<long>(static_cast<long>(_presentedWidth) - x, first, width);
    for (int row = 0; row < height; ++row)
    {
        unsigned char* out = rgba + rowBytes * row;
        std::memset(out, 0, rowBytes);
        const long sourceRow = static_cast<long>(y) + row;
        if (sourceRow < 0 || sourceRow >= _presentedHeight || last <= first)
            continue;
        const unsigned char* in =
            _presented.data() + (static_cast<std::size_t>(sourceRow) * _presentedWidth + (x + first)) * 4;
        std::memcpy(out + first * 4, in, static_cast<std::size_t>(last - first) * 4);
    }
    return true;
}

bool WindowSurface::setPreservesBackBuffer(bool preserve)
{
    return !isLost(_display) &&
           eglSurfaceAttrib(_display, _surface, EGL_SWAP_BEHAVIOR,
                            preserve ? EGL_BUFFER_PRESERVED : EGL_BUFFER_DESTROYED) == EGL_TRUE;
}

Context::~Context()
{
    if (_context == EGL_NO_CONTEXT)
        return;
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
