/*
 * Connects several small pieces of per-frame state to the visual context. The time and the
 * geometry mask have handwritten apply and synchronizeDefault pairs, which copy one value out and
 * back. The two pipeline modes and the matrix switch get their implementation from macros, which
 * are given the field, its default and, for the modes, the context's setter and getter. The pass
 * count is stored here but never exchanged with the context.
 */
#include "engine/attrs/qxFrameStateAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

QX_IMPLEMENT_ATTRS_CLASS(qxTimeAttr, qxVisualAttribute, &qxTimeAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxGeometryMaskAttr, qxVisualAttribute, &qxGeometryMaskAttr::dazRegisterInitialize,
                         nullptr, nullptr)
QX_IMPLEMENT_MODE_ATTR(qxVertexPipelineModeAttr, _mode, QX_GFX_VERTEX_PIPELINE_MODE, 0, setVertexPipelineMode,
                       getVertexPipelineMode)
QX_IMPLEMENT_MODE_ATTR(qxPixelPipelineModeAttr, _pipelineMode, QX_GFX_PIXEL_PIPELINE_MODE, 0,
                       setPixelPipelineMode, getPixelPipelineMode)
QX_IMPLEMENT_MARKER_SWITCH(qxMatrixOptStateAttr, _enabled, true)
QX_IMPLEMENT_ATTRS_CLASS(qxMultiPassStateAttr, qxVisualAttribute,
                         &qxMultiPassStateAttr::dazRegisterInitialize, nullptr, nullptr)

void qxTimeAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxTimeAttr, _time, qxLongMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxLongMetaField>(0)->setDefault(0);
    declared.complete();
}

// The frame time is a plain member of every visual context.
void qxTimeAttr::apply(Gfx::qxVisualContext* ctx)
{
    // Works for every kind of context, so there is no conversion to the OpenGL class as in the
    // mask's apply.
    if (ctx)
        ctx->_currentTime = _time;
}

void qxTimeAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        _time = ctx->_currentTime;
}

void qxGeometryMaskAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxGeometryMaskAttr, _mask, qxUnsignedIntMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // All 32 bits set, so by default the mask holds back no vertex component.
    declared.as<qxUnsignedIntMetaField>(0)->setDefault(0xFFFFFFFFu);
    declared.complete();
}

void qxGeometryMaskAttr::apply(Gfx::qxVisualContext* ctx)
{
    // The context takes a filter object, so the plain word is wrapped here and unwrapped again
    // through _mask in synchronizeDefault.
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setVertexMask(Gfx::qxVertexComponentFilter(_mask));
}

void qxGeometryMaskAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        _mask = ctx->getVertexMask()._mask;
}

void qxMultiPassStateAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxMultiPassStateAttr, _numPasses, qxIntMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(0)->setDefault(0);
    declared.complete();
}

void qxMultiPassStateAttr::setNumPasses(int passes)
{
    // The value is stored as given, with no range check; zero is the registered default.
    _numPasses = passes;
}

// Read by the scene graph only.
void qxMultiPassStateAttr::apply(Gfx::qxVisualContext*) {}
// There is no context value to read, so _numPasses stays as it was.
void qxMultiPassStateAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

} // namespace Qon::Attrs
