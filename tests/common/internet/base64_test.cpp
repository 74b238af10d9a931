#include "common/internet/base64.h"

#include <gtest/gtest.h>

namespace
{

using namespace tavrel::internet;

std::shared_ptr<const NSString> Text(const char16_t* text)
{
    return std::make_shared<const NSString>(text);
}

struct WordCase
{
    const char16_t* value;
    const char16_t* expected; // nullptr: the same object comes back
};

TEST(Base64Test, HeaderValuesDecodeOnlyWhenTheyAreOneUpperCaseUtf8BWord)
{
    const WordCase cases[] = {
        {u"=?UTF-8?B?R3LDvMOfZQ==?=", u"Grüße"},
        {u"=?UTF-8?B?5pel5pys?=", u"日本"},
        {u"=?UTF-8?B?=", u""},                       // prefix and a single "="
        {u"=?UTF-8?B?\?=", u""},                     // nothing between prefix and suffix
        {u"=?utf-8?B?R3LDvMOfZQ==?=", nullptr},      // charset in lower case
        {u"=?UTF-8?b?R3LDvMOfZQ==?=", nullptr},      // encoding in lower case
        {u"=?UTF-8?Q?Gr=C3=BC=C3=9Fe?=", nullptr},   // the Q encoding
        {u"x =?UTF-8?B?R3LDvMOfZQ==?=", nullptr},    // text in front
        {u"=?UTF-8?B?R3LDvMOfZQ==?= x", nullptr},    // text behind
        {u"=?ISO-8859-1?B?R3LDvMOfZQ==?=", nullptr}, // another charset
        {u"plain value", nullptr},
        {u"", nullptr},
        {u"=?UTF-8?B?//4=?=", u""},      // bytes that are no UTF-8
        {u"=?UTF-8?B?R3L*DvMOf?=", u""}, // no Base64
    };
    for (const WordCase& c : cases)
    {
        SCOPED_TRACE(platform::String(c.value).utf8());
        const auto value = Text(c.value);
        const auto decoded = DecodeHeaderValue(value);
        ASSERT_NE(decoded, nullptr);
        if (c.expected == nullptr)
            EXPECT_EQ(decoded.get(), value.get());
        else
        {
            EXPECT_NE(decoded.get(), value.get());
            EXPECT_EQ(decoded->units(), std::u16string(c.expected));
        }
    }
    EXPECT_EQ(DecodeHeaderValue(nullptr), nullptr);
}

TEST(Base64Test, EncodedWordsAndTheirDecoder)
{
    EXPECT_TRUE(IsBase64Encoded(u"=?UTF-8?B?="));
    EXPECT_TRUE(IsBase64Encoded(u"=?UTF-8?B?QQ==?="));
    EXPECT_FALSE(IsBase64Encoded(u""));
    EXPECT_FALSE(IsBase64Encoded(u"=?UTF-8?B?"));
    EXPECT_EQ(DecodeBase64EncodedWord(u"=?UTF-8?B?QQ==?="), u"A");
    // Not a word: the assertion is printed and nothing decodes.
    testing::internal::CaptureStderr();
    EXPECT_EQ(DecodeBase64EncodedWord(u"QQ=="), u"");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `IsBase64Encoded(rfc2045_text)'"),
              std::string::npos);
}

TEST(Base64Test, DecodesUtf8OfNonAsciiTextAndRefusesWhatIsNotBase64OrAscii)
{
    EXPECT_EQ(Base64Decode(u"aMOpbGxvIHfDtnJsZA=="), u"héllo wörld");
    EXPECT_EQ(Base64Decode(u"QQ=="), u"A");
    EXPECT_EQ(Base64Decode(u""), u"");
    EXPECT_EQ(Base64Decode(u"QQ==é"), u""); // not ASCII
    EXPECT_EQ(Base64Decode(u"//4="), u"");  // bytes that are not UTF-8
    EXPECT_EQ(Base64Decode(u"!!!!"), u"");  // not Base64
}

} // namespace
