#include "view/shaderwarmup.h"

#include <GL/gl.h>

#include <memory>
#include <new>
#include <string>
#include <utility>

#include "platform/gl/glcontext.h"

namespace
{

// Read at some 80 MB a second, a file this large keeps the reader busy for about as long as the
// warm-up takes on a cold cache (100-250 ms here).
constexpr std::uintmax_t kLeastWarmedModelBytes = 8u * 1024 * 1024;

// The draws below repeat in raw GL the states the engine's shaders draw a picture with: the engine's
// own road would need its render engine and a model on this thread, beside the read on the other. The
// warm-up's test holds the two to the same states, draw by draw.

// A triangle facing the eye, in the layout the engine draws the corners of a face group of
// axis-aligned faces without a texture from memory: position and normal interleaved, the normal in
// signed bytes, 16 bytes a corner, named by 16-bit indices.
struct Corner
{
    GLfloat position[3];
    GLbyte normal[4];
};
static_assert(sizeof(Corner) == 16);
constexpr Corner kTriangle[3] = {{{-1.0f, -1.0f, 0.0f}, {0, 0, 127, 0}},
                                 {{1.0f, -1.0f, 0.0f}, {0, 0, 127, 0}},
                                 {{-1.0f, 1.0f, 0.0f}, {0, 0, 127, 0}}};
constexpr GLushort kTriangleCorners[3] = {0, 1, 2};
// Edges' segments, positions only, named by 16-bit indices, as a picture's edge lines are drawn: the
// thin edges' and the profiles'.
constexpr GLfloat kEdgeSegment[2][3] = {{-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
constexpr GLfloat kProfileSegment[2][3] = {{-1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}};
constexpr GLushort kSegmentEnds[2] = {0, 1};

// What every draw of a picture shares: the engine's state defaults (no dithering), the depth test,
// and the model's light, a directional one at the eye.
void SetCommonStates()
{
    glDisable(GL_DITHER);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_LIGHT0);
    const GLfloat towardsEye[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, towardsEye);
}

// A face group's two sides: back faces first, then front faces, through the two-sided light model,
// with the polygon offset that keeps faces behind their edges.
void DrawFaceSides()
{
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_OFFSET_POINT);
    glPolygonOffset(1.0f, 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Corner), kTriangle[0].position);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_BYTE, sizeof(Corner), kTriangle[0].normal);
    for (GLenum culled : {GL_FRONT, GL_BACK})
    {
        glCullFace(culled);
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, kTriangleCorners);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_POLYGON_OFFSET_POINT);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.0f, 0.0f);
    glDisable(GL_CULL_FACE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glDisable(GL_LIGHTING);
}

// The edges: unlit lines in the current colour, thin ones and the wider profiles, each through indices
// of its own.
void DrawEdgeLines()
{
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    for (const auto& [segment, width] : {std::pair{kEdgeSegment, 1.0f}, std::pair{kProfileSegment, 3.0f}})
    {
        glVertexPointer(3, GL_FLOAT, sizeof(segment[0]), segment[0]);
        glLineWidth(width);
        glDrawElements(GL_LINES, 2, GL_UNSIGNED_SHORT, kSegmentEnds);
    }
    glLineWidth(1.0f);
}

} // namespace

bool WorthWarmingUpPictureShaders(std::uintmax_t modelFileBytes)
{
    return modelFileBytes >= kLeastWarmedModelBytes;
}

void WarmUpPictureShaders(const std::atomic<bool>& stop)
{
    try
    {
        // The format an off-screen picture's context is made with: the shaders' code depends on it.
        platform::gl::SurfaceFormat format;
        format.colorBits = 24;
        format.alphaBits = 8;
        format.depthBits = 24;
        format.stencilBits = 8;
        std::string why;
        std::unique_ptr<platform::gl::Context> context = platform::gl::Context::create(format, &why);
        if (!context)
            return;
        std::unique_ptr<platform::gl::Pbuffer> pbuffer = context->createPbuffer(16, 16, &why);
        if (!pbuffer || !context->makeCurrent(pbuffer.get()))
            return;
        SetCommonStates();
        // After some draws from arrays pointed at anew (from a picture's second tile on), the driver
        // reads a face group's interleaved arrays another way, with code of its own: the passes are
        // drawn as three tiles draw them, so that the code of both ways is in the cache.
        for (int tile = 0; tile < 3 && !stop; ++tile)
        {
            DrawFaceSides();
            if (!stop)
                DrawEdgeLines();
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        // The code is compiled as the draws run; the cache keeps it once they are done.
        glFinish();
        context->doneCurrent();
    }
    catch (const std::bad_alloc&)
    {
        // Nothing is lost: the picture compiles what it needs itself.
    }
}
