// OpenGL views: a pixel format from Cocoa's attribute words, a context that draws into a view, and the
// view. The drawable is an EGL window surface on the native window of the view's peer when the display
// backend gives one; otherwise (headless, or a peer without a native window) a pbuffer of the view's
// size, whose frames the peer, when there is one, is handed to show. Contexts themselves come from
// platform/gl, as the engine's do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/gl/glcontext.h"
#include "platform/views/view.h"

namespace platform
{

// Attribute words of a pixel format, with Cocoa's values. Those marked "value" are followed by a
// number in the list; the others stand alone.
enum : std::uint32_t
{
    kOpenGLPFAAllRenderers = 1,
    kOpenGLPFATripleBuffer = 3,
    kOpenGLPFADoubleBuffer = 5,
    kOpenGLPFAStereo = 6,
    kOpenGLPFAAuxBuffers = 7,   // value
    kOpenGLPFAColorSize = 8,    // value: colour bits, alpha included
    kOpenGLPFAAlphaSize = 11,   // value
    kOpenGLPFADepthSize = 12,   // value
    kOpenGLPFAStencilSize = 13, // value
    kOpenGLPFAAccumSize = 14,   // value
    kOpenGLPFAMinimumPolicy = 51,
    kOpenGLPFAMaximumPolicy = 52,
    kOpenGLPFAOffScreen = 53,
    kOpenGLPFAFullScreen = 54,
    kOpenGLPFASampleBuffers = 55, // value
    kOpenGLPFASamples = 56,       // value
    kOpenGLPFAAuxDepthStencil = 57,
    kOpenGLPFAColorFloat = 58,
    kOpenGLPFAMultisample = 59,
    kOpenGLPFASupersample = 60,
    kOpenGLPFASampleAlpha = 61,
    kOpenGLPFARendererID = 70, // value
    kOpenGLPFASingleRenderer = 71,
    kOpenGLPFANoRecovery = 72,
    kOpenGLPFAAccelerated = 73,
    kOpenGLPFAClosestPolicy = 74,
    kOpenGLPFARobust = 75,
    kOpenGLPFABackingStore = 76,
    kOpenGLPFAMPSafe = 78,
    kOpenGLPFAWindow = 80,
    kOpenGLPFAMultiScreen = 81,
    kOpenGLPFACompliant = 83,
    kOpenGLPFAScreenMask = 84, // value
    kOpenGLPFAPixelBuffer = 90,
    kOpenGLPFARemotePixelBuffer = 91,
    kOpenGLPFAAllowOfflineRenderers = 96,
    kOpenGLPFAAcceleratedCompute = 97,
    kOpenGLPFAOpenGLProfile = 99,       // value
    kOpenGLPFAVirtualScreenCount = 128, // value
};

class OpenGLPixelFormat
{
public:
    // Double-buffered, depth 24, stencil 8.
    OpenGLPixelFormat();
    // From a list of attribute words ending with 0. Null with a reason for a word this system does not
    // know or a value missing at the end. What cannot be had is mapped to what can: depth above 24 to
    // 24, stencil above 8 to 8; auxiliary buffers are refused quietly (the format works without them).
    static std::unique_ptr<OpenGLPixelFormat> withAttributes(const std::uint32_t* attributes,
                                                             std::string* error = nullptr);

    // What a context of the format is made with.
    const gl::SurfaceFormat& surfaceFormat() const { return m_format; }
    bool isDoubleBuffered() const { return m_bDoubleBuffer; }
    // The back buffer keeps its contents across a swap.
    bool hasBackingStore() const { return m_bBackingStore; }
    // The value the format gives an attribute (0 for one it does not hold).
    int value(std::uint32_t attribute) const;
    // Attributes asked for that the format does without.
    const std::vector<std::uint32_t>& refusedAttributes() const { return m_refused; }

private:
    gl::SurfaceFormat m_format;
    bool m_bDoubleBuffer = true;
    bool m_bBackingStore = false;
    std::uint32_t m_rendererID = 0;
    std::vector<std::uint32_t> m_flags; // the words without a value that were given
    std::vector<std::uint32_t> m_refused;
};

class OpenGLView;

class OpenGLContext
{
public:
    // A context of the format; null with a reason when EGL makes none. Multisampling the system cannot
    // give is done without.
    static std::unique_ptr<OpenGLContext> create(const OpenGLPixelFormat& format, std::string* error);
    ~OpenGLContext();
    OpenGLContext(const OpenGLContext&) = delete;
    OpenGLContext& operator=(const OpenGLContext&) = delete;

