/*
 * Carries blending state between attribute objects and the visual context: apply sends it,
 * synchronizeDefault reads it back. The on/off switch and the two markers come from macros, while
 * qxBlendFunctionAttr is written out because it also drives the blend-equation extension. That
 * extension is one static pointer shared by the instances, so an equation is sent only after some
 * instance's synchronizeDefault has found it.
 */
#include "engine/attrs/qxBlendAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/gfx/qxGfxExtension.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

// Only the first of the three switches is given context functions; the two markers carry just
// their state. All three start as false.
QX_IMPLEMENT_SWITCH_ATTR(qxBlendStateAttr, _enabled, false, setBlendingState, getBlendingState)
QX_IMPLEMENT_MARKER_SWITCH(qxBlendingControlStateAttr, _state, false)
QX_IMPLEMENT_MARKER_SWITCH(qxBlendingCorrectionStateAttr, _state, false)

Gfx::qxBlendEquationExt* qxBlendFunctionAttr::_extension = nullptr;

static const qxVoidFunction qxBlendFunctionAttr_dependents[] = {&Gfx::qxBlendEquationExt::dazRegister,
                                                                nullptr};

QX_IMPLEMENT_ATTRS_CLASS(qxBlendFunctionAttr, qxVisualAttribute, &qxBlendFunctionAttr::dazRegisterInitialize,
                         nullptr, qxBlendFunctionAttr_dependents)

void qxBlendFunctionAttr::dazRegisterInitialize()
{
    // The numbers passed to declared.field and declared.as below are positions in this array, so
    // reordering it means renumbering them.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxBlendFunctionAttr, _src, qxEnumMetaField),
        QX_FIELD(qxBlendFunctionAttr, _dst, qxEnumMetaField),
        QX_FIELD(qxBlendFunctionAttr, _eq, qxEnumMetaField),
        QX_FIELD(qxBlendFunctionAttr, _blendEquationExt, qxObjectRefMetaField),
        QX_FIELD(qxBlendFunctionAttr, _blendConstant, qxUnsignedCharMetaField),
        QX_FIELD(qxBlendFunctionAttr, _blendStage, qxShortMetaField),
        QX_FIELD(qxBlendFunctionAttr, _blendConstantFloat, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxSetEnumField(declared.field(0), &Gfx::getQX_GFX_BLENDING_FUNCTIONMetaEnum,
                   Gfx::QX_GFX_BLENDING_FUNCTION_SRC_ALPHA);
    qxSetEnumField(declared.field(1), &Gfx::getQX_GFX_BLENDING_FUNCTIONMetaEnum,
                   Gfx::QX_GFX_BLENDING_FUNCTION_ONE_MINUS_SRC_ALPHA);
    // The equations are the extension's: the field's meta enum names none.
    qxSetEnumField(declared.field(2), &::Qon::getqxEnumMetaEnum, 0);
    qxSetSharedReference(declared.field(3), Gfx::qxBlendEquationExt::getClassTypeLazy(), false);
    declared.as<qxUnsignedCharMetaField>(4)->setDefault(0);
    declared.as<qxShortMetaField>(5)->setDefault(0);
    declared.as<qxFloatMetaField>(6)->setDefault(0);
    qxSetTransient(declared.field(6));
    // The hook keeps the byte constant in step when the float field changes; the float is marked
    // transient and _blendConstant is the field that is not.
    declared.field(6)->_invarianceFunction = &qxBlendFunctionAttr::constantChanged;
    declared.complete();
}

// The cast to int drops the fraction: 0.5 gives 127.5 and so 127, and 1.0 gives 255. There is no
// clamping, so the range is 0 to 1; 2.0 would give 510, which wraps to 254 in the byte.
void qxBlendFunctionAttr::constantChanged(qxObject* object, qxObject*)
{
    if (qxBlendFunctionAttr* attr = dynamicCast(object))
        attr->_blendConstant = (unsigned char)(int)(255.0f * attr->_blendConstantFloat);
}

// The pointer is not owned, so it is just set to null without a release. Dropping it with the last
// instance makes the next synchronizeDefault look the extension up afresh.
void qxBlendFunctionAttr::userDestruct()
{
    if (_Meta && _Meta->getInstanceCount(true) == 0)
        _extension = nullptr;
    qxVisualAttribute::userDestruct();
}

int qxBlendFunctionAttr::getUnitCount(Gfx::qxCapabilityManager*)
{
    return 1;
}

void qxBlendFunctionAttr::setSource(Gfx::QX_GFX_BLENDING_FUNCTION src)
{
    _src = src;
}

void qxBlendFunctionAttr::setDestination(Gfx::QX_GFX_BLENDING_FUNCTION dst)
{
    _dst = dst;
}

// The qualified calls go straight to the OpenGL context's own version, without virtual dispatch.
// The equation is written into the extension right before it is applied, because the previous
// instance may have left its own value there. _blendConstant is not sent.
void qxBlendFunctionAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!gl)
        return;
    gl->qxOglVisualContext::setBlendingSourceDestination((Gfx::QX_GFX_BLENDING_FUNCTION)_src,
                                                         (Gfx::QX_GFX_BLENDING_FUNCTION)_dst);
    if (_extension)
    {
        _extension->_equation = _eq;
        _extension->apply(ctx);
    }
}

// Takes over the two functions but leaves _eq as it is. The extension is asked for by name only
// while none is held, and its type is checked before the cast; a missing or different object
// leaves null, so the next call tries again.
void qxBlendFunctionAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    setSource(ctx->getBlendingSource());
    setDestination(ctx->getBlendingDestination());
    if (!_extension)
    {
        qxObject* found = ctx->getExtension("qxBlendEquationExt");
        qxMetaObject* meta = Gfx::qxBlendEquationExt::getClassTypeSafe();
        _extension =
            found && meta && found->isOfType(meta) ? static_cast<Gfx::qxBlendEquationExt*>(found) : nullptr;
    }
}

} // namespace Qon::Attrs
