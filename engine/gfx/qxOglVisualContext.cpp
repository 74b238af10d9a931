/*
 * Draws with OpenGL's fixed functions and ARB programs from a recorded state. A setter writes its
 * value into _state and sends it when the context can be made current, so values set before
 * realize are kept; realize makes the context and its drawable, and sendState then sends what was
 * recorded. Textures, render lists, programs and destinations are integers looked up in the
 * context's own tables. A draw ends in drawRange, which checks the vertices it will read, has
 * bindArrays point OpenGL at memory or at a buffer object, draws, and has unbindArrays undo the
 * bindings.
 */
#include "engine/gfx/qxOglVisualContext.h"

// Must be defined before the headers below are read: glext.h declares the prototypes of the later
// functions only then.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxSmartPointer.h"
#include "engine/gfx/qxArrayBuffers.h"
#include "engine/gfx/qxCustomState.h"
#include "engine/gfx/qxGfxRegister.h"
#include "engine/gfx/qxGfxState.h"
#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxPointSpriteExt.h"
#include "engine/gfx/qxVertexArray.h"
#include "platform/gl/glcontext.h"

namespace Qon::Gfx
{

QX_IMPLEMENT_GFX_CLASS(qxOglVisualContext, qxVisualContext, nullptr, nullptr, nullptr)

namespace
{

// Largest side accepted for a texture or a render destination, tested before any of them is
// created.
constexpr int kMaxSide = 16384;
// Vertices of one slice of a large draw from memory: whole triangles and whole lines.
constexpr unsigned int kSliceVertices = 49152;

// ---- From the library's enumerations to OpenGL's

template <size_t N> bool inTable(const GLenum (&)[N], int value)
{
    // N is the length of the table itself. Setters test a value here before recording it, which
    // lets the send functions index the tables without another check.
    return value >= 0 && value < (int)N;
}

// These tables are indexed by the library's enumeration values, so the order of entries carries
// the meaning and differs between tables: 1 is GL_LESS here but GL_ALWAYS among the depth
// functions.
const GLenum kAlphaFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_ALWAYS, GL_GEQUAL};
const GLenum kDepthFunctions[] = {GL_NEVER,  GL_ALWAYS,  GL_EQUAL,  GL_LESS,
                                  GL_LEQUAL, GL_GREATER, GL_GEQUAL, GL_NOTEQUAL};
const GLenum kStencilFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOperations[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                     GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kBlendFunctions[] = {GL_ZERO,
                                  GL_ONE,
                                  GL_SRC_COLOR,
                                  GL_ONE_MINUS_SRC_COLOR,
                                  GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA,
                                  GL_DST_ALPHA,
                                  GL_ONE_MINUS_DST_ALPHA,
                                  GL_DST_COLOR,
                                  GL_ONE_MINUS_DST_COLOR,
                                  GL_SRC_ALPHA_SATURATE};
const GLenum kCullModes[] = {GL_BACK, GL_FRONT, GL_FRONT_AND_BACK};
const GLenum kWindings[] = {GL_CW, GL_CCW};
// GL_NONE only holds the first place: sendRaster turns the scissor test on or off by comparing
// with the rectangle type and does not read the table.
const GLenum kScissorTypes[] = {GL_NONE, GL_SCISSOR_TEST};
const GLenum kPolygonModes[] = {GL_FILL, GL_LINE, GL_POINT};
const GLenum kShadeModels[] = {GL_FLAT, GL_SMOOTH};
const GLenum kFogModes[] = {GL_EXP, GL_EXP2, GL_LINEAR};
const GLenum kColorMaterials[] = {GL_NONE,    GL_EMISSION, GL_AMBIENT,
                                  GL_DIFFUSE, GL_SPECULAR, GL_AMBIENT_AND_DIFFUSE};
const GLenum kWraps[] = {GL_CLAMP, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT};
const GLenum kFilters[] = {GL_NEAREST,
                           GL_LINEAR,
                           GL_NEAREST_MIPMAP_NEAREST,
                           GL_LINEAR_MIPMAP_NEAREST,
                           GL_NEAREST_MIPMAP_LINEAR,
                           GL_LINEAR_MIPMAP_LINEAR};
// GL_NONE fills the place of a value with no texture environment mode. setTextureStageFunc refuses
// it, so it does not reach glTexEnvi.
const GLenum kTexEnvModes[] = {GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND, GL_ADD, GL_NONE, GL_COMBINE};
const GLenum kCombinerFunctions[] = {GL_REPLACE,     GL_MODULATE, GL_ADD,      GL_ADD_SIGNED,
                                     GL_INTERPOLATE, GL_SUBTRACT, GL_DOT3_RGB, GL_DOT3_RGBA};
const GLenum kCombinerArguments[] = {GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR, GL_PREVIOUS};
// The low bit of a position means one minus and the second bit means alpha. sendTextureUnit uses
// this to turn a colour operand into its alpha counterpart.
const GLenum kCombinerOperands[] = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA};
const GLenum kDrawModes[] = {GL_POINTS,    GL_LINES,          GL_LINE_STRIP,
                             GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
// The modes whose primitives have lengths of their own, for drawMultiple. The numbering is
// separate from kDrawModes: 0 is a line strip here and points there.
const GLenum kMultipleModes[] = {GL_LINE_STRIP, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
// The order in which setTextureSourceCubeEnvMap takes its six images: negative before positive on
// each axis.
const GLenum kCubeFaces[] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
                             GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
                             GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_Z};

// `internal` is how OpenGL stores the texels; `format` and `type` describe pixels in memory, for
// uploads and for reading back.
struct PixelFormat
{
    GLint internal;
    GLenum format;
    GLenum type;
};

// Per QX_GFX_TEXTURE_FORMAT.
const PixelFormat kPixelFormats[] = {
    {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
};

bool validPixelFormat(int format)
{
    // Taken from the table's length, so a format is valid exactly when it has a row.
    return format >= 0 && format < (int)(sizeof kPixelFormats / sizeof kPixelFormats[0]);
}

void setGLState(GLenum cap, bool enabled)
{
    if (enabled)
        glEnable(cap);
    else
        glDisable(cap);
}

void glColorOf(const Math::qxVec4f& c, GLfloat out[4])
{
    out[0] = c.x, out[1] = c.y, out[2] = c.z, out[3] = c.w;
}

// Vertices of `count` primitives of a drawing type.
unsigned long long verticesFor(int type, unsigned int count)
{
    // Widened first so that a huge count does not wrap: 4294967295 triangles come to 12884901885
    // vertices, which draw then refuses.
    const unsigned long long n = count;
    switch (type)
    {
    case QX_GFX_DRAW_POINTS:
        return n;
    case QX_GFX_DRAW_LINES:
        return 2 * n;
    case QX_GFX_DRAW_LINE_STRIP:
        return n + 1;
    case QX_GFX_DRAW_TRIANGLES:
        return 3 * n;
    case QX_GFX_DRAW_TRIANGLE_STRIP:
    case QX_GFX_DRAW_TRIANGLE_FAN:
        return n + 2;
    }
    // An unknown type has no vertices.
    return 0;
}

// Binds a texture to unit 0 for the lifetime of the object and restores unit 0's binding after.
class ScopedTexture
{
public:
    ScopedTexture(GLenum target, GLuint name) : _target(target)
    {
        // Leaves unit 0 active, the state in which the other functions here leave OpenGL too; code
        // that selects another unit puts unit 0 back.
        glActiveTexture(GL_TEXTURE0);
        // A unit has a separate binding per target, so the one saved must be of the target bound
        // here.
        glGetIntegerv(target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D,
                      &_previous);
        glBindTexture(target, name);
    }
    // Restores on the active unit, so unit 0 must still be the active one when the object goes out
    // of scope.
    ~ScopedTexture() { glBindTexture(_target, (GLuint)_previous); }

private:
    GLenum _target;
    GLint _previous = 0;
};

// ---- Sending recorded state to OpenGL, one group at a time

// A stipple's repeat in the drawable's pixels: whole pixels, as OpenGL takes it, 1 to 256.
GLint StippleRepeat(int factor, float density)
{
    // A factor below 1 counts as 1. Rounding comes after the density: factor 3 at density 1.5 is
    // 4.5, rounded to 5.
    const long repeat = std::lround(static_cast<double>(std::max(factor, 1)) * density);
    return static_cast<GLint>(std::clamp<long>(repeat, 1, 256));
}

// A polygon stipple of 32 x 32 pixels, a bit of the pattern covering `repeat` pixels each way: the
// enlarged pattern's corner, which is all of it for the patterns that repeat within 32 / repeat.
void sendPolygonStipple(const unsigned char* pattern, float density)
{
    const long repeat = std::clamp<long>(std::lround(density), 1, 32);
    // At one pixel to the point the caller's pattern goes out as it is.
    if (repeat == 1)
    {
        glPolygonStipple(pattern);
        return;
    }
    // 128 bytes are 32 rows of 4, the leftmost pixel in the high bit of each byte. At a repeat of
    // 2, pixel (5, 3) takes pattern bit (2, 1): bit 0x20 of byte 4, written as bit 0x04 of byte
    // 12.
    GLubyte enlarged[128] = {};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const int u = static_cast<int>(x / repeat), v = static_cast<int>(y / repeat);
            if ((pattern[v * 4 + u / 8] & (0x80 >> (u % 8))) != 0)
                enlarged[y * 4 + x / 8] |= static_cast<GLubyte>(0x80 >> (x % 8));
        }
    glPolygonStipple(enlarged);
}

// Widths, repeats and depth slopes are in points; the drawable may have more pixels to the point.
void sendRaster(const qxGfxState& s, float density)
{
    // The whole group goes out for a change of any part of it, so a raster setter need not know
    // which OpenGL calls its value reaches.
    setGLState(GL_ALPHA_TEST, s.alphaTest);
    glAlphaFunc(kAlphaFunctions[s.alphaFunc], s.alphaRef);
    setGLState(GL_BLEND, s.blending);
    glBlendFunc(kBlendFunctions[s.blendSource], kBlendFunctions[s.blendDestination]);
    glColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
    setGLState(GL_CULL_FACE, s.cullFace);
    glCullFace(kCullModes[s.cullFaceMode]);
    glFrontFace(kWindings[s.winding]);
    setGLState(GL_DEPTH_TEST, s.depthTest);
    glDepthFunc(kDepthFunctions[s.depthFunc]);
    glDepthMask(s.depthWrite);
    setGLState(GL_STENCIL_TEST, s.stencilTest);
    glStencilFunc(kStencilFunctions[s.stencilFunc], (GLint)s.stencilRef, s.stencilReadMask);
    glStencilMask(s.stencilWriteMask);
    // OpenGL takes the operations as (stencil fails, depth fails, both pass).
    glStencilOp(kStencilOperations[s.stencilOps[0]], kStencilOperations[s.stencilOps[2]],
                kStencilOperations[s.stencilOps[1]]);
    setGLState(GL_DITHER, s.dither);
    // A width of 1.5 points at a density of 2 is drawn 3 pixels wide.
    glLineWidth(s.lineWidth * density);
    setGLState(GL_LINE_STIPPLE, s.lineStipple);
    glLineStipple(StippleRepeat(s.lineStippleFactor, density), s.lineStipplePattern);
    glPolygonMode(GL_FRONT_AND_BACK, kPolygonModes[s.renderMode]);
    // OpenGL has a switch for each polygon mode; setting all three makes the offset hold whichever
    // render mode is chosen.
    setGLState(GL_POLYGON_OFFSET_FILL, s.polygonOffset);
    setGLState(GL_POLYGON_OFFSET_LINE, s.polygonOffset);
    setGLState(GL_POLYGON_OFFSET_POINT, s.polygonOffset);
    // A slope's offset is counted per pixel: the same depth per point takes as many pixels more.
    glPolygonOffset(s.polygonOffsetSlope * density, s.polygonOffsetConstant);
    setGLState(GL_POLYGON_STIPPLE, s.polygonStipple);
    sendPolygonStipple(s.polygonStipplePattern, density);
    glShadeModel(kShadeModels[s.shadingMode]);
    setGLState(GL_NORMALIZE, s.normalize);
    // Inverted on purpose: with clipping off, depth clamping keeps what lies before the near or
    // beyond the far plane and limits its depth to the range, where clipping would cut it away.
    setGLState(GL_DEPTH_CLAMP, !s.viewportClipping);
    glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
    // The box and the switch are recorded separately, so a region may be set long before the
    // scissor type turns it on.
    setGLState(GL_SCISSOR_TEST, s.scissorType == QX_GFX_SCISSOR_TYPE_RECTANGLE);
}

void sendClipPlane(const qxGfxState& s, int unit)
{
    const Math::qxVec4f& p = s.clipPlanes[unit];
    const GLdouble plane[4] = {p.x, p.y, p.z, p.w};
    // OpenGL carries the plane into eye space with the model-view matrix of this moment. The same
    // four numbers sent under another matrix give another plane, so the time of sending matters.
    glClipPlane(GL_CLIP_PLANE0 + unit, plane);
    setGLState(GL_CLIP_PLANE0 + unit, s.clipPlaneEnabled[unit]);
}

void sendClear(const qxGfxState& s)
{
    Math::qxVec4f c;
    c.unpackColor(s.clearColor, 1);
    glClearColor(c.x, c.y, c.z, c.w);
    // Colour, depth and stencil values only wait here for the next clear; sending them touches no
    // pixel.
    glClearDepth(s.clearDepth);
    glClearStencil((GLint)s.clearStencil);
}

void sendColor(const qxGfxState& s)
{
    // Red is the low byte and alpha the high one: 0x80FF0000 is red 0, green 0, blue 255, alpha
    // 128.
    glColor4ub(s.color & 0xFF, (s.color >> 8) & 0xFF, (s.color >> 16) & 0xFF, s.color >> 24);
}

void sendFog(const qxGfxState& s)
{
    setGLState(GL_FOG, s.fog);
    // Density, start and end are sent whatever the mode: the exponential modes read the density
    // and the linear one the two distances, so a later change of mode finds its values in place.
    glFogi(GL_FOG_MODE, (GLint)kFogModes[s.fogMode]);
    glFogf(GL_FOG_DENSITY, s.fogDensity);
    GLfloat color[4];
    glColorOf(s.fogColor, color);
    glFogfv(GL_FOG_COLOR, color);
    glFogf(GL_FOG_START, s.fogNear);
    glFogf(GL_FOG_END, s.fogFar);
}

void sendLighting(const qxGfxState& s)
{
    setGLState(GL_LIGHTING, s.lighting);
    GLfloat ambient[4];
    glColorOf(s.sceneAmbient, ambient);
    // The scene's ambient light belongs to the light model, not to a single light, so it counts
    // even when every light is off.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

void sendMaterial(const qxGfxState& s)
{
    GLfloat c[4];
    // One array serves the four colours in turn, as glMaterialfv copies the values before it
    // returns.
    glColorOf(s.materialAmbient, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
    glColorOf(s.materialDiffuse, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
    glColorOf(s.materialSpecular, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
    glColorOf(s.materialEmission, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
    // OpenGL's range of the specular exponent.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(s.materialShininess, 0.0f, 128.0f));
}

void sendColorMaterial(const qxGfxState& s)
{
    if (s.materialColorMode == QX_GFX_MATERIAL_COMPONENT_NONE)
    {
        // OpenGL has no tracking mode for none, so tracking is switched off instead and the
        // material keeps its own colours.
        glDisable(GL_COLOR_MATERIAL);
        return;
    }
    // The component is chosen before tracking is enabled. Enabling copies the current colour into
    // the tracked component at once, and in the other order that would be the component tracked
    // before.
    glColorMaterial(GL_FRONT_AND_BACK, kColorMaterials[s.materialColorMode]);
    glEnable(GL_COLOR_MATERIAL);
}

// The placement of a light: a directional light shines along its direction, so OpenGL's
// position at infinity points the other way.
void sendLightPlacement(const qxGfxLightParameters& l, GLenum light)
{
    if (l.type == QX_GFX_LIGHT_TYPE_DIRECTIONAL)
    {
        // Zero in the fourth element puts the light at infinity. Light falling straight down,
        // direction (0, -1, 0), becomes the position (0, 1, 0, 0) overhead.
        const GLfloat towards[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
        glLightfv(light, GL_POSITION, towards);
        return;
    }
    // Like clip planes, positions and directions are carried into eye space with the model-view
    // matrix current at the call, so a light is placed by the matrix in force when it is set.
    const GLfloat position[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
    glLightfv(light, GL_POSITION, position);
    // Sent for point lights as well; it does nothing there, because sendLightSpot gives them a
    // cut-off of 180 degrees.
    const GLfloat direction[3] = {l.direction.x, l.direction.y, l.direction.z};
    glLightfv(light, GL_SPOT_DIRECTION, direction);
}

void sendLightSpot(const qxGfxLightParameters& l, GLenum light)
{
    // OpenGL takes cut-off angles of 0 to 90 degrees, or 180 for no cone.
    float cutoff =
        l.type == QX_GFX_LIGHT_TYPE_SPOT && l.cutoff >= 0.0f && l.cutoff <= 90.0f ? l.cutoff : 180.0f;
    glLightf(light, GL_SPOT_CUTOFF, cutoff);
    // OpenGL refuses an exponent outside 0 to 128 and would keep the old one, so the value is
    // clamped.
    glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
}

void sendLightAttenuation(const qxGfxLightParameters& l, GLenum light)
{
    // A negative factor is an OpenGL error that would leave the former value in place; it counts
    // as 0 instead.
    glLightf(light, GL_CONSTANT_ATTENUATION, std::max(l.attenuation.x, 0.0f));
    glLightf(light, GL_LINEAR_ATTENUATION, std::max(l.attenuation.y, 0.0f));
    glLightf(light, GL_QUADRATIC_ATTENUATION, std::max(l.attenuation.z, 0.0f));
}

void sendLightColors(const qxGfxLightParameters& l, GLenum light)
{
    // The three colours go together, whichever of them a setter changed.
    GLfloat c[4];
    glColorOf(l.ambient, c);
    glLightfv(light, GL_AMBIENT, c);
    glColorOf(l.diffuse, c);
    glLightfv(light, GL_DIFFUSE, c);
    glColorOf(l.specular, c);
    glLightfv(light, GL_SPECULAR, c);
}

void sendWholeLight(const qxGfxState& s, int index)
{
    const qxGfxLightParameters& l = s.lights[index];
    const GLenum light = GL_LIGHT0 + index;
    // For a slot not in use only the disable below is sent; createLight sends the values once the
    // slot is taken.
    if (l.inUse)
    {
        sendLightColors(l, light);
        sendLightPlacement(l, light);
        sendLightSpot(l, light);
        sendLightAttenuation(l, light);
    }
    setGLState(light, l.inUse && l.enabled);
}

} // namespace

// ---- The context's own data

struct qxGfxDestination
{
    // The type decides what a destination owns: a surface has a pbuffer; the others have a
    // framebuffer with a depth and stencil renderbuffer, joined by a colour renderbuffer for an
    // off-screen destination or by a texture for a texture destination.
    qxRenderDestinationFormat format;
    int status = QX_GFX_RENDERDESTINATION_STATUS_PENDING;
    std::unique_ptr<platform::gl::Pbuffer> pbuffer;
    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;
    // The attached texture, -1 for none. It belongs to the texture table, not to the destination,
    // and deleteTexture resets this when the texture goes.
    int texture = -1;
    platform::gl::SurfaceBits bits;
};

// What the context keeps besides the recorded _state. It exists from userConstruct on, while
// `context` stays null until realize succeeds, and that null is what tells the other methods to
// record only.
struct qxOglContextData
{
    void* view = nullptr;
    void* window = nullptr;
    void* nativeContext = nullptr;
    std::unique_ptr<platform::gl::Context> context;
    // The drawable when no surface destination was described before realisation.
    std::unique_ptr<platform::gl::Pbuffer> fallback;
    // Ordered by id, so realize takes the surface described first as the primary one. Entries of a
    // map stay where they are when others are added, so references to them hold.
    std::map<int, qxGfxDestination> destinations;
    // Counts up and is not set back, so an id is not given out twice. 0 is left free for the
    // fallback drawable.
    int nextDestination = 1;
    int primary = 0; // the primary surface destination, 0 for the fallback drawable
    int current = 0; // the destination drawing goes to
    // Tells a viewport chosen by the caller from the initial one, which realize may replace by the
    // size of the drawable.
    bool viewportSet = false;
    bool scissorSet = false;
    bool anisotropy = false;
    // The keys are OpenGL's own texture names, so no translation is needed before a call.
    std::map<int, qxGfxTextureInfo> textures;
    std::set<int> renderLists;
    // The list being recorded, or -1. While it is set, draws read from memory and do not fill
    // buffer objects.
    int recording = -1;
    // Set when the draws to come are the last of their arrays, so that arrayBuffer makes no new
    // copies.
    bool finalDraws = false;
    // The indices (or vertices, without indices) the draw in progress reads: [drawnFirst, drawnEnd).
    unsigned long long drawnFirst = 0;
    unsigned long long drawnEnd = 0;
    // Smart pointers keep the chosen arrays alive between the call that sets them and the draws
    // that read them.
    qxSmartPointer<qxVertexArray> vertices;
    qxSmartPointer<qxIndexArray> indices;
    qxSmartPointer<qxPrimLengthArray> lengths;
    qxSmartPointer<qxPointSpriteExt> pointSprites;
    // Both tables are indexed by programSlot. A selected value of -1 means that no program is on
    // for that target.
    std::set<int> programs[2]; // vertex, fragment
    int selectedProgram[2] = {-1, -1};
    // Positions and normals blended on the CPU for the draw in progress (no vertex-blend extension).
    std::vector<float> blendedPositions, blendedNormals;
    // The two-sided light model as it was before a draw of reversed normals turned it on.
    int twoSidedBefore = -1;
    // Vertices drawn from memory since the renderer last finished its draws (see drawRange).
    unsigned long long unfinishedVertices = 0;
    // The index array of the last indexed draw from memory, and where that draw ended in it.
    const qxIndexArray* slicedIndices = nullptr;
    unsigned long long slicedEnd = 0;
    // The last slice of draws from memory sent to the renderer, until the next one is sent.
    GLsync sliceSent = nullptr;
    // The buffer objects of the vertex arrays drawn here give their names back through this.
    std::shared_ptr<qxBufferOwner> buffers = std::make_shared<qxBufferOwner>();
};

namespace
{

// A slice that takes longer than this to rasterise no longer holds back the next one.
constexpr GLuint64 kSliceWaitNanoseconds = 2000000000ull;

// Ends a slice of draws from memory (see drawRange) and sends it to the renderer. The software
// renderer bins each slice it is sent into a scene and rasterises the scenes on threads of its own,
// making a new scene, which it keeps, whenever all it has are still waiting: on a busy machine those
// threads fall behind and the scenes pile up with every triangle binned in them (a 300,000-face
// picture took 12-20 MB more, the more the busier the machine). Waiting for the slice before
// this one first keeps two in hand, one rasterised while the next is binned.
void sendSlice(qxOglContextData& data)
{
    if (data.sliceSent)
    {
        // The answer is not looked at: whether the earlier slice is done or two seconds have
        // passed, drawing goes on and its fence is dropped.
        glClientWaitSync(data.sliceSent, GL_SYNC_FLUSH_COMMANDS_BIT, kSliceWaitNanoseconds);
        glDeleteSync(data.sliceSent);
    }
    // The new fence stands behind the draws issued so far. The flush after it matters: a fence
    // still waiting in the command queue would not be signalled, and the next wait could run to
    // its limit.
    data.sliceSent = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
}

} // namespace

void qxOglVisualContext::userConstruct()
{
    qxVisualContext::userConstruct();
    // Made here and not in realize, because setters and destination calls read it while there is
    // still no OpenGL context.
    _data = new qxOglContextData();
}

void qxOglVisualContext::userDestruct()
{
    if (_data)
    {
        // The arrays' buffers go with the OpenGL context.
        _data->buffers->close();
        // Deleting names needs a current context. If it cannot be made current the names are left
        // to go with the context itself.
        if (_data->context && ensureCurrent())
        {
            if (_data->sliceSent)
                glDeleteSync(_data->sliceSent);
            for (auto& [id, texture] : _data->textures)
            {
                GLuint name = (GLuint)id;
                glDeleteTextures(1, &name);
            }
            for (int list : _data->renderLists)
                glDeleteLists((GLuint)list, 1);
            // Only the surfaces are released in this loop; the entries stay in the map, so
            // iterating over it remains valid.
            for (auto& [id, destination] : _data->destinations)
                releaseDestinationSurface(id);
            _data->context->doneCurrent();
        }
        delete _data;
        // Nulled before the base class is taken down, since ensureCurrent answers false on a null
        // pointer.
        _data = nullptr;
    }
    qxVisualContext::userDestruct();
}

bool qxOglVisualContext::ensureCurrent()
{
    // False before realize. This is the test that makes a setter called early record its value and
    // send nothing.
    if (!_data || !_data->context)
        return false;
    if (_data->context->isCurrent())
        return true;
    // Picks the drawable in order: the current destination's pbuffer, then the primary one's, then
    // the fallback. A framebuffer destination has no pbuffer and so takes the second or third; its
    // framebuffer binding belongs to the context and is still in place.
    auto found = _data->destinations.find(_data->current);
    platform::gl::Pbuffer* drawable = _data->fallback.get();
    if (found != _data->destinations.end() && found->second.pbuffer)
        drawable = found->second.pbuffer.get();
    else if (_data->destinations.count(_data->primary) && _data->destinations[_data->primary].pbuffer)
        drawable = _data->destinations[_data->primary].pbuffer.get();
    if (!_data->context->makeCurrent(drawable))
        return false;
    s_current = this;
    return true;
}

// ---- ARB programs

namespace
{
int programSlot(GLenum target)
{
    // Anything but the vertex target counts as fragment, which suffices as the callers pass just
    // these two.
    return target == GL_VERTEX_PROGRAM_ARB ? 0 : 1;
}

// The extension's entry points come from the platform's loader: the GL library exports core
// functions only.
struct ArbProgramFunctions
{
    PFNGLGENPROGRAMSARBPROC gen = nullptr;
    PFNGLDELETEPROGRAMSARBPROC remove = nullptr;
    PFNGLBINDPROGRAMARBPROC bind = nullptr;
    PFNGLPROGRAMSTRINGARBPROC string = nullptr;
    PFNGLPROGRAMENVPARAMETER4FVARBPROC env = nullptr;
    bool loaded = false;

    bool load()
    {
        if (!loaded)
        {
            // Set before the lookups, so entry points that are missing are not searched for again
            // at every call.
            loaded = true;
            gen = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(platform::gl::procAddress("glGenProgramsARB"));
            remove = reinterpret_cast<PFNGLDELETEPROGRAMSARBPROC>(
                platform::gl::procAddress("glDeleteProgramsARB"));
            bind = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(platform::gl::procAddress("glBindProgramARB"));
            string =
                reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(platform::gl::procAddress("glProgramStringARB"));
            env = reinterpret_cast<PFNGLPROGRAMENVPARAMETER4FVARBPROC>(
                platform::gl::procAddress("glProgramEnvParameter4fvARB"));
        }
        // All five or none: a caller may use any of them after a true answer.
        return gen && remove && bind && string && env;
    }
};
// One table for the process, filled by the first context that needs it.
ArbProgramFunctions arbPrograms;
} // namespace

int qxOglVisualContext::createProgram(unsigned int target, const char* header, const char* text)
{
    // The header is compared before anything else, so a text of the wrong kind is refused without
    // touching OpenGL.
    if (!text || std::strncmp(text, header, std::strlen(header)) != 0 || !ensureCurrent() ||
        !arbPrograms.load())
        return -1;
    // Errors left by earlier calls are read away, so that the one read below comes from loading
    // this program.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLuint name = 0;
    arbPrograms.gen(1, &name);
    // A program is loaded through the binding, which replaces the one in use; the selected program
    // is bound again further down, so creating a program does not change what is drawn with.
    arbPrograms.bind(target, name);
    arbPrograms.string(target, GL_PROGRAM_FORMAT_ASCII_ARB, (GLsizei)std::strlen(text), text);
    GLenum error = glGetError();
    GLint position = -1;
    // Stays -1 for a text that was accepted, otherwise it is the offset of the first error. Both
    // signs of failure are tested.
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const int slot = programSlot(target);
    int selected = _data->selectedProgram[slot];
    arbPrograms.bind(target, selected >= 0 ? (GLuint)selected : 0);
    if (error != GL_NO_ERROR || position != -1)
    {
        // Read before the name is removed, while the message still belongs to this attempt.
        const GLubyte* message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        Core::qxReportHandler::report(
            Core::qxReportHandler::kError, "program does not compile (GL error 0x%x at %d): %s\n",
            (unsigned int)error, (int)position, message ? (const char*)message : "");
        arbPrograms.remove(1, &name);
        return -1;
    }
    // Only a program that loaded enters the table, and selectProgram accepts nothing else.
    _data->programs[slot].insert((int)name);
    return (int)name;
}

void qxOglVisualContext::releaseProgram(unsigned int target, int program)
{
    const int slot = programSlot(target);
    // A name not in this target's table is ignored, so releasing one twice, or through the wrong
    // target, does nothing.
    if (!_data->programs[slot].erase(program))
        return;
    // A program in use is switched off before its name is deleted. As it has left the table
    // already, it cannot be selected again meanwhile.
    if (_data->selectedProgram[slot] == program)
        selectProgram(target, -1);
    if (ensureCurrent() && arbPrograms.load())
    {
        GLuint name = (GLuint)program;
        arbPrograms.remove(1, &name);
    }
}

void qxOglVisualContext::selectProgram(unsigned int target, int program)
{
    const int slot = programSlot(target);
    // An unknown name turns the target off, the same as -1.
    if (!_data->programs[slot].count(program))
        program = -1;
    _data->selectedProgram[slot] = program;
    if (!ensureCurrent() || !arbPrograms.load())
        return;
    if (program < 0)
    {
        // Fixed-function processing takes over again for this target once it is disabled.
        glDisable(target);
        arbPrograms.bind(target, 0);
        return;
    }
    arbPrograms.bind(target, (GLuint)program);
    // Binding alone has no effect on drawing: the target must be enabled too.
    glEnable(target);
}

void qxOglVisualContext::uploadProgramParameters()
{
    // With no program selected nothing would read the parameters, so draws of the fixed functions
    // skip the whole walk.
    if ((_data->selectedProgram[0] < 0 && _data->selectedProgram[1] < 0) || !arbPrograms.load())
        return;
    const GLenum targets[2] = {GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB};
    auto upload = [&](GLuint index, const float* v)
    {
        // Both targets get the same value at the same number, so a vertex and a fragment program
        // can share one numbering.
        for (GLenum target : targets)
            arbPrograms.env(target, index, v);
    };
    for (const auto& [handle, table] : _state->customStates)
    {
        (void)handle;
        // Each known table has its own range of parameters: floats 0 to 31, vectors 32 to 127,
        // matrices 128 to 255 at four to a matrix. Entries beyond the limit are not sent, which
        // keeps the ranges apart, and tables under another root are passed over.
        int base, limit;
        if (table.root == "generic.floats")
            base = 0, limit = 32;
        else if (table.root == "generic.vectors")
            base = 32, limit = 96;
        else if (table.root == "generic.matrices")
            base = 128, limit = 32;
        else
            continue;
        for (int i = 0; i < (int)table.states.size() && i < limit; ++i)
        {
            Core::qxObject* state = table.states[i];
            // An empty place keeps its number, so the states after it do not move; the parameter
            // holds what was sent last.
            if (!state)
                continue;
            if (state->isOfType(qxCustomVectorState::_Meta))
            {
                const Math::qxVec4f& v = static_cast<qxCustomVectorState*>(state)->getValue();
                const float value[4] = {v.x, v.y, v.z, v.w};
                upload((GLuint)(base + i), value);
            }
            else if (state->isOfType(qxCustomMatrixState::_Meta))
            {
                const Math::qxMatrix44f& m = static_cast<qxCustomMatrixState*>(state)->getValue();
                // A matrix takes four parameters, one to a row: state 2 fills 136 to 139, as 128 +
                // 4 * 2 + r.
                for (int r = 0; r < 4; ++r)
                    upload((GLuint)(base + 4 * i + r), m.m + 4 * r);
            }
        }
    }
}

int qxOglVisualContext::createVertexProgram(const char* text, Core::qxObject*, Core::qxObject*,
                                            const char* entryPoint, const char* profile, Core::qxObject*)
{
    trace("createVertexProgram", entryPoint, profile);
    // Entry point and profile are traced and not used, since an assembly program of this kind has
    // neither. The header is what createProgram insists on.
    return createProgram(GL_VERTEX_PROGRAM_ARB, "!!ARBvp1.0", text);
}

void qxOglVisualContext::releaseVertexProgram(int program)
{
    trace("releaseVertexProgram", program);
    releaseProgram(GL_VERTEX_PROGRAM_ARB, program);
}

int qxOglVisualContext::createPixelProgram(const char* text, Core::qxObject*, Core::qxObject*,
                                           const char* entryPoint, const char* profile, Core::qxObject*)
{
    trace("createPixelProgram", entryPoint, profile);
    return createProgram(GL_FRAGMENT_PROGRAM_ARB, "!!ARBfp1.0", text);
}

void qxOglVisualContext::releasePixelProgram(int program)
{
    trace("releasePixelProgram", program);
    releaseProgram(GL_FRAGMENT_PROGRAM_ARB, program);
}

void qxOglVisualContext::setPixelProgram(int program)
{
    trace("setPixelProgram", program);
    selectProgram(GL_FRAGMENT_PROGRAM_ARB, program);
}

void qxOglVisualContext::setVertexShader_OGL(int program)
{
    trace("setVertexShader_OGL", program);
    selectProgram(GL_VERTEX_PROGRAM_ARB, program);
}

unsigned int qxOglVisualContext::getGLTexture(int texture) const
{
    // The library's number is the OpenGL name; an unknown one gives 0, OpenGL's name for no
    // texture.
    return _data->textures.count(texture) ? (unsigned int)texture : 0u;
}

// ---- Binding and life

void qxOglVisualContext::attachView(void* view)
{
    trace("attachView", (const void*)view);
    _data->view = view;
}

void qxOglVisualContext::attachWindow(void* window)
{
    trace("attachWindow", (const void*)window);
    _data->window = window;
}

void qxOglVisualContext::attachContext(void* glContext)
{
    trace("attachContext", (const void*)glContext);
    _data->nativeContext = glContext;
}

namespace
{

// Mesa's software renderer shades vertices in runs of a few thousand, each into a block it
// allocates and frees again: a few hundred kilobytes per run. With glibc's starting limits the
// heap is trimmed after every such block, so its pages go back to the system at each free and
// fault in again at the next run, costing several times the drawing itself. glibc raises both limits by
// itself once a larger block is freed, which makes frame times depend on what the process did before; fixing
// them at the first OpenGL context keeps drawing fast from the first frame on.
void keepDrawingMemory()
{
    // A local static is initialised once, even with several threads, so the limits are set at the
    // first call and later calls cost nothing.
    static const bool once = []
    {
        // Blocks below 32 MiB now come from the heap and not from mappings of their own, and the
        // next call lets up to 64 MiB of free memory stay at the heap's top.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)once;
}

} // namespace

bool qxOglVisualContext::isRealized() const
{
    return _data->context != nullptr;
}

qxResult qxOglVisualContext::realize()
{
    trace("realize");
    // A second call changes nothing and counts as success.
    if (_data->context)
        return Qon::kSuccess;
    platform::gl::SurfaceFormat format;
    for (auto& [id, destination] : _data->destinations)
    {
        if (destination.format._type != QX_GFX_RENDERDESTINATION_TYPE_SURFACE)
            continue;
        // The first surface destination, in order of creation, sets the bit counts asked of the
        // context and becomes the primary one. Without one, the format keeps its defaults and a
        // fallback drawable is made below.
        format.colorBits = destination.format._colorBits;
        format.alphaBits = destination.format._alphaBits;
        format.depthBits = destination.format._depthBits;
        format.stencilBits = destination.format._stencilBits;
        _data->primary = id;
        break;
    }
    std::string error;
    // Before the context is created, so that the renderer's first allocations fall under the new
    // limits already.
    keepDrawingMemory();
    _data->context = platform::gl::Context::create(format, &error);
    if (!_data->context)
    {
        trace("realizeFailed", error.c_str());
        // Back to none, so that a later call of realize starts from the beginning.
        _data->primary = 0;
        return Qon::kFailure;
    }
    if (!_data->primary)
    {
        // At least 1 x 1, since a surface size not yet set may be 0.
        _data->fallback =
            _data->context->createPbuffer(std::max(_surface[2], 1), std::max(_surface[3], 1), &error);
        if (!_data->fallback)
        {
            trace("realizeFailed", error.c_str());
            _data->context.reset();
            return Qon::kFailure;
        }
    }
    else if (createDestinationSurface(_data->primary) != Qon::kSuccess)
    {
        _data->context.reset();
        _data->primary = 0;
        return Qon::kFailure;
    }
    // Must come before ensureCurrent, which chooses its drawable by this id.
    _data->current = _data->primary;
    if (!ensureCurrent())
    {
        _data->context.reset();
        return Qon::kFailure;
    }
    // The other destinations wait until now because framebuffers need a current context. A failure
    // among them does not fail realize; it shows in that destination's status.
    for (auto& [id, destination] : _data->destinations)
        if (id != _data->primary)
            createDestinationSurface(id);

    // The viewport and scissor box start as the whole drawable, as OpenGL starts them.
    int width = 0, height = 0;
    // Asked for the primary id, which is 0 when the fallback drawable is in use; both cases give a
    // size.
    getRenderDestinationSize(_data->primary, &width, &height);
    if (!_data->viewportSet)
        _state->viewport[2] = width, _state->viewport[3] = height;
    if (!_data->scissorSet)
        _state->scissor[2] = width, _state->scissor[3] = height;

    // Extensions are listed one by one, the form that works in contexts of any profile from OpenGL
    // 3.0 on. Without anisotropy the flag stays false and sendTextureParameters leaves that
    // parameter out.
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i)
    {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, (GLuint)i));
        if (name && (!std::strcmp(name, "GL_EXT_texture_filter_anisotropic") ||
                     !std::strcmp(name, "GL_ARB_texture_filter_anisotropic")))
            _data->anisotropy = true;
    }
    // Image rows are tightly packed. With OpenGL's default of 4, a row of three RGB pixels, 9
    // bytes, would be read as 12 and the picture would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Sends what setters recorded before there was a context, including the viewport and scissor
    // just filled in.
    sendState();
    s_current = this;
    return Qon::kSuccess;
}

qxResult qxOglVisualContext::makeCurrent()
{
    trace("makeCurrent");
    if (!ensureCurrent())
        return Qon::kFailure;
    s_current = this;
    return Qon::kSuccess;
}

Core::qxObject* qxOglVisualContext::getExtension(const char* name)
{
    trace("getExtension", name);
    // Names are compared exactly; the point sprite extension is the one offered here, and others
    // get null.
    if (!name || std::strcmp(name, "qxPointSpriteExt") != 0)
        return nullptr;
    // Made on the first request and kept, so later requests get the same object.
    if (!_data->pointSprites)
    {
        _data->pointSprites.adopt(qxPointSpriteExt::_instantiateFromPool(getMemoryPool()));
        if (_data->pointSprites)
            _data->pointSprites->setVisualContext(this);
    }
    return _data->pointSprites.get();
}

int qxOglVisualContext::getCapability(int code) const
{
    // Answers a count where the capability has one, 1 for a feature that is simply there, and 0
    // for an unknown code.
    switch (code)
    {
    case QX_GFX_CAPABILITY_TEXTURE_UNITS:
        return kGfxTextureUnits;
    case QX_GFX_CAPABILITY_VERTEX_BLEND_MATRICES:
        return kGfxBlendMatrices;
    case QX_GFX_CAPABILITY_RENDER_DESTINATIONS:
    case QX_GFX_CAPABILITY_DOT3_COMBINE:
    case QX_GFX_CAPABILITY_CUBE_MAPS:
    case QX_GFX_CAPABILITY_VERTEX_DATA_UNITS:
        return 1;
    case QX_GFX_CAPABILITY_CLIP_PLANES:
        return kGfxClipPlanes;
    }
    return 0;
}

void qxOglVisualContext::sendState()
{
    const qxGfxState& s = *_state;
    sendRaster(s, _pixelDensity);
    for (int u = 0; u < kGfxClipPlanes; ++u)
        sendClipPlane(s, u);
    sendClear(s);
    sendColor(s);
    sendFog(s);
    sendLighting(s);
    sendMaterial(s);
    sendColorMaterial(s);
    // Light placements go through the model-view matrix, so it is the identity while they are
    // sent: recorded positions and directions are then taken as eye coordinates. The recorded
    // matrix follows with the stacks below.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (int l = 0; l < kGfxLights; ++l)
        sendWholeLight(s, l);
    for (int u = 0; u < kGfxTextureUnits; ++u)
        sendTextureUnit(u);
    // After the lights, as this replaces the identity they were sent under.
    for (int stack = 0; stack < kGfxMatrixStacks; ++stack)
        sendMatrix(stack);
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    glDepthRange(s.depthRange[0], s.depthRange[1]);
}

void qxOglVisualContext::sendMatrix(int stack)
{
    if (stack >= QX_GFX_MATRIX_STACK_BLEND0)
        return; // blend matrices have no fixed-function counterpart: the context only keeps them
    // The stacks live in _state, and OpenGL holds just the top of each, so its own limited matrix
    // stacks are not used up.
    const Math::qxMatrix44f& top = _state->matrices[stack].back();
    if (stack >= QX_GFX_MATRIX_STACK_TEXTURE0)
    {
        // Texture matrices belong to a unit, so the unit is selected first and unit 0 put back
        // afterwards.
        const int unit = stack - QX_GFX_MATRIX_STACK_TEXTURE0;
        glActiveTexture(GL_TEXTURE0 + unit);
        glMatrixMode(GL_TEXTURE);
        // A unit whose texture matrix is off uses the identity.
        if (_state->units[unit].matrixEnabled)
            glLoadMatrixf(top.m);
        else
            glLoadIdentity();
        glActiveTexture(GL_TEXTURE0);
    }
    else
    {
        glMatrixMode(stack == QX_GFX_MATRIX_STACK_PROJECTION ? GL_PROJECTION : GL_MODELVIEW);
        // Row vectors with the translation in elements 12 to 14: the same 16 floats as OpenGL's
        // column-major matrices.
        glLoadMatrixf(top.m);
    }
    // Model-view stays the current matrix mode between calls, whichever stack was sent.
    glMatrixMode(GL_MODELVIEW);
}

void qxOglVisualContext::sendTextureUnit(int unit)
{
    const qxGfxTextureUnitState& u = _state->units[unit];
    glActiveTexture(GL_TEXTURE0 + unit);
    // A unit without a texture holds -1, which is not in the table; both targets are then bound to
    // 0.
    auto found = _data->textures.find(u.boundTexture);
    const bool cube = found != _data->textures.end() && found->second.cubeMap;
    // A unit has one binding for 2D and another for cube maps. The kind not in use is unbound and
    // disabled, because OpenGL prefers an enabled cube map over a 2D texture.
    glBindTexture(GL_TEXTURE_2D, found != _data->textures.end() && !cube ? (GLuint)u.boundTexture : 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube ? (GLuint)u.boundTexture : 0);
    setGLState(GL_TEXTURE_2D, u.enabled && !cube);
    setGLState(GL_TEXTURE_CUBE_MAP, u.enabled && cube);

    static const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
    static const GLenum generators[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                         GL_TEXTURE_GEN_Q};
    // Indexed by the coordinate source. The first entry is a filler: coordinates from the vertex
    // generate nothing, so it is not read.
    static const GLenum genModes[] = {
        0, GL_OBJECT_LINEAR, GL_EYE_LINEAR, GL_SPHERE_MAP, GL_NORMAL_MAP, GL_REFLECTION_MAP};
    const bool linear = u.coordSource == QX_GFX_TEXTURE_COORD_SOURCE_OBJECT_LINEAR ||
                        u.coordSource == QX_GFX_TEXTURE_COORD_SOURCE_EYE_LINEAR;
    // How many of s, t, r and q are generated: none from the vertex, four for the linear modes,
    // three for normal and reflection maps, two for a sphere map. The first of these stay switched
    // on below and the rest go off.
    const int generated = u.coordSource == QX_GFX_TEXTURE_COORD_SOURCE_VERTEX       ? 0
                          : linear                                                  ? 4
                          : u.coordSource >= QX_GFX_TEXTURE_COORD_SOURCE_NORMAL_MAP ? 3
                                                                                    : 2;
    if (linear)
    {
        // The position itself, all four coordinates, so that a texture matrix can project it;
        // eye planes are taken in the space of the model-view matrix current when set.
        static const GLfloat planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        const GLenum plane =
            u.coordSource == QX_GFX_TEXTURE_COORD_SOURCE_EYE_LINEAR ? GL_EYE_PLANE : GL_OBJECT_PLANE;
        // OpenGL multiplies an eye plane by the inverse of the model-view matrix of the moment.
        // Under the identity the planes stay plain eye axes, and the pop brings the caller's
        // matrix back.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        for (int c = 0; c < 4; ++c)
            glTexGenfv(coords[c], plane, planes[c]);
        glPopMatrix();
    }
    for (int c = 0; c < 4; ++c)
    {
        // Sphere maps generate s and t only; the cube-map modes s, t and r.
        if (c < generated)
            glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, (GLint)genModes[u.coordSource]);
        setGLState(generators[c], c < generated);
    }

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (GLint)kTexEnvModes[u.function]);
    static const GLenum combine[2] = {GL_COMBINE_RGB, GL_COMBINE_ALPHA};
    static const GLenum sources[2] = {GL_SRC0_RGB, GL_SRC0_ALPHA};
    static const GLenum operands[2] = {GL_OPERAND0_RGB, GL_OPERAND0_ALPHA};
    for (int type = 0; type < 2; ++type)
    {
        const qxGfxCombinerState& c = u.combiner[type];
        // Sent whatever the unit's function is; OpenGL reads the combiners only in combine mode,
        // so they are ready when that mode is chosen.
        glTexEnvi(GL_TEXTURE_ENV, combine[type], (GLint)kCombinerFunctions[c.function]);
        for (int n = 0; n < 3; ++n)
        {
            // The three source names follow each other in OpenGL's numbering, as do the operand
            // names, so adding n reaches argument n.
            glTexEnvi(GL_TEXTURE_ENV, sources[type] + n, (GLint)kCombinerArguments[c.arguments[n]]);
            // The alpha combiner reads alpha operands only.
            int operand = type == 1 ? QX_GFX_COMBINER_OPERAND_SRC_ALPHA + (c.operands[n] & 1) : c.operands[n];
            // For alpha, the low bit of the recorded operand is kept and the colour form dropped:
            // 1, one minus colour, becomes 3, one minus alpha.
            glTexEnvi(GL_TEXTURE_ENV, operands[type] + n, (GLint)kCombinerOperands[operand]);
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

// ---- Render destinations

qxResult qxOglVisualContext::createDestinationSurface(int id)
{
    qxGfxDestination& d = _data->destinations[id];
    const int width = d.format._width, height = d.format._height;
    std::string error;
    // Failed until shown otherwise, so that the early returns below leave the right status behind.
    d.status = QX_GFX_RENDERDESTINATION_STATUS_FAILED;
    if (d.format._type == QX_GFX_RENDERDESTINATION_TYPE_SURFACE)
    {
        d.pbuffer = _data->context->createPbuffer(width, height, &error);
        if (!d.pbuffer)
        {
            trace("renderDestinationFailed", id, error.c_str());
            return Qon::kFailure;
        }
        // The bits the pbuffer really has, which may differ from those asked for; the bit queries
        // answer from here.
        d.bits = d.pbuffer->bits();
        d.status = QX_GFX_RENDERDESTINATION_STATUS_READY;
        return Qon::kSuccess;
    }
    if (!ensureCurrent())
        return Qon::kFailure;
    // The binding is put back at the end, so making a destination does not redirect drawing.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &d.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, d.framebuffer);
    if (d.format._type == QX_GFX_RENDERDESTINATION_TYPE_OFFSCREEN)
    {
        glGenRenderbuffers(1, &d.colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, d.colorBuffer);
        // The colour storage is fixed at 8 bits a channel; the bit counts in the format are not
        // consulted for framebuffers.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d.colorBuffer);
    }
    else if (d.texture > 0 && _data->textures.count(d.texture))
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, (GLuint)d.texture, 0);
    // One renderbuffer serves both depth and stencil, as a packed format, and texture destinations
    // get it as well as off-screen ones.
    glGenRenderbuffers(1, &d.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, d.depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
    d.bits = {24, 8, 24, 8};
    // A texture destination is ready even with no texture yet; bindDestination makes a separate
    // test for that.
    d.status = QX_GFX_RENDERDESTINATION_STATUS_READY;
    return Qon::kSuccess;
}

void qxOglVisualContext::releaseDestinationSurface(int id)
{
    qxGfxDestination& d = _data->destinations[id];
    d.pbuffer.reset();
    // A plain surface has none of these names, so releasing it needs no current context.
    if ((d.framebuffer || d.colorBuffer || d.depthBuffer) && ensureCurrent())
    {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if ((GLuint)bound == d.framebuffer)
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // OpenGL ignores the name 0 in these calls, so parts that were not made need no test.
        glDeleteFramebuffers(1, &d.framebuffer);
        glDeleteRenderbuffers(1, &d.colorBuffer);
        glDeleteRenderbuffers(1, &d.depthBuffer);
    }
    d.framebuffer = d.colorBuffer = d.depthBuffer = 0;
    // Pending, not unknown: the description remains, and createDestinationSurface can make the
    // surface again, as a resize does.
    d.status = QX_GFX_RENDERDESTINATION_STATUS_PENDING;
}

int qxOglVisualContext::createRenderDestination(const qxRenderDestinationFormat* format)
{
    if (!format)
        return 0;
    trace("createRenderDestination", format->_type, format->_width, format->_height);
    if (format->_type < QX_GFX_RENDERDESTINATION_TYPE_SURFACE ||
        format->_type > QX_GFX_RENDERDESTINATION_TYPE_OFFSCREEN || format->_width < 1 ||
        format->_height < 1 || format->_width > kMaxSide || format->_height > kMaxSide)
        return 0;
    // Used up even when the surface then fails, so a failed id does not come back as another
    // destination.
    const int id = _data->nextDestination++;
    _data->destinations[id].format = *format;
    // Before realize only the description is stored, and realize makes the surface from it later.
    // With a context the surface is made now, and on failure the entry goes and 0 means no
    // destination.
    if (_data->context && createDestinationSurface(id) != Qon::kSuccess)
    {
        _data->destinations.erase(id);
        return 0;
    }
    return id;
}

void qxOglVisualContext::destroyRenderDestination(int id)
{
    trace("destroyRenderDestination", id);
    if (!_data->destinations.count(id))
        return;
    // Drawing is moved off the destination before its surface is released.
    if (_data->current == id)
        bindDestination(_data->primary == id ? 0 : _data->primary);
    if (_data->primary == id && _data->context)
    {
        // Drawing continues on a drawable of the same size.
        int width = 1, height = 1;
        // Read while the entry still exists, as the size comes from its format.
        getRenderDestinationSize(id, &width, &height);
        _data->fallback = _data->context->createPbuffer(width, height, nullptr);
        _data->primary = 0;
        _data->current = 0;
        _data->context->makeCurrent(_data->fallback.get());
    }
    releaseDestinationSurface(id);
    _data->destinations.erase(id);
    if (_data->primary == id)
        _data->primary = 0;
}

qxResult qxOglVisualContext::resizeRenderDestination(int id, int width, int height)
{
    trace("resizeRenderDestination", id, width, height);
    auto found = _data->destinations.find(id);
    if (found == _data->destinations.end() || width < 1 || height < 1 || width > kMaxSide ||
        height > kMaxSide)
        return Qon::kFailure;
    // The new size is recorded before the context is looked for, so a resize before realize
    // decides the size of the surface made there.
    found->second.format._width = width;
    found->second.format._height = height;
    if (!_data->context)
        return Qon::kSuccess;
    // Remembered now, because the release below takes away the surface that drawing goes to.
    const bool wasCurrent = _data->current == id;
    if (found->second.pbuffer && wasCurrent)
        _data->context->doneCurrent(); // the drawable is replaced below
    // The surface is made anew and not stretched, so its contents are lost and must be drawn
    // again.
    releaseDestinationSurface(id);
    qxResult result = createDestinationSurface(id);
    // The new surface has new names, so the destination is bound again even though its id is the
    // same.
    if (wasCurrent)
        bindDestination(id);
    return result;
}

int qxOglVisualContext::getRenderDestinationStatus(int id) const
{
    auto found = _data->destinations.find(id);
    return found == _data->destinations.end() ? QX_GFX_RENDERDESTINATION_STATUS_UNKNOWN
                                              : found->second.status;
}

bool qxOglVisualContext::bindDestination(int id)
{
    // A negative id stands for the primary destination, here and in the size and bit queries.
    if (id < 0)
        id = _data->primary;
    qxGfxDestination* d = nullptr;
    // 0 has no entry in the map: it means drawing straight to the drawable, with no framebuffer.
    if (id != 0)
    {
        auto found = _data->destinations.find(id);
        if (found == _data->destinations.end())
            return false;
        d = &found->second;
    }
    if (!_data->context)
    {
        // Recorded only; realize later starts on the primary destination.
        _data->current = id;
        return true;
    }
    // A texture destination without its texture cannot be drawn into: the previous one stays.
    if (d && (d->status != QX_GFX_RENDERDESTINATION_STATUS_READY ||
              (d->format._type == QX_GFX_RENDERDESTINATION_TYPE_TEXTURE && d->texture < 0)))
        return false;
    // A context needs a drawable even while it draws into a framebuffer, so destinations without a
    // pbuffer borrow the primary one's or the fallback.
    platform::gl::Pbuffer* drawable = d && d->pbuffer ? d->pbuffer.get() : nullptr;
    if (!drawable)
    {
        auto primary = _data->destinations.find(_data->primary);
        drawable =
            primary != _data->destinations.end() ? primary->second.pbuffer.get() : _data->fallback.get();
    }
    if (!_data->context->makeCurrent(drawable))
        return false;
    // 0 selects the drawable itself, which also undoes the binding of an earlier framebuffer
    // destination.
    glBindFramebuffer(GL_FRAMEBUFFER, d ? d->framebuffer : 0);
    if (d && d->framebuffer && glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        // Goes back to the destination in use before. The comparison stops the recursion when that
        // one is itself the incomplete one.
        if (_data->current != id)
            bindDestination(_data->current);
        return false;
    }
    // Changed only after every step has succeeded, so a refused call leaves the former id.
    _data->current = id;
    return true;
}

qxResult qxOglVisualContext::setRenderDestination(int id, QX_GFX_BUFFER_SELECT buffer)
{
    trace("setRenderDestination", id, buffer);
    return bindDestination(id) ? Qon::kSuccess : Qon::kFailure;
}

qxResult qxOglVisualContext::setRenderDestination(int id, int* texture, QX_GFX_BUFFER_SELECT buffer)
{
    trace("setRenderDestination", id, texture ? *texture : -1, buffer);
    auto found = _data->destinations.find(id);
    if (!texture || found == _data->destinations.end() ||
        found->second.format._type != QX_GFX_RENDERDESTINATION_TYPE_TEXTURE || !ensureCurrent())
        return Qon::kFailure;
    qxGfxDestination& d = found->second;
    // A missing texture is made at the destination's size, and its name is handed back through the
    // pointer for the caller to keep.
    if (*texture < 0 || !_data->textures.count(*texture))
    {
        *texture = createTexture(d.format._width, d.format._height, QX_GFX_TEXTURE_FORMAT_R8G8B8A8,
                                 QX_GFX_TEXTURE_SOURCE_RENDER_DESTINATION, 0, 1);
        if (*texture < 0)
            return Qon::kFailure;
    }
    // The attachment below is of the 2D target, which a cube map cannot fill.
    if (_data->textures[*texture].cubeMap)
        return Qon::kFailure;
    d.texture = *texture;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, d.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, (GLuint)d.texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // An unsuitable texture is detached again and forgotten, so bindDestination refuses the
    // destination until another is given.
    if (!complete)
    {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        d.texture = -1;
    }
    // The binding is restored whether the attachment worked or not; switching drawing over is left
    // to bindDestination, which also records the id.
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
    if (!complete)
        return Qon::kFailure;
    return bindDestination(id) ? Qon::kSuccess : Qon::kFailure;
}

int qxOglVisualContext::getCurrentRenderDestination() const
{
    return _data->current;
}

bool qxOglVisualContext::getRenderDestinationSize(int id, int* width, int* height) const
{
    if (id < 0)
        id = _data->primary;
    // A described destination answers from its format, so its size is known before realize; the
    // fallback has one only once it exists.
    int w = 0, h = 0;
    auto found = _data->destinations.find(id);
    if (found != _data->destinations.end())
        w = found->second.format._width, h = found->second.format._height;
    else if (id == 0 && _data->fallback)
        w = _data->fallback->width(), h = _data->fallback->height();
    else
        return false;
    // Either pointer may be null when the caller wants just the other side.
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}

namespace
{
// One lookup for the four bit queries below, which differ only in the member they name.
template <class Member> int destinationBits(const qxOglContextData& data, int id, Member member)
{
    if (id < 0)
        id = data.primary;
    auto found = data.destinations.find(id);
    if (found != data.destinations.end())
        return found->second.bits.*member;
    if (id == 0 && data.fallback)
        return data.fallback->bits().*member;
    return 0;
}
} // namespace

int qxOglVisualContext::getColorBitsPerPixel(int id) const
{
    return destinationBits(*_data, id, &platform::gl::SurfaceBits::colorBits);
}
int qxOglVisualContext::getAlphaBitsPerPixel(int id) const
{
    return destinationBits(*_data, id, &platform::gl::SurfaceBits::alphaBits);
}
int qxOglVisualContext::getDepthBitsPerPixel(int id) const
{
    return destinationBits(*_data, id, &platform::gl::SurfaceBits::depthBits);
}
int qxOglVisualContext::getStencilBitsPerPixel(int id) const
{
    return destinationBits(*_data, id, &platform::gl::SurfaceBits::stencilBits);
}

qxResult qxOglVisualContext::copyRenderDestinationToTexture(int source, int texture, int x, int y, int width,
                                                            int height, int destX, int destY)
{
    trace("copyRenderDestinationToTexture", source, texture, x, y, width, height, destX, destY);
    auto found = _data->textures.find(texture);
    if (found == _data->textures.end() || found->second.cubeMap || width < 1 || height < 1 ||
        !ensureCurrent())
        return Qon::kFailure;
    const qxGfxTextureInfo& info = found->second;
    // The rectangle must fit the texture's level 0 whole; it is refused, not clipped, when it
    // reaches past an edge.
    if (destX < 0 || destY < 0 || destX + width > info.width || destY + height > info.height)
        return Qon::kFailure;
    // The source becomes the current destination for the copy, as OpenGL reads from the bound
    // framebuffer, and the former one returns afterwards.
    const int previous = _data->current;
    if (!bindDestination(source))
        return Qon::kFailure;
    {
        ScopedTexture bound(GL_TEXTURE_2D, (GLuint)texture);
        // Replaces part of level 0 and leaves its storage as it is; any smaller levels keep their
        // old contents.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, destX, destY, x, y, width, height);
    }
    bindDestination(previous);
    return Qon::kSuccess;
}

qxResult qxOglVisualContext::copyRenderDestinationToMemory(int source, qxImage* image, int x, int y,
                                                           int width, int height)
{
    trace("copyRenderDestinationToMemory", source, (const void*)image, x, y, width, height);
    int sourceWidth = 0, sourceHeight = 0;
    if (!image || !getRenderDestinationSize(source, &sourceWidth, &sourceHeight) || !ensureCurrent())
        return Qon::kFailure;
    // Only the part of the rectangle that lies on the destination is read.
    const int left = std::max(x, 0), bottom = std::max(y, 0);
    // The image gets the clipped size, not the one asked for: x = -10 with a width of 50 reads
    // columns 0 to 39 and makes an image 40 wide.
    const int right = std::min(x + width, sourceWidth), top = std::min(y + height, sourceHeight);
    if (right <= left || top <= bottom)
        return Qon::kFailure;
    // The format the image has now chooses what is read: a depth image receives depth, and any
    // other is turned into 8-bit RGBA.
    const bool depth = image->getPixelFormat() == QX_GFX_TEXTURE_FORMAT_DEPTH32F;
    const QX_GFX_TEXTURE_FORMAT format =
        depth ? QX_GFX_TEXTURE_FORMAT_DEPTH32F : QX_GFX_TEXTURE_FORMAT_R8G8B8A8;
    // Sized before the destination is switched, so a failure here leaves nothing to switch back.
    if (image->allocateImageMemory(right - left, top - bottom, format) != Qon::kSuccess)
        return Qon::kFailure;
    const int previous = _data->current;
    if (!bindDestination(source))
        return Qon::kFailure;
    const PixelFormat& pf = kPixelFormats[format];
    // Fills the block exactly, since rows are packed without padding; the first row is the lowest
    // one.
    glReadPixels(left, bottom, right - left, top - bottom, pf.format, pf.type, image->getPixels());
    bindDestination(previous);
    return Qon::kSuccess;
}

void qxOglVisualContext::clearRenderDestination(unsigned int mode)
{
    trace("clearRenderDestination", mode);
    GLbitfield bits = 0;
    if (mode & QX_GFX_CLEAR_COLOR)
        bits |= GL_COLOR_BUFFER_BIT;
    if (mode & QX_GFX_CLEAR_DEPTH)
        bits |= GL_DEPTH_BUFFER_BIT;
    if (mode & QX_GFX_CLEAR_STENCIL)
        bits |= GL_STENCIL_BUFFER_BIT;
    if (mode & QX_GFX_CLEAR_ACCUM)
        bits |= GL_ACCUM_BUFFER_BIT;
    // A clear obeys the scissor box and the write masks in force: with depth writing off, for
    // example, the depth buffer keeps its values.
    if (bits && ensureCurrent())
        glClear(bits);
}

// ---- Viewport and matrices

void qxOglVisualContext::setViewport(int x, int y, int width, int height, float nearZ, float farZ)
{
    trace("setViewport", x, y, width, height, nearZ, farZ);
    // Negative sizes are OpenGL errors, so nothing is recorded for them; 0 is accepted.
    if (width < 0 || height < 0)
        return;
    int* v = _state->viewport;
    v[0] = x, v[1] = y, v[2] = width, v[3] = height;
    _state->depthRange[0] = nearZ, _state->depthRange[1] = farZ;
    // From now on realize leaves these numbers alone and does not put the drawable's size in their
    // place.
    _data->viewportSet = true;
    if (ensureCurrent())
    {
        glViewport(x, y, width, height);
        glDepthRange(nearZ, farZ);
    }
}

void qxOglVisualContext::setMatrix(int stack, const Math::qxMatrix44f& m)
{
    trace("setMatrix", stack, m);
    if (!validStack(stack))
        return;
    // Replaces the top of the stack; the matrices below it wait for popMatrix.
    _state->matrices[stack].back() = m;
    if (ensureCurrent())
        sendMatrix(stack);
}

void qxOglVisualContext::pushMatrix(int stack)
{
    trace("pushMatrix", stack);
    if (!validStack(stack))
        return;
    auto& matrices = _state->matrices[stack];
    // The new top equals the old one, so OpenGL already holds the right matrix and nothing is
    // sent.
    matrices.push_back(matrices.back());
}

void qxOglVisualContext::popMatrix(int stack)
{
    trace("popMatrix", stack);
    // The last matrix cannot be popped: setMatrix, pushMatrix and sendMatrix use the top without
    // asking whether there is one.
    if (!validStack(stack) || _state->matrices[stack].size() < 2)
        return;
    _state->matrices[stack].pop_back();
    if (ensureCurrent())
        sendMatrix(stack);
}

// ---- Clearing and colour

void qxOglVisualContext::setClearColor(unsigned int packed)
{
    trace("setClearColor", packed);
    // The packed form is recorded and unpacked again at each send, so _state holds exactly what
    // the caller gave.
    _state->clearColor = packed;
    if (ensureCurrent())
        sendClear(*_state);
}

void qxOglVisualContext::setClearDepth(float depth)
{
    trace("setClearDepth", depth);
    _state->clearDepth = depth;
    if (ensureCurrent())
        sendClear(*_state);
}

void qxOglVisualContext::setClearStencil(unsigned int stencil)
{
    trace("setClearStencil", stencil);
    _state->clearStencil = stencil;
    if (ensureCurrent())
        sendClear(*_state);
}

void qxOglVisualContext::setColor(unsigned int packed)
{
    trace("setColor", packed);
    // Recorded as well as sent because unbindArrays needs it: a draw with a colour array leaves
    // OpenGL's current colour undefined.
    _state->color = packed;
    if (ensureCurrent())
        sendColor(*_state);
}

// ---- Raster state: each setter records, then sends its group

#define QX_OGL_RASTER_SETTER(Name, Type, Expression)                                                         \
    void qxOglVisualContext::Name(Type value)                                                                \
    {                                                                                                        \
        trace(#Name, value);                                                                                 \
        Expression;                                                                                          \
        if (ensureCurrent())                                                                                 \
            sendRaster(*_state, _pixelDensity);                                                              \
    }

// The return stands inside the generated method, so a value with no entry in the table is traced
// but neither recorded nor sent.
#define QX_OGL_ENUM_SETTER(Name, Type, Field, Table)                                                         \
    QX_OGL_RASTER_SETTER(Name, Type, if (!inTable(Table, value)) return; _state->Field = value)

// These setters share one shape, with the check, where there is one, in front of the assignment.
// setLineWidth asks for not greater than zero, which refuses NaN along with 0 and negative widths.
QX_OGL_RASTER_SETTER(setAlphaTestState, bool, _state->alphaTest = value)
QX_OGL_ENUM_SETTER(setAlphaFunc, QX_GFX_ALPHA_FUNCTION, alphaFunc, kAlphaFunctions)
QX_OGL_RASTER_SETTER(setAlphaRefValue, float, _state->alphaRef = value)
QX_OGL_RASTER_SETTER(setBlendingState, bool, _state->blending = value)
QX_OGL_RASTER_SETTER(setCullFaceState, bool, _state->cullFace = value)
QX_OGL_ENUM_SETTER(setCullFaceMode, QX_GFX_CULL_FACE_MODE, cullFaceMode, kCullModes)
QX_OGL_ENUM_SETTER(setFrontFaceWindingOrder, QX_GFX_WINDING_ORDER, winding, kWindings)
QX_OGL_RASTER_SETTER(setDepthTestState, bool, _state->depthTest = value)
QX_OGL_ENUM_SETTER(setDepthTestFunction, QX_GFX_DEPTH_TEST_FUNCTION, depthFunc, kDepthFunctions)
QX_OGL_RASTER_SETTER(setDepthWriteState, bool, _state->depthWrite = value)
QX_OGL_RASTER_SETTER(setStencilState, bool, _state->stencilTest = value)
QX_OGL_ENUM_SETTER(setStencilFunc, QX_GFX_STENCIL_FUNCTION, stencilFunc, kStencilFunctions)
QX_OGL_RASTER_SETTER(setStencilRefVal, unsigned int, _state->stencilRef = value)
QX_OGL_RASTER_SETTER(setStencilReadMask, unsigned int, _state->stencilReadMask = value)
QX_OGL_RASTER_SETTER(setStencilWriteMask, unsigned int, _state->stencilWriteMask = value)
QX_OGL_RASTER_SETTER(setDitherState, bool, _state->dither = value)
QX_OGL_RASTER_SETTER(setLineWidth, float, if (!(value > 0.0f)) return; _state->lineWidth = value)
QX_OGL_RASTER_SETTER(setLineStippleState, bool, _state->lineStipple = value)
QX_OGL_ENUM_SETTER(setRenderMode, QX_GFX_RENDER_MODE, renderMode, kPolygonModes)
QX_OGL_RASTER_SETTER(setPolygonOffsetState, bool, _state->polygonOffset = value)
QX_OGL_RASTER_SETTER(setPolygonStippleState, bool, _state->polygonStipple = value)
QX_OGL_ENUM_SETTER(setShadingMode, QX_GFX_SHADING_MODE, shadingMode, kShadeModels)
QX_OGL_RASTER_SETTER(setNormalizeNormalsState, bool, _state->normalize = value)
QX_OGL_RASTER_SETTER(setViewportClippingState, bool, _state->viewportClipping = value)
QX_OGL_ENUM_SETTER(setScissorType, QX_GFX_SCISSOR_TYPE, scissorType, kScissorTypes)

void qxOglVisualContext::setBlendingSourceDestination(QX_GFX_BLENDING_FUNCTION src,
                                                      QX_GFX_BLENDING_FUNCTION dst)
{
    trace("setBlendingSourceDestination", src, dst);
    // Both are checked before either is stored, so a bad value cannot leave half of the pair
    // changed.
    if (!inTable(kBlendFunctions, src) || !inTable(kBlendFunctions, dst))
        return;
    _state->blendSource = src, _state->blendDestination = dst;
    if (ensureCurrent())
        sendRaster(*_state, _pixelDensity);
}

void qxOglVisualContext::setColorMask(bool red, bool green, bool blue, bool alpha)
{
    trace("setColorMask", red, green, blue, alpha);
    bool* mask = _state->colorMask;
    // The mask governs clears as well as draws, so a channel switched off here keeps its contents
    // through clearRenderDestination.
    mask[0] = red, mask[1] = green, mask[2] = blue, mask[3] = alpha;
    if (ensureCurrent())
        sendRaster(*_state, _pixelDensity);
}

void qxOglVisualContext::setStencilOps(QX_GFX_STENCIL_OPERATION fail, QX_GFX_STENCIL_OPERATION passZPass,
                                       QX_GFX_STENCIL_OPERATION passZFail)
{
    trace("setStencilOps", fail, passZPass, passZFail);
    if (!inTable(kStencilOperations, fail) || !inTable(kStencilOperations, passZPass) ||
        !inTable(kStencilOperations, passZFail))
        return;
    int* ops = _state->stencilOps;
    // Kept in the order of the arguments: stencil fails, both pass, depth fails. sendRaster swaps
    // the last two for OpenGL.
    ops[0] = fail, ops[1] = passZPass, ops[2] = passZFail;
    if (ensureCurrent())
        sendRaster(*_state, _pixelDensity);
}

void qxOglVisualContext::setLineStipple(int factor, unsigned short pattern)
{
    trace("setLineStipple", factor, pattern);
    // OpenGL clamps the repeat factor to 1 .. 256.
    _state->lineStippleFactor = factor;
    // The factor is kept as given and the repeat worked out when sending, so a later change of
    // pixel density starts from the caller's number.
    _state->lineStipplePattern = pattern;
    if (ensureCurrent())
    {
        glLineStipple(StippleRepeat(factor, _pixelDensity), pattern);
    }
}

void qxOglVisualContext::setPixelDensity(float density)
{
    // The base class records the density first. The whole raster group follows, because line
    // widths, stipple repeats and slope offsets all depend on it.
    qxVisualContext::setPixelDensity(density);
    if (ensureCurrent())
        sendRaster(*_state, _pixelDensity);
}

void qxOglVisualContext::setPolygonOffset(float slopeFactor, float constantFactor)
{
    trace("setPolygonOffset", slopeFactor, constantFactor);
    _state->polygonOffsetSlope = slopeFactor;
    _state->polygonOffsetConstant = constantFactor;
    // Sent alone, with the same density factor as in sendRaster; the two places must agree or the
    // offset would jump at the next raster change.
    if (ensureCurrent())
        glPolygonOffset(slopeFactor * _pixelDensity, constantFactor);
}

void qxOglVisualContext::setPolygonStipplePattern(const unsigned char* pattern)
{
    trace("setPolygonStipplePattern", (const void*)pattern);
    if (!pattern)
        return;
    // Copies the size of the state's own array, so the caller must supply a full pattern and may
    // drop it afterwards.
    std::memcpy(_state->polygonStipplePattern, pattern, sizeof _state->polygonStipplePattern);
    if (ensureCurrent())
        sendPolygonStipple(_state->polygonStipplePattern, _pixelDensity);
}

void qxOglVisualContext::setClipPlane(int unit, const Math::qxVec4f& plane)
{
    trace("setClipPlane", unit, plane);
    if (!validClipPlane(unit))
        return;
    _state->clipPlanes[unit] = plane;
    // The plane is taken in the space of the model-view matrix current now, so set that matrix
    // first.
    if (ensureCurrent())
        sendClipPlane(*_state, unit);
}

void qxOglVisualContext::setClipPlaneState(int unit, bool enabled)
{
    trace("setClipPlaneState", unit, enabled);
    if (!validClipPlane(unit))
        return;
    _state->clipPlaneEnabled[unit] = enabled;
    // Only the switch is sent. Going through sendClipPlane would pass the plane through today's
    // model-view matrix and so move it.
    if (ensureCurrent())
        setGLState(GL_CLIP_PLANE0 + unit, enabled);
}

void qxOglVisualContext::setScissorRegion(int x, int y, int width, int height)
{
    trace("setScissorRegion", x, y, width, height);
    if (width < 0 || height < 0)
        return;
    int* r = _state->scissor;
    r[0] = x, r[1] = y, r[2] = width, r[3] = height;
    // Keeps realize from replacing this region by the whole drawable. The region has an effect
    // once the scissor type is the rectangle.
    _data->scissorSet = true;
    if (ensureCurrent())
        glScissor(x, y, width, height);
}

// ---- Fog

#define QX_OGL_FOG_SETTER(Name, Type, Expression)                                                            \
    void qxOglVisualContext::Name(Type value)                                                                \
    {                                                                                                        \
        trace(#Name, value);                                                                                 \
        Expression;                                                                                          \
        if (ensureCurrent())                                                                                 \
            sendFog(*_state);                                                                                \
    }

// These send the whole fog group. A negative density, which OpenGL would refuse, is dropped before
// it is recorded, so the last good one stays.
QX_OGL_FOG_SETTER(setFogState, bool, _state->fog = value)
QX_OGL_FOG_SETTER(setFogMode, QX_GFX_FOG_MODE, if (!inTable(kFogModes, value)) return;
                  _state->fogMode = value)
QX_OGL_FOG_SETTER(setFogDensity, float, if (value < 0.0f) return; _state->fogDensity = value)
QX_OGL_FOG_SETTER(setFogColor, const Math::qxVec4f&, _state->fogColor = value)
QX_OGL_FOG_SETTER(setFogNear, float, _state->fogNear = value)
QX_OGL_FOG_SETTER(setFogFar, float, _state->fogFar = value)

// ---- Lighting and material

void qxOglVisualContext::setLightingState(bool enabled)
{
    trace("setLightingState", enabled);
    // Only the general switch changes here; each light keeps its own enabled flag and is lit when
    // both are on.
    _state->lighting = enabled;
    if (ensureCurrent())
        sendLighting(*_state);
}

void qxOglVisualContext::setSceneAmbient(const Math::qxVec4f& color)
{
    trace("setSceneAmbient", color);
    _state->sceneAmbient = color;
    if (ensureCurrent())
        sendLighting(*_state);
}

int qxOglVisualContext::createLight(QX_GFX_LIGHT_TYPE type)
{
    trace("createLight", type);
    if (type < QX_GFX_LIGHT_TYPE_DIRECTIONAL || type > QX_GFX_LIGHT_TYPE_SPOT)
        return -1;
    // Takes the lowest free slot, and the slot number serves as the light's handle and as the
    // offset from GL_LIGHT0. -1 means that all are taken or that the type is unknown.
    for (int light = 0; light < kGfxLights; ++light)
    {
        if (_state->lights[light].inUse)
            continue;
        // Starts from defaults, so a reused slot shows nothing of the light it held before.
        _state->lights[light] = qxGfxLightParameters();
        _state->lights[light].inUse = true;
        _state->lights[light].type = type;
        if (ensureCurrent())
            sendWholeLight(*_state, light);
        return light;
    }
    return -1;
}

void qxOglVisualContext::deleteLight(int light)
{
    trace("deleteLight", light);
    if (light < 0 || light >= kGfxLights)
        return;
    _state->lights[light] = qxGfxLightParameters();
    if (ensureCurrent())
        glDisable(GL_LIGHT0 + light);
}

// Each light setter changes a created light only.
#define QX_OGL_LIGHT_SETTER(Name, Type, Expression, Send)                                                    \
    void qxOglVisualContext::Name(int light, Type value)                                                     \
    {                                                                                                        \
        trace(#Name, light, value);                                                                          \
        if (light < 0 || light >= kGfxLights || !_state->lights[light].inUse)                                \
            return;                                                                                          \
        qxGfxLightParameters& l = _state->lights[light];                                                     \
        Expression;                                                                                          \
        if (ensureCurrent())                                                                                 \
            Send;                                                                                            \
    }

// Position and direction share sendLightPlacement, because a directional light's OpenGL position
// is made from its direction. They are placed by the model-view matrix current at the call, so a
// light that should stay fixed in the scene is set again after the view changes.
QX_OGL_LIGHT_SETTER(setLightState, bool, l.enabled = value, setGLState(GL_LIGHT0 + light, value))
QX_OGL_LIGHT_SETTER(setLightAmbient, const Math::qxVec4f&, l.ambient = value,
                    sendLightColors(l, GL_LIGHT0 + light))
QX_OGL_LIGHT_SETTER(setLightDiffuse, const Math::qxVec4f&, l.diffuse = value,
                    sendLightColors(l, GL_LIGHT0 + light))
QX_OGL_LIGHT_SETTER(setLightSpecular, const Math::qxVec4f&, l.specular = value,
                    sendLightColors(l, GL_LIGHT0 + light))
QX_OGL_LIGHT_SETTER(setLightPosition, const Math::qxVec3f&, l.position = value,
                    sendLightPlacement(l, GL_LIGHT0 + light))
QX_OGL_LIGHT_SETTER(setLightDirection, const Math::qxVec3f&, l.direction = value,
                    sendLightPlacement(l, GL_LIGHT0 + light))
QX_OGL_LIGHT_SETTER(setLightCutoffAngle, float, l.cutoff = value, sendLightSpot(l, GL_LIGHT0 + light))
QX_OGL_LIGHT_SETTER(setLightFalloffRate, float, l.falloff = value, sendLightSpot(l, GL_LIGHT0 + light))
QX_OGL_LIGHT_SETTER(setLightAttenuation, const Math::qxVec3f&, l.attenuation = value,
                    sendLightAttenuation(l, GL_LIGHT0 + light))

void qxOglVisualContext::setMaterial(const Math::qxVec4f& ambient, const Math::qxVec4f& diffuse,
                                     const Math::qxVec4f& specular, const Math::qxVec4f& emission,
                                     float shininess)
{
    trace("setMaterial", ambient, diffuse, specular, emission, shininess);
    _state->materialAmbient = ambient;
    _state->materialDiffuse = diffuse;
    _state->materialSpecular = specular;
    _state->materialEmission = emission;
    // Recorded as given; sendMaterial limits it to OpenGL's range, so the caller's value is not
    // lost.
    _state->materialShininess = shininess;
    if (ensureCurrent())
        sendMaterial(*_state);
}

void qxOglVisualContext::setMaterialColorMode(QX_GFX_MATERIAL_COMPONENT mode)
{
    trace("setMaterialColorMode", mode);
    if (!inTable(kColorMaterials, mode))
        return;
    _state->materialColorMode = mode;
    if (ensureCurrent())
        sendColorMaterial(*_state);
}

// ---- Textures

int qxOglVisualContext::createTexture(int width, int height, int format, int source, int mipmapMode,
                                      int levels)
{
    trace("createTexture", width, height, format, source, mipmapMode, levels);
    // 15 levels are enough for the largest side: 16384 is 2 to the 14th, and halving down to 1
    // gives 15 sizes.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || !validPixelFormat(format) ||
        levels < 1 || levels > 15 || !ensureCurrent())
        return -1;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name)
        return -1;
    qxGfxTextureInfo info;
    info.width = width, info.height = height, info.format = format, info.source = source;
    info.mipmapMode = mipmapMode, info.levels = levels;
    const PixelFormat& pf = kPixelFormats[format];
    {
        ScopedTexture bound(GL_TEXTURE_2D, name);
        // Storage is made for each level with no texels yet. Sides halve and stop at 1: 100 x 30
        // goes to 50 x 15, 25 x 7, 12 x 3, 6 x 1 and 3 x 1.
        for (int level = 0; level < levels; ++level)
            glTexImage2D(GL_TEXTURE_2D, level, pf.internal, std::max(width >> level, 1),
                         std::max(height >> level, 1), 0, pf.format, pf.type, nullptr);
        // OpenGL calls a texture with a mipmap filter complete only when all levels up to the
        // maximum exist. Naming the last level made here lets a short chain count as complete;
        // generated mipmaps need no such limit.
        if (mipmapMode != QX_GFX_TEXTURE_MODE_GENERATE_MIPMAPS)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    }
    // Entered in the table first, as sendTextureParameters reads its values from there.
    _data->textures[(int)name] = info;
    // Works on the name without binding it, which needs a texture object that already exists.
    // glGenTextures only reserves the name; the binding above made the object.
    sendTextureParameters((int)name);
    return (int)name;
}

int qxOglVisualContext::createTextureCubeEnvMap(int width, int height, int format, int source, int mipmapMode,
                                                int levels)
{
    trace("createTextureCubeEnvMap", width, height, format, source, mipmapMode, levels);
    // Cube faces must be square and all of one size, so a single width is enough to check.
    if (width < 1 || width != height || width > kMaxSide || !validPixelFormat(format) || levels < 1 ||
        levels > 15 || !ensureCurrent())
        return -1;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name)
        return -1;
    qxGfxTextureInfo info;
    info.width = width, info.height = height, info.format = format, info.source = source;
    info.mipmapMode = mipmapMode, info.levels = levels, info.cubeMap = true;
    const PixelFormat& pf = kPixelFormats[format];
    {
        ScopedTexture bound(GL_TEXTURE_CUBE_MAP, name);
        // A cube map is usable only when its six faces have the same size and format, so all of
        // them get storage here.
        for (GLenum face : kCubeFaces)
            for (int level = 0; level < levels; ++level)
                glTexImage2D(face, level, pf.internal, std::max(width >> level, 1),
                             std::max(height >> level, 1), 0, pf.format, pf.type, nullptr);
        if (mipmapMode != QX_GFX_TEXTURE_MODE_GENERATE_MIPMAPS)
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, levels - 1);
    }
    _data->textures[(int)name] = info;
    sendTextureParameters((int)name);
    return (int)name;
}

namespace
{
// Uploads one image as one level of a face (or of the 2D texture).
bool uploadImage(GLenum target, int level, const qxGfxTextureInfo& info, const qxImage* image)
{
    // A missing or empty image is refused before OpenGL is called: a null pointer to glTexImage2D
    // would be taken as a request for empty storage.
    if (!image || !image->hasPixels() || !validPixelFormat(image->getPixelFormat()))
        return false;
    const bool depthTexture = info.format == QX_GFX_TEXTURE_FORMAT_DEPTH32F;
    // Depth and colour do not convert into each other on upload, so both sides must be of the same
    // kind.
    if (depthTexture != (image->getPixelFormat() == QX_GFX_TEXTURE_FORMAT_DEPTH32F))
        return false;
    const PixelFormat& pf = kPixelFormats[image->getPixelFormat()];
    // The texture keeps its own internal format and OpenGL converts the image's pixels to it, so
    // the two formats may differ. The level takes the image's size.
    glTexImage2D(target, level, kPixelFormats[info.format].internal, image->getWidth(), image->getHeight(), 0,
                 pf.format, pf.type, image->getPixels());
    return true;
}
} // namespace

void qxOglVisualContext::setTextureSource(int texture, const qxImage* image, int level)
{
    trace("setTextureSource", texture, (const void*)image, level);
    auto found = _data->textures.find(texture);
    if (found == _data->textures.end() || found->second.cubeMap || level < 0 ||
        level >= found->second.levels || !ensureCurrent())
        return;
    qxGfxTextureInfo& info = found->second;
    ScopedTexture bound(GL_TEXTURE_2D, (GLuint)texture);
    if (!uploadImage(GL_TEXTURE_2D, level, info, image))
        return;
    // The recorded size is that of level 0; the region checks and uploads of raw texels go by it.
    if (level == 0)
        info.width = image->getWidth(), info.height = image->getHeight();
    // The smaller levels are derived from level 0, so they are made again each time it is
    // replaced.
    if (level == 0 && info.mipmapMode == QX_GFX_TEXTURE_MODE_GENERATE_MIPMAPS)
        glGenerateMipmap(GL_TEXTURE_2D);
    info.loaded = true;
}

void qxOglVisualContext::setTextureSource(int texture, const void* texels)
{
    trace("setTextureSource", texture, texels);
    auto found = _data->textures.find(texture);
    if (!texels || found == _data->textures.end() || found->second.cubeMap || !ensureCurrent())
        return;
    qxGfxTextureInfo& info = found->second;
    const PixelFormat& pf = kPixelFormats[info.format];
    ScopedTexture bound(GL_TEXTURE_2D, (GLuint)texture);
    // Reads width * height pixels of the texture's own format, tightly packed, from the caller's
    // memory; the block must be at least that large.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, info.width, info.height, pf.format, pf.type, texels);
    info.loaded = true;
}

void qxOglVisualContext::setTextureSourceCubeEnvMap(int texture, qxImage* const* faces, int level)
{
    trace("setTextureSourceCubeEnvMap", texture, (const void*)faces, level);
    auto found = _data->textures.find(texture);
    if (!faces || found == _data->textures.end() || !found->second.cubeMap || level < 0 ||
        level >= found->second.levels || !ensureCurrent())
        return;
    qxGfxTextureInfo& info = found->second;
    ScopedTexture bound(GL_TEXTURE_CUBE_MAP, (GLuint)texture);
    bool all = true;
    // The upload stands before the && so that each face is tried even after one has failed.
    for (int face = 0; face < 6; ++face)
        all = uploadImage(kCubeFaces[face], level, info, faces[face]) && all;
    // Generating mipmaps needs all six faces in place, so it is left out when one was refused.
    if (all && level == 0 && info.mipmapMode == QX_GFX_TEXTURE_MODE_GENERATE_MIPMAPS)
        glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    info.loaded = all;
}

void qxOglVisualContext::sendTextureParameters(int texture)
{
    const qxGfxTextureInfo& info = _data->textures[texture];
    const GLuint name = (GLuint)texture;
    // These calls take the texture's name, so no unit's binding is disturbed.
    glTextureParameteri(name, GL_TEXTURE_WRAP_S, (GLint)kWraps[info.wrapS]);
    glTextureParameteri(name, GL_TEXTURE_WRAP_T, (GLint)kWraps[info.wrapT]);
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, (GLint)kFilters[info.minFilter]);
    // Magnification has no mipmaps: a mipmapped filter magnifies as its base filter.
    const bool linear = info.magFilter == QX_GFX_TEXTURE_FILTER_LINEAR ||
                        info.magFilter == QX_GFX_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST ||
                        info.magFilter == QX_GFX_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    // Sent only with the extension present, as the parameter is unknown to OpenGL otherwise.
    // Values below 1 are refused by OpenGL and count as 1, which means no anisotropy.
    if (_data->anisotropy)
        glTextureParameterf(name, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::max(info.maxAnisotropy, 1.0f));
}

void qxOglVisualContext::editTextureParameters(int texture,
                                               const std::function<void(qxGfxTextureInfo&)>& edit)
{
    auto found = _data->textures.find(texture);
    if (found == _data->textures.end())
        return;
    // The edit goes into the record, and then the full set is sent from it, so record and OpenGL
    // agree after each change.
    edit(found->second);
    if (ensureCurrent())
        sendTextureParameters(texture);
}

void qxOglVisualContext::setTextureAddressingMode(int texture, QX_GFX_TEXTURE_WRAP s, QX_GFX_TEXTURE_WRAP t)
{
    trace("setTextureAddressingMode", texture, s, t);
    // Both directions must be valid or neither changes.
    if (inTable(kWraps, s) && inTable(kWraps, t))
        editTextureParameters(texture, [&](qxGfxTextureInfo& info) { info.wrapS = s, info.wrapT = t; });
}

void qxOglVisualContext::setTextureMinificationFilter(int texture, QX_GFX_TEXTURE_FILTER filter)
{
    trace("setTextureMinificationFilter", texture, filter);
    if (inTable(kFilters, filter))
        editTextureParameters(texture, [&](qxGfxTextureInfo& info) { info.minFilter = filter; });
}

void qxOglVisualContext::setTextureMagnificationFilter(int texture, QX_GFX_TEXTURE_FILTER filter)
{
    trace("setTextureMagnificationFilter", texture, filter);
    if (inTable(kFilters, filter))
        editTextureParameters(texture, [&](qxGfxTextureInfo& info) { info.magFilter = filter; });
}

void qxOglVisualContext::setTextureMaxAnisotropy(int texture, float anisotropy)
{
    trace("setTextureMaxAnisotropy", texture, anisotropy);
    editTextureParameters(texture, [&](qxGfxTextureInfo& info) { info.maxAnisotropy = anisotropy; });
}

void qxOglVisualContext::deleteTexture(int texture)
{
    trace("deleteTexture", texture);
    if (!_data->textures.erase(texture))
        return;
    // References to the name are cleared wherever they are kept. OpenGL may hand the same name to
    // a later texture, which would otherwise seem bound to this unit or attached to that
    // destination.
    for (auto& unit : _state->units)
        if (unit.boundTexture == texture)
            unit.boundTexture = -1;
    for (auto& [id, destination] : _data->destinations)
        if (destination.texture == texture)
            destination.texture = -1;
    if (ensureCurrent())
    {
        GLuint name = (GLuint)texture;
        glDeleteTextures(1, &name);
    }
}

void qxOglVisualContext::unloadTexture(int texture)
{
    trace("unloadTexture", texture);
    auto found = _data->textures.find(texture);
    if (found == _data->textures.end() || !ensureCurrent())
        return;
    qxGfxTextureInfo& info = found->second;
    const PixelFormat& pf = kPixelFormats[info.format];
    const GLenum target = info.cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // Binding first and by the right target: a name that has been a cube map cannot be bound as a
    // 2D texture.
    ScopedTexture bound(target, (GLuint)texture);
    // Level 0 of no texels: the storage goes, the name stays.
    if (info.cubeMap)
        for (GLenum face : kCubeFaces)
            glTexImage2D(face, 0, pf.internal, 0, 0, 0, pf.format, pf.type, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, pf.internal, 0, 0, 0, pf.format, pf.type, nullptr);
    // The size and format stay in the record, so the texture can be given an image again under the
    // same name.
    info.loaded = false;
}

bool qxOglVisualContext::getTextureInfo(int texture, qxGfxTextureInfo& info) const
{
    auto found = _data->textures.find(texture);
    if (found == _data->textures.end())
        return false;
    info = found->second;
    return true;
}

void qxOglVisualContext::setTexture(int texture, int unit)
{
    trace("setTexture", texture, unit);
    if (!validUnit(unit))
        return;
    // An unknown texture unbinds the unit instead of failing, so -1 serves to clear it.
    _state->units[unit].boundTexture = _data->textures.count(texture) ? texture : -1;
    if (ensureCurrent())
        sendTextureUnit(unit);
}

void qxOglVisualContext::setTextureStageState(int unit, bool enabled)
{
    trace("setTextureStageState", unit, enabled);
    if (!validUnit(unit))
        return;
    _state->units[unit].enabled = enabled;
    if (ensureCurrent())
        sendTextureUnit(unit);
}

void qxOglVisualContext::setTextureMatrixState(int unit, bool enabled)
{
    trace("setTextureMatrixState", unit, enabled);
    if (!validUnit(unit))
        return;
    _state->units[unit].matrixEnabled = enabled;
    // The switch decides whether sendMatrix loads the recorded matrix or the identity, so it is
    // the matrix that is sent again, not the unit.
    if (ensureCurrent())
        sendMatrix(QX_GFX_MATRIX_STACK_TEXTURE0 + unit);
}

void qxOglVisualContext::setTextureStageCoordSource(int unit, QX_GFX_TEXTURE_COORD_SOURCE mode,
                                                    int coordIndex)
{
    trace("setTextureStageCoordSource", unit, mode, coordIndex);
    if (!validUnit(unit) || mode < QX_GFX_TEXTURE_COORD_SOURCE_VERTEX ||
        mode > QX_GFX_TEXTURE_COORD_SOURCE_REFLECTION_MAP || coordIndex < 0)
        return;
    _state->units[unit].coordSource = mode;
    // Not sent with the unit: bindArrays reads it at each draw to choose the vertex's coordinate
    // set for the unit.
    _state->units[unit].coordIndex = coordIndex;
    if (ensureCurrent())
        sendTextureUnit(unit);
}

void qxOglVisualContext::setTextureStageFunc(int unit, int function)
{
    trace("setTextureStageFunc", unit, function);
    // Three tests: the unit exists, the value lies in the table, and its entry is a real mode and
    // not the filler.
    if (!validUnit(unit) || !inTable(kTexEnvModes, function) || kTexEnvModes[function] == GL_NONE)
        return;
    _state->units[unit].function = function;
    if (ensureCurrent())
        sendTextureUnit(unit);
}

void qxOglVisualContext::setTextureStageFunc_Ogl(int unit, int type, int function)
{
    trace("setTextureStageFunc_Ogl", unit, type, function);
    // The dot-product functions combine colours only.
    if (!validUnit(unit) || type < 0 || type > 1 || !inTable(kCombinerFunctions, function) ||
        (type == 1 && function >= QX_GFX_COMBINER_FUNCTION_DOT3_RGB))
        return;
    // Choosing a combiner function also puts the stage into combine mode, where OpenGL reads the
    // combiners at all.
    _state->units[unit].function = QX_GFX_TEXTURE_STAGE_FUNCTION_COMBINE;
    _state->units[unit].combiner[type].function = function;
    if (ensureCurrent())
        sendTextureUnit(unit);
}

void qxOglVisualContext::setTextureStageArgument_Ogl(int unit, int type, int number, int argument,
                                                     int modifier)
{
    trace("setTextureStageArgument_Ogl", unit, type, number, argument, modifier);
    if (!validUnit(unit) || type < 0 || type > 1 || number < 0 || number > 2 ||
        !inTable(kCombinerArguments, argument) || !inTable(kCombinerOperands, modifier))
        return;
    // The stage's function is left alone here, so an argument shows only when
    // setTextureStageFunc_Ogl or the combine function has been chosen for the unit.
    _state->units[unit].combiner[type].arguments[number] = argument;
    _state->units[unit].combiner[type].operands[number] = modifier;
    if (ensureCurrent())
        sendTextureUnit(unit);
}

// ---- Render lists

int qxOglVisualContext::createRenderList()
{
    trace("createRenderList");
    if (!ensureCurrent())
        return -1;
    // OpenGL answers 0 when it has no list to give, which is why the library's failure value is -1
    // and its lists start above 0.
    GLuint list = glGenLists(1);
    if (!list)
        return -1;
    _data->renderLists.insert((int)list);
    return (int)list;
}

bool qxOglVisualContext::beginRenderListDraw(int list)
{
    trace("beginRenderListDraw", list);
    // Lists do not nest, so a second recording is refused until endRenderListDraw closes the
    // first.
    if (_data->recording >= 0 || !_data->renderLists.count(list) || !ensureCurrent())
        return false;
    // Old errors are read away, so those found at the end of the recording belong to it.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Recording only: the list is drawn when it is executed.
    glNewList((GLuint)list, GL_COMPILE);
    _data->recording = list;
    return true;
}

bool qxOglVisualContext::endRenderListDraw()
{
    trace("endRenderListDraw");
    if (_data->recording < 0 || !ensureCurrent())
        return false;
    glEndList();
    // Cleared before the errors are gathered: the recording is over even when the answer is false.
    _data->recording = -1;
    bool ok = true;
    // OpenGL may hold more than one error, so reading goes on until none is left and each is
    // traced.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    {
        trace("glError", reinterpret_cast<const char*>(gluErrorString(error)));
        ok = false;
    }
    return ok;
}

bool qxOglVisualContext::executeRenderList(int list)
{
    trace("executeRenderList", list);
    // The list being recorded cannot be executed, as its contents are not complete until the
    // recording ends.
    if (!_data->renderLists.count(list) || list == _data->recording || !ensureCurrent())
        return false;
    glCallList((GLuint)list);
    return true;
}

void qxOglVisualContext::deleteRenderList(int list)
{
    trace("deleteRenderList", list);
    if (!_data->renderLists.erase(list) || list == _data->recording)
        return;
    if (ensureCurrent())
        glDeleteLists((GLuint)list, 1);
}

// ---- Drawing

void qxOglVisualContext::setVertexArray(qxVertexArray* vertices)
{
    trace("setVertexArray", (const void*)vertices);
    // The array is only remembered; its format, size and contents are read at each draw, so it may
    // be edited between draws.
    _data->vertices = vertices;
}

void qxOglVisualContext::setIndexArray(qxIndexArray* indices)
{
    trace("setIndexArray", (const void*)indices);
    _data->indices = indices;
}

void qxOglVisualContext::setFinalDraws(bool final)
{
    trace("setFinalDraws", final);
    _data->finalDraws = final;
}

void qxOglVisualContext::setPrimLengthArray(qxPrimLengthArray* lengths)
{
    trace("setPrimLengthArray", (const void*)lengths);
    _data->lengths = lengths;
}

void qxOglVisualContext::deleteRetiredBuffers()
{
    // Vertex arrays may go away while this context is not current, so their buffer names wait in
    // the owner until a draw, when deleting them is possible.
    const std::vector<unsigned int> names = _data->buffers->takeRetired();
    if (!names.empty())
        glDeleteBuffers((GLsizei)names.size(), names.data());
}

// Finds the buffer object holding these vertices for this context, filling it when the time has
// come, or answers null, on which the draw reads from memory. A first draw only notes what was
// drawn; a repeated draw of unchanged vertices copies them, welded if enough are equal; later
// draws reuse the copy. A change of revision, address, count or format starts over.
qxArrayBinding* qxOglVisualContext::arrayBuffer(qxVertexArray* vertices, bool indexed, bool otherSide)
{
    deleteRetiredBuffers();
    // A display list keeps its own copy of the vertices it records.
    if (_data->recording >= 0)
        return nullptr;
    const qxVertexArray* va = vertices;
    const qxVertexLayout layout(va->getVertexFormat());
    const unsigned char* data = va->getData();
    if (!data || layout.stride <= 0)
        return nullptr;
    // The bindings hang on the vertex array, one for each context that draws it, so they last as
    // long as the array does.
    if (!vertices->_buffers)
        vertices->_buffers = new qxArrayBuffers;
    std::vector<qxArrayBinding>& bindings = vertices->_buffers->bindings;
    qxArrayBinding* binding = nullptr;
    for (qxArrayBinding& b : bindings)
        if (b.owner == _data->buffers)
            binding = &b;
    if (!binding)
    {
        // Bindings of contexts that are gone name nothing any more.
        bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                      [](qxArrayBinding& b) { return !b.owner->isOpen(); }),
                       bindings.end());
        GLuint name = 0;
        glGenBuffers(1, &name);
        if (!name)
            return nullptr;
        qxArrayBinding fresh;
        fresh.owner = _data->buffers;
        fresh.vertexBuffer = name;
        bindings.push_back(fresh);
        // Points into the vector, so it is good only until the vector changes; nothing after this
        // adds to it or removes from it.
        binding = &bindings.back();
    }
    const unsigned int count = va->getVertexCount();
    const size_t bytes = (size_t)count * (size_t)layout.stride;
    // Serves purely as an identity to compare: null stands for a draw without indices.
    const void* drawnIndices = indexed ? static_cast<const void*>(_data->indices.get()) : nullptr;
    // An array goes into a buffer when drawn a second time unchanged, welded where that pays: a
    // picture drawn once (a snapshot, a print, the first frame) is drawn from memory, which costs the
    // software renderer no copy, and an array that changes for every draw is never copied.
    const bool changed = binding->filled &&
                         (binding->revision != va->getRevision() || binding->data != data ||
                          binding->count != count || binding->format != (unsigned int)va->getVertexFormat());
    // The other side of faces draws the same vertices in the same frame: no draw again of its own.
    if (otherSide && (!binding->inBuffer || changed))
        return nullptr;
    // First sight of these contents. The index buffers were built for the former vertices and
    // would name wrong ones, so they go, while the vertex buffer's name is kept for the next copy.
    if (!binding->filled || changed)
    {
        if (binding->indexBuffer)
            glDeleteBuffers(1, &binding->indexBuffer);
        if (binding->elementBuffer)
            glDeleteBuffers(1, &binding->elementBuffer);
        binding->indexBuffer = 0;
        binding->elementBuffer = 0;
        binding->elementsRevision = 0;
        binding->welding.clear();
        binding->weldedCount = 0;
        binding->inBuffer = false;
        binding->revision = va->getRevision();
        binding->data = data;
        binding->count = count;
        binding->format = (unsigned int)va->getVertexFormat();
        binding->filled = true;
        // The record of first passes starts again with this draw: its index array and the place
        // where its range ended.
        binding->drawnThrough.assign(1, {drawnIndices, _data->drawnEnd});
        return nullptr;
    }
    // Past a few geometries, vertices drawn through new indices every time count as drawn again.
    constexpr size_t kMostSharingGeometries = 16;
    if (!binding->inBuffer)
    {
        std::vector<qxArrayBinding::Drawn>& drawn = binding->drawnThrough;
        auto through =
            std::find_if(drawn.begin(), drawn.end(),
                         [&](const qxArrayBinding::Drawn& d) { return d.indices == drawnIndices; });
        // A geometry may be drawn in pieces. After [0, 300), a draw of [300, 600) through the same
        // indices continues the first pass and is not a repeat; another draw of [0, 300) is one,
        // and goes on to fill the buffer.
        if (through != drawn.end() && drawnIndices && _data->drawnFirst >= through->end)
        {
            through->end = _data->drawnEnd;
            return nullptr;
        }
        // Index arrays not seen yet mean other geometries sharing the vertices, each on its first
        // pass, so these draws stay in memory too while the record holds no more than 16 entries.
        if (through == drawn.end() && drawn.size() <= kMostSharingGeometries)
        {
            drawn.push_back({drawnIndices, _data->drawnEnd});
            return nullptr;
        }
    }
    // A copy made for the last draw would never be read: that draw too is from memory, and a draw after
    // all, unexpected, still copies.
    if (_data->finalDraws && !binding->inBuffer)
        return nullptr;
    // The second draw fills the buffer; later ones find it filled.
    const bool copy = !binding->inBuffer;
    const bool weld = copy;
    // Set before the copy, so from here the vertices count as held and the next unchanged draw
    // goes straight to the buffer.
    binding->inBuffer = true;
    bool copied = false;
    if (weld)
    {
        std::vector<unsigned char> unique;
        std::vector<unsigned int> index;
        // Gives the distinct vertices and, for each old vertex, the number of its equal among
        // them.
        const unsigned int distinct = qxWeldVertices(data, count, layout.stride, &unique, &index);
        GLuint name = 0;
        // Welding must save at least a quarter of the vertices to be worth the extra index: of
        // 1000, at most 750 may be distinct. Otherwise the name stays 0 and the plain copy below
        // is made.
        if (distinct > 0 && (unsigned long long)distinct * 4 <= (unsigned long long)count * 3)
            glGenBuffers(1, &name);
        if (name)
        {
            glBindBuffer(GL_ARRAY_BUFFER, binding->vertexBuffer);
            glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)unique.size(), unique.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(index.size() * sizeof(unsigned int)),
                         index.data(), GL_STATIC_DRAW);
            // Unbound at once, since a bound element buffer would turn index pointers into offsets
            // for the next draw from memory.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            binding->indexBuffer = name;
            binding->weldedCount = distinct;
            copied = true;
            // Draws with indices must translate them to the welded numbers, so the table is kept
            // for them. It is moved only now, after the upload has read it.
            if (indexed)
                binding->welding = std::move(index);
        }
    }
    // Not worth welding, or no name for the index: the vertices are copied as they are, and old
    // indices stay valid.
    if (copy && !copied)
    {
        glBindBuffer(GL_ARRAY_BUFFER, binding->vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)bytes, data, GL_STATIC_DRAW);
    }
    // Vertices welded for a draw without indices cannot serve the array's own index array: that draw
    // reads them from memory.
    if (indexed && binding->indexBuffer && binding->welding.size() != count)
        return nullptr;
    // At this point the buffer holds the vertices in a form that this kind of draw can read.
    return binding;
}

