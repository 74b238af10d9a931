/*
 * Draws the kept side quads straight from client memory, run by run, and lets the stencil
 * operation do the counting: up for one list of ranges, down for the other. The caller's vertex
 * array state and array buffer binding are put back at the end, while the matrix mode stays at
 * modelview and the stencil operation at the last one set.
 */
#include "view/keptshadowdraw.h"

// Must precede the includes: it makes glext.h declare glBindBuffer and glMultiDrawArrays.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "model/draw/keptshadowvolumes.h"

namespace
{

// Only fragments that pass both the stencil and the depth test change the count. The firsts and
// counts are parallel lists, drawn in one call.
void DrawRanges(const CKeptShadowVolumes::Ranges& ranges, GLenum op)
{
    if (ranges.firsts.empty())
        return;
    glStencilOp(GL_KEEP, GL_KEEP, op);
    glMultiDrawArrays(GL_QUADS, ranges.firsts.data(), ranges.counts.data(),
                      static_cast<GLsizei>(ranges.firsts.size()));
}

} // namespace

void DrawKeptShadowSides(const CKeptShadowVolumes& kept)
{
    if (kept.CountSides() == 0)
        return;
    // The corners come from memory, whatever buffers or arrays the caller had bound.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // With a buffer bound, glVertexPointer would take the address as an offset into that buffer.
    GLint buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    if (buffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    // An array left enabled would be read for these vertices too, through the caller's pointer.
    for (GLenum array : {GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_INDEX_ARRAY,
                         GL_EDGE_FLAG_ARRAY, GL_SECONDARY_COLOR_ARRAY, GL_FOG_COORD_ARRAY})
        glDisableClientState(array);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, kept.GetPositions().data());
    glMatrixMode(GL_MODELVIEW);
    const auto& runs = kept.GetRuns();
    for (size_t r = 0; r < runs.size(); ++r)
    {
        const CKeptShadowVolumes::Ranges& up = kept.GetUp(r);
        const CKeptShadowVolumes::Ranges& down = kept.GetDown(r);
        if (up.firsts.empty() && down.firsts.empty())
            continue;
        // The matrices one by one, as the walk multiplied them in.
        const bool bPush = !runs[r].transforms.empty();
        if (bPush)
            glPushMatrix();
        double matrix[16];
        // Each glMultMatrixd multiplies from the right, so the last transform in the list is
        // applied to the corners first.
        for (const auto& transform : runs[r].transforms)
            glMultMatrixd(transform.GetMatrix(matrix));
        DrawRanges(up, GL_INCR_WRAP);
        DrawRanges(down, GL_DECR_WRAP);
        if (bPush)
            glPopMatrix();
    }
    glPopClientAttrib();
    if (buffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
}
