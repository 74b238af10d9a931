/*
 * Drives CTextFile with small files of raw bytes and checks the encoding it detects, the lines it
 * returns and the inputs it refuses. The fixture makes a scratch folder for each test, writes a
 * file into it and passes the path to Open; ReadLine then steps through the text until it returns
 * false, and SeekToBegin starts again. Lines are compared as UTF-16 whatever the bytes on disk
 * were. The last test covers the free path functions with the results expected where the separator
 * is a forward slash.
 */
#include "foundation/textfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
class TextFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string, and it holds the real folder name afterwards.
        std::string pattern = ::testing::TempDir() + "textfile.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    // Writes the bytes to a file of the scratch folder and answers its path.
    CString File(const std::string& name, const std::string& bytes)
    {
        std::string path = m_root + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return CString(path.c_str());
    }
    std::string m_root;
};

std::u16string Text(const CString& s)
{
    return std::u16string(s.GetString(), size_t(s.GetLength()));
}
} // namespace

TEST_F(TextFileTest, EncodingComesFromTheByteOrderMark)
{
    struct Case
    {
        const char* name;
        // The UTF-16 rows pass an explicit length because their bytes include zeros. In le16 the
        // units are U+0041, U+2028 and U+0042: the line separator ends the line and comes back as
        // \n. In almost, two of the three mark bytes are not enough, so they stay in the text as
        // characters.
        std::string bytes;
        int encoding;
        std::u16string firstLine;
    } cases[] = {
        {"be16", std::string("\xFE\xFF\x00\x41\x00\x0A", 6), CTextFile::encodingUTF16, u"A\n"},
        {"le16", std::string("\xFF\xFE\x41\x00\x28\x20\x42\x00", 8), CTextFile::encodingUTF16, u"A\n"},
        {"utf8", "\xEF\xBB\xBF\xC3\xA9\n", CTextFile::encodingUTF8, u"\u00E9\n"},
        {"almost", "\xEF\xBB\x41\n", CTextFile::encodingAnsi, u"\u00EF\u00BB\x41\n"},
        {"latin1", "caf\xE9", CTextFile::encodingAnsi, u"caf\u00E9"},
    };
    for (const Case& c : cases)
    {
        CTextFile file;
        ASSERT_TRUE(file.Open(File(c.name, c.bytes))) << c.name;
        EXPECT_EQ(file.GetEncoding(), c.encoding) << c.name;
        CString line;
        EXPECT_TRUE(file.ReadLine(line)) << c.name;
        EXPECT_EQ(Text(line), c.firstLine) << c.name;
    }
}

TEST_F(TextFileTest, LinesAndTheirEnds)
{
    CTextFile file;
    ASSERT_TRUE(file.Open(File("two", "one\ntwo")));
    CString line;
    EXPECT_TRUE(file.ReadLine(line));
    EXPECT_EQ(Text(line), u"one\n");
    EXPECT_TRUE(file.ReadLine(line));
    EXPECT_EQ(Text(line), u"two");
    EXPECT_FALSE(file.ReadLine(line));
    EXPECT_TRUE(file.SeekToBegin());
    EXPECT_TRUE(file.ReadLine(line));
    EXPECT_EQ(Text(line), u"one\n");
    EXPECT_GT(file.GetModificationTime(), 0);

    CTextFile utf8;
    // The byte FF cannot occur in UTF-8. ReadLine then returns false but leaves the text before it
    // in line, and the next call resumes after the newline, so false alone does not mean the end
    // of the file.
    ASSERT_TRUE(utf8.Open(File("bad", "\xEF\xBB\xBFok\xFFrest\nnext\n")));
    EXPECT_FALSE(utf8.ReadLine(line)) << "an invalid sequence";
    EXPECT_EQ(Text(line), u"ok");
    EXPECT_TRUE(utf8.ReadLine(line));
    EXPECT_EQ(Text(line), u"next\n");
    EXPECT_TRUE(utf8.SeekToBegin());
    EXPECT_FALSE(utf8.ReadLine(line));
    EXPECT_EQ(Text(line), u"ok");
}

TEST_F(TextFileTest, LongUtf16LinesComeInPieces)
{
    std::string bytes = "\xFF\xFE";
    for (int i = 0; i < 300; ++i)
        bytes += std::string("x\0", 2);
    CTextFile file;
    ASSERT_TRUE(file.Open(File("long", bytes)));
    CString line;
    EXPECT_TRUE(file.ReadLine(line));
    // A piece holds at most 255 units, so 300 units without a newline arrive as 255 and then 45.
    EXPECT_EQ(line.GetLength(), 255);
    EXPECT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line.GetLength(), 45);
    EXPECT_FALSE(file.ReadLine(line));
}

TEST_F(TextFileTest, EmptyOrOneByteFilesDoNotOpen)
{
    CTextFile file;
    EXPECT_FALSE(file.Open(File("empty", "")));
    EXPECT_FALSE(file.Open(File("one", "x")));
    EXPECT_FALSE(file.Open(File("ffff", "\xFF\xFFmore")));
    EXPECT_FALSE(file.Open(CString((m_root + "/missing").c_str())));
    // After the failed opens the object has no file, and both reading and seeking report false.
    CString line;
    EXPECT_FALSE(file.ReadLine(line));
    EXPECT_FALSE(file.SeekToBegin());
}

TEST_F(TextFileTest, PathHelpers)
{
    EXPECT_TRUE(FileExists(File("here", "x")));
    EXPECT_FALSE(FileExists(CString((m_root + "/missing").c_str())));
    EXPECT_TRUE(GetPathSeparator() == u"/");
    EXPECT_TRUE(MakePlatformPath(CString(u"a\\b\\c")) == u"a/b/c");
    EXPECT_TRUE(GetPathPrefix().IsEmpty());
}
