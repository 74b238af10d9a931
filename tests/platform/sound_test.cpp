/*
 * Plays resource sounds and a beep and checks the counters they raise. The counters are shared by
 * the whole process and not reset here, so the tests read them first and compare differences.
 */
#include "platform/sound.h"

#include <gtest/gtest.h>

TEST(PlaySoundResource, CountsEachPlayByIdAndWritesTheLine)
{
    const int before = platform::soundResourcePlayCount();
    const int before209 = platform::soundResourcePlayCount(209);
    const int before7 = platform::soundResourcePlayCount(7);
    testing::internal::CaptureStdout();
    platform::playSoundResource(209);
    platform::playSoundResource(7);
    platform::playSoundResource(209);
    // A line is written for each play, repeats included, in the order of the calls.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PlaySoundResource:209\nPlaySoundResource:7\nPlaySoundResource:209\n");
    EXPECT_EQ(platform::soundResourcePlayCount(), before + 3);
    EXPECT_EQ(platform::soundResourcePlayCount(209), before209 + 2);
    EXPECT_EQ(platform::soundResourcePlayCount(7), before7 + 1);
    // This is the latest id and not a count, so it needs no earlier reading.
    EXPECT_EQ(platform::lastSoundResource(), 209u);
}

TEST(Beep, IsCountedApartFromSoundResources)
{
    const int beeps = platform::beepCount();
    const int plays = platform::soundResourcePlayCount();
    platform::beep();
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(platform::soundResourcePlayCount(), plays);
}
