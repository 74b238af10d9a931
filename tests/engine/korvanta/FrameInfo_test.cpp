/*
 * Checks the starting values of a FrameInfo and the rule for its visible bounds. Bounds read back
 * exactly as they were set, while the returned flag depends on the x coordinates alone, and
 * invalidating works by rewriting those.
 */
#include "engine/korvanta/FrameInfo.h"

#include <gtest/gtest.h>

namespace Qon::korvanta
{

using Math::qxVec3f;

TEST(FrameInfoTest, StartsEmptyWithUnitPixelScale)
{
    FrameInfo frame;
    EXPECT_EQ(frame.model_, nullptr);
    EXPECT_EQ(frame.rendering_options_, nullptr);
    EXPECT_EQ(frame.frame_number_, 0);
    EXPECT_EQ(frame.lod_flags_, 0u);
    EXPECT_EQ(frame.view_parameter_, 0.0f);
    EXPECT_EQ(frame.pixel_size_scale_, 1.0f);
}

TEST(FrameInfoTest, VisibleBoundsAreValidWhenMaximumXReachesMinimumX)
{
    struct Case
    {
        qxVec3f min, max;
        bool valid;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 1, 1}, true},
        {{2, 5, 5}, {2, -5, -5}, true}, // equal x: valid, whatever y and z do
        {{3, 0, 0}, {2, 9, 9}, false},
    };
    for (const Case& c : cases)
    {
        // A new frame for each case, so no bounds carry over from the one before.
        FrameInfo frame;
        frame.SetModelVisibleBounds(c.min, c.max);
        qxVec3f min, max;
        EXPECT_EQ(frame.GetModelVisibleBounds(&min, &max), c.valid);
        // Rejected bounds are still handed out: the third case returns false, yet min is (3, 0, 0)
        // and max is (2, 9, 9).
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        // Outputs not asked for are skipped.
        EXPECT_EQ(frame.GetModelVisibleBounds(nullptr, &max), c.valid);
        EXPECT_EQ(frame.GetModelVisibleBounds(&min, nullptr), c.valid);
        EXPECT_EQ(frame.GetModelVisibleBounds(nullptr, nullptr), c.valid);
    }

    FrameInfo frame;
    frame.SetModelVisibleBounds(qxVec3f(0, 1, 2), qxVec3f(4, 5, 6));
    // Minimum x goes from 0 to 1 and maximum x from 4 to -1, so the maximum no longer reaches the
    // minimum.
    frame.InvalidateModelVisibleBounds();
    qxVec3f min, max;
    EXPECT_FALSE(frame.GetModelVisibleBounds(&min, &max));
    // Only the x coordinates change.
    EXPECT_EQ(min, qxVec3f(1, 1, 2));
    EXPECT_EQ(max, qxVec3f(-1, 5, 6));
}

} // namespace Qon::korvanta
