#include "foundation/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

TEST(Utf8Test, DecodingNeverPassesTheBuffer)
{
    TCHAR buf[4] = {u'#', u'#', u'#', u'#'};
    bool ok = false;
    testing::internal::CaptureStdout();
    UTF8ToUnicode("abcdef", buf, 3, &ok);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("failed assertion"), std::string::npos);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::u16string(buf, 4), std::u16string(u"ab\0#", 4));
}

TEST(Utf8Test, EncodesEachUnitAndStopsBeforeAUnitThatDoesNotFit)
{
    char buf[16];
    EXPECT_STREQ(UnicodeToUTF8(u"\u00E9", buf, 15), "\xC3\xA9");
    EXPECT_STREQ(UnicodeToUTF8(u"\u20AC", buf, 15), "\xE2\x82\xAC");
    testing::internal::CaptureStdout();
    EXPECT_STREQ(UnicodeToUTF8(u"A\u00E9", buf, 2), "A");
    testing::internal::GetCapturedStdout();
    // The round trip through both directions keeps every unit of the basic plane.
    std::u16string text = u"x\u00FF\u0800\uFFFD";
    UnicodeToUTF8(text.c_str(), buf, 15);
    TCHAR back[16];
    UTF8ToUnicode(buf, back, 16);
    EXPECT_EQ(std::u16string(back), text);
}

} // namespace
