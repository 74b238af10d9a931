/*
 * Draws small scenes through the OpenGL context into the 64 x 48 pbuffer and judges them mostly by
 * the colours read back. The drawing fixture adds a vertex, an index and a length array, which a
 * test configures, sets on the context and draws; the context then reads them according to its
 * current state. Some tests also call OpenGL directly and put back the framebuffer, viewport,
 * program or light model they changed, because later draws depend on them. The remaining tests
 * cover the EGL contexts underneath, the surface itself, and a visual context that has not been
 * realised.
 */
#include <gtest/gtest.h>

// Must be defined before gl.h is included, or newer entry points used below, such as
// glCreateShader and glGenFramebuffers, are not declared.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/qxReportHandler.h"
#include "engine/gfx/qxArrayBuffers.h"
#include "engine/gfx/qxCustomState.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/gfx/qxVertexArray.h"
#include "platform/gl/glcontext.h"
#include "tests/engine/gfx/qxGfxTest_helpers.h"

namespace Qon::Gfx
{

namespace
{

// Packed as pixel() packs a read-back, red in the lowest byte and alpha in the highest: opaque red
// is 255 | 255 << 24 = 0xFF0000FF.
const unsigned int kBlack = 0xFF000000u;
const unsigned int kRed = 0xFF0000FFu;
const unsigned int kGreen = 0xFF00FF00u;
const unsigned int kBlue = 0xFFFF0000u;
const unsigned int kWhite = 0xFFFFFFFFu;

// Vertices of the rectangle (x0, y0) - (x1, y1) in clip space, in strip order: bottom left,
// bottom right, top left, top right; with texture coordinates 0 to 1 when asked.
void addRectangle(qxVertexArray* va, unsigned int first, float x0, float y0, float x1, float y1)
{
    // In strip order corners 0, 1, 2 make one triangle and 1, 2, 3 the other, sharing the edge
    // from bottom right to top left.
    const Math::qxVec3f corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x0, y1, 0}, {x1, y1, 0}};
    const Math::qxVec2f uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (unsigned int i = 0; i < 4; ++i)
    {
        va->setPosition(first + i, corners[i]);
        // Set 0 is written even when the caller configured positions alone, as several tests do,
        // so this relies on the setter accepting an array without that set.
        va->setTextureCoord(first + i, 0, uv[i]);
    }
}

} // namespace

// Adds three arrays, made anew for each test and owned by it, to the realised context. The surface
// is cleared at the start, so pixels that a draw misses can be counted as black.
class qxDrawTest : public qxGfxTest
{
protected:
    void SetUp() override
    {
        qxGfxTest::SetUp();
        // A skip or fatal failure in the base set-up returns here like any other call. Without
        // this check the code would go on to use a context that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        vertices = qxVertexArray::_instantiateFromPool(nullptr);
        indices = qxIndexArray::_instantiateFromPool(nullptr);
        lengths = qxPrimLengthArray::_instantiateFromPool(nullptr);
        context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
    }
    void TearDown() override
    {
        // The context lets go of the arrays first, then the test's own references go.
        if (context)
        {
            // GoogleTest runs TearDown after a skipped set-up too, when the context and the arrays
            // can still be null; hence the tests around these calls and the releases.
            context->setVertexArray(nullptr);
            context->setIndexArray(nullptr);
            context->setPrimLengthArray(nullptr);
        }
        for (Core::qxObject* o :
             {(Core::qxObject*)vertices, (Core::qxObject*)indices, (Core::qxObject*)lengths})
            if (o)
                o->release();
        qxGfxTest::TearDown();
    }

    // How many pixels of the rectangle [x0, x1) x [y0, y1) of the surface hold `color`.
    int count(const std::vector<unsigned char>& pixels, int x0, int y0, int x1, int y1, unsigned int color)
    {
        // The comparison is 0 or 1, so the sum counts exact matches. x1 and y1 are left out, which
        // lets a full count be compared with area() of the same four numbers.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += pixel(pixels, x, y) == color;
        return n;
    }
    int area(int x0, int y0, int x1, int y1) { return (x1 - x0) * (y1 - y0); }

    qxVertexArray* vertices = nullptr;
    qxIndexArray* indices = nullptr;
    qxPrimLengthArray* lengths = nullptr;
};

TEST_F(qxDrawTest, VertexArrayTrianglesFillTheirHalf)
{
    ASSERT_EQ(vertices->configure(qxVertexFormat::kPositions, 6, 0, context), 1);
    // Clip x from -1 to 0 covers columns 0 to 31. The edge at 0 falls between the pixel centres
    // 31.5 and 32.5, so both halves can be counted exactly.
    const Math::qxVec3f corners[6] = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, -1, 0}, {0, 1, 0}, {-1, 1, 0}};
    for (unsigned int i = 0; i < 6; ++i)
        vertices->setPosition(i, corners[i]);
    context->setColor(kRed);
    context->setVertexArray(vertices);
    // The second argument counts primitives, not vertices: 2 triangles take all 6 vertices.
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 2, 0), Qon::kSuccess);
    std::vector<unsigned char> pixels = readPixels();
    EXPECT_EQ(count(pixels, 0, 0, kWidth / 2, kHeight, kRed), area(0, 0, kWidth / 2, kHeight));
    EXPECT_EQ(count(pixels, kWidth / 2, 0, kWidth, kHeight, kBlack), area(kWidth / 2, 0, kWidth, kHeight));
    // Drawing leaves the current colour as set.
    EXPECT_EQ(context->getColor(), kRed);
}

