/*
 * Exchanges user clip planes, their on/off states and the viewport clipping switch with the visual
 * context. A plane and its state are separate attributes matched by unit number, so defining a
 * plane does not enable it. Both plane classes take their number of units from the same
 * capability.
 */
#include "engine/attrs/qxClipPlaneAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;
using Math::qxMatrix44f;

// Unlike the clip plane states, which start off, viewport clipping starts enabled.
QX_IMPLEMENT_SWITCH_ATTR(qxClippingStateAttr, _enabled, true, setViewportClippingState,
                         getViewportClippingState)

QX_IMPLEMENT_ATTRS_CLASS(qxClipPlaneAttr, qxVisualAttribute, &qxClipPlaneAttr::dazRegisterInitialize, nullptr,
                         nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxClipPlaneStateAttr, qxVisualAttribute,
                         &qxClipPlaneStateAttr::dazRegisterInitialize, nullptr, nullptr)

namespace
{

// Without a capability manager the answer is 0, meaning no units at all.
int clipPlaneCount(Gfx::qxCapabilityManager* capabilities)
{
    return capabilities ? capabilities->getIntegerCapability(Gfx::QX_GFX_CAPABILITY_CLIP_PLANES) : 0;
}

} // namespace

// The matrix's default is the identity too: with the matrix field's own reset value (all zeros) a
// new plane would be sent through a singular matrix and clip nothing sensible.
void qxClipPlaneAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxClipPlaneAttr, _unitID, qxShortMetaField),
        QX_FIELD(qxClipPlaneAttr, _plane, Math::qxVec4fMetaField),
        QX_FIELD(qxClipPlaneAttr, _modelViewMatrix, Math::qxMatrix44fMetaField),
    };
    // The indices below are positions in fields[], and each cast must match the field type
    // declared there.
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxShortMetaField>(0)->setDefault(0);
    declared.as<Math::qxVec4fMetaField>(1)->setDefault(Math::qxVec4f(0, 0, 0, 0));
    declared.as<Math::qxMatrix44fMetaField>(2)->setDefault(qxMatrix44f::identityMatrix);
    declared.complete();
}

int qxClipPlaneAttr::getUnitCount(Gfx::qxCapabilityManager* capabilities)
{
    return clipPlaneCount(capabilities);
}

// OpenGL transforms a clip plane by the modelview matrix current when the plane is set, so the
// attribute's matrix has to be in place before setClipPlane. The push and pop around it give the
// caller's modelview matrix back; leaving out the pop would also grow the stack with each apply.
// Later changes to the matrix do not move a plane already set.
void qxClipPlaneAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!gl)
        return;
    gl->qxOglVisualContext::pushMatrix(Gfx::QX_GFX_MATRIX_STACK_MODELVIEW);
    gl->qxOglVisualContext::setMatrix(Gfx::QX_GFX_MATRIX_STACK_MODELVIEW, _modelViewMatrix);
    gl->qxOglVisualContext::setClipPlane(getUnitID(), _plane);
    gl->qxOglVisualContext::popMatrix(Gfx::QX_GFX_MATRIX_STACK_MODELVIEW);
}

// The unit must be chosen beforehand, as it selects the plane to read. The matrix is reset along
// with it: a matrix left from earlier use would transform the plane just read once more on the
// next apply, whereas the identity sends it back unchanged.
void qxClipPlaneAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    _plane = ctx->getClipPlane(getUnitID());
    _modelViewMatrix = qxMatrix44f::identityMatrix;
}

void qxClipPlaneStateAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxClipPlaneStateAttr, _state, qxBoolMetaField),
        QX_FIELD(qxClipPlaneStateAttr, _unitID, qxShortMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // A new state attribute is off for unit 0, so applying it unchanged disables the first plane.
    declared.as<qxBoolMetaField>(0)->setDefault(false);
    declared.as<qxShortMetaField>(1)->setDefault(0);
    declared.complete();
}

int qxClipPlaneStateAttr::getUnitCount(Gfx::qxCapabilityManager* capabilities)
{
    return clipPlaneCount(capabilities);
}

// Affects only the plane of its own unit; several planes need one attribute each.
void qxClipPlaneStateAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setClipPlaneState(getUnitID(), _state);
}

// With a null context the state stays as it was.
void qxClipPlaneStateAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        _state = ctx->getClipPlaneState(getUnitID());
}

} // namespace Qon::Attrs
