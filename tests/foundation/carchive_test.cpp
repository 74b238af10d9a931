/*
 * Checks CArchive byte for byte and by round trip, from scalars and strings through object graphs
 * to failed reads. Store runs a writer over a memory file and returns the bytes; Load runs a
 * reader over a copy of them, and LoadCause turns the archive exception it throws into its cause.
 * Older or damaged streams are put together by hand from ClassRecord and literal bytes. The tests
 * share a fixture that compares the count of live test objects before and after, so a test has to
 * delete what it reads, and a failed read has to free what it made.
 */
#include "foundation/carchive.h"
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "foundation/cptrarray.h"
#include "foundation/diagnostics.h"
#include "tests/foundation/archive_classes.h"

namespace
{
using Bytes = std::vector<BYTE>;

// Runs a writer on a storing archive over a memory file and answers the bytes.
Bytes Store(const std::function<void(CArchive&)>& write, UINT nExtraMode = 0)
{
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store | nExtraMode);
        write(ar);
        // Closing pushes what is still buffered into the file, so GetLength below counts the last
        // bytes too; the inner block ends the archive before its file is read back.
        ar.Close();
    }
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// Runs a reader on a loading archive over a fixed copy of the bytes.
void Load(Bytes bytes, const std::function<void(CArchive&)>& read)
{
    // The file works on the storage of bytes instead of copying it, which is why bytes is taken by
    // value: it lives until the file and the archive, both locals, are gone.
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

// The cause of the archive exception that reading throws; -1 when nothing is thrown.
int LoadCause(Bytes bytes, const std::function<void(CArchive&)>& read)
{
    // Another kind of exception, such as a CMemoryException, is not caught here and goes on to the
    // caller.
    try
    {
        Load(std::move(bytes), read);
    }
    catch (CArchiveException* e)
    {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// Expects fn to throw an exception object of the given class, and deletes it.
template <typename Fn> void ExpectThrows(Fn fn, const CRuntimeClass* pClass, const char* what)
{
    try
    {
        fn();
        ADD_FAILURE() << what << ": nothing thrown";
    }
    catch (CException* e)
    {
        EXPECT_TRUE(e->IsKindOf(pClass)) << what << ": " << e->GetRuntimeClass()->m_lpszClassName;
        e->Delete();
    }
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A class met for the first time: the marker FF FF, the schema and the name's length as
// low-byte-first WORDs, then the letters with no terminator. ClassRecord(7, "CArcTestLeaf") gives
// FF FF 07 00 0C 00 and 12 letters, 18 bytes in all.
Bytes ClassRecord(WORD wSchema, const std::string& name)
{
    Bytes b = {0xFF, 0xFF, BYTE(wSchema), BYTE(wSchema >> 8), BYTE(name.size()), BYTE(name.size() >> 8)};
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

const Bytes kEmptyString = {0xFF, 0xFE, 0xFF, 0x00};

// Each test must end with as many live objects as it began with. Locals of the test body are
// destroyed before TearDown runs, so they do not count; comparing with the number at the start
// keeps one test's leak from being charged to the next.
class ArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override { m_nLiveBefore = ArchiveTestCounter::s_nLive; }
    void TearDown() override
    {
        EXPECT_EQ(ArchiveTestCounter::s_nLive, m_nLiveBefore) << "objects left behind";
    }
    int m_nLiveBefore = 0;
};
} // namespace

// ---- Scalars, counts and strings

TEST_F(ArchiveTest, ScalarsAreLittleEndianAndReadBack)
{
    // The values follow one another without padding: 2 + 8 + 4 + 4 + 1 + 1 + 4 + 4 = 28 bytes, so
    // the double starts at offset 2. The bool is stored as one byte 01, and the time as four
    // bytes.
    Bytes bytes = Store(
        [](CArchive& ar)
        {
            ar << static_cast<WORD>(0x1234) << 1.0 << static_cast<LONG>(-2) << static_cast<DWORD>(0xA1B2C3D4)
               << true << static_cast<BYTE>(0x7F) << 1.5f << CTime(time_t(0x01020304));
        });
    Bytes expected = {0x34, 0x12, 0,    0,    0,    0,    0,    0,    0xF0, 0x3F, 0xFE, 0xFF, 0xFF, 0xFF,
                      0xD4, 0xC3, 0xB2, 0xA1, 0x01, 0x7F, 0x00, 0x00, 0xC0, 0x3F, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(bytes, expected);

    Load(bytes,
         [](CArchive& ar)
         {
             WORD w;
             double d;
             LONG l;
             DWORD dw;
             bool b;
             BYTE by;
             float f;
             CTime t;
             ar >> w >> d >> l >> dw >> b >> by >> f >> t;
             EXPECT_EQ(w, 0x1234);
             EXPECT_EQ(d, 1.0);
             EXPECT_EQ(l, -2);
             EXPECT_EQ(dw, 0xA1B2C3D4u);
             EXPECT_TRUE(b);
             EXPECT_EQ(by, 0x7F);
             EXPECT_EQ(f, 1.5f);
             EXPECT_EQ(t.GetTime(), 0x01020304);
         });
}

TEST_F(ArchiveTest, AnyNonZeroByteReadsAsTrue)
{
    Load({0x00, 0x02, 0xFF},
         [](CArchive& ar)
         {
             bool a, b, c;
             ar >> a >> b >> c;
             EXPECT_FALSE(a);
             EXPECT_TRUE(b);
             EXPECT_TRUE(c);
         });
}

TEST_F(ArchiveTest, CountsUseTheEscapeFrom0xFFFF)
{
    // Up to 0xFFFE a count is one WORD. 0xFFFF is the escape, so a count of exactly 0xFFFF can no
    // longer stand for itself and takes the long form too: FF FF and then FF FF 00 00, six bytes.
    struct Case
    {
        DWORD count;
        Bytes bytes;
    } cases[] = {{0, {0x00, 0x00}},
                 {0xFFFE, {0xFE, 0xFF}},
                 {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
                 {0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes) << c.count;
        Load(c.bytes, [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
    }
}

TEST_F(ArchiveTest, StringsAreWrittenInTheSixteenBitForm)
{
    EXPECT_EQ(Store([](CArchive& ar) { ar << CString(); }), kEmptyString);
    EXPECT_EQ(Store([](CArchive& ar) { ar << CString(u"abc"); }),
              (Bytes{0xFF, 0xFE, 0xFF, 0x03, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00}));

    // The length after the marker grows in steps: one byte up to 254, then FF and a WORD, then FF,
    // FF FF and a DWORD. The WORD form stops at 0xFFFD because FF followed by the WORD 0xFFFE is
    // FF FE FF, the 16-bit marker itself, and 0xFFFF announces the DWORD.
    struct Case
    {
        int length;
        Bytes prefix;
    } cases[] = {{254, {0xFE}},
                 {255, {0xFF, 0xFF, 0x00}},
                 {0xFFFD, {0xFF, 0xFD, 0xFF}},
                 {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}}};
    for (const Case& c : cases)
    {
        CString text(u'\u00E9', c.length);
        text.SetAt(c.length - 1, u'\u4E2D');
        Bytes bytes = Store([&](CArchive& ar) { ar << text; });
        // Marker, length prefix and two bytes a character: 3 + 1 + 508 = 512 for 254 characters.
        // It is an ASSERT because the slice below would run past the end of a result that is too
        // short.
        ASSERT_EQ(bytes.size(), 3 + c.prefix.size() + 2 * size_t(c.length));
        EXPECT_EQ(Bytes(bytes.begin() + 3, bytes.begin() + 3 + long(c.prefix.size())), c.prefix) << c.length;
        Load(bytes,
             [&](CArchive& ar)
             {
                 CString back;
                 ar >> back;
                 EXPECT_TRUE(back == text) << c.length;
             });
    }
}

// Short texts are read in place when they lie whole in the buffer; every length and every place
// against the buffer's end reads back the same, in the archive's own buffer and in a lent one.
TEST_F(ArchiveTest, StringsReadBackWhereverTheBufferEnds)
{
    // Behind a four-byte prefix a buffer of 128 bytes holds 62 characters exactly (4 + 2 * 62), so
    // the lengths from 60 to 65 lie around that edge; 254, 255 and 300 lie around the change of
    // prefix.
    std::vector<CString> texts;
    for (int length :
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 60, 61, 62, 63, 64, 65, 127, 200, 254, 255, 300})
    {
        CString text;
        for (int i = 0; i < length; ++i)
            text += static_cast<TCHAR>(i % 3 == 0 ? u'\u00E9' : (i % 3 == 1 ? u'\u4E2D' : u'a' + i % 26));
        texts.push_back(text);
    }
    const std::vector<BYTE> lead = {1, 2, 3, 4, 5, 6, 7};
    // A text with the WORD behind it takes an even number of bytes (6 + 2n, or 8 + 2n from 255
    // characters on), so an odd shift puts the records at odd offsets and an even one at even
    // offsets.
    for (size_t shift = 0; shift < lead.size(); ++shift)
    {
        Bytes bytes = Store(
            [&](CArchive& ar)
            {
                ar.Write(lead.data(), static_cast<UINT>(shift));
                for (const CString& text : texts)
                    ar << text << static_cast<WORD>(text.GetLength());
            });
        for (bool bOwnBuffer : {false, true})
        {
            CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
            BYTE buffer[128];
            // With bOwnBuffer set the archive works in the array lent here, which is declared
            // first and so outlives it; with nullptr it makes its own 128 bytes.
            CArchive ar(&file, CArchive::load, 128, bOwnBuffer ? buffer : nullptr);
            std::vector<BYTE> skipped(shift);
            ASSERT_EQ(ar.Read(skipped.data(), static_cast<UINT>(shift)), shift);
            for (const CString& text : texts)
            {
                CString back(u"left over from before");
                WORD length = 0;
                ar >> back >> length;
                EXPECT_TRUE(back == text) << "length " << text.GetLength() << ", shift " << shift;
                EXPECT_EQ(length, text.GetLength());
            }
            EXPECT_EQ(ar.GetBytesLeft(), 0u);
        }
    }
}

// A text read into a string whose characters another string shares gives it characters of its own.
TEST_F(ArchiveTest, ReadingIntoASharedStringLeavesTheOtherAlone)
{
    Bytes bytes = Store([](CArchive& ar) { ar << CString(u"new text") << CString(u"n"); });
    Load(bytes,
         [](CArchive& ar)
         {
             // The new text is shorter than the old one and would fit into the characters both
             // strings share, so a read in place has to notice the sharing or sharer would change
             // too.
             CString back(u"earlier text, longer");
             const CString sharer = back;
             ar >> back;
             EXPECT_TRUE(back == CString(u"new text"));
             EXPECT_TRUE(sharer == CString(u"earlier text, longer"));
             const CString again = back;
             ar >> back;
             EXPECT_TRUE(back == CString(u"n"));
             EXPECT_TRUE(again == CString(u"new text"));
         });
}

TEST_F(ArchiveTest, EightBitStringsOfOlderFilesAreRead)
{
    // An 8-bit text has a length of one byte, FF and a WORD, or FF, FF FF and a DWORD, and the
    // longer forms are taken even where a shorter would do: FF 02 00 78 79 is "xy". The row before
    // the last has the 16-bit marker, then FF, FF FF, the DWORD 1 and one 16-bit character.
    struct Case
    {
        Bytes bytes;
        const char16_t* text;
    } cases[] = {
        {{0x03, 0x61, 0x62, 0x63}, u"abc"},
        {{0x00}, u""},
        {{0x02, 0x41, 0xE9}, u"A\u00E9"}, // the 8-bit encoding is Latin-1
        {{0xFF, 0x02, 0x00, 0x78, 0x79}, u"xy"},
        {{0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x7A}, u"z"},
        {{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x41, 0x00}, u"A"},
        {kEmptyString, u""},
    };
    for (const Case& c : cases)
    {
        Load(c.bytes,
             [&](CArchive& ar)
             {
                 CString back(u"old");
                 ar >> back;
                 EXPECT_TRUE(back == c.text);
             });
    }
}

TEST_F(ArchiveTest, EightBitStringsEndAtTheirTerminator)
{
    // The whole stored length is consumed; the text ends at the first NUL.
    for (const Bytes& bytes :
         {Bytes{0x05, 0x61, 0x62, 0x00, 0x63, 0x64, 0x2A}, Bytes{0x02, 0x00, 0x63, 0x2A}})
    {
        Load(bytes,
             [&](CArchive& ar)
             {
                 CString back;
                 ar >> back;
                 EXPECT_TRUE(back == (bytes[1] == 0 ? u"" : u"ab"));
                 EXPECT_EQ(back.GetLength(), bytes[1] == 0 ? 0 : 2);
                 // For 05 61 62 00 63 64 the text has two characters but five bytes are passed
                 // over; 0x2A comes next only if the rest behind the NUL was consumed as well.
                 BYTE next = 0;
                 ar >> next;
                 EXPECT_EQ(next, 0x2A);
             });
    }
}

TEST_F(ArchiveTest, TruncatedOrMalformedInputGivesTheRightCause)
{
    auto readString = [](CArchive& ar)
    {
        CString s;
        ar >> s;
    };
    auto readDword = [](CArchive& ar)
    {
        DWORD dw;
        ar >> dw;
    };
    // endOfFile means the bytes ran out, generic that the length itself makes no sense. A DWORD
    // length of 0x7FFFFFFF is a legal number the data cannot fill and gives endOfFile; 0xFFFFFFFF,
    // or a marker where the length must stand, gives generic.
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::function<void(CArchive&)> read;
        int cause;
    } cases[] = {
        {"two bytes for a DWORD", {0x01, 0x02}, readDword, CArchiveException::endOfFile},
        {"8-bit text cut short", {0x05, 0x61, 0x62}, readString, CArchiveException::endOfFile},
        {"16-bit text cut short",
         {0xFF, 0xFE, 0xFF, 0x03, 0x61, 0x00},
         readString,
         CArchiveException::endOfFile},
        {"length beyond the data",
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         readString,
         CArchiveException::endOfFile},
        {"prefix cut short", {0xFF, 0xFE}, readString, CArchiveException::endOfFile},
        {"second 16-bit marker",
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x00},
         readString,
         CArchiveException::generic},
        {"marker after the marker",
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         readString,
         CArchiveException::generic},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadCause(c.bytes, c.read), c.cause) << c.what;
}

TEST_F(ArchiveTest, TextLinesEndAtCarriageReturnOrLineFeed)
{
    // The pair CR LF ends one line, not two, and the last line needs no ending. The array has 16
    // places for a limit of 15, which leaves room for the terminator.
    Load({'a', 0, 'b', 0, '\r', 0, '\n', 0, 'c', 0},
         [](CArchive& ar)
         {
             TCHAR line[16];
             ASSERT_NE(ar.ReadString(line, 15), nullptr);
             EXPECT_EQ(std::u16string(line), u"ab");
             ASSERT_NE(ar.ReadString(line, 15), nullptr);
             EXPECT_EQ(std::u16string(line), u"c");
             EXPECT_EQ(ar.ReadString(line, 15), nullptr);
         });
    CString longLine(u'x', 300);
    Bytes bytes = Store(
        [&](CArchive& ar)
        {
            ar.WriteString(longLine);
            // WriteString adds neither a length nor a line ending, so the LF that ends the long
            // line comes with this second call.
            ar.WriteString(u"\nend");
        });
    Load(bytes,
         [&](CArchive& ar)
         {
             CString line(u"old");
             EXPECT_TRUE(ar.ReadString(line));
             EXPECT_TRUE(line == longLine);
             EXPECT_TRUE(ar.ReadString(line));
             EXPECT_TRUE(line == u"end");
             EXPECT_FALSE(ar.ReadString(line));
         });
}

TEST_F(ArchiveTest, DestroyingAStoringArchiveFlushesUnlessTold)
{
    for (bool bNoFlush : {false, true})
    {
        CMemFile memFile(64);
        {
            // No Close here: the four bytes are still in the archive's buffer when the block ends,
            // and the destructor alone decides whether they reach the file, which outlives it.
            CArchive ar(&memFile,
                        CArchive::store | (bNoFlush ? static_cast<UINT>(CArchive::bNoFlushOnDelete) : 0u));
            ar << static_cast<DWORD>(7);
        }
        EXPECT_EQ(memFile.GetLength(), bNoFlush ? 0u : 4u);
    }
}

TEST_F(ArchiveTest, RawBlocksCrossTheBufferInBothDirections)
{
    std::vector<BYTE> block(10000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = BYTE(i * 7);
    Bytes bytes = Store(
        [&](CArchive& ar)
        {
            ar << BYTE(1);
            ar.Write(block.data(), UINT(block.size()));
            ar << WORD(0xBEEF);
        });
    ASSERT_EQ(bytes.size(), block.size() + 3);
    Load(bytes,
         [&](CArchive& ar)
         {
             BYTE by;
             ar >> by;
             std::vector<BYTE> back(block.size());
             EXPECT_EQ(ar.Read(back.data(), UINT(back.size())), back.size());
             EXPECT_EQ(back, block);
             WORD w;
             ar >> w;
             EXPECT_EQ(w, 0xBEEF);
             // Read answers how much it got, so at the end it gives 0, where an operator>> would
             // throw.
             EXPECT_EQ(ar.Read(back.data(), 10), 0u);
         });
}

TEST_F(ArchiveTest, DiskFilesRoundTripThroughTheOwnBuffer)
{
    std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                 ("archive_round_trip." + std::to_string(getpid()) + ".bin");
    CString strPath(path.string().c_str());
    std::vector<BYTE> block(5000, 0x5A);
    {
        CFile file;
        ASSERT_TRUE(file.Open(strPath, CFile::modeCreate | CFile::modeReadWrite));
        // 3000 pairs of a LONG and a double are 36,000 bytes, so a buffer of 256 is emptied many
        // times; the string of 700 characters and the block of 5000 bytes are larger than the
        // buffer on their own.
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 256);
        for (LONG i = 0; i < 3000; ++i)
            ar << i << double(i) / 4;
        ar << CString(u'q', 700);
        ar.Write(block.data(), UINT(block.size()));
        // The archive is closed first, since it still has to write its last bytes into the open
        // file.
        ar.Close();
        file.Close();
    }
    CFile file;
    ASSERT_TRUE(file.Open(strPath, CFile::modeRead | CFile::shareDenyWrite));
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 256);
    EXPECT_TRUE(ar.m_strFileName == strPath);
    for (LONG i = 0; i < 3000; ++i)
    {
        LONG l;
        double d;
        ar >> l >> d;
        ASSERT_EQ(l, i);
        ASSERT_EQ(d, double(i) / 4);
    }
    CString s;
    ar >> s;
    EXPECT_TRUE(s == CString(u'q', 700));
    std::vector<BYTE> back(block.size());
    EXPECT_EQ(ar.Read(back.data(), UINT(back.size())), back.size());
    EXPECT_EQ(back, block);
    BYTE extra;
    ExpectThrows([&] { ar >> extra; }, RUNTIME_CLASS(CArchiveException), "the end of the file");
    ar.Close();
    file.Close();
    std::filesystem::remove(path);
}

// The bytes left are asked before every list a read makes; each way the archive moves through the file
// must leave the answer true, asked before and after the move.
TEST_F(ArchiveTest, TheBytesLeftFollowEveryWayTheReadMovesTheFile)
{
    constexpr UINT kSize = 4096;
    constexpr UINT kBuffer = 256;
    Bytes content(kSize);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = BYTE(i * 13);
    std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                 ("archive_bytes_left." + std::to_string(getpid()) + ".bin");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    struct Step
    {
        const char* what;
        UINT nConsumed; // by the step
        std::function<void(CArchive&)> move;
    };
    std::vector<BYTE> scratch(kSize);
    // Bytes consumed after the steps: 4, then 768 (4 + 252 + 512), 770, still 770 after the flush,
    // 1070 and 1870. The steps build on one another, so a new one must state its exact consumption
    // or the expectations after it shift.
    const std::vector<Step> steps = {
        {"a scalar that fills the buffer", 4,
         [](CArchive& ar)
         {
             LONG l;
             ar >> l;
         }},
        {"the rest of the buffer and two whole buffers straight from the file", kBuffer - 4 + 2 * kBuffer,
         [&](CArchive& ar) { ar.Read(scratch.data(), kBuffer - 4 + 2 * kBuffer); }},
        {"a scalar after the buffer ran dry", 2,
         [](CArchive& ar)
         {
             WORD w;
             ar >> w;
         }},
        {"a flush that gives back what the buffer held", 0, [](CArchive& ar) { ar.Flush(); }},
        {"a block crossing the buffer's end", 300, [&](CArchive& ar) { ar.Read(scratch.data(), 300); }},
        {"scalars over several fills", 8 * 100,
         [](CArchive& ar)
         {
             for (int i = 0; i < 100; ++i)
             {
                 double d;
                 ar >> d;
             }
         }},
    };
    const auto walk = [&](CArchive& ar, const char* file)
    {
        UINT nConsumed = 0;
        EXPECT_EQ(ar.GetBytesLeft(), kSize) << file;
        for (const Step& step : steps)
        {
            step.move(ar);
            nConsumed += step.nConsumed;
            EXPECT_EQ(ar.GetBytesLeft(), kSize - nConsumed) << file << ", after " << step.what;
            // Asking must not move the file or use anything up, so the same question has the same
            // answer.
            EXPECT_EQ(ar.GetBytesLeft(), kSize - nConsumed) << file << ", asked again after " << step.what;
        }
        // 2226 bytes remain; comparing them with content shows that the read position itself was
        // right, not just the number reported.
        Bytes rest(kSize - nConsumed);
        EXPECT_EQ(ar.Read(rest.data(), UINT(rest.size())), rest.size()) << file;
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), content.begin() + nConsumed)) << file;
        EXPECT_EQ(ar.GetBytesLeft(), 0u) << file;
    };
    {
        CFile file;
        ASSERT_TRUE(file.Open(CString(path.string().c_str()), CFile::modeRead | CFile::shareDenyWrite));
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, kBuffer);
        walk(ar, "a file on disk");
        ar.Close();
        file.Close();
    }
    {
        Bytes copy = content;
        CMemFile file(copy.data(), UINT(copy.size()));
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, kBuffer);
        walk(ar, "a file in memory");
    }
    std::filesystem::remove(path);
}

