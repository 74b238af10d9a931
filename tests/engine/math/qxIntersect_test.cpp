/*
 * Tests the ray and triangle intersection, which returns the ray parameter t of the hit, or a
 * negative number for a miss, and fills in the hit point and the normal. A table of rays against
 * one flat triangle covers the side selection, the borders and the ray length. A tilted triangle
 * is then compared with a solution worked out in double precision, and the last test covers input
 * that has no answer.
 */
#include "engine/math/qxIntersect.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qon::Math;

namespace
{

// The triangle (0, 0, 0), (2, 0, 0), (0, 2, 0) in the plane z = 0, counter-clockwise seen from +z.
const qxVec3f kA(0, 0, 0), kB(2, 0, 0), kC(0, 2, 0);

} // namespace

TEST(qxIntersectTest, RayAgainstTriangle)
{
    struct Case
    {
        const char* what;
        qxRay ray;
        qxRay::ISET_SIDES sides;
        bool hit;
    };
    // t counts direction lengths, and so does the ray's length limit. From z = 3 with direction
    // (0, 0, -2) the plane is reached at t = 1.5, inside the limit of 1.6, though the distance is
    // 3. The slanted ray reaches the plane at t = 4 in (0.5, 1, 0), inside since 0.5 + 1 < 2.
    const Case cases[] = {
        {"front, straight down", {{0.5f, 0.5f, 3}, {0, 0, -1}, 100}, qxRay::ISET_FRONT, true},
        {"front, slanted", {{-1, -1, 4}, {0.375f, 0.5f, -1}, 100}, qxRay::ISET_FRONT_AND_BACK, true},
        {"front seen from below", {{0.5f, 0.5f, -3}, {0, 0, 1}, 100}, qxRay::ISET_FRONT, false},
        {"back side allowed", {{0.5f, 0.5f, -3}, {0, 0, 1}, 100}, qxRay::ISET_BACK, true},
        {"both sides from below", {{0.5f, 0.5f, -3}, {0, 0, 1}, 100}, qxRay::ISET_FRONT_AND_BACK, true},
        {"back side only, ray hits the front", {{0.5f, 0.5f, 3}, {0, 0, -1}, 100}, qxRay::ISET_BACK, false},
        {"outside the hypotenuse", {{1.5f, 1.5f, 3}, {0, 0, -1}, 100}, qxRay::ISET_FRONT, false},
        {"on an edge", {{1, 0, 3}, {0, 0, -1}, 100}, qxRay::ISET_FRONT, true},
        {"on a corner", {{0, 2, 3}, {0, 0, -1}, 100}, qxRay::ISET_FRONT, true},
        {"plane behind the origin", {{0.5f, 0.5f, 3}, {0, 0, 1}, 100}, qxRay::ISET_FRONT_AND_BACK, false},
        {"beyond the ray's length", {{0.5f, 0.5f, 3}, {0, 0, -1}, 2.9f}, qxRay::ISET_FRONT, false},
        {"length in units of the direction", {{0.5f, 0.5f, 3}, {0, 0, -2}, 1.6f}, qxRay::ISET_FRONT, true},
        {"parallel to the plane", {{-1, 0.5f, 0}, {1, 0, 0}, 100}, qxRay::ISET_FRONT_AND_BACK, false},
    };
    for (const auto& c : cases)
    {
        // The sevens show that a miss leaves the point alone. The normal is not compared after a
        // miss, so nothing is promised about it here.
        qxVec3f point(7, 7, 7), normal(7, 7, 7);
        float t = qxIntersect::intersectRay(&c.ray, kA, kB, kC, point, normal, c.sides);
        if (!c.hit)
        {
            EXPECT_LT(t, 0) << c.what;
            EXPECT_EQ(point, qxVec3f(7, 7, 7)) << c.what;
            continue;
        }
        // The plane z = 0 is reached at t = -oz / dz; the point is o + t d.
        double expectedT = -double(c.ray._origin.z) / c.ray._direction.z;
        // The division above is defined for each hit case, because the one ray with a zero z
        // direction is a miss and has already left the loop.
        EXPECT_NEAR(t, expectedT, 1e-5) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(point[i], c.ray._origin[i] + expectedT * c.ray._direction[i], 1e-5) << c.what;
        // The normal follows the corner order and has unit length. It stays (0, 0, 1) for hits
        // from below too, so it is not turned towards the ray.
        EXPECT_EQ(normal, qxVec3f(0, 0, 1)) << c.what;
    }
}

TEST(qxIntersectTest, GeneralTriangleAgainstBarycentricSolution)
{
    const qxVec3f a(1, 2, 3), b(4, -1, 2), c(0, 1, 7);
    // Aimed at 0.5 a + 0.25 b + 0.25 c = (1.5, 1, 3.75), two direction lengths away.
    const qxRay ray(qxVec3f(0.5f, -0.5f, 2.5f), qxVec3f(0.5f, 0.75f, 0.625f), 100);
    qxVec3f point, normal;
    float t = qxIntersect::intersectRay(&ray, a, b, c, point, normal, qxRay::ISET_FRONT_AND_BACK);
    // Independent solution: n = (b - a) x (c - a), t = n . (a - o) / n . d, then the hit's barycentric
    // coordinates must lie in the triangle.
    double e1[3] = {3, -3, -1}, e2[3] = {-1, -1, 4};
    // Gives n = (-13, -11, -6). With a - o = (0.5, 2.5, 0.5) the two dot products are -37 and
    // -18.5, hence t = 2, and o + 2 d = (1.5, 1, 3.75) is the point aimed at.
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    double ao[3] = {1 - 0.5, 2 + 0.5, 3 - 2.5}, d[3] = {0.5, 0.75, 0.625};
    double expectedT =
        (n[0] * ao[0] + n[1] * ao[1] + n[2] * ao[2]) / (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]);
    double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    ASSERT_GE(t, 0);
    EXPECT_NEAR(expectedT, 2, 1e-12);
    EXPECT_NEAR(t, expectedT, 1e-5);
    double p[3] = {0.5 + expectedT * 0.5, -0.5 + expectedT * 0.75, 2.5 + expectedT * 0.625};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(point[i], p[i], 1e-4);
        // n is not of unit length, so it is divided by its length before it is compared with the
        // returned normal.
        EXPECT_NEAR(normal[i], n[i] / nl, 1e-5);
    }
}

TEST(qxIntersectTest, DegenerateTriangleAndNullRayMiss)
{
    qxVec3f point, normal;
    const qxRay down(qxVec3f(0.5f, 0, 3), qxVec3f(0, 0, -1), 100);
    // The three corners lie on the x axis, so the edges' cross product is zero and there is no
    // plane to hit, even though the ray passes through the line at (0.5, 0, 0).
    EXPECT_LT(qxIntersect::intersectRay(&down, qxVec3f(0, 0, 0), qxVec3f(1, 0, 0), qxVec3f(2, 0, 0), point,
                                        normal, qxRay::ISET_FRONT_AND_BACK),
              0);
    // A null ray is an ordinary miss with a negative result, so callers need no separate error
    // path.
    EXPECT_LT(qxIntersect::intersectRay(nullptr, kA, kB, kC, point, normal, qxRay::ISET_FRONT_AND_BACK), 0);
}
