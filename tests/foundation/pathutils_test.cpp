/*
 * Covers the path helpers in two groups. The PathUtilsTest cases mostly work on text alone:
 * normalising, joining, splitting off extensions, comparing and shortening. The PathFilesTest
 * cases work on real files below m_root, a new folder for each test, and check the result by
 * reading files back. Several expectations rest on normalising, which turns backslashes into
 * slashes and merges repeated ones.
 */
#include "foundation/pathutils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

using namespace tavrel::utils;

namespace
{
std::string U8(const ustring& s)
{
    return s.utf8();
}

// A scratch folder of its own per test.
class PathFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "pathutils.XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    // An empty argument gives the root with a trailing slash, the form passed as the folder to
    // MakeUniquePath.
    ustring Path(const std::string& relative) const { return ustring((m_root + "/" + relative).c_str()); }
    void Write(const std::string& relative, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(m_root + "/" + relative).parent_path());
        std::ofstream(m_root + "/" + relative) << text;
    }
    std::string Read(const std::string& relative) const
    {
        // A missing file reads as an empty string, so comparing with known text also proves that
        // the file exists.
        std::ifstream in(m_root + "/" + relative);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string m_root;
};
} // namespace

TEST(PathUtilsTest, NormalizePath)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\dir\\\\file.txt", "C:/dir/file.txt"},
        {"smb://srv//share/", "smb://srv/share"},
        {"file:///tmp/a", "file:///tmp/a"},
        {"http://host:80//a", "http://host_80/a"},
        {"HTTP://host", "HTTP_/host"},
        {"a/b<c>.txt", "a/b_c_.txt"},
        {"ab:c", "ab_c"},
        {"C:/", "C:/"},
        {"C:", "C:"},
        {"/a/b/", "/a/b"},
        {"//server//x", "//server/x"},
        {"/", ""},
        {"", ""},
        {"a\x01*?|\"", "a_____"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(NormalizePath(ustring(c.in))), c.out) << c.in;
}