TEST_F(ArchiveTest, CallerBufferBelowTheMinimumIsReplaced)
{
    BYTE tiny[16];
    CMemFile file(nullptr, 0, 0);
    // Sixteen bytes are below the least buffer the archive works with, so it makes one of 128 and
    // leaves tiny aside.
    CArchive ar(&file, CArchive::store, 16, tiny);
    EXPECT_EQ(ar.m_nBufSize, 128);
    EXPECT_NE(ar.m_lpBufStart, tiny);
}

// ---- Objects and classes

TEST_F(ArchiveTest, ObjectsAreStoredOnceWithClassRecordsAndTags)
{
    // Worked example: a, b, a, null with a one-field class.
    CArcTestLeaf a, b;
    a.m_dwData = 0x11;
    b.m_dwData = 0x22;
    Bytes bytes = Store([&](CArchive& ar) { ar << &a << &b << &a << static_cast<CObject*>(nullptr); });
    // Entry 0 of the table is null, the class takes 1, a takes 2 and b 3. So b's class is the tag
    // 0x8001 (high bit plus class index), the second a is the object tag 0x0002, and null is
    // 0x0000.
    Bytes expected = Concat({ClassRecord(7, "CArcTestLeaf"),
                             {0x11, 0, 0, 0},
                             {0x01, 0x80},
                             {0x22, 0, 0, 0},
                             {0x02, 0x00},
                             {0x00, 0x00}});
    EXPECT_EQ(bytes, expected);

    Load(bytes,
         [](CArchive& ar)
         {
             CArcTestLeaf *p1, *p2, *p3, *p4;
             ar >> p1 >> p2 >> p3 >> p4;
             ASSERT_NE(p1, nullptr);
             ASSERT_NE(p2, nullptr);
             EXPECT_EQ(p1->m_dwData, 0x11u);
             EXPECT_EQ(p2->m_dwData, 0x22u);
             EXPECT_EQ(p3, p1);
             EXPECT_EQ(p4, nullptr);
             // p3 is p1 again and adds no entry: null, the class and two objects make 4. Hence
             // only p1 and p2 are deleted.
             EXPECT_EQ(ar.m_nMapCount, 4u);
             delete p1;
             delete p2;
         });
}