// The back of faces drawn from a view of their front's array (normals reversed by two-sided lighting)
// is lit as from an array of its own with the normals reversed, pixel for pixel; the light model is
// left as it was, and drawing does not make the view copy the vertices.
TEST_F(qxDrawTest, AnOtherSideViewDrawsAsItsOwnReversedCopy)
{
    // The left half, wound clockwise as seen: its front faces away, and so does its normal.
    ASSERT_EQ(vertices->configure(qxVertexFormat::kPositions | qxVertexFormat::kNormals, 6, 0, context), 1);
    const Math::qxVec3f corners[6] = {{-1, -1, 0}, {0, 1, 0}, {0, -1, 0}, {-1, -1, 0}, {-1, 1, 0}, {0, 1, 0}};
    for (unsigned int i = 0; i < 6; ++i)
    {
        vertices->setPosition(i, corners[i]);
        vertices->setNormal(i, Math::qxVec3f(0.0f, 0.0f, -1.0f));
    }
    qxSmartPointer<qxVertexArray> view, copy;
    view.adopt(qxVertexArray::_instantiateFromPool(nullptr));
    copy.adopt(qxVertexArray::_instantiateFromPool(nullptr));
    // Both arrays start as mirrors of `vertices`. Asking the copy for its data makes it take
    // vertices of its own and drop its source, while the view goes on referring to the source.
    view->mirrorNormalsOf(vertices);
    copy->mirrorNormalsOf(vertices);
    (void)copy->getData();
    ASSERT_EQ(copy->getNormalMirrorSource(), nullptr);

    // A light travelling into the screen: a normal towards the eye takes diffuse x 1.
    context->setLightingState(true);
    context->setSceneAmbient(Math::qxVec4f(0, 0, 0, 1));
    const int light = context->createLight(QX_GFX_LIGHT_TYPE_DIRECTIONAL);
    ASSERT_GE(light, 0);
    context->setLightDirection(light, Math::qxVec3f(0, 0, -1));
    context->setLightAmbient(light, Math::qxVec4f(0, 0, 0, 1));
    context->setLightDiffuse(light, Math::qxVec4f(1, 1, 1, 1));
    context->setLightSpecular(light, Math::qxVec4f(0, 0, 0, 1));
    context->setLightState(light, true);
    // The second colour is the diffuse one; the other material colours, the scene ambient and the
    // light's ambient and specular are black. The pixel therefore shows the diffuse product alone.
    context->setMaterial(Math::qxVec4f(0, 0, 0, 1), Math::qxVec4f(0.5f, 0.25f, 1, 1),
                         Math::qxVec4f(0, 0, 0, 1), Math::qxVec4f(0, 0, 0, 1), 0);
    // Fronts are culled, so the clockwise triangles, which are back faces, are the ones drawn.
    // They can be lit by the reversed normal only under two-sided lighting.
    context->setCullFaceState(true);
    context->setCullFaceMode(QX_GFX_CULL_FACE_MODE_FRONT);

    std::vector<unsigned char> shown[2];
    // The copy goes first, so shown[0] is the reference and shown[1] is what the view gives.
    qxVertexArray* drawn[2] = {copy, view};
    for (int k = 0; k < 2; ++k)
    {
        context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
        context->setVertexArray(drawn[k]);
        // Twice: a second draw unchanged would copy the vertices into a buffer object.
        EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 2, 0), Qon::kSuccess);
        EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 2, 0), Qon::kSuccess);
        shown[k] = readPixels();
        // Starting from GL_TRUE makes a query that writes nothing fail the check below.
        GLboolean twoSided = GL_TRUE;
        glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
        EXPECT_FALSE(twoSided);
    }
    EXPECT_EQ(shown[0], shown[1]);
    // Once the front's vertices are in a buffer object (its second draw), the view draws from it.
    context->setVertexArray(vertices);
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 2, 0), Qon::kSuccess);
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 2, 0), Qon::kSuccess);
    context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
    context->setVertexArray(view);
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 2, 0), Qon::kSuccess);
    EXPECT_EQ(readPixels(), shown[0]);
    // Looks into the array itself to prove that the source did get a buffer object. Otherwise the
    // comparison above could pass without the buffered path ever being taken.
    ASSERT_NE(vertices->_buffers, nullptr);
    EXPECT_FALSE(vertices->_buffers->bindings.empty());
    // The diffuse colour, lit in full: (128, 64, 255), within a step of rounding.
    const unsigned int c = pixel(shown[1], kWidth / 4, kHeight / 2);
    // 0.5 x 255 is 127.5 and 0.25 x 255 is 63.75, so one step either way allows for rounding. Blue
    // is 1.0 and has to be exact.
    EXPECT_NEAR(int(c & 0xFF), 128, 1);
    EXPECT_NEAR(int((c >> 8) & 0xFF), 64, 1);
    EXPECT_EQ(int((c >> 16) & 0xFF), 255);
    EXPECT_EQ(pixel(shown[1], 3 * kWidth / 4, kHeight / 2), kBlack);
    // The view still names its source and holds no data block. Calling getData() on it earlier, as
    // was done for the copy, would have ended the mirroring and spoiled both checks.
    EXPECT_EQ(view->getNormalMirrorSource(), vertices);
    EXPECT_EQ(view->_data, nullptr);
    // The context drops the view before the smart pointers release it at the end of the test.
    context->setVertexArray(nullptr);
    context->setCullFaceState(false);
    context->setLightingState(false);
    context->deleteLight(light);
}

// Lit faces facing the eye are lit alike whether back faces are culled or not (a culled draw takes the
// two-sided light model, which lights front faces as the one-sided one does), and the light model is
// left as the caller set it.
TEST_F(qxDrawTest, LitFrontFacesAreLitAlikeWithBacksCulledOrNot)
{
    // The left half, facing the eye, its normal tilted so that the light gives a partial diffuse.
    ASSERT_EQ(vertices->configure(qxVertexFormat::kPositions | qxVertexFormat::kNormals, 6, 0, context), 1);
    const Math::qxVec3f corners[6] = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, -1, 0}, {0, 1, 0}, {-1, 1, 0}};
    for (unsigned int i = 0; i < 6; ++i)
    {
        vertices->setPosition(i, corners[i]);
        // The normal has length 1 (0.36 + 0.64), and the light meets it at 0.8. Red becomes 0.5 x
        // 0.8 plus ambient 0.2 x 0.1, which is 0.42 or about 107 of 255. No channel saturates, so
        // a difference between the light models would show.
        vertices->setNormal(i, Math::qxVec3f(0.6f, 0.0f, 0.8f));
    }
    context->setLightingState(true);
    context->setSceneAmbient(Math::qxVec4f(0.1f, 0.1f, 0.1f, 1));
    const int light = context->createLight(QX_GFX_LIGHT_TYPE_DIRECTIONAL);
    ASSERT_GE(light, 0);
    context->setLightDirection(light, Math::qxVec3f(0, 0, -1));
    context->setLightAmbient(light, Math::qxVec4f(0, 0, 0, 1));
    context->setLightDiffuse(light, Math::qxVec4f(1, 1, 1, 1));
    context->setLightSpecular(light, Math::qxVec4f(0, 0, 0, 1));
    context->setLightState(light, true);
    context->setMaterial(Math::qxVec4f(0.2f, 0.2f, 0.2f, 1), Math::qxVec4f(0.5f, 0.25f, 1, 1),
                         Math::qxVec4f(0, 0, 0, 1), Math::qxVec4f(0, 0, 0, 1), 0);
    context->setVertexArray(vertices);
    // Draws the same faces under the given culling and light model and returns the picture. The
    // model is set by OpenGL directly, standing for a caller's own setting, and read again after
    // the draw to show that the context put it back.
    auto drawn = [&](bool culled, bool twoSidedBefore)
    {
        context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
        context->setCullFaceState(culled);
        context->setCullFaceMode(QX_GFX_CULL_FACE_MODE_BACK);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSidedBefore ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 2, 0), Qon::kSuccess);
        GLboolean twoSided = GL_FALSE;
        glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
        EXPECT_EQ(twoSided == GL_TRUE, twoSidedBefore) << "culled " << culled;
        return readPixels();
    };
    // The picture without culling is the reference. Its colour is taken from the middle of the
    // left half, and the count then requires that whole half to match, so an empty or uneven
    // picture cannot serve as reference.
    const std::vector<unsigned char> open = drawn(false, false);
    const unsigned int lit = pixel(open, kWidth / 4, kHeight / 2);
    EXPECT_NE(lit, kBlack);
    EXPECT_EQ(count(open, 0, 0, kWidth / 2, kHeight, lit), area(0, 0, kWidth / 2, kHeight));
    EXPECT_EQ(drawn(true, false), open);
    EXPECT_EQ(drawn(true, true), open);
    // The last draw ran with the two-sided model on, and the context keeps whatever the caller
    // set, so it has to be turned off by hand.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    context->setVertexArray(nullptr);
    context->setCullFaceState(false);
    context->setLightingState(false);
    context->deleteLight(light);
}

