#include "engine/math/qxRay.h"

#include <limits>

namespace Qon::Math
{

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
    _direction.transformVector(_direction, m);
}

} // namespace Qon::Math
