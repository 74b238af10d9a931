/*
 * Checks what calls about the globe viewer answer when none is there: false, 0, 0.0 or a null
 * pointer, but 100 for streaming progress.
 */
#include "app/documents/orvinia.h"

#include <gtest/gtest.h>

namespace
{

TEST(OrviniaTest, AnAbsentGlobeViewerAnswersByTheFailureRules)
{
    EXPECT_FALSE(IsOrviniaRunning());
    EXPECT_FALSE(IsOrviniaInstalled());
    // The second call must answer like the first.
    EXPECT_FALSE(IsOrviniaInstalled());
    EXPECT_EQ(GetOrviniaVersion(), 0);
    EXPECT_EQ(GetOrviniaVersion(), 0);
    EXPECT_EQ(LoadOrviniaScript(), nullptr);
    EXPECT_EQ(CallOrviniaHandler(nullptr, "StageCamera", nullptr), nullptr);

    // A start value other than 0 shows that the failed call leaves its out parameter unwritten.
    double distance = 7.0;
    EXPECT_FALSE(OrviniaGetViewInfoDistance(&distance));
    EXPECT_EQ(distance, 7.0);
    EXPECT_FALSE(OrviniaGetViewInfoDistance(nullptr));
    EXPECT_EQ(OrviniaStageCamera(), 0.0);
    EXPECT_EQ(OrviniaGetStreamingProgress(), 100.0);
    EXPECT_EQ(OrviniaSaveScreenShot("/tmp/shot.png"), nullptr);
    double x = 1.0, y = 2.0, z = 3.0;
    OrviniaMapScreenPointToTerrain(10.0, 20.0, &x, &y, &z);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 2.0);
    EXPECT_EQ(z, 3.0);
    EXPECT_EQ(DescriptorItemAsDouble(nullptr, 1), 0.0);
}

} // namespace
