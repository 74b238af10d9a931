/*
 * Gathers line segments between Begin and Stop and draws them together, one glDrawArrays call per
 * line width. Add appends to the list of the current width; SetColor and SetWidth only change what
 * later segments get, and flush first when waiting lines could not be drawn correctly together
 * with the new ones. Waiting lines are drawn under the OpenGL state in force at Flush, so a caller
 * must flush before changing that state. While all lines share one colour only m_firstColor is
 * kept; m_colors is filled per vertex once a second colour arrives.
 */
#include "view/linebatch.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "geometry/point3d.h"

// Only the outermost call reads OpenGL's colour and width, so lines added before any SetColor or
// SetWidth look as the caller set them. A nested Begin keeps the waiting lines.
void CLineBatch::Begin()
{
    if (m_depth++ != 0)
        return;
    glGetFloatv(GL_CURRENT_COLOR, m_color);
    glGetFloatv(GL_LINE_WIDTH, &m_width);
    m_used = 0;
    m_current = 0;
}

void CLineBatch::SetColor(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
{
    // As OpenGL turns glColor4ub into its current colour.
    const float color[4] = {static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
                            static_cast<float>(blue) / 255.0f, static_cast<float>(alpha) / 255.0f};
    // Lines of several widths wait only while they share one colour.
    if (m_used > 1 && !std::equal(color, color + 4, m_firstColor))
        Flush();
    // Kept here and not sent to OpenGL; a Flush that draws passes it on.
    std::copy(color, color + 4, m_color);
}

// Returning to an earlier width reuses its list: with widths 1, 3 and 1 again, the first and third
// groups end up in one draw call. This draws lines out of their order, hence the test of
// m_bOrderFree, which is current whenever lines are waiting because Add has learnt the state by
// then.
void CLineBatch::SetWidth(float width)
{
    if (width == m_width)
        return;
    // Only lines of one colour, the colour of those to come, may wait for the others of their width.
    if (!IsEmpty() && !(m_bOrderFree && m_colors.empty() && std::equal(m_color, m_color + 4, m_firstColor)))
        Flush();
    m_width = width;
    for (m_current = 0; m_current < m_used; ++m_current)
        if (m_lines[m_current].width == width)
            return;
    // Flush empties the lists but keeps their memory, so entries past m_used are taken up again
    // before the vector grows.
    if (m_used == m_lines.size())
        m_lines.emplace_back();
    m_lines[m_used].width = width;
    m_current = m_used++;
}

// m_used alone does not tell: SetWidth and Flush leave entries in use that hold no segments.
bool CLineBatch::IsEmpty() const
{
    for (size_t i = 0; i < m_used; ++i)
        if (!m_lines[i].positions.empty())
            return false;
    return true;
}

// Queries OpenGL once per batch, as Flush clears m_bStateKnown.
void CLineBatch::LearnState()
{
    GLint depthFunc = GL_LESS;
    GLboolean depthMask = GL_TRUE;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    const bool bDepthTest = glIsEnabled(GL_DEPTH_TEST);
    const bool bPlain =
        !glIsEnabled(GL_BLEND) && !glIsEnabled(GL_STENCIL_TEST) && !glIsEnabled(GL_COLOR_LOGIC_OP);
    // The same fragments at the same depths fail a strict depth test that writes depth, and leave
    // no trace where nothing blends, stencils or combines them.
    m_bSkipsRepeats =
        bPlain && bDepthTest && (depthFunc == GL_LESS || depthFunc == GL_GREATER) && depthMask == GL_TRUE;
    // Opaque lines of one colour leave the same picture in either order as long as the depth test
    // keeps the nearest or farthest depth. Fog, lighting, textures, smoothing or an alpha test
    // could make fragments differ from line to line, so they rule it out.
    m_bOrderFree = bPlain &&
                   (!bDepthTest || depthFunc == GL_LESS || depthFunc == GL_LEQUAL ||
                    depthFunc == GL_GREATER || depthFunc == GL_GEQUAL) &&
                   !glIsEnabled(GL_FOG) && !glIsEnabled(GL_LIGHTING) && !glIsEnabled(GL_ALPHA_TEST) &&
                   !glIsEnabled(GL_LINE_SMOOTH) && !glIsEnabled(GL_TEXTURE_1D) &&
                   !glIsEnabled(GL_TEXTURE_2D) && !glIsEnabled(GL_TEXTURE_3D) &&
                   !glIsEnabled(GL_TEXTURE_CUBE_MAP);
    m_bStateKnown = true;
}

void CLineBatch::Add(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2)
{
    if (!m_bStateKnown)
        LearnState();
    if (m_used == 0)
    {
        if (m_lines.empty())
            m_lines.emplace_back();
        m_lines[0].width = m_width;
        m_current = 0;
        m_used = 1;
    }
    std::vector<float>& positions = m_lines[m_current].positions;
    // glVertex3d keeps single precision: the same floats.
    const float segment[6] = {static_cast<float>(p1.m_x), static_cast<float>(p1.m_y),
                              static_cast<float>(p1.m_z), static_cast<float>(p2.m_x),
                              static_cast<float>(p2.m_y), static_cast<float>(p2.m_z)};
    // Looks only at the latest segment of this width, with the same end points in the same order
    // and the same colour; a reversed segment is kept.
    const size_t size = positions.size();
    if (m_bSkipsRepeats && size >= 6 && std::equal(segment, segment + 6, positions.data() + size - 6) &&
        std::equal(m_color, m_color + 4,
                   m_colors.empty() ? m_firstColor : m_colors.data() + m_colors.size() - 4))
        return;
    // Must be asked before the insertion, which makes the batch non-empty.
    const bool bFirst = IsEmpty();
    positions.insert(positions.end(), segment, segment + 6);
    // Counts the two new vertices as well, so the loop below fills in the older ones only. If the
    // third segment brings the second colour, count is 6: four copies of m_firstColor, then two of
    // the new colour. The colours match the positions one to one because several widths never wait
    // together with several colours.
    const size_t count = positions.size() / 3;
    if (bFirst)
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
    if (IsEmpty())
    {
        m_used = 0;
        return;
    }
    // The arrays come from memory, whatever buffer or arrays the caller had bound.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    GLint buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    // With a buffer bound, the pointers below would be taken as offsets into it.
    if (buffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (GLenum array : {GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY,
                         GL_SECONDARY_COLOR_ARRAY, GL_FOG_COORD_ARRAY})
        glDisableClientState(array);
    glEnableClientState(GL_VERTEX_ARRAY);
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
    GLfloat drawnWidth = 0.0f;
    // SetWidth never tells OpenGL, so the width found here is the caller's; it is put back after
    // the last list.
    glGetFloatv(GL_LINE_WIDTH, &drawnWidth);
    const GLfloat currentWidth = drawnWidth;
    for (size_t i = 0; i < m_used; ++i)
    {
        Lines& lines = m_lines[i];
        if (lines.positions.empty())
            continue;
        if (lines.width != drawnWidth)
        {
            glLineWidth(lines.width);
            drawnWidth = lines.width;
        }
        glVertexPointer(3, GL_FLOAT, 0, lines.positions.data());
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.positions.size() / 3));
        lines.positions.clear();
    }
    glPopClientAttrib();
    if (buffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
    if (drawnWidth != currentWidth)
        glLineWidth(currentWidth);
    // The current colour after the array is the last line's, as after the lines drawn one by one.
    glColor4fv(m_color);
    m_colors.clear();
    m_bStateKnown = false;
    // Gathering goes on at the current width.
    m_lines[0].width = m_width;
    m_current = 0;
    m_used = 1;
}

// Draws what waits even when it closes a nested Begin. A surplus call leaves the depth at 0.
void CLineBatch::Stop()
{
    Flush();
    if (m_depth > 0)
        --m_depth;
}
