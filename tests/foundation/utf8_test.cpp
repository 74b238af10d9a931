#include "foundation/ustring.h"
#include "foundation/utf8.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

TEST(Utf8Test, DecodesUpToThreeByteSequences)
{
    TCHAR buf[16];
    bool ok = false;
    UTF8ToUnicode("\x41\xC3\xA9\xE2\x82\xAC", buf, 16, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::u16string(buf), u"A\u00E9\u20AC");
    UTF8ToUnicode("\x41\x80\x42", buf, 16, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(std::u16string(buf), u"A");
    UTF8ToUnicode("\x7F", buf, 16, &ok);
    EXPECT_EQ(std::u16string(buf), u"\u007F");
    UTF8ToUnicode("\xC3", buf, 16, &ok); // cut off at the end of the text
    EXPECT_FALSE(ok);
    EXPECT_EQ(buf[0], 0);
    UTF8ToUnicode("\xF0\x9F\x98\x80", buf, 16, &ok); // four-byte sequences are not read
    EXPECT_FALSE(ok);
}

// Malformed input through both users of the one codec: the text-file decoder stops at the first bad
// sequence and keeps what came before, ustring refuses the whole text; each keeps its own rule for
// overlong forms, encoded surrogates and four-byte sequences.
TEST(Utf8Test, EachUserKeepsItsRuleForMalformedInput)
{
    struct Case
    {
        const char* name;
        const char* bytes;
        std::u16string textFile; // what the text-file decoder keeps
        bool textFileOk;
        bool ustringThrows;
        std::u16string ustringText; // when it does not throw
    };
    const Case cases[] = {
        {"cut two-byte", "A\xC3", u"A", false, true, u""},
        {"cut three-byte", "A\xE2\x82", u"A", false, true, u""},
        {"cut four-byte", "A\xF0\x9F\x98", u"A", false, true, u""},
        {"stray continuation",
         "A\x80"
         "B",
         u"A", false, true, u""},
        {"bad continuation", "A\xE2\x28\xA1", u"A", false, true, u""},
        {"overlong slash",
         "A\xC0\xAF"
         "B",
         u"A/B", true, true, u""},
        {"overlong letter", "\xC1\x81", u"A", true, true, u""},
        {"overlong three-byte", "\xE0\x81\x81x", u"Ax", true, true, u""},
        {"overlong zero ends the text",
         "a\xC0\x80"
         "b",
         u"a", true, true, u""},
        {"lone high surrogate", "\xED\xA0\x80", u"\xD800", true, false, u"\xD800"},
        {"lone low surrogate", "x\xED\xBF\xBF", u"x\xDFFF", true, false, u"x\xDFFF"},
        {"four-byte", "a\xF0\x9F\x98\x80", u"a", false, false, u"a\U0001F600"},
        {"beyond U+10FFFF", "a\xF4\x90\x80\x80", u"a", false, true, u""},
        {"five-byte lead", "a\xF8\x88\x80\x80\x80", u"a", false, true, u""},
        {"lead FF", "a\xFF", u"a", false, true, u""},
        {"well formed", "A\xC3\xA9\xEF\xBF\xBD", u"A\u00E9\uFFFD", true, false, u"A\u00E9\uFFFD"},
    };
    for (const Case& c : cases)
    {
        TCHAR buf[16];
        bool ok = !c.textFileOk;
        UTF8ToUnicode(c.bytes, buf, 16, &ok);
        EXPECT_EQ(std::u16string(buf), c.textFile) << c.name;
        EXPECT_EQ(ok, c.textFileOk) << c.name;
        if (c.ustringThrows)
        {
            EXPECT_THROW(ustring{c.bytes}, std::length_error) << c.name;
        }
        else
        {
            const ustring s(c.bytes);
            EXPECT_EQ(std::u16string(s.data(), s.size()), c.ustringText) << c.name;
        }
    }
}

// On the way out the text-file encoder writes each unit by itself, so a surrogate pair becomes two
// three-byte sequences where ustring writes one four-byte sequence; lone surrogates pass in both.
TEST(Utf8Test, EachUserKeepsItsRuleForSurrogatesWhenEncoding)
{
    struct Case
    {
        std::u16string units;
        std::string textFile;
        std::string ustringBytes;
    };
    const Case cases[] = {
        {u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},
        {u"a\xD800", "a\xED\xA0\x80", "a\xED\xA0\x80"},
        {u"\xDC00"
         u"b",
         "\xED\xB0\x80"
         "b",
         "\xED\xB0\x80"
         "b"},
        {u"\x7F\x80\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
    };
    for (const Case& c : cases)
    {
        char buf[32];
        EXPECT_EQ(std::string(UnicodeToUTF8(c.units.c_str(), buf, 31)), c.textFile);
        EXPECT_EQ(ustring(c.units.c_str()).utf8(), c.ustringBytes);
        // Each decoder reads back what its own encoder wrote.
        TCHAR back[16];
        bool ok = false;
        UTF8ToUnicode(buf, back, 16, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(std::u16string(back), c.units);
        const ustring again(c.ustringBytes);
        EXPECT_EQ(std::u16string(again.data(), again.size()), c.units);
    }
}

TEST(Utf8Test, DecodingNeverPassesTheBuffer)
{
    TCHAR buf[4] = {u'#', u'#', u'#', u'#'};
    bool ok = false;
    testing::internal::CaptureStderr();
    UTF8ToUnicode("abcdef", buf, 3, &ok);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion"), std::string::npos);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::u16string(buf, 4), std::u16string(u"ab\0#", 4));
}

TEST(Utf8Test, EncodesEachUnitAndStopsBeforeAUnitThatDoesNotFit)
{
    char buf[16];
    EXPECT_STREQ(UnicodeToUTF8(u"\u00E9", buf, 15), "\xC3\xA9");
    EXPECT_STREQ(UnicodeToUTF8(u"\u20AC", buf, 15), "\xE2\x82\xAC");
    testing::internal::CaptureStderr();
    EXPECT_STREQ(UnicodeToUTF8(u"A\u00E9", buf, 2), "A");
    testing::internal::GetCapturedStderr();
    // The round trip through both directions keeps every unit of the basic plane.
    std::u16string text = u"x\u00FF\u0800\uFFFD";
    UnicodeToUTF8(text.c_str(), buf, 15);
    TCHAR back[16];
    UTF8ToUnicode(buf, back, 16);
    EXPECT_EQ(std::u16string(back), text);
}

} // namespace
