// OpenGL contexts and off-screen drawables from EGL: the one place that knows how a GL context is
// made on this system. Headless by default (the surfaceless platform with pbuffer surfaces).
#pragma once

#include <memory>
#include <string>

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

// An off-screen drawable of a context (an EGL pbuffer), single-buffered.
class Pbuffer
{
public:
    ~Pbuffer();
    Pbuffer(const Pbuffer&) = delete;
    Pbuffer& operator=(const Pbuffer&) = delete;

    int width() const { return _width; }
    int height() const { return _height; }
    const SurfaceBits& bits() const { return _bits; }

private:
    friend class Context;
    Pbuffer() = default;
    void* _display = nullptr;
    void* _surface = nullptr;
    int _width = 0;
    int _height = 0;
    SurfaceBits _bits;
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

    // Makes the context current on the calling thread, drawing into `drawable` (null: no drawable,
    // for drawing into framebuffer objects only).
    bool makeCurrent(Pbuffer* drawable);
    bool isCurrent() const;
    // Leaves no context current on the calling thread when this one is.
    void doneCurrent();

    const SurfaceBits& configBits() const { return _bits; }

private:
    Context() = default;
    void* _display = nullptr;
    void* _config = nullptr;
    void* _context = nullptr;
    SurfaceBits _bits;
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
// Makes a saved binding current again; one without a context leaves no context current. False when
// EGL refuses (the context or a drawable was destroyed meanwhile), leaving the thread as it was.
bool restoreBinding(const Binding& binding);

// Whether an EGL display can be had at all; otherwise the reason.
bool displayAvailable(std::string* why);

// The address of a GL entry point by name, or null.
void* procAddress(const char* name);

} // namespace platform::gl
