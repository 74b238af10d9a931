// Bounding volumes: the abstract volume that a node's bound refers to, and its axis-aligned box.
// Both are engine classes: the scene graph makes boxes with _instantiateFromPool and holds them by
// counted reference. The plain constructors give an uncounted value for local use.
#pragma once

#include "engine/core/qxDazRegister.h"
#include "engine/core/qxObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::Math
{

class qxRay;
class qxVolumeList;

class qxVolume : public Core::qxObject
{
    QX_DECLARE_CLASS(qxVolume)

public:
    // Answers of contains(volume): how much of the other volume lies inside this one.
    enum CONTAINMENT
    {
        kOutside = 0,
        kPartlyInside = 1,
        kInside = 2
    };

    qxVolume() {}

    virtual bool isEmpty() const = 0;
    virtual void empty() = 0;
    virtual void getCenter(qxVec3f& center) const = 0;
    virtual void extendBy(const qxVec3f& point) = 0;
    // Grows the volume to enclose another one (nothing for a null or empty volume).
    virtual void extendBy(const qxVolume* other) = 0;
    virtual bool contains(const qxVec3f& point) const = 0;
    virtual CONTAINMENT contains(const qxVolume* other) const = 0;
    // Volumes meet when they share at least a point; a ray when a point of it within its length does.
    virtual bool intersect(const qxVolume* other) const = 0;
    virtual bool intersect(const qxRay* ray) const = 0;
    virtual void transform(const qxMatrix44f& m) = 0;
    // The smallest axis-aligned box around the volume; minimum above maximum for an empty volume.
    virtual void getBounds(qxVec3f& min, qxVec3f& max) const = 0;

    // Every concrete volume class numbers itself when it registers: its meta object's _id is its
    // place among the volume classes. The copy is a new list (the caller owns it) in `pool` holding
    // a fresh instance of each volume class at the index of its _id: scratch volumes to copy into.
    static void assignVolumeId(Core::qxMetaObject* meta);
    static qxVolumeList* getRegisteredVolumesCopy(Core::qxMemoryPool* pool);
};

class qxAABox : public qxVolume
{
    QX_DECLARE_CLASS(qxAABox)

public:
    qxAABox() { empty(); }
    qxAABox(const qxVec3f& min, const qxVec3f& max) : _min(min), _max(max) {}

    void set(const qxVec3f& min, const qxVec3f& max) { _min = min, _max = max; }
    // The eight corners; bit 0 of the index selects the maximum x, bit 1 the maximum y, bit 2 the
    // maximum z.
    void getCorners(qxVec3f corners[8]) const;

    bool isEmpty() const override { return _min.x > _max.x; }
    void empty() override;
    void getCenter(qxVec3f& center) const override;
    void extendBy(const qxVec3f& point) override;
    void extendBy(const qxVolume* other) override;
    bool contains(const qxVec3f& point) const override;
    CONTAINMENT contains(const qxVolume* other) const override;
    bool intersect(const qxVolume* other) const override;
    bool intersect(const qxRay* ray) const override;
    // Becomes the box around the eight transformed corners (an empty box stays empty).
    void transform(const qxMatrix44f& m) override;
    void getBounds(qxVec3f& min, qxVec3f& max) const override;

    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static inline Core::qxMetaField* k_min = nullptr;
    static inline Core::qxMetaField* k_max = nullptr;

    // A new box is empty.
    qxVec3f _min;
    qxVec3f _max;
};

QX_DECLARE_OBJECT_LIST(qxVolumeList, Core::qxTObjectList, qxVolume)

inline void qxAABoxEmpty(qxAABox* box)
{
    box->empty();
}

inline void qxAABoxExtendByVec(qxAABox* box, const qxVec3f& point)
{
    box->extendBy(point);
}

inline bool qxAABoxIntersectAABox(const qxAABox* a, const qxAABox* b)
{
    return a->intersect(b);
}

} // namespace Qon::Math