// The driver reads a normal packed in signed bytes (each c standing for c / 127) as the very floats 0, 1
// and -1 its float array held: a program shown the bits of each normal it is given finds the floats'
// bits, and faces lit from either array give the same pixels, lit as the light predicts, one-sided,
// with their backs culled and drawn as their other side's view.
TEST_F(qxDrawTest, PackedNormalsAreReadAsTheFloatsTheyStandFor)
{
    // Every normal of components 0, 1 and -1, one a vertex, each drawn as a point whose colour is
    // the bits of the normal the vertex stage was given.
    constexpr unsigned int kNormals = 27;
    // The packed flag is added to kNormals rather than replacing it.
    const unsigned int packed =
        qxVertexFormat::kPositions | qxVertexFormat::kNormals | qxVertexFormat::kPackedNormals;
    ASSERT_EQ(vertices->configure(packed, kNormals, 0, context), 1);
    for (unsigned int i = 0; i < kNormals; ++i)
    {
        // Puts vertex i on the centre of column i in a target 32 wide. For i = 0, x is 0.5 / 16 -
        // 1 = -0.96875, which the viewport maps to 0.5. The 27 points leave columns 27 to 31
        // unused.
        vertices->setPosition(i, Math::qxVec3f((float(i) + 0.5f) / 16.0f - 1.0f, 0.0f, 0.0f));
        // Reads i as three base-3 digits and takes 1 from each. i = 5 has the digits 2, 1, 0 from
        // the lowest up and gives (1, 0, -1); i = 13 gives (0, 0, 0).
        vertices->setNormal(
            i, Math::qxVec3f(float(int(i % 3) - 1), float(int(i / 3 % 3) - 1), float(int(i / 9) - 1)));
    }
    // Does not ask whether the compile worked: a shader that failed makes the link fail, and that
    // is asserted.
    auto compiled = [](GLenum kind, const char* text)
    {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint program = glCreateProgram();
    // The bits travel as unsigned integers. GLSL requires integer inputs of the fragment stage to
    // be flat, and without interpolation they arrive unchanged.
    glAttachShader(program, compiled(GL_VERTEX_SHADER, "#version 330 compatibility\n"
                                                       "flat out uvec3 bits;\n"
                                                       "void main() { bits = floatBitsToUint(gl_Normal);\n"
                                                       "  gl_Position = gl_Vertex; gl_PointSize = 1.0; }\n"));
    glAttachShader(program, compiled(GL_FRAGMENT_SHADER, "#version 330 compatibility\n"
                                                         "flat in uvec3 bits; out uvec4 colour;\n"
                                                         "void main() { colour = uvec4(bits, 1u); }\n"));
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A 32-bit integer texture keeps a float's bit pattern as it is, which the 8-bit surface could
    // not. It is a single row, one texel for each point.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32UI, 32, 1, 0, GL_RGBA_INTEGER, GL_UNSIGNED_INT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    // Viewport, program and framebuffer are set past the context, so the draw goes through the
    // context but lands in the integer texture.
    glViewport(0, 0, 32, 1);
    glUseProgram(program);
    context->setVertexArray(vertices);
    EXPECT_EQ(context->draw(QX_GFX_DRAW_POINTS, kNormals, 0), Qon::kSuccess);
    std::vector<GLuint> bits(32 * 4);
    // Has to be read while the integer framebuffer is still bound, since the lines after it go
    // back to the default one.
    glReadPixels(0, 0, 32, 1, GL_RGBA_INTEGER, GL_UNSIGNED_INT, bits.data());
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The surface's own viewport returns, because the lit draws further down are read from the
    // surface.
    glViewport(0, 0, kWidth, kHeight);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
    for (unsigned int i = 0; i < kNormals; ++i)
    {
        Math::qxVec3f n;
        ASSERT_TRUE(vertices->getNormal(i, n));
        const float want[3] = {float(int(i % 3) - 1), float(int(i / 3 % 3) - 1), float(int(i / 9) - 1)};
        for (int k = 0; k < 3; ++k)
        {
            GLuint wantBits = 0;
            // Comparing bits tells 0 from -0, whose pattern is 0x80000000; comparing floats would
            // call them equal.
            std::memcpy(&wantBits, &want[k], sizeof wantBits);
            EXPECT_EQ(bits[i * 4 + k], wantBits) << "normal " << i << " component " << k;
        }
        // The fragment stage writes this 1 itself. It marks a drawn point even for i = 13, whose
        // normal has nothing but zero bits.
        EXPECT_EQ(bits[i * 4 + 3], 1u) << "normal " << i << " was drawn";
    }

    // Four columns of normals (0, 0, 1), (1, 0, 0), (-1, 0, 0) and (0, 0, -1), the left two turned to
    // the eye, the right two away; a light travelling into the screen and to the left.
    const Math::qxVec3f columnNormals[4] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 0, -1}};
    // Builds the four columns as 4 x 6 = 24 vertices in the given format. The two calls below
    // differ only in how the normals are stored.
    auto columns = [&](unsigned int format)
    {
        qxSmartPointer<qxVertexArray> va;
        va.adopt(qxVertexArray::_instantiateFromPool(nullptr));
        EXPECT_EQ(va->configure(format, 24, 0, context), 1);
        for (unsigned int c = 0; c < 4; ++c)
        {
            // Each column is half a clip unit or 16 pixels wide: c = 1 runs from -0.5 to 0, which
            // is pixels 16 to 31.
            const float x0 = -1.0f + 0.5f * float(c), x1 = x0 + 0.5f;
            const bool away = c >= 2;
            // Wound counter-clockwise as seen for the two turned to the eye.
            const Math::qxVec3f corners[6] = {{x0, -1, 0}, {x1, -1, 0}, {x1, 1, 0},
                                              {x0, -1, 0}, {x1, 1, 0},  {x0, 1, 0}};
            for (unsigned int k = 0; k < 6; ++k)
            {
                // For the columns turned away, the second and third corner of each triangle change
                // places. k = 0 to 5 picks 0, 2, 1, 3, 5, 4, which makes the winding clockwise and
                // the triangles back faces.
                const unsigned int at = away ? (k % 3 == 1 ? k + 1 : (k % 3 == 2 ? k - 1 : k)) : k;
                va->setPosition(c * 6 + k, corners[at]);
                va->setNormal(c * 6 + k, columnNormals[c]);
            }
        }
        return va;
    };
    const qxSmartPointer<qxVertexArray> floats =
        columns(qxVertexFormat::kPositions | qxVertexFormat::kNormals);
    const qxSmartPointer<qxVertexArray> bytes = columns(packed);
    context->setLightingState(true);
    context->setSceneAmbient(Math::qxVec4f(0, 0, 0, 1));
    const int light = context->createLight(QX_GFX_LIGHT_TYPE_DIRECTIONAL);
    ASSERT_GE(light, 0);
    // The direction has length 1. Its reverse, (0.6, 0, 0.8), gives 0.8, 0.6, -0.6 and -0.8 with
    // the four column normals; a negative product adds no diffuse light.
    context->setLightDirection(light, Math::qxVec3f(-0.6f, 0, -0.8f));
    context->setLightAmbient(light, Math::qxVec4f(0, 0, 0, 1));
    context->setLightDiffuse(light, Math::qxVec4f(1, 1, 1, 1));
    context->setLightSpecular(light, Math::qxVec4f(0, 0, 0, 1));
    context->setLightState(light, true);
    context->setMaterial(Math::qxVec4f(0, 0, 0, 1), Math::qxVec4f(0.5f, 0.25f, 1, 1),
                         Math::qxVec4f(0, 0, 0, 1), Math::qxVec4f(0, 0, 0, 1), 0);
    struct Case
    {
        const char* what;
        bool culled;
        QX_GFX_CULL_FACE_MODE mode;
        bool view;
    };
    for (const Case& c : {Case{"one-sided", false, QX_GFX_CULL_FACE_MODE_BACK, false},
                          Case{"backs culled", true, QX_GFX_CULL_FACE_MODE_BACK, false},
                          Case{"the other side's view", true, QX_GFX_CULL_FACE_MODE_FRONT, true}})
    {
        SCOPED_TRACE(c.what);
        context->setCullFaceState(c.culled);
        context->setCullFaceMode(c.mode);
        std::vector<unsigned char> shown[2];
        for (int k = 0; k < 2; ++k)
        {
            // A reference of its own, so adopting a view below replaces just this pointer and
            // leaves floats and bytes as they are.
            qxSmartPointer<qxVertexArray> drawn = k == 0 ? floats : bytes;
            if (c.view)
            {
                drawn.adopt(qxVertexArray::_instantiateFromPool(nullptr));
                drawn->mirrorNormalsOf(k == 0 ? floats.get() : bytes.get());
            }
            context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
            context->setVertexArray(drawn);
            // 8 triangles are the four columns of two triangles each.
            EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 8, 0), Qon::kSuccess);
            shown[k] = readPixels();
        }
        EXPECT_TRUE(shown[0] == shown[1]);
        // The diffuse colour times the light's share along each normal: 0.8 facing the eye, 0.6 to
        // the right, none to the left or away.
        const float share[4] = {0.8f, 0.6f, 0.0f, 0.0f};
        for (int column = 0; column < 4; ++column)
        {
            // The view shows back faces alone, columns 2 and 3, and culling backs leaves columns 0
            // and 1. Without culling all four are drawn, and the two turned away come out black
            // because their share is 0.
            const bool drawnHere = c.view ? column >= 2 : (!c.culled || column < 2);
            // Samples the middle of each column: x is 8, 24, 40 and 56.
            const unsigned int p = pixel(shown[1], column * kWidth / 4 + kWidth / 8, kHeight / 2);
            if (!drawnHere)
            {
                EXPECT_EQ(p, kBlack) << column;
                continue;
            }
            // The view's back faces are lit two-sided, their normals reversed: the away columns'
            // (-1, 0, 0) and (0, 0, -1) become (1, 0, 0) and (0, 0, 1). Lit one-sided, they face away
            // from the light.
            const float f = c.view ? share[3 - column] : share[column];
            // 127.5, 63.75 and 255 are the diffuse 0.5, 0.25 and 1 in byte steps, so a share of
            // 0.8 gives (102, 51, 204). For the view, 3 - column gives column 3 the share 0.8 and
            // column 2 the share 0.6.
            EXPECT_NEAR(int(p & 0xFF), int(127.5f * f + 0.5f), 1) << column;
            EXPECT_NEAR(int((p >> 8) & 0xFF), int(63.75f * f + 0.5f), 1) << column;
            EXPECT_NEAR(int((p >> 16) & 0xFF), int(255.0f * f + 0.5f), 1) << column;
        }
    }
    context->setVertexArray(nullptr);
    context->setCullFaceState(false);
    context->setLightingState(false);
    context->deleteLight(light);
}

