/*
 * Checks the rotation built for billboards, the search for the nearest active light, and the basic
 * behaviour of light sets, cameras, clip plane sets and segments. The matrices keep their axes in
 * rows and their translation in row 3, and the helpers read and compare them that way. The two
 * billboard tests run tables of cases, including those where the up and view directions coincide
 * and a fallback axis is needed.
 */
#include "engine/sg/qxBillboard.h"

#include <cmath>

#include "engine/attrs/qxLightAttr.h"
#include "engine/sg/qxCamera.h"
#include "engine/sg/qxClipPlaneSet.h"
#include "engine/sg/qxLightSet.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Qon::Math::qxMatrix44f;
using Qon::Math::qxVec3f;

namespace
{
class qxBillboardTest : public qxSgEngineTest
{
};

// Leaves out the fourth element: row 2, for example, is made of elements 8, 9 and 10.
qxVec3f row(const qxMatrix44f& m, int r)
{
    return {m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2]};
}

// Rows 0 to 2 unit length and perpendicular, row 3 a point.
void expectOrthonormal(const qxMatrix44f& m, const char* what)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(row(m, i).length(), 1.0f, 1e-5f) << what << " row " << i;
        for (int j = i + 1; j < 3; ++j)
            EXPECT_NEAR(row(m, i).dot(row(m, j)), 0.0f, 1e-5f) << what << " rows " << i << j;
    }
    // Samples of the last column, which must stay that of a plain placement.
    EXPECT_EQ(m.m[3], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

void expectNear(const qxVec3f& a, const qxVec3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}
} // namespace

