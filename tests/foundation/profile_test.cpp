#include "foundation/profile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/diagnostics.h"
#include "platform/defaults.h"
#include "tests/foundation/userdefaults_helpers.h"

using ProfileTest = PrivateDefaultsTest;

TEST_F(ProfileTest, IntegersUnderTheProductSectionAndEntryKey)
{
    EXPECT_EQ(GetProfileInt(u"Undo", u"StackDepth", 100), 100);
    EXPECT_TRUE(WriteProfileInt(u"Undo", u"StackDepth", 25));
    EXPECT_EQ(Stored("Korvanta.Undo.StackDepth"), "25");
    EXPECT_EQ(GetProfileInt(u"Undo", u"StackDepth", 100), 25);
    EXPECT_TRUE(WriteProfileInt(u"Undo", u"StackDepth", -7));
    EXPECT_EQ(GetProfileInt(u"Undo", u"StackDepth", 100), -7);

    // Full stops inside names are part of the key.
    EXPECT_TRUE(WriteProfileInt(u"Tool.bars", u"Korvanta.Visible", 1));
    EXPECT_EQ(Stored("Korvanta.Tool.bars.Korvanta.Visible"), "1");
    EXPECT_EQ(GetProfileInt(u"Tool.bars", u"Korvanta.Visible", 0), 1);

    // Text that is no number reads as 0, not as the default.
    platform::UserDefaults::standard().setString("Korvanta.S.E", "abc");
    EXPECT_EQ(GetProfileInt(u"S", u"E", 9), 0);
    EXPECT_EQ(GetProfileDouble(u"S", u"E", 9.0), 0.0);

    EXPECT_FALSE(WriteProfileInt(nullptr, u"E", 1));
    EXPECT_EQ(GetProfileInt(u"S", nullptr, 4), 4);
}

TEST_F(ProfileTest, DoublesWithFifteenDigits)
{
    EXPECT_EQ(GetProfileDouble(u"S", u"D", 2.5), 2.5);
    EXPECT_TRUE(WriteProfileDouble(u"S", u"D", 0.1));
    EXPECT_EQ(Stored("Korvanta.S.D"), "0.1");
    EXPECT_EQ(GetProfileDouble(u"S", u"D", 2.5), 0.1);
    EXPECT_TRUE(WriteProfileDouble(u"S", u"D", 1.0 / 3.0));
    EXPECT_EQ(Stored("Korvanta.S.D"), "0.333333333333333");
}

TEST_F(ProfileTest, BooleansAsYesAndNo)
{
    EXPECT_TRUE(GetProfileBool(u"S", u"B", TRUE));
    EXPECT_TRUE(WriteProfileBool(u"S", u"B", TRUE));
    EXPECT_EQ(Stored("Korvanta.S.B"), "YES");
    EXPECT_TRUE(WriteProfileBool(u"S", u"B", FALSE));
    EXPECT_EQ(Stored("Korvanta.S.B"), "NO");

    struct Case
    {
        const char* text;
        BOOL value;
    };
    const Case cases[] = {{"yes", TRUE}, {"Yes", TRUE}, {"YES", TRUE}, {"no", FALSE}, {"1", TRUE},
                          {"-3", TRUE},  {"0", FALSE},  {"true", FALSE}, {"", FALSE}};
    for (const Case& c : cases)
    {
        platform::UserDefaults::standard().setString("Korvanta.S.B", c.text);
        EXPECT_EQ(GetProfileBool(u"S", u"B", !c.value), c.value) << c.text;
    }
}

TEST_F(ProfileTest, StringsAsTheyAre)
{
    EXPECT_EQ(GetProfileString(u"S", u"T", u"default"), CString(u"default"));
    EXPECT_EQ(GetProfileString(u"S", u"T", nullptr), CString());
    EXPECT_TRUE(WriteProfileString(u"S", u"T", u"caf\u00e9 = x"));
    EXPECT_EQ(Stored("Korvanta.S.T"), "caf\xc3\xa9 = x");
    EXPECT_EQ(GetProfileString(u"S", u"T", u"default"), CString(u"caf\u00e9 = x"));
    EXPECT_TRUE(WriteProfileString(u"S", u"T", u""));
    EXPECT_EQ(GetProfileString(u"S", u"T", u"default"), CString());
}

TEST_F(ProfileTest, IntegersBeyondThirtyTwoBitsSaturate)
{
    platform::UserDefaults::standard().setString("Korvanta.S.I", "99999999999");
    EXPECT_EQ(GetProfileInt(u"S", u"I", 0), 2147483647);
    platform::UserDefaults::standard().setString("Korvanta.S.I", "-99999999999");
    EXPECT_EQ(GetProfileInt(u"S", u"I", 0), -2147483647 - 1);
}

// A file stands where the store's folder should be: reads give their defaults, writes fail, and the
// integer calls say why.
TEST_F(ProfileTest, AnUnreachableStoreGivesDefaultsAndTakesNothing)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    ASSERT_TRUE(defaults.isReachable());
    EXPECT_TRUE(WriteProfileInt(u"S", u"I", 5));
    std::ofstream(m_dir / "blocked") << "not a folder";
    defaults.setFile(m_dir / "blocked" / "Korvanta" / "defaults.conf");
    EXPECT_FALSE(defaults.isReachable());

    // The reason goes to the diagnostics log, which is silent unless switched on.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GetProfileInt(u"S", u"I", 9), 9);
    EXPECT_FALSE(WriteProfileInt(u"S", u"I", 6));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const bool bDiagnostics = SetDiagnosticsEnabled(true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GetProfileInt(u"S", u"I", 9), 9);
    EXPECT_FALSE(WriteProfileInt(u"S", u"I", 6));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "User defaults not found\nUser defaults not found\n");
    SetDiagnosticsEnabled(bDiagnostics);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteProfileBool(u"S", u"B", TRUE));
    EXPECT_FALSE(WriteProfileDouble(u"S", u"D", 1.0));
    EXPECT_FALSE(WriteProfileString(u"S", u"T", u"x"));
    EXPECT_TRUE(GetProfileBool(u"S", u"B", TRUE));
    EXPECT_EQ(GetProfileDouble(u"S", u"D", 2.5), 2.5);
    EXPECT_EQ(GetProfileString(u"S", u"T", u"d"), CString(u"d"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // The store in its own folder again: the earlier value is still there.
    defaults.setFile(m_dir / "defaults.conf");
    EXPECT_EQ(GetProfileInt(u"S", u"I", 9), 5);
}
