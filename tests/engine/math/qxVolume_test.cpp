/*
 * Exercises the axis-aligned box, the ray and the plane, first as plain values and then as pooled
 * engine objects. The value tests follow a box from its empty state through growth,
 * transformation, overlap and containment, and check that a ray counts only within its own length.
 * Expected values are worked out by hand or recomputed from the box corners in double precision.
 * The object tests take instances from the class pools, use them through their metadata and the
 * common volume base, and release what they obtained.
 */
#include "engine/core/qxMetaObject.h"
#include "engine/math/qxPlane.h"
#include "engine/math/qxRay.h"
#include "engine/math/qxVolume.h"
#include "tests/engine/math/qxMathTest_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Qon::Math;

TEST(qxAABoxTest, EmptyExtendAndCorners)
{
    qxAABox box;
    EXPECT_TRUE(box.isEmpty());
    // Empty is stored as inverted limits, the largest float in the minimum and its negative in the
    // maximum. Taking the smaller and larger value per axis then turns the first point into both
    // limits without a special case.
    EXPECT_EQ(box._min, qxVec3f(3.4028235e38f, 3.4028235e38f, 3.4028235e38f));
    EXPECT_EQ(box._max, qxVec3f(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f));

    qxAABoxExtendByVec(&box, qxVec3f(1, 2, 3));
    // A box around a single point has no size but is not empty.
    EXPECT_FALSE(box.isEmpty());
    EXPECT_EQ(box._min, qxVec3f(1, 2, 3));
    EXPECT_EQ(box._max, qxVec3f(1, 2, 3));
    box.extendBy(qxVec3f(-1, 5, 0));
    EXPECT_EQ(box._min, qxVec3f(-1, 2, 0));
    EXPECT_EQ(box._max, qxVec3f(1, 5, 3));
    qxVec3f centre;
    box.getCenter(centre);
    EXPECT_EQ(centre, qxVec3f(0, 3.5f, 1.5f));

    qxVec3f corners[8];
    box.getCorners(corners);
    // The bits of the index choose the limit per axis: bit 0 takes the maximum x, bit 1 the
    // maximum y, bit 2 the maximum z. Corner 4 is therefore minimum x, minimum y, maximum z.
    EXPECT_EQ(corners[0], box._min);
    EXPECT_EQ(corners[1], qxVec3f(1, 2, 0));
    EXPECT_EQ(corners[2], qxVec3f(-1, 5, 0));
    EXPECT_EQ(corners[4], qxVec3f(-1, 2, 3));
    EXPECT_EQ(corners[7], box._max);

    qxAABox other(qxVec3f(0, 0, 0), qxVec3f(10, 1, 1)), empty;
    box.extendBy(&other);
    EXPECT_EQ(box._min, qxVec3f(-1, 0, 0));
    EXPECT_EQ(box._max, qxVec3f(10, 5, 3));
    // Neither an empty box nor a null volume changes the limits. The cast on the next line selects
    // the pointer overload, which a bare nullptr would not name clearly.
    box.extendBy(&empty);
    box.extendBy(static_cast<const qxVolume*>(nullptr));
    EXPECT_EQ(box._max, qxVec3f(10, 5, 3));

    qxAABoxEmpty(&box);
    EXPECT_TRUE(box.isEmpty());
}

