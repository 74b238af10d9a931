/*
 * Checks the conversion of lengths held in inches to display text and back, in the formats 0
 * decimal, 1 architectural, 2 engineering and 3 fractional. The fixture makes its own units
 * options current before a test body runs, so calls that read the active settings start from known
 * values. Tables of cases drive the formatting and parsing checks, and a round trip test feeds
 * formatted text back into the parser. The comma test runs in a child process, which keeps its
 * decimal separator away from the other tests.
 */
#include "foundation/lengthformatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/notificationcenter.h"
#include "foundation/unitsoptions.h"
#include "geometry/tolerance.h"
#include "tests/foundation/decimalseparator_helpers.h"

namespace
{

std::string Text(const CString& s)
{
    return s.ToUTF8();
}

// Units options of a model made current for the test: architectural, inches, precision 4, both
// display switches off; the test changes them through the static setters.
class LengthTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The object needs a name: it then lives to the closing brace and covers the setters
        // below, where an unnamed temporary would be gone at the semicolon.
        CNotificationSuspender quiet;
        m_options.MakeCurrent();
        CUnitsOptions::SetLengthFormat(1);
        CUnitsOptions::SetLengthUnit(0);
        CUnitsOptions::SetLengthPrecision(4);
        CUnitsOptions::SetSuppressUnitsDisplay(false);
        CUnitsOptions::SetForceInchDisplay(false);
    }

    // Takes unit before precision, while Format and FormatCase take precision before unit. All are
    // ints, so a swapped call still compiles.
    void Use(int format, int unit, int precision)
    {
        CNotificationSuspender quiet;
        CUnitsOptions::SetLengthFormat(format);
        CUnitsOptions::SetLengthUnit(unit);
        CUnitsOptions::SetLengthPrecision(precision);
    }

    CUnitsOptions m_options;
};

// One row of the format table; the field order follows the arguments of Format, with the length in
// inches. For the decimal and engineering formats precision counts decimal places, for the other
// two it is a power of two, so 4 means sixteenths.
struct FormatCase
{
    double length;
    int format;
    int precision;
    int unit;
    const char* text;
};

// A leading "~ " marks text that differs from the length by more than the tolerance. 66.53 in
// sixteenths is 1064.48, which rounds to 1064, or 66.5, so it gets the marker. 11.99 rounds up to
// 12 and carries into a whole foot. Zero parts are left out, as in 1' 3/4". Engineering text drops
// trailing zeros (5'), decimal text keeps them (25.40mm), and negative zero prints without a sign.
const FormatCase kFormatCases[] = {
    {66.5, 1, 4, 0, "5' 6 1/2\""},
    {66.53, 1, 4, 0, "~ 5' 6 1/2\""},
    {60, 1, 4, 0, "5'"},
    {0.5, 1, 4, 0, "1/2\""},
    {0, 1, 4, 0, "0\""},
    {-66.5, 1, 4, 0, "-5' 6 1/2\""},
    {66.5, 1, 0, 0, "~ 5' 7\""},
    {0.0078125, 1, 6, 0, "~ 1/64\""},
    {11.99, 1, 4, 0, "~ 1'"},
    {12.75, 1, 2, 0, "1' 3/4\""},
    {1200000000, 1, 4, 0, "100000000'"},
    {66.5, 3, 4, 0, "66 1/2\""},
    {6, 3, 4, 0, "6\""},
    {0.375, 3, 3, 0, "3/8\""},
    {66.5, 2, 2, 0, "~ 5.54'"},
    {60, 2, 2, 0, "5'"},
    {18, 2, 0, 0, "~ 2'"},
    {-66.5, 2, 2, 0, "~ -5.54'"},
    {1, 0, 2, 2, "25.40mm"},
    {1, 0, 1, 3, "~ 2.5cm"},
    {100, 0, 3, 4, "2.540m"},
    {66.5, 0, 2, 1, "~ 5.54'"},
    {1.0 / 3, 0, 2, 0, "~ 0.33\""},
    {-0.5, 0, 2, 0, "-0.50\""},
    {-0.0, 0, 2, 0, "0.00\""},
    {12, 0, 0, 0, "12\""},
    {5e12, 0, 1, 2, "127000000000000.0mm"},
};

} // namespace

