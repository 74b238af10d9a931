// A ray: origin, direction and length. Its points are origin + t direction for t from 0 to the
// length, so a transformed ray keeps its length as a parameter range and reaches the transformed end.
// An engine class: a probe makes its rays in its own memory pool.
#pragma once

#include "engine/core/qxDazRegister.h"
#include "engine/core/qxObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::Math
{

class qxRay : public Core::qxObject
{
    QX_DECLARE_CLASS(qxRay)

public:
    // Which sides of a triangle a ray hits: the front side faces the ray (corners counter-clockwise
    // as seen from the ray's origin).
    enum ISET_SIDES
    {
        ISET_FRONT = 1,
        ISET_BACK = 2,
        ISET_FRONT_AND_BACK = 3
    };

    qxRay();
    qxRay(const qxVec3f& origin, const qxVec3f& direction, float length);

    void set(const qxVec3f& origin, const qxVec3f& direction, float length);
    void getPoint(float t, qxVec3f& point) const { point = _origin + _direction * t; }
    // Origin as a point, direction as a vector (no translation).
    void transform(const qxMatrix44f& m);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_origin = nullptr;
    static inline Core::qxMetaField* k_direction = nullptr;
    static inline Core::qxMetaField* k_length = nullptr;

    // A new ray starts at the origin and looks down the negative z axis.
    qxVec3f _origin;
    qxVec3f _direction;
    // A new ray is unbounded (the largest float).
    float _length;
};

QX_DECLARE_OBJECT_LIST(qxRayList, Core::qxTObjectList, qxRay)

} // namespace Qon::Math
