// What the scene graph relies on of the math library, checked where the graph depends on it.
#include <cmath>

#include "engine/math/qxMathList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxQuaternion.h"
#include "engine/math/qxVec.h"
#include "engine/math/qxVolume.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Math;

namespace
{
class qxMathInterfaceTest : public Sg::qxSgEngineTest
{
};
} // namespace

TEST_F(qxMathInterfaceTest, RowVectorsAndProductOrder)
{
    qxMatrix44f t;
    t.setTranslation(1, 2, 3);
    // The translation sits in the last row, elements 12 to 14, as row vectors require.
    EXPECT_EQ(t.m[12], 1.0f);
    EXPECT_EQ(t.m[14], 3.0f);
    qxMatrix44f s;
    s.makeScale(2, 2, 2);
    qxMatrix44f ts;
    ts.multiply(t, s); // t first, then s
    qxVec3f p;
    // The origin moves to (1, 2, 3) and is then doubled. In the other order it would stop at (1,
    // 2, 3).
    p.transformPoint(qxVec3f(0, 0, 0), ts);
    EXPECT_EQ(p, qxVec3f(2, 4, 6));
    p.transformPoint(qxVec3f(1, 0, 0), t);
    EXPECT_EQ(p, qxVec3f(2, 2, 3));
    qxVec3f v;
    // A direction ignores the translation, unlike the point above.
    v.transformVector(qxVec3f(1, 0, 0), t);
    EXPECT_EQ(v, qxVec3f(1, 0, 0));
    qxMatrix44f rows;
    rows.set(qxVec4f(1, 2, 3, 4), qxVec4f(5, 6, 7, 8), qxVec4f(9, 10, 11, 12), qxVec4f(13, 14, 15, 16));
    // Row first, then column: row 1, column 2 is element 6.
    EXPECT_EQ(rows(1, 2), 7.0f);
    EXPECT_EQ(rows.m[4 * 1 + 2], 7.0f);
}

TEST_F(qxMathInterfaceTest, FixedNumbersOfTheInterface)
{
    qxVec3f a(3, 4, 0);
    // Returns the length from before the change, here 5 for (3, 4, 0).
    EXPECT_EQ(a.normalize(), 5.0f);
    EXPECT_NEAR(a.length(), 1.0f, 1e-6f);
    // The angle is in radians and does not depend on the vectors' lengths.
    EXPECT_NEAR(qxVec3f(1, 0, 0).angle(qxVec3f(-2, 0, 0)), 3.14159265f, 1e-5f);

    qxMatrix44f degrees;
    degrees.makePerspectiveProjection(90.0f, 60.0f, 1.5f, 1.0f, 10.0f);
    qxMatrix44f radians;
    radians.makePerspectiveProjectionRadians(90.0f * 0.017453292f, 60.0f * 0.017453292f, 1.5f, 1.0f, 10.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(degrees.m[i], radians.m[i], 1e-6f * (1 + std::fabs(radians.m[i]))) << i;

    qxAABox box;
    // This call makes the box empty; isEmpty is the one that asks.
    box.empty();
    EXPECT_TRUE(box.isEmpty());

    Qon::qxSmartPointer<qxMatrix44fList> list;
    list.adopt(qxMatrix44fList::_instantiateFromPool(nullptr));
    list->setCount(3);
    ASSERT_EQ(list->getCount(), 3);
    // Elements added by setCount start as the identity.
    EXPECT_EQ(list->get(2), qxMatrix44f::identityMatrix);
}