TEST_F(LengthTextTest, FormatTable)
{
    CLengthFormatter formatter(4);
    for (const FormatCase& c : kFormatCases)
    {
        EXPECT_EQ(Text(formatter.Format(c.length, c.format, c.precision, c.unit)), c.text)
            << c.length << " format " << c.format << " precision " << c.precision << " unit " << c.unit;
    }
}

TEST_F(LengthTextTest, DisplaySwitchesAndZeroFractions)
{
    CLengthFormatter plain(4);
    // The second argument switches on the sample text behaviour: 60 inches then keeps its zeros as
    // 5.00', where the plain formatter gives 5'.
    CLengthFormatter samples(4, 1);
    {
        // The inner blocks end the suspension before the next texts are checked.
        CNotificationSuspender quiet;
        CUnitsOptions::SetForceInchDisplay(true);
    }
    EXPECT_EQ(Text(plain.Format(60, 1, 4, 0)), "5' 0\"");
    {
        CNotificationSuspender quiet;
        CUnitsOptions::SetForceInchDisplay(false);
        CUnitsOptions::SetSuppressUnitsDisplay(true);
    }
    EXPECT_EQ(Text(plain.Format(6, 3, 4, 0)), "6");
    EXPECT_EQ(Text(plain.Format(6.5, 3, 4, 0)), "6 1/2");
    EXPECT_EQ(Text(plain.Format(1, 0, 2, 2)), "25.40");
    EXPECT_EQ(Text(plain.Format(66.5, 1, 4, 0)), "5' 6 1/2\""); // architectural keeps its marks
    EXPECT_EQ(Text(plain.Format(60, 2, 2, 0)), "5'");
    {
        CNotificationSuspender quiet;
        CUnitsOptions::SetSuppressUnitsDisplay(false);
    }
    EXPECT_EQ(Text(samples.Format(60, 2, 2, 0)), "5.00'");
    EXPECT_EQ(Text(samples.Format(1.0 / 16, 1, 4, 0)), "1/16\"");
    EXPECT_EQ(Text(samples.Format(0, 1, 0, 0)), "0\"");
    // A zero fraction asked for by the sample texts shows the whole inches alone.
    EXPECT_EQ(Text(samples.Format(1, 1, 0, 0)), "1\"");
    EXPECT_EQ(Text(samples.Format(66, 1, 4, 0)), "5' 6\"");
    EXPECT_EQ(Text(samples.Format(6, 3, 4, 0)), "6\""); // no effect on the fractional format

    // Lengths that are not numbers, and precisions beyond the limits, give some text and no failure.
    for (int format = 0; format < 4; ++format)
    {
        // The results are discarded: these calls pass if they return. 1e300 is finite but far
        // beyond any integer type, so a direct cast of it to one would be undefined.
        for (double length : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300})
        {
            samples.Format(length, format, 4, 2);
            plain.Format(length, format, 4, 2);
        }
        plain.Format(1.0, format, 400, 2);
        plain.Format(1.0, format, -3, 2);
        plain.Format(1.0, format, 30, 2);
    }
}

TEST_F(LengthTextTest, ActiveSettingsAndPrecision)
{
    Use(0, 2, 1);
    // Without an argument the constructor takes its precision from the active options, so the
    // temporaries here must be built after Use; an explicit precision, as in CLengthFormatter(3),
    // wins over the options.
    EXPECT_EQ(CLengthFormatter().m_nPrecision, 1);
    EXPECT_EQ(Text(CLengthFormatter().Format(1.0)), "25.4mm");
    EXPECT_EQ(Text(CLengthFormatter(3).Format(1.0)), "25.400mm");
    EXPECT_EQ(CLengthFormatter::GetUnit(), 2);
    Use(2, 2, 1);
    EXPECT_EQ(Text(CLengthFormatter().Format(66.5)), "~ 5.5'");
    // The stored unit is 2, but the engineering format reports feet.
    EXPECT_EQ(CLengthFormatter::GetUnit(), 1);
    // The engineering step is a tenth of a foot, given in inches: 12 * 0.1 = 1.2.
    EXPECT_DOUBLE_EQ(CLengthFormatter::GetCurrentIncrement(), 1.2);
    Use(1, 2, 3);
    EXPECT_DOUBLE_EQ(CLengthFormatter::GetCurrentIncrement(), 0.125);
    Use(0, 4, 2);
    // For the decimal format the step is in the display unit, here 0.01 metres, and is not
    // converted to inches.
    EXPECT_DOUBLE_EQ(CLengthFormatter::GetCurrentIncrement(), 0.01);
}

