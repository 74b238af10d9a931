/*
 * Checks the UTF-16 string type: conversion to and from UTF-8 and Latin-1, case mapping, number
 * parsing, printf-like formatting and trimming. Most checks compare the result's units with a
 * literal, so a wrong surrogate pair or a lost character shows up directly. The formatter has two
 * conventions, which differ in the width of text that %s and %S take.
 */
#include "platform/base/string.h"

#include <gtest/gtest.h>

namespace
{

using platform::String;

TEST(PlatformStringTest, Utf8RoundTripKeepsEveryUnitOfValidText)
{
    // Covers one, two, three and four byte sequences; the emoji takes two units. The final U+FFFD
    // is real text here and must come back like any other character.
    std::u16string text = u"a\u00E9\u20AC\U0001F600\uFFFD";
    String s(text);
    EXPECT_EQ(String::fromUTF8(s.utf8()).units(), text);
    // Malformed bytes become one replacement character each, never a crash.
    EXPECT_EQ(String::fromUTF8("a\xC3(b").units(), u"a\uFFFD(b");
    EXPECT_EQ(String::fromLatin1("\xE9\xFF").units(), u"\u00E9\u00FF");
    // The euro sign has no Latin-1 code, so it becomes a question mark.
    EXPECT_EQ(String(u"\u00E9\u20AC").lossyLatin1(), "\xE9?");
}

TEST(PlatformStringTest, CaseMappingAndComparisonFollowUnicode)
{
    EXPECT_EQ(String(u"stra\u00DFe").uppercase().units(), u"STRASSE"); // may grow
    EXPECT_EQ(String(u"\u0391\u0392\u0393").lowercase().units(), u"\u03B1\u03B2\u03B3");
    // Equal although the lengths differ, 6 units against 7, because the sharp s folds to "ss".
    EXPECT_EQ(String(u"Stra\u00DFe").caseInsensitiveCompare(String(u"STRASSE")), 0);
    EXPECT_EQ(String(u"a").caseInsensitiveCompare(String(u"B")), -1);
    EXPECT_EQ(String(u"b").caseInsensitiveCompare(String(u"A")), 1);
}

TEST(PlatformStringTest, LeadingNumbers)
{
    EXPECT_EQ(String(u"  -42abc").intValue(), -42);
    EXPECT_EQ(String(u"x1").intValue(), 0);
    // A number too large for an int stops at the largest one instead of wrapping.
    EXPECT_EQ(String(u"99999999999").intValue(), 2147483647);
    EXPECT_DOUBLE_EQ(String(u" 1.5e2 m").doubleValue(), 150.0);
}

TEST(PlatformStringTest, FormatterConventions)
{
    struct Case
    {
        String got;
        // Some rows are less obvious: %hd keeps 16 bits, so 70000 gives 70000 - 65536 = 4464; a
        // width of -3 passed through * means left-aligned in 3 columns; unknown conversions and a
        // lone % at the end are copied as they stand.
        std::u16string expected;
    } cases[] = {
        {String::format(u"%s|%S", "8bit\xE9", u"16bit"), u"8bit\u00E9|16bit"},
        {String::format(u"%5d|%-5d|%05.1f", 42, 42, 3.14159), u"   42|42   |003.1"},
        {String::format(u"%*d|%.*s|%-*d|", 4, 7, 2, "abc", -3, 1), u"   7|ab|1  |"},
        {String::format(u"%ld|%lld|%hd|%zu", int32_t(-5), 1LL << 40, 70000, size_t(9)),
         u"-5|1099511627776|4464|9"},
        {String::format(u"%x|%X|%o|%#x|%lu", 255u, 255u, 8u, 255u, uint32_t(4000000000u)),
         u"ff|FF|10|0xff|4000000000"},
        {String::format(u"%c%C%c", 'a', u'\u00E9', char(0xE9)), u"a\u00E9\u00E9"},
        {String::format(u"%@|%q|100%%|%", 1), u"%@|%q|100%|%"},
        {String::format(u"%s|%S", static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr)),
         u"(null)|(null)"},
        {String::format(u"%.3S|%6.2S|", u"abcdef", u"xyz"), u"abc|    xy|"},
        {String::format(u"%e|%g|%Lf", 12345.678, 0.0001, 1.5L), u"1.234568e+04|0.0001|1.500000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got.units(), c.expected);
    // Long results must not be cut at some buffer size. In the second case "1." and 200 decimals
    // make 202 characters, padded to 300.
    std::u16string longText(5000, u'x');
    EXPECT_EQ(String::format(u"%S", longText.c_str()).length(), 5000u);
    EXPECT_EQ(String::format(u"%300.200f", 1.0).length(), 300u);
}

TEST(PlatformStringTest, WideConventionSwapsStringConversionsWithFlags)
{
    // A C-style variadic lambda is needed to obtain the va_list that formatWideV takes; va_end may
    // come only after the formatting is done.
    auto wide = [](const char16_t* fmt, ...)
    {
        va_list args;
        va_start(args, fmt);
        String s = String::formatWideV(fmt, args);
        va_end(args);
        return s.units();
    };
    // Here %s takes 16-bit text and %S 8-bit text, the reverse of String::format above.
    EXPECT_EQ(wide(u"%s|%-4s|%S|%5S", u"w", u"ab", "n", "cd"), u"w|ab  |n|   cd");
}

} // namespace

TEST(PlatformStringTest, TrimmingTakesOnlySpacesTabsAndLineEndsAtTheEnds)
{
    const struct
    {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u" \t\r\nword\n\r\t ", u"word"},
        {u"  two words  ", u"two words"},
        {u"", u""},
        {u" \t\n\r", u""},
        {u"\u00A0word\u00A0", u"\u00A0word\u00A0"}, // no-break spaces stay
        {u"\fword\f", u"\fword\f"},                 // form feeds stay
        {u"x", u"x"},
    };
    // The input is printed on failure, since the rows have no names.
    for (const auto& c : cases)
        EXPECT_EQ(String(c.in).stringByTrimmingWhitspace().units(), c.out) << String(c.in).utf8();
}