// A draw of many primitives from memory draws every one of them, the first, one halfway and the last
// alike, however the context hands them to OpenGL.
TEST_F(qxDrawTest, LargeDrawsFromMemoryDrawEveryPrimitive)
{
    // Pixel columns whose centres the marked primitives cover: three bands, or three lines through them.
    auto column = [](int i) { return (i + 0.5f) / kWidth * 2.0f - 1.0f; };
    // First and last column of each band, both included: 1 to 12, 25 to 38 and 51 to 63. The
    // function above turns a column into the clip x of its centre, for example 0 into -0.984.
    const int bands[3][2] = {{1, kWidth / 5}, {2 * kWidth / 5, 3 * kWidth / 5}, {4 * kWidth / 5, kWidth - 1}};
    struct Case
    {
        const char* what;
        int type;
        unsigned int corners; // of one primitive
        unsigned int primitives;
    };
    // These need 180003 and 120002 vertices, more than a 16-bit index can number. The odd
    // primitive count leaves a remainder for any split into equal batches of even size.
    const Case cases[] = {{"triangles", QX_GFX_DRAW_TRIANGLES, 3, 60001},
                          {"lines", QX_GFX_DRAW_LINES, 2, 60001}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
        const unsigned int total = c.corners * c.primitives;
        ASSERT_EQ(vertices->configure(qxVertexFormat::kPositions, total, 0, context), 1);
        // Every primitive but the marked ones collapses to a point and draws nothing.
        for (unsigned int i = 0; i < total; ++i)
            vertices->setPosition(i, Math::qxVec3f(0, 0, 0));
        // The first primitives, two halfway and the last: a rectangle of two triangles over each band,
        // or one line down its middle.
        const unsigned int marked[3] = {0, c.primitives / 2, c.primitives - (c.corners == 3 ? 2 : 1)};
        // For triangles the marks are 0, 30000 and 59999, each the first of a pair, so the last
        // rectangle ends with primitive 60000. For lines the marks are 0, 30000 and 60000.
        for (int k = 0; k < 3; ++k)
        {
            const unsigned int at = marked[k] * c.corners;
            if (c.corners == 3)
            {
                // A pixel is 2 / 64 = 0.031 wide, so 0.01 more on each side takes in the centres
                // of the end columns without reaching the next ones. Running y to 1.5, past the
                // clip range, covers every row.
                const float x0 = column(bands[k][0]) - 0.01f, x1 = column(bands[k][1]) + 0.01f;
                const Math::qxVec3f rectangle[6] = {{x0, -1.5f, 0}, {x1, -1.5f, 0}, {x1, 1.5f, 0},
                                                    {x0, -1.5f, 0}, {x1, 1.5f, 0},  {x0, 1.5f, 0}};
                for (unsigned int i = 0; i < 6; ++i)
                    vertices->setPosition(at + i, rectangle[i]);
            }
            else
            {
                // Whole-number halving picks a column, 6, 31 or 57, and the line passes through
                // its pixel centres.
                const float x = column((bands[k][0] + bands[k][1]) / 2);
                vertices->setPosition(at, Math::qxVec3f(x, -1.5f, 0));
                vertices->setPosition(at + 1, Math::qxVec3f(x, 1.5f, 0));
            }
        }
        context->setColor(kRed);
        context->setVertexArray(vertices);
        EXPECT_EQ(context->draw(c.type, c.primitives, 0), Qon::kSuccess);
        const std::vector<unsigned char> pixels = readPixels();
        for (int k = 0; k < 3; ++k)
        {
            if (c.corners == 3)
            {
                // count() leaves out its upper bound while a band includes its last column, hence
                // the + 1.
                EXPECT_EQ(count(pixels, bands[k][0], 0, bands[k][1] + 1, kHeight, kRed),
                          area(bands[k][0], 0, bands[k][1] + 1, kHeight))
                    << "band " << k;
            }
            else
            {
                const int x = (bands[k][0] + bands[k][1]) / 2;
                EXPECT_EQ(count(pixels, x, 0, x + 1, kHeight, kRed), kHeight) << "line " << k;
            }
        }
        // Nothing between the bands.
        EXPECT_EQ(count(pixels, bands[0][1] + 2, 0, bands[1][0] - 1, kHeight, kBlack),
                  area(bands[0][1] + 2, 0, bands[1][0] - 1, kHeight));
    }
}

// Holds the texts passed to the handler below. The handler is a plain function and cannot capture
// a local, so the list lives outside the test and is cleared before use.
std::vector<std::string> reports;
int recordReport(Core::qxReportHandler::ReportType, const char* text)
{
    // Null becomes an empty text, since building a std::string from a null pointer is undefined.
    reports.push_back(text ? text : "");
    return Core::qxReportHandler::kContinue;
}