TEST_F(LengthTextTest, ToleranceDecidesTheMarker)
{
    CLengthFormatter formatter(2);
    // The tolerance is a global shared with other tests, so it must be put back. The checks in
    // between are EXPECT, which carry on after a failure; an ASSERT would return early and skip
    // the restore.
    const double saved = tavrel::geometry::g_lengthTolerance;
    tavrel::geometry::g_lengthTolerance = 0.01;
    // 1.006 shows as 1.01, an error of 0.004. That is within 0.01, so there is no marker, but
    // beyond 0.001, so the second call adds one.
    EXPECT_EQ(Text(formatter.Format(1.006, 0, 2, 0)), "1.01\"");
    tavrel::geometry::g_lengthTolerance = 0.001;
    EXPECT_EQ(Text(formatter.Format(1.006, 0, 2, 0)), "~ 1.01\"");
    tavrel::geometry::g_lengthTolerance = saved;
}

TEST_F(LengthTextTest, UnitHelpers)
{
    EXPECT_EQ(Text(CLengthFormatter::GetUnitSuffix(0)), "\"");
    EXPECT_EQ(Text(CLengthFormatter::GetUnitSuffix(1)), "'");
    EXPECT_EQ(Text(CLengthFormatter::GetUnitSuffix(2)), "mm");
    EXPECT_EQ(Text(CLengthFormatter::GetUnitSuffix(3)), "cm");
    EXPECT_EQ(Text(CLengthFormatter::GetUnitSuffix(4)), "m");
    // Units outside 1 to 4 are treated as inches, both here and in the factor checks with 0 and
    // -3.
    EXPECT_EQ(Text(CLengthFormatter::GetUnitSuffix(5)), "\"");
    EXPECT_DOUBLE_EQ(CLengthFormatter::GetUnitsPerInch(1), 0.08333333333333333);
    EXPECT_DOUBLE_EQ(CLengthFormatter::GetUnitsPerInch(2), 25.4);
    EXPECT_DOUBLE_EQ(CLengthFormatter::GetUnitsPerInch(3), 2.54);
    EXPECT_DOUBLE_EQ(CLengthFormatter::GetUnitsPerInch(4), 0.0254);
    EXPECT_DOUBLE_EQ(CLengthFormatter::GetUnitsPerInch(0), 1.0);
    EXPECT_DOUBLE_EQ(CLengthFormatter::GetUnitsPerInch(-3), 1.0);
    EXPECT_DOUBLE_EQ(CLengthFormatter::RoundToIncrement(66.53, 1, 4), 66.5);
    // Two engineering decimals give a step of 0.12 inches; 66.5 / 0.12 is about 554.17, and 554
    // steps make 66.48.
    EXPECT_DOUBLE_EQ(CLengthFormatter::RoundToIncrement(66.5, 2, 2), 66.48);
    EXPECT_DOUBLE_EQ(CLengthFormatter::RoundToIncrement(2.54, 0, 1), 2.5);

    // The formatter's setters write through to the current units options, which is why the result
    // is read back from CUnitsOptions.
    CLengthFormatter::SetFormat(0);
    CLengthFormatter::SetUnit(3);
    EXPECT_EQ(CUnitsOptions::GetLengthFormat(), 0);
    EXPECT_EQ(CUnitsOptions::GetLengthUnit(), 3);
}

TEST_F(LengthTextTest, TrimmedCoordinates)
{
    CLengthFormatter formatter;
    // At precision 6 the number has the digits 25.400000; trimming removes the zeros at the end,
    // and for a whole number such as 2 the separator too.
    EXPECT_EQ(Text(formatter.FormatTrimmed(1, 0, 6, 2, true)), "25.4mm");
    EXPECT_EQ(Text(formatter.FormatTrimmed(1, 0, 6, 2, false)), "25.4");
    EXPECT_EQ(Text(formatter.FormatTrimmed(2, 0, 6, 0, true)), "2\"");
    EXPECT_EQ(Text(formatter.FormatTrimmed(100, 0, 6, 4, true)), "2.54m");
    EXPECT_EQ(Text(formatter.FormatTrimmed(-10, 0, 6, 3, false)), "-25.4");
    EXPECT_EQ(Text(formatter.FormatTrimmed(1.0 / 3, 0, 2, 0, true)), " 0.33\""); // the marker's blank stays
    EXPECT_EQ(Text(formatter.FormatTrimmed(120, 0, 0, 0, false)), "120");        // no separator, no trimming
}