TEST(PathUtilsTest, JoiningAndExtensions)
{
    for (auto [dir, name] : {std::pair{"a", "b"}, {"a/", "b"}, {"a", "/b"}, {"a\\", "\\b"}})
        EXPECT_EQ(U8(CombinePath(ustring(dir), ustring(name))), "a/b") << dir << " + " << name;
    // An empty part adds no slash, and the joined result is normalised as well.
    EXPECT_EQ(U8(CombinePath(u"a", u"")), "a");
    EXPECT_EQ(U8(CombinePath(u"", u"x//y")), "x/y");

    EXPECT_EQ(U8(AppendExtension(u"x", u"kvr")), "x.kvr");
    EXPECT_EQ(U8(AppendExtension(u"x", u".kvr")), "x.kvr");
    EXPECT_EQ(U8(AppendExtension(u"x", u"")), "x");

    // Only the last dot after the last slash counts, so the one in "/a.b/c" is ignored. ".profile"
    // is all extension. A final dot gives an empty extension, yet RemoveExtension still takes the
    // dot away.
    struct Case
    {
        const char* path;
        const char* extension;
        const char* without;
    } cases[] = {{"/a.b/c", "", "/a.b/c"},    {"/a/c.tar.gz", "gz", "/a/c.tar"},
                 {".profile", "profile", ""}, {"/a/name.", "", "/a/name"},
                 {"/a/b/", "", "/a/b/"},      {"/a/c.txt", "txt", "/a/c"},
                 {"noext", "", "noext"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(U8(GetExtension(ustring(c.path))), c.extension) << c.path;
        EXPECT_EQ(U8(RemoveExtension(ustring(c.path))), c.without) << c.path;
    }
    EXPECT_EQ(U8(ToBackslashPath(u"/a/b")), "\\a\\b");
}

TEST(PathUtilsTest, ComparisonAndPieces)
{
    EXPECT_EQ(ComparePaths(u"A/B", u"a\\b"), 0);
    // With true as third argument case matters; slashes are still evened out, as the next line
    // shows.
    EXPECT_NE(ComparePaths(u"A/B", u"a\\b", true), 0);
    EXPECT_EQ(ComparePaths(u"/x/y/", u"/x//y", true), 0);
    EXPECT_LT(ComparePaths(u"/a", u"/b", true), 0);
    EXPECT_EQ(U8(Left(u"abc", 2)), "ab");
    EXPECT_EQ(U8(Left(u"abc", 9)), "abc");
    EXPECT_EQ(U8(Right(u"abc", 2)), "bc");
    // Left cuts a count that is too large down to the length, whereas Right throws.
    EXPECT_THROW(Right(u"abc", 4), std::out_of_range);
    struct stat st;
    EXPECT_FALSE(GetFileStat(u"", &st));
    EXPECT_TRUE(GetFileStat(u"/", &st));
}

// With a limit of 20, keeping one more folder would need 23 characters, so the result is the 17 of
// "/usr/.../file.txt". At 12 even that is too long, and the name itself is cut.
TEST(PathUtilsTest, AbbreviatePath)
{
    EXPECT_EQ(U8(AbbreviatePath(u"/a/b", 0)), "");
    EXPECT_EQ(U8(AbbreviatePath(u"/usr/local/share/file.txt", 100)), "/usr/local/share/file.txt");
    // Folders go first, keeping the first one.
    EXPECT_EQ(U8(AbbreviatePath(u"/usr/local/share/file.txt", 20)), "/usr/.../file.txt");
    // Then the name itself.
    ustring shortened = AbbreviatePath(u"/usr/local/share/averyveryverylongname.txt", 12);
    EXPECT_LE(shortened.size(), 12u);
    EXPECT_NE(shortened.find(u"..."), ustring::npos);
    // A folder named with leading dots ends the shortening instead of looping.
    EXPECT_LE(AbbreviatePath(u"/...hidden/a.txt", 8).size(), 8u);
    // The path has 32 characters, so each limit from 1 to 29 forces a cut, including limits too
    // small for the three dots.
    for (int n = 1; n < 30; ++n)
        EXPECT_LE(AbbreviatePath(u"//server/share/deep/er/file.name", n).size(), size_t(n)) << n;
}

TEST_F(PathFilesTest, UniquePathsCountUpFromTwo)
{
    // Both "base" and "base(2)" are taken, so 3 is the first free number; a free name gets no
    // number.
    Write("base.ext", "1");
    Write("base(2).ext", "2");
    EXPECT_EQ(MakeUniquePath(Path(""), u"base", u"ext"), Path("base(3).ext"));
    EXPECT_EQ(MakeUniquePath(Path(""), u"other", u"ext"), Path("other.ext"));
}

TEST_F(PathFilesTest, WritesDataToAFreshTemporaryFile)
{
    ustring first = WriteDataToTempFile("abc", 3, u"export", u"kvr");
    ustring second = WriteDataToTempFile("de", 2, u"export", u"kvr");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // GetDirectory keeps the trailing slash and GetTempDirectory has none, so one is added for the
    // comparison.
    EXPECT_EQ(U8(GetDirectory(first)), U8(GetTempDirectory()) + "/");
    std::ifstream in(first.utf8());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "abc");
    // These files lie in the general temporary folder, outside m_root, so TearDown would not
    // remove them.
    DeleteFile(first);
    DeleteFile(second);
}

TEST_F(PathFilesTest, CopyDirectoryKeepsEachFileInItsPlace)
{
    Write("src/f", "f");
    Write("src/d/g", "g");
    // However many slashes end the source, the relative part must come out the same. A wrong cut
    // would lose the separator and produce "dstf".
    for (const char* source : {"src", "src/", "src//"})
    {
        // Files from the previous pass could otherwise satisfy the checks.
        std::filesystem::remove_all(m_root + "/dst");
        EXPECT_TRUE(CopyDirectory(Path(source), Path("dst"), false, true)) << source;
        EXPECT_EQ(Read("dst/f"), "f") << source;
        EXPECT_EQ(Read("dst/d/g"), "g") << source;
        EXPECT_FALSE(std::filesystem::exists(m_root + "/dstf")) << source;
    }
    // Without recursion only the files of the folder itself.
    std::filesystem::remove_all(m_root + "/dst");
    EXPECT_TRUE(CopyDirectory(Path("src"), Path("dst/"), false, false));
    EXPECT_EQ(Read("dst/f"), "f");
    EXPECT_FALSE(std::filesystem::exists(m_root + "/dst/d/g"));
    // Existing targets are kept when asked, and then the result is false.
    Write("dst/f", "mine");
    // The third argument keeps existing targets, the fourth turns on recursion.
    EXPECT_FALSE(CopyDirectory(Path("src"), Path("dst"), true, false));
    EXPECT_EQ(Read("dst/f"), "mine");
    // A source folder that does not exist has nothing to copy and counts as success.
    EXPECT_TRUE(CopyDirectory(Path("empty-does-not-exist"), Path("dst"), false, true));
}