// The up vector is kept exactly and the direction is bent to fit, so only the part of it across up
// counts.
TEST_F(qxBillboardTest, RotateToKeepsUpAndFacesTheDirection)
{
    struct Case
    {
        const char* what;
        qxVec3f up, dir;
        qxVec3f y, z; // expected rows 1 and 2
    };
    // In the tilted case the direction (0, 5, 5) loses its part along up and leaves (0, 0, 5), so
    // row 2 is (0, 0, 1). In the last two cases nothing is left across up, and row 2 must fall
    // back to the z axis rather than to a zero vector.
    const Case cases[] = {
        {"identity", {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}},
        {"facing x", {0, 1, 0}, {3, 0, 0}, {0, 1, 0}, {1, 0, 0}},
        {"direction tilted: z only within the plane across up", {0, 2, 0}, {0, 5, 5}, {0, 1, 0}, {0, 0, 1}},
        {"direction along up", {0, 1, 0}, {0, 4, 0}, {0, 1, 0}, {0, 0, 1}},
        {"both along x", {1, 0, 0}, {-2, 0, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        qxMatrix44f m;
        g_rotateTo(m, c.up, c.dir);
        expectOrthonormal(m, c.what);
        expectNear(row(m, 1), c.y, c.what);
        expectNear(row(m, 2), c.z, c.what);
    }
}

TEST_F(qxBillboardTest, EveryModeTurnsTowardsTheEye)
{
    struct Case
    {
        const char* what;
        int mode;
        qxVec3f eye;
        qxVec3f z; // expected facing row
    };
    // The billboard stands at (10, 0, 0), so an eye at (10, 5, 5) lies in direction (0, 5, 5),
    // which has the unit vector (0, 0.7071, 0.7071). With an eye straight above, the direction
    // runs along up and the z axis is expected.
    const Case cases[] = {
        {"about up, eye in front", qxBillboard::ABOUT_UP, {10, 0, 5}, {0, 0, 1}},
        {"about up, eye straight above", qxBillboard::ABOUT_UP, {10, 20, 0}, {0, 0, 1}},
        {"about the axis", qxBillboard::ABOUT_AXIS, {10, 0, 5}, {0, 0, 1}},
        {"about the point, world up",
         qxBillboard::ABOUT_POINT_WORLD_UP,
         {10, 5, 5},
         {0, 0.70710678f, 0.70710678f}},
        {"about the point, world up, eye straight above",
         qxBillboard::ABOUT_POINT_WORLD_UP,
         {10, 5, 0},
         {0, 0, 1}},
        {"about the point, eye up along the view", qxBillboard::ABOUT_POINT_EYE_UP, {10, 5, 0}, {0, 0, 1}},
        {"about the point, eye up", qxBillboard::ABOUT_POINT_EYE_UP, {10, 0, 5}, {0, 0, 1}},
    };
    qxMatrix44f model;
    model.setTranslation(10, 0, 0);
    for (const Case& c : cases)
    {
        auto b = qxMake<qxBillboard>();
        b->_mode = c.mode;
        // The default axis is z, as checked after the loop, so the case that turns about the axis
        // needs y set here.
        b->_axis = qxVec3f(0, 1, 0);
        qxMatrix44f eye;
        eye.setTranslation(c.eye);
        qxMatrix44f out;
        b->computeTransform(out, model, eye);
        expectOrthonormal(out, c.what);
        // The turn must happen in place: the translation of the model matrix comes through
        // unchanged.
        expectNear(out.getTranslation(), qxVec3f(10, 0, 0), c.what);
        expectNear(row(out, 2), c.z, c.what);
    }
    auto b = qxMake<qxBillboard>();
    EXPECT_EQ(b->_axis, qxVec3f(0, 0, 1));
    EXPECT_FALSE(b->isTransformable());
}

// The search goes from the leaf towards the root and passes over a set whose states are all off.
TEST_F(qxBillboardTest, FirstActiveLightComesFromTheNearestLightStateSet)
{
    auto lightA = qxMake<Attrs::qxLightAttr>();
    auto lightB = qxMake<Attrs::qxLightAttr>();
    auto outer = qxMake<qxLightStateSet>();
    auto inner = qxMake<qxLightStateSet>();
    auto leaf = qxMake<qxNode>();
    outer->appendChild(inner);
    inner->appendChild(leaf);
    auto outerOn = qxMake<Attrs::qxLightStateAttr>();
    outerOn->setLight(lightA);
    outerOn->setState(true);
    outer->appendLightStateAttr(outerOn);
    auto innerOff = qxMake<Attrs::qxLightStateAttr>();
    innerOff->setLight(lightB);
    innerOff->setState(false);
    inner->appendLightStateAttr(innerOff);

    EXPECT_EQ(qxLightStateSet::findFirstActiveLight(leaf), lightA.get()); // the inner one has none on
    innerOff->setState(true);
    EXPECT_EQ(qxLightStateSet::findFirstActiveLight(leaf), lightB.get());
    // Without a parent there is no set to find, and the result is null.
    auto alone = qxMake<qxNode>();
    EXPECT_EQ(qxLightStateSet::findFirstActiveLight(alone), nullptr);
}

TEST_F(qxBillboardTest, LightSetsCarryTheLightFlagAndMoveTheirLights)
{
    auto set = qxMake<qxLightSet>();
    EXPECT_EQ(set->getFlags() & qxNode::HAS_LIGHT, qxNode::HAS_LIGHT);
    auto group = qxMake<qxGroup>();
    group->appendChild(set);
    // Appending the set raises the flag in its parent. The comparison is exact, so the group must
    // not pick up other flags.
    EXPECT_EQ(group->getFlags(), qxNode::HAS_LIGHT);
    auto light = qxMake<Attrs::qxLightAttr>();
    light->setPosition(qxVec3f(1, 0, 0));
    light->setDirection(qxVec3f(0, 0, -1));
    set->appendLight(light);
    qxMatrix44f m;
    m.makeScale(2, 2, 2);
    // Set after the scale, so it is not scaled itself: the position (1, 0, 0) becomes (2, 5, 0).
    // The direction takes the scale but is not brought back to unit length, hence -2.
    m.setTranslation(0, 5, 0);
    set->transform(m);
    expectNear(light->_position, qxVec3f(2, 5, 0), "position as a point");
    expectNear(light->_direction, qxVec3f(0, 0, -2), "direction without translation");
}

TEST_F(qxBillboardTest, CamerasClipPlanesAndSegments)
{
    auto camera = qxMake<qxCamera>();
    EXPECT_EQ(camera->_horizontalFieldOfView, 45.0f);
    EXPECT_FALSE(camera->isTransformable());
    // No expectation follows; both calls only have to return.
    camera->activate();
    camera->deactivate();

    auto clip = qxMake<qxClipPlaneSet>();
    clip->addClipPlane(2, Math::qxVec4f(0, 1, 0, -3));
    ASSERT_EQ(clip->getClipPlaneCount(), 1);
    // The unit number is stored with the plane and has nothing to do with its place in the list:
    // unit 2 sits at index 0.
    EXPECT_EQ(clip->getClipPlane(0)->_unitID, 2);
    EXPECT_EQ(clip->getClipPlane(0)->_plane, Math::qxVec4f(0, 1, 0, -3));
    // A count of 1 means that the set holds the sole reference, with none left over from creating
    // the plane.
    EXPECT_EQ(clip->getClipPlane(0)->getRefCount(), 1u);
    ASSERT_NE(clip->_clipPlaneAttrList, nullptr);
    EXPECT_EQ(clip->_clipPlaneAttrList->getCount(), 0);

    auto segment = qxMake<qxSegment>();
    EXPECT_FALSE(segment->isTransformable());
}
