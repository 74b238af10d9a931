/*
 * Checks how support files, plug-ins and folders are found across the user's, machine's, site's
 * and resource folders, and which calls create folders on the way. It also covers path tests, file
 * titles and the search for a companion application. The fixture sets up a scratch tree under the
 * temporary folder; tests lay out files there, ask for a path and compare it. An empty answer
 * means that nothing usable was found. Many steps build on files left by earlier ones, so their
 * order matters.
 */
#include "foundation/supportfolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/base/bundle.h"
#include "tests/support/supportfolders_helpers.h"

namespace fs = std::filesystem;

namespace
{

using kvtest::WriteTextFile;

CString Path(const fs::path& path)
{
    return kvtest::PathText(path);
}

class SupportFoldersTest : public ::testing::Test
{
protected:
    // The process id in the folder name keeps test runs going on at the same time out of each
    // other's files.
    SupportFoldersTest()
        : m_folders(fs::temp_directory_path() / ("kv_support_" + std::to_string(::getpid()))),
          m_dir(m_folders.Folder())
    {
    }
    fs::path UserFolder() const { return m_folders.UserFolder(); }

    // Must stay declared before m_dir: members are initialised in the order of declaration, and
    // m_dir is taken from this object.
    kvtest::SupportFoldersScope m_folders;
    fs::path m_dir;
};

} // namespace

TEST_F(SupportFoldersTest, SupportSearchOrderAndSubfolders)
{
    // Despite the function's name, a hit is answered with the path of the file itself. From here
    // on each new file lies in a place searched earlier than the last one, and the older files
    // stay, so a changed answer proves the order.
    EXPECT_TRUE(FindSupportFolder(u"Shortcuts.plist", nullptr).IsEmpty());
    WriteTextFile(m_dir / "resources" / "SHORTCUTS.PLIST", "bundle, upper case");
    // With no exact match the name is matched ignoring case, and the answer carries the spelling
    // found on disk.
    EXPECT_EQ(FindSupportFolder(u"Shortcuts.plist", nullptr), Path(m_dir / "resources" / "SHORTCUTS.PLIST"));
    WriteTextFile(m_dir / "resources" / "Shortcuts.plist", "bundle");
    // Both spellings now lie in the same folder, and the exact one wins. This needs a file system
    // that tells upper from lower case.
    EXPECT_EQ(FindSupportFolder(u"Shortcuts.plist", nullptr), Path(m_dir / "resources" / "Shortcuts.plist"));
    WriteTextFile(m_dir / "machine" / "Qelmar Korvanta 7" / "Korvanta" / "Shortcuts.plist", "machine");
    EXPECT_EQ(FindSupportFolder(u"Shortcuts.plist", nullptr),
              Path(m_dir / "machine" / "Qelmar Korvanta 7" / "Korvanta" / "Shortcuts.plist"));
    WriteTextFile(UserFolder() / "Shortcuts.plist", "user");
    EXPECT_EQ(FindSupportFolder(u"Shortcuts.plist", nullptr), Path(UserFolder() / "Shortcuts.plist"));

    // A trailing backslash of the subfolder is dropped; names that climb out are not searched.
    WriteTextFile(UserFolder() / "Support" / "a.dat", "x");
    EXPECT_EQ(FindSupportFolder(u"a.dat", u"Support\\"), Path(UserFolder() / "Support" / "a.dat"));
    EXPECT_TRUE(FindSupportFolder(u"../Korvanta/Shortcuts.plist", u"").IsEmpty());
    EXPECT_TRUE(FindSupportFolder(u"a.dat", u"../Korvanta/Support").IsEmpty());
    // An empty name finds nothing, although the subfolder itself exists.
    EXPECT_TRUE(FindSupportFolder(u"", u"Support").IsEmpty());
}