TEST_F(ArchiveTest, GraphsWithSharingCyclesAndNullsRoundTrip)
{
    // a -> b -> c -> a (cycle), a.other = c (shared), b.other = b (self), c.other = null.
    CArcTestNode a, b, c;
    a.m_nValue = 1;
    a.m_strName = u"first";
    b.m_nValue = 2;
    b.m_strName = u"second \u00E9";
    c.m_nValue = 3;
    a.m_pNext = &b;
    b.m_pNext = &c;
    c.m_pNext = &a;
    a.m_pOther = &c;
    b.m_pOther = &b;
    CArcTestLeaf leaf;
    Bytes bytes = Store(
        [&](CArchive& ar)
        {
            // Storing a recurses into b and c before its own m_pOther, giving the class entry 1, a
            // 2, b 3 and c 4; the leaf's class is 5 and the leaf 6. An object has to be in the
            // table before its own fields are written, or the link from c back to a would start
            // the cycle again. The last &c is a mere tag.
            ar << &a << &leaf << &c;
            EXPECT_EQ(ar.m_nMapCount, 7u); // null, two classes, four objects
        });

    Load(bytes,
         [](CArchive& ar)
         {
             CArcTestNode* pA;
             CArcTestLeaf* pLeaf;
             CArcTestNode* pC;
             ar >> pA >> pLeaf >> pC;
             ASSERT_NE(pA, nullptr);
             CArcTestNode* pB = pA->m_pNext;
             ASSERT_NE(pB, nullptr);
             EXPECT_EQ(pB->m_pNext, pC);
             EXPECT_EQ(pC->m_pNext, pA);
             EXPECT_EQ(pA->m_pOther, pC);
             EXPECT_EQ(pB->m_pOther, pB);
             EXPECT_EQ(pC->m_pOther, nullptr);
             EXPECT_TRUE(pA->m_strName == u"first");
             EXPECT_TRUE(pB->m_strName == u"second \u00E9");
             EXPECT_EQ(pA->m_nValue + pB->m_nValue + pC->m_nValue, 6);
             EXPECT_EQ(pA->m_nSchemaRead, 2u);
             // Nothing owns the nodes of the cycle, so each is deleted by hand, once.
             delete pA;
             delete pB;
             delete pC;
             delete pLeaf;
         });
}

