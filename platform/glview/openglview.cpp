/*
 * Turns a zero-terminated attribute list into a pixel format, makes a GL context from it and keeps
 * the context's drawable in step with its view. The view creates the context on first use;
 * OpenGLContext::attach then picks a window surface on the peer's native window, or else a pbuffer
 * whose frames flushBuffer reads back and hands to the peer. Drawing goes through
 * OpenGLView::focus, which refreshes the drawable, makes the context current and prepares it once
 * before the first reshape. A thread-local pointer names the current OpenGLContext, and counts
 * only while gl::Context confirms it.
 */
#include "platform/glview/openglview.h"

#include <algorithm>
#include <cmath>

#include "platform/application/backend.h"

namespace platform
{

namespace
{

// Tells withAttributes that the word after this attribute is its value. An attribute in neither
// this switch nor isFlag's makes the whole list fail; one in the wrong switch shifts the reading
// of the words after it.
bool takesValue(std::uint32_t attribute)
{
    switch (attribute)
    {
    case kOpenGLPFAAuxBuffers:
    case kOpenGLPFAColorSize:
    case kOpenGLPFAAlphaSize:
    case kOpenGLPFADepthSize:
    case kOpenGLPFAStencilSize:
    case kOpenGLPFAAccumSize:
    case kOpenGLPFASampleBuffers:
    case kOpenGLPFASamples:
    case kOpenGLPFARendererID:
    case kOpenGLPFAScreenMask:
    case kOpenGLPFAOpenGLProfile:
    case kOpenGLPFAVirtualScreenCount:
        return true;
    default:
        return false;
    }
}

// Attributes that stand alone in the list. withAttributes asks this first, so one named in both
// switches would count as a flag.
bool isFlag(std::uint32_t attribute)
{
    switch (attribute)
    {
    case kOpenGLPFAAllRenderers:
    case kOpenGLPFATripleBuffer:
    case kOpenGLPFADoubleBuffer:
    case kOpenGLPFAStereo:
    case kOpenGLPFAMinimumPolicy:
    case kOpenGLPFAMaximumPolicy:
    case kOpenGLPFAOffScreen:
    case kOpenGLPFAFullScreen:
    case kOpenGLPFAAuxDepthStencil:
    case kOpenGLPFAColorFloat:
    case kOpenGLPFAMultisample:
    case kOpenGLPFASupersample:
    case kOpenGLPFASampleAlpha:
    case kOpenGLPFASingleRenderer:
    case kOpenGLPFANoRecovery:
    case kOpenGLPFAAccelerated:
    case kOpenGLPFAClosestPolicy:
    case kOpenGLPFARobust:
    case kOpenGLPFABackingStore:
    case kOpenGLPFAMPSafe:
    case kOpenGLPFAWindow:
    case kOpenGLPFAMultiScreen:
    case kOpenGLPFACompliant:
    case kOpenGLPFAPixelBuffer:
    case kOpenGLPFARemotePixelBuffer:
    case kOpenGLPFAAllowOfflineRenderers:
    case kOpenGLPFAAcceleratedCompute:
        return true;
    default:
        return false;
    }
}

// Only a negative request means no preference; 0 is kept. With a fallback of 8, -1 gives 8 and 0
// gives 0.
int orDefault(int requested, int fallback)
{
    return requested < 0 ? fallback : requested;
}

// A coordinate in points as whole pixels, within what an int holds (a NaN is 0).
int pixel(double points)
{
    constexpr double kLimit = 1 << 30;
    // The range test is negated so that a NaN, which fails each comparison, is caught here and
    // comes out as 0 instead of reaching the cast below, which is undefined for it.
    if (!(points > -kLimit && points < kLimit))
        return points > 0 ? static_cast<int>(kLimit) : points < 0 ? -static_cast<int>(kLimit) : 0;
    // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<int>(std::floor(points + 0.5));
}

// The drawable's size for a view: whole pixels of its backing, at least 1 each way.
int backingWidth(const View& view)
{
    return std::max(1, View::backingPixels(view.bounds().width, view.backingScaleFactor()));
}

int backingHeight(const View& view)
{
    return std::max(1, View::backingPixels(view.bounds().height, view.backingScaleFactor()));
}

// Set by makeCurrentContext. Code that binds through gl::Context directly, as flushBuffer and
// readPixels do, leaves it alone, so currentContext checks it against isCurrent.
thread_local OpenGLContext* t_current = nullptr;

} // namespace

// ---- OpenGLPixelFormat

OpenGLPixelFormat::OpenGLPixelFormat()
{
    m_flags.push_back(kOpenGLPFADoubleBuffer);
}

std::unique_ptr<OpenGLPixelFormat> OpenGLPixelFormat::withAttributes(const std::uint32_t* attributes,
                                                                     std::string* error)
{
    std::unique_ptr<OpenGLPixelFormat> format(new OpenGLPixelFormat());
    // Drops the constructor's double-buffer default: a list has to name double buffering to get
    // it.
    format->m_flags.clear();
    format->m_bDoubleBuffer = false;
    int sampleBuffers = 0, samples = 0;
    for (const std::uint32_t* word = attributes; word && *word != 0; ++word)
    {
        const std::uint32_t attribute = *word;
        if (isFlag(attribute))
        {
            // Stereo stays out of m_flags, so value() answers 0 for it.
            if (attribute == kOpenGLPFAStereo)
                format->m_refused.push_back(attribute);
            else
                format->m_flags.push_back(attribute);
            // Triple buffering counts as double: value() answers 1 for kOpenGLPFADoubleBuffer even
            // when only the triple flag was listed.
            format->m_bDoubleBuffer |=
                attribute == kOpenGLPFADoubleBuffer || attribute == kOpenGLPFATripleBuffer;
            format->m_bBackingStore |= attribute == kOpenGLPFABackingStore;
            continue;
        }
        if (!takesValue(attribute))
        {
            if (error)
                *error = "unknown pixel format attribute " + std::to_string(attribute);
            return nullptr;
        }
        // The increment consumes the value word, so a value of 0 isn't taken for the end of the
        // list. The limit is applied while the word is still unsigned, which keeps the int from
        // going negative: 0xFFFFFFFF becomes 1073741824, and a depth is then cut to 24.
        const int value = static_cast<int>(std::min<std::uint32_t>(*++word, 1u << 30));
        gl::SurfaceFormat& f = format->m_format;
        switch (attribute)
        {
        case kOpenGLPFADepthSize:
            f.depthBits = std::min(value, 24); // 32 is asked for; 24 is what there is
            break;
        case kOpenGLPFAStencilSize:
            f.stencilBits = std::min(value, 8);
            break;
        case kOpenGLPFAColorSize:
            f.colorBits = std::min(value, 24);
            break;
        case kOpenGLPFAAlphaSize:
            f.alphaBits = std::min(value, 8);
            break;
        case kOpenGLPFAAuxBuffers:
        case kOpenGLPFAAccumSize:
            // EGL offers neither; the views that ask draw without them.
            if (value > 0)
                format->m_refused.push_back(attribute);
            break;
        case kOpenGLPFASampleBuffers:
            sampleBuffers = value;
            break;
        case kOpenGLPFASamples:
            samples = value;
            break;
        case kOpenGLPFARendererID:
            // Every renderer here is Mesa's; the software one asked for is what there is.
            format->m_rendererID = static_cast<std::uint32_t>(value);
            break;
        default: // screen masks, profiles: one screen, one profile here
            break;
        }
    }
    // Combined after the loop because the two attributes may come in either order. Both must be
    // positive: 4 samples without a sample buffer give -1, no multisampling.
    format->m_format.samples = sampleBuffers > 0 && samples > 0 ? samples : -1;
    return format;
}

int OpenGLPixelFormat::value(std::uint32_t attribute) const
{
    switch (attribute)
    {
    case kOpenGLPFADepthSize:
        return orDefault(m_format.depthBits, 24);
    case kOpenGLPFAStencilSize:
        return orDefault(m_format.stencilBits, 8);
    case kOpenGLPFAColorSize:
        // The answer includes alpha, unlike the stored colorBits: a request for 32 is stored as 24
        // and, with alpha not stated, reported as 24 + 8 = 32.
        return orDefault(m_format.colorBits, 24) + orDefault(m_format.alphaBits, 8);
    case kOpenGLPFAAlphaSize:
        return orDefault(m_format.alphaBits, 8);
    case kOpenGLPFASampleBuffers:
        return m_format.samples > 0 ? 1 : 0;
    case kOpenGLPFASamples:
        return std::max(m_format.samples, 0);
    case kOpenGLPFARendererID:
        return static_cast<int>(m_rendererID);
    case kOpenGLPFADoubleBuffer:
        return m_bDoubleBuffer ? 1 : 0;
    default:
        return std::find(m_flags.begin(), m_flags.end(), attribute) != m_flags.end() ? 1 : 0;
    }
}

// ---- OpenGLContext

std::unique_ptr<OpenGLContext> OpenGLContext::create(const OpenGLPixelFormat& format, std::string* error)
{
    gl::SurfaceFormat surface = format.surfaceFormat();
    std::unique_ptr<gl::Context> context = gl::Context::create(surface, error);
    // Multisampling is given up before the context is: if 4 samples are refused, the same format
    // is tried once more with none. Only the local copy changes, so the pixel format still reports
    // the samples asked for.
    if (!context && surface.samples > 0)
    {
        surface.samples = -1;
        context = gl::Context::create(surface, error);
    }
    if (!context)
        return nullptr;
    std::unique_ptr<OpenGLContext> result(new OpenGLContext());
    result->m_context = std::move(context);
    // Must be set before setView, because attach reads it when it makes a window surface.
    result->m_bBackingStore = format.hasBackingStore();
    return result;
}

// Detaching from the view frees the drawable while m_context still lives; attach needs the context
// to unbind it.
OpenGLContext::~OpenGLContext()
{
    if (t_current == this)
        t_current = nullptr;
    m_pView = nullptr;
    attach();
}

void OpenGLContext::setView(OpenGLView* view)
{
    m_pView = view;
    attach();
}

void OpenGLContext::clearDrawable()
{
    m_pView = nullptr;
    attach();
}

void OpenGLContext::update()
{
    attach();
}

// Brings m_drawable in line with the view: none without a view, a window surface where the peer's
// native window accepts one, otherwise a pbuffer of the backing's size. It returns early while the
// present drawable still fits, so it can be called before each frame. A context that was current
// is bound again to the replacement.
void OpenGLContext::attach()
{
    const bool current = m_context->isCurrent();
    auto replace = [this, current](std::unique_ptr<gl::Drawable> drawable)
    {
        // The old drawable must not stay bound as it goes.
        if (current)
            m_context->makeCurrent(nullptr);
        // This assignment destroys the old drawable, so it has to stand between the two
        // makeCurrent calls.
        m_drawable = std::move(drawable);
        if (current)
            m_context->makeCurrent(m_drawable.get());
    };
    if (m_pView == nullptr)
    {
        m_lastError.clear();
        if (m_drawable)
            replace(nullptr);
        return;
    }
    ViewPeer* peer = m_pView->peer();
    const std::uintptr_t window = peer ? peer->nativeWindow() : 0;
    std::string why;
    if (window != 0)
    {
        // The size isn't compared, since a window surface follows its window; only another window
        // calls for a new surface.
        if (m_drawable && m_drawable->isWindowSurface() &&
            static_cast<gl::WindowSurface*>(m_drawable.get())->nativeWindow() == window)
            return;
        // A window that was refused once is not asked again: each question is a round trip to the server.
        if (window != m_refusedWindow)
        {
            if (std::unique_ptr<gl::WindowSurface> surface = m_context->createWindowSurface(window, &why))
            {
                if (m_bBackingStore)
                    surface->setPreservesBackBuffer(true);
                // The setting belongs to the surface, so each new one has to be given it again.
                surface->setKeepsPresentedFrame(m_bKeepPresented);
                m_lastError.clear();
                m_refusedWindow = 0;
                replace(std::move(surface));
                return;
            }
            // Control goes on to the pbuffer below. The reason stays in m_lastError even if the
            // pbuffer succeeds, as that branch clears it only when there is no native window.
            m_refusedWindow = window;
            m_lastError = why;
        }
    }
    const int width = backingWidth(*m_pView), height = backingHeight(*m_pView);
    // A pbuffer's size is fixed, so a change of the view's size or density needs a new one.
    if (m_drawable && !m_drawable->isWindowSurface() && m_drawable->width() == width &&
        m_drawable->height() == height)
        return;
    std::unique_ptr<gl::Pbuffer> pbuffer;
    // EGL would make a larger one, and drawing into it would ask for all the memory it covers.
    if (width > m_context->maxPbufferWidth() || height > m_context->maxPbufferHeight())
        why = "the view's " + std::to_string(width) + "x" + std::to_string(height) +
              " pixels exceed the largest pbuffer, " + std::to_string(m_context->maxPbufferWidth()) + "x" +
              std::to_string(m_context->maxPbufferHeight());
    else
        pbuffer = m_context->createPbuffer(width, height, &why);
    if (!pbuffer)
        m_lastError = why;
    else if (window == 0)
        m_lastError.clear();
    // After a failure this is null: the old drawable goes all the same, and focus then returns
    // false instead of drawing at a stale size.
    replace(std::move(pbuffer));
}

bool OpenGLContext::makeCurrentContext()
{
    if (!m_context->makeCurrent(m_drawable.get()))
        return false;
    // Changed only once the binding has succeeded, so a refusal leaves the earlier context on
    // record.
    t_current = this;
    return true;
}

void OpenGLContext::clearCurrentContext()
{
    if (t_current != nullptr)
        t_current->m_context->doneCurrent();
    t_current = nullptr;
}

// Null as well when t_current was displaced by a context bound without makeCurrentContext.
OpenGLContext* OpenGLContext::currentContext()
{
    return t_current != nullptr && t_current->m_context->isCurrent() ? t_current : nullptr;
}

// Shows the finished frame, by a swap for a window surface or by reading a pbuffer's pixels back
// for the peer. The caller's binding is put back if it had to be changed.
void OpenGLContext::flushBuffer()
{
    if (!m_drawable)
        return;
    ViewPeer* peer = m_pView ? m_pView->peer() : nullptr;
    const bool window = m_drawable->isWindowSurface();
    // Nothing to show: a pbuffer without a peer is its own front buffer.
    if (!window && peer == nullptr)
        return;
    // The context is made current on its own drawable whenever it is current (attach keeps it so).
    gl::Binding saved;
    const bool switched = !m_context->isCurrent();
    if (switched)
    {
        saved = gl::currentBinding();
        if (!m_context->makeCurrent(m_drawable.get()))
            return;
    }
    if (window)
    {
        static_cast<gl::WindowSurface*>(m_drawable.get())->swapBuffers();
    }
    else
    {
        const int width = m_drawable->width(), height = m_drawable->height();
        // The cast widens the product before it can overflow an int. Four bytes a pixel make
        // 3145728 for 1024x768.
        m_frame.resize(static_cast<std::size_t>(width) * height * 4);
        if (gl::readDrawablePixels(0, 0, width, height, m_frame.data()))
            peer->presentPixels(m_frame.data(), width, height);
    }
    if (switched)
        gl::restoreBinding(saved);
}

// The pixels come from whichever context is current on the thread; this one only lends its window
// surface. On false nothing was shown.
bool OpenGLContext::presentCurrentDrawable(int width, int height)
{
    if (!m_drawable || !m_drawable->isWindowSurface() || m_pView == nullptr)
        return false;
    return static_cast<gl::WindowSurface*>(m_drawable.get())->presentCurrentDrawable(width, height);
}

void OpenGLContext::restoreShownFrame()
{
    if (m_drawable && m_drawable->isWindowSurface() && m_context->isCurrent())
        static_cast<gl::WindowSurface*>(m_drawable.get())->restoreShownFrame();
}

// Remembered as well as passed on, so that window surfaces attach makes later get it too.
void OpenGLContext::setKeepsPresentedFrame(bool keep)
{
    m_bKeepPresented = keep;
    if (m_drawable && m_drawable->isWindowSurface())
        static_cast<gl::WindowSurface*>(m_drawable.get())->setKeepsPresentedFrame(keep);
}

// ---- OpenGLView

OpenGLView::OpenGLView(Rect frame, std::unique_ptr<OpenGLPixelFormat> format)
    : View(frame), m_format(format ? std::move(format) : std::make_unique<OpenGLPixelFormat>())
{
}

OpenGLView::~OpenGLView()
{
    // The drawable goes before the peer whose window it draws into.
    clearGLContext();
}

int OpenGLView::peerKind() const
{
    return kOpenGLViewPeer;
}

// Creates the context on first call. A failure is remembered, so later calls return null without
// trying again until clearGLContext resets it.
OpenGLContext* OpenGLView::openGLContext()
{
    if (!m_context && !m_bContextFailed)
    {
        m_context = OpenGLContext::create(*m_format, &m_lastError);
        m_bContextFailed = !m_context;
        if (m_context)
        {
            // Comes before setView, so that the first window surface is made with the setting
            // already in force.
            m_context->setKeepsPresentedFrame(m_bKeepPresented);
            m_context->setView(this);
        }
    }
    return m_context.get();
}

void OpenGLView::clearGLContext()
{
    if (m_context && OpenGLContext::currentContext() == m_context.get())
        OpenGLContext::clearCurrentContext();
    m_context.reset();
    // The next context starts without GL objects or state, so focus has to call prepareOpenGL
    // again for it.
    m_bPrepared = false;
    m_bContextFailed = false;
}

void OpenGLView::update()
{
    if (m_context)
        m_context->update();
}

// Makes the view ready for GL calls; on false nothing may be drawn. Callers don't need to update
// the drawable or viewport first.
bool OpenGLView::focus()
{
    OpenGLContext* context = openGLContext();
    if (context == nullptr)
        return false;
    context->update();
    if (context->drawable() == nullptr || !context->makeCurrentContext())
        return false;
    if (!m_bPrepared)
    {
        // Set before the call, so that a prepareOpenGL that itself reaches focus doesn't start
        // preparing again.
        m_bPrepared = true;
        prepareOpenGL();
        setViewportToBacking();
        reshape();
    }
    else if (backingWidth(*this) != m_viewportWidth || backingHeight(*this) != m_viewportHeight)
    {
        // The window went to a screen of another density: the same points cover other pixels.
        setViewportToBacking();
        reshape();
    }
    return true;
}

// Without focus the view's needs-display mark stays set, as only a completed drawRect clears it.
bool OpenGLView::displayGL()
{
    if (!focus())
        return false;
    drawRect(bounds());
    setNeedsDisplay(false);
    return true;
}

bool OpenGLView::readPixels(Rect rect, unsigned char* rgba, bool front)
{
    if (rgba == nullptr || !m_context || m_context->drawable() == nullptr)
        return false;
    const int x = pixel(rect.x), y = pixel(rect.y), width = pixel(rect.width), height = pixel(rect.height);
    if (width < 0 || height < 0)
        return false;
    gl::Drawable* drawable = m_context->drawable();
    // The front buffer of a window is read from the copy kept at the last swap, so this fails
    // unless setKeepsPresentedFrame was turned on before it. A pbuffer has one buffer, and front
    // makes no difference there.
    if (front && drawable->isWindowSurface())
        return static_cast<gl::WindowSurface*>(drawable)->readPresentedPixels(x, y, width, height, rgba);
    // Saved and restored below the OpenGLContext level, so the caller's context and t_current
    // agree again afterwards.
    const gl::Binding saved = gl::currentBinding();
    if (!m_context->context().makeCurrent(drawable))
        return false;
    const bool read = gl::readDrawablePixels(x, y, width, height, rgba);
    gl::restoreBinding(saved);
    return read;
}

void OpenGLView::setKeepsPresentedFrame(bool keep)
{
    m_bKeepPresented = keep;
    if (m_context)
        m_context->setKeepsPresentedFrame(keep);
}

// Gives a prepared view one reshape for each size set, even if its pixel size stays the same,
// provided focus succeeds.
void OpenGLView::setFrameSize(Size size)
{
    View::setFrameSize(size);
    if (!m_context)
        return;
    const bool prepared = m_bPrepared;
    // Taken before focus, which may change them. Going from 100x50 to 200x50 pixels, focus has
    // already reshaped and the values differ; set to 100x50 again, they match and the reshape is
    // made here.
    const int oldWidth = m_viewportWidth, oldHeight = m_viewportHeight;
    m_context->update();
    // A first focus prepares the context and reshapes it already, as one that finds the backing's
    // pixels changed does.
    if (focus() && prepared && m_viewportWidth == oldWidth && m_viewportHeight == oldHeight)
    {
        setViewportToBacking();
        reshape();
    }
}

// Needs the context current, since the viewport is GL state. The stored size is what focus
// compares to notice a change of the backing.
void OpenGLView::setViewportToBacking()
{
    m_viewportWidth = backingWidth(*this);
    m_viewportHeight = backingHeight(*this);
    gl::setViewport(0, 0, m_viewportWidth, m_viewportHeight);
}

void OpenGLView::viewWillMoveToWindow(Window* window)
{
    View::viewWillMoveToWindow(window);
    // The drawable may draw into the peer's window, which goes as the view leaves.
    if (m_context)
        m_context->clearDrawable();
}

// Attaches a drawable for the new window. The context itself survived the move and m_bPrepared is
// still set, so prepareOpenGL doesn't run again.
void OpenGLView::viewDidMoveToWindow()
{
    View::viewDidMoveToWindow();
    if (m_context)
        m_context->setView(this);
}

} // namespace platform
