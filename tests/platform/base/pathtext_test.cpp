#include "platform/base/pathtext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Names users give their folders and files, and names Linux allows that are not UTF-8: each survives
// the trip to text and back byte for byte, and shows as it is, or with its stray bytes as codes.
TEST(PathTextTest, EveryNameSurvivesTheTripThroughText)
{
    const struct
    {
        const char* what;
        std::string bytes;
        std::u16string text;  // as the program holds it
        std::u16string shown; // as a person reads it
    } rows[] = {
        {"French", "/home/é/Téléchargements/box.kvr", u"/home/é/Téléchargements/box.kvr",
         u"/home/é/Téléchargements/box.kvr"},
        {"Russian", "Документы/Модель.kvr", u"Документы/Модель.kvr", u"Документы/Модель.kvr"},
        {"Chinese", "下载/模型.kvr", u"下载/模型.kvr", u"下载/模型.kvr"},
        {"emoji (a pair of units)", "🏠 house.kvr", u"🏠 house.kvr", u"🏠 house.kvr"},
        {"spaces and quotes", "my \"best\" 'box'.kvr", u"my \"best\" 'box'.kvr", u"my \"best\" 'box'.kvr"},
        {"a leading dash", "-box.kvr", u"-box.kvr", u"-box.kvr"},
        {"Latin-1 bytes", "caf\xE9.kvr", u"caf\xDCE9.kvr", u"caf\\xE9.kvr"},
        {"a lone continuation byte", "a\x80z", u"a\xDC80z", u"a\\x80z"},
        {"a sequence cut short", "\xE6\xA8.kvr", u"\xDCE6\xDCA8.kvr", u"\\xE6\\xA8.kvr"},
        {"an overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF", u"\\xC0\\xAF"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80", u"\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80", u"\\xF4\\x90\\x80\\x80"},
        {"an emoji, then a stray byte", "🏠\xFF", u"🏠\xDCFF", u"🏠\\xFF"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const platform::String text = platform::pathString(fs::path(row.bytes));
        EXPECT_EQ(text.units(), row.text);
        EXPECT_EQ(platform::pathFromString(text).native(), row.bytes);
        EXPECT_EQ(platform::pathBytesFromUnits(row.text), row.bytes);
        EXPECT_EQ(platform::shownString(text).units(), row.shown);
        EXPECT_EQ(platform::shownPathString(fs::path(row.bytes)).units(), row.shown);
        EXPECT_EQ(platform::hasUndecodableBytes(fs::path(row.bytes)), row.text != row.shown);
    }
}

// Text that never came from a name (a lone high surrogate, a low one outside the kept bytes' range)
// still gives a name: the replacement character, never a byte it does not stand for.
TEST(PathTextTest, BrokenTextGivesTheReplacementCharacter)
{
    EXPECT_EQ(platform::pathBytesFromUnits(u"a\xD800z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(platform::pathBytesFromUnits(u"a\xDC10z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(platform::pathBytesFromUnits(u"\xD83C"), "\xEF\xBF\xBD");
}

} // namespace
