#include "foundation/supportfolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/bundle.h"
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
    SupportFoldersTest()
        : m_folders(fs::temp_directory_path() / ("kv_support_" + std::to_string(::getpid()))),
          m_dir(m_folders.Folder())
    {
    }
    fs::path UserFolder() const { return m_folders.UserFolder(); }

    kvtest::SupportFoldersScope m_folders;
    fs::path m_dir;
};

} // namespace

TEST_F(SupportFoldersTest, SupportSearchOrderAndSubfolders)
{
    EXPECT_TRUE(FindSupportFolder(u"Shortcuts.plist", nullptr).IsEmpty());
    WriteTextFile(m_dir / "resources" / "SHORTCUTS.PLIST", "bundle, upper case");
    EXPECT_EQ(FindSupportFolder(u"Shortcuts.plist", nullptr), Path(m_dir / "resources" / "SHORTCUTS.PLIST"));
    WriteTextFile(m_dir / "resources" / "Shortcuts.plist", "bundle");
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
    EXPECT_TRUE(FindSupportFolder(u"", u"Support").IsEmpty());
}

TEST_F(SupportFoldersTest, UserFolderIsMadeLevelByLevel)
{
    EXPECT_EQ(GetUserSupportFolder(), UserFolder());
    EXPECT_TRUE(fs::is_directory(UserFolder()));
    // A file in the way of a level: no folder.
    fs::remove_all(m_dir / "user");
    WriteTextFile(m_dir / "user" / "Qelmar Korvanta 7", "in the way");
    EXPECT_TRUE(GetUserSupportFolder().empty());
    EXPECT_TRUE(GetLocalSupportFolder().empty());
}
