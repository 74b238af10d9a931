/*
 * Loads and saves the animation export options inside a temporary home folder, so the user's own
 * preferences stay untouched. The fixture points the shared user defaults at a file there and
 * writes a data file that holds some of the option values. One test loads with nothing saved and
 * gets the data file's values. The other saves a full set, rereads the defaults file and loads
 * into a fresh record, where the saved width of 1024 wins over the data file's 800.
 */
#include "tools/animationexportoptions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/defaults.h"
#include "tests/support/supportfolders_helpers.h"
#include "view/document/datfile.h"

namespace fs = std::filesystem;

namespace
{

// A temporary home for the user defaults and the support folders, with a localised data file.
class AnimationExportOptionsTest : public ::testing::Test
{
protected:
    // The language data is dropped last, once the environment and the data file are in place, so
    // the next lookup reads them and not what an earlier test left.
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        m_folders = std::make_unique<kvtest::SupportFoldersScope>(
            fs::temp_directory_path() / ("kv_aviexport_" + std::to_string(::getpid())));
        m_folders->SetEnvironment("XDG_CONFIG_HOME", (m_folders->Folder() / "config").string());
        m_folders->SetEnvironment("LANGUAGE", "");
        m_folders->SetEnvironment("LC_ALL", "C");
        m_savedDefaults = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_folders->Folder() / "config" / "Korvanta" /
                                                   "defaults.conf");
        // The lock value is neither 0 nor 1, and there is no loop or play line; the first test
        // depends on both.
        kvtest::WriteTextFile(m_folders->UserFolder() / "Resources" / "en-US" / "i18n.dat",
                              "AviExportWidth=800\nAviExportHeight=600\nAviExportLockAR=2\nAviExportAR=1.5\n"
                              "AviExportFPS=25\n");
        ResetDataFiles();
    }
    void TearDown() override
    {
        // The defaults leave the temporary folder before the scope that owns it is destroyed.
        ResetDataFiles();
        platform::UserDefaults::standard().setFile(m_savedDefaults);
        m_folders.reset();
    }
    static void ResetDataFiles()
    {
        DestroyLanguageInfo();
        DestroyI18nDatFile();
    }

    std::unique_ptr<kvtest::SupportFoldersScope> m_folders;
    fs::path m_savedDefaults;
};

TEST_F(AnimationExportOptionsTest, TheDataFileGivesDefaultsThePreferencesOverride)
{
    CAnimationExportOptions options;
    // Set before Load, so a value left alone can be told from one overwritten with false.
    options.m_bLoop = true;
    options.Load();
    EXPECT_EQ(options.m_width, 800);
    EXPECT_EQ(options.m_height, 600);
    // Locked only by a 1.
    EXPECT_FALSE(options.m_bLockAspectRatio);
    EXPECT_DOUBLE_EQ(options.m_aspectRatio, 1.5);
    EXPECT_DOUBLE_EQ(options.m_fps, 25.0);
    // Not in the data file: the record's own value stays.
    EXPECT_TRUE(options.m_bLoop);
    EXPECT_TRUE(options.m_bPlay);
}

TEST_F(AnimationExportOptionsTest, TheNineKeysRoundTripThroughTheUserDefaults)
{
    CAnimationExportOptions saved;
    saved.m_width = 1024;
    saved.m_height = 576;
    saved.m_bLockAspectRatio = true;
    saved.m_aspectRatio = 16.0 / 9.0;
    saved.m_fps = 29.97;
    saved.m_bLoop = true;
    saved.m_bPlay = false;
    saved.m_bPrompt = false;
    saved.m_bAntiAlias = true;
    saved.Save();

    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setFile(defaults.file()); // read back from the file
    struct Key
    {
        const char* name;
        // The expected stored text: switches as YES or NO, and 16/9 rounded to 15 significant
        // digits.
        const char* text;
    } keys[] = {{"AviExportWidth", "1024"},   {"AviExportHeight", "576"},
                {"AviExportLockAR", "YES"},   {"AviExportAR", "1.77777777777778"},
                {"AviExportFPS", "29.97"},    {"AviExportLoop", "YES"},
                {"AviExportPlay", "NO"},      {"AviExportPrompt", "NO"},
                {"AviExportAntiAlias", "YES"}};
    for (const Key& key : keys)
    {
        SCOPED_TRACE(key.name);
        const auto text = defaults.stringForKey(std::string("Korvanta.Preferences.") + key.name);
        // Stops here if the key is missing, as the next line dereferences the optional.
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, key.text);
    }

    CAnimationExportOptions loaded;
    loaded.Load();
    EXPECT_EQ(loaded.m_width, 1024);
    EXPECT_EQ(loaded.m_height, 576);
    EXPECT_TRUE(loaded.m_bLockAspectRatio);
    // The 15-digit text is about 2e-15 off 16/9, too far for EXPECT_DOUBLE_EQ.
    EXPECT_NEAR(loaded.m_aspectRatio, 16.0 / 9.0, 1e-14);
    EXPECT_DOUBLE_EQ(loaded.m_fps, 29.97);
    EXPECT_TRUE(loaded.m_bLoop);
    EXPECT_FALSE(loaded.m_bPlay);
    EXPECT_FALSE(loaded.m_bPrompt);
    EXPECT_TRUE(loaded.m_bAntiAlias);
}

} // namespace