TEST_F(qxDrawTest, ArbProgramsReadTheCustomStateTablesFromTheirRegisters)
{
    // Pass-through vertex program; the fragment colour is the sum of three registers, one per table.
    const char* vertex = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
    // The registers match the states set further down: 1 for float 1, 34 = 32 + 2 for vector 2,
    // and 141 = 128 + 3 x 4 + 1 for row 1 of matrix 3, a matrix taking four registers.
    const char* fragment = "!!ARBfp1.0\nTEMP c;\nADD c, program.env[1], program.env[34];\n"
                           "ADD result.color, c, program.env[141];\nEND\n";
    int vp = context->createVertexProgram(vertex, nullptr, nullptr, "main", "arbvp1", nullptr);
    int fp = context->createPixelProgram(fragment, nullptr, nullptr, "main", "arbfp1", nullptr);
    ASSERT_GE(vp, 0);
    ASSERT_GE(fp, 0);

    // Each state an object of its own table: float 1, vector 2, and row 1 of matrix 3.
    std::vector<qxSmartPointer<Core::qxObject>> held;
    // Makes n state objects, registers them as one table under the given name and returns plain
    // pointers to them. These stay valid because `held` keeps a reference to each until the test
    // ends.
    auto table = [&](const char* root, int n, bool matrices)
    {
        std::vector<Core::qxObject*> states;
        for (int i = 0; i < n; ++i)
        {
            qxSmartPointer<Core::qxObject> o;
            if (matrices)
                o.adopt(qxCustomMatrixState::_instantiateFromPool(nullptr));
            else
                o.adopt(qxCustomVectorState::_instantiateFromPool(nullptr));
            held.push_back(o);
            states.push_back(o.get());
        }
        EXPECT_GE(context->registerCustomStates(states.data(), n, root), 0);
        return states;
    };
    auto floats = table("generic.floats", 4, false);
    auto vectors = table("generic.vectors", 4, false);
    auto matrices = table("generic.matrices", 4, true);
    // The values are set after the tables were registered, so the draw has to fetch what the
    // states hold by then.
    static_cast<qxCustomVectorState*>(floats[1])->setValue(Math::qxVec4f(0.25f, 0, 0, 0));
    static_cast<qxCustomVectorState*>(vectors[2])->setValue(Math::qxVec4f(0, 0.5f, 0, 0));
    Math::qxMatrix44f m;
    m.makeIdentity();
    // Elements 4 to 7 are row 1 and become (0, 0, 0.75, 1). Passed over transposed, the register
    // would hold column 1 instead, which is all zeros here, and blue would be missing.
    m.m[4] = 0;
    m.m[5] = 0;
    m.m[6] = 0.75f;
    m.m[7] = 1;
    static_cast<qxCustomMatrixState*>(matrices[3])->setValue(m);

    static_cast<qxOglVisualContext*>(context)->setVertexShader_OGL(vp);
    context->setPixelProgram(fp);
    ASSERT_EQ(vertices->configure(qxVertexFormat::kPositions, 4, 0, context), 1);
    addRectangle(vertices, 0, -1, -1, 1, 1);
    context->setVertexArray(vertices);
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLE_STRIP, 2, 0), Qon::kSuccess);
    std::vector<unsigned char> pixels = readPixels();
    // Offset of the middle pixel: (24 x 64 + 32) x 4 = 6272 bytes.
    const unsigned char* p = &pixels[(kHeight / 2 * kWidth + kWidth / 2) * 4];
    // 0.25, 0.5 and 0.75 of 255 are 63.75, 127.5 and 191.25. Each table feeds a colour channel of
    // its own, so a wrong register shows in the channel that is off.
    EXPECT_NEAR(p[0], 64, 1);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_NEAR(p[2], 191, 1);

    // Back to the fixed-function stage: the current colour draws.
    static_cast<qxOglVisualContext*>(context)->setVertexShader_OGL(-1);
    context->setPixelProgram(-1);
    context->setColor(kGreen);
    context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLE_STRIP, 2, 0), Qon::kSuccess);
    pixels = readPixels();
    EXPECT_EQ(pixel(pixels, kWidth / 2, kHeight / 2), kGreen);
    // Both programs were deselected above before they are released.
    context->releaseVertexProgram(vp);
    context->releasePixelProgram(fp);
}

TEST_F(qxDrawTest, ProgramsThatAreNotArbAssemblyOrDoNotCompileAreRefused)
{
    // The handler is shared by the whole process, so the previous one is kept to be put back after
    // the refusals.
    Core::qxReportHandler::HandlerFunction saved = Core::qxReportHandler::_Handler;
    Core::qxReportHandler::_Handler = &recordReport;
    reports.clear();
    // Turned down before any compiling: a profile that is not ARB assembly, a fragment program
    // whose text opens as a vertex program, and no text at all.
    EXPECT_EQ(context->createVertexProgram("void main() {}", nullptr, nullptr, "main", "glsl", nullptr), -1);
    EXPECT_EQ(context->createPixelProgram("!!ARBvp1.0\nEND\n", nullptr, nullptr, "main", "arbfp1", nullptr),
              -1);
    EXPECT_EQ(context->createVertexProgram(nullptr, nullptr, nullptr, "main", "arbvp1", nullptr), -1);
    EXPECT_TRUE(reports.empty()); // not ours to compile: no error
    // Header and profile are right, but MOV lacks its source operand. The text therefore reaches
    // the driver and fails there, which is the kind of failure that gets reported.
    EXPECT_EQ(context->createPixelProgram("!!ARBfp1.0\nMOV result.color;\nEND\n", nullptr, nullptr, "main",
                                          "arbfp1", nullptr),
              -1);
    // Asserted rather than expected, because the next line reads the first entry.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("program does not compile"), std::string::npos);
    Core::qxReportHandler::_Handler = saved;
    // A handle never made selects nothing and releases nothing.
    context->setPixelProgram(12345);
    context->releasePixelProgram(12345);
    // The next program compiles again (and the driver lets go of its error text).
    int fine = context->createPixelProgram("!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n", nullptr,
                                           nullptr, "main", "arbfp1", nullptr);
    EXPECT_GE(fine, 0);
    context->releasePixelProgram(fine);
}

TEST_F(qxDrawTest, IndexedTrianglesTakeVertexColours)
{
    ASSERT_EQ(vertices->configure(qxVertexFormat::kPositions | qxVertexFormat::kColors, 4, 0, nullptr), 1);
    addRectangle(vertices, 0, 0, -1, 1, 1);
    for (unsigned int i = 0; i < 4; ++i)
        vertices->setColor(i, kGreen);
    ASSERT_EQ(indices->configure(6, 0, qxIndexArray::k16Bit, nullptr), 1);
    // Spells out the strip's two triangles, 0, 1, 2 and 2, 1, 3, both counter-clockwise.
    const unsigned int order[6] = {0, 1, 2, 2, 1, 3};
    for (unsigned int i = 0; i < 6; ++i)
        indices->setIndex(i, order[i]);
    context->setVertexArray(vertices);
    context->setIndexArray(indices);
    // With an index array set, the 2 triangles are counted over its 6 indices, not over the 4
    // vertices.
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 2, 0), Qon::kSuccess);
    std::vector<unsigned char> pixels = readPixels();
    EXPECT_EQ(count(pixels, kWidth / 2, 0, kWidth, kHeight, kGreen), area(kWidth / 2, 0, kWidth, kHeight));
    EXPECT_EQ(count(pixels, 0, 0, kWidth / 2, kHeight, kBlack), area(0, 0, kWidth / 2, kHeight));

    // Without colours in the vertex mask the current colour draws.
    context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
    // The complement of the colour bit lets every other component through. The green stays in the
    // array but is not used by the draw.
    context->setVertexMask(qxVertexComponentFilter(~qxVertexFormat::kColors));
    context->setColor(kBlue);
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 2, 0), Qon::kSuccess);
    pixels = readPixels();
    EXPECT_EQ(count(pixels, kWidth / 2, 0, kWidth, kHeight, kBlue), area(kWidth / 2, 0, kWidth, kHeight));
}

TEST_F(qxDrawTest, StripsDrawnFromThePrimitiveLengths)
{
    // Two strips of 4: the bottom half and the top half; drawing begins with the second.
    ASSERT_EQ(vertices->configure(qxVertexFormat::kPositions, 8, 0, nullptr), 1);
    addRectangle(vertices, 0, -1, -1, 1, 0);
    addRectangle(vertices, 4, -1, 0, 1, 1);
    ASSERT_EQ(lengths->configure(2, 32, 0), 1);
    lengths->setPrimitiveLength(0, 4);
    lengths->setPrimitiveLength(1, 4);
    context->setColor(kWhite);
    context->setVertexArray(vertices);
    context->setPrimLengthArray(lengths);
    // One strip, beginning at entry 1 of the lengths. Its first vertex follows from the lengths
    // before it, here 4, so vertices 4 to 7 are drawn.
    EXPECT_EQ(context->drawMultiple(QX_GFX_DRAW_MULTIPLE_TRIANGLE_STRIPS, 1, 0, 1), Qon::kSuccess);
    std::vector<unsigned char> pixels = readPixels();
    EXPECT_EQ(count(pixels, 0, kHeight / 2, kWidth, kHeight, kWhite), area(0, kHeight / 2, kWidth, kHeight));
    EXPECT_EQ(count(pixels, 0, 0, kWidth, kHeight / 2, kBlack), area(0, 0, kWidth, kHeight / 2));

    // One strip drawn as draw(4, L - 2, offset).
    context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
    // A strip of L vertices has L - 2 triangles, so 4 vertices make 2. The length array is still
    // set, but draw() goes by its own arguments.
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLE_STRIP, 2, 0), Qon::kSuccess);
    pixels = readPixels();
    EXPECT_EQ(count(pixels, 0, 0, kWidth, kHeight / 2, kWhite), area(0, 0, kWidth, kHeight / 2));
}