TEST_F(LengthTextTest, Areas)
{
    CString inches, feet, millimetres;
    // The unit names come from the string table, so the expected labels follow its wording.
    inches.LoadString(10067);
    feet.LoadString(10068);
    millimetres.LoadString(10069);
    CLengthFormatter formatter;
    // In the architectural format 100 stays in square inches, while 288 is shown in square feet:
    // 288 / 144 = 2.
    EXPECT_EQ(formatter.FormatArea(100, true), CString("100 ") + inches + CString(u" \u00B2"));
    EXPECT_EQ(formatter.FormatArea(288, true), CString("2 ") + feet + CString(u" \u00B2"));
    EXPECT_EQ(Text(formatter.FormatArea(216, false)), "1.5");
    Use(0, 2, 2);
    // Area factors are the square of the length factor: 25.4 * 25.4 = 645.16.
    EXPECT_EQ(Text(formatter.FormatArea(1, false)), "645.16");
    EXPECT_EQ(formatter.GetAreaUnitLabel(1), millimetres + CString(u" \u00B2"));
    Use(0, 4, 3);
    EXPECT_EQ(Text(formatter.FormatArea(1550.0031000062002 * 2, false)), "2");
    Use(2, 0, 2);
    // Engineering areas use square feet even below one foot: 100 / 144 rounds to 0.69.
    EXPECT_EQ(Text(formatter.FormatArea(100, false)), "0.69");
    EXPECT_EQ(formatter.GetAreaUnitLabel(100), feet + CString(u" \u00B2"));
}

// ---- Reading

namespace
{

// One text with its expected outcome; inches is compared only when ok is true.
struct ParseCase
{
    const char16_t* text;
    bool ok;
    double inches;
};

void ExpectParses(const CLengthFormatter& formatter, const ParseCase* cases, size_t count, int format,
                  int unit)
{
    for (size_t i = 0; i < count; ++i)
    {
        const ParseCase& c = cases[i];
        // The odd start value exposes a parser that reports success without writing: texts such as
        // "3/" must really store 0.
        double length = 99;
        EXPECT_EQ(formatter.Parse(c.text, &length, format, unit), c.ok) << CString(c.text).ToUTF8();
        if (c.ok)
        {
            EXPECT_NEAR(length, c.inches, 1e-12) << CString(c.text).ToUTF8();
        }
    }
}

} // namespace

TEST_F(LengthTextTest, ParseArchitectural)
{
    // The minus sign covers the whole length, so -5' 6" is -(60 + 6). It must be kept apart from
    // the feet value, since -0' 6" has to give -6 and a zero carries no usable sign in the sum. A
    // zero denominator is refused, while a fraction that breaks off after the slash adds nothing.
    const ParseCase cases[] = {
        {u"5' 6 1/2\"", true, 66.5},
        {u"5'6\"", true, 66},
        {u"5'", true, 60},
        {u"1.5'", true, 18},
        {u"6 1/2", true, 6.5},
        {u"3/4\"", true, 0.75},
        {u"~ 5' 6\"", true, 66},
        {u"-5' 6\"", true, -66},
        {u"-5 1/2", true, -5.5},
        {u"-0' 6\"", true, -6},
        {u"2.5m", true, 2.5 / 0.0254},
        {u"12mm", true, 12 / 25.4},
        {u"12MM", true, 12 / 25.4},
        {u"30cm", true, 30 / 2.54},
        {u"12 mm", false, 0},
        {u"5 3", false, 0},
        {u"3/0", false, 0},
        {u"3/", true, 0},
        {u"x'", true, 0},
        {u"", true, 0},
        {u"~", true, 0},
        {u"12", true, 12},
        {u"12\"", true, 12},
        {u"12'", true, 144},
        {u"5 ", false, 0},
        {u"5 1/2x", false, 0},
        {u"1/2 \"", false, 0},
        {u"abc", false, 0},
        {u"-", true, 0},
        {u"1.5 mm", true, 1.5},
        {u"5 1/0", false, 0},
        {u"5 1/", true, 5},
        {u"'6", false, 0},
        {u"5'-", true, 60},
    };
    ExpectParses(CLengthFormatter(), cases, std::size(cases), 1, 0);

    CLengthFormatter formatter;
    double length = 99;
    // ParseValue refuses empty text, whereas Parse accepts it as 0 in the table above.
    EXPECT_FALSE(formatter.ParseValue(CString(), &length, 1, 0));
    EXPECT_TRUE(formatter.ParseValue(CString("5 1/4"), &length));
    EXPECT_EQ(length, 5.25);
    EXPECT_TRUE(formatter.Parse(u"6'", &length)); // the active settings: architectural
    EXPECT_EQ(length, 72);
}