// Looking for support files finds nothing in a user folder that is not there and makes none: only a
// road that writes into it makes it.
TEST_F(SupportFoldersTest, SearchesMakeNoUserFolder)
{
    // Two of the lambdas below collect into this by reference, so it has to live as long as the
    // table.
    std::vector<CString> found;
    const struct
    {
        const char* name;
        std::function<void()> look;
    } looks[] = {
        {"a support file", [] { EXPECT_TRUE(FindSupportFolder(u"Shortcuts.plist", u"Support").IsEmpty()); }},
        {"a plug-in bundle", [] { EXPECT_TRUE(FindPluginBundle(u"Exporter", u"PlugIns").IsEmpty()); }},
        {"files of a kind", [&found] { EXPECT_EQ(CollectSupportFiles(u"Styles", u"style", found), 0); }},
        {"folders of a name", [&found] { EXPECT_EQ(CollectSupportFolders(u"Textures", found), 0); }},
        {"a path in the folder",
         [this] { EXPECT_EQ(GetUserSupportPath("Materials"), UserFolder() / "Materials"); }},
    };
    for (const auto& look : looks)
    {
        // The checks sit inside the lambdas, so this names the row in a failure message.
        SCOPED_TRACE(look.name);
        look.look();
        // Checked after each row to show which search made a folder. Looking at the topmost level
        // also catches a path that was made only in part.
        EXPECT_FALSE(fs::exists(m_dir / "user"));
    }
    // A file in the way of a level: no path.
    WriteTextFile(m_dir / "user" / "Qelmar Korvanta 7", "in the way");
    // A folder that is merely missing still yields a path, as in the last row above. A level taken
    // by a file can't become a folder, so here the path is empty.
    EXPECT_TRUE(GetUserSupportPath("Materials").empty());
    EXPECT_TRUE(FindSupportFolder(u"Shortcuts.plist", nullptr).IsEmpty());
}

TEST_F(SupportFoldersTest, UserFolderIsMadeLevelByLevel)
{
    // Unlike GetUserSupportPath, this call creates the folder it answers.
    EXPECT_EQ(GetUserSupportFolder(), UserFolder());
    EXPECT_TRUE(fs::is_directory(UserFolder()));
    // A file in the way of a level: no folder.
    fs::remove_all(m_dir / "user");
    WriteTextFile(m_dir / "user" / "Qelmar Korvanta 7", "in the way");
    EXPECT_TRUE(GetUserSupportFolder().empty());
    EXPECT_TRUE(GetLocalSupportFolder().empty());
}

// The user's, the machine's and the site's folders, then the resources: the first that holds the
// file answers, its name matched ignoring case.
TEST_F(SupportFoldersTest, SiteFolderAndNamesIgnoringCase)
{
    // The variable is a list separated by colons: its first folder serves as the machine's, the
    // second as the site's.
    m_folders.SetEnvironment("XDG_DATA_DIRS", (m_dir / "machine").string() + ":" + (m_dir / "site").string());
    const fs::path machine = m_dir / "machine" / "Qelmar Korvanta 7" / "Korvanta";
    const fs::path site = m_dir / "site" / "Qelmar Korvanta 7" / "Korvanta";
    // The site's folder is not on disk yet, and asking for it does not make it.
    EXPECT_TRUE(GetNetworkSupportFolder().empty());
    WriteTextFile(site / "Support" / "KORVANTA.DAT", "site");
    EXPECT_EQ(GetNetworkSupportFolder(), site);
    EXPECT_EQ(GetNetworkSupportFolder("none.txt"), site / "none.txt"); // the entry is not asked for
    // The machine's folder does not exist at this point, so there is nothing to join the entry to.
    EXPECT_TRUE(GetLocalSupportFolder("none.txt").empty());

    struct Step
    {
        fs::path file;
        fs::path expected;
    };
    // The rows run from the place searched later to the one searched first, and the files pile up,
    // so each new file must outrank those before it. The last row lies outside the subfolder asked
    // for and still wins.
    const Step steps[] = {
        {site / "Support" / "KORVANTA.DAT", site / "Support" / "KORVANTA.DAT"},
        {machine / "support" / "korvanta.dat", machine / "support" / "korvanta.dat"},
        {UserFolder() / "Korvanta.Dat", UserFolder() / "Korvanta.Dat"}, // directly in the folder first
    };
    for (const Step& step : steps)
    {
        WriteTextFile(step.file, "x");
        EXPECT_EQ(FindSupportFolder(u"Korvanta.dat", u"Support\\"), Path(step.expected)) << step.file;
    }
    // The Support folders do hold a file named korvanta, but with the extension .dat, and that is
    // no bundle.
    EXPECT_EQ(FindPluginBundle(u"Korvanta", u"Support"), CString());
    fs::create_directories(machine / "PlugIns" / "Exporter.bundle");
    // The caller leaves out ".bundle", and both the folder and the name match ignoring case.
    EXPECT_EQ(FindPluginBundle(u"exporter", u"plugins"), Path(machine / "PlugIns" / "Exporter.bundle"));
    EXPECT_EQ(GetUserSupportPath("Shortcuts.plist"), UserFolder() / "Shortcuts.plist");
    EXPECT_TRUE(GetUserSupportPath("").empty());
}

