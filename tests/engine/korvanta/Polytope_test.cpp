/*
 * Checks how a Polytope, a list of planes, sorts homogeneous points into inside and outside and
 * cuts segments. A point's distance to a plane is ax + by + cz + dw, and its sign bit decides the
 * side. ClipLine turns the distances of both ends into a status and the parameters where the
 * inside part starts and stops. The results go into the caller's variables, so the tests preset
 * them to see what was written.
 */
#include "engine/korvanta/Polytope.h"

#include <cmath>

#include <gtest/gtest.h>

namespace Qon::korvanta
{

using Math::qxVec4f;
using Result = Polytope::LineClippingResult;

namespace
{
// The clip-space sides x >= -w, x <= w, y >= -w, y <= w.
Polytope sides()
{
    // Each row is a, b, c, d. The second gives w - x, which is not negative exactly where x <= w.
    return Polytope({{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}});
}
} // namespace

TEST(PolytopeTest, ClipLineTable)
{
    struct Case
    {
        const char* what;
        qxVec4f p0, p1;
        int status;
        float enter, leave;
    };
    const Case cases[] = {
        // Both ends inside: the parameters keep what the caller put there.
        {"inside", {0, 0, 0, 1}, {0.5f, -0.5f, 0, 1}, Result::kInside, 7, 8},
        {"both behind one plane", {2, 0, 0, 1}, {3, 0.5f, 0, 1}, Result::kOutside, 7, 8},
        {"leaving", {0, 0, 0, 1}, {2, 0, 0, 1}, Result::kClipped, 0, 0.5f},
        {"entering", {-3, 0, 0, 1}, {0, 0, 0, 1}, Result::kClipped, 2.0f / 3, 1},
        {"across both sides", {-2, 0, 0, 1}, {2, 0, 0, 1}, Result::kClipped, 0.25f, 0.75f},
        {"past a corner", {0, 3, 0, 1}, {3, 0, 0, 1}, Result::kOutside, 2.0f / 3, 1.0f / 3},
    };
    Polytope clip = sides();
    for (const Case& c : cases)
    {
        // 7 and 8 cannot be parameters of a segment, which run from 0 to 1, so they show that
        // nothing was written.
        Result r{-1, 7, 8};
        clip.ClipLine(c.p0, c.p1, r);
        EXPECT_EQ(r.status, c.status) << c.what;
        // Skips the parameters of a segment that is outside one plane altogether. "past a corner"
        // is outside too but is compared: it enters y <= w at 2/3 and has left x <= w at 1/3, and
        // entering after leaving means that no part is inside.
        if (c.status != Result::kOutside || c.enter != 7)
        {
            EXPECT_NEAR(r.t_enter, c.enter, 1e-6f) << c.what;
            EXPECT_NEAR(r.t_leave, c.leave, 1e-6f) << c.what;
        }
    }
}

TEST(PolytopeTest, NegativeZeroCountsAsOutside)
{
    Polytope one({{1, 0, 0, 0}}); // x >= 0
    std::vector<float> distances;
    unsigned int outcode = 0;
    // Every term negative zero: so is the distance.
    const qxVec4f negativeZero(-0.0f, -0.0f, -0.0f, -0.0f);
    // Returns the number of planes tested; plane 0 sets bit 0 of the outcode.
    EXPECT_EQ(one.CalculateBoundaryCoordinates(negativeZero, distances, outcode), 1);
    EXPECT_TRUE(std::signbit(distances[0]));
    EXPECT_EQ(outcode, 1u);
    outcode = 0;
    one.CalculateBoundaryCoordinates(qxVec4f(0.0f, 0, 0, 0), distances, outcode);
    EXPECT_EQ(outcode, 0u);
    // A segment from negative zero outwards lies behind the plane; inwards it is clipped at 0.
    Result r{-1, 7, 8};
    one.ClipLine(negativeZero, qxVec4f(-1, 0, 0, 1), r);
    EXPECT_EQ(r.status, Result::kOutside);
    one.ClipLine(negativeZero, qxVec4f(1, 0, 0, 1), r);
    EXPECT_EQ(r.status, Result::kClipped);
    EXPECT_EQ(r.t_enter, 0.0f);
    EXPECT_EQ(r.t_leave, 1.0f);
}

TEST(PolytopeTest, EmptyPolytopeLeavesTheResultAlone)
{
    Polytope none;
    Result r{5, 6, 7};
    none.ClipLine(qxVec4f(0, 0, 0, 1), qxVec4f(1, 1, 1, 1), r);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.t_enter, 6.0f);
    EXPECT_EQ(r.t_leave, 7.0f);
    std::vector<float> distances{1, 2};
    unsigned int outcode = 9;
    EXPECT_EQ(none.CalculateBoundaryCoordinates(qxVec4f(0, 0, 0, 1), distances, outcode), 0);
    EXPECT_EQ(outcode, 9u);
}

TEST(PolytopeTest, PlanesPastTheOutcodeWordAreDropped)
{
    // Each plane needs its own bit in the outcode, so a longer list is cut to kMaxPlanes and not
    // refused.
    std::vector<Polytope::Plane> planes(40, Polytope::Plane{1, 0, 0, 1});
    Polytope many(planes);
    EXPECT_EQ((int)many.GetPlanes().size(), Polytope::kMaxPlanes);
}

} // namespace Qon::korvanta
