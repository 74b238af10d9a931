// The shadow settings' display lists let go in GL.
#include <GL/gl.h>

#include "model/options/shadowinfo.h"
#include "platform/gl/glcontext.h"

namespace
{

// GL lists may only be deleted while a context is current; without one no GL call is made.
bool HasCurrentGLContext()
{
    return platform::gl::currentBinding().context != nullptr;
}

} // namespace

void CShadowInfo::DeleteModelDisplayList()
{
    if (m_modelDisplayList != 0 && HasCurrentGLContext())
        glDeleteLists(m_modelDisplayList, 1);
    m_modelDisplayList = 0;
}

void CShadowInfo::DeleteShadowDisplayList()
{
    if (m_shadowDisplayList != 0 && HasCurrentGLContext())
        glDeleteLists(m_shadowDisplayList, 1);
    m_shadowDisplayList = 0;
}
