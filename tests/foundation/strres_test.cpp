/*
 * Checks the lookup of string resources by number in a test bundle: missing numbers, 8-bit copies
 * and the choice of language. The language comes from the LANGUAGE variable, which is set before
 * the resource path is given to the main bundle.
 */
#include "foundation/strres.h"

#include <gtest/gtest.h>

#include "platform/base/bundle.h"

namespace
{

class StringResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("LANGUAGE", "en", 1);
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/platform/Resources");
    }
};

TEST_F(StringResourceTest, LookupByDecimalKeyAndMissingKeyAnswersItself)
{
    EXPECT_EQ(LoadNSString(1234).utf8(), "Resource text 1234");
    EXPECT_EQ(LoadNSString(99999).utf8(), "99999");
    EXPECT_FALSE(FindStringResource(99999).has_value());
    EXPECT_TRUE(FindStringResource(2004).has_value()); // present, with an empty text
    EXPECT_EQ(LoadNSString(2006).utf8(), "Line one\nLine two");
}

TEST_F(StringResourceTest, EightBitFormIsLossyAndNeverOverflows)
{
    EXPECT_EQ(LoadStringLengthA(2005), 6u); // "Café €": the euro sign has no 8-bit form
    char buf[64];
    EXPECT_STREQ(LoadStringA(2005, buf, sizeof buf), "Caf\xE9 ?");
    char small[5];
    // Five bytes hold four characters and the terminator.
    EXPECT_STREQ(LoadStringA(1234, small, sizeof small), "Reso");
}

TEST_F(StringResourceTest, PreferredLanguageComesFirstThenEnglish)
{
    setenv("LANGUAGE", "de_DE", 1);
    platform::Bundle::main().setResourcePath(KV_TEST_DATA "/platform/Resources");
    EXPECT_EQ(LoadNSString(1234).utf8(), "Ressourcentext 1234");
    // This text comes back in English although German is preferred, so the fallback works string
    // by string.
    EXPECT_EQ(LoadNSString(2001).utf8(), "Layer %1 has %2!d! faces");
    // The variable and the bundle outlive the test, so both go back to English.
    setenv("LANGUAGE", "en", 1);
    platform::Bundle::main().setResourcePath(KV_TEST_DATA "/platform/Resources");
}

} // namespace
