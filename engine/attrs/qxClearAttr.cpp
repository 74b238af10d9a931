/*
 * Sends the clear depth, colour and stencil to the context and, if buffers are selected, clears
 * them. The colour exists twice: _color is what callers edit and _colorPacked is what apply sends,
 * so each path that changes _color here ends in packColor.
 */
#include "engine/attrs/qxClearAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;
using Math::qxVec4f;
using Math::qxVec4fMetaField;

QX_IMPLEMENT_ATTRS_CLASS(qxClearAttr, qxVisualAttribute, &qxClearAttr::dazRegisterInitialize, nullptr,
                         nullptr)

void qxClearAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxClearAttr, _clearMode, qxUnsignedIntMetaField),
        QX_FIELD(qxClearAttr, _color, qxVec4fMetaField),
        QX_FIELD(qxClearAttr, _accum, qxVec4fMetaField),
        QX_FIELD(qxClearAttr, _depth, qxDoubleMetaField),
        QX_FIELD(qxClearAttr, _stencil, qxUnsignedIntMetaField),
        QX_FIELD(qxClearAttr, _colorPacked, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxUnsignedIntMetaField>(0)->setDefault(0);
    declared.as<qxVec4fMetaField>(1)->setDefault(qxVec4f(0, 0, 0, 1));
    declared.as<qxVec4fMetaField>(2)->setDefault(qxVec4f(0, 0, 0, 0));
    declared.as<qxDoubleMetaField>(3)->setDefault(1.0);
    declared.as<qxUnsignedIntMetaField>(4)->setDefault(0);
    // This value does not last in a constructed object, since userConstruct packs _color over it.
    // The field is transient because postFileRead can rebuild it from _color.
    declared.as<qxUnsignedIntMetaField>(5)->setDefault(0xFFFFFFFFu);
    qxSetTransient(declared.field(5));
    declared.complete();
}

void qxClearAttr::packColor()
{
    _colorPacked = _color.packColor(1);
}

// Packing comes after the base call, so that it works on a _color that already has its initial
// value.
void qxClearAttr::userConstruct()
{
    qxVisualAttribute::userConstruct();
    packColor();
}

// The packed colour is derived again once the base class has finished its part of the read;
// without this, apply would send the colour from before the file was read.
void qxClearAttr::postFileRead()
{
    qxVisualAttribute::postFileRead();
    packColor();
}

// Assigning _color directly leaves _colorPacked, and thus the next clear, on the old colour.
void qxClearAttr::setColor(const qxVec4f& color)
{
    _color = color;
    packColor();
}

// The three values go first because a clear uses those in force at that moment. With _clearMode 0
// they are still set, for a later clear by someone else. _accum is not sent.
void qxClearAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!gl)
        return;
    gl->qxOglVisualContext::setClearDepth((float)_depth);
    gl->qxOglVisualContext::setClearColor(_colorPacked);
    gl->qxOglVisualContext::setClearStencil(_stencil);
    if (_clearMode != 0)
        gl->qxOglVisualContext::clearRenderDestination(_clearMode);
}

// _color is left as it is: only the packed colour comes from the context.
void qxClearAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    _stencil = ctx->getClearStencil();
    _depth = ctx->getClearDepth();
    _colorPacked = ctx->getClearColor();
}

} // namespace Qon::Attrs