TEST_F(ArchiveTest, LargeIndicesUseTheBigTag)
{
    // Pre-enter objects so that the next class and object get the indices around 0x7FFF.
    std::vector<CObject> fillers(0x7FFC);
    CArcTestLeaf x, y;
    Bytes bytes = Store(
        [&](CArchive& ar)
        {
            for (CObject& filler : fillers)
                ar.MapObject(&filler);
            ar << &x; // class 0x7FFD, x 0x7FFE
            ar << &y; // class tag 0x7FFD, y 0x7FFF
            ar << &x << &y;
        });
    // The short object tag ends at 0x7FFE: the WORD 0x7FFF is the escape that a DWORD follows, so
    // y with the index 0x7FFF needs six bytes, and x and y together the last eight.
    size_t tail = bytes.size();
    // x as FE 7F; y as the escape and its DWORD.
    EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), (Bytes{0xFE, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00}));
    // Before those eight bytes come y's four bytes of data and, before them, its class tag: 0x8000
    // | 0x7FFD is 0xFFFD, stored as FD FF.
    EXPECT_EQ(Bytes(bytes.begin() + long(tail) - 8 - 4 - 2, bytes.begin() + long(tail) - 8 - 4),
              (Bytes{0xFD, 0xFF}));

    // A class with index 0x7FFF is named by the escape and 0x80007FFF.
    Bytes classBytes = Store(
        [&](CArchive& ar)
        {
            for (CObject& filler : fillers)
                ar.MapObject(&filler);
            // x and y take 0x7FFD and 0x7FFE, which leaves 0x7FFF to the class. The first
            // WriteClass writes the full record, the second only refers to it. As a short tag that
            // index would give 0xFFFF, the mark of a new class.
            ar.MapObject(&x);
            ar.MapObject(&y);
            ar.WriteClass(RUNTIME_CLASS(CArcTestLeaf)); // index 0x7FFF
            ar.WriteClass(RUNTIME_CLASS(CArcTestLeaf));
        });
    EXPECT_EQ(Bytes(classBytes.end() - 6, classBytes.end()), (Bytes{0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80}));

    Load(bytes,
         [&](CArchive& ar)
         {
             // The reader has to enter as many fillers as the writer did, before its first object,
             // or the indices in the stream would name other entries.
             for (CObject& filler : fillers)
                 ar.MapObject(&filler);
             CArcTestLeaf *p1, *p2, *p3, *p4;
             ar >> p1 >> p2 >> p3 >> p4;
             EXPECT_EQ(p3, p1);
             EXPECT_EQ(p4, p2);
             EXPECT_NE(p1, p2);
             delete p1;
             delete p2;
         });
}

