#include "model/draw/offscreenglcontext.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/log.h"

bool IsSoftwareRenderer(const char* renderer)
{
    if (renderer == nullptr)
        return true;
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(renderer, name) != nullptr)
            return true;
    return false;
}

bool IsCurrentRendererSoftware()
{
    return IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

namespace
{

std::string CurrentGLString(GLenum name)
{
    const GLubyte* text = platform::gl::currentBinding().context != nullptr ? glGetString(name) : nullptr;
    return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

} // namespace

std::string CurrentGLVendor()
{
    return CurrentGLString(GL_VENDOR);
}

std::string CurrentGLVersion()
{
    return CurrentGLString(GL_VERSION);
}

CGlContextMac::CGlContextMac(bool bAccelerated, int width, int height, int colorBits, int alphaBits,
                             int stencilBits, int depthBits)
    : CGLContext(width, height, colorBits, alphaBits, stencilBits, depthBits), m_bAccelerated(bAccelerated)
{
}

CGlContextMac::~CGlContextMac()
{
    Destroy();
}

bool CGlContextMac::Create()
{
    if (m_context)
        return true;
    platform::gl::SurfaceFormat format;
    format.colorBits = m_colorBits;
    format.alphaBits = 8;
    format.stencilBits = m_stencilBits;
    // EGL asks for at least this depth; no config here goes beyond 24.
    format.depthBits = std::min(m_depthBits, 24);
    std::string why;
    m_context = platform::gl::Context::create(format, &why);
    if (!m_context)
    {
        platform::logLine("Could not create pixel format\n");
        return false;
    }
    if (m_width == 0)
        m_width = 4;
    m_pbuffer = m_context->createPbuffer(std::max(m_width, 1), std::max(m_height, 1), &why);
    if (!m_pbuffer)
    {
        platform::logLine("Could not allocate space for image in CGlContextMac::Create\n");
        Destroy();
        return false;
    }
    // The renderer is known only once the context has been current.
    const platform::gl::Binding previous = platform::gl::currentBinding();
    if (m_context->makeCurrent(m_pbuffer.get()))
    {
        m_bRendererAccelerated = !IsCurrentRendererSoftware();
        if (!platform::gl::restoreBinding(previous))
            m_context->doneCurrent();
    }
    if (m_bAccelerated && !m_bRendererAccelerated)
    {
        // No fallback to the software path: the caller asked for a hardware renderer.
        platform::logLine("Could not create pixel format\n");
        Destroy();
        return false;
    }
    return true;
}

bool CGlContextMac::Resize(int width, int height)
{
    if (!m_context)
        return CGLContext::Resize(width, height);
    // As Create sizes a context without a width.
    const int newWidth = width == 0 ? 4 : width;
    std::string why;
    std::unique_ptr<platform::gl::Pbuffer> pbuffer =
        m_context->createPbuffer(std::max(newWidth, 1), std::max(height, 1), &why);
    if (!pbuffer)
    {
        platform::logLine("Could not allocate space for image in CGlContextMac::Create\n");
        Destroy();
        return false;
    }
    // The old drawable goes only once the context has left it.
    if (m_context->isCurrent() && !m_context->makeCurrent(pbuffer.get()))
    {
        Destroy();
        return false;
    }
    m_pbuffer = std::move(pbuffer);
    m_width = newWidth;
    m_height = height;
    return true;
}

bool CGlContextMac::MakeCurrent()
{
    if (!m_context)
        return false;
    if (!m_context->isCurrent())
        m_previous = platform::gl::currentBinding();
    return m_context->makeCurrent(m_pbuffer.get());
}

bool CGlContextMac::Destroy()
{
    if (m_context && m_context->isCurrent())
    {
        // The context current before this one goes back, when it is still alive.
        if (!platform::gl::restoreBinding(m_previous))
            m_context->doneCurrent();
    }
    m_previous = platform::gl::Binding();
    m_pbuffer.reset();
    m_context.reset();
    m_bRendererAccelerated = false;
    return true;
}

bool CGlContextMac::GetMaxViewportSize(int& width, int& height)
{
    width = 1024;
    height = 1024;
    return true;
}

bool CGlContextMac::IsAccelerated()
{
    return m_context && m_bRendererAccelerated;
}

double CGlContextMac::GetPolygonOffsetScale()
{
    // Offsets count in depth-buffer steps, and the software rasteriser here resolves depth no finer than
    // the hardware they were tuned for: scaled down, a face seen head-on ties with its edges and hides them.
    return 1.0;
}

IGLContext* CreateOffscreenGLContext(int a, int b, bool bAccelerated, int width, int height, int colorBits,
                                     int alphaBits, int stencilBits, int depthBits, int c)
{
    if (stencilBits == 0)
        stencilBits = 8;
    if (depthBits == 0)
        depthBits = 32;
    auto* pContext =
        new CGlContextMac(bAccelerated, width, height, colorBits, alphaBits, stencilBits, depthBits);
    if (pContext->Create() && pContext->MakeCurrent())
        return pContext;
    delete pContext;
    return nullptr;
}
