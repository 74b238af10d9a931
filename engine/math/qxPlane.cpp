/*
 * Registers the plane class with the engine's object system, declaring its normal and distance as
 * fields.
 */
#include "engine/math/qxPlane.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Math
{

QX_IMPLEMENT_CLASS(qxPlane, ::Qon::Core::qxObject, &qxPlane::dazRegisterInitialize, nullptr, nullptr)

void qxPlane::dazRegisterInitialize()
{
    static const Core::qxFieldDeclaration fields[] = {
        QX_FIELD(qxPlane, _normal, qxVec3fMetaField),
        QX_FIELD(qxPlane, _distance, Core::qxFloatMetaField),
    };
    Core::qxFieldDeclarations declared(_Meta, fields);
    // Index 0 is _normal's place in the table above; the default matches what the constructor
    // sets.
    declared.as<qxVec3fMetaField>(0)->setDefault(qxVec3f::ZVector);
    declared.complete();
}

} // namespace Qon::Math