// Tags are read alike whether they lie whole in the buffer or run past its end: short and long tags
// of objects and of classes, null tags and references asked for by class, wherever the buffer ends.
TEST_F(ArchiveTest, TagsReadAlikeWhereverTheBufferEnds)
{
    // Short tags up to 0x7FFE, then long ones: the leaves' class and the leaves get short tags, the
    // nodes' class and the nodes long ones.
    std::vector<CObject> fillers(0x7FF0);
    // The leaves' class gets 0x7FF1, a 0x7FF2 and b 0x7FF3; these 16 fill 0x7FF4 to 0x8003, so the
    // nodes' class gets 0x8004, n1 0x8005 and n2 0x8006.
    std::vector<CObject> more(0x10);
    CArcTestLeaf a, b;
    a.m_dwData = 0xA;
    b.m_dwData = 0xB;
    CArcTestNode n1, n2;
    n1.m_nValue = 1;
    n2.m_nValue = 2;
    n1.m_pNext = &n2;
    n2.m_pOther = &n1;
    const auto write = [&](CArchive& ar, const Bytes& padding)
    {
        ar.Write(padding.data(), static_cast<UINT>(padding.size()));
        for (CObject& filler : fillers)
            ar.MapObject(&filler);
        ar << &a << &b << &a << static_cast<CObject*>(nullptr);
        for (CObject& filler : more)
            ar.MapObject(&filler);
        // n2 is written inside n1, as its m_pNext, so of these five only n1 is a record; the rest
        // are tags, short for the leaves and long for the nodes.
        ar << &n1 << &a << &b << &n2 << &n1;
    };
    const size_t nObjectBytes = Store([&](CArchive& ar) { write(ar, {}); }).size();
    // The smallest buffer, ending at every byte of the objects' records in turn.
    constexpr UINT kBuffer = 128;
    for (size_t nEnd = 0; nEnd <= nObjectBytes; ++nEnd)
    {
        SCOPED_TRACE(nEnd);
        // From 1 to 128 bytes: for nEnd 5 there are 123, and the first buffer ends after five
        // bytes of the records; for nEnd 0 or 128 there are 128 and it ends just before them.
        const Bytes padding(kBuffer - nEnd % kBuffer, 0x5A);
        Bytes bytes = Store([&](CArchive& ar) { write(ar, padding); });
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        BYTE buffer[kBuffer];
        CArchive ar(&file, CArchive::load, kBuffer, buffer);
        Bytes read(padding.size());
        ASSERT_EQ(ar.Read(read.data(), static_cast<UINT>(read.size())), padding.size());
        for (CObject& filler : fillers)
            ar.MapObject(&filler);
        CArcTestLeaf *pA = nullptr, *pB = nullptr, *pA2 = nullptr;
        // Set to something so that reading the null tag has a visible effect.
        CObject* pNull = &a;
        ar >> pA >> pB >> pA2 >> pNull;
        for (CObject& filler : more)
            ar.MapObject(&filler);
        CArcTestNode* pN1 = nullptr;
        ar >> pN1;
        CArcTestLeaf *pA3 = nullptr, *pB2 = nullptr;
        CArcTestNode *pN2 = nullptr, *pN1Again = nullptr;
        ar >> pA3 >> pB2 >> pN2 >> pN1Again;
        ASSERT_NE(pA, nullptr);
        ASSERT_NE(pB, nullptr);
        ASSERT_NE(pN1, nullptr);
        EXPECT_EQ(pA->m_dwData, 0xAu);
        EXPECT_EQ(pB->m_dwData, 0xBu);
        EXPECT_EQ(pA2, pA);
        EXPECT_EQ(pNull, nullptr);
        EXPECT_EQ(pA3, pA);
        EXPECT_EQ(pB2, pB);
        EXPECT_EQ(pN1->m_nValue, 1);
        ASSERT_NE(pN1->m_pNext, nullptr);
        EXPECT_EQ(pN1->m_pNext->m_nValue, 2);
        EXPECT_EQ(pN1->m_pNext->m_pOther, pN1);
        EXPECT_EQ(pN2, pN1->m_pNext);
        EXPECT_EQ(pN1Again, pN1);
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
        delete pA;
        delete pB;
        delete pN1->m_pNext;
        delete pN1;
    }
}

TEST_F(ArchiveTest, OlderSchemasOfVersionableClassesAreRead)
{
    // Stored with schema 5 while the current one is 7: both objects see 5.
    Bytes bytes = Concat({ClassRecord(5, "CArcTestLeaf"), {1, 0, 0, 0}, {0x01, 0x80}, {2, 0, 0, 0}});
    // The second object names its class by the tag 0x8001, which carries no schema; its 5 comes
    // from the class record read for the first.
    Load(bytes,
         [](CArchive& ar)
         {
             CArcTestLeaf *p1, *p2;
             ar >> p1 >> p2;
             EXPECT_EQ(p1->m_nSchemaRead, 5u);
             EXPECT_EQ(p2->m_nSchemaRead, 5u);
             EXPECT_EQ(ar.m_nObjectSchema, 0xFFFFFFFFu) << "restored after each object";
             delete p1;
             delete p2;
         });
    // Not versionable: any other schema is refused.
    EXPECT_EQ(LoadCause(Concat({ClassRecord(1, "CArcTestFixed"), Bytes(8, 0)}),
                        [](CArchive& ar) { ar.ReadObject(nullptr); }),
              CArchiveException::badSchema);
}

TEST_F(ArchiveTest, BadObjectStreamsGiveTheRightCause)
{
    // Should a read succeed against expectation, the object is deleted here, so the cause is the
    // one thing reported wrong and no leak joins it.
    auto readAny = [](CArchive& ar)
    {
        CObject* pOb = ar.ReadObject(nullptr);
        delete pOb;
    };
    auto readTwo = [](CArchive& ar)
    {
        CObject* pFirst = ar.ReadObject(nullptr);
        delete pFirst;
        ar.ReadObject(nullptr);
    };
    // After this record the table holds null, the class as 1 and the leaf as 2, so 0x8002 asks for
    // a class and meets an object, and 0x0001 asks for an object and meets the class. With nothing
    // read yet, 0x8005 and 0x0003 lie beyond the table.
    Bytes leaf = Concat({ClassRecord(7, "CArcTestLeaf"), {1, 0, 0, 0}});
    std::string longName(64, 'C');
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::function<void(CArchive&)> read;
        int cause;
    } cases[] = {
        {"class index 0", {0x00, 0x80}, readAny, CArchiveException::badIndex},
        {"class index beyond the table", {0x05, 0x80}, readAny, CArchiveException::badIndex},
        {"object index beyond the table", {0x03, 0x00}, readAny, CArchiveException::badIndex},
        {"big object index beyond the table",
         {0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00},
         readAny,
         CArchiveException::badIndex},
        {"class index naming an object", Concat({leaf, {0x02, 0x80}}), readTwo, CArchiveException::badIndex},
        {"object index naming a class", Concat({leaf, {0x01, 0x00}}), readTwo, CArchiveException::badIndex},
        {"unknown class", Concat({ClassRecord(0, "CNoSuchClass"), {0, 0}}), readAny,
         CArchiveException::badClass},
        {"class name of 64 bytes", Concat({ClassRecord(0, longName)}), readAny, CArchiveException::badClass},
        {"class name cut short",
         {0xFF, 0xFF, 0x00, 0x00, 0x0C, 0x00, 'C', 'A'},
         readAny,
         CArchiveException::badClass},
        {"class record cut short", {0xFF, 0xFF, 0x07}, readAny, CArchiveException::endOfFile},
        {"object data cut short", Concat({ClassRecord(7, "CArcTestLeaf"), {1, 0}}), readAny,
         CArchiveException::endOfFile},
        {"nothing at all", {}, readAny, CArchiveException::endOfFile},
        {"wrong class requested", leaf, [](CArchive& ar) { ar.ReadObject(RUNTIME_CLASS(CArcTestNode)); },
         CArchiveException::badClass},
        {"earlier object of the wrong class", Concat({leaf, {0x02, 0x00}}),
         [](CArchive& ar)
         {
             // The leaf must still be alive for the second read, since tag 2 leads back to it and
             // its class is what gets refused; the catch then deletes it before passing the
             // exception on to LoadCause.
             CObject* pLeaf = ar.ReadObject(nullptr);
             try
             {
                 ar.ReadObject(RUNTIME_CLASS(CArcTestNode));
             }
             catch (CException*)
             {
                 delete pLeaf;
                 throw;
             }
         },
         CArchiveException::badClass},
        {"object tag where a class must stand",
         {0x01, 0x00},
         [](CArchive& ar) { ar.ReadClass(); },
         CArchiveException::badIndex},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadCause(c.bytes, c.read), c.cause) << c.what;
}

