#include "tools/typedtext.h"

#include <gtest/gtest.h>

TEST(TypedTextTest, TheNumberAtTheStartIsReadWhateverFollows)
{
    struct Case
    {
        const char16_t* text;
        bool bRead;
        double value;
    };
    const Case cases[] = {
        {u"50mm", true, 50.0},
        {u"  +1.5e3deg", true, 1500.0},
        {u"-2.25", true, -2.25},
        {u"1,5", true, 1.0}, // a comma is never a decimal point here, whatever the locale
        {u"30 deg", true, 30.0},
        {u"", false, 0.0},
        {u"wide", false, 0.0},
        {u"inf", false, 0.0},
        {u"nan", false, 0.0},
        {u"1e999", false, 0.0},
        {u"\uFF15mm", false, 0.0}, // a full-width digit is no digit of a number
    };
    for (const Case& c : cases)
    {
        double value = -7.0;
        EXPECT_EQ(ReadTypedNumber(CString(c.text), value), c.bRead) << CString(c.text).ToUTF8();
        EXPECT_EQ(value, c.bRead ? c.value : -7.0) << CString(c.text).ToUTF8();
    }
    EXPECT_EQ(AsciiOf(CString(u"5\u00B0")), "5?");
}
