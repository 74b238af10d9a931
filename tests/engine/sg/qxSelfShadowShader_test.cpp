// The self-shadow shader on this platform: its receivers drawn once each, in order, nothing else;
// its fields and set-up values.
#include <vector>

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxRenderDestinationAttr.h"
#include "engine/attrs/qxShaderConstantAttr.h"
#include "engine/attrs/qxViewportAttr.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxLightSet.h"
#include "engine/sg/qxSelfShadowShader.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;

namespace
{
// Traversal functions are plain function pointers and cannot capture a list, so the recorder finds
// it here. Null means that nothing is recorded.
std::vector<Core::qxObject*>* g_drawn = nullptr;

QX_TRAVERSAL_RETURN recordDraw(qxTraversal*, Core::qxObject* node)
{
    if (g_drawn)
        g_drawn->push_back(node);
    // Continuing lets the walk reach the remaining receivers after the first is recorded.
    return QX_TRAVERSAL_CONTINUE;
}

class qxSelfShadowShaderTest : public qxSgEngineTest
{
};

TEST_F(qxSelfShadowShaderTest, DrawsItsReceiversOnceEachInOrder)
{
    auto traversal = qxMake<qxCommonTraversal>();
    traversal->setVisualContext(nullptr);
    // Kept so that the normal geometry function can be put back before the local list goes out of
    // scope.
    qxTraversalFunction saved = traversal->getFunction(qxGeometry::getClassTypeSafe());
    traversal->setFunction(qxGeometry::getClassTypeSafe(), &recordDraw);
    std::vector<Core::qxObject*> drawn;
    g_drawn = &drawn;

    auto shader = qxMake<qxSelfShadowShader>();
    std::vector<Core::qxObject*> receivers;
    for (int i = 0; i < 3; ++i)
    {
        auto g = qxMake<qxGeometry>();
        shader->appendChild(g);
        receivers.push_back(g.get());
    }
    auto caster = qxMake<qxGeometry>();
    // The caster is put only in the caster list and not among the children, so drawing it would
    // add an extra entry and break the comparison below.
    shader->_shadowCasters->append(caster);
    traversal->reset();
    traversal->apply(shader);
    // Comparing whole vectors checks order and count together. The check is non-fatal, so the
    // function is restored even when it fails.
    EXPECT_EQ(drawn, receivers);

    traversal->setFunction(qxGeometry::getClassTypeSafe(), saved);
    g_drawn = nullptr;
}

TEST_F(qxSelfShadowShaderTest, FieldsAndSetUp)
{
    auto shader = qxMake<qxSelfShadowShader>();
    EXPECT_EQ(shader->_lightPosition, Math::qxVec3f(0, 4, 0));
    EXPECT_EQ(shader->_shadowTexW, 512);
    EXPECT_EQ(shader->getDepthByteCount(), 2);
    shader->setDepthByteCount(2);
    // The index is one less than the byte count: 2 bytes give 1 and 3 bytes give 2.
    EXPECT_EQ(shader->_depthIndex, 1);
    EXPECT_EQ(shader->getDepthByteCount(), 2);
    shader->setDepthByteCount(3);
    EXPECT_EQ(shader->_depthIndex, 2);

    const Math::qxVec4f colour(0.2f, 0.2f, 0.2f, 0.5f);
    shader->setShadowColor(colour);
    Math::qxVec4f back;
    shader->getShadowColor(back);
    EXPECT_EQ(back, colour);
    // Setting the colour must also reach the attribute, not just the value the getter returns.
    EXPECT_EQ(shader->_shadowColorAttr->_color, colour);

    shader->setShadowTextureWidth(64);
    shader->setShadowTextureHeight(32);
    // The texture size is set first because the viewports checked below are derived from it.
    shader->initStaticAttrs();
    shader->initAttrs();
    // Index 2 comes from the 3-byte depth chosen earlier in this test.
    EXPECT_EQ(shader->_pShadowTexRD->_iDepthBitCount, depthBitCount[2]);
    // The inner viewport leaves a one-texel border on each side: 64 - 2 = 62 and 32 - 2 = 30.
    EXPECT_EQ(shader->_shadowInnerViewport->_w, 62);
    EXPECT_EQ(shader->_shadowInnerViewport->_h, 30);
    EXPECT_EQ(shader->_shadowViewport->_w, 64);
    ASSERT_NE(shader->getCullFaceAttr(), nullptr);
    EXPECT_TRUE(shader->getCullFaceAttr()->_enabled);
    EXPECT_EQ(shader->getPixelShaderBindAttr(), nullptr);
    EXPECT_EQ(shader->createRampTex8(), nullptr);
    shader->initTravProc();
    ASSERT_NE(qxSelfShadowShader::_gUpdateTravProc, nullptr);
    EXPECT_EQ(
        qxTraversal::_getFunction(qxSelfShadowShader::_gUpdateTravProc,
                                  qxSelfShadowShader::getClassTypeSafe()),
        qxTraversal::_getFunction(qxCommonTraversal::travProcs, qxSelfShadowShader::getClassTypeSafe()));
    // In the update table a light state set is walked as a plain group, while the shader's own
    // class keeps the function it has in the common table.
    EXPECT_EQ(
        qxTraversal::_getFunction(qxSelfShadowShader::_gUpdateTravProc, qxLightStateSet::getClassTypeSafe()),
        &qxTraverseGroup);
}
TEST_F(qxSelfShadowShaderTest, ThePixelConstantFieldNamesTheVectorConstantClass)
{
    // Called for its side effect: the class must be registered before its static field pointer is
    // read.
    qxSelfShadowShader::getClassTypeSafe();
    auto* field = static_cast<Core::qxObjectRefMetaField*>(qxSelfShadowShader::k_shadowColorPixelConstant);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->_metaObject, Attrs::qxVectorConstantAttr::getClassMeta());
    EXPECT_FALSE(field->_construct);
    EXPECT_FALSE(field->_persistent);
    auto shader = qxMake<qxSelfShadowShader>();
    // The field is declared as not constructed, so a new shader starts with a null reference here.
    EXPECT_EQ(shader->_shadowColorPixelConstant, nullptr);
}
} // namespace
