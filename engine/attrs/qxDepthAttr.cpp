#include "engine/attrs/qxDepthAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

QX_IMPLEMENT_SWITCH_ATTR(qxDepthStateAttr, _enabled, true, setDepthTestState, getDepthTestState)
QX_IMPLEMENT_SWITCH_ATTR(qxDepthWriteStateAttr, _enabled, true, setDepthWriteState, getDepthWriteState)

qxMetaField* qxDepthFunctionAttr::k_func = nullptr;

QX_IMPLEMENT_ATTRS_CLASS(qxDepthFunctionAttr, qxVisualAttribute, &qxDepthFunctionAttr::dazRegisterInitialize,
                         nullptr, nullptr)

void qxDepthFunctionAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxDepthFunctionAttr, _func, qxEnumMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    qxSetEnumField(declared.field(0), &Gfx::getQX_GFX_DEPTH_TEST_FUNCTIONMetaEnum,
                   Gfx::QX_GFX_DEPTH_TEST_FUNCTION_LESS);
    declared.complete();
}

void qxDepthFunctionAttr::setFunc(Gfx::QX_GFX_DEPTH_TEST_FUNCTION func)
{
    _func = func;
}

void qxDepthFunctionAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setDepthTestFunction((Gfx::QX_GFX_DEPTH_TEST_FUNCTION)_func);
}

void qxDepthFunctionAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        setFunc(ctx->getDepthTestFunction());
}

} // namespace Qon::Attrs
