/*
 * Implements the axis-aligned box as a pair of extreme corners, and numbers the concrete volume
 * classes so that a list can hold one instance of each. Emptiness is stored in the corners
 * themselves, with the minimum far above the maximum, so growing a box by a point needs no special
 * case. Tests against another volume go through its getBounds and therefore compare boxes,
 * whatever the other's real shape. The _id given at class registration is the list index that
 * getRegisteredVolumesCopy uses.
 */
#include "engine/math/qxVolume.h"

#include "engine/core/qxMetaObject.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/math/qxRay.h"

#include <algorithm>
#include <cmath>

namespace Qon::Math
{

namespace
{

constexpr float kLargestFloat = 3.4028235e38f;

// The part [tNear, tFar] of the ray's parameter range [0, length] that lies inside the box (slab test).
bool clipRayToBox(const qxRay& ray, const qxVec3f& min, const qxVec3f& max, float& tNear, float& tFar)
{
    tNear = 0;
    tFar = ray._length;
    for (int axis = 0; axis < 3; ++axis)
    {
        float o = ray._origin[axis], d = ray._direction[axis];
        if (d == 0)
        {
            // A ray parallel to this pair of planes is between them for its whole length or not at
            // all, and dividing by its zero direction must be avoided.
            if (o < min[axis] || o > max[axis])
                return false;
            continue;
        }
        // For a box from 2 to 4, an origin at 10 and a direction of -2, t0 is 4 and t1 is 3; the
        // swap restores entry before exit.
        float t0 = (min[axis] - o) / d, t1 = (max[axis] - o) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
        // Equal values pass, so a ray that only grazes an edge or corner still counts as a hit.
        if (tNear > tFar)
            return false;
    }
    return true;
}

} // namespace

QX_IMPLEMENT_ABSTRACT_CLASS(qxVolume, ::Qon::Core::qxObject, nullptr, nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxAABox, qxVolume, &qxAABox::dazRegisterInitialize, &qxAABox::dazRegisterUser, nullptr)
QX_IMPLEMENT_OBJECT_LIST(qxVolumeList, ::Qon::Core::qxObjectList)

void qxVolume::assignVolumeId(Core::qxMetaObject* meta)
{
    Core::qxMetaObject* base = qxVolume::getClassTypeSafe();
    // An _id of zero or more was assigned earlier and is kept, so calling this again does not
    // renumber a class.
    if (!meta || !base || meta->_id >= 0)
        return;
    int next = 0;
    // One above the highest number in use: ids 0, 2 and -1 give 3, as a type still at -1
    // contributes 0.
    for (int i = 0; i < base->getDerivedTypeCount(); ++i)
        next = std::max(next, base->getDerivedType(i)->_id + 1);
    meta->_id = next;
}

qxVolumeList* qxVolume::getRegisteredVolumesCopy(Core::qxMemoryPool* pool)
{
    // The volume classes of this library are known even before anything used them.
    qxAABox::getClassTypeSafe();
    Core::qxMetaObject* base = qxVolume::getClassTypeSafe();
    qxVolumeList* list = qxVolumeList::_instantiateFromPool(pool);
    if (!list || !base)
        return list;
    for (int i = 0; i < base->getDerivedTypeCount(); ++i)
    {
        Core::qxMetaObject* type = base->getDerivedType(i);
        if (type->_id < 0 || type->_abstractState)
            continue;
        Core::qxObject* volume = type->createInstance(pool);
        if (!volume)
            continue;
        // Types need not arrive in _id order, so the list grows on demand; an _id of 2 arriving
        // first makes the count 3.
        if (list->getCount() <= type->_id)
            list->setCount(type->_id + 1);
        list->set(type->_id, volume);
        volume->release();
    }
    return list;
}

void qxAABox::dazRegisterUser()
{
    assignVolumeId(_Meta);
}

void qxAABox::dazRegisterInitialize()
{
    static const Core::qxFieldDeclaration fields[] = {
        QX_FIELD(qxAABox, _min, qxVec3fMetaField),
        QX_FIELD(qxAABox, _max, qxVec3fMetaField),
    };
    Core::qxFieldDeclarations declared(_Meta, fields);
    // These defaults match empty(), so a box that takes its values from the fields starts out
    // empty too.
    declared.as<qxVec3fMetaField>(0)->setDefault(qxVec3f(kLargestFloat, kLargestFloat, kLargestFloat));
    declared.as<qxVec3fMetaField>(1)->setDefault(qxVec3f(-kLargestFloat, -kLargestFloat, -kLargestFloat));
    declared.complete();
}

void qxAABox::getCorners(qxVec3f corners[8]) const
{
    // Index 5 is binary 101 and gives maximum x, minimum y and maximum z.
    for (int k = 0; k < 8; ++k)
        corners[k].set(k & 1 ? _max.x : _min.x, k & 2 ? _max.y : _min.y, k & 4 ? _max.z : _min.z);
}

void qxAABox::empty()
{
    _min.set(kLargestFloat, kLargestFloat, kLargestFloat);
    _max.set(-kLargestFloat, -kLargestFloat, -kLargestFloat);
}

void qxAABox::getCenter(qxVec3f& center) const
{
    // The opposite corners of an empty box cancel out, so its center comes out as the origin.
    center = (_min + _max) * 0.5f;
}

void qxAABox::extendBy(const qxVec3f& point)
{
    // On an empty box the first point replaces both extremes, leaving a box of zero size at that
    // point.
    for (int axis = 0; axis < 3; ++axis)
    {
        _min[axis] = std::min(_min[axis], point[axis]);
        _max[axis] = std::max(_max[axis], point[axis]);
    }
}

void qxAABox::extendBy(const qxVolume* other)
{
    // Without the empty test, the inverted corners of an empty box would stretch this one over the
    // whole float range.
    if (!other || other->isEmpty())
        return;
    qxVec3f min, max;
    other->getBounds(min, max);
    extendBy(min);
    extendBy(max);
}

bool qxAABox::contains(const qxVec3f& point) const
{
    return point.x >= _min.x && point.x <= _max.x && point.y >= _min.y && point.y <= _max.y &&
           point.z >= _min.z && point.z <= _max.z;
}

qxVolume::CONTAINMENT qxAABox::contains(const qxVolume* other) const
{
    if (!intersect(other))
        return kOutside;
    qxVec3f min, max;
    other->getBounds(min, max);
    // With both extreme corners inside, the rest of the bounds must be inside as well. Bounds that
    // merely touch a face from outside give kPartlyInside.
    return contains(min) && contains(max) ? kInside : kPartlyInside;
}

bool qxAABox::intersect(const qxVolume* other) const
{
    if (!other || isEmpty() || other->isEmpty())
        return false;
    qxVec3f min, max;
    other->getBounds(min, max);
    return min.x <= _max.x && max.x >= _min.x && min.y <= _max.y && max.y >= _min.y && min.z <= _max.z &&
           max.z >= _min.z;
}

bool qxAABox::intersect(const qxRay* ray) const
{
    float tNear, tFar;
    return ray && !isEmpty() && clipRayToBox(*ray, _min, _max, tNear, tFar);
}

void qxAABox::transform(const qxMatrix44f& m)
{
    // Sorting the products below would turn the inverted corners of an empty box into a huge valid
    // one.
    if (isEmpty())
        return;
    // Each output axis takes, from every input axis, the smaller and the larger of its two corner
    // values; this is exactly the box around the eight transformed corners.
    qxVec3f min(m.m[12], m.m[13], m.m[14]), max = min;
    for (int out = 0; out < 3; ++out)
        for (int in = 0; in < 3; ++in)
        {
            // A negative factor swaps the ends: -2 on the range 1 to 3 gives a = -2 and b = -6, so
            // the minimum takes b.
            float a = m.m[4 * in + out] * _min[in], b = m.m[4 * in + out] * _max[in];
            min[out] += std::min(a, b);
            max[out] += std::max(a, b);
        }
    _min = min;
    _max = max;
}

void qxAABox::getBounds(qxVec3f& min, qxVec3f& max) const
{
    min = _min;
    max = _max;
}

} // namespace Qon::Math