// The array whose vertices a draw of `va` reads, and whether its normals face the other way: an array
// that shows another's vertices with reversed normals is drawn from that array's memory.
static qxVertexArray* drawnVertices(qxVertexArray* va, bool* reversed)
{
    *reversed = false;
    // Follows the chain to the array that has the memory. Each step flips the side, so a mirror of
    // a mirror faces the original way again.
    while (va && va->getNormalMirrorSource())
    {
        va = const_cast<qxVertexArray*>(va->getNormalMirrorSource());
        *reversed = !*reversed;
    }
    return va;
}

// Front faces are lit alike by one- and two-sided lighting; where back faces are culled only front
// faces are drawn, so such a lit draw takes the two-sided light model too. A group's two sides (the back
// drawn two-sided from its front's vertices) then draw under one lighting state, which the software
// renderer compiles once instead of twice. A display list being recorded leaves the state as it is: the
// culling in force where it is played back is not known.
static bool litWithBacksCulled(int glMode, unsigned int mask, bool recording)
{
    // Unlit or normal-less draws and points or lines do not gain by it, so they leave the light
    // model alone.
    if (recording || !(mask & qxVertexFormat::kNormals) ||
        (glMode != GL_TRIANGLES && glMode != GL_TRIANGLE_STRIP && glMode != GL_TRIANGLE_FAN))
        return false;
    if (!glIsEnabled(GL_LIGHTING) || !glIsEnabled(GL_CULL_FACE))
        return false;
    // Only culling of back faces qualifies: with front faces culled the back ones are drawn, and
    // two-sided lighting would change how they look.
    GLint culled = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &culled);
    return culled == GL_BACK;
}

