/*
 * Checks scale factors as text in both directions: formatting with a fixed number of decimals, and
 * reading one to three factors into a scale of three axes. Reading has two stages: ParseFactors
 * turns text into a count and an array, and ApplyFactors uses the count, the uniform flag and the
 * free axes to choose what is written. Parse is tested as the two together. A count of 0 means the
 * text was refused, and a refused entry leaves the scale as it was.
 */
#include "tools/scaleformatter.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/foundation/decimalseparator_helpers.h"

namespace
{

std::string Text(const CString& text)
{
    return text.ToUTF8();
}

struct Scale
{
    double x, y, z;
};

bool operator==(const Scale& a, const Scale& b)
{
    // The comparison is exact, which works here because the expected results come from parsing,
    // copying or simple products without rounding.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

std::ostream& operator<<(std::ostream& out, const Scale& s)
{
    return out << "(" << s.x << ", " << s.y << ", " << s.z << ")";
}

} // namespace

TEST(CScaleFormatter, FormatsEachFactorAtItsPrecisionAndMarksRoundedOnes)
{
    EXPECT_EQ(Text(CScaleFormatter(2).Format(1.5)), "1.50");
    EXPECT_EQ(Text(CScaleFormatter(2).Format(1.0 / 3.0)), "~ 0.33");
    EXPECT_EQ(Text(CScaleFormatter(0).Format(2.0)), "2");
    // Halves are rounded away from zero: 2.5 shows as 3 and -2.5 as -3. The mark tells that the
    // shown number is not the exact value.
    EXPECT_EQ(Text(CScaleFormatter(0).Format(2.5)), "~ 3");
    EXPECT_EQ(Text(CScaleFormatter(0).Format(-2.5)), "~ -3");
    EXPECT_EQ(Text(CScaleFormatter(1).Format(1, 2, 3)), "1.0,2.0,3.0");
    EXPECT_EQ(Text(CScaleFormatter(2).Format(0.5, -2)), "0.50,-2.00");
    // The mark belongs to the single factor: 1.04 loses its second decimal and gets one, while 2
    // is shown exactly and gets none.
    EXPECT_EQ(Text(CScaleFormatter(1).Format(1.04, 2)), "~ 1.0,2.0");
}

TEST(CScaleFormatter, ReadsOneToThreeFactors)
{
    struct Case
    {
        const char* text;
        int count;
        Scale factors;
    };
    // An empty field between factors is skipped, so "2,,3" holds two, but an empty first field
    // refuses the text, as does a fourth factor. Characters after a number are ignored, the
    // rounding mark is accepted so that formatted text can be read back, and an overflowing number
    // becomes the largest double.
    const Case cases[] = {
        {"2", 1, {2, 0, 0}},
        {"2,,3", 2, {2, 3, 0}},
        {" 1 , 2 , 3 ", 3, {1, 2, 3}},
        {"1,2,3,", 3, {1, 2, 3}},
        {"1,2,3,4", 0, {1, 2, 3}},
        {",2", 0, {0, 0, 0}},
        {"", 0, {0, 0, 0}},
        {"   ", 0, {0, 0, 0}},
        {"~ 1.5", 1, {1.5, 0, 0}},
        {"1.5x", 1, {1.5, 0, 0}},
        {"-0.5,~ 2", 2, {-0.5, 2, 0}},
        {"x", 0, {0, 0, 0}},
        {"1,x", 0, {1, 0, 0}},
        {"1e999", 1, {1.7976931348623157e308, 0, 0}},
    };
    const CScaleFormatter formatter(2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Filled with 9 so that slots without a factor prove to be set to 0: "2" has to give 2, 0,
        // 0.
        double factors[3] = {9, 9, 9};
        const int count = formatter.ParseFactors(CString(c.text), factors);
        EXPECT_EQ(count, c.count);
        // After a refusal the array's contents are not compared; the count is what decides whether
        // it may be used.
        if (count != 0)
        {
            EXPECT_EQ((Scale{factors[0], factors[1], factors[2]}), c.factors);
        }
    }
}

TEST(CScaleFormatter, WritesFactorsIntoTheFreeAxesOfASpatialScale)
{
    struct Case
    {
        const char* text;
        bool bUniform;
        int dofs;
        bool bApplied;
        Scale result; // from (1.5, 1, 1)
    };
    // The free axes are bits: 1 for x, 2 for y, 4 for z. Two factors go to the two free axes in
    // order, so 5 fills x and z. One factor replaces a single free axis, but multiplies several:
    // with 3, 1.5 and 1 become 3 and 2. With the uniform flag one factor sets all axes, and two
    // are refused.
    const Case cases[] = {
        {"2,3,4", false, 1, true, {2, 3, 4}},      {"2,3,4", true, 7, true, {2, 3, 4}},
        {"2,3", true, 3, false, {1.5, 1, 1}},      {"2,3", false, 3, true, {2, 3, 1}},
        {"2,3", false, 5, true, {2, 1, 3}},        {"2,3", false, 6, true, {1.5, 2, 3}},
        {"2,3", false, 7, false, {1.5, 1, 1}},     {"2", true, 1, true, {2, 2, 2}},
        {"2", false, 1, true, {2, 1, 1}},          {"2", false, 2, true, {1.5, 2, 1}},
        {"2", false, 4, true, {1.5, 1, 2}},        {"2", false, 3, true, {3, 2, 1}},
        {"2", false, 5, true, {3, 1, 2}},          {"2", false, 6, true, {1.5, 2, 2}},
        {"2", false, 7, true, {3, 2, 2}},          {"", false, 7, false, {1.5, 1, 1}},
        {"1,2,3,4", false, 7, false, {1.5, 1, 1}},
    };
    const CScaleFormatter formatter(2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " dofs " + std::to_string(c.dofs) +
                     (c.bUniform ? " uniform" : ""));
        double scale[3] = {1.5, 1, 1};
        EXPECT_EQ(formatter.Parse(CString(c.text), c.bUniform, true, c.dofs, scale), c.bApplied);
        EXPECT_EQ((Scale{scale[0], scale[1], scale[2]}), c.result);
    }
}

