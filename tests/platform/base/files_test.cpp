/*
 * Checks the file and folder helpers of the platform layer against the real filesystem. The
 * fixture makes a scratch folder before a test and deletes it afterwards, so one test's files
 * don't reach the next. Contents are read back with ReadAll, which uses standard streams and not
 * the helpers under test. The umask and the environment variables belong to the whole process, so
 * a test that changes one keeps the old value first and puts it back at its end.
 */
#include "platform/base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using platform::FileManager;
using platform::FileType;

namespace
{

class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes running at the same time out of each
        // other's folder. Tests within one process get the same path, which works because TearDown
        // empties it between them.
        m_dir = fs::temp_directory_path() / ("kv_files_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

// Reads in binary so that NUL bytes and line ends come back unchanged. A file that can't be opened
// also gives an empty string, so an empty result alone doesn't prove that the file exists.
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
    // The explicit length of 5 keeps the NUL and the x behind it; a string built from the bare
    // literal would end after "new", at 3 bytes.
    ASSERT_TRUE(FileManager::writeAtomically(f, std::string("new\0x", 5)));
    EXPECT_EQ(ReadAll(f), std::string("new\0x", 5));
    // One entry means that data.bin stands alone: a temporary file left beside it by either write
    // would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
    // The parent folder doesn't exist, and the write has to report failure instead of creating it.
    EXPECT_FALSE(FileManager::writeAtomically(m_dir / "missing" / "x", "y"));
}

// A file written atomically gets the permissions the user's umask gives a new file, not a fixed set:
// a user who keeps files private gets a private file.
TEST_F(FilesTest, AnAtomicWriteGivesTheFileTheUmasksPermissions)
{
    const struct
    {
        mode_t mask;
        // The expected mode is 0666 with the mask's bits cleared: 0666 without 022 is 0644,
        // without 077 it is 0600, without 002 it is 0664.
        mode_t mode;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
    // The umask can only be read by setting it, so this call is there for its return value; each
    // row then sets its own mask.
    const mode_t saved = ::umask(022);
    for (const auto& c : cases)
    {
        ::umask(c.mask);
        // The rows share one name, so from the second row on the write replaces an existing file.
        // The 0600 of the second row then also shows that the 0644 of the file before it isn't
        // carried over.
        const fs::path f = m_dir / "mode.bin";
        ASSERT_TRUE(FileManager::writeAtomically(f, "x"));
        struct stat st
        {
        };
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        // The mask 0777 drops the file type bits that st_mode also holds.
        EXPECT_EQ(st.st_mode & 0777, c.mode) << std::oct << c.mask;
    }
    ::umask(saved);
}

TEST_F(FilesTest, CopyMoveRemoveAndEnumerate)
{
    fs::path tree = m_dir / "tree";
    // With true the missing parents are made as well, here tree and a; with false, as in the next
    // check, a missing parent makes the call fail.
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

    // Entries carry paths relative to the enumerated folder, "a/b" and not the full path. They are
    // sorted below so that the test doesn't depend on the order in which the folder is read.
    auto entries = FileManager::enumerate(tree, true);
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.path.string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a/b", "a/f.txt"}));
    // Without recursion only "a" is listed, since b and f.txt lie one level deeper.
    EXPECT_EQ(FileManager::enumerate(tree, false).size(), 1u);
    EXPECT_TRUE(FileManager::enumerate(tree / "a" / "f.txt", false).empty());

    ASSERT_TRUE(FileManager::copyItem(tree, m_dir / "copy"));
    EXPECT_EQ(ReadAll(m_dir / "copy" / "a" / "f.txt"), "f");
    EXPECT_FALSE(FileManager::copyItem(tree, m_dir / "copy")); // the destination exists
    ASSERT_TRUE(FileManager::moveItem(m_dir / "copy", m_dir / "moved"));
    EXPECT_FALSE(FileManager::fileExists(m_dir / "copy"));
    EXPECT_TRUE(FileManager::modificationDate(tree).has_value());
    EXPECT_TRUE(FileManager::creationDate(tree).has_value());
    EXPECT_FALSE(FileManager::modificationDate(m_dir / "none").has_value());
}

// Removing never reaches into a folder: a file or a link goes (the link's target stays), an empty folder
// goes, a folder holding anything stays whole.
TEST_F(FilesTest, RemovingTakesAFileALinkOrAnEmptyFolderNeverWhatAFolderHolds)
{
    const fs::path kept = m_dir / "kept.txt";
    std::ofstream(kept) << "kept";
    const struct
    {
        const char* name;
        // A std::function, because the lambdas differ in what they capture: some rows need the
        // kept file or the fixture's folder as a link target, others nothing.
        std::function<void(const fs::path&)> make;
        bool bRemoved;
    } rows[] = {
        {"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }, true},
        {"a link to a file", [&kept](const fs::path& p) { fs::create_symlink(kept, p); }, true},
        {"a link to a folder", [this](const fs::path& p) { fs::create_symlink(m_dir, p); }, true},
        {"an empty folder", [](const fs::path& p) { fs::create_directory(p); }, true},
        {"a folder holding a file",
         [](const fs::path& p)
         {
             fs::create_directory(p);
             std::ofstream(p / "notes.txt") << "notes";
         },
         false},
        {"a folder holding a folder", [](const fs::path& p) { fs::create_directories(p / "drafts"); }, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const fs::path item = m_dir / "item";
        row.make(item);
        EXPECT_EQ(FileManager::removeItem(item), row.bRemoved);
        // Ties the return value to the disk: where removal is reported nothing may be left at the
        // path, and where it is refused the item must still be there.
        EXPECT_EQ(FileManager::fileType(item) == FileType::None, row.bRemoved);
        EXPECT_EQ(ReadAll(kept), "kept");
        // The scratch folder is itself the target of the folder link, so following that link would
        // delete it.
        EXPECT_TRUE(fs::is_directory(m_dir));
        std::error_code ec;
        // The next row makes its item under the same name, so a refused folder has to go first.
        // remove_all deletes a link without following it, and the error code keeps a failure from
        // throwing.
        fs::remove_all(item, ec);
    }
    EXPECT_FALSE(FileManager::removeItem(m_dir / "none"));
}

// A work folder the process made goes with what it holds; a link in it is removed as a link, and what
// it leads to stays.
TEST_F(FilesTest, AWorkFolderGoesWithWhatItHoldsButNotWhatItsLinksLeadTo)
{
    const fs::path outside = m_dir / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    const fs::path work = m_dir / "work";
    fs::create_directories(work / "ref" / "deep");
    std::ofstream(work / "part.xml") << "x";
    std::ofstream(work / "ref" / "deep" / "t.png") << "y";
    fs::create_symlink(outside, work / "ref" / "link");
    EXPECT_TRUE(FileManager::removeFolderMadeForWork(work));
    // symlink_status looks at the entry itself, so even a dangling link left at this path would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(work)));
    EXPECT_EQ(ReadAll(outside / "keep.txt"), "keep");
    // Not a folder: nothing is done.
    EXPECT_FALSE(FileManager::removeFolderMadeForWork(outside / "keep.txt"));
    EXPECT_EQ(ReadAll(outside / "keep.txt"), "keep");
    fs::create_symlink(outside, m_dir / "linked");
    // A link to a folder doesn't count as a folder here: the call is refused and the target keeps
    // its file.
    EXPECT_FALSE(FileManager::removeFolderMadeForWork(m_dir / "linked"));
    EXPECT_EQ(ReadAll(outside / "keep.txt"), "keep");
}

TEST_F(FilesTest, WellKnownFoldersFollowTheEnvironment)
{
    const char* saved = std::getenv("XDG_DOCUMENTS_DIR");
    // Copied because a later setenv may invalidate the pointer that getenv returned. The pointer
    // itself is only tested for null afterwards, to tell an unset variable from an empty one.
    std::string keep = saved ? saved : "";
    setenv("XDG_DOCUMENTS_DIR", (m_dir / "docs").c_str(), 1);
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

TEST_F(FilesTest, LogsAreOpenedPrivatelyAndOnce)
{
    const fs::path log = m_dir / "run.log";
    // The file exists beforehand with text and the default permissions, so opening it has to both
    // empty it and narrow it to owner read and write.
    std::ofstream(log) << "old text";
    std::FILE* first = FileManager::openLogForWriting(log);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ReadAll(log), ""); // emptied
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::fputs("mine", first);
    // Without the flush "mine" could still sit in the stdio buffer, and the read through a
    // separate stream below would find the file empty.
    std::fflush(first);
    // A second writer finds it held and leaves it whole.
    EXPECT_EQ(FileManager::openLogForWriting(log), nullptr);
    EXPECT_EQ(ReadAll(log), "mine");
    // Closing the first handle ends the hold: the next open succeeds and empties the file again.
    std::fclose(first);
    std::FILE* again = FileManager::openLogForWriting(log);
    ASSERT_NE(again, nullptr);
    std::fclose(again);
    EXPECT_EQ(ReadAll(log), "");

    // Never through a link: the file it points at stays as it was.
    const fs::path victim = m_dir / "victim.txt";
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, m_dir / "link.log");
    EXPECT_EQ(FileManager::openLogForWriting(m_dir / "link.log"), nullptr);
    EXPECT_EQ(ReadAll(victim), "keep me");
    EXPECT_EQ(FileManager::openLogForWriting(m_dir), nullptr); // a folder
}

TEST_F(FilesTest, UserTemporaryFolderIsPrivate)
{
    const char* saved = std::getenv("TMPDIR");
    std::string keep = saved ? saved : "";
    setenv("TMPDIR", m_dir.c_str(), 1);
    const fs::path expected = m_dir / ("com.korvanta.Korvanta." + platform::loginName());

    fs::path folder = platform::userTemporaryDirectory();
    EXPECT_EQ(folder, expected);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(platform::userTemporaryDirectory(), expected); // found again

    // Others may enter it: refused, not repaired.
    fs::permissions(folder, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
    // An empty path is how refusal is reported. The folder's mode is now 0750, where 0700 was
    // accepted above.
    EXPECT_TRUE(platform::userTemporaryDirectory().empty());
    fs::remove_all(folder);

    // A link in its place, even to a private folder of ours, is refused.
    fs::create_directory(m_dir / "elsewhere");
    fs::permissions(m_dir / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory_symlink(m_dir / "elsewhere", expected);
    EXPECT_TRUE(platform::userTemporaryDirectory().empty());
    // Removes only the link, which frees the name for the plain file of the next case.
    fs::remove(expected);

    // A file in its place.
    std::ofstream(expected) << "x";
    EXPECT_TRUE(platform::userTemporaryDirectory().empty());

    if (saved)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

} // namespace

// A file or folder without write bits is read-only, even for a process that could write it anyway
// (root, as the tests run).
TEST_F(FilesTest, WithoutWriteBitsNothingIsWritable)
{
    struct Case
    {
        const char* name;
        bool bFolder;
        fs::perms perms;
        bool bWritable;
    };
    // In the "groupwrite" row the owner has no write bit but the group does. Root may write as
    // soon as some write bit is set, while an ordinary owner may not, so the expected value
    // depends on the effective user.
    const Case cases[] = {
        {"plain", false, fs::perms::owner_read | fs::perms::owner_write, true},
        {"readonly", false, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false},
        {"groupwrite", false, fs::perms::owner_read | fs::perms::group_write, ::geteuid() == 0},
        {"folder", true, fs::perms::owner_all, true},
        {"lockedfolder", true, fs::perms::owner_read | fs::perms::owner_exec, false},
    };
    for (const Case& c : cases)
    {
        const fs::path path = m_dir / c.name;
        if (c.bFolder)
            fs::create_directory(path);
        else
            std::ofstream(path) << "x";
        fs::permissions(path, c.perms);
        EXPECT_EQ(FileManager::isWritable(path), c.bWritable) << c.name;
        fs::permissions(path, fs::perms::owner_all);
    }
    EXPECT_FALSE(FileManager::isWritable(m_dir / "missing"));
}

TEST_F(FilesTest, SiteFolderAndFullName)
{
    const char* saved = std::getenv("XDG_DATA_DIRS");
    const std::string keep = saved ? saved : "";
    struct Case
    {
        const char* dirs; // null: unset
        const char* site;
    };
    // The site folder is the second entry of the list: "/a:/b:/c" gives "/b", and "/a" alone has
    // no second entry and gives an empty path. An unset variable gives "/usr/share".
    const Case cases[] = {
        {nullptr, "/usr/share"},
        {"/a", ""},
        {"/a:/b", "/b"},
        {"/a:/b:/c", "/b"},
    };
    for (const Case& c : cases)
    {
        if (c.dirs)
            setenv("XDG_DATA_DIRS", c.dirs, 1);
        else
            unsetenv("XDG_DATA_DIRS");
        EXPECT_EQ(platform::networkApplicationSupportDirectory(), fs::path(c.site))
            << (c.dirs ? c.dirs : "unset");
    }
    if (saved)
        setenv("XDG_DATA_DIRS", keep.c_str(), 1);
    else
        unsetenv("XDG_DATA_DIRS");
    EXPECT_FALSE(platform::fullUserName().empty());
}
