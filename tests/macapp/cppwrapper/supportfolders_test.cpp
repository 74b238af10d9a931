/*
 * Tests where support files are looked up and how the user's support folder is made, inside a
 * temporary tree instead of the real folders. The fixture points two XDG variables and the main
 * bundle's resource path at that tree and puts them back afterwards. The search test adds files
 * from the lowest priority to the highest (resources, machine, user) and expects each new one to
 * win, so its steps cannot be reordered.
 */
#include "macapp/cppwrapper/supportfolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/bundle.h"

namespace fs = std::filesystem;

namespace
{

CString Path(const fs::path& path)
{
    return CString(platform::String::fromUTF8(path.string()));
}

// The stream is a temporary that closes at the end of its statement, so the file is complete
// before any lookup.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Empty user, machine and resources folders of its own; the environment restored afterwards.
class SupportFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart. Tests within one process share the name, so
        // TearDown has to remove the tree.
        m_dir = fs::temp_directory_path() / ("kv_support_" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "resources");
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"})
        {
            const char* old = std::getenv(name);
            // The value is copied because setenv may invalidate the pointer from getenv. An unset
            // variable is kept as an empty string, which TearDown takes as the sign to unset it.
            m_saved.emplace_back(name, old ? old : "");
        }
        ::setenv("XDG_DATA_HOME", (m_dir / "user").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (m_dir / "machine").c_str(), 1);
        m_resources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(m_dir / "resources");
    }
    void TearDown() override
    {
        platform::Bundle::main().setResourcePath(m_resources);
        for (const auto& [name, value] : m_saved)
        {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        fs::remove_all(m_dir);
    }
    // Only names the expected path; it does not create anything.
    fs::path UserFolder() const { return m_dir / "user" / "Qelmar Korvanta 7" / "Korvanta"; }

    fs::path m_dir;
    fs::path m_resources;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

} // namespace

TEST_F(SupportFoldersTest, SupportSearchOrderAndSubfolders)
{
    EXPECT_TRUE(FindSupportFolder(u"Shortcuts.plist", nullptr).IsEmpty());
    // A name that differs only in case is found as long as no exact match exists. The exact
    // spelling added next takes precedence, which needs a file system that keeps both files apart.
    WriteText(m_dir / "resources" / "SHORTCUTS.PLIST", "bundle, upper case");
    EXPECT_EQ(FindSupportFolder(u"Shortcuts.plist", nullptr), Path(m_dir / "resources" / "SHORTCUTS.PLIST"));
    WriteText(m_dir / "resources" / "Shortcuts.plist", "bundle");
    EXPECT_EQ(FindSupportFolder(u"Shortcuts.plist", nullptr), Path(m_dir / "resources" / "Shortcuts.plist"));
    WriteText(m_dir / "machine" / "Qelmar Korvanta 7" / "Korvanta" / "Shortcuts.plist", "machine");
    EXPECT_EQ(FindSupportFolder(u"Shortcuts.plist", nullptr),
              Path(m_dir / "machine" / "Qelmar Korvanta 7" / "Korvanta" / "Shortcuts.plist"));
    WriteText(UserFolder() / "Shortcuts.plist", "user");
    EXPECT_EQ(FindSupportFolder(u"Shortcuts.plist", nullptr), Path(UserFolder() / "Shortcuts.plist"));

    // A trailing backslash of the subfolder is dropped; names that climb out are not searched.
    WriteText(UserFolder() / "Support" / "a.dat", "x");
    EXPECT_EQ(FindSupportFolder(u"a.dat", u"Support\\"), Path(UserFolder() / "Support" / "a.dat"));
    // This path leads to a file that was written above, so the empty result shows a refusal and
    // not just a missing file. The same holds for the subfolder in the next check.
    EXPECT_TRUE(FindSupportFolder(u"../Korvanta/Shortcuts.plist", u"").IsEmpty());
    EXPECT_TRUE(FindSupportFolder(u"a.dat", u"../Korvanta/Support").IsEmpty());
    EXPECT_TRUE(FindSupportFolder(u"", u"Support").IsEmpty());
}

TEST_F(SupportFoldersTest, UserFolderIsMadeLevelByLevel)
{
    // Not even the "user" folder exists yet, so the call has to create three levels.
    EXPECT_EQ(GetUserSupportFolder(), UserFolder());
    EXPECT_TRUE(fs::is_directory(UserFolder()));
    // A file in the way of a level: no folder.
    fs::remove_all(m_dir / "user");
    // A plain file now occupies the second level, so the folder below it cannot be made and an
    // empty path is returned.
    WriteText(m_dir / "user" / "Qelmar Korvanta 7", "in the way");
    EXPECT_TRUE(GetUserSupportFolder().empty());
    EXPECT_TRUE(GetLocalSupportFolder().empty());
}