TEST_F(SupportFoldersTest, CollectsFilesAndFoldersOfEveryDomain)
{
    m_folders.SetEnvironment("XDG_DATA_DIRS", (m_dir / "machine").string() + ":" + (m_dir / "site").string());
    const fs::path machine = m_dir / "machine" / "Qelmar Korvanta 7" / "Korvanta";
    const fs::path site = m_dir / "site" / "Qelmar Korvanta 7" / "Korvanta";
    WriteTextFile(UserFolder() / "Styles" / "b.style", "");
    WriteTextFile(UserFolder() / "Styles" / "a.STYLE", "");
    WriteTextFile(UserFolder() / "Styles" / "notes.txt", "");
    WriteTextFile(site / "Styles" / "c.style", "");
    WriteTextFile(m_dir / "resources" / "Styles" / "d.style", "");
    // Starts with one element to show that results are appended and the earlier contents kept.
    std::vector<CString> files = {CString(u"kept")};
    // Three files count: two of the user's and one of the site's. notes.txt is of another kind,
    // and d.style in the resources is not collected. The user's two come sorted by name, a before
    // b, although b was written first.
    EXPECT_EQ(CollectSupportFiles(u"Styles", u"style", files), 3);
    const std::vector<CString> expected = {CString(u"kept"), Path(UserFolder() / "Styles" / "a.STYLE"),
                                           Path(UserFolder() / "Styles" / "b.style"),
                                           Path(site / "Styles" / "c.style")};
    EXPECT_EQ(files, expected);

    std::vector<CString> folders;
    fs::create_directories(machine / "Styles");
    // Four here, because folders are collected from the resources as well, unlike files. The
    // machine's folder counts although it is empty.
    EXPECT_EQ(CollectSupportFolders(u"Styles", folders), 4);
    const std::vector<CString> expectedFolders = {Path(UserFolder() / "Styles"), Path(machine / "Styles"),
                                                  Path(site / "Styles"),
                                                  Path(m_dir / "resources" / "Styles")};
    EXPECT_EQ(folders, expectedFolders);
    EXPECT_EQ(CollectSupportFolders(u"../Styles", folders), 0);
}

TEST_F(SupportFoldersTest, FileTestsAndFolders)
{
    const fs::path file = m_dir / "file.txt";
    WriteTextFile(file, "x");
    EXPECT_TRUE(PathExists(Path(file)));
    EXPECT_FALSE(IsDirectory(Path(file)));
    EXPECT_TRUE(IsDirectory(Path(m_dir)));
    EXPECT_FALSE(PathExists(nullptr));
    EXPECT_FALSE(PathExists(u""));

    // A folder that is already there counts as success.
    EXPECT_TRUE(EnsureDirectory(Path(m_dir)));
    EXPECT_TRUE(EnsureDirectory(Path(m_dir / "new")));
    EXPECT_TRUE(fs::is_directory(m_dir / "new"));
    EXPECT_FALSE(EnsureDirectory(Path(m_dir / "a" / "b"))); // one level only
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(EnsureDirectory(Path(file)));
    // The message goes to standard output and names the path in the way.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), file.string() + " exists but is not a directory\n");
}