// Points OpenGL at the components the next draw reads. The checks come first and change nothing,
// so a false answer needs no undoing; after a true one the caller must call unbindArrays. `bound`
// receives the buffer in use, or null when the pointers lead to memory.
bool qxOglVisualContext::bindArrays(int glMode, unsigned int lastVertex, bool indexed, qxArrayBinding** bound)
{
    *bound = nullptr;
    bool reversed = false;
    qxVertexArray* va = drawnVertices(_data->vertices, &reversed);
    const unsigned char* data = va ? static_cast<const qxVertexArray*>(va)->getData() : nullptr;
    // The bounds check for the whole draw: once the highest vertex lies in the array, the others
    // do as well.
    if (!data || lastVertex >= va->getVertexCount())
        return false;
    const qxVertexLayout layout(va->getVertexFormat());
    // A component is used when the array has it and the filter lets it through.
    const unsigned int mask = _state->vertexMask._mask & layout.format;
    if (!(mask & qxVertexFormat::kPositions))
        return false;
    const GLsizei stride = layout.stride;
    if ((reversed && (mask & qxVertexFormat::kNormals)) ||
        litWithBacksCulled(glMode, mask, _data->recording >= 0))
    {
        // Faces drawn from their other side's normals are lit as OpenGL lights a back face: the
        // normal reversed, which is what these vertices stand for.
        // A display list being recorded turns it on and off itself, whatever the state is now.
        GLboolean before = GL_FALSE;
        // While a list is recorded the current setting says nothing about playback, so it counts
        // as off and the list itself gets both calls.
        if (_data->recording < 0)
            glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &before);
        // 0 tells unbindArrays that this draw turned the model on and must turn it off; 1 means
        // that it was on already.
        _data->twoSidedBefore = before ? 1 : 0;
        if (!before)
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    }
    // Blended vertices are computed anew for a draw and lie in this context's own memory, so no
    // buffer object is sought for them.
    const bool blended = blendVertices(va, lastVertex);
    qxArrayBinding* binding = blended ? nullptr : arrayBuffer(va, indexed, reversed);
    *bound = binding;
    // Must precede the pointer calls, as each of them takes the buffer bound at that moment. With
    // 0 bound, the pointers are plain addresses.
    glBindBuffer(GL_ARRAY_BUFFER, binding ? binding->vertexBuffer : 0);
    // Offsets into the buffer object, or addresses in memory.
    auto at = [&](int offset) -> const void*
    {
        if (binding)
            return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
        return data + offset;
    };
    glEnableClientState(GL_VERTEX_ARRAY);
    if (blended)
        glVertexPointer(3, GL_FLOAT, 0, _data->blendedPositions.data());
    else
        glVertexPointer(3, GL_FLOAT, stride, at(layout.position));
    if (mask & qxVertexFormat::kNormals)
    {
        glEnableClientState(GL_NORMAL_ARRAY);
        // An array whose normals were not blended keeps its own; the test for an empty vector
        // covers that case.
        if (blended && !_data->blendedNormals.empty())
            glNormalPointer(GL_FLOAT, 0, _data->blendedNormals.data());
        else
            glNormalPointer(layout.format.hasPackedNormals() ? GL_BYTE : GL_FLOAT, stride, at(layout.normal));
    }
    else
        glDisableClientState(GL_NORMAL_ARRAY);
    if (mask & qxVertexFormat::kColors)
    {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, at(layout.color));
    }
    else
        glDisableClientState(GL_COLOR_ARRAY);
    // The filter decides whether texture coordinates are used at all, while the number of sets
    // comes from the array's format.
    const unsigned int sets =
        qxVertexFormat(mask).getTextureCoordSetCount() ? layout.format.getTextureCoordSetCount() : 0;
    for (int unit = 0; unit < kGfxTextureUnits; ++unit)
    {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        // Each unit names the set it reads, so two units may share one. A unit asking for a set
        // the array lacks gets no coordinate array.
        const unsigned int set = (unsigned int)_state->units[unit].coordIndex;
        if (set < sets)
        {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer((GLint)layout.format.getTextureCoordSize(), GL_FLOAT, stride,
                              at(layout.offsetOf(QX_GFX_VERTEX_COMPONENT_TEXCOORD, set)));
        }
        else
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Client unit 0 is put back, as it is outside this loop the one that coordinate calls expect.
    glClientActiveTexture(GL_TEXTURE0);
    return true;
}

