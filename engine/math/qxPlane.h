// A plane n . x = d, an engine class.
#pragma once

#include "engine/core/qxDazRegister.h"
#include "engine/core/qxObject.h"
#include "engine/math/qxVec.h"

namespace Qon::Math
{

class qxPlane : public Core::qxObject
{
    QX_DECLARE_CLASS(qxPlane)

public:
    qxPlane() : _normal(qxVec3f::ZVector), _distance(0) {}

    void create(const qxVec3f& normal, float distance) { _normal = normal, _distance = distance; }
    // Signed distance of a point (in units of the normal's length); positive on the normal's side.
    float getDistance(const qxVec3f& point) const { return _normal.dot(point) - _distance; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_normal = nullptr;
    static inline Core::qxMetaField* k_distance = nullptr;

    // A new plane is z = 0.
    qxVec3f _normal;
    float _distance;
};

} // namespace Qon::Math