// An unknown class is the reader's failure alone: nothing is printed unless the diagnostics log is
// on. The class name comes from the file: the log shows control bytes, bytes above ASCII and the
// backslash as \xNN, so that a file cannot drive the terminal.
TEST_F(ArchiveTest, UnknownClassNamesGoEscapedToTheDiagnosticsLogAlone)
{
    std::ifstream in(std::string(KV_TEST_DATA) + "/invalid/archive_class_name_control_bytes.bin",
                     std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    for (const bool bDiagnostics : {false, true})
    {
        SCOPED_TRACE(bDiagnostics);
        // The former setting is put back before the checks, so a failing row does not leave the
        // log on for other tests.
        const bool bWas = SetDiagnosticsEnabled(bDiagnostics);
        testing::internal::CaptureStderr();
        const int cause = LoadCause(bytes, [](CArchive& ar) { ar.ReadObject(nullptr); });
        const std::string printed = testing::internal::GetCapturedStderr();
        SetDiagnosticsEnabled(bWas);
        EXPECT_EQ(cause, CArchiveException::badClass);
        // The doubled backslashes make this the escaped text as printed, not the control bytes.
        // The backslash of the name appears as \x5C, so a name that spells out an escape cannot
        // pass for one. rfind with position 0 asks whether the output begins with this line.
        const std::string warning =
            "Warning: Cannot load C\\x1B[2J\\x07\\xFF\\x5Cx from archive.  Class not defined.\n";
        // The log goes on with the exception the failed read throws.
        if (bDiagnostics)
            EXPECT_EQ(printed.rfind(warning, 0), 0u) << printed;
        else
            EXPECT_EQ(printed, "");
    }
}

TEST_F(ArchiveTest, FailedReadsFreeTheObjectsTheyCreated)
{
    // An owner with three parts, the third cut short: owner and parts are gone afterwards, and the
    // owner's destructor deleting its parts does not meet them a second time.
    CArcTestOwner owner;
    for (int i = 0; i < 3; ++i)
    {
        auto* pNode = new CArcTestNode;
        pNode->m_nValue = i;
        pNode->m_strName = u"part";
        owner.m_parts.push_back(pNode);
    }
    Bytes bytes = Store([&](CArchive& ar) { ar << &owner; });
    // Each cut is a shorter beginning of the stream, from no bytes at all to one byte short, where
    // half of the last part's null m_pOther is missing. Whether the objects made up to the cut
    // were freed is checked by TearDown.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        int cause = LoadCause(Bytes(bytes.begin(), bytes.begin() + long(cut)),
                              [](CArchive& ar) { ar.ReadObject(RUNTIME_CLASS(CArcTestOwner)); });
        // A class name cut short is a bad class record; anything else runs out of data.
        EXPECT_TRUE(cause == CArchiveException::endOfFile || cause == CArchiveException::badClass) << cut;
    }
    Load(bytes,
         [](CArchive& ar)
         {
             CArcTestOwner* pOwner;
             ar >> pOwner;
             ASSERT_EQ(pOwner->m_parts.size(), 3u);
             delete pOwner;
         });
}

TEST_F(ArchiveTest, AFailedReadLeavesNoDanglingEntriesInTheTable)
{
    // Null is entry 0, the class 1, the first leaf 2 and the second 3; the second has two of its
    // four data bytes.
    Bytes bytes = Concat({ClassRecord(7, "CArcTestLeaf"), {1, 0, 0, 0}, {0x01, 0x80}, {2, 0}});
    Load(bytes,
         [](CArchive& ar)
         {
             CObject* pFirst = ar.ReadObject(nullptr);
             ExpectThrows([&] { ar.ReadObject(nullptr); }, RUNTIME_CLASS(CArchiveException), "cut short");
             // The first object belongs to the reader; the second was freed and its slot cleared.
             EXPECT_EQ(ar.m_pLoadArray->GetAt(2), pFirst);
             EXPECT_EQ(ar.m_pLoadArray->GetAt(3), nullptr);
             delete pFirst;
         });
}

TEST_F(ArchiveTest, AFailedReadUndoesItsLinksBeforeFreeingItsObjects)
{
    CArcTestNode old;
    CArcTestNode fresh;
    CArcTestLinker linker;
    linker.m_pOld = &old;
    linker.m_pNew = &fresh;
    Bytes bytes = Store([&](CArchive& ar) { ar << &old << &linker; });
    const int nLiveBefore = ArchiveTestCounter::s_nLive;
    // One byte short, the read fails in m_dwData, when both links are made and both undo steps
    // registered; the full length is the control run in which no step may run.
    for (size_t cut : {bytes.size() - 1, bytes.size()})
    {
        CArcTestLinker::s_nLiveAtRollback = -1;
        CArcTestLinker::s_rollbackOrder.clear();
        Load(Bytes(bytes.begin(), bytes.begin() + long(cut)),
             [&](CArchive& ar)
             {
                 // Read on its own, before the linker, so it is outside the failing read and must
                 // survive it.
                 CObject* pOld = ar.ReadObject(nullptr);
                 auto* pNode = DYNAMIC_DOWNCAST(CArcTestNode, pOld);
                 ASSERT_NE(pNode, nullptr);
                 if (cut < bytes.size())
                 {
                     // Three objects have been made at that point: the old node, the linker and
                     // the new node. After the failure the old node is the one left, hence + 3
                     // during the rollback and + 1 behind it.
                     ExpectThrows([&] { ar.ReadObject(nullptr); }, RUNTIME_CLASS(CArchiveException), "cut");
                     // The undo step ran while the linker and the new node were alive, and nothing
                     // read earlier points at what was freed.
                     EXPECT_EQ(CArcTestLinker::s_nLiveAtRollback, nLiveBefore + 3);
                     EXPECT_EQ(pNode->m_pNext, nullptr);
                     EXPECT_EQ(pNode->m_pOther, nullptr);
                     // Last registered, first run, whichever form each step took.
                     EXPECT_EQ(CArcTestLinker::s_rollbackOrder, (std::vector<int>{2, 1}));
                     EXPECT_EQ(ArchiveTestCounter::s_nLive, nLiveBefore + 1);
                 }
                 else
                 {
                     auto* pLinker = DYNAMIC_DOWNCAST(CArcTestLinker, ar.ReadObject(nullptr));
                     ASSERT_NE(pLinker, nullptr);
                     EXPECT_EQ(pNode->m_pNext, pLinker->m_pNew);
                     EXPECT_EQ(pNode->m_pOther, pLinker->m_pNew);
                     // After a read that succeeds the steps are dropped without running, so the
                     // marks from before the read stand.
                     EXPECT_EQ(CArcTestLinker::s_nLiveAtRollback, -1);
                     EXPECT_TRUE(CArcTestLinker::s_rollbackOrder.empty());
                     delete pLinker->m_pNew;
                     delete pLinker;
                 }
                 delete pNode;
             });
    }
}

TEST_F(ArchiveTest, StandardExceptionsBecomeTheArchivesOwn)
{
    Bytes bytes = ClassRecord(0, "CArcTestThrower");
    // std::bad_alloc comes out as a CMemoryException and std::length_error as a CArchiveException,
    // while a CFileException passes through unchanged.
    struct Case
    {
        int failure;
        const CRuntimeClass* expected;
    } cases[] = {{CArcTestThrower::badAlloc, RUNTIME_CLASS(CMemoryException)},
                 {CArcTestThrower::lengthError, RUNTIME_CLASS(CArchiveException)},
                 {CArcTestThrower::fileException, RUNTIME_CLASS(CFileException)}};
    for (const Case& c : cases)
    {
        CArcTestThrower::s_nFailure = c.failure;
        const CRuntimeClass* pCaught = nullptr;
        try
        {
            Load(bytes, [](CArchive& ar) { ar.ReadObject(nullptr); });
        }
        catch (CException* e)
        {
            pCaught = e->GetRuntimeClass();
            e->Delete();
        }
        EXPECT_EQ(pCaught, c.expected) << c.failure;
    }
    // The switch is static and would make the next read of a CArcTestThrower fail in another test.
    CArcTestThrower::s_nFailure = CArcTestThrower::none;
}

TEST_F(ArchiveTest, DeepNestingIsRefusedBeforeTheStackRunsOut)
{
    // A chain of 100 000 nodes, each holding the next as a new object.
    Bytes bytes = ClassRecord(2, "CArcTestNode");
    const int nNodes = 100000;
    bytes.reserve(bytes.size() + size_t(nNodes) * 12);
    // After the first, a node is its class tag, four bytes of value and an empty name, ten bytes,
    // and the tag of the next one stands where its m_pNext is read. Each read thus runs inside the
    // one before. With no limit on depth the data would run out at the bottom and the cause would
    // be endOfFile; generic shows that the chain was refused.
    for (int i = 0; i < nNodes; ++i)
    {
        if (i > 0)
            bytes.insert(bytes.end(), {0x01, 0x80});
        bytes.insert(bytes.end(), {0, 0, 0, 0});
        bytes.insert(bytes.end(), kEmptyString.begin(), kEmptyString.end());
    }
    EXPECT_EQ(LoadCause(bytes, [](CArchive& ar) { ar.ReadObject(nullptr); }), CArchiveException::generic);
}

