/*
 * Checks the blend, decal, dither, stencil and polygon stipple attributes by comparing the calls
 * that apply sends to a recording OpenGL context. The fixture empties the record once the context
 * is ready. Tests that call synchronizeDefault first therefore clear it again, while the others
 * compare it directly. Where an extension is absent, the tests expect the attribute to send less
 * or nothing at all. The remaining checks look at fields and their meta fields without drawing.
 */
#include <gtest/gtest.h>

#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxDecalAttr.h"
#include "engine/attrs/qxDitherStateAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Strings = std::vector<std::string>;
using qxRasterAttrTest = qxAttrsGfxTest;

TEST_F(qxRasterAttrTest, BlendConstantFollowsItsFloat)
{
    qxSmartPointer<qxBlendFunctionAttr> blend;
    blend.adopt(qxBlendFunctionAttr::_instantiateFromPool(nullptr));
    // The float is scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and so 127, and 0.999
    // gives 254.745 and so 254. Rounding would turn these into 128 and 255.
    const struct
    {
        float value;
        int constant;
    } cases[] = {{0.5f, 127}, {1.0f, 255}, {0.0f, 0}, {0.999f, 254}};
    for (const auto& c : cases)
    {
        blend->_blendConstantFloat = c.value;
        qxBlendFunctionAttr::constantChanged(blend);
        EXPECT_EQ(blend->_blendConstant, c.constant) << c.value;
    }
    // The loop calls the function by hand. This check ties it to the meta field, whose invariance
    // function it has to be.
    EXPECT_EQ(qxBlendFunctionAttr::k_blendConstantFloat->_invarianceFunction,
              &qxBlendFunctionAttr::constantChanged);
    EXPECT_FALSE(qxBlendFunctionAttr::k_blendConstantFloat->isPersistent());
}

TEST_F(qxRasterAttrTest, BlendWithoutEquationExtensionSetsOnlyTheFunctions)
{
    qxSmartPointer<qxBlendFunctionAttr> blend;
    blend.adopt(qxBlendFunctionAttr::_instantiateFromPool(nullptr));
    // The extension pointer is checked after this call, and it is still null on this context.
    blend->synchronizeDefault(context);
    EXPECT_EQ(qxBlendFunctionAttr::_extension, nullptr);
    // The equation and the constant are set to show that neither causes a call of its own. The
    // single recorded call carries 4 and 5, which the test never set and which are therefore the
    // starting values.
    blend->_eq = 3;
    blend->_blendConstantFloat = 1.0f;
    calls.clear();
    blend->apply(context);
    EXPECT_EQ(calls, (Strings{"setBlendingSourceDestination(4, 5)"}));
    blend->setUnitID(0);
    // The unit is the blend stage under another name, so both must agree after setting it.
    EXPECT_EQ(blend->getUnitID(), blend->_blendStage);
    EXPECT_EQ(blend->getUnitCount(nullptr), 1);
}

TEST_F(qxRasterAttrTest, DecalWithoutExtensionDoesNothing)
{
    qxSmartPointer<qxDecalAttr> decal;
    decal.adopt(qxDecalAttr::_instantiateFromPool(nullptr));
    // A recognisable value: if synchronizeDefault read anything from the context, the 9 would be
    // replaced.
    decal->_decalOffset = 9;
    decal->synchronizeDefault(context);
    EXPECT_EQ(decal->_decalOffset, 9u);
    calls.clear();
    decal->apply(context);
    EXPECT_TRUE(calls.empty());
}

TEST_F(qxRasterAttrTest, DitherSendsOnlyItsSwitch)
{
    qxSmartPointer<qxDitherStateAttr> dither;
    dither.adopt(qxDitherStateAttr::_instantiateFromPool(nullptr));
    // The matrix is stored but has no call of its own, so one switch call, false for a new
    // attribute, is the whole record.
    dither->setMatrix(0x1234);
    dither->apply(context);
    EXPECT_EQ(calls, (Strings{"setDitherState(false)"}));
}

TEST_F(qxRasterAttrTest, StencilFunctionSendsInOrder)
{
    qxSmartPointer<qxStencilFunctionAttr> stencil;
    stencil.adopt(qxStencilFunctionAttr::_instantiateFromPool(nullptr));
    stencil->apply(context);
    // The comparison is on names alone and in sequence. A change in the order of the calls fails
    // here, a change in their arguments does not.
    EXPECT_EQ(names(), (Strings{"setStencilOps", "setStencilRefVal", "setStencilFunc", "setStencilReadMask",
                                "setStencilWriteMask"}));
    Gfx::QX_GFX_STENCIL_OPERATION ops[3];
    // Three different operations are used so that a swap between the setter's and the getter's
    // arguments would be noticed.
    stencil->setOps(Gfx::QX_GFX_STENCIL_OPERATION_ZERO, Gfx::QX_GFX_STENCIL_OPERATION_REPLACE,
                    Gfx::QX_GFX_STENCIL_OPERATION_INCR);
    stencil->getOps(&ops[0], &ops[1], &ops[2]);
    EXPECT_EQ(ops[0], Gfx::QX_GFX_STENCIL_OPERATION_ZERO);
    EXPECT_EQ(ops[1], Gfx::QX_GFX_STENCIL_OPERATION_REPLACE);
    EXPECT_EQ(ops[2], Gfx::QX_GFX_STENCIL_OPERATION_INCR);
}

TEST_F(qxRasterAttrTest, StipplePatternIsNeverPersistedAndNullChangesNothing)
{
    qxSmartPointer<qxPolygonStippleAttr> stipple;
    stipple.adopt(qxPolygonStippleAttr::_instantiateFromPool(nullptr));
    unsigned char pattern[128];
    // Every byte differs from the others, so a shifted or partial copy would fail the comparison
    // below.
    for (int i = 0; i < 128; ++i)
        pattern[i] = (unsigned char)i;
    stipple->setPattern(pattern);
    // Null must leave the earlier pattern in place instead of clearing it or reading through the
    // pointer.
    stipple->setPattern(nullptr);
    EXPECT_EQ(0, std::memcmp(stipple->_stipplePattern, pattern, 128));
    EXPECT_FALSE(qxPolygonStippleAttr::k_stipplePattern->isPersistent());
    EXPECT_EQ(qxPolygonStippleAttr::k_stipplePattern->computeSize(), 128);
}

} // namespace Qon::Attrs
