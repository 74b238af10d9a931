/*
 * Checks what the material, colour and fog attributes store and which calls they send to the
 * context when applied. Each test makes a pooled attribute, hands it to a smart pointer and may
 * change it before applying it. The fixture's record is then compared: names() where the call
 * alone matters, calls where its arguments do.
 */
#include <gtest/gtest.h>

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxFogAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Math::qxVec4f;
using Strings = std::vector<std::string>;
using qxLightingAttrTest = qxAttrsGfxTest;

TEST_F(qxLightingAttrTest, MaterialColoursAreClampedShininessIsNot)
{
    qxSmartPointer<qxMaterialAttr> material;
    material.adopt(qxMaterialAttr::_instantiateFromPool(nullptr));
    material->setDiffuse(qxVec4f(1.5f, -0.2f, 0.5f, 1));
    EXPECT_EQ(material->_diffuse, qxVec4f(1, 0, 0.5f, 1));
    // Alpha is clamped like the other components, so 3 becomes 1.
    material->setEmissive(qxVec4f(-1, 2, 0.25f, 3));
    EXPECT_EQ(material->_emission, qxVec4f(0, 1, 0.25f, 1));
    material->setShininess(200);
    EXPECT_EQ(material->_shininess, 200.0f);
    material->apply(context);
    EXPECT_EQ(names(), (Strings{"setMaterial"}));
}

TEST_F(qxLightingAttrTest, ColourKeepsItsPackedFormInStep)
{
    qxSmartPointer<qxColorAttr> color;
    color.adopt(qxColorAttr::_instantiateFromPool(nullptr));
    EXPECT_EQ(color->_colorPacked, 0xFFFFFFFFu);
    color->set(qxVec4f(1, 0, 0, 1));
    EXPECT_EQ(color->_colorPacked, 0xFF0000FFu);
    // A direct write leaves the packed value stale until colorChanged runs; blue then packs to
    // 0xFFFF0000, with red in the lowest byte.
    color->_color = qxVec4f(0, 0, 1, 1);
    qxColorAttr::colorChanged(color);
    EXPECT_EQ(color->_colorPacked, 0xFFFF0000u);
    EXPECT_EQ(qxColorAttr::k_color->_invarianceFunction, &qxColorAttr::colorChanged);

    context->setColor(0x80402010u);
    color->synchronizeDefault(context);
    EXPECT_EQ(color->_colorPacked, 0x80402010u);
    // Only the packed form was read back: the float colour is still blue, yet apply sends the
    // packed value.
    EXPECT_EQ(color->_color, qxVec4f(0, 0, 1, 1));
    calls.clear();
    color->apply(context);
    EXPECT_EQ(calls, (Strings{"setColor(" + std::to_string(0x80402010u) + ")"}));
}

TEST_F(qxLightingAttrTest, FogSendsItsValuesInOrder)
{
    qxSmartPointer<qxFogAttr> fog;
    fog.adopt(qxFogAttr::_instantiateFromPool(nullptr));
    fog->apply(context);
    EXPECT_EQ(calls, (Strings{"setFogMode(2)", "setFogDensity(0)", "setFogColor((0, 0, 0, 1))",
                              "setFogNear(0)", "setFogFar(1000)"}));
}

} // namespace Qon::Attrs
