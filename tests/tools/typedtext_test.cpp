/*
 * Runs the two readers of typed text over tables of input: ReadTypedNumber takes the number at the
 * front of a string, ReadTypedCoordinates a bracketed triple of lengths. For refused text the
 * tests also look at the outputs, which must keep what the caller put there.
 */
#include "tools/typedtext.h"

#include <gtest/gtest.h>

#include "foundation/unitsoptions.h"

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
        // No row expects -7, so an output left alone can be told from one set to 0.
        double value = -7.0;
        EXPECT_EQ(ReadTypedNumber(CString(c.text), value), c.bRead) << CString(c.text).ToUTF8();
        EXPECT_EQ(value, c.bRead ? c.value : -7.0) << CString(c.text).ToUTF8();
    }
    // The degree sign lies outside ASCII and becomes a single question mark.
    EXPECT_EQ(AsciiOf(CString(u"5\u00B0")), "5?");
}

TEST(TypedTextTest, BracketedPointsHoldExactlyThreeLengths)
{
    CUnitsOptions options;
    options.MakeCurrent();
    // With decimal inches current, a bare number is an inch and 25.4mm reads as 1.
    CUnitsOptions::SetLengthFormat(tavrel::utils::CUnitsInfo::kDecimal);
    CUnitsOptions::SetLengthUnit(tavrel::utils::CUnitsInfo::kInches);
    struct Case
    {
        const char16_t* text;
        bool bRead;
        bool bRelative;
        double x, y, z;
    };
    const Case cases[] = {
        {u"[1,2,3]", true, false, 1, 2, 3},
        {u"[1,2,3", true, false, 1, 2, 3},
        {u"<-1,0.5,25.4mm>", true, true, -1, 0.5, 1},
        {u"<1,2,3", true, true, 1, 2, 3},
        {u"[1,2,3>", false, false, 0, 0, 0},
        {u"<1,2>", false, false, 0, 0, 0},
        {u"[1,2,3,4]", false, false, 0, 0, 0},
        {u"[1,x,3]", false, false, 0, 0, 0},
        {u"[", false, false, 0, 0, 0},
        {u"[]", false, false, 0, 0, 0},
        {u"1,2,3", false, false, 0, 0, 0},
        {u"", false, false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.text).ToUTF8());
        double values[3] = {-7, -7, -7};
        // Starts as the opposite of the expected answer, so the later check passes only if the
        // reader sets it.
        bool bRelative = !c.bRelative;
        ASSERT_EQ(ReadTypedCoordinates(CString(c.text), values, bRelative), c.bRead);
        if (!c.bRead)
        {
            // This matters for "[1,x,3]", where a good first number comes before the bad one.
            EXPECT_EQ(values[0], -7.0);
            continue;
        }
        EXPECT_EQ(bRelative, c.bRelative);
        EXPECT_NEAR(values[0], c.x, 1e-12);
        EXPECT_NEAR(values[1], c.y, 1e-12);
        EXPECT_NEAR(values[2], c.z, 1e-12);
    }
}