TEST_F(qxDrawTest, DrawsBeyondTheArraysAreRefused)
{
    ASSERT_EQ(vertices->configure(qxVertexFormat::kPositions, 4, 0, nullptr), 1);
    addRectangle(vertices, 0, -1, -1, 1, 1);
    ASSERT_EQ(indices->configure(3, 0, qxIndexArray::k32Bit, nullptr), 1);
    // The third index lies far beyond the 4 vertices. It also needs the 32-bit storage, since 16
    // bits end at 65535.
    indices->setIndex(0, 0), indices->setIndex(1, 1), indices->setIndex(2, 70000);
    ASSERT_EQ(lengths->configure(1, 32, 0), 1);
    lengths->setPrimitiveLength(0, 9);
    context->setColor(kWhite);
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 1, 0), Qon::kFailure); // no vertex array
    context->setVertexArray(vertices);
    // Three triangles in a strip need 3 + 2 = 5 vertices, and there are 4. In the next call one
    // triangle from vertex 2 needs 2, 3 and 4, and the last vertex is 3.
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLE_STRIP, 3, 0), Qon::kFailure);
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 1, 2), Qon::kFailure);
    EXPECT_EQ(context->draw(QX_GFX_DRAW(9), 1, 0), Qon::kFailure);
    context->setPrimLengthArray(lengths);
    // The single length claims 9 vertices where 4 exist; the call after it asks for two strips
    // where one length exists.
    EXPECT_EQ(context->drawMultiple(QX_GFX_DRAW_MULTIPLE_TRIANGLE_STRIPS, 1, 0, 0), Qon::kFailure);
    EXPECT_EQ(context->drawMultiple(QX_GFX_DRAW_MULTIPLE_TRIANGLE_STRIPS, 2, 0, 0), Qon::kFailure);
    context->setIndexArray(indices);
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 1, 0), Qon::kFailure); // index 70000
    // A refusal has to come before anything reaches OpenGL: the surface is still black, and no
    // error is left pending.
    std::vector<unsigned char> pixels = readPixels();
    EXPECT_EQ(count(pixels, 0, 0, kWidth, kHeight, kBlack), area(0, 0, kWidth, kHeight));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxDrawTest, TexturedQuadSamplesItsTexels)
{
    // 2 x 2 texels, rows from the bottom: red, green / blue, white.
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    qxImage* image = qxImage::_instantiateFromPool(nullptr);
    ASSERT_EQ(image->loadBuffer(texels, QX_GFX_TEXTURE_FORMAT_R8G8B8A8, 2, 2), Qon::kSuccess);
    const int texture = context->createTexture(2, 2, QX_GFX_TEXTURE_FORMAT_R8G8B8A8, 0, 0, 1);
    ASSERT_GT(texture, 0);
    context->setTextureSource(texture, image, 0);
    // The test gives up its image straight after handing it over, so the draw below depends on
    // what the context has kept or uploaded.
    image->release();
    context->setTextureAddressingMode(texture, QX_GFX_TEXTURE_WRAP_CLAMP_TO_EDGE,
                                      QX_GFX_TEXTURE_WRAP_CLAMP_TO_EDGE);
    // Nearest sampling keeps each texel a flat block. Linear filtering would blend neighbours, and
    // the exact counts below would fail.
    context->setTextureMinificationFilter(texture, QX_GFX_TEXTURE_FILTER_NEAREST);
    context->setTextureMagnificationFilter(texture, QX_GFX_TEXTURE_FILTER_NEAREST);
    context->setTexture(texture, 0);
    context->setTextureStageState(0, true);
    // Replace takes the texel alone, so the current colour, which this test never sets, plays no
    // part.
    context->setTextureStageFunc(0, QX_GFX_TEXTURE_STAGE_FUNCTION_REPLACE);
    EXPECT_EQ(context->getTexture(0), texture);
    qxGfxTextureInfo info;
    ASSERT_TRUE(context->getTextureInfo(texture, info));
    EXPECT_EQ(info.wrapS, QX_GFX_TEXTURE_WRAP_CLAMP_TO_EDGE);
    EXPECT_TRUE(info.loaded);

    qxVertexFormat format(qxVertexFormat::kPositions);
    // Texture coordinates are given as a number of sets, not as a flag like kPositions, and
    // addRectangle writes to set 0.
    format.setTextureCoordSetCount(1);
    ASSERT_EQ(vertices->configure(format, 4, 0, nullptr), 1);
    addRectangle(vertices, 0, -1, -1, 1, 1);
    context->setVertexArray(vertices);
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLE_STRIP, 2, 0), Qon::kSuccess);
    std::vector<unsigned char> pixels = readPixels();
    const int w = kWidth / 2, h = kHeight / 2;
    // v = 0 is at the bottom, so the first row of the image lands there: red, texel (0, 0), fills
    // columns 0 to 31 and rows 0 to 23.
    EXPECT_EQ(count(pixels, 0, 0, w, h, kRed), w * h);
    EXPECT_EQ(count(pixels, w, 0, kWidth, h, kGreen), w * h);
    EXPECT_EQ(count(pixels, 0, h, w, kHeight, kBlue), w * h);
    EXPECT_EQ(count(pixels, w, h, kWidth, kHeight, kWhite), w * h);

    context->deleteTexture(texture);
    // Deleting a texture that is still selected also empties its stage, which then answers -1.
    EXPECT_EQ(context->getTexture(0), -1);
    EXPECT_FALSE(context->getTextureInfo(texture, info));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxDrawTest, RenderListsRecordAndReplay)
{
    ASSERT_EQ(vertices->configure(qxVertexFormat::kPositions, 4, 0, nullptr), 1);
    addRectangle(vertices, 0, -1, -1, 1, 1);
    context->setVertexArray(vertices);
    context->setColor(kRed);
    const int list = context->createRenderList();
    ASSERT_GE(list, 0);
    EXPECT_TRUE(context->beginRenderListDraw(list));
    // Recording does not nest: a second begin is refused while a list is open, and so is an end
    // when none is.
    EXPECT_FALSE(context->beginRenderListDraw(list));
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLE_STRIP, 2, 0), Qon::kSuccess);
    EXPECT_TRUE(context->endRenderListDraw());
    EXPECT_FALSE(context->endRenderListDraw());
    std::vector<unsigned char> pixels = readPixels();
    EXPECT_EQ(count(pixels, 0, 0, kWidth, kHeight, kBlack), area(0, 0, kWidth, kHeight)); // recorded only

    // The list holds the vertices as they were recorded.
    addRectangle(vertices, 0, 5, 5, 6, 6);
    // The array's rectangle now lies at 5 to 6, outside the clip range of -1 to 1. Red over the
    // whole surface can therefore come only from the recorded vertices.
    EXPECT_TRUE(context->executeRenderList(list));
    pixels = readPixels();
    EXPECT_EQ(count(pixels, 0, 0, kWidth, kHeight, kRed), area(0, 0, kWidth, kHeight));
    context->deleteRenderList(list);
    EXPECT_FALSE(context->executeRenderList(list));
}

