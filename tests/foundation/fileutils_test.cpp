/*
 * Checks path splitting, file tests, moving, copying, deleting, listing and temporary names
 * against a real file system. Each FileUtilsTest case works in a fresh folder of its own, which
 * TearDown removes, so cases share no files. The fixture's helpers write, read and list through
 * the standard library, so the functions under test are judged by independent means. Checks of
 * failing calls also look at what is left on disk, since a refused operation must leave both
 * source and target as they were.
 */
#include "foundation/fileutils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <set>
#include <string>

#include "foundation/pathutils.h"

using namespace tavrel::utils;
namespace fs = std::filesystem;

namespace
{
std::string U8(const ustring& s)
{
    return s.utf8();
}

class FileUtilsTest : public ::testing::Test
{
protected:
    // mkdtemp overwrites the X's of its argument with a unique ending, so it needs the string's
    // own writable buffer, and m_root is taken from it afterwards.
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "fileutils.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // A test that stopped early may have left this folder without write permission, and
        // remove_all could then not empty it. In the other tests the folder does not exist, and
        // the error code keeps that from throwing.
        fs::permissions(m_root + "/locked", fs::perms::owner_all, ec);
        fs::remove_all(m_root);
    }
    // An empty argument gives the root folder with a slash at its end.
    ustring Path(const std::string& relative) const { return ustring((m_root + "/" + relative).c_str()); }
    // Makes missing parent folders and replaces earlier content. The unnamed stream closes at the
    // end of its statement, so the text is on disk when the call returns.
    void Write(const std::string& relative, const std::string& text) const
    {
        fs::create_directories(fs::path(m_root + "/" + relative).parent_path());
        std::ofstream(m_root + "/" + relative) << text;
    }
    // A file that cannot be opened reads as an empty text, the same as an empty file.
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(m_root + "/" + relative);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Lists folders as well as files at every depth, relative to the root, so that leftovers of an
    // operation show up.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            names.insert(fs::relative(entry.path(), m_root).string());
        return names;
    }
    std::string m_root;
};
} // namespace

TEST(FileUtilsNamesTest, NamesAndForms)
{
    // The directory part keeps its final slash, and a bare name has an empty one.
    EXPECT_EQ(U8(GetDirectory(u"/a/b.txt")), "/a/");
    EXPECT_EQ(U8(GetDirectory(u"b.txt")), "");
    EXPECT_EQ(U8(GetFileName(u"/a/b.txt", false)), "b");
    EXPECT_EQ(U8(GetFileName(u"/a/b.txt", true)), "b.txt");
    EXPECT_EQ(U8(GetFileExtension(u"/a/b")), "");
    // Only what follows the last dot counts, so "b.tar.gz" gives "gz".
    EXPECT_EQ(U8(GetFileExtension(u"/a/b.tar.gz")), "gz");
    EXPECT_EQ(U8(GetDrive(u"/a/b")), "");
    ustring path = u"a//b//";
    StripTrailingSlash(path);
    // One call removes one slash, not the whole run; applied to "/" alone it leaves nothing.
    EXPECT_EQ(U8(path), "a//b/");
    ustring root = u"/";
    StripTrailingSlash(root);
    EXPECT_TRUE(root.empty());

    char buffer[4];
    // The size passed leaves out the terminator: with 3, the four-byte buffer holds "/ab" and its
    // zero. The negative result reports the cut, its amount being the 4 bytes of the full "/abc".
    EXPECT_EQ(GetFileSystemRepresentation(u"/abc", buffer, 3), -4);
    EXPECT_STREQ(buffer, "/ab");
    char wide[16];
    // The result counts UTF-8 bytes, not characters: one for the slash and two for U+00E9.
    EXPECT_EQ(GetFileSystemRepresentation(u"/\u00E9", wide, 15), 3);
    EXPECT_STREQ(wide, "/\xC3\xA9");
    EXPECT_EQ(OpenFile(u"", u"r"), nullptr);
    EXPECT_EQ(OpenFile(u"/no/such/file", u"r"), nullptr);
    EXPECT_FALSE(FileExists(u""));
    EXPECT_FALSE(IsDirectory(u""));
}

