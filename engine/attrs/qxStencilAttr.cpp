/*
 * Holds the stencil settings as attributes and sends them to the OpenGL context. The setters only
 * store values in fields; nothing reaches the context until apply, which passes on all seven
 * fields together. synchronizeDefault goes the other way and takes over part of the context's
 * current state.
 */
#include "engine/attrs/qxStencilAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::QX_GFX_STENCIL_OPERATION;
using Gfx::qxOglVisualContext;

// The on/off switch for stencilling is a separate attribute, off by default; applying
// qxStencilFunctionAttr does not turn it on.
QX_IMPLEMENT_SWITCH_ATTR(qxStencilStateAttr, _enabled, false, setStencilState, getStencilState)

QX_IMPLEMENT_ATTRS_CLASS(qxStencilFunctionAttr, qxVisualAttribute,
                         &qxStencilFunctionAttr::dazRegisterInitialize, nullptr, nullptr)

void qxStencilFunctionAttr::dazRegisterInitialize()
{
    // The three operations must stay together at positions 4 to 6, because the loop below sets
    // their enum type and default by index.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxStencilFunctionAttr, _refVal, qxUnsignedIntMetaField),
        QX_FIELD(qxStencilFunctionAttr, _func, qxEnumMetaField),
        QX_FIELD(qxStencilFunctionAttr, _writeMask, qxUnsignedIntMetaField),
        QX_FIELD(qxStencilFunctionAttr, _readMask, qxUnsignedIntMetaField),
        QX_FIELD(qxStencilFunctionAttr, _stenFailOp, qxEnumMetaField),
        QX_FIELD(qxStencilFunctionAttr, _stenPassZPassOp, qxEnumMetaField),
        QX_FIELD(qxStencilFunctionAttr, _stenPassZFailOp, qxEnumMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxUnsignedIntMetaField>(0)->setDefault(0);
    qxSetEnumField(declared.field(1), &Gfx::getQX_GFX_STENCIL_FUNCTIONMetaEnum,
                   Gfx::QX_GFX_STENCIL_FUNCTION_ALWAYS);
    // With both masks full, the function ALWAYS and all operations KEEP, the defaults let every
    // fragment pass and leave the stencil buffer unchanged.
    declared.as<qxUnsignedIntMetaField>(2)->setDefault(0xFFFFFFFFu);
    declared.as<qxUnsignedIntMetaField>(3)->setDefault(0xFFFFFFFFu);
    for (int k = 4; k < 7; ++k)
        qxSetEnumField(declared.field(k), &Gfx::getQX_GFX_STENCIL_OPERATIONMetaEnum,
                       Gfx::QX_GFX_STENCIL_OPERATION_KEEP);
    declared.complete();
}

void qxStencilFunctionAttr::setRefVal(unsigned int ref)
{
    _refVal = ref;
}

unsigned int qxStencilFunctionAttr::getRefVal() const
{
    return _refVal;
}

void qxStencilFunctionAttr::setFunction(Gfx::QX_GFX_STENCIL_FUNCTION func)
{
    _func = func;
}

// The pass operation comes second and the depth-fail operation third, while glStencilOp takes them
// the other way round. Swapped arguments would still compile, as all three have the same type.
void qxStencilFunctionAttr::setOps(QX_GFX_STENCIL_OPERATION fail, QX_GFX_STENCIL_OPERATION passZPass,
                                   QX_GFX_STENCIL_OPERATION passZFail)
{
    _stenFailOp = fail;
    _stenPassZPassOp = passZPass;
    _stenPassZFailOp = passZFail;
}

void qxStencilFunctionAttr::getOps(QX_GFX_STENCIL_OPERATION* fail, QX_GFX_STENCIL_OPERATION* passZPass,
                                   QX_GFX_STENCIL_OPERATION* passZFail) const
{
    // Each output pointer may be null, so a caller can ask for just the operations it needs.
    if (fail)
        *fail = (QX_GFX_STENCIL_OPERATION)_stenFailOp;
    if (passZPass)
        *passZPass = (QX_GFX_STENCIL_OPERATION)_stenPassZPassOp;
    if (passZFail)
        *passZFail = (QX_GFX_STENCIL_OPERATION)_stenPassZFailOp;
}

// By the usual stencil rule the mask is applied to both the reference and the stored value before
// they are compared. With mask 0x0F, reference 0x12 and stored 0x32 both become 0x02 and count as
// equal.
void qxStencilFunctionAttr::setReadMask(unsigned int mask)
{
    _readMask = mask;
}

// Limits which bits an operation may change: with 0x0F the upper four bits of an eight-bit stencil
// value stay as they are.
void qxStencilFunctionAttr::setWriteMask(unsigned int mask)
{
    _writeMask = mask;
}

void qxStencilFunctionAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    // Without an OpenGL context nothing is sent, and the fields keep their values for a later
    // apply.
    if (!gl)
        return;
    gl->qxOglVisualContext::setStencilOps((QX_GFX_STENCIL_OPERATION)_stenFailOp,
                                          (QX_GFX_STENCIL_OPERATION)_stenPassZPassOp,
                                          (QX_GFX_STENCIL_OPERATION)_stenPassZFailOp);
    gl->qxOglVisualContext::setStencilRefVal(_refVal);
    gl->qxOglVisualContext::setStencilFunc((Gfx::QX_GFX_STENCIL_FUNCTION)_func);
    gl->qxOglVisualContext::setStencilReadMask(_readMask);
    gl->qxOglVisualContext::setStencilWriteMask(_writeMask);
}

// Only the reference value and the function are read back; masks and operations stay.
void qxStencilFunctionAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    // These getters are called on the general context, so no OpenGL context is required here,
    // unlike in apply.
    setRefVal(ctx->getStencilRefVal());
    setFunction(ctx->getStencilFunc());
}

} // namespace Qon::Attrs
