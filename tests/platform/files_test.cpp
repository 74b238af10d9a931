/*
 * Runs the file manager against the real file system, in a scratch directory made before and
 * removed after each test. Failures show as return values: false, an empty list or an empty
 * optional. Contents and leftovers are checked with the standard library, apart from the calls
 * under test. The last test also changes the process environment and puts it back.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using platform::FileManager;
using platform::FileType;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes running side by side out of each other's
        // directory.
        m_dir = fs::temp_directory_path() / ("kv_files_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

// Reads in binary mode, so bytes come back unchanged; a file that cannot be opened gives an empty
// string, like an empty file.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(FilesTest, AtomicWriteReplacesTheWholeFile)
{
    fs::path f = m_dir / "data.bin";
    ASSERT_TRUE(FileManager::writeAtomically(f, std::string("old contents")));
    // The explicit length 5 keeps the NUL and the x after it. Being shorter than the first
    // contents, the write would also expose any old tail left behind.
    ASSERT_TRUE(FileManager::writeAtomically(f, std::string("new\0x", 5)));
    EXPECT_EQ(ReadAll(f), std::string("new\0x", 5));
    // Only data.bin may be left, with no helper file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
    EXPECT_FALSE(FileManager::writeAtomically(m_dir / "missing" / "x", "y"));
}

TEST_F(FilesTest, CopyMoveRemoveAndEnumerate)
{
    fs::path tree = m_dir / "tree";
    ASSERT_TRUE(FileManager::createDirectory(tree / "a" / "b", true));
    EXPECT_FALSE(FileManager::createDirectory(m_dir / "x" / "y", false));
    std::ofstream(tree / "a" / "f.txt") << "f";
    bool isDir = false;
    EXPECT_TRUE(FileManager::fileExists(tree, &isDir));
    EXPECT_TRUE(isDir);
    EXPECT_EQ(FileManager::fileType(tree / "a" / "f.txt"), FileType::Regular);
    EXPECT_TRUE(FileManager::isReadable(tree / "a" / "f.txt"));
    EXPECT_TRUE(FileManager::isDeletable(tree / "a" / "f.txt"));
    EXPECT_FALSE(FileManager::isDeletable(tree / "none"));

    auto entries = FileManager::enumerate(tree, true);
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.path.string());
    // Directory order is unspecified, so the names are sorted before comparing; they are relative
    // to the enumerated root.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a/b", "a/f.txt"}));
    EXPECT_EQ(FileManager::enumerate(tree, false).size(), 1u);
    EXPECT_TRUE(FileManager::enumerate(tree / "a" / "f.txt", false).empty());

    ASSERT_TRUE(FileManager::copyItem(tree, m_dir / "copy"));
    EXPECT_EQ(ReadAll(m_dir / "copy" / "a" / "f.txt"), "f");
    EXPECT_FALSE(FileManager::copyItem(tree, m_dir / "copy")); // the destination exists
    ASSERT_TRUE(FileManager::moveItem(m_dir / "copy", m_dir / "moved"));
    EXPECT_FALSE(FileManager::fileExists(m_dir / "copy"));
    ASSERT_TRUE(FileManager::removeItem(m_dir / "moved"));
    EXPECT_FALSE(FileManager::fileExists(m_dir / "moved"));
    EXPECT_TRUE(FileManager::modificationDate(tree).has_value());
    EXPECT_TRUE(FileManager::creationDate(tree).has_value());
    EXPECT_FALSE(FileManager::modificationDate(m_dir / "none").has_value());
}

TEST_F(FilesTest, WellKnownFoldersFollowTheEnvironment)
{
    const char* saved = std::getenv("XDG_DOCUMENTS_DIR");
    // The value is copied because setenv may invalidate the pointer from getenv; later the pointer
    // serves only to tell set from unset.
    std::string keep = saved ? saved : "";
    setenv("XDG_DOCUMENTS_DIR", (m_dir / "docs").c_str(), 1);
    // EXPECT does not leave the test on failure, so the variable is still restored below.
    EXPECT_EQ(platform::documentsDirectory(), m_dir / "docs");
    if (saved)
        setenv("XDG_DOCUMENTS_DIR", keep.c_str(), 1);
    else
        unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(platform::homeDirectory(), fs::path(std::getenv("HOME")));
    EXPECT_FALSE(platform::temporaryDirectory().empty());
    EXPECT_FALSE(platform::applicationSupportDirectory().empty());
    EXPECT_FALSE(platform::loginName().empty());
}

} // namespace
