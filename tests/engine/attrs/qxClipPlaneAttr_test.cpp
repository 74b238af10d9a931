/*
 * Applies clip plane attributes to a live context and compares three views of the result: the
 * traced calls, the context's own state and what OpenGL reports. A plane goes out under the matrix
 * it carries, so the context's model view stack must come back unchanged. The state attributes
 * pick their plane by unit ID.
 */
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include "engine/attrs/qxClipPlaneAttr.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Math::qxMatrix44f;
using Math::qxVec4f;
using Strings = std::vector<std::string>;
using qxClipPlaneAttrTest = qxAttrsGfxTest;

TEST_F(qxClipPlaneAttrTest, ApplyKeepsTheModelViewMatrixAndUsesItsOwn)
{
    qxMatrix44f outer;
    outer.makeIdentity();
    // The y translation of 7 differs from the plane's 2, so a mix-up of the two matrices shows in
    // the numbers below.
    outer.m[13] = 7;
    context->setMatrix(Gfx::QX_GFX_MATRIX_STACK_MODELVIEW, outer);
    int depth = context->getMatrixStackDepth(Gfx::QX_GFX_MATRIX_STACK_MODELVIEW);

    qxSmartPointer<qxClipPlaneAttr> plane;
    plane.adopt(qxClipPlaneAttr::_instantiateFromPool(nullptr));
    plane->setUnitID(1);
    plane->_plane = qxVec4f(0, 1, 0, 0);
    plane->_modelViewMatrix.makeIdentity();
    plane->_modelViewMatrix.m[13] = 2; // the plane y = 0 of model space lies at y = 2 in eye space
    calls.clear();
    plane->apply(context);
    EXPECT_EQ(names(), (Strings{"pushMatrix", "setMatrix", "setClipPlane", "popMatrix"}));

    qxMatrix44f after;
    context->getMatrix(Gfx::QX_GFX_MATRIX_STACK_MODELVIEW, after);
    EXPECT_EQ(after, outer);
    EXPECT_EQ(context->getMatrixStackDepth(Gfx::QX_GFX_MATRIX_STACK_MODELVIEW), depth);
    double eq[4];
    glGetClipPlane(GL_CLIP_PLANE1, eq);
    EXPECT_NEAR(eq[1], 1.0, 1e-5);
    // OpenGL keeps the plane in eye space: y = 0 raised by 2 is y - 2 = 0, hence d = -2. The outer
    // matrix would have given -7.
    EXPECT_NEAR(eq[3], -2.0, 1e-5);

    plane->synchronizeDefault(context);
    EXPECT_EQ(plane->_plane, context->getClipPlane(1));
    EXPECT_EQ(plane->_modelViewMatrix, qxMatrix44f::identityMatrix);
}

TEST_F(qxClipPlaneAttrTest, UnitsAreClipPlanesOfTheCapabilities)
{
    qxSmartPointer<Gfx::qxGenericCapabilityManager> generic;
    generic.adopt(Gfx::qxGenericCapabilityManager::_instantiateFromPool(nullptr));
    qxSmartPointer<qxClipPlaneStateAttr> state;
    state.adopt(qxClipPlaneStateAttr::_instantiateFromPool(nullptr));
    EXPECT_EQ(state->getUnitCount(generic),
              generic->getIntegerCapability(Gfx::QX_GFX_CAPABILITY_CLIP_PLANES));
    state->setUnitID(2);
    state->_state = true;
    state->apply(context);
    EXPECT_EQ(calls, (Strings{"setClipPlaneState(2, true)"}));
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE2));
    // Set to false first, so the true found afterwards can only come from synchronising with the
    // context, where plane 2 is still on.
    state->_state = false;
    state->synchronizeDefault(context);
    EXPECT_TRUE(state->_state);

    qxSmartPointer<qxClippingStateAttr> clipping;
    clipping.adopt(qxClippingStateAttr::_instantiateFromPool(nullptr));
    clipping->setUnitID(4);
    EXPECT_EQ(clipping->getUnitID(), 0) << "no units";
    EXPECT_EQ(clipping->getUnitCount(generic), 1);
}

} // namespace Qon::Attrs
