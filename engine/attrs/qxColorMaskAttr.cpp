/*
 * Stores one write flag per colour channel and moves the four as a group between the attribute and
 * a context. setMask changes the attribute alone; the context sees the new flags at the next
 * apply. synchronizeDefault goes the other way and ends in setMask, so an override of setMask also
 * sees values read from a context.
 */
#include "engine/attrs/qxColorMaskAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

QX_IMPLEMENT_ATTRS_CLASS(qxColorMaskAttr, qxVisualAttribute, &qxColorMaskAttr::dazRegisterInitialize, nullptr,
                         nullptr)

void qxColorMaskAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxColorMaskAttr, _red, qxBoolMetaField),
        QX_FIELD(qxColorMaskAttr, _green, qxBoolMetaField),
        QX_FIELD(qxColorMaskAttr, _blue, qxBoolMetaField),
        QX_FIELD(qxColorMaskAttr, _alpha, qxBoolMetaField),
        QX_FIELD(qxColorMaskAttr, _unused, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // Indices 0 to 3 are the four channel flags and 4 is _unused, so reordering the table means
    // changing these numbers too.
    for (int k = 0; k < 4; ++k)
        declared.as<qxBoolMetaField>(k)->setDefault(true);
    declared.as<qxUnsignedIntMetaField>(4)->setDefault(0);
    declared.complete();
}

void qxColorMaskAttr::setMask(bool red, bool green, bool blue, bool alpha)
{
    _red = red;
    _green = green;
    _blue = blue;
    _alpha = alpha;
}

void qxColorMaskAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setColorMask(_red, _green, _blue, _alpha);
}

void qxColorMaskAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    // A channel that getColorMask leaves unwritten counts as enabled.
    bool red = true, green = true, blue = true, alpha = true;
    ctx->getColorMask(&red, &green, &blue, &alpha);
    setMask(red, green, blue, alpha);
}

} // namespace Qon::Attrs
