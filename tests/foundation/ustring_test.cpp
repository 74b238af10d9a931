#include "foundation/ustring.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_set>

namespace
{

std::u16string U(const ustring& s)
{
    return std::u16string(s.data(), s.size());
}

TEST(UStringTest, Utf8RoundTripsIncludingSurrogatePairs)
{
    struct Case
    {
        const char* utf8;
        std::u16string units;
    } cases[] = {
        {"abc", u"abc"},
        {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"\xED\xA0\x80", std::u16string(1, char16_t(0xD800))}, // an encoded surrogate passes
    };
    for (const Case& c : cases)
    {
        ustring s(c.utf8);
        EXPECT_EQ(U(s), c.units) << c.utf8;
        EXPECT_EQ(s.utf8(), c.utf8);
        EXPECT_EQ(s.utf8_length(), std::strlen(c.utf8));
    }
}

TEST(UStringTest, MalformedUtf8ThrowsAndLeavesTheTarget)
{
    const char* bad[] = {"\xC3\x28", "abc\xE2",  "\xF4\x90\x80\x80",
                         "\x80",     "\xC0\xAF", "\xF8\x88\x80\x80\x80"};
    for (const char* text : bad)
    {
        EXPECT_THROW(ustring s(text), std::length_error) << text;
        ustring keep("keep");
        EXPECT_THROW(keep = text, std::length_error);
        EXPECT_EQ(keep.utf8(), "keep");
    }
}

TEST(UStringTest, NullAndEmptyInput)
{
    ustring a(static_cast<const char*>(nullptr));
    EXPECT_TRUE(a.empty());
    ustring b("abc");
    b = static_cast<const char*>(nullptr);
    EXPECT_EQ(b.utf8(), "abc");
    b.assign_utf8("xyz", 0);
    EXPECT_TRUE(b.empty());
    ustring c("abcdef", 3);
    EXPECT_EQ(c.utf8(), "abc");
    EXPECT_TRUE(c == "abc");
    EXPECT_TRUE(c != "abd");
}

TEST(UStringTest, Utf32Conversions)
{
    std::wstring w = {L'a', wchar_t(0x1F600), wchar_t(0xD800), wchar_t(0x110000)};
    ustring s;
    s.assign_wstring(w);
    EXPECT_EQ(U(s), (std::u16string{u'a', 0xD83D, 0xDE00, 0xD800, 0xFFFD}));
    std::wstring back = ustring(u"a\U0001F600").to_wstring();
    EXPECT_EQ(back, (std::wstring{L'a', wchar_t(0x1F600)}));

    testing::internal::CaptureStderr();
    NSString unpaired(std::u16string{0xD800, u'A'});
    EXPECT_EQ(stl_extensions::wstring(unpaired), (std::wstring{wchar_t(0xD800), L'A'}));
    NSString last(std::u16string{0xD800});
    EXPECT_EQ(stl_extensions::wstring(last), std::wstring());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("unpaired high surrogate in conversion from utf-16"), std::string::npos);
    EXPECT_NE(err.find("unmatched surrogate pair in UTF-16 string"), std::string::npos);

    std::wstring smile = {wchar_t(0x1F600)};
    EXPECT_EQ(stl_extensions::stringWithStdWString(&smile).units(), u"\U0001F600");
}

TEST(UStringTest, ConversionRoutinesReportCutOffAndIllegalInput)
{
    const UTF8 cut[] = {0xE2, 0x82};
    EXPECT_EQ(CountUTF8toUTF16(cut, cut + 2, lenientConversion), -1);
    const UTF8 illegal[] = {0x41, 0x80};
    EXPECT_EQ(CountUTF8toUTF16(illegal, illegal + 2, lenientConversion), -3);

    const UTF8 smile[] = {0xF0, 0x9F, 0x98, 0x80};
    UTF16 one[1];
    const UTF8* s = smile;
    UTF16* t = one;
    EXPECT_EQ(ConvertUTF8toUTF16(s, smile + 4, t, one + 1, lenientConversion), targetExhausted);
    EXPECT_EQ(s, smile);
    EXPECT_EQ(t, one);

    const UTF16 lone[] = {0xDC00};
    UTF8 out[4];
    const UTF16* ls = lone;
    UTF8* lt = out;
    EXPECT_EQ(ConvertUTF16toUTF8(ls, lone + 1, lt, out + 4, lenientConversion), conversionOK);
    EXPECT_EQ(lt - out, 3);
    ls = lone;
    lt = out;
    EXPECT_EQ(ConvertUTF16toUTF8(ls, lone + 1, lt, out + 4, strictConversion), sourceIllegal);
}

TEST(UStringTest, WorksAsAHashKeyAndConcatenatesToUString)
{
    std::unordered_set<ustring> set = {ustring(u"a"), ustring(u"b")};
    EXPECT_EQ(set.count(ustring(u"a")), 1u);
    ustring joined = ustring(u"dir") + u"/" + ustring(u"name") + u'!';
    EXPECT_EQ(joined.substr(4).compare_nocase(ustring(u"NAME!")), 0);
}

TEST(UStringTest, TraitsCopyStopsAtAZeroUnit)
{
    const char16_t units[] = {u'a', 0, u'b'};
    ustring s(units, 3);
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(U(s), std::u16string(u"a\0\0", 3));
}

TEST(UStringTest, TrimCaseCompareReplace)
{
    EXPECT_TRUE(Trim(ustring(u" \t\r\n")).empty());
    EXPECT_EQ(U(Trim(ustring(u"\u00A0x\u00A0"))), u"\u00A0x\u00A0");
    EXPECT_EQ(U(TrimLeft(ustring(u"  x "))), u"x ");
    EXPECT_EQ(U(TrimRight(ustring(u"  x "))), u"  x");

    ustring m(u"Ab\u00E9");
    m.make_upper();
    EXPECT_EQ(U(m), u"AB\u00E9"); // the C locale maps ASCII only
    m.make_lower();
    EXPECT_EQ(U(m), u"ab\u00E9");

    EXPECT_EQ(ustring(u"abc").compare_nocase(ustring(u"ABC")), 0);
    EXPECT_EQ(ustring(u"ab").compare_nocase(ustring(u"abc")), -1);
    EXPECT_EQ(ustring(u"a").compare_nocase(ustring(u"B")), 1);

    ustring path(u"a//b///c");
    EXPECT_EQ(path.replace_all(ustring(u"//"), ustring(u"/")), 3);
    EXPECT_EQ(U(path), u"a/b/c");
    EXPECT_EQ(path.replace_all(ustring(u"x"), ustring(u"x")), 0);
    EXPECT_EQ(path.replace_all(ustring(u"a"), ustring(u"aa")), 0); // would never end
    EXPECT_EQ(path.replace_all(ustring(), ustring(u"z")), 0);
}

TEST(UStringTest, FormatTakesSixteenBitForLowerCaseS)
{
    ustring s;
    s.format(u"%s-%S-%d", u"wide", "narrow", 3);
    EXPECT_EQ(U(s), u"wide-narrow-3");
    s.format("%s=%.1f", u"\u00E9", 0.25);
    EXPECT_EQ(U(s), u"\u00E9=0.2");
}

} // namespace
