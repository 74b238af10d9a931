/*
 * Checks the text helpers for 16-bit TCHAR strings and their 8-bit companions: searching, copying,
 * converting, case mapping, path splitting, printing and file access. The expected values fix edge
 * cases such as null arguments, full buffers and absent terminators. Some tests capture standard
 * output or the log, because the messages are part of what is checked.
 */
#include "foundation/tchar.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include <filesystem>
#include <fstream>

namespace
{

TEST(TcharTest, StringFunctions)
{
    EXPECT_EQ(_tcslen(nullptr), 0u);
    EXPECT_EQ(_tcslen(u"abc"), 3u);
    const TCHAR* abc = u"abc";
    // The two searches differ on the terminator: the forward one does not find it, the backward
    // one points at it.
    EXPECT_EQ(_tcschr(abc, u'\0'), nullptr);
    EXPECT_EQ(_tcsrchr(abc, u'\0'), abc + 3);
    EXPECT_EQ(_tcschr(abc, u'b'), abc + 1);
    EXPECT_EQ(_tcsspn(u"abcde", u"cba"), 3u);
    EXPECT_EQ(_tcsspn(u"abcde", u""), 0u);
    EXPECT_EQ(_tcscspn(u"abcde", u"dx"), 3u);
    // With nothing to stop at, the whole length is counted; with nothing to accept, as in _tcsspn
    // above, the count is 0.
    EXPECT_EQ(_tcscspn(u"abcde", u""), 5u);
    EXPECT_EQ(_tcsstr(abc, u""), abc);
    EXPECT_EQ(_tcsstr(abc, u"bc"), abc + 1);
    EXPECT_EQ(_tcsstr(abc, u"bcd"), nullptr); // never reads past the end of the text
    EXPECT_EQ(_tcspbrk(abc, u"xc"), abc + 2);
    EXPECT_EQ(_tcscmp(u"a", u"b"), -1);
    EXPECT_EQ(_tcscmp(u"ab", u"a"), 1);
    // Read as a signed 16-bit number, 0xFFFF would be -1 and sort below 'a'.
    EXPECT_EQ(_tcscmp(u"\uFFFF", u"a"), 1); // unsigned units
    EXPECT_EQ(_tcsicmp(u"\u00C4BC", u"\u00E4bc"), 0);
    // Null compares equal to empty text.
    EXPECT_EQ(_tcsicmp(nullptr, u""), 0);
    EXPECT_EQ(_tcsicmp(u"a", u"B"), -1);
    EXPECT_EQ(_ttoi(u" 42x"), 42);
    EXPECT_EQ(_ttol(u"-7"), -7);
}

TEST(TcharTest, CopyFunctionsPadAndStopAsTheCLibraryDoes)
{
    TCHAR buf[6];
    std::fill(std::begin(buf), std::end(buf), u'#');
    _tcsncpy(buf, u"abc", 5);
    // Of the five units asked for, three are text and two are null padding; the sixth keeps its
    // '#'.
    EXPECT_EQ(std::u16string(buf, 6), std::u16string(u"abc\0\0#", 6));
    std::fill(std::begin(buf), std::end(buf), u'#');
    _tcsncpy(buf, u"abc", 2);
    // Two units are copied and no terminator follows, so the buffer has to be compared by length.
    EXPECT_EQ(std::u16string(buf, 3), u"ab#");
    // A count of 0 answers null, not the buffer.
    EXPECT_EQ(_tcsncpy(buf, u"abc", 0), nullptr);
    EXPECT_EQ(_tcscpy(buf, u"xy"), buf);
    EXPECT_EQ(std::u16string(buf), u"xy");
}

TEST(TcharTest, EightBitConversionsAreLatin1)
{
    TCHAR wide[8];
    // The limit of 7 leaves one unit of the buffer for the terminator.
    A2THelper("\xE9t\xE9", wide, 7);
    EXPECT_EQ(std::u16string(wide), u"\u00E9t\u00E9");
    char narrow[8];
    T2AHelper(u"\u00E9", narrow, 7);
    EXPECT_STREQ(narrow, "\xE9");
    // No 8-bit form: the conversion fails and the converted prefix stays, terminated.
    EXPECT_EQ(UTF16ToMultiByte(narrow, u"\u20AC", 7), -1);
    T2AHelper(u"ab\u20ACc", narrow, 7);
    EXPECT_STREQ(narrow, "ab");
    testing::internal::CaptureStdout();
    EXPECT_EQ(UTF16ToMultiByte(narrow, u"\xDC00", 7), -1);
    EXPECT_EQ(UTF16ToMultiByte(narrow, u"\xD800x", 7), -1);
    std::string out = testing::internal::GetCapturedStdout();
    // 56320 is 0xDC00, a second surrogate where a first one is needed; 120 is the 'x' that follows
    // 0xD800 in place of a second surrogate.
    EXPECT_EQ(out, "Bad value for first surrogate:56320\nBad second surrogate:120\n");
    EXPECT_STREQ(T2A(u"round \u00FF"), "round \xFF");
    EXPECT_EQ(std::u16string(A2T("x\xFF")), u"x\u00FF");

    TCHAR small[3];
    EXPECT_EQ(MultiByteToUTF16(small, "abcdef", 2), 2);
    wchar_t w[4];
    UTF16ToWideChar(u"\U0001F600a", w, 4);
    // The surrogate pair is joined into one wchar_t, which requires a wchar_t of 32 bits.
    EXPECT_EQ(w[0], wchar_t(0x1F600));
    EXPECT_EQ(w[1], L'a');
    EXPECT_EQ(w[2], 0);
    UTF16ToWideChar(u"abcd", w, 4); // no room for the terminator: empty
    EXPECT_EQ(w[0], 0);
}

TEST(TcharTest, CaseMappingRefusesLongerResults)
{
    TCHAR s[] = u"stra\u00DFe";
    testing::internal::CaptureStdout();
    // The sharp s becomes "SS" in upper case, which would turn six units into seven. The mapping
    // works in place, so the text is left as it was.
    wcsupr(s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "wcsupr:cannot convert because length increased\n");
    EXPECT_EQ(std::u16string(s), u"stra\u00DFe");
    TCHAR t[] = u"\u0130X";
    wcslwr(t); // dotted capital I lower-cases to two units: refused
    TCHAR e[] = u"\u00C9COLE";
    wcslwr(e);
    EXPECT_EQ(std::u16string(e), u"\u00E9cole");
}

TEST(TcharTest, SplitPath)
{
    // The drive is preset to "D" so that a later check can tell whether the split wrote to it.
    TCHAR drive[_MAX_DRIVE] = u"D", dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _tsplitpath(u"C:\\dir\\name.kvr", drive, dir, name, ext);
    // The drive letter stays part of the folder, and backslashes come back as slashes.
    EXPECT_EQ(std::u16string(dir), u"C:/dir");
    EXPECT_EQ(std::u16string(name), u"name");
    EXPECT_EQ(std::u16string(ext), u".kvr");
    EXPECT_EQ(std::u16string(drive), u"D");
    _tsplitpath(u"/a/b", nullptr, dir, name, ext);
    EXPECT_EQ(std::u16string(dir), u"/a");
    EXPECT_EQ(std::u16string(name), u"b");
    // A name without an extension yields a lone full stop, not an empty text.
    EXPECT_EQ(std::u16string(ext), u".");
    // A name longer than the output is cut to fit, never written past it.
    std::u16string longName(1000, u'x');
    _tsplitpath((u"/d/" + longName + u".e").c_str(), nullptr, dir, name, ext);
    EXPECT_EQ(_tcslen(name), size_t(_MAX_FNAME - 1));
}

TEST(TcharTest, PrintingFormatsOnce)
{
    TCHAR buf[32];
    std::fill(std::begin(buf), std::end(buf), u'#');
    int n = _stprintf(buf, u"%s=%d", u"x", 5);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::u16string(buf, 4), u"x=5#"); // no terminator written
    testing::internal::CaptureStdout();
    _tprintf(u"%s%%d %S\n", u"100", "\xE9");
    // "%%" becomes a plain '%', leaving "%d" in the result. Formatting that result a second time
    // would consume it as a placeholder.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "100%d \xE9\n");
}