TEST_F(ArchiveTest, CreationFailuresAndTransientClasses)
{
    try
    {
        // The class is known and the record sound, but the constructor throws a
        // CNotSupportedException; the archive replaces it with a CMemoryException, as for an
        // object that could not be made.
        Load(ClassRecord(0, "CArcTestUncreatable"), [](CArchive& ar) { ar.ReadObject(nullptr); });
        ADD_FAILURE() << "no exception";
    }
    catch (CException* e)
    {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
        e->Delete();
    }
    // This class is declared with IMPLEMENT_DYNAMIC, so it has a runtime class but cannot be
    // created by the archive; storing it is refused, and so is asking for it on loading, even when
    // the stream holds just a null tag.
    CArcTestTransient transient;
    ExpectThrows([&] { Store([&](CArchive& ar) { ar << &transient; }); },
                 RUNTIME_CLASS(CNotSupportedException), "storing");
    ExpectThrows(
        [] {
            Load({0, 0}, [](CArchive& ar) { ar.ReadObject(RUNTIME_CLASS(CArcTestTransient)); });
        },
        RUNTIME_CLASS(CNotSupportedException), "loading");
    // Asked for inside an object's read, where a null tag lying whole in the buffer takes a shorter way.
    CArcTestThrower::s_nFailure = CArcTestThrower::transientReference;
    ExpectThrows(
        [] {
            Load(Concat({ClassRecord(0, "CArcTestThrower"), {0, 0}}),
                 [](CArchive& ar) { ar.ReadObject(nullptr); });
        },
        RUNTIME_CLASS(CNotSupportedException), "loading inside an object");
    CArcTestThrower::s_nFailure = CArcTestThrower::none;
}

TEST_F(ArchiveTest, TheObjectTableTakesTheRoomItIsToldCutToTheBytesLeft)
{
    // More objects than the table's first room holds: without room made it moves as it grows.
    constexpr int kObjects = 1000;
    const auto leaves = std::make_unique<CArcTestLeaf[]>(kObjects);
    for (int i = 0; i < kObjects; ++i)
        leaves[i].m_dwData = DWORD(i);
    const Bytes bytes = Store(
        [&](CArchive& ar)
        {
            // The first leaf takes 22 bytes with its class record, the other 999 take 6 each: 6016
            // bytes in all, which bounds the room a lying count may reserve.
            for (int i = 0; i < kObjects; ++i)
                ar << &leaves[i];
        });
    struct Case
    {
        const char* name;
        ULONGLONG nObjects;
    };
    // A count that lies (more objects than the bytes can hold) must not ask for a table of its size.
    const Case cases[] = {{"the file's entries: its objects and their class", kObjects + 1},
                          {"a lying count", ~0ull}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Load(bytes,
             [&](CArchive& ar)
             {
                 ar.ReserveLoadTable(c.nObjects);
                 ASSERT_NE(ar.m_pLoadArray, nullptr);
                 // The address of the table's storage: moving to larger storage would change it,
                 // and that is how a lack of room would be seen.
                 const void* const* table = ar.m_pLoadArray->GetData();
                 for (int i = 0; i < kObjects; ++i)
                 {
                     CArcTestLeaf* p = nullptr;
                     ar >> p;
                     ASSERT_NE(p, nullptr);
                     EXPECT_EQ(p->m_dwData, DWORD(i));
                     // Deleted while its entry stays in the table; no later tag in this stream
                     // refers to a leaf, so the entry is not used again.
                     delete p;
                 }
                 // The null entry, the class and the objects.
                 EXPECT_EQ(ar.m_nMapCount, UINT(kObjects + 2));
                 EXPECT_EQ(ar.m_pLoadArray->GetData(), table) << "the table moved while it filled";
             });
    }
}

// A read of more than a million objects has other cores make its tables' pages ready ahead of it.
// A table that outgrows the room made for it, and a read that fails on the way, end as they do in a
// smaller read: every object in its place, or every object made deleted.
TEST_F(ArchiveTest, AReadOfAMillionObjectsOutgrowsItsRoomOrFailsAsASmallOneDoes)
{
    constexpr ULONGLONG kRoom = 1u << 20;
    // Leaves after the first refer to its class, entry 1 of the table (or 3 after an owner's).
    auto leaves = [](DWORD nLeaves, BYTE classIndex)
    {
        // The class index is written as the low byte of the tag, with 0x80 as the high byte: 1
        // gives 0x8001. It is 3 behind an owner, whose class and object take 1 and 2.
        Bytes b = ClassRecord(7, "CArcTestLeaf");
        b.reserve(b.size() + 6 * size_t(nLeaves));
        for (DWORD i = 0; i < nLeaves; ++i)
        {
            if (i > 0)
                b.insert(b.end(), {classIndex, 0x80});
            b.insert(b.end(), {BYTE(i), BYTE(i >> 8), BYTE(i >> 16), BYTE(i >> 24)});
        }
        return b;
    };

    // More objects than the room made, each its own read.
    constexpr DWORD kMore = kRoom + kRoom / 16;
    Load(leaves(kMore, 1),
         [&](CArchive& ar)
         {
             // Room for 1,048,576 entries against 1,114,112 objects: the table has to grow with
             // about 65,000 objects still to come.
             ar.ReserveLoadTable(kRoom);
             for (DWORD i = 0; i < kMore; ++i)
             {
                 std::unique_ptr<CObject> leaf(ar.ReadObject(RUNTIME_CLASS(CArcTestLeaf)));
                 ASSERT_EQ(static_cast<CArcTestLeaf*>(leaf.get())->m_dwData, i);
             }
             EXPECT_EQ(ar.m_nMapCount, UINT(kMore + 2)) << "null, the class and the objects";
         });

    // An owner whose parts end before their count: the read fails and deletes all it made.
    constexpr DWORD kParts = 500000;
    Bytes owner = ClassRecord(1, "CArcTestOwner");
    // 500000 is 0x07A120, too large for a WORD, so the count is the escape FF FF and the bytes 20
    // A1 07 00.
    owner.insert(owner.end(), {0xFF, 0xFF, BYTE(kParts), BYTE(kParts >> 8), BYTE(kParts >> 16), 0});
    const Bytes parts = leaves(kParts, 3);
    // The last 1000 leaves, of six bytes each, are left off. Almost three million bytes remain,
    // far more than two a part, so the owner's check of its count lets the read start, and the end
    // comes after 499,000 leaves.
    owner.insert(owner.end(), parts.begin(), parts.end() - 6 * 1000);
    EXPECT_EQ(LoadCause(owner,
                        [&](CArchive& ar)
                        {
                            ar.ReserveLoadTable(kRoom);
                            delete ar.ReadObject(nullptr);
                        }),
              CArchiveException::endOfFile);
}

TEST_F(ArchiveTest, MapCountLimitIsEnforced)
{
    CArcTestLeaf leaf;
    EXPECT_EQ(LoadCause({},
                        [&](CArchive& ar)
                        {
                            // The first call sets up the table with entry 0, and the count is then
                            // put at the limit by hand in place of filling the table; the next
                            // entry has to be refused.
                            ar.MapObject(nullptr);
                            ar.m_nMapCount = CArchive::nMaxMapCount;
                            ar.MapObject(&leaf);
                        }),
              CArchiveException::badIndex);
}

// ---- How far a read has come

