#include "view/document/datfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/base/bundle.h"
#include "tests/support/supportfolders_helpers.h"

namespace fs = std::filesystem;

namespace
{

using kvtest::PathText;
using kvtest::WriteTextFile;

// The support search in folders of the test's own, the French language asked for, and no language
// record or loaded data file left behind.
class DataFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folders = std::make_unique<kvtest::SupportFoldersScope>(
            fs::temp_directory_path() / ("kv_dat_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        m_folders->SetEnvironment("LANGUAGE", "");
        m_folders->SetEnvironment("LC_ALL", "fr_FR.UTF-8");
        m_dir = m_folders->Folder();
        Reset();
    }
    void TearDown() override
    {
        Reset();
        m_folders.reset();
    }
    static void Reset()
    {
        DestroyLanguageInfo();
        DestroyI18nDatFile();
        ResetAppDataFile();
    }
    fs::path UserFolder() const { return m_folders->UserFolder(); }

    std::unique_ptr<kvtest::SupportFoldersScope> m_folders;
    fs::path m_dir;
};

} // namespace

TEST(CDatFile, LinesFollowTheFormat)
{
    CDatFile file;
    EXPECT_FALSE(file.Contains(u"WEB"));
    ASSERT_TRUE(file.Load(PathText(fs::path(KV_TEST_DATA) / "view" / "format.dat")));
    struct Case
    {
        const char16_t* key;
        const char16_t* value; // null: not in the file
    };
    const Case cases[] = {
        {u"web", u"second"},      // the last line of a key wins, whatever its case
        {u"help_center", u"a=b"}, // everything after the first "=" is the value
        {u"QUOTED", u"word\" "},  // ";" dropped after trimming, so the closing quote stays
        {u"Empty", u""},          {u"SPACES", u"12"},           {u"last", u"x;"}, // one semicolon only
        {u"Section", nullptr},    {u"no equals here", nullptr}, {u"/SKIP", nullptr},
        {u"", nullptr}, // "=no key" gives no entry
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.key).ToUTF8());
        EXPECT_EQ(file.Contains(c.key) != FALSE, c.value != nullptr);
        EXPECT_EQ(file.GetString(c.key, u"default"), CString(c.value ? c.value : u"default"));
    }
    // Numbers: an empty value gives the default, not 0.
    EXPECT_EQ(file.GetInt(u"spaces", 7), 12);
    EXPECT_EQ(file.GetInt(u"empty", 7), 7);
    EXPECT_EQ(file.GetInt(u"missing", 7), 7);
    EXPECT_EQ(file.GetDouble(u"empty", 2.5), 2.5);
    EXPECT_EQ(file.GetInt(u"web", 7), 0);

    // A file that cannot be opened changes nothing.
    EXPECT_FALSE(file.Load(u"/nonexistent/file.dat"));
    EXPECT_TRUE(file.IsLoaded());
    EXPECT_EQ(file.GetString(u"WEB", u""), CString(u"second"));
}

TEST(CDatFile, QuotesAreStrippedOnEachSideAlone)
{
    const char16_t* const cases[][2] = {
        {u"\"a\"", u"a"}, {u"\"a", u"a"}, {u"a\"", u"a"}, {u"\"", u""}, {u"", u""}, {u"\"\"\"", u"\""},
    };
    for (const auto& c : cases)
    {
        CString text(c[0]);
        CDatFile::StripQuotes(text);
        EXPECT_EQ(text, CString(c[1])) << CString(c[0]).ToUTF8();
    }
}