TEST(GetFileTitle, AnswersAndCopies)
{
    struct Case
    {
        const char16_t* path;
        WORD size;
        // 0 means the title was copied, a positive number is the size needed including the
        // terminator, and -1 reports a null path.
        short answer;
        std::u16string buffer; // after the call; the buffer starts as 8 'x'
    };
    // On success the rest of the given size is filled with nulls: "model" in 8 leaves three, in 6
    // one, and the units beyond the size keep their 'x'. If the title does not fit, the buffer is
    // untouched: "archive.tar" has 11 characters and needs 12. The explicit length 8 keeps the
    // nulls, at which a plain construction would stop.
    const Case cases[] = {
        {u"/a/b/model.kvr", 8, 0, std::u16string(u"model\0\0\0", 8)},
        {u"/a/b/model.kvr", 6, 0, std::u16string(u"model\0xx", 8)},
        {u"/a/b/model.kvr", 5, 6, u"xxxxxxxx"},  // a five-character title needs six
        {u"archive.tar.gz", 8, 12, u"xxxxxxxx"}, // only the last extension goes
        {u"/a/b/", 8, 0, std::u16string(u"\0\0\0\0\0\0\0\0", 8)},
    };
    for (const Case& c : cases)
    {
        std::u16string buffer(8, u'x');
        EXPECT_EQ(GetFileTitle(c.path, buffer.data(), c.size), c.answer) << CString(c.path).ToUTF8();
        EXPECT_EQ(buffer, c.buffer) << CString(c.path).ToUTF8() << " " << c.size;
    }
    EXPECT_EQ(GetFileTitle(nullptr, nullptr, 0), -1);
    // Without a buffer the call answers the size needed, even though the size passed would be
    // large enough: five characters and the terminator.
    EXPECT_EQ(GetFileTitle(u"/x/model.kvr", nullptr, 100), 6);
}

TEST_F(SupportFoldersTest, FindsTheCompanionApplicationBesideTheApplicationFolder)
{
    struct Case
    {
        const char* layout;      // where the companion lies below the test folder, or nothing
        const char* application; // the application's own folder below the test folder
        const char* found;       // what is answered below the test folder, or nothing
    };
    // The fifth row finds nothing because a suite folder named "Korvanta" is not searched for an
    // inner "Folivo" folder, though the sixth finds the application lying directly in it. The
    // sixth also ends in a slash, which must not shift the parent: to std::filesystem the parent
    // of "Korvanta.app/" is "Korvanta.app" itself.
    const Case cases[] = {
        {nullptr, "Apps/Korvanta.app", nullptr},
        {"Apps/Folivo.app", "Apps/Korvanta.app", "Apps/Folivo.app"},
        {"Apps/Folivo/Folivo.app", "Apps/Korvanta.app", "Apps/Folivo/Folivo.app"},
        // A suite folder named "Korvanta" looks for its sibling "Folivo" folder.
        {"Apps/Folivo/Folivo.app", "Apps/Korvanta/Korvanta.app", "Apps/Folivo/Folivo.app"},
        {"Apps/Korvanta/Folivo/Folivo.app", "Apps/Korvanta/Korvanta.app", nullptr},
        {"Apps/Korvanta/Folivo.app", "Apps/Korvanta/Korvanta.app/", "Apps/Korvanta/Folivo.app"},
        // Another suite folder keeps "Folivo" inside it.
        {"Apps/Suite/Folivo/Folivo.app", "Apps/Suite/Korvanta.app", "Apps/Suite/Folivo/Folivo.app"},
        {"Apps/Folivo/Folivo.app", "Apps/Suite/Korvanta.app", nullptr},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // A root of its own for each row keeps the folders of one layout from being found by the
        // next.
        const fs::path root = m_dir / ("folivo" + std::to_string(index++));
        fs::create_directories(root / c.application);
        if (c.layout != nullptr)
            fs::create_directories(root / c.layout);
        const fs::path expected = c.found != nullptr ? root / c.found : fs::path();
        EXPECT_EQ(FindFolivoAppBeside(root / c.application), expected) << c.application;
    }
    EXPECT_EQ(FindFolivoAppBeside(fs::path()), fs::path());
}
