/*
 * Checks the time functions against the host's clock, then under a VirtualClockScope, which
 * replaces the clock they read until it ends. Scopes nest, and ending one restores the clock
 * before it.
 */
#include "platform/base/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{

TEST(ClockTest, SystemClockFollowsTheHost)
{
    const double before = static_cast<double>(std::time(nullptr));
    const double wall = platform::wallTime();
    EXPECT_GE(wall, before - 1.0);
    // std::time drops the fraction, so wall may already be almost 1.0 ahead; the rest allows for
    // delay.
    EXPECT_LE(wall, before + 2.0);
    EXPECT_NEAR(static_cast<double>(platform::currentTime()), wall, 1.0);
    const double m1 = platform::monotonicTime();
    const double m2 = platform::monotonicTime();
    EXPECT_LE(m1, m2);
}

TEST(ClockTest, VirtualClockMovesOnlyWhenAdvanced)
{
    platform::Clock* pSystem = &platform::currentClock();
    {
        // 1000.5 and 2.25 are exact in binary, so EXPECT_EQ can compare their sums.
        platform::VirtualClockScope scope(1000.5);
        EXPECT_EQ(platform::wallTime(), 1000.5);
        EXPECT_EQ(platform::currentTime(), 1000);
        EXPECT_EQ(platform::monotonicTime(), 0.0);
        scope.clock().advance(2.25);
        EXPECT_EQ(platform::wallTime(), 1002.75);
        EXPECT_EQ(platform::monotonicTime(), 2.25);
        // Time never runs backwards through advance; the wall time alone may be set.
        scope.clock().advance(-5.0);
        EXPECT_EQ(platform::monotonicTime(), 2.25);
        scope.clock().setWallTime(10.0);
        EXPECT_EQ(platform::wallTime(), 10.0);
        EXPECT_EQ(platform::monotonicTime(), 2.25);
        {
            platform::VirtualClockScope inner;
            EXPECT_EQ(platform::wallTime(), platform::VirtualClock::kDefaultWallTime);
        }
        EXPECT_EQ(platform::wallTime(), 10.0);
    }
    // Compared by address: the same clock object must be back.
    EXPECT_EQ(&platform::currentClock(), pSystem);
}

} // namespace