TEST_F(qxDrawTest, OffscreenDestinationsDrawApartFromTheSurface)
{
    qxRenderDestinationFormat format;
    format._type = QX_GFX_RENDERDESTINATION_TYPE_OFFSCREEN;
    format._width = 16;
    format._height = 8;
    const int offscreen = context->createRenderDestination(&format);
    ASSERT_GT(offscreen, surface);
    EXPECT_EQ(context->getRenderDestinationStatus(offscreen), QX_GFX_RENDERDESTINATION_STATUS_READY);
    // Making a destination does not switch to it.
    EXPECT_EQ(context->getCurrentRenderDestination(), surface);
    EXPECT_EQ(context->setRenderDestination(offscreen, QX_GFX_BUFFER_SELECT_COLOR), Qon::kSuccess);
    EXPECT_EQ(context->getCurrentRenderDestination(), offscreen);
    EXPECT_EQ(context->getDepthBitsPerPixel(offscreen), 24);
    // This clear must reach the offscreen buffer alone; the surface, cleared in the set-up, is
    // checked for black after switching back.
    context->setClearColor(kBlue);
    context->clearRenderDestination(QX_GFX_CLEAR_COLOR);

    qxImage* image = qxImage::_instantiateFromPool(nullptr);
    ASSERT_EQ(context->copyRenderDestinationToMemory(offscreen, image, 0, 0, 16, 8), Qon::kSuccess);
    EXPECT_EQ(image->getWidth(), 16);
    const unsigned char* p = image->getPixels();
    int blue = 0;
    for (int i = 0; i < 16 * 8; ++i)
        blue += p[4 * i] == 0 && p[4 * i + 2] == 255;
    EXPECT_EQ(blue, 16 * 8);
    // A rectangle partly outside is cut to the destination.
    ASSERT_EQ(context->copyRenderDestinationToMemory(offscreen, image, 10, 4, 20, 20), Qon::kSuccess);
    // From (10, 4) a 16 x 8 destination has 6 columns and 4 rows left of the 20 x 20 asked for,
    // and the image takes that size. At (40, 40) nothing is left, so the copy fails.
    EXPECT_EQ(image->getWidth(), 6);
    EXPECT_EQ(image->getHeight(), 4);
    EXPECT_EQ(context->copyRenderDestinationToMemory(offscreen, image, 40, 40, 2, 2), Qon::kFailure);
    image->release();

    // -1 selects the surface, as the next line confirms.
    EXPECT_EQ(context->setRenderDestination(-1, QX_GFX_BUFFER_SELECT_COLOR), Qon::kSuccess);
    EXPECT_EQ(context->getCurrentRenderDestination(), surface);
    std::vector<unsigned char> pixels = readPixels();
    EXPECT_EQ(count(pixels, 0, 0, kWidth, kHeight, kBlack), area(0, 0, kWidth, kHeight));

    EXPECT_EQ(context->resizeRenderDestination(offscreen, 32, 32), Qon::kSuccess);
    int w = 0, h = 0;
    EXPECT_TRUE(context->getRenderDestinationSize(offscreen, &w, &h));
    EXPECT_EQ(h, 32);
    // The surface is current again by now, so the destroyed destination is not the one in use. Its
    // id then reads as unknown and can no longer be selected.
    context->destroyRenderDestination(offscreen);
    EXPECT_EQ(context->getRenderDestinationStatus(offscreen), QX_GFX_RENDERDESTINATION_STATUS_UNKNOWN);
    EXPECT_EQ(context->setRenderDestination(offscreen, QX_GFX_BUFFER_SELECT_COLOR), Qon::kFailure);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxDrawTest, TextureDestinationRendersIntoATextureThatDrawsLater)
{
    qxRenderDestinationFormat format;
    format._type = QX_GFX_RENDERDESTINATION_TYPE_TEXTURE;
    format._width = 8;
    format._height = 8;
    const int destination = context->createRenderDestination(&format);
    ASSERT_GT(destination, 0);
    // Without its texture the destination cannot be drawn into.
    EXPECT_EQ(context->setRenderDestination(destination, QX_GFX_BUFFER_SELECT_COLOR), Qon::kFailure);
    EXPECT_EQ(context->getCurrentRenderDestination(), surface);
    // The handle goes in as -1, for no texture yet, and comes back naming the one the destination
    // draws into.
    int texture = -1;
    ASSERT_EQ(context->setRenderDestination(destination, &texture, QX_GFX_BUFFER_SELECT_COLOR),
              Qon::kSuccess);
    ASSERT_GT(texture, 0);
    context->setClearColor(kGreen);
    context->clearRenderDestination(QX_GFX_CLEAR_COLOR);
    // The clear colour belongs to the context, not to a destination. It is set back to black here
    // because the surface is cleared with it further down.
    context->setClearColor(kBlack);
    // The texture has to stop being the target before it is drawn from: sampling a texture while
    // rendering into it is undefined in OpenGL.
    ASSERT_EQ(context->setRenderDestination(-1, QX_GFX_BUFFER_SELECT_COLOR), Qon::kSuccess);

    qxVertexFormat vf(qxVertexFormat::kPositions);
    vf.setTextureCoordSetCount(1);
    ASSERT_EQ(vertices->configure(vf, 4, 0, nullptr), 1);
    addRectangle(vertices, 0, -1, -1, 1, 1);
    context->setTexture(texture, 0);
    context->setTextureStageState(0, true);
    context->setTextureStageFunc(0, QX_GFX_TEXTURE_STAGE_FUNCTION_REPLACE);
    context->setVertexArray(vertices);
    EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLE_STRIP, 2, 0), Qon::kSuccess);
    std::vector<unsigned char> pixels = readPixels();
    EXPECT_EQ(count(pixels, 0, 0, kWidth, kHeight, kGreen), area(0, 0, kWidth, kHeight));

    // The surface copied into a texture.
    context->clearRenderDestination(QX_GFX_CLEAR_COLOR);
    const int copy = context->createTexture(4, 4, QX_GFX_TEXTURE_FORMAT_R8G8B8A8, 0, 0, 1);
    // The texture is 4 x 4, so a region of that size fits. The 8 x 8 one is refused outright,
    // unlike a copy to memory, which is cut to fit.
    EXPECT_EQ(context->copyRenderDestinationToTexture(surface, copy, 0, 0, 4, 4, 0, 0), Qon::kSuccess);
    EXPECT_EQ(context->copyRenderDestinationToTexture(surface, copy, 0, 0, 8, 8, 0, 0), Qon::kFailure);
    unsigned char read[64];
    // Turns the context's handle into OpenGL's own texture name, as the direct bind needs. 4 x 4
    // texels of 4 bytes fill the 64-byte array.
    glBindTexture(GL_TEXTURE_2D, ogl()->getGLTexture(copy));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read);
    // Packs the first texel as pixel() does. The cast to unsigned keeps 255 << 24 from overflowing
    // an int.
    EXPECT_EQ(read[0] | read[1] << 8 | read[2] << 16 | (unsigned)read[3] << 24, kBlack);
    context->setTexture(texture, 0); // restores unit 0's binding as the context holds it
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(qxGfxPlatform, PbufferContextNeedsNoWindowSystem)
{
    std::string why;
    if (!platform::gl::displayAvailable(&why))
        GTEST_SKIP() << "no EGL display for headless OpenGL: " << why;
    const char* display = std::getenv("DISPLAY");
    // Copied at once, because the setenv that follows may invalidate the pointer from getenv.
    const std::string saved = display ? display : "";
    setenv("DISPLAY", ":4711", 1); // no X server answers here
    std::unique_ptr<platform::gl::Context> context = platform::gl::Context::create({}, &why);
    ASSERT_TRUE(context) << why;
    std::unique_ptr<platform::gl::Pbuffer> pbuffer = context->createPbuffer(8, 4, &why);
    ASSERT_TRUE(pbuffer) << why;
    ASSERT_TRUE(context->makeCurrent(pbuffer.get()));
    EXPECT_EQ(context->configBits().depthBits, 24);
    EXPECT_EQ(context->configBits().stencilBits, 8);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char p[4 * 8 * 4];
    glReadPixels(0, 0, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, p);
    int blue = 0;
    for (int i = 0; i < 32; ++i)
        blue += p[4 * i + 2] == 255 && p[4 * i] == 0;
    EXPECT_EQ(blue, 32);
    EXPECT_EQ(context->createPbuffer(0, 4, &why), nullptr);
    // Unbinds before the end of the test, where the pbuffer is destroyed first and the context
    // after it, in reverse order of declaration.
    context->doneCurrent();
    EXPECT_FALSE(context->isCurrent());
    // A variable that was absent is removed again rather than set to empty, since the two are not
    // the same to a reader of the environment.
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// Whether a context is current is answered without asking EGL; the answer must follow every
// binding change: another context made current, a saved binding restored, a refused restore.
TEST(GlContextCurrent, FollowsEveryBindingChange)
{
    std::string why;
    if (!platform::gl::displayAvailable(&why))
        GTEST_SKIP() << "no EGL display for headless OpenGL: " << why;
    // What the thread had bound on entry, put back in the last line so that later tests find it
    // unchanged.
    const platform::gl::Binding outer = platform::gl::currentBinding();
    std::unique_ptr<platform::gl::Context> a = platform::gl::Context::create({}, &why);
    std::unique_ptr<platform::gl::Context> b = platform::gl::Context::create({}, &why);
    ASSERT_TRUE(a && b) << why;
    std::unique_ptr<platform::gl::Pbuffer> pa = a->createPbuffer(4, 4, &why);
    std::unique_ptr<platform::gl::Pbuffer> pb = b->createPbuffer(4, 4, &why);
    ASSERT_TRUE(pa && pb) << why;

    ASSERT_TRUE(a->makeCurrent(pa.get()));
    EXPECT_TRUE(a->isCurrent());
    EXPECT_FALSE(b->isCurrent());
    const platform::gl::Binding withA = platform::gl::currentBinding();

    // A thread has one current context, so binding b must turn a's answer to false although a
    // itself was not called. The restore below changes both answers without calling either object.
    ASSERT_TRUE(b->makeCurrent(pb.get()));
    EXPECT_FALSE(a->isCurrent());
    EXPECT_TRUE(b->isCurrent());

    ASSERT_TRUE(platform::gl::restoreBinding(withA));
    EXPECT_TRUE(a->isCurrent());
    EXPECT_FALSE(b->isCurrent());

    // A binding whose drawable is gone is refused and leaves the thread as it was.
    ASSERT_TRUE(b->makeCurrent(pb.get()));
    const platform::gl::Binding withB = platform::gl::currentBinding();
    ASSERT_TRUE(a->makeCurrent(pa.get()));
    // Destroyed while a is current, so the saved binding now names a drawable that no longer
    // exists.
    pb.reset();
    EXPECT_FALSE(platform::gl::restoreBinding(withB));
    // Compares a's answer with what the thread reports instead of demanding true: a may be bound
    // or not after the refusal, but the two must agree.
    EXPECT_EQ(a->isCurrent(), platform::gl::currentBinding().context == withA.context);
    EXPECT_FALSE(b->isCurrent());

    a->doneCurrent();
    EXPECT_FALSE(a->isCurrent());
    EXPECT_EQ(platform::gl::currentBinding().context, nullptr);
    platform::gl::restoreBinding(outer);
}

TEST_F(qxGfxTest, ClearColourReadsBackOnEveryPixel)
{
    // The same packing gives the clear colour and the expected value. Half green is thus whatever
    // byte packColor makes of 0.5, and the surface has to return exactly that byte.
    context->setClearColor(Math::qxVec4f(1.0f, 0.5f, 0.0f, 1.0f).packColor(1));
    context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
    std::vector<unsigned char> pixels = readPixels();
    // Asserted, because pixel() below indexes the vector by these dimensions.
    ASSERT_EQ(pixels.size(), size_t(4 * kWidth * kHeight));
    const unsigned int expected = Math::qxVec4f(1.0f, 0.5f, 0.0f, 1.0f).packColor(1);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            wrong += pixel(pixels, x, y) != expected;
    EXPECT_EQ(wrong, 0);
}

TEST_F(qxGfxTest, SurfaceDestinationsAreCheckedAndResized)
{
    qxRenderDestinationFormat bad;
    // Three descriptions are refused with 0: a zero width, a type of 7, and a null pointer.
    bad._width = 0;
    EXPECT_EQ(context->createRenderDestination(&bad), 0);
    bad._width = 8, bad._height = 8, bad._type = 7;
    EXPECT_EQ(context->createRenderDestination(&bad), 0);
    EXPECT_EQ(context->createRenderDestination(nullptr), 0);
    EXPECT_EQ(context->getRenderDestinationStatus(surface), QX_GFX_RENDERDESTINATION_STATUS_READY);
    // The 24 colour bits leave out alpha, whose 8 are asked for separately, here with -1 in place
    // of the surface's id.
    EXPECT_EQ(context->getColorBitsPerPixel(surface), 24);
    EXPECT_EQ(context->getAlphaBitsPerPixel(-1), 8);
    EXPECT_EQ(context->getStencilBitsPerPixel(surface), 8);
    ASSERT_EQ(context->resizeRenderDestination(surface, 20, 10), Qon::kSuccess);
    EXPECT_EQ(context->getRenderDestinationStatus(surface), QX_GFX_RENDERDESTINATION_STATUS_READY);
    ogl()->setClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(context->getClearColor(), kRed);
    context->clearRenderDestination(QX_GFX_CLEAR_COLOR);
    qxImage* image = qxImage::_instantiateFromPool(nullptr);
    // The request is larger than the surface and gets cut, so the image's size shows that the
    // resize to 20 x 10 took effect.
    ASSERT_EQ(context->copyRenderDestinationToMemory(-1, image, 0, 0, 100, 100), Qon::kSuccess);
    EXPECT_EQ(image->getWidth(), 20);
    EXPECT_EQ(image->getHeight(), 10);
    const unsigned char* p = image->getPixels();
    EXPECT_EQ(p[0], 255);
    // Pixel 199 is the last of 20 x 10, and byte 2 is its blue.
    EXPECT_EQ(p[4 * 199 + 2], 0);
    // A depth image reads the depth buffer.
    context->setClearDepth(0.25f);
    context->clearRenderDestination(QX_GFX_CLEAR_DEPTH);
    // The format the image has on entry decides which buffer is read. Its 1 x 1 size does not
    // matter, as the copy makes it 3 x 3.
    ASSERT_EQ(image->allocateImageMemory(1, 1, QX_GFX_TEXTURE_FORMAT_DEPTH32F), Qon::kSuccess);
    ASSERT_EQ(context->copyRenderDestinationToMemory(surface, image, 2, 2, 3, 3), Qon::kSuccess);
    EXPECT_EQ(image->getPixelFormat(), QX_GFX_TEXTURE_FORMAT_DEPTH32F);
    float depth = 0;
    // Value 8 is the last of the 3 x 3 depths, at byte 32. memcpy avoids reading a float through a
    // byte pointer.
    std::memcpy(&depth, image->getPixels() + 4 * 8, 4);
    EXPECT_NEAR(depth, 0.25f, 1e-6f);
    image->release();
    EXPECT_EQ(context->makeCurrent(), Qon::kSuccess);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(qxGfxObjects, AskingForAVisualContextGivesTheOpenGLOne)
{
    ::qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    qxDazRegisterForQXBFiles();
    qxVisualContext* context = qxVisualContext::_instantiateFromPool(nullptr);
    ASSERT_NE(context, nullptr);
    // The general class was asked for, yet the object must be of the OpenGL class.
    EXPECT_TRUE(context->isOfType(qxOglVisualContext::getClassTypeSafe()));
    EXPECT_FALSE(context->isRealized());
    // Before realisation destinations are described, not yet made.
    qxRenderDestinationFormat format;
    format._width = 4, format._height = 4;
    const int id = context->createRenderDestination(&format);
    EXPECT_GT(id, 0);
    EXPECT_EQ(context->getRenderDestinationStatus(id), QX_GFX_RENDERDESTINATION_STATUS_PENDING);
    // Unlike destinations, textures and render lists cannot be described ahead of realisation, so
    // both are refused with -1.
    EXPECT_EQ(context->createTexture(4, 4, QX_GFX_TEXTURE_FORMAT_R8G8B8A8, 0, 0, 1), -1);
    EXPECT_EQ(context->createRenderList(), -1);
    // No fixture does the cleaning up here, so the context is released by hand, ahead of the
    // engine reference.
    context->release();
    Qon::qxReleaseVorthex();
}

} // namespace Qon::Gfx