TEST(CScaleFormatter, WritesFactorsIntoAPlanarScale)
{
    struct Case
    {
        int count;
        bool bUniform;
        int dofs;
        bool bApplied;
        Scale result; // from (1.5, 1, 7)
    };
    // The third axis stays at 7 throughout. Two factors set x and y even when only x is free, and
    // a count of 3 is refused because a plane has only two axes.
    const Case cases[] = {
        {2, false, CScaleFormatter::kXFree, true, {2, 3, 7}},
        {1, true, CScaleFormatter::kXYFree, true, {2, 2, 7}},
        {1, false, CScaleFormatter::kXFree, true, {2, 1, 7}},
        {1, false, CScaleFormatter::kYFree, true, {1.5, 2, 7}},
        {1, false, CScaleFormatter::kXYFree, true, {3, 2, 7}},
        {3, false, CScaleFormatter::kXYFree, false, {1.5, 1, 7}},
        {0, false, CScaleFormatter::kXYFree, false, {1.5, 1, 7}},
    };
    const CScaleFormatter formatter(2);
    const double factors[3] = {2, 3, 4};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + " dofs " + std::to_string(c.dofs));
        double scale[3] = {1.5, 1, 7};
        // The array has three factors in every case; the count decides how many are used.
        EXPECT_EQ(formatter.ApplyFactors(factors, c.count, c.bUniform, false, c.dofs, scale), c.bApplied);
        EXPECT_EQ((Scale{scale[0], scale[1], scale[2]}), c.result);
    }
}

TEST(CScaleFormatter, DegreesOfFreedomOutsideTheScalingAreReportedAndChangeNothingUnexpected)
{
    const CScaleFormatter formatter(2);
    const double factors[3] = {2, 0, 0};

    testing::internal::CaptureStderr();
    double spatial[3] = {1, 1, 1};
    // With no free axis there is nowhere to put the factor, so the call reports, answers false and
    // leaves the scale alone.
    EXPECT_FALSE(formatter.ApplyFactors(factors, 1, false, true, 0, spatial));
    EXPECT_EQ((Scale{spatial[0], spatial[1], spatial[2]}), (Scale{1, 1, 1}));
    const std::string spatialReport = testing::internal::GetCapturedStderr();
    EXPECT_EQ(spatialReport.rfind("tools/scaleformatter:", 0), 0u) << spatialReport;
    EXPECT_NE(spatialReport.find(": failed assertion `0'\n"), std::string::npos) << spatialReport;

    // Planar with a z freedom: reported, then the planar rules still apply.
    testing::internal::CaptureStderr();
    double planar[3] = {1, 1, 1};
    // The answer is true although nothing changes: neither x nor y is free, so the factor 2
    // reaches no axis.
    EXPECT_TRUE(formatter.ApplyFactors(factors, 1, false, false, 4, planar));
    EXPECT_EQ((Scale{planar[0], planar[1], planar[2]}), (Scale{1, 1, 1}));
    const std::string planarReport = testing::internal::GetCapturedStderr();
    EXPECT_NE(planarReport.find("failed assertion `nDofs == kXFree || nDofs == kYFree || nDofs == kXYFree'"),
              std::string::npos)
        << planarReport;
}

TEST(CScaleFormatter, UsesSemicolonsWhereTheDecimalSeparatorIsAComma)
{
    // In this style the child process starts the test program anew, so the changed decimal
    // separator stays out of the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWithDecimalSeparator(
                    ",",
                    []
                    {
                        // Failures are gathered as text and returned, because an expectation
                        // failing inside the child would not be counted by the parent, which sees
                        // only the exit code and output.
                        std::string failures;
                        const CScaleFormatter formatter(1);
                        CheckText(failures, "three", Text(formatter.Format(1.5, 2, 0.25)), "1,5;2,0;~ 0,3");
                        double f[3] = {};
                        // Semicolons follow the same rule as commas: the empty field is skipped
                        // and two factors are counted.
                        if (formatter.ParseFactors(u"1,5;;2,25", f) != 2 || f[0] != 1.5 || f[1] != 2.25)
                            failures += "1,5;;2,25\n";
                        // A comma is a decimal point here, not a separator.
                        if (formatter.ParseFactors(u"1,5", f) != 1 || f[0] != 1.5)
                            failures += "1,5\n";
                        return failures;
                    }),
                testing::ExitedWithCode(0), "");
}
