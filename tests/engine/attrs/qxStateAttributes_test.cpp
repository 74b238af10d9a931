// Every state attribute class in one table: its registered defaults, what apply leaves in OpenGL
// (read back with glGet), and what synchronizeDefault reads from a fresh context, which holds the
// engine's default render state and has sent it to OpenGL.
#include <gtest/gtest.h>

// Has to stand before gl.h, because the extension header that gl.h includes tests it while it is
// being read.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxClearAttr.h"
#include "engine/attrs/qxClipPlaneAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxColorMaskAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxDecalAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxDestinationAlphaAttr.h"
#include "engine/attrs/qxDitherStateAttr.h"
#include "engine/attrs/qxFogAttr.h"
#include "engine/attrs/qxFrameStateAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxShadeModelAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxViewportAttr.h"
#include "engine/core/qxMetaObject.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using namespace Qon::Gfx;
using Math::qxMatrix44f;
using Math::qxVec3f;
using Math::qxVec4f;

namespace
{

// OpenGL's names for the library's enumerations, in the enumerations' order.
const GLenum kAlphaFuncs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                              GL_GREATER, GL_NOTEQUAL, GL_ALWAYS, GL_GEQUAL};
// The order differs from the alpha table, so the tables cannot be shared: GL_ALWAYS is entry 1
// here, 6 for alpha and 7 for stencil. The default depth function, 3, is GL_LESS.
const GLenum kDepthFuncs[] = {GL_NEVER,  GL_ALWAYS,  GL_EQUAL,  GL_LESS,
                              GL_LEQUAL, GL_GREATER, GL_GEQUAL, GL_NOTEQUAL};
