/*
 * Checks two ways of turning text into math values: a strict parser that takes the whole text or
 * stores nothing, and a scan and print driven by a caller's format. The first three tests hand the
 * parser a raw destination with an element count, an element size in bytes and a flag for floating
 * point, and need no engine. The later ones use the typed conversions on a fixture that starts the
 * engine core. Destinations are mostly filled with a sentinel such as 9 beforehand, so a failed
 * read also shows what it wrote.
 */
#include "engine/math/qxConvertString.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/engine/math/qxMathTest_helpers.h"

using namespace Qon::Math;

TEST(qxConvertStringTest, FloatVectorsInTheWrittenForms)
{
    struct Case
    {
        const char* text;
        bool ok;
        qxVec3f value;
    };
    // The accepted texts vary the brackets, the separators and the white space; the refused ones
    // have a wrong element count, unmatched brackets, an empty element, bad number text, a value
    // outside the float range or something left over after the last element.
    const Case cases[] = {
        {"<1.000000,2.000000,3.000000>", true, {1, 2, 3}},
        {" < 1 , -2.5 , 3e2 > ", true, {1, -2.5f, 300}},
        {"(0.25 0.5 0.75)", true, {0.25f, 0.5f, 0.75f}},
        {"1,2,3", true, {1, 2, 3}},
        {"[4 5 6]", true, {4, 5, 6}},
        {"<1,2>", false, {}},
        {"<1,2,3,4>", false, {}},
        {"<1,2,3", false, {}},
        {"<1,2,3)", false, {}},
        {"1,,2,3", false, {}},
        {"1.5.5,2,3", false, {}},
        {"<a,b,c>", false, {}},
        {"<1e39,0,0>", false, {}}, // beyond the largest float
        {"<1e400,0,0>", false, {}},
        {"1 2 3 junk", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases)
    {
        // The nines appear in no case's text, so a parser that stored some elements before failing
        // would be caught by the comparison below.
        qxVec3f v(9, 9, 9);
        // Three elements of 4 bytes, read as floating point. The result is compared with zero
        // alone, so its exact nonzero value is not part of what is checked here.
        int result = qxConvertStringToArray(c.text, &v, 3, 4, true);
        EXPECT_EQ(result != 0, c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : qxVec3f(9, 9, 9)) << c.text;
    }
}

TEST(qxConvertStringTest, BytesDoublesAndMatrices)
{
    qxVec4uc colour;
    // Size 1 with the float flag off selects unsigned bytes. The accepted range is 0 to 255 in
    // whole numbers, so 256, -1 and 1.5 below are refused instead of being wrapped or rounded.
    ASSERT_NE(qxConvertStringToArray("<255, 128, 0, 7>", &colour, 4, 1, false), 0);
    EXPECT_EQ(colour, qxVec4uc(255, 128, 0, 7));
    EXPECT_EQ(qxConvertStringToArray("<256, 0, 0, 0>", &colour, 4, 1, false), 0);
    EXPECT_EQ(qxConvertStringToArray("<-1, 0, 0, 0>", &colour, 4, 1, false), 0);
    EXPECT_EQ(qxConvertStringToArray("<1.5, 0, 0, 0>", &colour, 4, 1, false), 0);

    qxMatrix44d m;
    // The sixteen numbers fill the matrix in storage order, so 0.1 lands in element 12, the start
    // of the translation row. The exact comparison holds only if the text is read at double
    // precision: 0.1 taken through a float would come back as about 0.1000000015.
    ASSERT_NE(qxConvertStringToArray("1 0 0 0 0 1 0 0 0 0 1 0 0.1 0.2 0.3 1", &m, 16, 8, true), 0);
    EXPECT_EQ(m.m[12], 0.1);
    EXPECT_EQ(m.m[14], 0.3);

    qxVec2d v;
    // Arguments the parser does not support give 0 just as bad text does: a null text, a 2-byte
    // float, a 4-byte element that is not floating point, and a count of zero.
    EXPECT_EQ(qxConvertStringToArray(nullptr, &v, 2, 8, true), 0);
    EXPECT_EQ(qxConvertStringToArray("1 2", &v, 2, 2, true), 0); // no 2-byte float
    EXPECT_EQ(qxConvertStringToArray("1 2", &v, 2, 4, false), 0);
    EXPECT_EQ(qxConvertStringToArray("1 2", &v, 0, 8, true), 0);
}

TEST(qxConvertStringTest, ScanReportsTheCharactersUsed)
{
    struct Case
    {
        const char* text;
        int used;
    };
    // The count includes leading white space and the closing bracket but not what follows: "  (3
    // 4)" uses 2 + 5 = 7 characters, and "5, 6 7" stops after the second number at 4. Zero means
    // failure, so a caller can't mistake an unclosed bracket for a short match.
    const Case cases[] = {
        {"<1,2> tail", 5}, {"  (3 4)", 7}, {"5, 6 7", 4}, {"<1,2", 0}, {"1", 0}, {"", 0},
    };
    for (const auto& c : cases)
    {
        qxVec2f v(9, 9);
        EXPECT_EQ(qxScanStringToArray(c.text, &v, 2, 4, true), c.used) << c.text;
        if (c.used == 0)
        {
            EXPECT_EQ(v, qxVec2f(9, 9)) << c.text;
        }
    }
}

// ---- The formatted scan and print, which the registry shortcuts use

namespace
{
// Formatting goes through string objects, which need the engine core.
class qxConvertStringFormatTest : public qxMathEngineTest
{
};
} // namespace

TEST_F(qxConvertStringFormatTest, VectorsThroughTheRegistryFormats)
{
    qxVec3f v(1, 2, 3);
    EXPECT_STREQ(qxConvertToString(v, "<%f,%f,%f>").c_str(), "<1.000000,2.000000,3.000000>");
    qxVec3f back;
    // In a scan format a blank matches any run of white space, including none. That is why this
    // spaced format reads the compact text written above and the hand-edited one below, while the
    // print format carries no blanks.
    EXPECT_TRUE(qxConvertString("<1.000000,2.000000,3.000000>", back, " < %f , %f , %f > "));
    EXPECT_EQ(back, v);
    // Hand-edited white space reads back too.
    EXPECT_TRUE(qxConvertString("  < 4, 5 ,6 >", back, " < %f , %f , %f > "));
    EXPECT_EQ(back, qxVec3f(4, 5, 6));

    qxVec3f partial(9, 9, 9);
    // The scan stores each number as it converts it. The text ends its numbers after two, so the
    // call fails with x and y already overwritten and z still 9; callers that need the old value
    // on failure have to keep a copy.
    EXPECT_FALSE(qxConvertString("<1,2>", partial, " < %f , %f , %f > "));
    EXPECT_EQ(partial, qxVec3f(1, 2, 9));

    qxVec2f two;
    EXPECT_STREQ(qxConvertToString(qxVec2f(0.5f, -1), "<%f,%f>").c_str(), "<0.500000,-1.000000>");
    EXPECT_TRUE(qxConvertString("<0.5,-1>", two, " < %f , %f > "));
    EXPECT_EQ(two, qxVec2f(0.5f, -1));
    qxVec4f four;
    EXPECT_FALSE(qxConvertString(nullptr, four, " < %f , %f , %f , %f > "));
}

TEST_F(qxConvertStringFormatTest, DoublesBytesAndMatrices)
{
    qxVec3d d;
    // Scanning into doubles needs %lf, since %f in a scan format stores a 4-byte float. Printing
    // takes %f and %g for both types.
    EXPECT_TRUE(qxConvertString("0.1 0.2 0.3", d, "%lf %lf %lf"));
    EXPECT_EQ(d, qxVec3d(0.1, 0.2, 0.3));
    // Seventeen significant digits are enough to tell any two doubles apart, so the printed text
    // shows the stored values and not rounded ones.
    EXPECT_STREQ(qxConvertToString(d, "%.17g|%.17g|%.17g").c_str(),
                 "0.10000000000000001|0.20000000000000001|0.29999999999999999");

    qxVec4uc c;
    EXPECT_STREQ(qxConvertToString(qxVec4uc(1, 2, 3, 255), "%d,%d,%d,%d").c_str(), "1,2,3,255");
    // %hhu stores a single byte. A plain %u would store an unsigned int, which is wider than one
    // colour element.
    EXPECT_TRUE(qxConvertString("1 2 3 255", c, "%hhu %hhu %hhu %hhu"));
    EXPECT_EQ(c, qxVec4uc(1, 2, 3, 255));

    // Sixteen elements in storage order; the text is longer than a short buffer.
    qxMatrix44d m;
    // 123456789.125 is an exact binary fraction and needs three decimals, so the "%.6f" text loses
    // nothing and the matrix can be compared for equality after reading.
    m.setTranslation(123456789.125, -2, 3);
    std::string format;
    for (int i = 0; i < 16; ++i)
        format += i ? " %.6f" : "%.6f";
    std::string text = qxConvertToString(m, format.c_str()).c_str();
    EXPECT_GT(text.size(), 100u);
    // Starts from zeros because a new matrix is already the identity; the ones on the diagonal
    // must then come from the text.
    qxMatrix44d read = qxMatrix44d::zeroMatrix;
    std::string scan;
    for (int i = 0; i < 16; ++i)
        scan += " %lf";
    EXPECT_TRUE(qxConvertString(text.c_str(), read, scan.c_str()));
    EXPECT_EQ(read, m);
}

TEST_F(qxConvertStringFormatTest, WithoutAFormatTheMathParserReads)
{
    qxVec4uc c(7, 7, 7, 7);
    // With a null format the element count, size and type come from the destination's type, and
    // the strict all-or-nothing rule applies: the three-element text below leaves the four bytes
    // as they were.
    EXPECT_TRUE(qxConvertString("<10, 20, 30, 40>", c, nullptr));
    EXPECT_EQ(c, qxVec4uc(10, 20, 30, 40));
    EXPECT_FALSE(qxConvertString("<10, 20, 30>", c, nullptr));
    EXPECT_EQ(c, qxVec4uc(10, 20, 30, 40));

    qxMatrix44d m;
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += std::to_string(i) + (i < 15 ? "," : "");
    EXPECT_TRUE(qxConvertString(sixteen.c_str(), m, nullptr));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], (double)i);
    qxMatrix44f f;
    EXPECT_TRUE(qxConvertString(sixteen.c_str(), f, nullptr));
    EXPECT_EQ(f[15], 15.0f);
}