TEST_F(FileUtilsTest, TestsAndTimes)
{
    Write("f", "x");
    EXPECT_TRUE(FileExists(Path("f")));
    EXPECT_TRUE(IsFile(Path("f")));
    EXPECT_FALSE(IsDirectory(Path("f")));
    EXPECT_TRUE(IsDirectory(Path("")));
    EXPECT_TRUE(IsReadable(Path("f")));
    EXPECT_TRUE(IsWritable(Path("f")));
    EXPECT_GT(GetModificationTime(Path("f")), 0);
    EXPECT_GT(GetCreationTime(Path("f")), 0);
    EXPECT_EQ(GetModificationTime(Path("missing")), 0);
    // An empty path answers the current time, unlike a missing file, which answers 0. The five
    // seconds allow for the clock moving on between the two calls.
    EXPECT_NEAR(double(GetModificationTime(u"")), double(time(nullptr)), 5.0);
}

TEST_F(FileUtilsTest, CreateDirectoryMakesParentsAndStopsAtAFile)
{
    EXPECT_TRUE(CreateDirectory(Path("x/y/z")));
    EXPECT_TRUE(IsDirectory(Path("x/y/z")));
    // An existing folder counts as success, even when parents may not be made.
    EXPECT_TRUE(CreateDirectory(Path("x/y/z"), false)) << "already there";
    Write("x/file", "");
    EXPECT_FALSE(CreateDirectory(Path("x/file/z")));
    // Here "p" is missing and the second argument forbids creating it.
    EXPECT_FALSE(CreateDirectory(Path("p/q"), false));
    EXPECT_FALSE(CreateDirectory(u""));
}