TEST(qxAABoxTest, TransformEnclosesTheTransformedCorners)
{
    qxMatrix44f translate, quarterTurn, tilted, scaled;
    translate.setTranslation(1, -2, 3);
    quarterTurn.makeRotationRadians(1.5707964f, qxVec3f::ZVector);
    tilted.makeRotationRadians(0.7f, qxVec3f(1, 1, 0));
    tilted.setTranslation(0.5f, 0, -4);
    scaled.makeScale(-2, 3, 0.5f);

    const qxAABox box(qxVec3f(0, 0, 0), qxVec3f(1, 2, 3));
    struct Case
    {
        qxMatrix44f m;
        qxVec3f min, max; // worked out by hand where given; otherwise from the corners below
        bool handWorked;
    };
    // A negative scale swaps the limits: x in [0, 1] times -2 becomes [-2, 0], so the new minimum
    // comes from the old maximum.
    const Case cases[] = {
        {translate, {1, -2, 3}, {2, 0, 6}, true},
        // (x, y) turns to (-y, x): x in [-2, 0], y in [0, 1].
        {quarterTurn, {-2, 0, 0}, {0, 1, 3}, true},
        {scaled, {-2, 0, 0}, {0, 6, 1.5f}, true},
        {tilted, {}, {}, false},
    };
    for (const auto& c : cases)
    {
        // The eight corners through the matrix in double precision.
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        for (int k = 0; k < 8; ++k)
        {
            // The bits of k pick the corner, so k = 5 gives (1, 0, 3).
            double p[3] = {k & 1 ? 1.0 : 0.0, k & 2 ? 2.0 : 0.0, k & 4 ? 3.0 : 0.0};
            for (int j = 0; j < 3; ++j)
            {
                // Points are row vectors: elements 0, 4 and 8 feed x, and the translation sits in
                // elements 12 to 14.
                double v = p[0] * c.m.m[j] + p[1] * c.m.m[4 + j] + p[2] * c.m.m[8 + j] + c.m.m[12 + j];
                lo[j] = std::min(lo[j], v);
                hi[j] = std::max(hi[j], v);
            }
        }
        // transform changes the box in place, so each case starts from a fresh copy.
        qxAABox t = box;
        t.transform(c.m);
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR(t._min[j], lo[j], 1e-5);
            EXPECT_NEAR(t._max[j], hi[j], 1e-5);
            // The numbers worked by hand also confirm the corner loop, which is the sole reference
            // for the tilted case.
            if (c.handWorked)
            {
                EXPECT_NEAR(t._min[j], c.min[j], 1e-5);
                EXPECT_NEAR(t._max[j], c.max[j], 1e-5);
            }
        }
    }
    qxAABox empty;
    empty.transform(translate);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(qxAABoxTest, IntersectAndContain)
{
    const qxAABox unit(qxVec3f(0, 0, 0), qxVec3f(1, 1, 1));
    struct Case
    {
        qxAABox other;
        bool meets;
        qxVolume::CONTAINMENT contained;
    };
    // Containment asks how much of the other box lies in the unit box, so a larger box that
    // encloses the unit box is only partly inside. The limits are inclusive: equal boxes count as
    // inside, and touching faces as meeting.
    const Case cases[] = {
        {qxAABox(qxVec3f(0.2f, 0.2f, 0.2f), qxVec3f(0.8f, 0.8f, 0.8f)), true, qxVolume::kInside},
        {qxAABox(qxVec3f(0, 0, 0), qxVec3f(1, 1, 1)), true, qxVolume::kInside},
        {qxAABox(qxVec3f(0.5f, 0.5f, 0.5f), qxVec3f(2, 2, 2)), true, qxVolume::kPartlyInside},
        {qxAABox(qxVec3f(1, 0, 0), qxVec3f(2, 1, 1)), true, qxVolume::kPartlyInside}, // touching faces
        {qxAABox(qxVec3f(-1, -1, -1), qxVec3f(2, 2, 2)), true, qxVolume::kPartlyInside},
        {qxAABox(qxVec3f(1.5f, 0, 0), qxVec3f(2, 1, 1)), false, qxVolume::kOutside},
        {qxAABox(qxVec3f(0, 0, 5), qxVec3f(1, 1, 6)), false, qxVolume::kOutside},
        {qxAABox(), false, qxVolume::kOutside},
    };
    // Overlap must give the same answer from either side, while containment depends on which box
    // asks and is checked one way.
    for (const auto& c : cases)
    {
        EXPECT_EQ(unit.intersect(&c.other), c.meets);
        EXPECT_EQ(qxAABoxIntersectAABox(&unit, &c.other), c.meets);
        EXPECT_EQ(c.other.intersect(&unit), c.meets);
        EXPECT_EQ(unit.contains(&c.other), c.contained);
    }
    // This point lies on the faces x = 1 and z = 0, which belong to the box.
    EXPECT_TRUE(unit.contains(qxVec3f(1, 0.5f, 0)));
    EXPECT_FALSE(unit.contains(qxVec3f(1.01f, 0.5f, 0)));
}