TEST(TcharTest, FilesAndTime)
{
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv_tchar_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / "t\u00E9st.bin";
    {
        // The length is given because the data contains a null byte. The three bytes make one
        // whole 16-bit unit, 'A' with its low byte first, and half of another.
        std::ofstream out(file, std::ios::binary);
        out.write("\x41\x00\x42", 3);
    }
    std::u16string path = (dir.u16string() + u"/t\u00E9st.bin");
    EXPECT_EQ(_taccess(path.c_str(), 0), 0);
    FILE* f = _tfopen(path.c_str(), u"rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(_fgettc(f), u'A');
    EXPECT_EQ(_fgettc(f), TCHAR(0xFFFF)); // one byte left
    std::fclose(f);
    std::filesystem::remove_all(dir);

    struct tm parts = {};
    // The C library counts years from 1900 and months from 0, so 107 and 2 stand for March 2007.
    parts.tm_year = 107;
    parts.tm_mon = 2;
    parts.tm_mday = 15;
    TCHAR text[32];
    EXPECT_EQ(_tcsftime(text, 32, u"%Y-%m-%d", &parts), 10u);
    EXPECT_EQ(std::u16string(text), u"2007-03-15");
    // Ten characters and a terminator don't fit into four units: the answer is 0 and the buffer is
    // left as empty text.
    EXPECT_EQ(_tcsftime(text, 4, u"%Y-%m-%d", &parts), 0u);
    EXPECT_EQ(text[0], 0);
}

TEST(TcharTest, CollationIsReportedAsMissing)
{
    std::vector<std::string> lines;
    platform::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    // Different texts compare as equal here, and the log line is the sign that no comparison took
    // place.
    EXPECT_EQ(_tcsicoll(u"a", u"b"), 0);
    EXPECT_EQ(_tcscoll(u"a", u"b"), 0);
    // The sink refers to the local vector, so it must be removed before that goes out of scope.
    platform::setLogSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"_tcsicoll is not implemented!\n",
                                               "_tcscoll is not implemented!\n"}));
}

TEST(TcharTest, EightBitHelpers)
{
    EXPECT_EQ(_stricmp("ABC", "abc"), 0);
    EXPECT_LT(_stricmp("abc", "abd"), 0);
    // An array and not a pointer to a literal, because the case mapping writes into it.
    char s[] = "MiXed";
    EXPECT_STREQ(_strupr(s), "MIXED");
    EXPECT_STREQ(_strlwr(s), "mixed");
    EXPECT_EQ(_strupr(nullptr), nullptr);
}

} // namespace
