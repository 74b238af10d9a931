/*
 * Registers three extension classes and gives the virtual calls of the first two their base
 * behaviour. The blend equation and decal offset are exposed as fields, while the scissor class
 * has none and so needs no initialiser.
 */
#include "engine/gfx/qxGfxExtension.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxGfxRegister.h"

namespace Qon::Gfx
{

using namespace Qon::Core;

QX_IMPLEMENT_GFX_CLASS(qxBlendEquationExt, ::Qon::Core::qxObject, &qxBlendEquationExt::dazRegisterInitialize,
                       nullptr, nullptr)
QX_IMPLEMENT_GFX_CLASS(qxDecalExt, ::Qon::Core::qxObject, &qxDecalExt::dazRegisterInitialize, nullptr,
                       nullptr)
QX_IMPLEMENT_GFX_CLASS(qxScissorExt, ::Qon::Core::qxObject, nullptr, nullptr, nullptr)

void qxBlendEquationExt::dazRegisterInitialize()
{
    // Signed here and unsigned for the decal offset: the meta field's type has to match the
    // member's.
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxBlendEquationExt, _equation, qxIntMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

// A context that offers the extension derives it and sends the equation here.
void qxBlendEquationExt::apply(qxVisualContext*) {}

void qxDecalExt::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxDecalExt, _offset, qxUnsignedIntMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

// Only records the value for getDecalOffset; no graphics call is made, so a visible effect needs
// an override.
void qxDecalExt::setDecalOffset(unsigned int offset)
{
    _offset = offset;
}

} // namespace Qon::Gfx
