/*
 * Checks how lengths and areas, held in inches and square inches, turn into text and how typed
 * text is read back. The fixture puts decimal millimetres without decimals in place before each
 * test, and a test that needs other units switches them through the same static settings. The
 * formatters are then compared with literal texts, and the last test uses a formatter inside a
 * text field to tell whether its text still stands for a given value.
 */
#include "app/common/kvrlengthformatter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/lengthformatter.h"
#include "foundation/unitsoptions.h"
#include "platform/views/textfield.h"

using tavrel::utils::CUnitsInfo;

namespace
{

// Units options of their own, current for the test and gone after it.
class LengthFormatterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The new options become current before the static setters run, so that the settings land
        // in them.
        m_pOptions = std::make_unique<CUnitsOptions>();
        m_pOptions->MakeCurrent();
        CUnitsOptions::SetSuppressUnitsDisplay(false);
        Use(CUnitsInfo::kDecimal, CUnitsInfo::kMillimeters, 0);
    }
    void TearDown() override { m_pOptions.reset(); }

    static void Use(int format, int unit, int precision)
    {
        CUnitsOptions::SetLengthFormat(format);
        CUnitsOptions::SetLengthUnit(unit);
        CUnitsOptions::SetLengthPrecision(precision);
    }

    std::unique_ptr<CUnitsOptions> m_pOptions;
};

std::string Utf8(const std::optional<platform::String>& text)
{
    // A missing text gets a marker of its own, so it can't pass for an empty string.
    return text ? text->utf8() : std::string("<nil>");
}

} // namespace

TEST_F(LengthFormatterTest, ShowsNumbersAndStringsInTheCurrentUnitsAndNothingElse)
{
    auto formatter = KvrLengthFormatter::formatter();
    EXPECT_TRUE(formatter->showApproximate());
    // 5 inches are exactly 127 mm, so no tilde; 1 inch is 25.4 mm, rounded to 25 and marked as
    // approximate.
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(5.0)), "127mm");
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(1.0)), "~ 25mm");
    // A string value counts as a number of inches, not as text in the current unit.
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(platform::String(u"1"))), "~ 25mm");
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(10)), "254mm");
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(std::any())), "<nil>");
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(std::vector<int>{1})), "<nil>");

    // The formatter made earlier must follow the switch: units are looked up when a value is
    // shown.
    Use(CUnitsInfo::kFractional, CUnitsInfo::kInches, 2);
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(1.25)), "1 1/4\"");
}

TEST_F(LengthFormatterTest, WithoutApproximateMarksAnInexactLengthLosesTheTildeAndItsSpace)
{
    auto formatter = KvrLengthFormatter::formatter();
    formatter->setShowApproximate(false);
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(1.0)), "25mm");
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(-1.0)), "-25mm");
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(10.0)), "254mm");
    formatter->setShowApproximate(true);
    // The tilde goes before the minus sign.
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(-1.0)), "~ -25mm");
}

TEST_F(LengthFormatterTest, ReadsTypedLengthsInInchesAndRefusesOthersWithTheParsingError)
{
    auto formatter = KvrLengthFormatter::formatter();
    struct Case
    {
        const char16_t* text;
        double inches;
    };
    // A bare number is in the current unit: 254 mm / 25.4 = 10 inches, and 1 1/2 is 1.5 mm. A
    // written unit wins over it: 2'6" is 24 + 6 = 30 inches.
    const Case cases[] = {{u"254", 10.0}, {u"5cm", 5.0 / 2.54}, {u"2'6\"", 30.0}, {u"1 1/2", 1.5 / 25.4}};
    for (const Case& c : cases)
    {
        platform::String error;
        const std::optional<double> value = formatter->getObjectValue(c.text, error);
        ASSERT_TRUE(value) << platform::String(c.text).utf8();
        EXPECT_NEAR(*value, c.inches, 1e-9) << platform::String(c.text).utf8();
    }
    for (const char16_t* bad : {u"abc", u"3 furlongs", u"2 yd", u"1/0"})
    {
        // A fresh string each round, so the message must come from this very call.
        platform::String error;
        EXPECT_FALSE(formatter->getObjectValue(bad, error)) << platform::String(bad).utf8();
        EXPECT_EQ(error.utf8(), "Error parsing length string");
    }
}

TEST_F(LengthFormatterTest, AreasAreShownInTheCurrentUnitAndTypedAreasAreRefused)
{
    auto formatter = KvrAreaFormatter::formatter();
    Use(CUnitsInfo::kDecimal, CUnitsInfo::kFeet, 1);
    // 288 square inches / 144 = 2 square feet.
    const std::string shown = Utf8(formatter->stringForObjectValue(288.0));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(shown.rfind("2 ", 0), 0u) << shown;
    EXPECT_EQ(platform::String::fromUTF8(shown),
              platform::String(CLengthFormatter().FormatArea(288.0, true).GetString()));
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(platform::String(u"288"))), shown);
    EXPECT_EQ(Utf8(formatter->stringForObjectValue(std::any())), "<nil>");

    for (const char16_t* text : {u"2", u"2 sq ft", u""})
    {
        platform::String error;
        EXPECT_FALSE(formatter->getObjectValue(text, error));
        EXPECT_EQ(error.utf8(), "Cannot read area strings");
    }
}

TEST_F(LengthFormatterTest, AFieldsTextChangedUnlessItsFormatterShowsTheValueSo)
{
    platform::TextField field;
    // No text, or no formatter: changed.
    EXPECT_TRUE(IsFieldTextChanged(field, 10.0));
    field.setStringValue(u"254mm");
    EXPECT_TRUE(IsFieldTextChanged(field, 10.0));

    field.setFormatter(KvrLengthFormatter::formatter());
    EXPECT_FALSE(IsFieldTextChanged(field, 10.0));
    // 11 inches are 279.4 mm, which the field's 254mm doesn't show.
    EXPECT_TRUE(IsFieldTextChanged(field, 11.0));
    EXPECT_TRUE(IsFieldTextChanged(field, -11.0));
    field.setFloatValue(11.0);
    EXPECT_EQ(field.stringValue().utf8(), "~ 279mm");
    // Rounding alone is no change: the text shown for 11.0 still matches 11.0.
    EXPECT_FALSE(IsFieldTextChanged(field, 11.0));
    field.setStringValue(platform::String());
    EXPECT_TRUE(IsFieldTextChanged(field, 11.0));
}
