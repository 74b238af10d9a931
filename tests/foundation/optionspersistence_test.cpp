/*
 * Checks that option values survive being written to the user defaults as text and read back. A
 * preference is found by section and name under a common prefix, and the built-in value passed
 * when reading decides the kind of the result and serves as the fallback. The tests look at both
 * sides, the stored text and the loaded value, and also at standard error, where a kind that can't
 * be stored is reported.
 */
#include "foundation/optionspersistence.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/defaults.h"
#include "tests/foundation/userdefaults_helpers.h"

using tavrel::utils::CColor;
using tavrel::utils::CTypedValue;

namespace
{

CTypedValue Byte(BYTE b)
{
    // The setter fixes the kind, so the table rows for bytes and shorts can't turn into ints.
    CTypedValue v;
    v.SetByte(b);
    return v;
}

CTypedValue Short(SHORT s)
{
    CTypedValue v;
    v.SetShort(s);
    return v;
}

// Same kind and same content (colours have no text form: their packed values are compared).
bool Same(const CTypedValue& a, const CTypedValue& b)
{
    // Kinds come first, because a short 7 and an int 7 could have the same text.
    if (a.GetType() != b.GetType())
        return false;
    CColor ca, cb;
    if (a.GetColor(ca) && b.GetColor(cb))
        return ca == cb;
    return a.AsString() == b.AsString();
}

} // namespace

using OptionsPersistenceTest = PrivateDefaultsTest;

TEST_F(OptionsPersistenceTest, EveryKindRoundTripsUnderItsSectionAndName)
{
    struct Case
    {
        const char16_t* name;
        CTypedValue saved;
        // It differs from the saved value in every row, so a read that merely returned the
        // fallback would fail.
        CTypedValue builtIn;
        const char* stored;
    };
    // The double is stored with 15 significant digits. The colour is stored as its packed value
    // read as a signed 32-bit number: 0x80332211 is 2150834705, and minus 4294967296 that gives
    // -2144132591.
    const Case cases[] = {
        {u"Byte", Byte(200), Byte(1), "200"},
        {u"Short", Short(-300), Short(1), "-300"},
        {u"Int", CTypedValue(123456), CTypedValue(1), "123456"},
        {u"Float", CTypedValue(0.25f), CTypedValue(1.0f), "0.25"},
        {u"Double", CTypedValue(1.0 / 3.0), CTypedValue(1.0), "0.333333333333333"},
        {u"Bool", CTypedValue(true), CTypedValue(false), "YES"},
        {u"Colour", CTypedValue(CColor(0x11, 0x22, 0x33, 0x80)), CTypedValue(CColor::kWhite), "-2144132591"},
        {u"String", CTypedValue(u"caf\u00e9"), CTypedValue(u"built in"), "caf\xc3\xa9"},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.name).ToUTF8());
        WriteOptionPreference(u"UnitsOptions", c.name, c.saved);
        EXPECT_EQ(Stored("Korvanta.UnitsOptions." + CString(c.name).ToUTF8()), c.stored);
        CTypedValue loaded = ReadOptionPreference(u"UnitsOptions", c.name, c.builtIn);
        EXPECT_TRUE(Same(loaded, c.saved));
    }
    // No kind of the table is reported as an assertion.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    CColor colour;
    ASSERT_TRUE(
        ReadOptionPreference(u"UnitsOptions", u"Colour", CTypedValue(CColor::kBlack)).GetColor(colour));
    // Alpha is in the top byte and red in the lowest, the reverse of the constructor's argument
    // order.
    EXPECT_EQ(colour.GetRGBA(), 0x80332211u);
}

TEST_F(OptionsPersistenceTest, ReadingConvertsToTheOptionsKind)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // The preference is plain text; the float passed as the built-in value makes the result a
    // float.
    defaults.setString("Korvanta.S.F", "0.1");
    CTypedValue f = ReadOptionPreference(u"S", u"F", CTypedValue(2.0f));
    EXPECT_EQ(f.GetType(), tavrel::utils::kVtFloat);
    EXPECT_EQ(f.AsFloat(), 0.1f);

    // Bytes and shorts keep the low bits of what is stored.
    defaults.setString("Korvanta.S.B", "300");
    EXPECT_EQ(ReadOptionPreference(u"S", u"B", Byte(0)).AsByte(), 44);
    defaults.setString("Korvanta.S.H", "70000");
    EXPECT_EQ(ReadOptionPreference(u"S", u"H", Short(0)).AsShort(), 4464);
}

TEST_F(OptionsPersistenceTest, MissingPreferencesLeaveTheBuiltInValues)
{
    const CTypedValue builtIns[] = {Byte(7),
                                    Short(-7),
                                    CTypedValue(7),
                                    CTypedValue(7.5f),
                                    CTypedValue(7.25),
                                    CTypedValue(true),
                                    CTypedValue(CColor(1, 2, 3, 4)),
                                    CTypedValue(u"seven")};
    for (const CTypedValue& builtIn : builtIns)
    {
        CTypedValue loaded = ReadOptionPreference(u"Nothing", u"Here", builtIn);
        EXPECT_TRUE(Same(loaded, builtIn)) << builtIn.GetType();
    }
    // Reading a missing preference must not store the built-in value.
    EXPECT_EQ(StoredCount(), 0u);
}

TEST_F(OptionsPersistenceTest, KindsWithoutAPreferenceFormAreReportedAndKept)
{
    CTypedValue time;
    time.SetTime(1178020800);
    // One capture covers both the write and the read, so the report proves that at least one of
    // them asserted. Nothing is stored, and the read returns the time it was given.
    testing::internal::CaptureStderr();
    WriteOptionPreference(u"S", u"T", time);
    CTypedValue loaded = ReadOptionPreference(u"S", u"T", time);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("failed assertion"), std::string::npos);
    EXPECT_EQ(StoredCount(), 0u);
    time_t t = 0;
    EXPECT_TRUE(loaded.GetTime(t));
    EXPECT_EQ(t, 1178020800);
}