TEST(qxAABoxTest, RayWithinItsLength)
{
    const qxAABox box(qxVec3f(-1, -1, -1), qxVec3f(1, 1, 1));
    struct Case
    {
        qxRay ray;
        bool meets;
    };
    // The length limits t in origin + t * direction. From z = 5 the face z = 1 is reached at t =
    // 4, so a length of 10 meets the box and 3.9 does not. With direction (-2, 0, 0) from x = 3
    // the face x = 1 is reached at t = 1, which separates 1.1 from 0.9.
    const Case cases[] = {
        {qxRay(qxVec3f(0, 0, 5), qxVec3f(0, 0, -1), 10), true},
        {qxRay(qxVec3f(0, 0, 5), qxVec3f(0, 0, -1), 3.9f), false}, // stops short of the box
        {qxRay(qxVec3f(0, 0, 5), qxVec3f(0, 0, 1), 100), false},   // points away
        {qxRay(qxVec3f(0, 0, 0), qxVec3f(1, 0, 0), 0.1f), true},   // starts inside
        {qxRay(qxVec3f(5, 2, 0), qxVec3f(-1, 0, 0), 100), false},  // parallel, outside the slab
        {qxRay(qxVec3f(5, 1, 0), qxVec3f(-1, 0, 0), 100), true},   // grazes the top face
        {qxRay(qxVec3f(3, 3, 0), qxVec3f(-1, -1, 0), 100), true},  // diagonal through the corner region
        {qxRay(qxVec3f(3, 0, 0), qxVec3f(-2, 0, 0), 1.1f), true},  // parameter in units of the direction
        {qxRay(qxVec3f(3, 0, 0), qxVec3f(-2, 0, 0), 0.9f), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(box.intersect(&c.ray), c.meets) << c.ray._origin.x << " " << c.ray._length;
    // The ray that meets the box above must still miss an empty one.
    EXPECT_FALSE(qxAABox().intersect(&cases[0].ray));
}

TEST(qxRayTest, TransformKeepsTheParameterRange)
{
    qxRay ray(qxVec3f(1, 0, 0), qxVec3f(0, 1, 0), 2);
    qxMatrix44f m;
    m.makeScale(3, 3, 3);
    m.setTranslation(0, 0, 5);
    ray.transform(m);
    EXPECT_EQ(ray._origin, qxVec3f(3, 0, 5));
    // The direction keeps the scale of 3 and is not normalised, and the translation does not touch
    // it. The length can therefore stay 2: (3, 0, 5) + 2 * (0, 3, 0) is the new end point.
    EXPECT_EQ(ray._direction, qxVec3f(0, 3, 0));
    qxVec3f end;
    ray.getPoint(ray._length, end);
    EXPECT_EQ(end, qxVec3f(3, 6, 5)); // the old end point (1, 2, 0) transformed
    // A default ray is practically unlimited.
    EXPECT_GT(qxRay()._length, 1e38f);
}

using VolumeObjectTest = qxMathEngineTest;

TEST_F(VolumeObjectTest, BoxesRaysAndPlanesAreEngineObjects)
{
    qxAABox* box = qxAABox::_instantiateFromPool();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isOfExactType(qxAABox::getClassMeta()));
    EXPECT_TRUE(box->isOfType(qxVolume::getClassMeta()));
    // An instance from the pool must start in the same empty state as a constructed box.
    EXPECT_TRUE(box->isEmpty());
    EXPECT_EQ(box->_max, qxVec3f(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f));
    box->extendBy(qxVec3f(1, 2, 3));
    box->extendBy(qxVec3f(-1, 0, 0));

    // A deep copy into a scratch box of the same class, as the intersection walk makes one.
    qxAABox* scratch = qxAABox::_instantiateFromPool();
    scratch->copy(box, Qon::Core::qxObject::kCopyDeep);
    EXPECT_EQ(scratch->_min, qxVec3f(-1, 0, 0));
    EXPECT_EQ(scratch->_max, qxVec3f(1, 2, 3));
    EXPECT_TRUE(scratch->isAlikeShallow(box));
    qxVolume* asVolume = scratch;
    qxMatrix44f shift;
    shift.setTranslation(10, 0, 0);
    // The call through the base pointer must reach the box's own transform. It moves the minimum x
    // of the copy from -1 to 9, while the source box keeps -1, so the two share no limits.
    asVolume->transform(shift);
    EXPECT_EQ(scratch->_min, qxVec3f(9, 0, 0));
    EXPECT_EQ(box->_min, qxVec3f(-1, 0, 0));
    EXPECT_STREQ(qxAABox::getClassMeta()->getName(), "qxAABox");
    EXPECT_NE(qxAABox::getClassMeta()->getMetaField("_min"), nullptr);

    qxRay* ray = qxRay::_instantiateFromPool();
    ASSERT_NE(ray, nullptr);
    EXPECT_EQ(ray->_direction, qxVec3f(0, 0, -1));
    EXPECT_GT(ray->_length, 1e38f);
    ray->set(qxVec3f(0, 1, 5), qxVec3f(0, 0, -1), 10);
    // At x = 0, y = 1 the ray runs within the box's x and y limits and enters at z = 3, that is at
    // t = 2 of 10.
    EXPECT_TRUE(box->intersect(ray));

    qxPlane* plane = qxPlane::_instantiateFromPool();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->_normal, qxVec3f(0, 0, 1));
    plane->create(qxVec3f(0, 1, 0), 2);
    // The plane holds the points whose dot product with the normal is 2, so a point with y = 7
    // lies 7 - 2 = 5 in front of it.
    EXPECT_FLOAT_EQ(plane->getDistance(qxVec3f(5, 7, 1)), 5);

    plane->release();
    ray->release();
    scratch->release();
    box->release();
}

