#include "platform/application/sound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

TEST(PlaySoundResource, CountsEachPlayByIdAndWritesTheLine)
{
    const int before = platform::soundResourcePlayCount();
    const int before209 = platform::soundResourcePlayCount(209);
    const int before7 = platform::soundResourcePlayCount(7);
    testing::internal::CaptureStdout();
    platform::playSoundResource(209);
    platform::playSoundResource(7);
    platform::playSoundResource(209);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PlaySoundResource:209\nPlaySoundResource:7\nPlaySoundResource:209\n");
    EXPECT_EQ(platform::soundResourcePlayCount(), before + 3);
    EXPECT_EQ(platform::soundResourcePlayCount(209), before209 + 2);
    EXPECT_EQ(platform::soundResourcePlayCount(7), before7 + 1);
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

TEST(PlaySoundFile, GoesToTheSoundHookAndIsCountedWithoutOne)
{
    const int before = platform::soundFilePlayCount();
    std::vector<std::filesystem::path> played;
    auto previous =
        platform::setSoundFileHook([&](const std::filesystem::path& file) { played.push_back(file); });
    testing::internal::CaptureStdout();
    platform::playSoundFile("/sounds/done.aiff");
    platform::setSoundFileHook(nullptr);
    platform::playSoundFile("/sounds/unheard.aiff");
    // Files are never announced on the standard output as resources are.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(played, std::vector<std::filesystem::path>{"/sounds/done.aiff"});
    EXPECT_EQ(platform::soundFilePlayCount(), before + 2);
    platform::setSoundFileHook(previous);
}

TEST(PlayNamedSound, IsRecordedInOrderAndGoesToTheHookButAnEmptyNameIsNoSound)
{
    platform::clearPlayedNamedSounds();
    std::vector<std::string> heard;
    auto previous = platform::setNamedSoundHook([&](const std::string& name) { heard.push_back(name); });
    testing::internal::CaptureStdout();
    platform::playNamedSound("Pop");
    platform::playNamedSound("");
    platform::setNamedSoundHook(nullptr);
    platform::playNamedSound("Tink");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(heard, std::vector<std::string>{"Pop"});
    EXPECT_EQ(platform::playedNamedSounds(), (std::vector<std::string>{"Pop", "Tink"}));
    platform::clearPlayedNamedSounds();
    EXPECT_TRUE(platform::playedNamedSounds().empty());
    platform::setNamedSoundHook(previous);
}
