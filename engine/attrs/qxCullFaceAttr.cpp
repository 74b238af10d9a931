/*
 * Holds the face culling switch and the culled side as one attribute, and the winding that marks
 * front faces as another. The setters change the attribute's own fields; apply hands both culling
 * values to an OpenGL context, and synchronizeDefault takes both from a context through the same
 * setters. The winding attribute is generated by a macro, with counter-clockwise as its default.
 */
#include "engine/attrs/qxCullFaceAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

QX_IMPLEMENT_ATTRS_CLASS(qxCullFaceAttr, qxVisualAttribute, &qxCullFaceAttr::dazRegisterInitialize, nullptr,
                         nullptr)
QX_IMPLEMENT_MODE_ATTR(qxFrontFaceWindingOrderAttr, _frontFaceWindingOrder, QX_GFX_WINDING_ORDER,
                       Gfx::QX_GFX_WINDING_ORDER_CCW, setFrontFaceWindingOrder, getFrontFaceWindingOrder)

void qxCullFaceAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxCullFaceAttr, _enabled, qxBoolMetaField),
                                                QX_FIELD(qxCullFaceAttr, _mode, qxEnumMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxBoolMetaField>(0)->setDefault(false);
    // The default mode is back faces, but culling starts switched off, so the mode has no visible
    // effect until setState(true) and an apply.
    qxSetEnumField(declared.field(1), &Gfx::getQX_GFX_CULL_FACE_MODEMetaEnum,
                   Gfx::QX_GFX_CULL_FACE_MODE_BACK);
    declared.complete();
}

void qxCullFaceAttr::setMode(Gfx::QX_GFX_CULL_FACE_MODE mode)
{
    _mode = mode;
}

void qxCullFaceAttr::setState(bool enabled)
{
    _enabled = enabled;
}

void qxCullFaceAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!gl)
        return;
    gl->qxOglVisualContext::setCullFaceState(_enabled);
    // The mode is sent even when culling is disabled, so the context's mode matches the attribute
    // whichever way the switch stands.
    gl->qxOglVisualContext::setCullFaceMode((Gfx::QX_GFX_CULL_FACE_MODE)_mode);
}

void qxCullFaceAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    setState(ctx->getCullFaceState());
    setMode(ctx->getCullFaceMode());
}

} // namespace Qon::Attrs