TEST_F(DataFileTest, ApplicationFileFromTheSupportFolderWithPlaceholders)
{
    // Nothing found yet: the defaults, and the file is searched again at the next lookup.
    EXPECT_EQ(GetDatInt(u"LENGTH_UNITS", 3), 3);
    WriteTextFile(
        m_dir / "resources" / "Support" / "Korvanta.dat",
        "HELP={QWS_SERVER}/help/{PLATFORM}/{CULTURE}?{QWS_CULTURE}\n{QWS_SERVER}=https://{VERSION}\n"
        "{VERSION}=7\nLENGTH_UNITS=4\nLENGTH_SNAP=1.5\nEMPTY=\n");
    EXPECT_EQ(GetDatInt(u"length_units", 3), 4);
    EXPECT_EQ(GetDatDouble(u"LENGTH_SNAP", 0.0), 1.5);
    EXPECT_EQ(GetDatInt(u"EMPTY", 3), 3);
    // No French localised file: the culture is the English default and the service culture "en";
    // a server substituted early has its own later placeholder replaced too.
    EXPECT_EQ(GetDatString(u"HELP", u""), CString(u"https://7/help/mac/en-US?en"));
    EXPECT_EQ(GetDatString(u"MISSING", u"{PLATFORM}"), CString(u"mac"));

    // The user's copy comes before the application's, once the loaded one is forgotten.
    WriteTextFile(UserFolder() / "Korvanta.dat", "LENGTH_UNITS=2\n");
    EXPECT_EQ(GetDatInt(u"LENGTH_UNITS", 3), 4);
    ResetAppDataFile();
    EXPECT_EQ(GetDatInt(u"LENGTH_UNITS", 3), 2);
}

TEST_F(DataFileTest, LocalisedFileOfTheDetectedCulture)
{
    WriteTextFile(UserFolder() / "Resources" / "fr" / "i18n.dat",
                  "LENGTH_FORMAT=0\nURL=x/{CULTURE}/{QWS_CULTURE}\n");
    WriteTextFile(UserFolder() / "Resources" / "en-US" / "i18n.dat", "LENGTH_FORMAT=1\n");
    EXPECT_EQ(GetCulture(*GetLanguageInfo()), CString(u"fr"));
    EXPECT_EQ(GetI18nInt(u"LENGTH_FORMAT", 5), 0);
    EXPECT_EQ(GetI18nString(u"URL", u""), CString(u"x/fr/fr"));

    // Released and made again: the language is resolved anew.
    DestroyLanguageInfo();
    DestroyI18nDatFile();
    DestroyLanguageInfo(); // nothing to release
    fs::remove_all(UserFolder() / "Resources" / "fr");
    EXPECT_EQ(GetCulture(*GetLanguageInfo()), CString(u"en-US"));
    EXPECT_EQ(GetQwsCulture(*GetLanguageInfo()), CString(u"en"));
    EXPECT_EQ(GetI18nInt(u"LENGTH_FORMAT", 5), 1);
}

TEST_F(DataFileTest, LanguageResolvesToASupportedCulture)
{
    struct Case
    {
        const char* locale;
        const char16_t* detected;
    };
    const Case cases[] = {
        {"pt_PT.UTF-8", u"pt-PT"}, {"pt_BR.UTF-8", u"pt-BR"}, {"en_US.UTF-8", u"en-US"},
        {"en_AU.UTF-8", u"en-GB"}, {"ja_JP.UTF-8", u"ja"},    {"eo", u"en-US"},
        {"C", u"en-US"},
    };
    for (const Case& c : cases)
    {
        ::setenv("LC_ALL", c.locale, 1);
        CLanguageInfo info;
        info.Init();
        EXPECT_EQ(info.m_detected, CString(c.detected)) << c.locale;
        // No localised file exists here: the default is in effect.
        EXPECT_EQ(info.m_effective, CString(u"en-US")) << c.locale;
    }
}

// The data file the program ships names a web address for every link it opens (the Help menu, the
// about box, the credits panel): a missing one would open nothing and print the reader's assertion.
TEST_F(DataFileTest, TheShippedFileNamesEveryLinkAsAWebAddress)
{
    fs::create_directories(m_dir / "resources" / "Support");
    fs::copy_file("bin/Resources/Support/Korvanta.dat", m_dir / "resources" / "Support" / "Korvanta.dat");
    for (const char16_t* key :
         {u"HELP_CENTER", u"WEB", u"EULA", u"API_TOS", u"GET_EXPORTERS", u"CONTACT_US", u"HELP_CREDITS"})
    {
        SCOPED_TRACE(CString(key).ToUTF8());
        ::testing::internal::CaptureStderr();
        const std::string url = GetDatURL(key).ToUTF8();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
        // Every placeholder was replaced.
        EXPECT_EQ(url.find_first_of("{} "), std::string::npos) << url;
    }
}
