/*
 * Collects index ranges of faces that share the same three arrays and draws them with one set of
 * array pointers. Add merges neighbouring ranges into runs; Flush draws the runs from client
 * memory and then restores the caller's array state and buffer bindings. The arrays must stay
 * valid until that Flush, because only their pointers are kept.
 */
#include "view/facebatch.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

#include "viewapi/imodelview.h"

void CFaceBatch::Add(const FaceFill& fill)
{
    // The runs hold offsets into the current arrays, so they have to be drawn before the pointers
    // change.
    if (fill.pPositions != m_pPositions || fill.pNormals != m_pNormals || fill.pIndices != m_pIndices)
    {
        Flush();
        m_pPositions = fill.pPositions;
        m_pNormals = fill.pNormals;
        m_pIndices = fill.pIndices;
    }
    if (fill.indexCount <= 0 || fill.vertexCount <= 0)
        return;
    const int lastVertex = fill.firstVertex + fill.vertexCount - 1;
    // Both indices and corners must continue without a gap: indices 0 to 5 on corners 0 to 3,
    // followed by indices 6 to 11 on corners 4 to 7, become one run of 12 indices on corners 0 to
    // 7.
    if (!m_runs.empty() && m_runs.back().first + m_runs.back().count == fill.firstIndex &&
        m_runs.back().lastVertex + 1 == fill.firstVertex)
    {
        m_runs.back().count += fill.indexCount;
        m_runs.back().lastVertex = lastVertex;
        return;
    }
    m_runs.push_back(Run{fill.firstIndex, fill.indexCount, fill.firstVertex, lastVertex});
}

void CFaceBatch::Flush()
{
    if (m_runs.empty())
        return;
    // The arrays come from memory, whatever buffers or arrays the caller had bound.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    GLint buffer = 0, elements = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    // With a buffer bound, OpenGL would read the pointers given below as offsets into that buffer.
    if (buffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (elements != 0)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLenum array : {GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY,
                         GL_SECONDARY_COLOR_ARRAY, GL_FOG_COORD_ARRAY})
        glDisableClientState(array);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_pPositions);
    glNormalPointer(GL_FLOAT, 0, m_pNormals);
    // The corners each run names are known: OpenGL need not search the indices for them.
    for (const Run& run : m_runs)
        glDrawRangeElements(GL_TRIANGLES, static_cast<GLuint>(run.firstVertex),
                            static_cast<GLuint>(run.lastVertex), run.count, GL_UNSIGNED_INT,
                            m_pIndices + run.first);
    glPopClientAttrib();
    if (buffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
    if (elements != 0)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elements));
    // The current normal after the fills is the last one's, as after the faces drawn one by one.
    glNormal3fv(m_pNormals + 3 * static_cast<std::size_t>(m_runs.back().lastVertex));
    m_runs.clear();
}

void CFaceBatch::Stop()
{
    Flush();
    m_bGathering = false;
}
