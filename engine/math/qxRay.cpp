/*
 * Registers the ray class and its list type with the engine's object system, and implements
 * construction and transformation of rays. The registered defaults repeat the values of the
 * default constructor, so a change to one needs the same change in the other.
 */
#include "engine/math/qxRay.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"

#include <limits>

namespace Qon::Math
{

QX_IMPLEMENT_CLASS(qxRay, ::Qon::Core::qxObject, &qxRay::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_OBJECT_LIST(qxRayList, ::Qon::Core::qxObjectList)

void qxRay::dazRegisterInitialize()
{
    static const Core::qxFieldDeclaration fields[] = {
        QX_FIELD(qxRay, _origin, qxVec3fMetaField),
        QX_FIELD(qxRay, _direction, qxVec3fMetaField),
        QX_FIELD(qxRay, _length, Core::qxFloatMetaField),
    };
    Core::qxFieldDeclarations declared(_Meta, fields);
    // Indices follow the table above: 1 is _direction, 2 is _length.
    declared.as<qxVec3fMetaField>(1)->setDefault(-qxVec3f::ZVector);
    declared.as<Core::qxFloatMetaField>(2)->setDefault(std::numeric_limits<float>::max());
    declared.complete();
}

qxRay::qxRay() : _origin(), _direction(-qxVec3f::ZVector), _length(std::numeric_limits<float>::max()) {}

qxRay::qxRay(const qxVec3f& origin, const qxVec3f& direction, float length)
    : _origin(origin), _direction(direction), _length(length)
{
}

void qxRay::set(const qxVec3f& origin, const qxVec3f& direction, float length)
{
    _origin = origin;
    _direction = direction;
    _length = length;
}

void qxRay::transform(const qxMatrix44f& m)
{
    _origin.transformPoint(_origin, m);
    // The direction is not renormalised: under a scale of 2, (0, 0, -1) becomes (0, 0, -2), and a
    // length of 5 then spans 10 units.
    _direction.transformVector(_direction, m);
}

} // namespace Qon::Math