TEST_F(LengthTextTest, ParseDecimalMillimetresAndEngineering)
{
    // A bare number is in the given unit, here millimetres, while an explicit mark wins. In 5'6
    // the feet give 60 inches and the unmarked 6 is still millimetres.
    const ParseCase millimetres[] = {
        {u"12", true, 12 / 25.4},    {u"1/2", true, 0.5 / 25.4},    {u"1.5 mm", true, 1.5 / 25.4},
        {u"12\"", true, 12},         {u"5'6", true, 60 + 6 / 25.4}, {u"1.5cm", true, 1.5 / 2.54},
        {u"1.5x", true, 1.5 / 25.4}, {u"-2.5", true, -2.5 / 25.4},
    };
    ExpectParses(CLengthFormatter(), millimetres, std::size(millimetres), 0, 2);

    // Bare numbers are feet here, so 5'6 is 60 + 72 = 132 inches. The unit passed below is metres
    // and has no effect.
    const ParseCase engineering[] = {
        {u"5.5", true, 66},  {u"1/2", true, 6},     {u"1/2\"", true, 6}, {u"6\"", true, 6},
        {u"5'6", true, 132}, {u"5' 6\"", true, 66}, {u"2", true, 24},
    };
    ExpectParses(CLengthFormatter(), engineering, std::size(engineering), 2, 4);

    // The active settings: format 0 reads in the stored unit, the others ignore it.
    Use(0, 4, 2);
    double length = 0;
    EXPECT_TRUE(CLengthFormatter().Parse(u"2", &length));
    EXPECT_DOUBLE_EQ(length, 2 / 0.0254);
    Use(3, 4, 2);
    EXPECT_TRUE(CLengthFormatter().Parse(u"2", &length));
    EXPECT_DOUBLE_EQ(length, 2);
}

