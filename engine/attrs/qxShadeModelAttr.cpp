#include "engine/attrs/qxShadeModelAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

QX_IMPLEMENT_SWITCH_ATTR(qxNormalizeNormalsStateAttr, _enabled, false, setNormalizeNormalsState,
                         getNormalizeNormalsState)

qxMetaField* qxShadeModelAttr::k_mode = nullptr;

QX_IMPLEMENT_ATTRS_CLASS(qxShadeModelAttr, qxVisualAttribute, &qxShadeModelAttr::dazRegisterInitialize,
                         nullptr, nullptr)

void qxShadeModelAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxShadeModelAttr, _mode, qxEnumMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    qxSetEnumField(declared.field(0), &Gfx::getQX_GFX_SHADING_MODEMetaEnum, Gfx::QX_GFX_SHADING_MODE_SMOOTH);
    declared.complete();
}

void qxShadeModelAttr::setMode(Gfx::QX_GFX_SHADING_MODE mode)
{
    _mode = mode;
}

void qxShadeModelAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setShadingMode((Gfx::QX_GFX_SHADING_MODE)_mode);
}

void qxShadeModelAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        setMode(ctx->getShadingMode());
}

} // namespace Qon::Attrs