bool qxOglVisualContext::blendVertices(const qxVertexArray* va, unsigned int lastVertex)
{
    const qxVertexLayout layout(va->getVertexFormat());
    const unsigned int weights = layout.format.getBlendWeightCount();
    // Blending needs the switch on and weights in the vertex; otherwise the draw uses the
    // positions as they are stored.
    if (!_state->vertexBlending || weights == 0 || layout.blendWeights < 0)
        return false;
    const unsigned int indices = layout.blendIndices >= 0 ? layout.format.getBlendIndexCount() : 0;
    const std::vector<Math::qxMatrix44f>& palette = _state->blendingMatrices;
    // Without a palette, weight j takes blend matrix j.
    auto matrixFor = [&](unsigned int j, const unsigned char* vertex) -> const Math::qxMatrix44f&
    {
        if (!palette.empty())
        {
            // With a palette, weight j takes the matrix named by the vertex's index byte j, or
            // matrix j when the vertex has fewer indices. A number past the palette's end gives
            // the identity, so an odd index cannot read outside it.
            const unsigned int k = j < indices ? vertex[layout.blendIndices + (int)j] : j;
            return k < palette.size() ? palette[k] : Math::qxMatrix44f::identityMatrix;
        }
        return j < (unsigned int)kGfxBlendMatrices
                   ? _state->matrices[QX_GFX_MATRIX_STACK_BLEND0 + (int)j].back()
                   : Math::qxMatrix44f::identityMatrix;
    };
    // Blends every vertex up to the highest one the draw reads, as indices may reach any of them,
    // and leaves the rest of the array out.
    const unsigned int n = lastVertex + 1;
    const bool normals = layout.format.hasNormals() && layout.normal >= 0;
    // The sums start from zero. The vectors stay with the context, so draws of similar size reuse
    // their storage.
    _data->blendedPositions.assign((size_t)n * 3, 0.0f);
    _data->blendedNormals.assign(normals ? (size_t)n * 3 : 0, 0.0f);
    const unsigned char* base = va->getData();
    for (unsigned int v = 0; v < n; ++v)
    {
        const unsigned char* vertex = base + (size_t)v * (size_t)layout.stride;
        // 16 floats hold any weight count, since the format word gives it 4 bits, at most 15.
        float p[3], q[3] = {0, 0, 0}, w[16];
        // Copied out of the vertex, so the block's alignment does not matter.
        std::memcpy(p, vertex + layout.position, sizeof p);
        std::memcpy(w, vertex + layout.blendWeights, sizeof(float) * weights);
        if (normals && layout.format.hasPackedNormals())
            qxUnpackNormal(vertex + layout.normal, q);
        else if (normals)
            std::memcpy(q, vertex + layout.normal, sizeof q);
        float* outP = &_data->blendedPositions[(size_t)v * 3];
        float* outN = normals ? &_data->blendedNormals[(size_t)v * 3] : nullptr;
        for (unsigned int j = 0; j < weights; ++j)
        {
            // Zero weights are common in unused places; skipping them saves the matrix work and
            // changes nothing in the sum.
            if (w[j] == 0.0f)
                continue;
            // Row vectors: a point is p x M, a normal takes the upper 3 x 3 part.
            const float* m = matrixFor(j, vertex).m;
            for (int c = 0; c < 3; ++c)
            {
                // The sum is not divided by the weights, so they should add up to 1. A vertex at
                // the origin with weights 0.25 and 0.75 under matrices that move x by 4 and 8
                // lands at 1 + 6 = 7. Normals leave out the translation and are not scaled back to
                // length 1.
                outP[c] += w[j] * (p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c]);
                if (outN)
                    outN[c] += w[j] * (q[0] * m[c] + q[1] * m[4 + c] + q[2] * m[8 + c]);
            }
        }
    }
    return true;
}

