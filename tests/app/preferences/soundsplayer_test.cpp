/*
 * Follows a tool's sound from Sounds.plist in the user folder to the list of names played.
 * Creating the player reads the file, and from then on each tool pushed on the current tool
 * manager reaches the player, which looks up the name by command id. The file therefore has to be
 * written before the player is created, and a changed file needs the players released first. The
 * played names, the current tool manager and the notification centers are shared by the whole
 * process, so the fixture resets what it touches and observer counts are compared with an earlier
 * count.
 */
#include "app/preferences/soundsplayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/application/application.h"
#include "platform/application/sound.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "tests/support/supportfolders_helpers.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/tool.h"
#include "view/toolmanager.h"

namespace fs = std::filesystem;

namespace
{

constexpr UINT kOrbit = 10508;
constexpr UINT kMeasure = 21024;
constexpr UINT kLine = 21020;

std::string SoundsFile(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

std::string Dictionary(const std::string& entries)
{
    return SoundsFile("<dict>" + entries + "</dict>");
}

// The support folders are redirected to a folder named after the process, so the user's own
// Sounds.plist is neither read nor changed.
class SoundsPlayerTest : public ::testing::Test
{
protected:
    SoundsPlayerTest() : m_folders(fs::temp_directory_path() / ("kv_sounds_" + std::to_string(::getpid()))) {}
    void SetUp() override
    {
        // Names left by an earlier test would otherwise show up in the comparisons with whole
        // lists.
        platform::clearPlayedNamedSounds();
        CToolManager::SetCurrent(&m_tools);
    }
    void TearDown() override
    {
        // Releases the players while the folders and the tool manager still exist. The current
        // manager is reset next, as m_tools goes with the fixture and the pointer would outlive
        // it.
        ReleaseSoundsPlayers();
        CToolManager::SetCurrent(nullptr);
        platform::clearPlayedNamedSounds();
    }
    void WriteSounds(const std::string& text)
    {
        kvtest::WriteTextFile(m_folders.UserFolder() / "Sounds.plist", text);
    }
    // Chooses the tool in the current document, as the tool palette does.
    void Choose(UINT id) { m_tools.PushTool(new CTool(), id, true); }
    // Lists the names asked for, whether or not a sound file was found for them.
    static const std::vector<std::string>& Played() { return platform::playedNamedSounds(); }

    kvtest::SupportFoldersScope m_folders;
    CToolManager m_tools;
};

} // namespace

TEST_F(SoundsPlayerTest, AFileWithOnlyTheOrbitToolSoundsForThatToolAlone)
{
    WriteSounds(
        Dictionary("<key>OrbitTool</key><string>Pop</string><key>NoSuchTool</key><string>Tink</string>"));
    CreateSoundsPlayer();
    ASSERT_NE(ApplicationSoundsPlayer(), nullptr);
    // The silent tool comes first, to show that a player with a map still plays nothing for a tool
    // without a name.
    Choose(kLine);
    EXPECT_TRUE(Played().empty());
    Choose(kOrbit);
    EXPECT_EQ(Played(), std::vector<std::string>{"Pop"});
    Choose(kMeasure);
    Choose(21022);
    // Still the single "Pop": the two later tools neither add a name nor repeat the last one.
    EXPECT_EQ(Played(), std::vector<std::string>{"Pop"});
    // Made once: a second call keeps the same player.
    SoundsPlayer* pFirst = ApplicationSoundsPlayer();
    CreateSoundsPlayer();
    EXPECT_EQ(ApplicationSoundsPlayer(), pFirst);
}

TEST_F(SoundsPlayerTest, EmptyNamesMisspeltKeysAndNoToolAreSilent)
{
    // The tape measure's key is "MeasuerTool": the correct spelling names nothing.
    WriteSounds(Dictionary("<key>LineTool</key><string></string><key>MeasureTool</key><string>Pop</string>"));
    CreateSoundsPlayer();
    Choose(kLine);
    Choose(kMeasure);
    EXPECT_TRUE(Played().empty());
    // No document: no active tool.
    CToolManager::SetCurrent(nullptr);
    // Called directly, since with no current manager there is no tool change to bring the player
    // here.
    ApplicationSoundsPlayer()->onToolChange(nullptr);
    EXPECT_TRUE(Played().empty());

    // Without this the next creation would keep the old player, and the new file would go unread.
    ReleaseSoundsPlayers();
    WriteSounds(Dictionary("<key>MeasuerTool</key><string>Glass</string>"));
    CToolManager::SetCurrent(&m_tools);
    CreateSoundsPlayer();
    Choose(kLine);
    Choose(kMeasure);
    EXPECT_EQ(Played(), std::vector<std::string>{"Glass"});
}

TEST_F(SoundsPlayerTest, WithoutAFileThePlayerNeverListensForTools)
{
    // Taken before the player exists, so that other observers in the process do not matter.
    const int before = KVRNotificationCenter::defaultCenter()->observerCount();
    CreateSoundsPlayer();
    ASSERT_NE(ApplicationSoundsPlayer(), nullptr);
    // The player is made even without a file, but holds no map.
    EXPECT_EQ(ApplicationSoundsPlayer()->sounds(), nullptr);
    EXPECT_EQ(KVRNotificationCenter::defaultCenter()->observerCount(), before);
    Choose(kOrbit);
    EXPECT_TRUE(Played().empty());
    ReleaseSoundsPlayers();

    WriteSounds(Dictionary("<key>OrbitTool</key><string>Pop</string>"));
    CreateSoundsPlayer();
    // With a map the player registers exactly once, and the release below takes that registration
    // back.
    EXPECT_EQ(KVRNotificationCenter::defaultCenter()->observerCount(), before + 1);
    ReleaseSoundsPlayers();
    EXPECT_EQ(KVRNotificationCenter::defaultCenter()->observerCount(), before);
}

TEST_F(SoundsPlayerTest, TheSecondPlayerPlaysByIdAndGoesWhenTheApplicationEnds)
{
    WriteSounds(Dictionary("<key>ZoomTool</key><string>Submarine</string>"));
    // No player has been created yet: playing by id brings up one of its own, which reads the same
    // file. 10509 is the zoom tool and finds "Submarine"; the orbit tool has no entry and adds
    // nothing.
    PlaySoundForId(10509);
    PlaySoundForId(kOrbit);
    EXPECT_EQ(Played(), std::vector<std::string>{"Submarine"});
    CreateSoundsPlayer();
    EXPECT_NE(ApplicationSoundsPlayer(), nullptr);
    // Counted with both players alive, and on the platform's center, not the one that carries tool
    // changes.
    const int observers = platform::NotificationCenter::defaultCenter().observerCount();
    platform::NotificationCenter::defaultCenter().postNotificationName(
        platform::notification::kApplicationWillTerminate, nullptr);
    // The second player is gone with its registration; the application's own stays.
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), observers - 1);
    EXPECT_NE(ApplicationSoundsPlayer(), nullptr);
}