// The same texts through both contracts: the formatted scan keeps what it assigned and ignores what
// follows its last conversion, the strict parser (a null format) takes the whole text or nothing.
TEST_F(qxConvertStringFormatTest, FormattedScanAndStrictParserDifferOnTheSameText)
{
    struct Case
    {
        const char* text;
        bool scanned;
        qxVec3f afterScan;
        bool parsed;
        qxVec3f afterParse;
    };
    // In "<1,2,3,4>" the scan has made its three conversions before the closing bracket fails to
    // match, so it reports success. 1e39 lies above the largest float, about 3.4e38: the scan
    // stores infinity and succeeds, the parser refuses the text.
    const Case cases[] = {
        {"<1,2,3>", true, {1, 2, 3}, true, {1, 2, 3}},
        {"<1,2>", false, {1, 2, 9}, false, {9, 9, 9}},
        {"<1,2,3> junk", true, {1, 2, 3}, false, {9, 9, 9}},
        {"<1,2,3,4>", true, {1, 2, 3}, false, {9, 9, 9}},
        {"<1e39,0,0>", true, {std::numeric_limits<float>::infinity(), 0, 0}, false, {9, 9, 9}},
        {"<a,b,c>", false, {9, 9, 9}, false, {9, 9, 9}},
    };
    for (const auto& c : cases)
    {
        qxVec3f scanned(9, 9, 9);
        EXPECT_EQ(qxConvertString(c.text, scanned, " < %f , %f , %f > "), c.scanned) << c.text;
        EXPECT_EQ(scanned, c.afterScan) << c.text;
        qxVec3f parsed(9, 9, 9);
        EXPECT_EQ(qxConvertString(c.text, parsed, nullptr), c.parsed) << c.text;
        EXPECT_EQ(parsed, c.afterParse) << c.text;
    }
    // Printing has no counterpart to the strict parser: a null format gives an empty string, not a
    // null pointer, which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(qxConvertToString(qxVec3f(1, 2, 3), nullptr).c_str(), "");
}