void qxOglVisualContext::unbindArrays()
{
    // No pointer into an array stays with OpenGL, nor a buffer binding that would turn the next
    // caller's memory pointers into offsets; a colour array leaves the current colour undefined.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Undoes the light model only if bindArrays turned it on, and the next line forgets it, so a
    // further call does not touch it again.
    if (_data->twoSidedBefore == 0)
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    _data->twoSidedBefore = -1;
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // All units are cleared, whichever the draw used, so no coordinate array is left for the next
    // one.
    for (int unit = 0; unit < kGfxTextureUnits; ++unit)
    {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
    // Sends the recorded colour again, which gives drawing without a colour array its proper
    // colour back.
    sendColor(*_state);
}

// Draws `count` vertices (or indices) from `first`, after checking that every vertex read lies in
// the vertex array.
bool qxOglVisualContext::drawsFromMemory() const
{
    // Asks OpenGL itself, so the answer holds between bindArrays and unbindArrays: 0 means that
    // the vertex pointers lead to memory. The sending of slices depends on it.
    GLint buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    return buffer == 0;
}

// Every draw ends up here. `count` must be at least 1, as the last vertex is first + count - 1;
// draw and drawMultiple leave empty draws out before calling. With indices set, first and count
// are places in the index array, otherwise they are vertices.
qxResult qxOglVisualContext::drawRange(int glMode, unsigned int first, unsigned int count)
{
    qxIndexArray* ia = _data->indices;
    unsigned long long lastVertex = (unsigned long long)first + count - 1;
    if (ia)
    {
        // The range must lie in the index array whole; the sum is 64-bit, so it cannot wrap past
        // the test.
        if ((unsigned long long)first + count > ia->getCount() || !ia->getData())
            return Qon::kFailure;
        // An answer of -1, no index, turns into a huge unsigned number here and is refused by the
        // 32-bit test below.
        lastVertex = (unsigned long long)ia->getMaxIndex(first, count);
    }
    // Noted before bindArrays, because arrayBuffer reads the range to tell the next piece of a
    // geometry from a repeated draw.
    _data->drawnFirst = first;
    _data->drawnEnd = (unsigned long long)first + count;
    qxArrayBinding* bound = nullptr;
    if (lastVertex > 0xFFFFFFFFull || !bindArrays(glMode, (unsigned int)lastVertex, ia != nullptr, &bound))
        return Qon::kFailure;
    // Non-null only when the buffer's vertices were welded; a draw without indices then needs the
    // index made by the weld.
    const qxArrayBinding* welded = bound && bound->indexBuffer ? bound : nullptr;
    // Custom states may have changed since the last draw, so program parameters are sent for each
    // one.
    uploadProgramParameters();
    if (ia)
    {
        const GLenum type = ia->getWidth() == qxIndexArray::k32Bit ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        const unsigned char* indices = ia->getData() + (size_t)first * ia->getIndexSize();
        if (bound)
        {
            // Vertices drawn from their buffer take their indices from one too, copied when they
            // changed: a frame of unchanged geometry then sends no indices either. The two sides of
            // faces draw the same vertices through the same indices.
            if (!bound->elementBuffer)
                glGenBuffers(1, &bound->elementBuffer);
            // If no name could be made this binds 0, and the branches below then take the indices
            // from memory.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bound->elementBuffer);
            // Welded vertices are named by their numbers in the buffer, 32-bit.
            const bool welding = !bound->welding.empty();
            const size_t size = welding ? sizeof(GLuint) : (size_t)ia->getIndexSize();
            // The whole index array is copied, not just this range, so other ranges of it find
            // their indices in place.
            if (bound->elementBuffer && bound->elementsRevision != ia->getRevision())
            {
                if (welding)
                {
                    // Each index is replaced by the welded number of its vertex. If vertices 0 and
                    // 3 are equal, both their indices come out as the same number.
                    std::vector<GLuint> renamed(ia->getCount());
                    for (unsigned int i = 0; i < ia->getCount(); ++i)
                        renamed[i] = bound->welding[ia->getIndex(i)];
                    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(renamed.size() * sizeof(GLuint)),
                                 renamed.data(), GL_STATIC_DRAW);
                }
                else
                    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                                 (GLsizeiptr)((size_t)ia->getCount() * ia->getIndexSize()), ia->getData(),
                                 GL_STATIC_DRAW);
                bound->elementsRevision = ia->getRevision();
            }
            // With a buffer bound the last argument is an offset in bytes: first = 300 is 600 for
            // 16-bit indices and 1200 for welded 32-bit ones.
            if (bound->elementBuffer)
                glDrawElements((GLenum)glMode, (GLsizei)count, welding ? (GLenum)GL_UNSIGNED_INT : type,
                               reinterpret_cast<const void*>(static_cast<uintptr_t>((size_t)first * size)));
            else if (welding)
            {
                // No index buffer could be had, but the vertices are welded all the same, so this
                // range is renamed in memory for this one draw.
                std::vector<GLuint> renamed(count);
                for (unsigned int i = 0; i < count; ++i)
                    renamed[i] = bound->welding[ia->getIndex(first + i)];
                glDrawElements((GLenum)glMode, (GLsizei)count, GL_UNSIGNED_INT, renamed.data());
            }
            else
                glDrawElements((GLenum)glMode, (GLsizei)count, type, indices);
            // Unbound so that index pointers of later draws are read as addresses again.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        else if (!drawsFromMemory())
            glDrawElements((GLenum)glMode, (GLsizei)count, type, indices);
        else
        {
            // Triangles drawn through indices from memory are binned as a list's are: their draws are
            // finished as often as a list's slices.
            const bool sliced = glMode == GL_TRIANGLES || glMode == GL_LINES;
            // Points, strips and fans are not cut, since a strip or fan cut in two would lose the
            // primitives across the cut; they go out as one part.
            const unsigned int slice = sliced ? kSliceVertices : count;
            // Runs of one index array drawn in turn, a tile's lines, count the indices between them as
            // well: a slice then holds what a slice of the whole array's draw held, whose segments
            // beyond the tile bin nothing, where the runs' segments all reach into it.
            if (ia == _data->slicedIndices && first >= _data->slicedEnd)
                _data->unfinishedVertices += first - _data->slicedEnd;
            _data->slicedIndices = ia;
            _data->slicedEnd = (unsigned long long)first + count;
            for (unsigned int done = 0; done < count; done += slice)
            {
                // 49152 divides by 3 and by 2, so a part ends on a whole triangle or line: 60000
                // indices go as 49152 and 10848.
                const unsigned int part = std::min(slice, count - done);
                glDrawElements((GLenum)glMode, (GLsizei)part, type,
                               indices + (size_t)done * (size_t)ia->getIndexSize());
                _data->unfinishedVertices += part;
                // The count carries over from draw to draw, so many small draws are sent on
                // together once they reach a slice's worth.
                if (_data->unfinishedVertices >= kSliceVertices)
                {
                    sendSlice(*_data);
                    _data->unfinishedVertices = 0;
                }
            }
        }
    }
    else if (welded)
    {
        // The same vertices in the same order, through the weld's index.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, welded->indexBuffer);
        // The weld's index has one 32-bit entry per original vertex, so `first` still counts
        // original vertices and is turned into bytes by the size of an entry. The range tells
        // OpenGL that no vertex beyond the welded ones is read.
        glDrawRangeElements((GLenum)glMode, 0, welded->weldedCount - 1, (GLsizei)count, GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(GLuint)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    else if (count > kSliceVertices && (glMode == GL_TRIANGLES || glMode == GL_LINES) && drawsFromMemory())
    {
        // The software renderer copies the vertices a draw reads from memory and keeps every triangle
        // it bins until the draw is rasterised: for a large model's one draw, tens of megabytes at
        // once. Slices, each finished before the next, draw the same primitives in the same order.
        for (unsigned int done = 0; done < count; done += kSliceVertices)
        {
            // 99999 vertices are drawn as 49152, 49152 and 1695, each a multiple of 3.
            glDrawArrays((GLenum)glMode, (GLint)(first + done),
                         (GLsizei)std::min(kSliceVertices, count - done));
            sendSlice(*_data);
        }
        // The last slice has been sent too, so nothing is left over to count.
        _data->unfinishedVertices = 0;
    }
    else
    {
        glDrawArrays((GLenum)glMode, (GLint)first, (GLsizei)count);
        // Many smaller draws from memory (a large model's parts) keep their copies as one large draw
        // would: they are finished as often as its slices are.
        if (drawsFromMemory())
        {
            // Five draws of 10000 vertices reach 50000 at the fifth, which passes 49152 and sends
            // the slice.
            _data->unfinishedVertices += count;
            if (_data->unfinishedVertices >= kSliceVertices)
            {
                sendSlice(*_data);
                _data->unfinishedVertices = 0;
            }
        }
    }
    // Reached by every draw that passed bindArrays, which is what makes its changes temporary.
    unbindArrays();
    return Qon::kSuccess;
}

qxResult qxOglVisualContext::draw(int type, unsigned int count, unsigned int offset)
{
    trace("draw", type, count, offset);
    if (!inTable(kDrawModes, type) || !ensureCurrent())
        return Qon::kFailure;
    // Nothing to draw is a success, and it must not reach drawRange, whose last vertex would be
    // worked out from a count of 0.
    if (count == 0)
        return Qon::kSuccess;
    const unsigned long long vertices = verticesFor(type, count);
    // OpenGL takes signed 32-bit counts. 715827882 triangles give 2147483646 vertices and pass;
    // one more gives 2147483649 and is refused.
    if (vertices > 0x7FFFFFFFull)
        return Qon::kFailure;
    // The offset is counted in vertices, or in indices when an index array is set, not in
    // primitives.
    return drawRange((int)kDrawModes[type], offset, (unsigned int)vertices);
}

qxResult qxOglVisualContext::drawMultiple(int mode, unsigned int count, unsigned int offset,
                                          unsigned int primOffset)
{
    trace("drawMultiple", mode, count, offset, primOffset);
    qxPrimLengthArray* lengths = _data->lengths;
    if (!inTable(kMultipleModes, mode) || !lengths ||
        (unsigned long long)primOffset + count > lengths->getCount() || !ensureCurrent())
        return Qon::kFailure;
    // Skips the primitives before primOffset by adding up their lengths: with lengths 5, 4 and 6,
    // offset 10 and primOffset 1, drawing starts at 15 and then at 19.
    unsigned long long start = offset + lengths->sumLengths(0, primOffset);
    for (unsigned int i = 0; i < count; ++i)
    {
        const unsigned int length = lengths->getPrimitiveLength(primOffset + i);
        // drawRange takes a 32-bit start, so the end is checked in 64 bits before the start is
        // narrowed.
        if (start + length > 0xFFFFFFFFull)
            return Qon::kFailure;
        // A length of 0 is passed over. A failure ends the call at once, and the primitives before
        // it have been drawn already.
        if (length && drawRange((int)kMultipleModes[mode], (unsigned int)start, length) != Qon::kSuccess)
            return Qon::kFailure;
        start += length;
    }
    return Qon::kSuccess;
}

qxOglVisualContext* asOgl(qxVisualContext* context)
{
    // The class is checked at run time, so a null pointer or a context of another kind answers
    // null and the cast is made only on a real match.
    Core::qxMetaObject* ogl = qxOglVisualContext::getClassMeta();
    return context && ogl && context->isOfType(ogl) ? static_cast<qxOglVisualContext*>(context) : nullptr;
}

} // namespace Qon::Gfx
