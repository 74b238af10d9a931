/*
 * Carries fog settings between attributes and a visual context in two independent pieces: the
 * parameters (mode, range, density, colour) and the switch. Each piece registers its fields with
 * defaults, pushes them to an OpenGL context in apply and reads them back in synchronizeDefault.
 * Applying the parameters does not turn fog on; that takes the switch attribute as well.
 */
#include "engine/attrs/qxFogAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;
using Math::qxVec4f;
using Math::qxVec4fMetaField;

QX_IMPLEMENT_ATTRS_CLASS(qxFogAttr, qxVisualAttribute, &qxFogAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxFogStateAttr, qxVisualAttribute, &qxFogStateAttr::dazRegisterInitialize, nullptr,
                         nullptr)

void qxFogAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxFogAttr, _mode, qxEnumMetaField),    QX_FIELD(qxFogAttr, _nearVal, qxFloatMetaField),
        QX_FIELD(qxFogAttr, _farVal, qxFloatMetaField), QX_FIELD(qxFogAttr, _density, qxFloatMetaField),
        QX_FIELD(qxFogAttr, _color, qxVec4fMetaField),
    };
    // Positions used below follow the table: 0 is the mode, 1 near, 2 far, 3 density and 4 colour.
    qxFieldDeclarations declared(_Meta, fields);
    qxSetEnumField(declared.field(0), &Gfx::getQX_GFX_FOG_MODEMetaEnum, Gfx::QX_GFX_FOG_MODE_LINEAR);
    declared.as<qxFloatMetaField>(1)->setDefault(0);
    declared.as<qxFloatMetaField>(2)->setDefault(1000);
    declared.as<qxFloatMetaField>(3)->setDefault(0);
    declared.as<qxVec4fMetaField>(4)->setDefault(qxVec4f(0, 0, 0, 1));
    declared.complete();
}

void qxFogAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    // Without an OpenGL context nothing is sent, not even part of the settings.
    if (!gl)
        return;
    // The class-qualified calls bypass virtual dispatch, so an override in a class derived from
    // qxOglVisualContext would not run here.
    gl->qxOglVisualContext::setFogMode((Gfx::QX_GFX_FOG_MODE)_mode);
    gl->qxOglVisualContext::setFogDensity(_density);
    gl->qxOglVisualContext::setFogColor(_color);
    gl->qxOglVisualContext::setFogNear(_nearVal);
    gl->qxOglVisualContext::setFogFar(_farVal);
}

void qxFogAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    _mode = ctx->getFogMode();
    _density = ctx->getFogDensity();
    // The colour comes back through the argument, unlike the other values, which are returned.
    ctx->getFogColor(_color);
    _farVal = ctx->getFogFar();
    _nearVal = ctx->getFogNear();
}

void qxFogStateAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxFogStateAttr, _enabled, qxBoolMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxBoolMetaField>(0)->setDefault(false);
    declared.complete();
}

void qxFogStateAttr::setState(bool enabled)
{
    _enabled = enabled;
}

void qxFogStateAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setFogState(_enabled);
}

void qxFogStateAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    // Goes through the virtual setState, so a subclass that overrides it also sees synchronized
    // values.
    if (ctx)
        setState(ctx->getFogState());
}

} // namespace Qon::Attrs
