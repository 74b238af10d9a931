#include "platform/gl/glcontext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>

namespace platform::gl
{

namespace
{

struct DisplayState
{
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string error;
};

// One display per process, made on first use. The surfaceless platform needs neither a window
// system nor a device node of a GPU: Mesa renders in software.
DisplayState& displayState()
{
    static DisplayState state;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                           eglGetProcAddress("eglGetPlatformDisplayEXT"));
                       EGLDisplay display = EGL_NO_DISPLAY;
                       if (getPlatformDisplay)
                           display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                                        nullptr);
                       if (display == EGL_NO_DISPLAY)
                       {
                           state.error = "no EGL display for the surfaceless platform";
                           return;
                       }
                       EGLint major = 0, minor = 0;
                       if (!eglInitialize(display, &major, &minor))
                       {
                           state.error = "the EGL display cannot be initialised";
                           return;
                       }
                       state.display = display;
                   });
    return state;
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

} // namespace

bool displayAvailable(std::string* why)
{
    DisplayState& state = displayState();
    if (state.display == EGL_NO_DISPLAY && why)
        *why = state.error;
    return state.display != EGL_NO_DISPLAY;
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

void* procAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

Pbuffer::~Pbuffer()
{
    if (_surface != EGL_NO_SURFACE)
        eglDestroySurface(_display, _surface);
}

Context::~Context()
{
    if (_context == EGL_NO_CONTEXT)
        return;
    if (isCurrent())
        doneCurrent();
    eglDestroyContext(_display, _context);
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
    if (state.display == EGL_NO_DISPLAY)
        return fail(state.error);
    EGLDisplay display = state.display;
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail(eglErrorText("desktop OpenGL is not offered by EGL"));

    const int colour = orDefault(format.colorBits, 24);
    const EGLint channel = colour >= 24 ? 8 : colour >= 15 ? 5 : 1;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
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
    result->_bits.colorBits = attribute(display, config, EGL_RED_SIZE) +
                              attribute(display, config, EGL_GREEN_SIZE) +
                              attribute(display, config, EGL_BLUE_SIZE);
    result->_bits.alphaBits = attribute(display, config, EGL_ALPHA_SIZE);
    result->_bits.depthBits = attribute(display, config, EGL_DEPTH_SIZE);
    result->_bits.stencilBits = attribute(display, config, EGL_STENCIL_SIZE);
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
    return result;
}

bool Context::makeCurrent(Pbuffer* drawable)
{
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