    gl::Context& context() const { return *m_context; }
    // The drawable now attached; null when none.
    gl::Drawable* drawable() const { return m_drawable.get(); }
    OpenGLView* view() const { return m_pView; }
    // Attaches the context to the view's drawable (made now); null detaches.
    void setView(OpenGLView* view);
    // Detaches from the view and drops the drawable.
    void clearDrawable();
    // Follows the view after a resize or a change of its peer: a pbuffer is made again at the new size, a
    // window surface follows its window by itself.
    void update();

    bool makeCurrentContext();
    static void clearCurrentContext();
    // The context made current last through makeCurrentContext, while it still is.
    static OpenGLContext* currentContext();

    // Shows what was drawn: swaps a window surface (double-buffered or not: EGL windows always are);
    // hands a pbuffer's frame to the view's peer when it has one; else only flushes.
    void flushBuffer();
    // Shows a frame another context drew into its own drawable of `width` x `height` pixels, current on
    // the calling thread: straight from there where the window takes it so (drawn through shared
    // memory, at the window's size). False when it cannot, nothing shown: the caller copies the frame
    // into this context's drawable and flushes.
    bool presentCurrentDrawable(int width, int height);
    // Puts a frame shown that way back into this context's drawable, which must be current, before
    // something is drawn over it there and flushed.
    void restoreShownFrame();

    // Keeps a copy of each frame a window surface presents, for front-buffer reads.
    void setKeepsPresentedFrame(bool keep);
    bool keepsPresentedFrame() const { return m_bKeepPresented; }
    // Why the last attachment fell back to a pbuffer or made no drawable; empty when it did neither.
    const std::string& lastError() const { return m_lastError; }

private:
    OpenGLContext() = default;
    void attach();

    std::unique_ptr<gl::Context> m_context;
    std::unique_ptr<gl::Drawable> m_drawable;
    OpenGLView* m_pView = nullptr;
    std::uintptr_t m_refusedWindow = 0;
    std::vector<unsigned char> m_frame; // a pbuffer's frame on its way to the peer
    bool m_bBackingStore = false;
    bool m_bKeepPresented = false;
    std::string m_lastError;
};

class OpenGLView : public View
{
public:
    // Null format: the default one.
    explicit OpenGLView(Rect frame = {}, std::unique_ptr<OpenGLPixelFormat> format = nullptr);
    ~OpenGLView() override;

    int peerKind() const override;
    bool isOpaque() const override { return true; }

    const OpenGLPixelFormat& pixelFormat() const { return *m_format; }
    // Made on first ask from the pixel format and attached to the view; null when EGL makes none
    // (lastError says why).
    OpenGLContext* openGLContext();
    void clearGLContext();
    const std::string& lastError() const { return m_lastError; }

    // Told once, the first time the context has a drawable, with the context current.
    virtual void prepareOpenGL() {}
    // Told after the view's size or its backing's density changed, with the context current and its
    // viewport set to the backing's pixels.
    virtual void reshape() {}
    // The context follows the view (its drawable's size, its peer's window).
    void update();

    // Draws now: the context made current on the view's drawable, drawRect with the bounds (which shows
    // its frame with flushBuffer); clears needsDisplay. The peer calls it when the window system asks
    // for the view's pixels. False when there is no context or drawable.
    bool displayGL();

    // Pixels of a rectangle of the backing (convertRectToBacking of a rectangle of the bounds; RGBA rows,
    // bottom row first): front, what was presented last
    // (a window surface's kept frame, or the pbuffer itself); else the back buffer drawn into now.
    bool readPixels(Rect rect, unsigned char* rgba, bool front);
    // Front-buffer reads of a window surface need each presented frame kept (a copy per swap).
    void setKeepsPresentedFrame(bool keep);

    void setFrameSize(Size size) override;
    void viewWillMoveToWindow(Window* window) override;
    void viewDidMoveToWindow() override;

private:
    // Makes the context current on its drawable, preparing it the first time; false without either.
    bool focus();
    void setViewportToBacking();

    std::unique_ptr<OpenGLPixelFormat> m_format;
    std::unique_ptr<OpenGLContext> m_context;
    std::string m_lastError;
    bool m_bPrepared = false;
    bool m_bContextFailed = false;
    bool m_bKeepPresented = false;
    int m_viewportWidth = 0;
    int m_viewportHeight = 0;
};

} // namespace platform

using NSOpenGLPixelFormat = platform::OpenGLPixelFormat;
using NSOpenGLContext = platform::OpenGLContext;
using NSOpenGLView = platform::OpenGLView;
