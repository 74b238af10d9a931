#include "engine/attrs/qxAlphaAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

QX_IMPLEMENT_SWITCH_ATTR(qxAlphaStateAttr, _enabled, false, setAlphaTestState, getAlphaTestState)

QX_IMPLEMENT_ATTRS_CLASS(qxAlphaFunctionAttr, qxVisualAttribute, &qxAlphaFunctionAttr::dazRegisterInitialize,
                         nullptr, nullptr)

void qxAlphaFunctionAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxAlphaFunctionAttr, _func, qxEnumMetaField),
                                                QX_FIELD(qxAlphaFunctionAttr, _refValue, qxFloatMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    qxSetEnumField(declared.field(0), &Gfx::getQX_GFX_ALPHA_FUNCTIONMetaEnum,
                   Gfx::QX_GFX_ALPHA_FUNCTION_ALWAYS);
    declared.as<qxFloatMetaField>(1)->setDefault(0);
    declared.complete();
}

void qxAlphaFunctionAttr::setAlphaFunc(Gfx::QX_GFX_ALPHA_FUNCTION func)
{
    _func = func;
}

void qxAlphaFunctionAttr::setRefValue(float ref)
{
    _refValue = ref;
}

void qxAlphaFunctionAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!gl)
        return;
    gl->qxOglVisualContext::setAlphaFunc((Gfx::QX_GFX_ALPHA_FUNCTION)_func);
    gl->qxOglVisualContext::setAlphaRefValue(_refValue);
}

void qxAlphaFunctionAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    setAlphaFunc(ctx->getAlphaFunc());
    setRefValue(ctx->getAlphaRefValue());
}

} // namespace Qon::Attrs