TEST_F(VolumeObjectTest, ScratchVolumesIndexedByClass)
{
    qxVolumeList* volumes = qxVolume::getRegisteredVolumesCopy(nullptr);
    ASSERT_NE(volumes, nullptr);
    const int id = qxAABox::getClassMeta()->_id;
    // The class number serves as the index into the list, so it must be neither negative nor
    // beyond the count before get is called.
    ASSERT_GE(id, 0);
    ASSERT_GT(volumes->getCount(), id);
    qxVolume* scratch = volumes->get(id);
    ASSERT_NE(scratch, nullptr);
    EXPECT_TRUE(scratch->isOfExactType(qxAABox::getClassMeta()));
    EXPECT_TRUE(scratch->isEmpty());
    // The single reference belongs to the list; get adds none, so the test does not release
    // scratch itself.
    EXPECT_EQ(scratch->getRefCount(), 1u);
    // The abstract base has no number and no instance.
    EXPECT_LT(qxVolume::getClassMeta()->_id, 0);

    // A second copy holds fresh instances.
    qxVolumeList* again = qxVolume::getRegisteredVolumesCopy(nullptr);
    // The first list is still held here, so its instance is alive and a different address really
    // means a different object.
    EXPECT_NE(again->get(id), scratch);
    again->release();
    volumes->release();

    qxRayList* rays = qxRayList::_instantiateFromPool();
    qxRay* ray = qxRay::_instantiateFromPool();
    rays->append(ray);
    // The list stores the pointer itself, not a duplicate of the ray.
    EXPECT_EQ(rays->get(0), ray);
    ray->release();
    rays->release();
}
