// What the render pipeline and the extension library rely on of the engine's math library: row
// vectors, product order, inversion, projections and their parameters, colours and interpolation.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace korvanta::graphics
{

using Qon::Math::qxMatrix44f;
using Qon::Math::qxVec3f;
using Qon::Math::qxVec4f;

namespace
{
void expectNear(const qxVec3f& a, const qxVec3f& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
} // namespace

TEST(MathLibraryTest, PointsAreRowVectorsAndTheFirstFactorAppliesFirst)
{
    qxMatrix44f move;
    move.setTranslation(1, 0, 0);
    EXPECT_EQ(move(3, 0), 1.0f); // the translation is the fourth row
    qxMatrix44f turn;
    turn.makeRotationRadians(1.5707963f, qxVec3f(0, 0, 1));
    qxMatrix44f moveThenTurn;
    moveThenTurn.multiply(move, turn);
    qxVec3f p;
    p.transformPoint(qxVec3f(0, 0, 0), moveThenTurn);
    expectNear(p, qxVec3f(0, 1, 0)); // moved to (1, 0, 0), then turned a quarter
    // The one-operand product puts its operand in front: M becomes X M.
    qxMatrix44f m = turn;
    m.multiply(move);
    expectNear(
        [&]
        {
            qxVec3f q;
            q.transformPoint(qxVec3f(0, 0, 0), m);
            return q;
        }(),
        qxVec3f(0, 1, 0));
    // Directions ignore the translation; a 4-vector uses all four components.
    qxVec3f d;
    d.transformVector(qxVec3f(1, 0, 0), move);
    expectNear(d, qxVec3f(1, 0, 0));
    qxVec4f atInfinity;
    atInfinity.transformPoint(qxVec4f(1, 0, 0, 0), move);
    EXPECT_EQ(atInfinity, qxVec4f(1, 0, 0, 0));
}

TEST(MathLibraryTest, InversionFailsOnSingularMatricesAndLeavesTheResult)
{
    qxMatrix44f flat;
    flat.makeScale(1, 1, 0);
    qxMatrix44f result;
    result.setTranslation(7, 7, 7);
    qxMatrix44f before = result;
    EXPECT_EQ(result.invert(flat), Qon::kFailure);
    EXPECT_EQ(result, before);
    qxMatrix44f view;
    view.makeLookAt(qxVec3f(0, 0, 5), qxVec3f(0, 0, 0), qxVec3f(0, 1, 0));
    ASSERT_EQ(result.invert(view), Qon::kSuccess);
    // The inverse view's translation row is the eye; its third row points back from the target.
    expectNear(result.getTranslation(), qxVec3f(0, 0, 5));
    expectNear(qxVec3f(result(2, 0), result(2, 1), result(2, 2)), qxVec3f(0, 0, 1));
}

TEST(MathLibraryTest, ProjectionsGiveTheirParametersBack)
{
    qxMatrix44f perspective;
    perspective.makePerspectiveProjection(-0.5f, 0.5f, -0.25f, 0.25f, 1.0f, 100.0f);
    EXPECT_EQ(perspective(3, 3), 0.0f); // what tells a perspective projection from a parallel one
    float l, r, b, t, n, f;
    ASSERT_TRUE(perspective.getFrustumParameters(l, r, b, t, n, f));
    EXPECT_NEAR(l, -0.5f, 1e-5f);
    EXPECT_NEAR(t, 0.25f, 1e-5f);
    EXPECT_NEAR(n, 1.0f, 1e-4f);
    EXPECT_NEAR(f, 100.0f, 1e-1f);
    // The near plane lands on normalised depth -1, the far one on +1.
    qxVec4f clip;
    clip.transformPoint(qxVec4f(0, 0, -1, 1), perspective);
    EXPECT_NEAR(clip.z / clip.w, -1.0f, 1e-5f);
    clip.transformPoint(qxVec4f(0, 0, -100, 1), perspective);
    EXPECT_NEAR(clip.z / clip.w, 1.0f, 1e-4f);

    qxMatrix44f parallel;
    parallel.makeOrthographicProjection(-2, 2, -1, 1, 1, 10);
    EXPECT_EQ(parallel(3, 3), 1.0f);
    ASSERT_TRUE(parallel.getFrustumParameters(l, r, b, t, n, f));
    EXPECT_NEAR(r, 2.0f, 1e-5f);
    EXPECT_NEAR(n, 1.0f, 1e-5f);
    EXPECT_NEAR(f, 10.0f, 1e-4f);
    qxMatrix44f other;
    other.setTranslation(1, 2, 3);
    other(0, 3) = 1;
    EXPECT_FALSE(other.getFrustumParameters(l, r, b, t, n, f));
}

TEST(MathLibraryTest, ColoursPackRedInTheLowestByteAndInterpolate)
{
    qxVec4f colour(1, 0.5f, 0, 1);
    unsigned int packed = colour.packColor(1);
    EXPECT_EQ(packed & 0xFFu, 255u);
    EXPECT_EQ((packed >> 24) & 0xFFu, 255u);
    qxVec4f back;
    back.unpackColor(packed, 1);
    EXPECT_NEAR(back.y, 0.5f, 1.0f / 255);
    // lerp(t, a, b) = a + t (b - a): a at 0, b at 1.
    qxVec4f a(0, 1, 0, 1), b(1, 0, 0, 1), mixed;
    mixed.lerp(0, a, b);
    EXPECT_EQ(mixed, a);
    mixed.lerp(1, a, b);
    EXPECT_EQ(mixed, b);
    mixed.lerp(0.25f, a, b);
    EXPECT_FLOAT_EQ(mixed.x, 0.25f);
}

TEST(MathLibraryTest, RotationBetweenDirections)
{
    qxMatrix44f m;
    m.makeRotation(qxVec3f(1, 0, 0), qxVec3f(0, 0, 1));
    qxVec3f p;
    p.transformVector(qxVec3f(2, 0, 0), m);
    expectNear(p, qxVec3f(0, 0, 2));
}

} // namespace korvanta::graphics