namespace
{

// An owner of leaves: the stream of nObjects objects in all.
Bytes OwnerStream(size_t nObjects)
{
    CArcTestOwner owner;
    // Starts at 1 because the owner is one of the nObjects. The last leaf carries nObjects - 1,
    // which the reading side checks.
    for (size_t i = 1; i < nObjects; ++i)
    {
        auto* pLeaf = new CArcTestLeaf;
        pLeaf->m_dwData = static_cast<DWORD>(i);
        owner.m_parts.push_back(pLeaf);
    }
    return Store([&](CArchive& ar) { ar << &owner; });
}

// Notes each time it is told, with the read it was told by and how many objects that read had made.
class CountingReadObserver final : public CArchiveReadObserver
{
public:
    // The objects made by a read are still alive when this is called, since the tests delete them
    // after the read, so the growth of the live count is the number made.
    void OnReadStartBehind() override { told.emplace_back(nRead, ArchiveTestCounter::s_nLive - nLiveBefore); }

    int nRead = -1;
    int nLiveBefore = 0;
    std::vector<std::pair<int, int>> told;
};

} // namespace

// What a read meets first on a thread it meets once: the count of objects is the thread's, over the
// reads one after another, and a read that starts past it tells at its first object. Each row's reads
// run on a thread of their own, which has read nothing before.
TEST_F(ArchiveTest, AReadTellsItsObserverOnceItsStartIsBehindIt)
{
    constexpr int kStart = static_cast<int>(CArchiveReadObserver::kObjectsAtReadStart);
    enum Observed
    {
        unobserved,
        observed,
        takenBack
    };
    struct Read
    {
        size_t nObjects;
        Observed observed;
        bool bCutShort = false;
    };
    // In the row with an earlier read, kStart / 2 objects are behind the thread when the observed
    // read begins, so the start ends at that read's object kStart / 2, not at its object kStart.
    // After kStart + 1 objects a read of 10 tells at once, hence {1, 1}.
    const struct
    {
        const char* what;
        std::vector<Read> reads;
        std::vector<std::pair<int, int>> told; // the read, and the objects it had made
    } rows[] = {
        {"a read short of its start", {{kStart - 1, observed}}, {}},
        {"the object that ends the start", {{kStart, observed}}, {{0, kStart}}},
        {"a long read tells once", {{3 * kStart, observed}}, {{0, kStart}}},
        {"the thread's earlier read counts",
         {{kStart / 2, unobserved}, {kStart, observed}},
         {{1, kStart / 2}}},
        {"a read after the start", {{kStart + 1, unobserved}, {10, observed}}, {{1, 1}}},
        {"each read tells", {{kStart, observed}, {10, observed}}, {{0, kStart}, {1, 1}}},
        {"a read that fails after its start", {{2 * kStart, observed, true}}, {{0, kStart}}},
        {"a read that fails before", {{kStart - 1, observed, true}}, {}},
        {"an observer taken back", {{2 * kStart, takenBack}}, {}},
        {"no observer", {{2 * kStart, unobserved}}, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        CountingReadObserver observer;
        // A thread of its own for the row begins with a count of zero; on the test's thread the
        // objects read by earlier tests would count.
        std::thread reader(
            [&]
            {
                for (size_t i = 0; i < row.reads.size(); ++i)
                {
                    const Read& read = row.reads[i];
                    Bytes bytes = OwnerStream(read.nObjects);
                    // Half of the last leaf's DWORD is gone, so the read fails at its last object,
                    // with everything before it already made.
                    if (read.bCutShort)
                        bytes.resize(bytes.size() - 2);
                    observer.nRead = static_cast<int>(i);
                    // Taken after the stream is built, so that it is the baseline for both the
                    // observer and the leak check at the end.
                    observer.nLiveBefore = ArchiveTestCounter::s_nLive;
                    CArcTestOwner* pOwner = nullptr;
                    const int cause = LoadCause(std::move(bytes),
                                                [&](CArchive& ar)
                                                {
                                                    if (read.observed != unobserved)
                                                        ar.SetReadObserver(&observer);
                                                    if (read.observed == takenBack)
                                                        ar.SetReadObserver(nullptr);
                                                    ar >> pOwner;
                                                });
                    // A read that is told reads on as one that is not: every object in its place, or
                    // none left.
                    EXPECT_EQ(cause, read.bCutShort ? CArchiveException::endOfFile : -1) << "read " << i;
                    // operator>> stores the pointer when the read has succeeded, so after a
                    // failure pOwner still holds its null.
                    EXPECT_EQ(pOwner == nullptr, read.bCutShort) << "read " << i;
                    if (pOwner != nullptr)
                    {
                        EXPECT_EQ(pOwner->m_parts.size(), read.nObjects - 1);
                        EXPECT_EQ(static_cast<CArcTestLeaf*>(pOwner->m_parts.back())->m_dwData,
                                  DWORD(read.nObjects - 1));
                    }
                    delete pOwner;
                    EXPECT_EQ(ArchiveTestCounter::s_nLive, observer.nLiveBefore) << "read " << i;
                }
            });
        // Joined before told is looked at and before the next row starts: the live count and the
        // set of owned parts are plain shared data that one thread at a time may use.
        reader.join();
        EXPECT_EQ(observer.told, row.told);
    }
}

// ---- Fixtures

TEST_F(ArchiveTest, StoredFixturesReadBack)
{
    std::string dir = std::string(KV_TEST_DATA) + "/foundation/";
    std::ifstream in(dir + "archive_graph.bin", std::ios::binary);
    ASSERT_TRUE(in) << "missing fixture";
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Load(bytes,
         [](CArchive& ar)
         {
             CObject* pRoot = ar.ReadObject(nullptr);
             ASSERT_TRUE(pRoot != nullptr && pRoot->IsKindOf(RUNTIME_CLASS(CArcTestOwner)));
             const auto& parts = static_cast<CArcTestOwner*>(pRoot)->m_parts;
             ASSERT_EQ(parts.size(), 3u);
             auto* pOld = DYNAMIC_DOWNCAST(CArcTestNode, parts[0]);
             auto* pLeaf = DYNAMIC_DOWNCAST(CArcTestLeaf, parts[1]);
             auto* pNew = DYNAMIC_DOWNCAST(CArcTestNode, parts[2]);
             ASSERT_TRUE(pOld && pLeaf && pNew);
             EXPECT_TRUE(pOld->m_strName == u"old");
             EXPECT_EQ(pLeaf->m_nSchemaRead, 5u);
             EXPECT_EQ(pNew->m_pNext, pOld);
             EXPECT_EQ(pNew->m_pOther, pNew);
             // Takes the root from the archive's table; the parts are passed over there and go
             // with the owner.
             DeleteLoadedObjects(ar);
         });
}

TEST_F(ArchiveTest, InvalidFixturesAreRejected)
{
    std::string dir = std::string(KV_TEST_DATA) + "/invalid/";
    int nSeen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
    {
        std::string name = entry.path().filename().string();
        // Looks at names beginning with archive_; the count checked at the end keeps an empty
        // selection from passing as a success.
        if (name.rfind("archive_", 0) != 0)
            continue;
        ++nSeen;
        std::ifstream in(entry.path(), std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool bRejected = false;
        try
        {
            Load(bytes,
                 [](CArchive& ar)
                 {
                     try
                     {
                         // The results are not kept, and a file counts as rejected when either
                         // read fails; what was made is found again through the archive's table.
                         ar.ReadObject(nullptr);
                         ar.ReadObject(nullptr);
                     }
                     catch (CException*)
                     {
                         // This has to happen here, while the archive and its table exist; objects
                         // freed by the failed read have null entries and are passed over.
                         DeleteLoadedObjects(ar);
                         throw;
                     }
                     DeleteLoadedObjects(ar);
                 });
        }
        catch (CException* e)
        {
            bRejected = true;
            e->Delete();
        }
        EXPECT_TRUE(bRejected) << name;
    }
    EXPECT_GT(nSeen, 0);
}