TEST_F(FileUtilsTest, MoveReplacesTheTargetOnlyOnceTheNewOneStands)
{
    Write("from", "new");
    Write("to", "old");
    // An existing file is replaced by default, unlike a folder, which the checks below show is
    // refused as a target.
    EXPECT_TRUE(MoveFile(Path("from"), Path("to")));
    EXPECT_EQ(Read("to"), "new");
    EXPECT_FALSE(FileExists(Path("from")));
    EXPECT_FALSE(MoveFile(Path("from"), Path("to"))) << "nothing to move";
    EXPECT_EQ(Read("to"), "new");

    // A folder is never replaced: what it holds stays, and so does what was to go there.
    Write("dirA/a", "a");
    Write("dirB/b", "b");
    EXPECT_FALSE(MoveFile(Path("dirA"), Path("dirB")));
    EXPECT_EQ(Read("dirA/a"), "a");
    EXPECT_EQ(Read("dirB/b"), "b");
    Write("file", "file");
    EXPECT_FALSE(MoveFile(Path("file"), Path("dirB")));
    EXPECT_EQ(Read("dirB/b"), "b");
    EXPECT_EQ(Read("file"), "file");
    // A folder onto nothing is a rename.
    EXPECT_TRUE(MoveFile(Path("dirA"), Path("dirC")));
    EXPECT_EQ(Read("dirC/a"), "a");

    // A move that cannot happen leaves the old target and the source alone.
    Write("locked/target", "keep");
    Write("source", "data");
    // Reading and entering the folder stay possible, so its file can be checked, but no entry in
    // it can be created, replaced or removed.
    fs::permissions(m_root + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    // A privileged user can write in spite of the permission bits. The move could then succeed, so
    // the refusal is checked only when access confirms that writing is barred.
    if (::access((m_root + "/locked").c_str(), W_OK) != 0)
    {
        EXPECT_FALSE(MoveFile(Path("source"), Path("locked/target")));
        EXPECT_EQ(Read("locked/target"), "keep");
        EXPECT_EQ(Read("source"), "data");
    }
    fs::permissions(m_root + "/locked", fs::perms::owner_all);
    std::set<std::string> left = Entries();
    for (const std::string& name : left)
        EXPECT_EQ(name.find(".XXX"), std::string::npos) << "staging left behind: " << name;
}

TEST_F(FileUtilsTest, CopyKeepsOrReplacesTheTarget)
{
    Write("a", "source");
    Write("b", "target");
    // The last argument asks to keep an existing target, and the copy then reports failure instead
    // of overwriting.
    EXPECT_FALSE(CopyFile(Path("a"), Path("b"), true));
    EXPECT_EQ(Read("b"), "target");
    EXPECT_TRUE(CopyFile(Path("a"), Path("b"), false));
    EXPECT_EQ(Read("b"), "source");
    // Missing folders on the way to the target are created. Keeping an existing target does not
    // stand in the way, because there is none yet.
    EXPECT_TRUE(CopyFile(Path("a"), Path("new/folder/c"), true));
    EXPECT_EQ(Read("new/folder/c"), "source");
    // A missing source must be noticed before the target is touched, or the old content of "b"
    // would be lost.
    EXPECT_FALSE(CopyFile(Path("missing"), Path("b"), false));
    EXPECT_EQ(Read("b"), "source");
    EXPECT_EQ(Entries().size(), 5u) << "a, b, new, new/folder, new/folder/c and nothing else";
}

TEST_F(FileUtilsTest, WriteDeleteAndList)
{
    EXPECT_TRUE(WriteDataToFile("12345", 5, Path("data")));
    // The second text is shorter on purpose of the check: writing over the old bytes without
    // truncating would leave "62345".
    EXPECT_TRUE(WriteDataToFile("6", 1, Path("data")));
    EXPECT_EQ(Read("data"), "6");
    EXPECT_TRUE(DeleteFile(Path("data")));
    EXPECT_FALSE(DeleteFile(Path("data")));

    Write("list/f", "");
    Write("list/d/g", "");
    std::list<ustring> flat, deep;
    // The flat listing names folders among its entries, while the deep one goes into them and
    // names only the files it finds. Both are compared as sets, since a file system promises no
    // order.
    ListFiles(Path("list"), flat, false);
    ListFiles(Path("list"), deep, true);
    std::set<ustring> flatSet(flat.begin(), flat.end()), deepSet(deep.begin(), deep.end());
    EXPECT_EQ(flatSet, (std::set<ustring>{Path("list/f"), Path("list/d")}));
    EXPECT_EQ(deepSet, (std::set<ustring>{Path("list/f"), Path("list/d/g")}));

    ustring found;
    // The search goes down into subfolders and answers the full path, here one level below the
    // start.
    EXPECT_TRUE(FindFile(Path("list"), u"g", found));
    EXPECT_EQ(found, Path("list/d/g"));
    EXPECT_TRUE(FindFile(Path("list"), u"f", found));
    EXPECT_EQ(found, Path("list/f"));
    EXPECT_FALSE(FindFile(Path("list"), u"nothing", found));
    // A folder holding anything stays whole; an empty one goes.
    EXPECT_FALSE(DeletePath(Path("list")));
    EXPECT_TRUE(IsFile(Path("list/d/g")));
    EXPECT_TRUE(DeleteFile(Path("list/d/g")));
    EXPECT_TRUE(DeletePath(Path("list/d")));
    EXPECT_FALSE(FileExists(Path("list/d")));
}

TEST_F(FileUtilsTest, TemporaryNamesAndFoldersArePrivateAndUnique)
{
    // The name goes in as a prefix and comes back as the full path of a file that already exists,
    // so another caller cannot be given the same name.
    ustring name = u"kv";
    MakeTempFileName(Path(""), name);
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(IsFile(name)) << "the name is taken by an empty file";
    EXPECT_EQ(U8(GetFileName(name, true)).substr(0, 2), "kv");

    ustring dir = u"work";
    EXPECT_TRUE(MakeTempDir(Path("deeper/still"), dir));
    struct stat st;
    ASSERT_EQ(::stat(dir.utf8().c_str(), &st), 0);
    // Only the owner may read, enter or change the folder; the mask drops the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The same parent and prefix as before must still give a different folder.
    ustring again = u"work";
    EXPECT_TRUE(MakeTempDir(Path("deeper/still"), again));
    EXPECT_NE(dir, again);

    ustring temp = GetTempDirectory();
    EXPECT_TRUE(IsDirectory(temp));
    EXPECT_NE(temp.back(), u'/');
    ASSERT_EQ(::stat(temp.utf8().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    // The value is copied into a string because setenv may invalidate the pointer getenv gave. A
    // variable that was unset or empty is unset again at the end.
    std::string oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", m_root.c_str(), 1);
    // TMPDIR has changed since the first call, so an equal answer shows that the first one is
    // remembered.
    EXPECT_EQ(GetTempDirectory(), temp) << "kept for the process";
    if (oldTmp.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", oldTmp.c_str(), 1);
}

TEST_F(FileUtilsTest, WellKnownFolders)
{
    // Points the data folder into the test root, because the call below creates the folder it
    // names and would otherwise do so among the user's own data.
    std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
    ustring support = GetUserApplicationSupportDirectory(u"Korvanta/Plugins");
    EXPECT_EQ(support, Path("data/Korvanta/Plugins"));
    EXPECT_TRUE(IsDirectory(support));
    if (oldData.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", oldData.c_str(), 1);
    EXPECT_FALSE(GetHomeDirectory().empty());
    EXPECT_NE(GetHomeDirectory().back(), u'/');
    EXPECT_FALSE(GetApplicationsDirectory().empty());
}
