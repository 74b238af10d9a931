#include "view/linebatch.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "geometry/point3d.h"

void CLineBatch::Begin()
{
    if (m_depth++ == 0)
        glGetFloatv(GL_CURRENT_COLOR, m_color);
}

void CLineBatch::SetColor(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
{
    // As OpenGL turns glColor4ub into its current colour.
    m_color[0] = static_cast<float>(red) / 255.0f;
    m_color[1] = static_cast<float>(green) / 255.0f;
    m_color[2] = static_cast<float>(blue) / 255.0f;
    m_color[3] = static_cast<float>(alpha) / 255.0f;
}

void CLineBatch::Add(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2)
{
    if (!m_bStateKnown)
    {
        // The same fragments at the same depths fail a strict depth test that writes depth, and leave
        // no trace where nothing blends, stencils or combines them.
        GLint depthFunc = GL_LESS;
        GLboolean depthMask = GL_TRUE;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        m_bSkipsRepeats = glIsEnabled(GL_DEPTH_TEST) && (depthFunc == GL_LESS || depthFunc == GL_GREATER) &&
                          depthMask == GL_TRUE && !glIsEnabled(GL_BLEND) && !glIsEnabled(GL_STENCIL_TEST) &&
                          !glIsEnabled(GL_COLOR_LOGIC_OP);
        m_bStateKnown = true;
    }
    // glVertex3d keeps single precision: the same floats.
    const float segment[6] = {static_cast<float>(p1.m_x), static_cast<float>(p1.m_y),
                              static_cast<float>(p1.m_z), static_cast<float>(p2.m_x),
                              static_cast<float>(p2.m_y), static_cast<float>(p2.m_z)};
    const size_t size = m_positions.size();
    if (m_bSkipsRepeats && size >= 6 && std::equal(segment, segment + 6, m_positions.data() + size - 6) &&
        std::equal(m_color, m_color + 4,
                   m_colors.empty() ? m_firstColor : m_colors.data() + m_colors.size() - 4))
        return;
    m_positions.insert(m_positions.end(), segment, segment + 6);
    const size_t count = m_positions.size() / 3;
    if (count == 2)
        std::copy(m_color, m_color + 4, m_firstColor);
    else if (m_colors.empty() && !std::equal(m_color, m_color + 4, m_firstColor))
        for (size_t i = 0; i + 2 < count; ++i)
            m_colors.insert(m_colors.end(), m_firstColor, m_firstColor + 4);
    if (!m_colors.empty())
    {
        m_colors.insert(m_colors.end(), m_color, m_color + 4);
        m_colors.insert(m_colors.end(), m_color, m_color + 4);
    }
}

void CLineBatch::Flush()
{
    if (m_positions.empty())
        return;
    // The arrays come from memory, whatever buffer or arrays the caller had bound.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    GLint buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    if (buffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (GLenum array : {GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY,
                         GL_SECONDARY_COLOR_ARRAY, GL_FOG_COORD_ARRAY})
        glDisableClientState(array);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_positions.data());
    if (m_colors.empty())
    {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4fv(m_firstColor);
    }
    else
    {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, m_colors.data());
    }
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(m_positions.size() / 3));
    glPopClientAttrib();
    if (buffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
    // The current colour after the array is the last line's, as after the lines drawn one by one.
    glColor4fv(m_color);
    m_positions.clear();
    m_colors.clear();
    m_bStateKnown = false;
}

void CLineBatch::Stop()
{
    Flush();
    if (m_depth > 0)
        --m_depth;
}