// Same as the alpha table except for the last two entries, which are swapped: 6 is GL_GEQUAL and 7
// is GL_ALWAYS.
const GLenum kStencilFuncs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOps[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                              GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// The default blend pair, 4 and 5, reads here as GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
const GLenum kBlendFuncs[] = {GL_ZERO,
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
const GLenum kRenderModes[] = {GL_FILL, GL_LINE, GL_POINT};
const GLenum kShadingModes[] = {GL_FLAT, GL_SMOOTH};
const GLenum kFogModes[] = {GL_EXP, GL_EXP2, GL_LINEAR};
// GL_NONE only fills place 0 to keep the indices in step. The material mode row does not look it
// up, because it skips the comparison for mode 0.
const GLenum kMaterialModes[] = {GL_NONE,    GL_EMISSION, GL_AMBIENT,
                                 GL_DIFFUSE, GL_SPECULAR, GL_AMBIENT_AND_DIFFUSE};

bool glOn(GLenum cap)
{
    return glIsEnabled(cap) == GL_TRUE;
}
// glGetIntegerv writes as many values as the name has, so there is room for four although only the
// first is returned. Names with more than four values must not be asked for here.
GLint glInt(GLenum name)
{
    GLint v[4] = {};
    glGetIntegerv(name, v);
    return v[0];
}
std::vector<float> glFloats(GLenum name, int n)
{
    // Sixteen floats hold the largest query made here, a matrix. The result is cut to `n` only
    // after OpenGL has written, so a small `n` cannot make the buffer too short.
    std::vector<float> v(16, 0.0f);
    glGetFloatv(name, v.data());
    v.resize(n);
    return v;
}
void expectVec(const std::vector<float>& gl, const qxVec4f& v)
{
    // Reads four components, so `gl` must have at least four entries.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(gl[i], v[i], 1e-3) << "component " << i;
}
// Packing four components into 32 bits rounds them. Colours that are sent packed are therefore
// compared with the unpacked value and not with the colour first set, which could differ by more
// than the tolerance.
qxVec4f unpacked(unsigned int packed)
{
    qxVec4f v;
    v.unpackColor(packed, 1);
    return v;
}

// One class of the table. `synced` checks a changed attribute after synchronizeDefault with a
// fresh context (when absent: the defaults, and that OpenGL holds them; surface-sized classes only
// check OpenGL); `gl` checks that OpenGL
// holds the attribute's fields (the context's queries for attributes that OpenGL does not see).
struct StateRow
{
    std::string name;
    // Kept as a function, so the class is looked up when the test runs the row and not when the
    // table is built.
    Core::qxMetaObject* (*meta)();
    // May be empty; the default checks are then skipped both for a new object and after
    // synchronising.
    std::function<void(qxAttr*)> defaults;
    // May be empty; the attribute is then synchronised and applied with its registered defaults.
    std::function<void(qxAttr*)> change;
    // Must be set, as it is called without a test: after each apply, and after synchronizeDefault
    // when `synced` is empty.
    std::function<void(qxAttr*)> gl;
    // When set, it replaces both the default check and the OpenGL check after synchronising, so it
    // has to cover whatever matters of the two.
    std::function<void(qxAttr*)> synced;
    // The context's default follows the surface, not the registered default.
    bool surfaceSized = false;
};

// Lets a row be written with lambdas that take the concrete class and stores them as functions on
// qxAttr. T has to be named at the call, because it cannot be deduced from a lambda; the generic
// `auto*` parameters then become T*.
template <class T>
StateRow row(const char* name, std::function<void(T*)> defaults, std::function<void(T*)> change,
             std::function<void(T*)> gl, std::function<void(T*)> synced = nullptr)
{
    auto cast = [](std::function<void(T*)> f) -> std::function<void(qxAttr*)>
    {
        // An empty function has to stay empty. Wrapped in the lambda below it would count as set,
        // pass the tests made before each call and throw when called.
        if (!f)
            return nullptr;
        // The cast is unchecked. It holds because the test passes a row's functions only objects
        // created from that same row's class.
        return [f](qxAttr* a) { f(static_cast<T*>(a)); };
    };
    // `surfaceSized` is left out and stays false; rows that need it set it after they are added.
    return {name, &T::getClassTypeSafe, cast(defaults), cast(change), cast(gl), cast(synced)};
}

// The row functions receive only the attribute, so those that ask the context reach it through
// this pointer. The test sets it before it runs any row and clears it at the end.
qxVisualContext* g_context = nullptr;

// Builds a new table at each call. The order of the rows matters when they are applied one after
// another to the same context, because each one leaves its state behind for the rows after it.
std::vector<StateRow> stateRows()
{
    std::vector<StateRow> rows;
    rows.push_back(row<qxAlphaStateAttr>(
        "qxAlphaStateAttr", [](auto* a) { EXPECT_FALSE(a->_enabled); }, [](auto* a) { a->setState(true); },
        [](auto* a) { EXPECT_EQ(glOn(GL_ALPHA_TEST), a->_enabled); }));
    rows.push_back(row<qxAlphaFunctionAttr>(
        "qxAlphaFunctionAttr",
        [](auto* a)
        {
            // Entry 6 of kAlphaFuncs is GL_ALWAYS; the change below moves to GREATER, which is
            // entry 4.
            EXPECT_EQ(a->_func, 6);
            EXPECT_EQ(a->_refValue, 0.0f);
        },
        [](auto* a)
        {
            a->setAlphaFunc(QX_GFX_ALPHA_FUNCTION_GREATER);
            a->setRefValue(0.25f);
        },
        [](auto* a)
        {
            EXPECT_EQ((GLenum)glInt(GL_ALPHA_TEST_FUNC), kAlphaFuncs[a->_func]);
            EXPECT_NEAR(glFloats(GL_ALPHA_TEST_REF, 1)[0], a->_refValue, 1e-3);
        }));
    rows.push_back(row<qxBlendStateAttr>(
        "qxBlendStateAttr", [](auto* a) { EXPECT_FALSE(a->_enabled); }, [](auto* a) { a->setState(true); },
        [](auto* a) { EXPECT_EQ(glOn(GL_BLEND), a->_enabled); }));
    rows.push_back(row<qxBlendFunctionAttr>(
        "qxBlendFunctionAttr",
        [](auto* a)
        {
            EXPECT_EQ(a->_src, 4);
            EXPECT_EQ(a->_dst, 5);
            EXPECT_EQ(a->_eq, 0);
            EXPECT_EQ(a->_blendEquationExt, nullptr);
            EXPECT_EQ(a->_blendConstant, 0);
            EXPECT_EQ(a->_blendStage, 0);
            EXPECT_EQ(a->_blendConstantFloat, 0.0f);
        },
        [](auto* a)
        {
            a->setSource(QX_GFX_BLENDING_FUNCTION_ONE);
            a->setDestination(QX_GFX_BLENDING_FUNCTION_DST_COLOR);
        },
        [](auto* a)
        {
            EXPECT_EQ((GLenum)glInt(GL_BLEND_SRC), kBlendFuncs[a->_src]);
            EXPECT_EQ((GLenum)glInt(GL_BLEND_DST), kBlendFuncs[a->_dst]);
        }));
    // The sense is reversed: clipping switched off means depth clamping switched on, hence the
    // negation in the check.
    rows.push_back(row<qxClippingStateAttr>(
        "qxClippingStateAttr", [](auto* a) { EXPECT_TRUE(a->_enabled); }, [](auto* a) { a->setState(false); },
        [](auto* a) { EXPECT_EQ(glOn(GL_DEPTH_CLAMP), !a->_enabled); }));
    // OpenGL transforms a plane by the inverse of the current model-view matrix when it is set.
    // The four numbers come back unchanged only while that matrix is the identity, so this row
    // stands before the one that changes the model-view matrix.
    rows.push_back(row<qxClipPlaneAttr>(
        "qxClipPlaneAttr",
        [](auto* a)
        {
            EXPECT_EQ(a->_unitID, 0);
            EXPECT_EQ(a->_plane, qxVec4f(0, 0, 0, 0));
            EXPECT_EQ(a->_modelViewMatrix, qxMatrix44f::identityMatrix);
        },
        [](auto* a) { a->_plane = qxVec4f(1, -2, 0.5f, 3); },
        [](auto* a)
        {
            double eq[4];
            glGetClipPlane(GL_CLIP_PLANE0 + a->_unitID, eq);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(eq[i], a->_plane[i], 1e-4);
        }));
    rows.push_back(row<qxClipPlaneStateAttr>(
        "qxClipPlaneStateAttr",
        [](auto* a)
        {
            EXPECT_FALSE(a->_state);
            EXPECT_EQ(a->_unitID, 0);
        },
        [](auto* a) { a->_state = true; },
        [](auto* a) { EXPECT_EQ(glOn(GL_CLIP_PLANE0 + a->_unitID), a->_state); }));
    rows.push_back(row<qxColorMaskAttr>(
        "qxColorMaskAttr",
        [](auto* a)
        {
            EXPECT_TRUE(a->_red && a->_green && a->_blue && a->_alpha);
            // Neighbouring channels get different values in the change below, so a mask shifted by
            // one channel would be noticed.
            EXPECT_EQ(a->_unused, 0u);
        },
        [](auto* a) { a->setMask(false, true, false, true); },
        [](auto* a)
        {
            GLboolean m[4];
            glGetBooleanv(GL_COLOR_WRITEMASK, m);
            EXPECT_EQ(m[0] == GL_TRUE, a->_red);
            EXPECT_EQ(m[1] == GL_TRUE, a->_green);
            EXPECT_EQ(m[2] == GL_TRUE, a->_blue);
            EXPECT_EQ(m[3] == GL_TRUE, a->_alpha);
        }));
    rows.push_back(row<qxCullFaceAttr>(
        "qxCullFaceAttr",
        [](auto* a)
        {
            // Mode 0 is GL_BACK, so the change to FRONT alters the mode as well as the switch.
            EXPECT_FALSE(a->_enabled);
            EXPECT_EQ(a->_mode, 0);
        },
        [](auto* a)
        {
            a->setState(true);
            a->setMode(QX_GFX_CULL_FACE_MODE_FRONT);
        },
        [](auto* a)
        {
            EXPECT_EQ(glOn(GL_CULL_FACE), a->_enabled);
            EXPECT_EQ((GLenum)glInt(GL_CULL_FACE_MODE), kCullModes[a->_mode]);
        }));
    rows.push_back(row<qxDepthFunctionAttr>(
        "qxDepthFunctionAttr", [](auto* a) { EXPECT_EQ(a->_func, 3); },
        [](auto* a) { a->setFunc(QX_GFX_DEPTH_TEST_FUNCTION_GEQUAL); },
        [](auto* a) { EXPECT_EQ((GLenum)glInt(GL_DEPTH_FUNC), kDepthFuncs[a->_func]); }));
    rows.push_back(row<qxDepthStateAttr>(
        "qxDepthStateAttr", [](auto* a) { EXPECT_TRUE(a->_enabled); }, [](auto* a) { a->setState(false); },
        [](auto* a) { EXPECT_EQ(glOn(GL_DEPTH_TEST), a->_enabled); }));
    rows.push_back(row<qxDepthWriteStateAttr>(
        "qxDepthWriteStateAttr", [](auto* a) { EXPECT_TRUE(a->_enabled); },
        [](auto* a) { a->setState(false); },
        [](auto* a) { EXPECT_EQ(glInt(GL_DEPTH_WRITEMASK) == GL_TRUE, a->_enabled); }));
    rows.push_back(row<qxDitherStateAttr>(
        "qxDitherStateAttr",
        [](auto* a)
        {
            EXPECT_FALSE(a->_enabled);
            EXPECT_EQ(a->_matrix, 0x4071263571603524ull);
        },
        [](auto* a) { a->setState(true); }, [](auto* a) { EXPECT_EQ(glOn(GL_DITHER), a->_enabled); }));
    // Default 1 is GL_CCW in kWindings, and the change picks the other entry.
    rows.push_back(row<qxFrontFaceWindingOrderAttr>(
        "qxFrontFaceWindingOrderAttr", [](auto* a) { EXPECT_EQ(a->_frontFaceWindingOrder, 1); },
        [](auto* a) { a->setFrontFaceWindingOrder(QX_GFX_WINDING_ORDER_CW); },
        [](auto* a) { EXPECT_EQ((GLenum)glInt(GL_FRONT_FACE), kWindings[a->_frontFaceWindingOrder]); }));
    rows.push_back(row<qxLineStippleAttr>(
        "qxLineStippleAttr",
        [](auto* a)
        {
            EXPECT_EQ(a->_factor, 1);
            EXPECT_EQ(a->_pattern, 0xFFFF);
        },
        [](auto* a)
        {
            a->_factor = 3;
            a->_pattern = 0x0F0F;
        },
        [](auto* a)
        {
            EXPECT_EQ(glInt(GL_LINE_STIPPLE_REPEAT), a->_factor);
            EXPECT_EQ(glInt(GL_LINE_STIPPLE_PATTERN), a->_pattern);
        }));
    rows.push_back(row<qxLineStippleStateAttr>(
        "qxLineStippleStateAttr", [](auto* a) { EXPECT_FALSE(a->_enabled); },
        [](auto* a) { a->_enabled = true; }, [](auto* a) { EXPECT_EQ(glOn(GL_LINE_STIPPLE), a->_enabled); }));
    rows.push_back(row<qxLineWidthAttr>(
        "qxLineWidthAttr", [](auto* a) { EXPECT_EQ(a->_width, 1.0f); }, [](auto* a) { a->_width = 3.0f; },
        [](auto* a) { EXPECT_NEAR(glFloats(GL_LINE_WIDTH, 1)[0], a->_width, 1e-3); }));
    rows.push_back(row<qxNormalizeNormalsStateAttr>(
        "qxNormalizeNormalsStateAttr", [](auto* a) { EXPECT_FALSE(a->_enabled); },
        [](auto* a) { a->_enabled = true; }, [](auto* a) { EXPECT_EQ(glOn(GL_NORMALIZE), a->_enabled); }));
    rows.push_back(row<qxPolygonModeAttr>(
        "qxPolygonModeAttr", [](auto* a) { EXPECT_EQ(a->_mode, 0); },
        [](auto* a) { a->setMode(QX_GFX_RENDER_MODE_OUTLINE); },
        [](auto* a)
        {
            // This query returns two values, one for front and one for back faces, so glInt would
            // check only the first. The attribute has a single mode and both must match it.
            GLint modes[2] = {};
            glGetIntegerv(GL_POLYGON_MODE, modes);
            EXPECT_EQ((GLenum)modes[0], kRenderModes[a->_mode]);
            EXPECT_EQ((GLenum)modes[1], kRenderModes[a->_mode]);
        }));
    rows.push_back(row<qxPolygonOffsetAttr>(
        "qxPolygonOffsetAttr",
        [](auto* a)
        {
            EXPECT_EQ(a->_slopeFactor, 0.0f);
            EXPECT_EQ(a->_constantFactor, 0.0f);
        },
        [](auto* a)
        {
            a->_slopeFactor = 1.5f;
            a->_constantFactor = 4.0f;
        },
        [](auto* a)
        {
            EXPECT_NEAR(glFloats(GL_POLYGON_OFFSET_FACTOR, 1)[0], a->_slopeFactor, 1e-4);
            EXPECT_NEAR(glFloats(GL_POLYGON_OFFSET_UNITS, 1)[0], a->_constantFactor, 1e-4);
        }));
    rows.push_back(row<qxPolygonOffsetStateAttr>(
        "qxPolygonOffsetStateAttr", [](auto* a) { EXPECT_FALSE(a->_enabled); },
        [](auto* a) { a->_enabled = true; },
        [](auto* a) { EXPECT_EQ(glOn(GL_POLYGON_OFFSET_FILL), a->_enabled); }));
    // No defaults are listed, so a new object's pattern is not checked. After synchronising, the
    // pattern is compared with what the context itself reports.
    rows.push_back(row<qxPolygonStippleAttr>(
        "qxPolygonStippleAttr", nullptr,
        [](auto* a)
        {
            unsigned char pattern[128];
            // 37 is odd, so the 128 bytes all differ and a swapped or shifted byte is noticed.
            // Byte 0 is 1 and byte 7 is 7 * 37 + 1 = 260, which is stored as 4.
            for (int i = 0; i < 128; ++i)
                pattern[i] = (unsigned char)(i * 37 + 1);
            a->setPattern(pattern);
        },
        [](auto* a)
        {
            GLubyte gl[128] = {};
            glGetPolygonStipple(gl);
            // ASSERT returns from this lambda only: the first wrong byte ends the comparison
            // instead of giving up to 128 messages, and the test goes on with the next row.
            for (int i = 0; i < 128; ++i)
                ASSERT_EQ(gl[i], a->_stipplePattern[i]) << "byte " << i;
        },
        [](auto* a)
        {
            const unsigned char* current = g_context->getPolygonStipplePattern();
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(0, std::memcmp(current, a->_stipplePattern, 128));
        }));
    rows.push_back(row<qxPolygonStippleStateAttr>(
        "qxPolygonStippleStateAttr", [](auto* a) { EXPECT_FALSE(a->_enabled); },
        [](auto* a) { a->_enabled = true; },
        [](auto* a) { EXPECT_EQ(glOn(GL_POLYGON_STIPPLE), a->_enabled); }));
    rows.push_back(row<qxShadeModelAttr>(
        "qxShadeModelAttr", [](auto* a) { EXPECT_EQ(a->_mode, 1); },
        [](auto* a) { a->setMode(QX_GFX_SHADING_MODE_FLAT); },
        [](auto* a) { EXPECT_EQ((GLenum)glInt(GL_SHADE_MODEL), kShadingModes[a->_mode]); }));
    rows.push_back(row<qxStencilFunctionAttr>(
        "qxStencilFunctionAttr",
        [](auto* a)
        {
            EXPECT_EQ(a->_refVal, 0u);
            // Entry 7 of kStencilFuncs is GL_ALWAYS, and operation 0 is GL_KEEP.
            EXPECT_EQ(a->_func, 7);
            EXPECT_EQ(a->_writeMask, 0xFFFFFFFFu);
            EXPECT_EQ(a->_readMask, 0xFFFFFFFFu);
            EXPECT_EQ(a->_stenFailOp, 0);
            EXPECT_EQ(a->_stenPassZPassOp, 0);
            EXPECT_EQ(a->_stenPassZFailOp, 0);
        },
        [](auto* a)
        {
            a->setRefVal(5);
            a->setFunction(QX_GFX_STENCIL_FUNCTION_EQUAL);
            a->setReadMask(0x0F);
            a->setWriteMask(0xF0);
            // Three different operations, so two of them exchanged would be noticed. The first one
            // is the stencil-fail operation: the check after synchronising finds 1, GL_ZERO, in
            // that field.
            a->setOps(QX_GFX_STENCIL_OPERATION_ZERO, QX_GFX_STENCIL_OPERATION_INCR,
                      QX_GFX_STENCIL_OPERATION_INVERT);
        },
        [](auto* a)
        {
            EXPECT_EQ(glInt(GL_STENCIL_REF), (GLint)a->_refVal);
            EXPECT_EQ((GLenum)glInt(GL_STENCIL_FUNC), kStencilFuncs[a->_func]);
            // Only the low eight bits are compared. The default mask of all ones then matches
            // whether or not OpenGL reports the bits above the stencil planes.
            EXPECT_EQ((GLuint)glInt(GL_STENCIL_VALUE_MASK) & 0xFF, a->_readMask & 0xFF);
            EXPECT_EQ((GLuint)glInt(GL_STENCIL_WRITEMASK) & 0xFF, a->_writeMask & 0xFF);
            EXPECT_EQ((GLenum)glInt(GL_STENCIL_FAIL), kStencilOps[a->_stenFailOp]);
            EXPECT_EQ((GLenum)glInt(GL_STENCIL_PASS_DEPTH_PASS), kStencilOps[a->_stenPassZPassOp]);
            EXPECT_EQ((GLenum)glInt(GL_STENCIL_PASS_DEPTH_FAIL), kStencilOps[a->_stenPassZFailOp]);
        },
        // Only the reference and the function are read back.
        [](auto* a)
        {
            EXPECT_EQ(a->_refVal, 0u);
            EXPECT_EQ(a->_func, 7);
            // The masks and the operations still hold what the change wrote (0x0F, 0xF0 and 1),
            // while the reference went from 5 back to 0 and the function back to 7.
            EXPECT_EQ(a->_readMask, 0x0Fu);
            EXPECT_EQ(a->_writeMask, 0xF0u);
            EXPECT_EQ(a->_stenFailOp, 1);
            EXPECT_EQ(glInt(GL_STENCIL_REF), 0);
            EXPECT_EQ((GLenum)glInt(GL_STENCIL_FUNC), (GLenum)GL_ALWAYS);
        }));
    rows.push_back(row<qxStencilStateAttr>(
        "qxStencilStateAttr", [](auto* a) { EXPECT_FALSE(a->_enabled); }, [](auto* a) { a->setState(true); },
        [](auto* a) { EXPECT_EQ(glOn(GL_STENCIL_TEST), a->_enabled); }));

    // Matrices, viewport, clear values and frame state.
    auto translation = []
    {
        // The translation is in elements 12 to 14, the column-major order that OpenGL also
        // returns, so the matrices can be compared index by index. A transposed matrix would have
        // these values in elements 3, 7 and 11 and fail.
        qxMatrix44f m;
        m.makeIdentity();
        m.m[12] = 2;
        m.m[13] = -3;
        m.m[14] = 4;
        m.m[0] = 0.5f;
        return m;
    };
    auto expectMatrix = [](GLenum name, const qxMatrix44f& m)
    {
        std::vector<float> gl = glFloats(name, 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(gl[i], m.m[i], 1e-5) << "element " << i;
    };
    // `translation` and `expectMatrix` are captured by value here and in the next row, because the
    // rows are used after stateRows has returned and its locals are gone.
    rows.push_back(row<qxModelViewMatrixAttr>(
        "qxModelViewMatrixAttr", [](auto* a) { EXPECT_EQ(a->_m, qxMatrix44f::identityMatrix); },
        [translation](auto* a) { a->setMatrix(translation()); },
        [expectMatrix](auto* a) { expectMatrix(GL_MODELVIEW_MATRIX, a->_m); }));
    rows.push_back(row<qxProjectionMatrixAttr>(
        "qxProjectionMatrixAttr", [](auto* a) { EXPECT_EQ(a->_m, qxMatrix44f::identityMatrix); },
        [translation](auto* a) { a->setMatrix(translation()); },
        [expectMatrix](auto* a) { expectMatrix(GL_PROJECTION_MATRIX, a->_m); }));
    rows.push_back(row<qxViewportAttr>(
        "qxViewportAttr",
        [](auto* a)
        {
            EXPECT_EQ(a->_x, 0);
            EXPECT_EQ(a->_y, 0);
            // These registered sizes have nothing to do with the test surface, so the default
            // check can hold only for a new object and not after synchronising.
            EXPECT_EQ(a->_w, 639);
            EXPECT_EQ(a->_h, 447);
            EXPECT_EQ(a->_nearZ, 0.0f);
            EXPECT_EQ(a->_farZ, 1.0f);
            EXPECT_EQ(a->_scissorExt, nullptr);
        },
        [](auto* a) { a->setRegion(2, 3, 20, 10, 0.25f, 0.75f); },
        [](auto* a)
        {
            GLint v[4];
            glGetIntegerv(GL_VIEWPORT, v);
            EXPECT_EQ(v[0], a->_x);
            EXPECT_EQ(v[1], a->_y);
            EXPECT_EQ(v[2], a->_w);
            EXPECT_EQ(v[3], a->_h);
            std::vector<float> range = glFloats(GL_DEPTH_RANGE, 2);
            EXPECT_NEAR(range[0], a->_nearZ, 1e-5);
            EXPECT_NEAR(range[1], a->_farZ, 1e-5);
        }));
    // Applies to the row added last, so it has to follow that push_back directly.
    rows.back().surfaceSized = true;
    rows.push_back(row<qxClearAttr>(
        "qxClearAttr",
        [](auto* a)
        {
            EXPECT_EQ(a->_clearMode, 0u);
            EXPECT_EQ(a->_color, qxVec4f(0, 0, 0, 1));
            EXPECT_EQ(a->_accum, qxVec4f(0, 0, 0, 0));
            EXPECT_EQ(a->_depth, 1.0);
            EXPECT_EQ(a->_stencil, 0u);
            EXPECT_EQ(a->_colorPacked, qxVec4f(0, 0, 0, 1).packColor(1));
        },
        [](auto* a)
        {
            // Sets the colour and its packed form together. OpenGL is compared with the packed
            // form, as 0.5 need not survive the packing exactly.
            a->setColor(qxVec4f(1, 0.5f, 0, 1));
            a->_depth = 0.5;
            a->_stencil = 3;
        },
        [](auto* a)
        {
            expectVec(glFloats(GL_COLOR_CLEAR_VALUE, 4), unpacked(a->_colorPacked));
            EXPECT_NEAR(glFloats(GL_DEPTH_CLEAR_VALUE, 1)[0], a->_depth, 1e-5);
            EXPECT_EQ(glInt(GL_STENCIL_CLEAR_VALUE), (GLint)a->_stencil);
        },
        // The colour itself is not read back, only its packed form.
        [](auto* a)
        {
            // After synchronising, the two forms disagree on purpose: `_color` keeps the changed
            // value while `_colorPacked` holds the context's opaque black. Depth and stencil are
            // read back normally.
            EXPECT_EQ(a->_color, qxVec4f(1, 0.5f, 0, 1));
            EXPECT_EQ(a->_colorPacked, qxVec4f(0, 0, 0, 1).packColor(1));
            EXPECT_EQ(a->_depth, 1.0);
            EXPECT_EQ(a->_stencil, 0u);
        }));
    rows.push_back(row<qxScissorAttr>(
        "qxScissorAttr",
        [](auto* a)
        {
            EXPECT_FALSE(a->_enb);
            EXPECT_EQ(a->_x, 0);
            EXPECT_EQ(a->_y, 0);
            EXPECT_EQ(a->_w, 640);
            EXPECT_EQ(a->_h, 480);
        },
        [](auto* a) { a->setRegion(1, 2, 3, 4); },
        [](auto* a)
        {
            GLint v[4];
            glGetIntegerv(GL_SCISSOR_BOX, v);
            EXPECT_EQ(v[0], a->_x);
            EXPECT_EQ(v[1], a->_y);
            EXPECT_EQ(v[2], a->_w);
            EXPECT_EQ(v[3], a->_h);
        }));
    // The registered 640 by 480 is replaced by the size of the surface when synchronising, so only
    // OpenGL's scissor box is compared then.
    rows.back().surfaceSized = true;
    // The scissor test has to be on for the rectangle type and off for any other value, including
    // the default 0.
    rows.push_back(row<qxScissorTypeAttr>(
        "qxScissorTypeAttr", [](auto* a) { EXPECT_EQ(a->_type, 0); },
        [](auto* a) { a->_type = QX_GFX_SCISSOR_TYPE_RECTANGLE; },
        [](auto* a) { EXPECT_EQ(glOn(GL_SCISSOR_TEST), a->_type == QX_GFX_SCISSOR_TYPE_RECTANGLE); }));
    // The changed value does not fit in 32 bits, so a time cut short on its way to the context
    // would be noticed. OpenGL has no such state, so the context is asked instead.
    rows.push_back(row<qxTimeAttr>(
        "qxTimeAttr", [](auto* a) { EXPECT_EQ(a->_time, 0); }, [](auto* a) { a->_time = 1234567890123LL; },
        [](auto* a) { EXPECT_EQ(g_context->_currentTime, a->_time); }));
    rows.push_back(row<qxGeometryMaskAttr>(
        "qxGeometryMaskAttr", [](auto* a) { EXPECT_EQ(a->_mask, 0xFFFFFFFFu); },
        [](auto* a) { a->_mask = 3; },
        [](auto* a) { EXPECT_EQ(g_context->getVertexMask()._mask, a->_mask); }));
    // There is no change step, so the second pass applies the default mode 0 and checks that the
    // context reports it.
    rows.push_back(row<qxVertexPipelineModeAttr>(
        "qxVertexPipelineModeAttr", [](auto* a) { EXPECT_EQ(a->_mode, 0); }, nullptr,
        [](auto* a) { EXPECT_EQ((int)g_context->getVertexPipelineMode(), a->_mode); }));
    rows.push_back(row<qxPixelPipelineModeAttr>(
        "qxPixelPipelineModeAttr", [](auto* a) { EXPECT_EQ(a->_pipelineMode, 0); }, nullptr,
        [](auto* a) { EXPECT_EQ((int)g_context->getPixelPipelineMode(), a->_pipelineMode); }));

    // Colour, lighting switch, material and fog.
    rows.push_back(row<qxColorAttr>(
        "qxColorAttr",
        [](auto* a)
        {
            EXPECT_EQ(a->_color, qxVec4f(1, 1, 1, 1));
            EXPECT_EQ(a->_colorPacked, 0xFFFFFFFFu);
        },
        [](auto* a) { a->set(qxVec4f(0, 1, 0, 0.5f)); },
        [](auto* a) { expectVec(glFloats(GL_CURRENT_COLOR, 4), unpacked(a->_colorPacked)); },
        [](auto* a)
        {
            // As with the clear colour, only the packed form follows the context: it turns white
            // while `_color` keeps the green that was set.
            EXPECT_EQ(a->_color, qxVec4f(0, 1, 0, 0.5f));
            EXPECT_EQ(a->_colorPacked, 0xFFFFFFFFu);
        }));
    rows.push_back(row<qxSceneAmbientColorAttr>(
        "qxSceneAmbientColorAttr", [](auto* a) { EXPECT_EQ(a->_color, qxVec4f(0, 0, 0, 0)); },
        [](auto* a) { a->set(qxVec4f(0.2f, 0.3f, 0.4f, 1)); },
        [](auto* a) { expectVec(glFloats(GL_LIGHT_MODEL_AMBIENT, 4), a->_color); }));
    rows.push_back(row<qxMaterialAttr>(
        "qxMaterialAttr",
        [](auto* a)
        {
            EXPECT_EQ(a->_shininess, 0.0f);
            for (const qxVec4f& c : {a->_diffuse, a->_ambient, a->_emission, a->_specular})
                EXPECT_EQ(c, qxVec4f(0, 0, 0, 1));
            EXPECT_EQ(a->_flags, 0u);
        },
        [](auto* a)
        {
            a->setShininess(20);
            a->setDiffuse(qxVec4f(0.5f, 0.25f, 1, 1));
            a->setAmbient(qxVec4f(0.1f, 0.2f, 0.3f, 1));
            a->setSpecular(qxVec4f(1, 1, 1, 1));
            a->setEmissive(qxVec4f(0.0f, 0.1f, 0.0f, 1));
        },
        [](auto* a)
        {
            float v[4];
            glGetMaterialfv(GL_FRONT, GL_AMBIENT, v);
            // The braces build a vector from the range v to v + 4: pointers do not convert to
            // float, so the iterator constructor is chosen and not a list of two numbers.
            expectVec({v, v + 4}, a->_ambient);
            glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
            expectVec({v, v + 4}, a->_diffuse);
            glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
            expectVec({v, v + 4}, a->_specular);
            glGetMaterialfv(GL_FRONT, GL_EMISSION, v);
            expectVec({v, v + 4}, a->_emission);
            glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
            // Shininess is a single value, so only v[0] is new; the rest is left from the emission
            // query.
            EXPECT_NEAR(v[0], a->_shininess, 1e-3);
        }));
    // Has to come after the qxMaterialAttr row. Once colour material is on for the diffuse
    // component, OpenGL takes that component from the current colour, and the diffuse value set by
    // the material attribute would no longer be found.
    rows.push_back(row<qxMaterialModeAttr>(
        "qxMaterialModeAttr", [](auto* a) { EXPECT_EQ(a->_mode, 0); },
        [](auto* a) { a->_mode = QX_GFX_MATERIAL_COMPONENT_DIFFUSE; },
        [](auto* a)
        {
            // Mode 0 means that tracking is off. OpenGL still has some parameter stored then, but
            // it says nothing about the attribute and is not compared.
            EXPECT_EQ(glOn(GL_COLOR_MATERIAL), a->_mode != 0);
            if (a->_mode != 0)
            {
                EXPECT_EQ((GLenum)glInt(GL_COLOR_MATERIAL_PARAMETER), kMaterialModes[a->_mode]);
            }
        }));
    rows.push_back(row<qxLightingStateAttr>(
        "qxLightingStateAttr", [](auto* a) { EXPECT_FALSE(a->_enabled); }, [](auto* a) { a->setState(true); },
        [](auto* a) { EXPECT_EQ(glOn(GL_LIGHTING), a->_enabled); }));
    rows.push_back(row<qxFogAttr>(
        "qxFogAttr",
        [](auto* a)
        {
            // Entry 2 of kFogModes is GL_LINEAR; the change uses EXP2, entry 1.
            EXPECT_EQ(a->_mode, 2);
            EXPECT_EQ(a->_nearVal, 0.0f);
            EXPECT_EQ(a->_farVal, 1000.0f);
            EXPECT_EQ(a->_density, 0.0f);
            EXPECT_EQ(a->_color, qxVec4f(0, 0, 0, 1));
        },
        [](auto* a)
        {
            a->_mode = QX_GFX_FOG_MODE_EXP2;
            a->_nearVal = 2;
            a->_farVal = 50;
            a->_density = 0.5f;
            a->_color = qxVec4f(0.5f, 0.5f, 1, 1);
        },
        [](auto* a)
        {
            EXPECT_EQ((GLenum)glInt(GL_FOG_MODE), kFogModes[a->_mode]);
            EXPECT_NEAR(glFloats(GL_FOG_START, 1)[0], a->_nearVal, 1e-4);
            EXPECT_NEAR(glFloats(GL_FOG_END, 1)[0], a->_farVal, 1e-4);
            EXPECT_NEAR(glFloats(GL_FOG_DENSITY, 1)[0], a->_density, 1e-4);
            expectVec(glFloats(GL_FOG_COLOR, 4), a->_color);
        }));
    rows.push_back(row<qxFogStateAttr>(
        "qxFogStateAttr", [](auto* a) { EXPECT_FALSE(a->_enabled); }, [](auto* a) { a->setState(true); },
        [](auto* a) { EXPECT_EQ(glOn(GL_FOG), a->_enabled); }));
    return rows;
}

} // namespace

using qxStateAttributesTest = qxAttrsGfxTest;

TEST_F(qxStateAttributesTest, DefaultsApplyAndSynchronisedDefaults)
{
    g_context = context;
    // The whole table is synchronised before anything is applied. Applying a row in this loop
    // would change the context, and later rows would read that back in place of the defaults.
    for (const StateRow& r : stateRows())
    {
        // Names the row in each failure message; the lambdas are shared code that would not say
        // which class failed.
        SCOPED_TRACE(r.name);
        Core::qxMetaObject* meta = r.meta();
        ASSERT_NE(meta, nullptr);
        EXPECT_STREQ(meta->getName(), r.name.c_str());
        // Each class in the table has to derive directly from qxVisualAttribute; one with a class
        // in between would fail here.
        EXPECT_EQ(meta->getParent(), qxVisualAttribute::getClassTypeSafe());

        qxSmartPointer<qxAttr> fresh;
        fresh.adopt(static_cast<qxAttr*>(meta->createInstance()));
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->_applyMode, 1);
        if (r.defaults)
            r.defaults(fresh);

        // A changed attribute synchronised with the untouched context gets its defaults back, and
        // those are what OpenGL holds.
        qxSmartPointer<qxAttr> synced;
        synced.adopt(static_cast<qxAttr*>(meta->createInstance()));
        if (r.change)
            r.change(synced);
        synced->synchronizeDefault(context);
        if (r.synced)
            r.synced(synced);
        else
        {
            // A surface-sized row skips the default check but still runs the OpenGL check below,
            // which compares the synchronised fields with the real viewport or scissor box.
            if (r.defaults && !r.surfaceSized)
                r.defaults(synced);
            r.gl(synced);
        }
    }
    // Now each changed attribute, applied, shows in OpenGL.
    for (const StateRow& r : stateRows())
    {
        SCOPED_TRACE(r.name);
        qxSmartPointer<qxAttr> changed;
        changed.adopt(static_cast<qxAttr*>(r.meta()->createInstance()));
        if (r.change)
            r.change(changed);
        // The context is not reset between rows, so each check runs with the states of all earlier
        // rows still in force.
        changed->apply(context);
        r.gl(changed);
    }
    // OpenGL keeps an error flag until it is read, so this one call catches an invalid value sent
    // by any row in either loop.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    g_context = nullptr;
}

TEST_F(qxStateAttributesTest, MarkersChangeNothingInTheContext)
{
    Core::qxMetaObject* markers[] = {
        qxBlendingControlStateAttr::getClassTypeSafe(),  qxBlendingCorrectionStateAttr::getClassTypeSafe(),
        qxDestinationAlphaAttr::getClassTypeSafe(),      qxDestinationAlphaFunctionAttr::getClassTypeSafe(),
        qxDestinationAlphaStateAttr::getClassTypeSafe(), qxMatrixOptStateAttr::getClassTypeSafe(),
        qxMultiPassStateAttr::getClassTypeSafe(),
    };
    for (Core::qxMetaObject* meta : markers)
    {
        SCOPED_TRACE(meta->getName());
        qxSmartPointer<qxAttr> attr;
        attr.adopt(static_cast<qxAttr*>(meta->createInstance()));
        ASSERT_TRUE(attr);
        // Taken before apply and synchronizeDefault, as the reference that shows neither of them
        // altered the attribute's own fields.
        qxSmartPointer<Core::qxObject> before = attr->createCopyRef(Core::qxObject::kCopyShallow);
        // Cleared for each marker, so that creating or copying it, or an earlier marker, cannot
        // account for a recorded call.
        calls.clear();
        attr->apply(context);
        attr->synchronizeDefault(context);
        // The message is evaluated only when the check fails, so front() is not reached while the
        // list is empty.
        EXPECT_TRUE(calls.empty()) << calls.front();
        EXPECT_TRUE(attr->isAlikeShallow(before));
    }
    qxSmartPointer<qxDestinationAlphaAttr> alpha;
    alpha.adopt(qxDestinationAlphaAttr::_instantiateFromPool(nullptr));
    EXPECT_FALSE(alpha->_enabled);
    EXPECT_EQ(alpha->_alpha, 255);
    qxSmartPointer<qxDestinationAlphaFunctionAttr> function;
    function.adopt(qxDestinationAlphaFunctionAttr::_instantiateFromPool(nullptr));
    EXPECT_EQ(function->_refValue, 1.0f);
    qxSmartPointer<qxDestinationAlphaStateAttr> state;
    state.adopt(qxDestinationAlphaStateAttr::_instantiateFromPool(nullptr));
    // Enabled by default, unlike the switch inside qxDestinationAlphaAttr checked above.
    EXPECT_TRUE(state->_enabled);
    qxSmartPointer<qxMatrixOptStateAttr> opt;
    opt.adopt(qxMatrixOptStateAttr::_instantiateFromPool(nullptr));
    EXPECT_TRUE(opt->_enabled);
    opt->setState(false);
    EXPECT_FALSE(opt->_enabled);
    qxSmartPointer<qxMultiPassStateAttr> passes;
    passes.adopt(qxMultiPassStateAttr::_instantiateFromPool(nullptr));
    EXPECT_EQ(passes->_numPasses, 0);
    passes->setNumPasses(3);
    EXPECT_EQ(passes->_numPasses, 3);
}

} // namespace Qon::Attrs
