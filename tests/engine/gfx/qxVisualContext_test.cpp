/*
 * Drives a visual context through its setters and checks each result against two witnesses: the
 * context's own getters and the values OpenGL hands back through its glGet calls. A large table
 * covers one setter group per row, and the tests after it cover starting values, rejected input,
 * pixel density, matrix stacks, lights, the call trace and capabilities. They share the fixture's
 * context and the OpenGL context current with it, so the read-backs mean something only while that
 * one is current. State set in a test stays set until its end, so the order of steps within a test
 * matters. Several tests finish by asking for the OpenGL error flag, which catches a bad call that
 * left the values looking right.
 */
#include <gtest/gtest.h>

// Must stand before the OpenGL headers: glext.h declares its function prototypes only where this
// macro is already defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <functional>

#include "engine/gfx/qxGfxState.h"
#include "tests/engine/gfx/qxGfxTest_helpers.h"

namespace Qon::Gfx
{

namespace
{

// Only for names that answer with a single value. OpenGL writes as many integers as the name has,
// so GL_VIEWPORT, with four, would run past this one variable; such names are read into arrays
// instead. A failed query writes nothing, so the result is then 0 and the error flag stays up for
// a later glGetError.
GLint glInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Callers compare the result with == and so pass values a float holds exactly, such as 0.5 or 1.5.
GLfloat glFloat(GLenum name)
{
    GLfloat value = 0;
    glGetFloatv(name, &value);
    return value;
}

// For states kept per texture unit, such as GL_TEXTURE_2D, the answer is that of the active unit,
// so the caller selects the unit first.
bool glOn(GLenum cap)
{
    return glIsEnabled(cap) == GL_TRUE;
}

// One state setter: what it is given, what the context's query must answer and what OpenGL must
// hold afterwards.
struct StateCase
{
    const char* name;
    // The setter gets a mutable context and the query a const one, so a getter that is not const
    // fails to compile when its lambda is stored here.
    std::function<void(qxVisualContext*)> set;
    std::function<bool(const qxVisualContext*)> query;
    // Takes no context because it reads whichever OpenGL context is current on the thread.
    std::function<bool()> gl;
};

} // namespace

// All rows run on the same context and nothing is reset between them, so a row sees the state left
// by the rows above it. A new row has to leave behind nothing that changes what a later one reads.
TEST_F(qxGfxTest, EachStateQueryAnswersItsSetterAndOpenGLHoldsIt)
{
    // Every component is a sum of powers of two within 0 to 1, so it survives storage as a float
    // without rounding or clamping and can be compared exactly. The fog and lighting lambdas
    // capture these by reference, which holds because the table is used up inside this function.
    const Math::qxVec4f fogColor(0.25f, 0.5f, 0.75f, 1.0f), ambient(0.5f, 0.25f, 0.0f, 1.0f);
    // A row proves something only if its value differs from the one already in force. Alpha
    // function, depth function, winding, shading, dithering and fog mode, for instance, are all
    // set to something other than the starting values checked in the next test, so a setter that
    // did nothing would fail.
    const StateCase cases[] = {
        {"alpha test", [](auto* c) { c->setAlphaTestState(true); },
         [](auto* c) { return c->getAlphaTestState(); }, [] { return glOn(GL_ALPHA_TEST); }},
        {"alpha function", [](auto* c) { c->setAlphaFunc(QX_GFX_ALPHA_FUNCTION_GREATER); },
         [](auto* c) { return c->getAlphaFunc() == QX_GFX_ALPHA_FUNCTION_GREATER; },
         [] { return glInt(GL_ALPHA_TEST_FUNC) == GL_GREATER; }},
        {"alpha reference", [](auto* c) { c->setAlphaRefValue(0.5f); },
         [](auto* c) { return c->getAlphaRefValue() == 0.5f; },
         [] { return glFloat(GL_ALPHA_TEST_REF) == 0.5f; }},
        {"blending", [](auto* c) { c->setBlendingState(true); },
         [](auto* c) { return c->getBlendingState(); }, [] { return glOn(GL_BLEND); }},
        {"blend functions",
         [](auto* c) {
             // The two factors differ, so passing source and destination in the wrong order shows
             // up in both checks.
             c->setBlendingSourceDestination(QX_GFX_BLENDING_FUNCTION_ONE,
                                             QX_GFX_BLENDING_FUNCTION_DST_COLOR);
         },
         [](auto* c)
         {
             return c->getBlendingSource() == QX_GFX_BLENDING_FUNCTION_ONE &&
                    c->getBlendingDestination() == QX_GFX_BLENDING_FUNCTION_DST_COLOR;
         },
         [] { return glInt(GL_BLEND_SRC) == GL_ONE && glInt(GL_BLEND_DST) == GL_DST_COLOR; }},
        {"colour mask", [](auto* c) { c->setColorMask(true, false, true, false); },
         [](auto* c)
         {
             // Left uninitialised on purpose of the check: the getter has to fill all four. The
             // alternating pattern makes a mix-up between neighbouring channels visible.
             bool r, g, b, a;
             c->getColorMask(&r, &g, &b, &a);
             return r && !g && b && !a;
         },
         []
         {
             GLboolean m[4];
             glGetBooleanv(GL_COLOR_WRITEMASK, m);
             return m[0] && !m[1] && m[2] && !m[3];
         }},
        {"culling", [](auto* c) { c->setCullFaceState(true); }, [](auto* c) { return c->getCullFaceState(); },
         [] { return glOn(GL_CULL_FACE); }},
        {"cull mode", [](auto* c) { c->setCullFaceMode(QX_GFX_CULL_FACE_MODE_FRONT); },
         [](auto* c) { return c->getCullFaceMode() == QX_GFX_CULL_FACE_MODE_FRONT; },
         [] { return glInt(GL_CULL_FACE_MODE) == GL_FRONT; }},
        {"winding", [](auto* c) { c->setFrontFaceWindingOrder(QX_GFX_WINDING_ORDER_CW); },
         [](auto* c) { return c->getFrontFaceWindingOrder() == QX_GFX_WINDING_ORDER_CW; },
         [] { return glInt(GL_FRONT_FACE) == GL_CW; }},
        {"depth test off", [](auto* c) { c->setDepthTestState(false); },
         [](auto* c) { return !c->getDepthTestState(); }, [] { return !glOn(GL_DEPTH_TEST); }},
        {"depth function", [](auto* c) { c->setDepthTestFunction(QX_GFX_DEPTH_TEST_FUNCTION_GEQUAL); },
         [](auto* c) { return c->getDepthTestFunction() == QX_GFX_DEPTH_TEST_FUNCTION_GEQUAL; },
         [] { return glInt(GL_DEPTH_FUNC) == GL_GEQUAL; }},
        {"depth writes off", [](auto* c) { c->setDepthWriteState(false); },
         [](auto* c) { return !c->getDepthWriteState(); },
         [] { return glInt(GL_DEPTH_WRITEMASK) == GL_FALSE; }},
        {"stencil test", [](auto* c) { c->setStencilState(true); },
         [](auto* c) { return c->getStencilState(); }, [] { return glOn(GL_STENCIL_TEST); }},
        {"stencil function", [](auto* c) { c->setStencilFunc(QX_GFX_STENCIL_FUNCTION_NOTEQUAL); },
         [](auto* c) { return c->getStencilFunc() == QX_GFX_STENCIL_FUNCTION_NOTEQUAL; },
         [] { return glInt(GL_STENCIL_FUNC) == GL_NOTEQUAL; }},
        {"stencil reference", [](auto* c) { c->setStencilRefVal(3); },
         [](auto* c) { return c->getStencilRefVal() == 3u; }, [] { return glInt(GL_STENCIL_REF) == 3; }},
        {"stencil masks",
         [](auto* c)
         {
             // The masks share no bits, so a read mask that landed in the write mask's place, or
             // the reverse, cannot pass.
             c->setStencilReadMask(0x0F);
             c->setStencilWriteMask(0xF0);
         },
         [](auto* c) { return c->getStencilReadMask() == 0x0Fu && c->getStencilWriteMask() == 0xF0u; },
         [] { return glInt(GL_STENCIL_VALUE_MASK) == 0x0F && glInt(GL_STENCIL_WRITEMASK) == 0xF0; }},
        {"stencil operations",
         [](auto* c)
         {
             // The order here is stencil fail, pass, depth fail. glStencilOp takes the depth-fail
             // operation before the pass one, so the last two change places on the way: REPLACE,
             // given second, is read back as GL_STENCIL_PASS_DEPTH_PASS, and INVERT, given third,
             // as GL_STENCIL_PASS_DEPTH_FAIL.
             c->setStencilOps(QX_GFX_STENCIL_OPERATION_ZERO, QX_GFX_STENCIL_OPERATION_REPLACE,
                              QX_GFX_STENCIL_OPERATION_INVERT);
         },
         [](auto* c)
         {
             QX_GFX_STENCIL_OPERATION a, b, d;
             c->getStencilOps(&a, &b, &d);
             return a == QX_GFX_STENCIL_OPERATION_ZERO && b == QX_GFX_STENCIL_OPERATION_REPLACE &&
                    d == QX_GFX_STENCIL_OPERATION_INVERT;
         },
         []
         {
             return glInt(GL_STENCIL_FAIL) == GL_ZERO && glInt(GL_STENCIL_PASS_DEPTH_PASS) == GL_REPLACE &&
                    glInt(GL_STENCIL_PASS_DEPTH_FAIL) == GL_INVERT;
         }},
        {"dither", [](auto* c) { c->setDitherState(true); }, [](auto* c) { return c->getDitherState(); },
         [] { return glOn(GL_DITHER); }},
        {"line width", [](auto* c) { c->setLineWidth(3.0f); },
         [](auto* c) { return c->getLineWidth() == 3.0f; }, [] { return glFloat(GL_LINE_WIDTH) == 3.0f; }},
        {"line stipple",
         [](auto* c)
         {
             // The switch and the pattern are separate state, and neither setter may disturb the
             // other. The pattern has its top bit set, so it must travel as unsigned: 0xF0F0 is
             // 61680, but would come back as -3856 through a signed 16-bit type.
             c->setLineStippleState(true);
             c->setLineStipple(2, 0xF0F0);
         },
         [](auto* c)
         {
             int factor;
             unsigned short pattern;
             c->getLineStipple(&factor, &pattern);
             return c->getLineStippleState() && factor == 2 && pattern == 0xF0F0;
         },
         []
         {
             return glOn(GL_LINE_STIPPLE) && glInt(GL_LINE_STIPPLE_REPEAT) == 2 &&
                    glInt(GL_LINE_STIPPLE_PATTERN) == 0xF0F0;
         }},
        {"render mode", [](auto* c) { c->setRenderMode(QX_GFX_RENDER_MODE_OUTLINE); },
         [](auto* c) { return c->getRenderMode() == QX_GFX_RENDER_MODE_OUTLINE; },
         []
         {
             // GL_POLYGON_MODE answers with two values, one for front faces and one for back
             // faces, so it needs an array, and outline mode must have set both.
             GLint modes[2];
             glGetIntegerv(GL_POLYGON_MODE, modes);
             return modes[0] == GL_LINE && modes[1] == GL_LINE;
         }},
        {"polygon offset",
         [](auto* c)
         {
             // The first number is the slope factor and the second the constant units; they differ
             // so that a swap is caught.
             c->setPolygonOffsetState(true);
             c->setPolygonOffset(1.5f, 2.0f);
         },
         [](auto* c)
         {
             float slope, constant;
             c->getPolygonOffset(&slope, &constant);
             return c->getPolygonOffsetState() && slope == 1.5f && constant == 2.0f;
         },
         []
         {
             return glOn(GL_POLYGON_OFFSET_FILL) && glFloat(GL_POLYGON_OFFSET_FACTOR) == 1.5f &&
                    glFloat(GL_POLYGON_OFFSET_UNITS) == 2.0f;
         }},
        {"polygon stipple",
         [](auto* c)
         {
             // This array is gone by the time the query runs, so the context has to keep a copy of
             // the 128 bytes and not the pointer. Each byte holds its own index, which makes
             // position checkable: byte 77 is the second byte of row 19, as 19 * 4 + 1 = 77.
             unsigned char pattern[128];
             for (int i = 0; i < 128; ++i)
                 pattern[i] = (unsigned char)i;
             c->setPolygonStippleState(true);
             c->setPolygonStipplePattern(pattern);
         },
         [](auto* c) { return c->getPolygonStippleState() && c->getPolygonStipplePattern()[77] == 77; },
         []
         {
             GLubyte pattern[128];
             glGetPolygonStipple(pattern);
             return glOn(GL_POLYGON_STIPPLE) && pattern[77] == 77;
         }},
        {"shading", [](auto* c) { c->setShadingMode(QX_GFX_SHADING_MODE_FLAT); },
         [](auto* c) { return c->getShadingMode() == QX_GFX_SHADING_MODE_FLAT; },
         [] { return glInt(GL_SHADE_MODEL) == GL_FLAT; }},
        {"normalising", [](auto* c) { c->setNormalizeNormalsState(true); },
         [](auto* c) { return c->getNormalizeNormalsState(); }, [] { return glOn(GL_NORMALIZE); }},
        {"clip plane 2",
         [](auto* c)
         {
             // OpenGL transforms a plane by the inverse of the modelview matrix in force when it
             // is set and returns the transformed one. The numbers come back unchanged only under
             // a modelview that leaves them alone, as the identity does, so this row relies on no
             // other matrix being loaded.
             c->setClipPlane(2, Math::qxVec4f(1, 0, 0, 0.5f));
             c->setClipPlaneState(2, true);
         },
         [](auto* c)
         { return c->getClipPlane(2) == Math::qxVec4f(1, 0, 0, 0.5f) && c->getClipPlaneState(2); },
         []
         {
             GLdouble plane[4];
             glGetClipPlane(GL_CLIP_PLANE2, plane);
             return glOn(GL_CLIP_PLANE2) && plane[0] == 1.0 && plane[3] == 0.5;
         }},
        {"viewport clipping off", [](auto* c) { c->setViewportClippingState(false); },
         [](auto* c) { return !c->getViewportClippingState(); }, [] { return glOn(GL_DEPTH_CLAMP); }},
        {"scissor",
         [](auto* c)
         {
             // The region alone does not restrict drawing; the rectangle type is what turns
             // GL_SCISSOR_TEST on. The y value reaches OpenGL as given, counted from the bottom,
             // with no flip against the surface height.
             c->setScissorRegion(1, 2, 30, 40);
             c->setScissorType(QX_GFX_SCISSOR_TYPE_RECTANGLE);
         },
         [](auto* c)
         {
             int x, y, w, h;
             c->getScissorRegion(&x, &y, &w, &h);
             return x == 1 && y == 2 && w == 30 && h == 40 &&
                    c->getScissorType() == QX_GFX_SCISSOR_TYPE_RECTANGLE;
         },
         []
         {
             GLint box[4];
             glGetIntegerv(GL_SCISSOR_BOX, box);
             return glOn(GL_SCISSOR_TEST) && box[0] == 1 && box[1] == 2 && box[2] == 30 && box[3] == 40;
         }},
        {"clear values",
         [](auto* c)
         {
             // The packed colour has alpha in its top byte, then blue, green and red. 0x80FF4000
             // therefore splits into alpha 0x80, blue 0xFF, green 0x40 and red 0x00, which OpenGL
             // must return as red 0, green 64/255, blue 1 and alpha 128/255.
             c->setClearColor(0x80FF4000u);
             c->setClearDepth(0.25f);
             c->setClearStencil(7);
         },
         [](auto* c) {
             return c->getClearColor() == 0x80FF4000u && c->getClearDepth() == 0.25f &&
                    c->getClearStencil() == 7u;
         },
         []
         {
             GLfloat color[4];
             glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
             return color[0] == 0.0f && color[1] == 64 / 255.0f && color[2] == 1.0f &&
                    color[3] == 128 / 255.0f && glFloat(GL_DEPTH_CLEAR_VALUE) == 0.25f &&
                    glInt(GL_STENCIL_CLEAR_VALUE) == 7;
         }},
        {"current colour", [](auto* c) { c->setColor(0xFF0000FFu); },
         [](auto* c) { return c->getColor() == 0xFF0000FFu; },
         []
         {
             // Opaque red in the same packing as the clear colour: 0xFF in the lowest byte is red
             // and 0xFF in the highest is alpha. The row above is the one that pins the byte
             // order, since this value reads the same from either end.
             GLfloat color[4];
             glGetFloatv(GL_CURRENT_COLOR, color);
             return color[0] == 1.0f && color[1] == 0.0f && color[2] == 0.0f && color[3] == 1.0f;
         }},
        {"fog",
         [&](auto* c)
         {
             // Near and far distances matter to OpenGL only in linear mode, yet they must be
             // stored and passed on in EXP2 mode too, so that a later change of mode finds them in
             // place.
             c->setFogState(true);
             c->setFogMode(QX_GFX_FOG_MODE_EXP2);
             c->setFogDensity(0.5f);
             c->setFogColor(fogColor);
             c->setFogNear(2.0f);
             c->setFogFar(20.0f);
         },
         [&](auto* c)
         {
             Math::qxVec4f color;
             c->getFogColor(color);
             return c->getFogState() && c->getFogMode() == QX_GFX_FOG_MODE_EXP2 &&
                    c->getFogDensity() == 0.5f && color == fogColor && c->getFogNear() == 2.0f &&
                    c->getFogFar() == 20.0f;
         },
         [&]
         {
             GLfloat color[4];
             glGetFloatv(GL_FOG_COLOR, color);
             return glOn(GL_FOG) && glInt(GL_FOG_MODE) == GL_EXP2 && glFloat(GL_FOG_DENSITY) == 0.5f &&
                    color[2] == 0.75f && glFloat(GL_FOG_START) == 2.0f && glFloat(GL_FOG_END) == 20.0f;
         }},
        {"lighting and scene ambient",
         [&](auto* c)
         {
             // Scene ambient is part of OpenGL's light model and belongs to no single light, so it
             // can be set and read back with no light created.
             c->setLightingState(true);
             c->setSceneAmbient(ambient);
         },
         [&](auto* c)
         {
             Math::qxVec4f color;
             c->getSceneAmbient(color);
             return c->getLightingState() && color == ambient;
         },
         []
         {
             GLfloat color[4];
             glGetFloatv(GL_LIGHT_MODEL_AMBIENT, color);
             return glOn(GL_LIGHTING) && color[0] == 0.5f && color[1] == 0.25f;
         }},
        {"material",
         [](auto* c)
         {
             // This row has to stay above the material colour mode one. Once GL_COLOR_MATERIAL
             // tracks diffuse, OpenGL overwrites that component with the current colour, here red,
             // and the blue of 0.6 would read back as 0.
             c->setMaterial(Math::qxVec4f(0.1f, 0.2f, 0.3f, 1), Math::qxVec4f(0.4f, 0.5f, 0.6f, 1),
                            Math::qxVec4f(0.7f, 0.8f, 0.9f, 1), Math::qxVec4f(0, 0, 0.5f, 1), 64.0f);
         },
         [](auto* c)
         {
             // One component is sampled from each vector, and the four expected numbers, 0.2, 0.6,
             // 0.7 and 0.5, all differ, so vectors returned in the wrong order fail.
             Math::qxVec4f a, d, s, e;
             float shininess;
             c->getMaterial(&a, &d, &s, &e, &shininess);
             return a.y == 0.2f && d.z == 0.6f && s.x == 0.7f && e.z == 0.5f && shininess == 64.0f;
         },
         []
         {
             // Diffuse is read from the front face and shininess from the back, so the material
             // has to be applied to both.
             GLfloat d[4], shininess;
             glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d);
             glGetMaterialfv(GL_BACK, GL_SHININESS, &shininess);
             return d[2] == 0.6f && shininess == 64.0f;
         }},
        {"material colour mode", [](auto* c) { c->setMaterialColorMode(QX_GFX_MATERIAL_COMPONENT_DIFFUSE); },
         [](auto* c) { return c->getMaterialColorMode() == QX_GFX_MATERIAL_COMPONENT_DIFFUSE; },
         [] { return glOn(GL_COLOR_MATERIAL) && glInt(GL_COLOR_MATERIAL_PARAMETER) == GL_DIFFUSE; }},
        {"texture unit 1 on",
         [](auto* c)
         {
             // Unit 1 is used so that a setter which ignored its unit number and wrote to unit 0
             // would be noticed.
             c->setTextureStageState(1, true);
             c->setTextureStageFunc(1, QX_GFX_TEXTURE_STAGE_FUNCTION_ADD);
             c->setTextureStageCoordSource(1, QX_GFX_TEXTURE_COORD_SOURCE_SPHERE_MAP, 0);
         },
         [](auto* c)
         {
             QX_GFX_TEXTURE_COORD_SOURCE mode;
             int index;
             c->getTextureStageCoordSource(1, &mode, &index);
             return c->getTextureStageState(1) &&
                    c->getTextureStageFunc(1) == QX_GFX_TEXTURE_STAGE_FUNCTION_ADD &&
                    mode == QX_GFX_TEXTURE_COORD_SOURCE_SPHERE_MAP && index == 0;
         },
         []
         {
             // The 2D texture switch, the environment mode and coordinate generation are all kept
             // per unit, so unit 1 has to be active for these reads.
             glActiveTexture(GL_TEXTURE1);
             GLint env = 0, gen = 0;
             glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
             glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &gen);
             // A sphere map yields only the s and t coordinates, so generation for r must be off;
             // OpenGL does not accept the sphere map mode for r.
             bool ok = glOn(GL_TEXTURE_2D) && env == GL_ADD && gen == GL_SPHERE_MAP &&
                       glOn(GL_TEXTURE_GEN_S) && !glOn(GL_TEXTURE_GEN_R);
             // Back to unit 0, because the next row reads its texture environment without
             // selecting a unit.
             glActiveTexture(GL_TEXTURE0);
             return ok;
         }},
        {"combiner of unit 0",
         [](auto* c)
         {
             // Nothing here sets the stage function itself: the combiner setters have to switch
             // the unit to COMBINE on their own, since OpenGL ignores combiner settings in any
             // other environment mode. The query and the read-back both check that switch.
             c->setTextureStageFunc_Ogl(0, 0, QX_GFX_COMBINER_FUNCTION_DOT3_RGB);
             c->setTextureStageArgument_Ogl(0, 0, 0, QX_GFX_COMBINER_ARGUMENT_PREVIOUS, 0);
         },
         [](auto* c)
         {
             int function, arguments[3], modifiers[3];
             c->getTextureStageCombiner(0, 0, &function, arguments, modifiers);
             return c->getTextureStageFunc(0) == QX_GFX_TEXTURE_STAGE_FUNCTION_COMBINE &&
                    function == QX_GFX_COMBINER_FUNCTION_DOT3_RGB &&
                    arguments[0] == QX_GFX_COMBINER_ARGUMENT_PREVIOUS;
         },
         []
         {
             GLint env = 0, combine = 0, source = 0;
             glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
             glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &combine);
             glGetTexEnviv(GL_TEXTURE_ENV, GL_SRC0_RGB, &source);
             return env == GL_COMBINE && combine == GL_DOT3_RGB && source == GL_PREVIOUS;
         }},
    };
    for (const StateCase& c : cases)
    {
        // Adds the row's name to each failure message; without it all rows would report the same
        // few source lines.
        SCOPED_TRACE(c.name);
        // The setter must come first, and the checks are EXPECT and not ASSERT, so one failing row
        // still lets the rest run.
        c.set(context);
        EXPECT_TRUE(c.query(context));
        EXPECT_TRUE(c.gl());
        // Reading the flag also clears it, so an error is charged to the row that raised it and
        // does not spill into the next. It covers the row's own read-back calls as well as the
        // setter.
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

// Several engine defaults differ from OpenGL's initial state, where depth testing is off,
// dithering is on, the blend source is GL_ONE and the fog mode is GL_EXP. The context therefore
// has to write its defaults out when it starts; recording them on its own side would leave the two
// apart.
TEST_F(qxGfxTest, NewContextHoldsTheEngineDefaultStateInOpenGL)
{
    EXPECT_TRUE(context->getDepthTestState());
    EXPECT_TRUE(glOn(GL_DEPTH_TEST));
    EXPECT_FALSE(context->getDitherState());
    EXPECT_FALSE(glOn(GL_DITHER));
    EXPECT_EQ(context->getBlendingSource(), QX_GFX_BLENDING_FUNCTION_SRC_ALPHA);
    EXPECT_EQ(glInt(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(context->getAlphaFunc(), QX_GFX_ALPHA_FUNCTION_ALWAYS);
    EXPECT_EQ(glInt(GL_ALPHA_TEST_FUNC), GL_ALWAYS);
    EXPECT_EQ(context->getDepthTestFunction(), QX_GFX_DEPTH_TEST_FUNCTION_LESS);
    EXPECT_EQ(glInt(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_EQ(context->getStencilFunc(), QX_GFX_STENCIL_FUNCTION_ALWAYS);
    EXPECT_EQ(context->getFrontFaceWindingOrder(), QX_GFX_WINDING_ORDER_CCW);
    EXPECT_EQ(context->getShadingMode(), QX_GFX_SHADING_MODE_SMOOTH);
    EXPECT_EQ(context->getFogMode(), QX_GFX_FOG_MODE_LINEAR);
    EXPECT_EQ(glInt(GL_FOG_MODE), GL_LINEAR);
    EXPECT_EQ(context->getClearColor(), Math::qxVec4f(0, 0, 0, 1).packColor(1));
    // The viewport and scissor box start as the whole surface.
    int x, y, w, h;
    // The depth range is not wanted here, so its two outputs are null, which getViewport has to
    // accept.
    context->getViewport(&x, &y, &w, &h, nullptr, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
}

TEST_F(qxGfxTest, SettersBeforeRealisationReachOpenGLWhenRealised)
{
    // A second context, separate from the fixture's. It has no OpenGL context of its own until
    // realize succeeds, so until then the setters can only record values.
    qxVisualContext* early = qxVisualContext::_instantiateFromPool(nullptr);
    early->setSurfaceRect(0, 0, 16, 16);
    early->setCullFaceState(true);
    early->setLineWidth(2.0f);
    // A viewport set this early has to win over the whole-surface viewport a context otherwise
    // starts with: 1, 2, 10, 12 must survive and not turn into 0, 0, 16, 16.
    early->setViewport(1, 2, 10, 12, 0.25f, 0.75f);
    EXPECT_FALSE(early->isRealized());
    // Getters answer from the recorded state, so they already work before there is any OpenGL
    // state to ask.
    EXPECT_TRUE(early->getCullFaceState());
    // ASSERT, because the reads below describe this context only if realize succeeded and made it
    // the current one.
    ASSERT_EQ(early->realize(), Qon::kSuccess);
    EXPECT_TRUE(glOn(GL_CULL_FACE));
    EXPECT_EQ(glFloat(GL_LINE_WIDTH), 2.0f);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 12);
    // Without a surface destination the drawable takes the surface rectangle's size.
    int w = 0, h = 0;
    EXPECT_TRUE(early->getRenderDestinationSize(-1, &w, &h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(qxVisualContext::findVisualContext(), early);
    early->release();
    // Releasing the current context leaves none current; the fixture's does not step back in.
    // OpenGL calls added after this point would have nothing to act on.
    EXPECT_EQ(qxVisualContext::findVisualContext(), nullptr);
}

TEST_F(qxGfxTest, InvalidValuesLeaveTheStateAsItWas)
{
    // The cast forces a number outside the enumeration past the compiler, so the setter has to
    // check it at run time.
    context->setAlphaFunc(QX_GFX_ALPHA_FUNCTION(42));
    context->setLineWidth(-1.0f);
    context->setClipPlaneState(99, true);
    // The second argument is the unit, far beyond the eight that the capability test expects.
    // Asking for such a unit answers -1 and does not index past the end.
    context->setTexture(5, 42);
    EXPECT_EQ(context->getAlphaFunc(), QX_GFX_ALPHA_FUNCTION_ALWAYS);
    EXPECT_EQ(context->getLineWidth(), 1.0f);
    EXPECT_FALSE(context->getClipPlaneState(99));
    EXPECT_EQ(context->getTexture(42), -1);
    // Bad values have to be stopped before they reach OpenGL: a line width of -1, for example,
    // would raise GL_INVALID_VALUE there even if the context kept its own copy intact.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// A drawable of more pixels to the point draws widths, sizes and dashes given in points as many
// pixels wider; the state and its queries keep the points, and the density never thins a line.
TEST_F(qxGfxTest, PixelDensityWidensWhatIsDrawnInPoints)
{
    context->setLineWidth(3.0f);
    context->setLineStippleState(true);
    context->setLineStipple(1, 0x8888);
    struct Case
    {
        float density, width;
        int repeat;
    };
    // Width is 3 points times density and repeat is 1 times density. At 1.5 that gives 4.5 pixels
    // and a repeat of 1.5, which has to become the whole number 2. A density of 0.5 counts as 1,
    // so both stay at 3 and 1.
    for (Case c : {Case{2.0f, 6.0f, 2}, Case{1.5f, 4.5f, 2}, Case{1.0f, 3.0f, 1}, Case{0.5f, 3.0f, 1},
                   Case{3.0f, 9.0f, 3}})
    {
        SCOPED_TRACE(c.density);
        // Changing the density reapplies the line state at once, with no setter called again. It
        // has to start from the kept points each time: scaling what OpenGL holds would compound,
        // and the step from 2.0 to 1.5 would give 9 instead of 4.5.
        context->setPixelDensity(c.density);
        EXPECT_EQ(glFloat(GL_LINE_WIDTH), c.width);
        EXPECT_EQ(glInt(GL_LINE_STIPPLE_REPEAT), c.repeat);
        EXPECT_EQ(context->getLineWidth(), 3.0f);
    }
    // Later settings are drawn at the density in force.
    context->setPixelDensity(2.0f);
    context->setLineWidth(1.0f);
    context->setLineStipple(3, 0x0F0F);
    EXPECT_EQ(glFloat(GL_LINE_WIDTH), 2.0f);
    EXPECT_EQ(glInt(GL_LINE_STIPPLE_REPEAT), 6);
    int factor = 0;
    unsigned short pattern = 0;
    context->getLineStipple(&factor, &pattern);
    EXPECT_EQ(factor, 3);
    EXPECT_EQ(pattern, 0x0F0F);
    // The repeat stays within what OpenGL takes.
    context->setLineStipple(200, 0x0F0F);
    // 200 * 2 is 400, which is cut to OpenGL's limit of 256. Only the value sent is cut; the kept
    // factor stays 200, as the return to density 1 shows.
    EXPECT_EQ(glInt(GL_LINE_STIPPLE_REPEAT), 256);
    context->setPixelDensity(1.0f);
    EXPECT_EQ(glInt(GL_LINE_STIPPLE_REPEAT), 200);
    EXPECT_EQ(glFloat(GL_LINE_WIDTH), 1.0f);

    // A polygon stipple's bit covers as many pixels each way: a grid of lines every 8 pixels, one
    // wide, becomes one every 16, two wide; the pattern kept is the one given.
    unsigned char grid[128];
    // Each row is four bytes, and the highest bit of a byte is its leftmost pixel. Rows 0, 8, 16
    // and 24 are solid, and in the others 0x80 sets one pixel in every eight, which makes the
    // vertical lines.
    for (int row = 0; row < 32; ++row)
        for (int i = 0; i < 4; ++i)
            grid[row * 4 + i] = row % 8 == 0 ? 0xFF : 0x80;
    // Set at density 1 and widened by the density change that follows, so the stipple must be
    // rebuilt then, not just when a pattern is given.
    context->setPolygonStipplePattern(grid);
    context->setPixelDensity(2.0f);
    GLubyte shown[128];
    glGetPolygonStipple(shown);
    for (int row = 0; row < 32; ++row)
        for (int i = 0; i < 4; ++i)
        {
            // Shown row r comes from given row r / 2, so rows 0, 1, 16 and 17 are solid. Elsewhere
            // each shown byte holds four given bits, doubled: the first half of 0x80 is 1000 and
            // becomes 11000000, or 0xC0, while the second half is 0000 and becomes 0x00. Hence
            // even bytes carry the line and odd ones are empty.
            const unsigned char expected = row % 16 < 2 ? 0xFF : i % 2 == 0 ? 0xC0 : 0x00;
            EXPECT_EQ(shown[row * 4 + i], expected) << row << " " << i;
        }
    // Byte 4 starts row 1, which is solid in the widened pattern but 0x80 in the given one, so
    // this tells the two apart.
    EXPECT_EQ(context->getPolygonStipplePattern()[4], 0x80);
    context->setPixelDensity(1.0f);
    glGetPolygonStipple(shown);
    // The widened pattern holds only a quarter of the given one, so an exact return is possible
    // only from the kept copy.
    EXPECT_EQ(std::memcmp(shown, grid, sizeof grid), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxGfxTest, ViewportAndMatrixStacks)
{
    context->setViewport(4, 5, 20, 30, 0.1f, 0.9f);
    int x, y, w, h;
    float nearZ, farZ;
    context->getViewport(&x, &y, &w, &h, &nearZ, &farZ);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(nearZ, 0.1f);
    EXPECT_EQ(farZ, 0.9f);
    GLfloat range[2];
    glGetFloatv(GL_DEPTH_RANGE, range);
    // The getter returns the float it was given and is compared exactly, but OpenGL may hold the
    // range in another precision, so this check allows for rounding.
    EXPECT_FLOAT_EQ(range[0], 0.1f);

    Math::qxMatrix44f translate;
    // Elements 12 to 14 hold the translation, which is the column-major layout OpenGL loads, so
    // matrices pass through without being transposed. The elements not set here rely on the
    // default constructor giving an identity.
    translate[12] = 1, translate[13] = 2, translate[14] = 3;
    Math::qxMatrix44f scale;
    scale[0] = scale[5] = scale[10] = 2;
    context->setMatrix(QX_GFX_MATRIX_STACK_MODELVIEW, translate);
    // Pushing copies the top, so the depth goes from 1 to 2 and the translation waits underneath
    // while the copy is replaced.
    context->pushMatrix(QX_GFX_MATRIX_STACK_MODELVIEW);
    EXPECT_EQ(context->getMatrixStackDepth(QX_GFX_MATRIX_STACK_MODELVIEW), 2);
    context->setMatrix(QX_GFX_MATRIX_STACK_MODELVIEW, scale);
    // setMatrix replaces the top: nothing accumulates.
    context->setMatrix(QX_GFX_MATRIX_STACK_MODELVIEW, scale);
    Math::qxMatrix44f m;
    context->getMatrix(QX_GFX_MATRIX_STACK_MODELVIEW, m);
    EXPECT_EQ(m, scale);
    GLfloat gl[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    // Had the second call multiplied instead of replacing, this would be 4. Element 12 being 0
    // shows that the pushed copy of the translation is gone too.
    EXPECT_EQ(gl[0], 2.0f);
    EXPECT_EQ(gl[12], 0.0f);
    context->popMatrix(QX_GFX_MATRIX_STACK_MODELVIEW);
    context->getMatrix(QX_GFX_MATRIX_STACK_MODELVIEW, m);
    EXPECT_EQ(m, translate);
    // A pop has to load the uncovered matrix into OpenGL as well as drop the context's own top
    // entry.
    glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    EXPECT_EQ(gl[12], 1.0f);
    EXPECT_EQ(gl[14], 3.0f);
    // The bottom of a stack is never popped.
    context->popMatrix(QX_GFX_MATRIX_STACK_MODELVIEW);
    // The extra pop is ignored and also must not reach OpenGL, where it could raise a stack
    // underflow that the error check at the end would report.
    EXPECT_EQ(context->getMatrixStackDepth(QX_GFX_MATRIX_STACK_MODELVIEW), 1);

    context->setMatrix(QX_GFX_MATRIX_STACK_PROJECTION, scale);
    glGetFloatv(GL_PROJECTION_MATRIX, gl);
    EXPECT_EQ(gl[5], 2.0f);

    // A texture matrix reaches OpenGL while its unit's matrix state is on.
    context->setMatrix(QX_GFX_MATRIX_STACK_TEXTURE0 + 3, translate);
    glActiveTexture(GL_TEXTURE3);
    glGetFloatv(GL_TEXTURE_MATRIX, gl);
    EXPECT_EQ(gl[12], 0.0f);
    context->setTextureMatrixState(3, true);
    // GL_TEXTURE_MATRIX is that of the active unit, so the unit is selected again after a context
    // call that may have changed it.
    glActiveTexture(GL_TEXTURE3);
    glGetFloatv(GL_TEXTURE_MATRIX, gl);
    EXPECT_EQ(gl[12], 1.0f);
    glActiveTexture(GL_TEXTURE0);
    context->getMatrix(QX_GFX_MATRIX_STACK_TEXTURE0 + 3, m);
    EXPECT_EQ(m, translate);

    // Blend matrices are kept by the context only.
    context->setMatrix(QX_GFX_MATRIX_STACK_BLEND0 + 1, scale);
    context->getMatrix(QX_GFX_MATRIX_STACK_BLEND0 + 1, m);
    EXPECT_EQ(m, scale);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxGfxTest, LightsTakeHandlesAndTheirParameters)
{
    // Handles count up from 0 and double as OpenGL light numbers, so handle 1 is checked through
    // GL_LIGHT1 further down.
    const int a = context->createLight(QX_GFX_LIGHT_TYPE_POINT);
    const int b = context->createLight(QX_GFX_LIGHT_TYPE_SPOT);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    context->setLightState(b, true);
    context->setLightDiffuse(b, Math::qxVec4f(0.5f, 0.25f, 1, 1));
    // OpenGL transforms a light position by the modelview matrix in force when it is set, so
    // reading back the same z of 3 depends on no other matrix being loaded.
    context->setLightPosition(b, Math::qxVec3f(1, 2, 3));
    context->setLightDirection(b, Math::qxVec3f(0, -1, 0));
    context->setLightCutoffAngle(b, 30.0f);
    // The vector holds the constant, linear and quadratic terms in that order, so 0.5 must come
    // back as the linear one.
    context->setLightAttenuation(b, Math::qxVec3f(1, 0.5f, 0));
    EXPECT_TRUE(context->getLightState(b));
    EXPECT_FALSE(context->getLightState(a));
    qxGfxLightParameters p;
    ASSERT_TRUE(context->getLightParameters(b, p));
    EXPECT_EQ(p.type, QX_GFX_LIGHT_TYPE_SPOT);
    EXPECT_EQ(p.diffuse, Math::qxVec4f(0.5f, 0.25f, 1, 1));
    EXPECT_EQ(p.cutoff, 30.0f);
    EXPECT_TRUE(glOn(GL_LIGHT1));
    GLfloat v[4];
    glGetLightfv(GL_LIGHT1, GL_POSITION, v);
    EXPECT_EQ(v[2], 3.0f);
    // A w of 1 marks a light with a place in the scene; the directional light below gets 0.
    EXPECT_EQ(v[3], 1.0f);
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, v);
    EXPECT_EQ(v[0], 30.0f);
    glGetLightfv(GL_LIGHT1, GL_LINEAR_ATTENUATION, v);
    EXPECT_EQ(v[0], 0.5f);

    // A directional light is at infinity against its direction.
    const int sun = context->createLight(QX_GFX_LIGHT_TYPE_DIRECTIONAL);
    // OpenGL has no direction for such a light, only a position with w of 0 that points towards
    // it. The direction is therefore negated: (0, 0, -1) becomes (0, 0, 1, 0).
    context->setLightDirection(sun, Math::qxVec3f(0, 0, -1));
    glGetLightfv(GL_LIGHT0 + sun, GL_POSITION, v);
    EXPECT_EQ(v[2], 1.0f);
    EXPECT_EQ(v[3], 0.0f);

    // Deleting frees the handle for reuse: its parameters can no longer be read, and the next
    // light created gets the same number. A handle kept after deletion may thus come to mean
    // another light.
    context->deleteLight(a);
    EXPECT_FALSE(context->getLightParameters(a, p));
    EXPECT_EQ(context->createLight(QX_GFX_LIGHT_TYPE_POINT), a);
    // Three lights exist at this point, so these eight requests are meant to run past the limit.
    // Being full is an ordinary outcome that answers -1 and raises no OpenGL error.
    for (int i = 0; i < 8; ++i)
        context->createLight(QX_GFX_LIGHT_TYPE_POINT);
    EXPECT_EQ(context->createLight(QX_GFX_LIGHT_TYPE_POINT), -1);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxGfxTest, CallTraceRecordsTheSequence)
{
    const int light = context->createLight(QX_GFX_LIGHT_TYPE_POINT);
    context->setLightAmbient(light, Math::qxVec4f(0.6f, 0.6f, 0.6f, 1));
    context->setLightPosition(light, Math::qxVec3f(1, 2, 3));
    context->setBlendingState(true);
    context->draw(QX_GFX_DRAW_TRIANGLES, 0, 0);
    // Enumerations are written as their numbers, booleans as words, vectors in brackets and floats
    // in short form, so 0.6 and 1 carry no trailing zeros. The comparison is exact, so a change to
    // the format or an extra call recorded along the way breaks it.
    const std::vector<std::string> expected = {"createLight(1)", "setLightAmbient(0, (0.6, 0.6, 0.6, 1))",
                                               "setLightPosition(0, (1, 2, 3))", "setBlendingState(true)",
                                               "draw(3, 0, 0)"};
    EXPECT_EQ(calls, expected);
    // A null callback ends the trace. Neither this call nor the setter after it may add an entry,
    // so the size stays at five.
    context->setCallTrace(nullptr, nullptr);
    context->setBlendingState(false);
    EXPECT_EQ(calls.size(), expected.size());
}

TEST_F(qxGfxTest, ProgramsCannotBeMadeAndTheFixedPipelineStays)
{
    EXPECT_EQ(context->createVertexProgram("void main() {}", nullptr, nullptr, "main", "", nullptr), -1);
    EXPECT_EQ(context->createPixelProgram("void main() {}", nullptr, nullptr, "main", "", nullptr), -1);
    // -1, the same number a failed creation returns, has to be accepted as no shader, leaving
    // program 0 and with it the fixed pipeline.
    ogl()->setVertexShader_OGL(-1);
    EXPECT_EQ(glInt(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(context->getExtension("qxBlendEquationExt"), nullptr);
    // Calls are recorded even when they fail, and the program entries give the entry point but
    // leave out the source text.
    const std::vector<std::string> expected = {"createVertexProgram(main, )", "createPixelProgram(main, )",
                                               "setVertexShader_OGL(-1)", "getExtension(qxBlendEquationExt)"};
    EXPECT_EQ(calls, expected);
}

TEST_F(qxGfxTest, CapabilityManagers)
{
    qxVisualContextCapabilityManager* own = qxVisualContextCapabilityManager::_instantiateFromPool(nullptr);
    // Without a context to ask, the answer is 0 and not a failure, so callers can query before one
    // is attached.
    EXPECT_EQ(own->getIntegerCapability(QX_GFX_CAPABILITY_TEXTURE_UNITS), 0);
    own->setVisualContext(context);
    EXPECT_EQ(own->getIntegerCapability(QX_GFX_CAPABILITY_TEXTURE_UNITS), 8);
    EXPECT_EQ(own->getIntegerCapability(QX_GFX_CAPABILITY_CUBE_MAPS), 1);
    EXPECT_EQ(own->getIntegerCapability(QX_GFX_CAPABILITY_CLIP_PLANES), 8);
    // The engine reports a fixed eight, which must not exceed what the driver offers, or callers
    // would use units and planes that OpenGL refuses.
    EXPECT_LE(own->getIntegerCapability(QX_GFX_CAPABILITY_TEXTURE_UNITS), glInt(GL_MAX_TEXTURE_UNITS));
    EXPECT_LE(own->getIntegerCapability(QX_GFX_CAPABILITY_CLIP_PLANES), glInt(GL_MAX_CLIP_PLANES));
    // An unknown capability number reads as absent, the same answer as for a manager with no
    // context.
    EXPECT_EQ(own->getIntegerCapability(999), 0);
    own->release();
    qxGenericCapabilityManager* generic = qxGenericCapabilityManager::_instantiateFromPool(nullptr);
    // The generic manager never gets a context and answers with a modest baseline: one texture
    // unit and no cube maps, where the context-bound one gave 0 before it was attached.
    EXPECT_EQ(generic->getIntegerCapability(QX_GFX_CAPABILITY_TEXTURE_UNITS), 1);
    EXPECT_EQ(generic->getIntegerCapability(QX_GFX_CAPABILITY_CUBE_MAPS), 0);
    generic->release();
}

} // namespace Qon::Gfx
