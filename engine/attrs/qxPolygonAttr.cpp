/*
 * Registers the polygon attributes and passes their values to and from the graphics context. The
 * two switches and the render mode are generated by macros, while the depth offset and the stipple
 * pattern are written out here. Applying does nothing without an OpenGL context, and synchronizing
 * does nothing without a context.
 */
#include "engine/attrs/qxPolygonAttr.h"

#include <cstring>

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

QX_IMPLEMENT_SWITCH_ATTR(qxPolygonOffsetStateAttr, _enabled, false, setPolygonOffsetState,
                         getPolygonOffsetState)
QX_IMPLEMENT_SWITCH_ATTR(qxPolygonStippleStateAttr, _enabled, false, setPolygonStippleState,
                         getPolygonStippleState)

QX_IMPLEMENT_MODE_ATTR(qxPolygonModeAttr, _mode, QX_GFX_RENDER_MODE, Gfx::QX_GFX_RENDER_MODE_FILL,
                       setRenderMode, getRenderMode)
QX_IMPLEMENT_ATTRS_CLASS(qxPolygonOffsetAttr, qxVisualAttribute, &qxPolygonOffsetAttr::dazRegisterInitialize,
                         nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxPolygonStippleAttr, qxVisualAttribute,
                         &qxPolygonStippleAttr::dazRegisterInitialize, nullptr, nullptr)

void qxPolygonOffsetAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxPolygonOffsetAttr, _slopeFactor, qxFloatMetaField),
        QX_FIELD(qxPolygonOffsetAttr, _constantFactor, qxFloatMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxFloatMetaField>(0)->setDefault(0);
    declared.as<qxFloatMetaField>(1)->setDefault(0);
    declared.complete();
}

void qxPolygonOffsetAttr::apply(Gfx::qxVisualContext* ctx)
{
    // Both arguments are floats, so their order, slope first and constant second, is not checked
    // by the compiler. synchronizeDefault uses the same order.
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setPolygonOffset(_slopeFactor, _constantFactor);
}

void qxPolygonOffsetAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    // The context writes straight into the two fields, with no setter in between.
    if (ctx)
        ctx->getPolygonOffset(&_slopeFactor, &_constantFactor);
}

void qxPolygonStippleAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxPolygonStippleAttr, _stipplePattern, qxUnsignedCharArrayMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    auto* pattern = declared.as<qxUnsignedCharArrayMetaField>(0);
    // Tells the field how many bytes the array has. setPattern copies the same kPatternSize, so
    // the two stay in step.
    pattern->_num = kPatternSize;
    qxSetTransient(pattern);
    declared.complete();
}

void qxPolygonStippleAttr::setPattern(const unsigned char* pattern)
{
    // The source must hold at least kPatternSize bytes and must not overlap _stipplePattern. Null
    // keeps the present pattern.
    if (pattern)
        std::memcpy(_stipplePattern, pattern, kPatternSize);
}

void qxPolygonStippleAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setPolygonStipplePattern(_stipplePattern);
}

void qxPolygonStippleAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    // If the context returns no pattern, setPattern ignores the null and the stored one stays.
    if (ctx)
        setPattern(ctx->getPolygonStipplePattern());
}

} // namespace Qon::Attrs
