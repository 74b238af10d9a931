/*
 * These tests check what the sound functions leave behind: counts, lines on the standard output,
 * recorded names, and the files handed to a hook or a sink. The counters, the name record, the
 * hooks, the sink, the bundle's resource path and the environment are shared by the whole process.
 * A test therefore compares a counter with its earlier value, or clears the record first, and puts
 * back whatever it replaced. The fixture does the same for the tests that look up real files in
 * folders.
 */
#include "platform/application/sound.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/bundle.h"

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
    // Counters are never reset here, so only the difference counts: 209, 7, 209 add three plays in
    // all, two of them for 209 and one for 7.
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
    // The lambda holds a reference to the local vector, so it must be taken out before the test
    // returns.
    auto previous =
        platform::setSoundFileHook([&](const std::filesystem::path& file) { played.push_back(file); });
    testing::internal::CaptureStdout();
    platform::playSoundFile("/sounds/done.aiff");
    platform::setSoundFileHook(nullptr);
    platform::playSoundFile("/sounds/unheard.aiff");
    // Files are never announced on the standard output as resources are.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(played, std::vector<std::filesystem::path>{"/sounds/done.aiff"});
    // The hook saw one file, yet both plays count.
    EXPECT_EQ(platform::soundFilePlayCount(), before + 2);
    platform::setSoundFileHook(previous);
}

TEST(PlayNamedSound, IsRecordedInOrderAndGoesToTheHookButAnEmptyNameIsNoSound)
{
    // The record may hold names from earlier tests, and the comparison below is with the whole
    // list.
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
    // Tink is recorded though no hook was set by then; the empty name is in neither list.
    EXPECT_EQ(platform::playedNamedSounds(), (std::vector<std::string>{"Pop", "Tink"}));
    platform::clearPlayedNamedSounds();
    EXPECT_TRUE(platform::playedNamedSounds().empty());
    platform::setNamedSoundHook(previous);
}

namespace
{

namespace fs = std::filesystem;

// Sound folders of the test's own: the user's, the application's resources and one system folder,
// with a recording sink in place of the system's sound server.
class SoundFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folders.
        m_dir = fs::temp_directory_path() / ("kv_sound_folders_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        Keep("XDG_DATA_HOME", (m_dir / "user").string());
        Keep("XDG_DATA_DIRS", (m_dir / "system").string());
        m_resources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(m_dir / "resources");
        m_previous = platform::setSoundSink(m_sink);
    }
    void TearDown() override
    {
        // Shared state goes back before the folders it pointed to are deleted.
        platform::setSoundSink(m_previous);
        platform::Bundle::main().setResourcePath(m_resources);
        for (const auto& [name, value] : m_saved)
        {
            // No value means the variable was not set, which differs from set but empty, so it is
            // removed again.
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        fs::remove_all(m_dir);
    }
    // Call this once per name in a test. TearDown restores in the order saved, so a second entry
    // for a name would put the test's own value back last.
    void Keep(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    fs::path Make(const fs::path& relative)
    {
        const fs::path file = m_dir / relative;
        fs::create_directories(file.parent_path());
        // Four bytes are no playable sound; these tests compare paths only.
        std::ofstream(file, std::ios::binary) << "RIFF";
        return file;
    }
    const std::vector<fs::path>& Heard() const { return m_sink->played(); }

    fs::path m_dir;
    fs::path m_resources;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    std::shared_ptr<platform::RecordingSoundSink> m_sink = std::make_shared<platform::RecordingSoundSink>();
    std::shared_ptr<platform::SoundSink> m_previous;
};

} // namespace

TEST_F(SoundFoldersTest, TheBeepPlaysTheBellTheUsersFirstThenTheApplicationsThenTheSystems)
{
    // No bell anywhere: counted, silent.
    const int beeps = platform::beepCount();
    platform::beep();
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_TRUE(Heard().empty());

    const fs::path system = Make("system/sounds/freedesktop/stereo/bell.oga");
    platform::beep();
    const fs::path resource = Make("resources/Sounds/bell.wav");
    platform::beep();
    const fs::path user = Make("user/sounds/bell.wav");
    platform::beep();
    // The list grows by one with each beep that finds a bell. Each file was added after the
    // previous beep, so the order also shows that the lookup is repeated every time.
    EXPECT_EQ(Heard(), (std::vector<fs::path>{system, resource, user}));
}

TEST_F(SoundFoldersTest, ANamedSoundPlaysItsFileAndANameThatLeavesTheFoldersPlaysNothing)
{
    const fs::path tink = Make("user/sounds/Tink.wav");
    Make("user/Secret.wav");
    Make("user/sounds/.hidden.wav");
    platform::clearPlayedNamedSounds();
    // Only Tink resolves. "../Secret" would reach user/Secret.wav from user/sounds, and ".hidden"
    // and "Tink.wav" match existing files, yet none of them plays.
    for (const char* name : {"Tink", "Nowhere", "../Secret", ".hidden", "sounds/Tink", "Tink.wav"})
        platform::playNamedSound(name);
    EXPECT_EQ(Heard(), std::vector<fs::path>{tink});
    // Asked for, heard or not.
    EXPECT_EQ(platform::playedNamedSounds().size(), 6u);
    EXPECT_TRUE(platform::soundFileForName("").empty());
    platform::clearPlayedNamedSounds();
}

TEST_F(SoundFoldersTest, ASoundFileGoesToTheSinkAsItIs)
{
    platform::playSoundFile("/sounds/done.wav");
    // The test creates no such file; the path arrives unchanged, without a folder lookup.
    EXPECT_EQ(Heard(), std::vector<fs::path>{"/sounds/done.wav"});
}
