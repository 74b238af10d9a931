/*
 * Applies the matrix, viewport and scissor attributes to the fixture's context and compares the
 * result with the matrix stack and the recorded calls. The matrix tests go both ways, from
 * attribute to context with apply and back with synchronizeDefault. The identity attribute is
 * shared through g_identityMvm, which is filled on demand and can be dropped and made again.
 */
#include <gtest/gtest.h>

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxViewportAttr.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Math::qxMatrix44f;
using Strings = std::vector<std::string>;
using qxMatrixAttrTest = qxAttrsGfxTest;

TEST_F(qxMatrixAttrTest, MatricesAreLoadedNotMultiplied)
{
    qxSmartPointer<qxModelViewMatrixAttr> mv;
    mv.adopt(qxModelViewMatrixAttr::_instantiateFromPool(nullptr));
    qxMatrix44f m;
    m.makeIdentity();
    m.m[12] = 5;
    mv->setMatrix(m);
    mv->apply(context);
    // Were the matrix multiplied onto the stack, the second apply would leave 10 in element 12
    // instead of 5.
    mv->apply(context);
    qxMatrix44f top;
    context->getMatrix(Gfx::QX_GFX_MATRIX_STACK_MODELVIEW, top);
    EXPECT_EQ(top, m);
    EXPECT_EQ(names(), (Strings{"setMatrix", "setMatrix"}));

    qxSmartPointer<qxProjectionMatrixAttr> projection;
    projection.adopt(qxProjectionMatrixAttr::_instantiateFromPool(nullptr));
    projection->synchronizeDefault(context);
    EXPECT_EQ(projection->_m, qxMatrix44f::identityMatrix);
    // Set to identity first, so that m can only come back from the context.
    mv->setMatrix(qxMatrix44f::identityMatrix);
    mv->synchronizeDefault(context);
    EXPECT_EQ(mv->_m, m) << "read back from the model-view stack";
}

TEST_F(qxMatrixAttrTest, SharedIdentityAttribute)
{
    qxModelViewMatrixAttr* first = qxModelViewMatrixAttr::getIdentityAttr();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qxModelViewMatrixAttr::getIdentityAttr(), first);
    EXPECT_EQ(g_identityMvm.get(), first);
    EXPECT_EQ(first->_m, qxMatrix44f::identityMatrix);
    // Dropping it empties the global pointer; the next request makes a new attribute.
    qxModelViewMatrixAttr::userUnregister();
    EXPECT_FALSE(g_identityMvm);
    ASSERT_NE(qxModelViewMatrixAttr::getIdentityAttr(), nullptr);
    // The engine's shutdown (the fixture's) releases it through the class destructor.
}

TEST_F(qxMatrixAttrTest, ViewportAndScissorSendTheirRectangles)
{
    qxSmartPointer<qxViewportAttr> viewport;
    viewport.adopt(qxViewportAttr::_instantiateFromPool(nullptr));
    viewport->apply(context);
    EXPECT_EQ(calls, (Strings{"setViewport(0, 0, 639, 447, 0, 1)"}));

    qxSmartPointer<qxScissorAttr> scissor;
    scissor.adopt(qxScissorAttr::_instantiateFromPool(nullptr));
    scissor->setRegion(1, 2, 3, 4);
    // The region is sent below even though setRegion leaves _enb false.
    EXPECT_FALSE(scissor->_enb);
    calls.clear();
    scissor->apply(context);
    EXPECT_EQ(calls, (Strings{"setScissorRegion(1, 2, 3, 4)"}));
}

} // namespace Qon::Attrs