TEST_F(SoundsPlayerTest, AToolsSoundIsHeardFromTheFileItsNameFindsAndTheBeepFromTheBell)
{
    // Records the files handed over for playing, so the test can tell a name that was asked for
    // from a sound that was found.
    auto sink = std::make_shared<platform::RecordingSoundSink>();
    auto previous = platform::setSoundSink(sink);
    const fs::path tink = m_folders.Folder() / "user" / "sounds" / "Tink.wav";
    const fs::path bell = m_folders.Folder() / "resources" / "Sounds" / "bell.wav";
    // Only the paths matter to the checks below, so a few letters serve as content.
    kvtest::WriteTextFile(tink, "RIFF");
    kvtest::WriteTextFile(bell, "RIFF");
    WriteSounds(
        Dictionary("<key>OrbitTool</key><string>Tink</string><key>ZoomTool</key><string>Gone</string>"));
    CreateSoundsPlayer();
    Choose(kOrbit);
    // A name no sound folder holds is asked for and not heard.
    Choose(10509);
    Choose(kLine);
    platform::beep();
    // The two lists differ on purpose. "Gone" was asked for but has no file, so it is missing from
    // the sink; the beep reaches the sink as bell.wav but is not among the named sounds.
    EXPECT_EQ(Played(), (std::vector<std::string>{"Tink", "Gone"}));
    EXPECT_EQ(sink->played(), (std::vector<fs::path>{tink, bell}));
    // The sink belongs to the whole process and has to go back. The checks above are all EXPECT,
    // so a failing one does not skip this line.
    platform::setSoundSink(previous);
}
