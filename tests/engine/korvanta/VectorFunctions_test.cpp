/*
 * Checks the free vector and matrix functions on small inputs whose results can be worked out by
 * hand. The cases concentrate on ties, near-zero lengths, and axes or normals that are not of unit
 * length. Matrices act on row vectors, so a translation stands in the fourth row.
 */
#include "engine/korvanta/VectorFunctions.h"

#include <cmath>

#include <gtest/gtest.h>

namespace Qon::korvanta
{

using Math::qxMatrix44f;
using Math::qxVec3f;

namespace
{
void expectNear(const qxVec3f& a, const qxVec3f& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
} // namespace

TEST(VectorFunctionsTest, DominantIndexGivesTiesToTheLaterComponent)
{
    struct Case
    {
        qxVec3f v;
        int index;
    };
    // Components compare by magnitude: (2, -4, 1) gives 1. Equal magnitudes go to the later index,
    // so (1, 1, 0) gives 1, (0, 1, -1) gives 2 and the zero vector gives 2.
    const Case cases[] = {
        {{1, 1, 0}, 1},  {{1, 0, 1}, 2}, {{0, 0, 0}, 2},  {{-3, 2, 1}, 0},
        {{0, -5, 4}, 1}, {{2, 2, 2}, 2}, {{0, 1, -1}, 2}, {{2, -4, 1}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDominantIndex(c.v), c.index) << c.v.x << " " << c.v.y << " " << c.v.z;
    EXPECT_EQ(GetDominantIndex(Math::qxVec3d(0.5, -1, 0.25)), 1);
}

TEST(VectorFunctionsTest, ZeroAndCoincidentVectors)
{
    EXPECT_TRUE(ZeroVector(qxVec3f(0, 0, 0)));
    EXPECT_TRUE(ZeroVector(qxVec3f(1e-7f, 0, 0)));
    // The cut-off lies between lengths 1e-7 and 2e-6.
    EXPECT_FALSE(ZeroVector(qxVec3f(2e-6f, 0, 0)));
    // Opposite directions count as coincident, and so does a zero vector paired with another.
    EXPECT_TRUE(CoincidentVectors(qxVec3f(1, 2, 3), qxVec3f(-2, -4, -6)));
    EXPECT_TRUE(CoincidentVectors(qxVec3f(1, 2, 3), qxVec3f(0, 0, 0)));
    EXPECT_FALSE(CoincidentVectors(qxVec3f(1, 0, 0), qxVec3f(0, 1, 0)));
    expectNear(ProjectVectorOnPlane(qxVec3f(1, 2, 3), qxVec3f(0, 0, 1)), qxVec3f(1, 2, 0));
    // A normal of length 2 scales the result by 4.
    expectNear(ProjectVectorOnPlane(qxVec3f(1, 2, 3), qxVec3f(0, 0, 2)), qxVec3f(4, 8, 0));
}

TEST(VectorFunctionsTest, RowsOfAViewMatrix)
{
    qxMatrix44f view;
    view.makeLookAt(qxVec3f(0, 0, 5), qxVec3f(0, 0, 0), qxVec3f(0, 1, 0));
    // The third row of a look-at matrix is the eye's z axis in world space: the eye looks against it.
    qxMatrix44f scaled;
    // Axis rows of length 2, 3 and 4 show that the directions come back normalised, while the
    // origin (7, 8, 9) comes back as it is.
    scaled.set(Math::qxVec4f(2, 0, 0, 0), Math::qxVec4f(0, 3, 0, 0), Math::qxVec4f(0, 0, 4, 0),
               Math::qxVec4f(7, 8, 9, 1));
    expectNear(ViewDirectionInWorldSpace(scaled), qxVec3f(0, 0, -1));
    expectNear(ModelSpaceAxisInEyeSpace(Y_AXIS, scaled), qxVec3f(0, 1, 0));
    expectNear(ModelSpaceOriginInEyeSpace(scaled), qxVec3f(7, 8, 9));
    expectNear(ModelSpaceOriginInEyeSpace(view), qxVec3f(0, 0, -5));
}

TEST(VectorFunctionsTest, RotationsTurnAboutTheGivenOrigin)
{
    // A quarter turn about z through (1, 0, 0) takes (2, 0, 0) to (1, 1, 0).
    qxMatrix44f m = MakeRotationMatrixByAngle(1.5707963f, qxVec3f(0, 0, 1), qxVec3f(1, 0, 0));
    qxVec3f p;
    p.transformPoint(qxVec3f(2, 0, 0), m);
    expectNear(p, qxVec3f(1, 1, 0));
    // The centre of the turn must stay where it is.
    p.transformPoint(qxVec3f(1, 0, 0), m);
    expectNear(p, qxVec3f(1, 0, 0));
    // Turns the first axis onto the second about the point (0, 0, 3), so (1, 0, 3) goes to (0, 1,
    // 3).
    qxMatrix44f axes = MakeRotationMatrixByAxes(qxVec3f(1, 0, 0), qxVec3f(0, 1, 0), qxVec3f(0, 0, 3));
    p.transformPoint(qxVec3f(1, 0, 3), axes);
    expectNear(p, qxVec3f(0, 1, 3));

    // An origin whose squared length lies below the tolerance leaves the matrix as it was.
    qxMatrix44f turn;
    turn.makeRotationRadians(0.5f, qxVec3f(0, 0, 1));
    qxMatrix44f same = turn;
    SetRotationAboutLocalOrigin(qxVec3f(1e-7f, 0, 0), same);
    EXPECT_EQ(same, turn);
    // 1e-5 squared is 1e-10 and 1e-7 squared is 1e-14; the tolerance lies between them. The
    // comparison is exact, so even a tiny translation shows.
    SetRotationAboutLocalOrigin(qxVec3f(1e-5f, 0, 0), same);
    EXPECT_NE(same, turn);
}

} // namespace Qon::korvanta