// ParseList reads with the active settings, architectural here, and returns the number of slots it
// went through. An empty item counts but leaves its slot as the caller set it. Reading stops at an
// item that does not parse, so 1,x,3 returns 1, and when the slots are full.
TEST_F(LengthTextTest, ParseList)
{
    CLengthFormatter formatter;
    EXPECT_EQ(CLengthFormatter::GetListSeparator(), u',');
    struct Case
    {
        const char16_t* text;
        int count;
        double values[3];
    } cases[] = {
        {u"1,2,3", 3, {1, 2, 3}},   {u"1,,3", 3, {1, -1, 3}},          {u"1,2,", 3, {1, 2, -1}},
        {u"1,2,3,4", 3, {1, 2, 3}}, {u"1,x,3", 1, {1, -1, -1}},        {u"~1,2", 2, {1, 2, -1}},
        {u"", 0, {-1, -1, -1}},     {u"5' 6\",1/2", 2, {66, 0.5, -1}}, {u"1,2,3,", 3, {1, 2, 3}},
        {u",", 2, {-1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        // -1 occurs in no input, so it shows which slots were left untouched.
        double values[3] = {-1, -1, -1};
        EXPECT_EQ(formatter.ParseList(c.text, 3, values), c.count) << CString(c.text).ToUTF8();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(values[i], c.values[i]) << CString(c.text).ToUTF8() << " slot " << i;
    }
    double value = -1;
    EXPECT_EQ(formatter.ParseList(u"1,2", 0, &value), 0);
    EXPECT_EQ(formatter.ParseList(u"7,8", 1, &value), 1);
    EXPECT_EQ(value, 7);
}

// Rounding may move a length by at most half a step, so the parsed text must come back within that
// distance. Running every precision up to the limit of each setting covers whole units as well as
// fine fractions.
TEST_F(LengthTextTest, FormatThenParseGivesTheShownLength)
{
    const double lengths[] = {0, 0.5, 1, 66.5, 1234.5678, -17.25, 0.015625, 3.14159, -0.3, 1e6 + 0.25};
    struct Setting
    {
        int format, unit, maxPrecision;
    } settings[] = {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}, {0, 3, 3}, {0, 4, 4}, {1, 0, 6}, {2, 0, 3}, {3, 0, 6}};
    for (const Setting& s : settings)
    {
        for (int precision = 0; precision <= s.maxPrecision; ++precision)
        {
            CLengthFormatter formatter(precision);
            // The step in inches: for millimetres at precision 1 it is 0.1 / 25.4, for engineering
            // at precision 2 it is 0.12, and for sixteenths 1 / 16.
            const double increment =
                s.format == 0   ? std::pow(10.0, -precision) / CLengthFormatter::GetUnitsPerInch(s.unit)
                : s.format == 2 ? 12 / std::pow(10.0, precision)
                                : 1 / std::pow(2.0, precision);
            for (double length : lengths)
            {
                const CString text = formatter.Format(length, s.format, precision, s.unit);
                double parsed = 0;
                // Stops the test on failure, because the comparisons below need a parsed value.
                ASSERT_TRUE(formatter.Parse(text, &parsed, s.format, s.unit)) << Text(text);
                // The added 1e-9 allows for floating-point error when a length lies halfway
                // between two steps.
                EXPECT_LE(std::fabs(parsed - length), increment / 2 + 1e-9)
                    << Text(text) << " format " << s.format << " unit " << s.unit << " precision "
                    << precision;
                // A text without the marker is within the tolerance of the length (display units
                // for the decimal format, inches for the others).
                const double tolerance =
                    s.format == 0 ? 0.001 / CLengthFormatter::GetUnitsPerInch(s.unit) : 0.001;
                if (text[0] != u'~')
                {
                    EXPECT_LE(std::fabs(parsed - length), tolerance + 1e-9) << Text(text);
                }
            }
        }
    }
}

TEST_F(LengthTextTest, CommaSeparator)
{
    // In this style the child process starts the test program anew and runs this test from the
    // beginning, fixture included.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        RunWithDecimalSeparator(
            ",",
            []
            {
                // Assertion failures inside the child would not reach the parent's results, so
                // problems are gathered as text and returned to the helper.
                std::string failures;
                CLengthFormatter formatter;
                CheckText(failures, "cm", Text(formatter.Format(1, 0, 2, 3)), "2,54cm");
                CheckText(failures, "architectural", Text(formatter.Format(66.5, 1, 4, 0)), "5' 6 1/2\"");
                CheckText(failures, "engineering", Text(formatter.Format(66.5, 2, 2, 0)), "~ 5,54'");
                CheckText(failures, "trimmed", Text(formatter.FormatTrimmed(1, 0, 6, 2, true)), "25,4mm");
                CheckText(failures, "area", Text(formatter.FormatArea(216, false)), "1,5");
                // With a comma as decimal separator a list needs another one: 1,5;2 is then two
                // values, 1.5 and 2.
                if (CLengthFormatter::GetListSeparator() != u';')
                    failures += "list separator is not ';'\n";
                double values[3] = {0, 0, 0};
                if (formatter.ParseList(u"1,5;2", 3, values) != 2 || values[0] != 1.5 || values[1] != 2)
                    failures += "1,5;2 is not 1.5 and 2\n";
                double length = 0;
                if (!formatter.Parse(u"2,5m", &length, 1, 0) || std::fabs(length - 2.5 / 0.0254) > 1e-12)
                    failures += "2,5m\n";
                if (!formatter.Parse(u"1,5'", &length, 1, 0) || length != 18)
                    failures += "1,5'\n";
                return failures;
            }),
        testing::ExitedWithCode(0), "");
}
