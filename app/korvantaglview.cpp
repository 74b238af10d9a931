/*
 * Gives a window its own OpenGL context, drawing into an off-screen pbuffer. The constructor keeps
 * both or neither, so the other methods need only test the context.
 */
#include "app/korvantaglview.h"

#include <string>

#include "model/draw/offscreenglcontext.h"

KorvantaGLView::KorvantaGLView(int width, int height)
{
    platform::gl::SurfaceFormat format;
    // A surface needs at least one pixel each way: 0 by 480 becomes 1 by 480.
    format.width = width > 0 ? width : 1;
    format.height = height > 0 ? height : 1;
    format.depthBits = 24;
    format.stencilBits = 8;
    std::string why;
    m_context = platform::gl::Context::create(format, &why);
    if (m_context)
        m_drawable = m_context->createPbuffer(format.width, format.height, &why);
    if (!m_drawable)
        m_context.reset();
}

KorvantaGLView::~KorvantaGLView()
{
    // Released while both still exist; the members then go in reverse order, pbuffer before
    // context.
    if (m_context && m_context->isCurrent())
        m_context->doneCurrent();
}

bool KorvantaGLView::makeCurrentContext()
{
    return m_context && m_context->makeCurrent(m_drawable.get());
}

bool KorvantaGLView::isAccelerated()
{
    if (m_isAccelerated < 0)
    {
        bool bAccelerated = false;
        if (m_context)
        {
            // The renderer is known only to a current context; whatever was current stays so.
            const platform::gl::Binding previous = platform::gl::currentBinding();
            if (makeCurrentContext())
                bAccelerated = !IsCurrentRendererSoftware();
            platform::gl::restoreBinding(previous);
        }
        m_isAccelerated = bAccelerated ? 1 : 0;
    }
    return m_isAccelerated == 1;
}
