/*
 * Carries line stippling and line width between attribute fields and the visual context: apply
 * pushes the stored values to an OpenGL context, and synchronizeDefault reads the context's
 * current values back into the same fields. Neither keeps a changed flag, so each apply sends its
 * values again.
 */
#include "engine/attrs/qxLineAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

QX_IMPLEMENT_SWITCH_ATTR(qxLineStippleStateAttr, _enabled, false, setLineStippleState, getLineStippleState)

QX_IMPLEMENT_ATTRS_CLASS(qxLineStippleAttr, qxVisualAttribute, &qxLineStippleAttr::dazRegisterInitialize,
                         nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxLineWidthAttr, qxVisualAttribute, &qxLineWidthAttr::dazRegisterInitialize, nullptr,
                         nullptr)

void qxLineStippleAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxLineStippleAttr, _factor, qxIntMetaField),
        QX_FIELD(qxLineStippleAttr, _pattern, qxUnsignedShortMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // A factor of 1 with pattern 0xFFFF has all 16 bits set, so every fragment is drawn and the
    // line looks solid even with stippling enabled.
    declared.as<qxIntMetaField>(0)->setDefault(1);
    declared.as<qxUnsignedShortMetaField>(1)->setDefault(0xFFFF);
    declared.complete();
}

void qxLineStippleAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setLineStipple(_factor, _pattern);
}

void qxLineStippleAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    // The context writes both fields through the pointers; a null context leaves them as they
    // were.
    if (ctx)
        ctx->getLineStipple(&_factor, &_pattern);
}

void qxLineWidthAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxLineWidthAttr, _width, qxFloatMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxFloatMetaField>(0)->setDefault(1.0f);
    declared.complete();
}

void qxLineWidthAttr::apply(Gfx::qxVisualContext* ctx)
{
    // The width is passed on unchecked, and nothing happens without an OpenGL context.
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setLineWidth(_width);
}

void qxLineWidthAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        _width = ctx->getLineWidth();
}

} // namespace Qon::Attrs
