/*
 * Checks the typed calls for saved settings, both the profile functions and PreferenceStore,
 * against the text that lands in the defaults store. A typical test writes through the call it
 * examines, looks at the raw text with Stored, then reads the value back. Where parsing is the
 * point, raw text is put in with platform::UserDefaults::standard().setString instead. The store's
 * file and the key prefix are shared by the whole process, so tests that change them put them
 * back.
 */
#include "foundation/profile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/diagnostics.h"
#include "platform/base/defaults.h"
#include "tests/foundation/userdefaults_helpers.h"

using ProfileTest = PrivateDefaultsTest;

TEST_F(ProfileTest, IntegersUnderTheProductSectionAndEntryKey)
{
    // Nothing is stored yet, so the default of 100 comes back. The same default in the later reads
    // shows that 25 and -7 come from the store.
    EXPECT_EQ(GetProfileInt(u"Undo", u"StackDepth", 100), 100);
    EXPECT_TRUE(WriteProfileInt(u"Undo", u"StackDepth", 25));
    EXPECT_EQ(Stored("Korvanta.Undo.StackDepth"), "25");
    EXPECT_EQ(GetProfileInt(u"Undo", u"StackDepth", 100), 25);
    EXPECT_TRUE(WriteProfileInt(u"Undo", u"StackDepth", -7));
    EXPECT_EQ(GetProfileInt(u"Undo", u"StackDepth", 100), -7);

    // Full stops inside names are part of the key.
    EXPECT_TRUE(WriteProfileInt(u"Tool.bars", u"Korvanta.Visible", 1));
    // Section and entry are joined without escaping, and an entry that itself starts with the
    // product name still gets the product in front.
    EXPECT_EQ(Stored("Korvanta.Tool.bars.Korvanta.Visible"), "1");
    EXPECT_EQ(GetProfileInt(u"Tool.bars", u"Korvanta.Visible", 0), 1);

    // Text that is no number reads as 0, not as the default.
    platform::UserDefaults::standard().setString("Korvanta.S.E", "abc");
    // The defaults of 9 differ from 0, so a reader that fell back to them would fail here.
    EXPECT_EQ(GetProfileInt(u"S", u"E", 9), 0);
    EXPECT_EQ(GetProfileDouble(u"S", u"E", 9.0), 0.0);

    // A null section or entry gives no key: the write reports failure and the read hands back its
    // default, here 4.
    EXPECT_FALSE(WriteProfileInt(nullptr, u"E", 1));
    EXPECT_EQ(GetProfileInt(u"S", nullptr, 4), 4);
}

TEST_F(ProfileTest, DoublesWithFifteenDigits)
{
    EXPECT_EQ(GetProfileDouble(u"S", u"D", 2.5), 2.5);
    EXPECT_TRUE(WriteProfileDouble(u"S", u"D", 0.1));
    // 0.1 has no exact binary form, yet fifteen digits shorten it to "0.1", which parses back to
    // the same double.
    EXPECT_EQ(Stored("Korvanta.S.D"), "0.1");
    EXPECT_EQ(GetProfileDouble(u"S", u"D", 2.5), 0.1);
    EXPECT_TRUE(WriteProfileDouble(u"S", u"D", 1.0 / 3.0));
    // One third does lose digits: the text holds fifteen 3s, so reading it back would not give
    // exactly 1.0 / 3.0.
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
    // "yes" in these three spellings and numbers other than 0 count as TRUE. "true" is not a
    // recognised word, so it gives FALSE like "no".
    const Case cases[] = {{"yes", TRUE}, {"Yes", TRUE}, {"YES", TRUE},   {"no", FALSE}, {"1", TRUE},
                          {"-3", TRUE},  {"0", FALSE},  {"true", FALSE}, {"", FALSE}};
    for (const Case& c : cases)
    {
        platform::UserDefaults::standard().setString("Korvanta.S.B", c.text);
        // The default passed is the opposite of the expected value, so a fallback cannot pass for
        // a parsed result. For the empty text this shows that a stored empty value is not treated
        // as a missing one.
        EXPECT_EQ(GetProfileBool(u"S", u"B", !c.value), c.value) << c.text;
    }
}

TEST_F(ProfileTest, StringsAsTheyAre)
{
    EXPECT_EQ(GetProfileString(u"S", u"T", u"default"), CString(u"default"));
    // A null default is allowed and reads as an empty string.
    EXPECT_EQ(GetProfileString(u"S", u"T", nullptr), CString());
    EXPECT_TRUE(WriteProfileString(u"S", u"T", u"caf\u00e9 = x"));
    // The stored text is UTF-8, so U+00E9 becomes the bytes C3 A9, while the spaces and the equals
    // sign of the value stay as they are.
    EXPECT_EQ(Stored("Korvanta.S.T"), "caf\xc3\xa9 = x");
    EXPECT_EQ(GetProfileString(u"S", u"T", u"default"), CString(u"caf\u00e9 = x"));
    EXPECT_TRUE(WriteProfileString(u"S", u"T", u""));
    // Stored empty text is a value of its own, so the default is not used.
    EXPECT_EQ(GetProfileString(u"S", u"T", u"default"), CString());
}

TEST_F(ProfileTest, IntegersBeyondThirtyTwoBitsSaturate)
{
    platform::UserDefaults::standard().setString("Korvanta.S.I", "99999999999");
    // 99999999999 lies above the largest 32-bit integer and is clamped to it instead of wrapping
    // to an unrelated number.
    EXPECT_EQ(GetProfileInt(u"S", u"I", 0), 2147483647);
    platform::UserDefaults::standard().setString("Korvanta.S.I", "-99999999999");
    // The lowest int is spelled as a subtraction because 2147483648 does not fit an int, so a
    // negated literal would have a wider type.
    EXPECT_EQ(GetProfileInt(u"S", u"I", 0), -2147483647 - 1);
}

// A file stands where the store's folder should be: reads give their defaults, writes fail, and the
// integer calls say why.
TEST_F(ProfileTest, AnUnreachableStoreGivesDefaultsAndTakesNothing)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Stops the test at once if the store does not work to begin with, since the failures below
    // would then prove nothing.
    ASSERT_TRUE(defaults.isReachable());
    // This 5 goes into the good file and is looked for again at the end, after the detour.
    EXPECT_TRUE(WriteProfileInt(u"S", u"I", 5));
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // store is pointed at a path below it. A regular file can hold no folder, so that path cannot
    // be made.
    std::ofstream(m_dir / "blocked") << "not a folder";
    defaults.setFile(m_dir / "blocked" / "Korvanta" / "defaults.conf");
    EXPECT_FALSE(defaults.isReachable());

    // The reason goes to the diagnostics log, which is silent unless switched on.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GetProfileInt(u"S", u"I", 9), 9);
    EXPECT_FALSE(WriteProfileInt(u"S", u"I", 6));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The switch outlives this test, so the value returned here is kept and handed back once the
    // messages are checked.
    const bool bDiagnostics = SetDiagnosticsEnabled(true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GetProfileInt(u"S", u"I", 9), 9);
    EXPECT_FALSE(WriteProfileInt(u"S", u"I", 6));
    // Two lines: one for the failed read and one for the failed write.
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
    // The answer is 5 and not 6, so the failed writes neither reached this file nor waited to be
    // stored later.
    EXPECT_EQ(GetProfileInt(u"S", u"I", 9), 5);
}

// The store of its own: keys "<section>.<entry>", with the prefix in front once one is set.
class PreferenceStoreTest : public PrivateDefaultsTest
{
protected:
    void TearDown() override
    {
        // The prefix is static and would otherwise carry over into the next test, where keys such
        // as "S.D" are expected without it.
        PreferenceStore::SetKeyPrefix(nullptr);
        PrivateDefaultsTest::TearDown();
    }
};

TEST_F(PreferenceStoreTest, KeysTakeThePrefixOnceSet)
{
    // A std::u16string cannot be built from null, so this also requires the unset prefix to be an
    // empty text.
    EXPECT_EQ(std::u16string(PreferenceStore::GetKeyPrefix()), u"");
    EXPECT_FALSE(PreferenceStore::HasValue(u"Undo", u"Logging"));
    EXPECT_EQ(PreferenceStore::GetInt(u"Undo", u"Logging", 7), 7);
    EXPECT_TRUE(PreferenceStore::SetInt(u"Undo", u"Logging", 1));
    EXPECT_EQ(Stored("Undo.Logging"), "1");
    EXPECT_TRUE(PreferenceStore::HasValue(u"Undo", u"Logging"));

    PreferenceStore::SetKeyPrefix(u"Korvanta");
    EXPECT_EQ(std::u16string(PreferenceStore::GetKeyPrefix()), u"Korvanta");
    // With the prefix set the lookup goes to "Korvanta.Undo.Logging" and does not fall back to the
    // value stored under "Undo.Logging".
    EXPECT_FALSE(PreferenceStore::HasValue(u"Undo", u"Logging"));
    EXPECT_TRUE(PreferenceStore::SetInt(u"Undo", u"Logging", 2));
    EXPECT_EQ(Stored("Korvanta.Undo.Logging"), "2");
    // The profile functions share the key form with this prefix.
    EXPECT_EQ(GetProfileInt(u"Undo", u"Logging", 0), 2);
    PreferenceStore::SetKeyPrefix(nullptr);
    // The answer is 1 and not 2: the two keys exist side by side, and clearing the prefix uncovers
    // the earlier one.
    EXPECT_EQ(PreferenceStore::GetInt(u"Undo", u"Logging", 7), 1);

    EXPECT_FALSE(PreferenceStore::SetInt(nullptr, u"Logging", 1));
    EXPECT_EQ(PreferenceStore::GetInt(u"Undo", nullptr, 3), 3);
}

// Names go to 8-bit text in a buffer sized for it: long names and names with accented letters make
// whole keys, and a name with a character beyond 8 bits makes none.
TEST_F(PreferenceStoreTest, NamesBecomeEightBitText)
{
    struct Case
    {
        const char16_t* section;
        const char16_t* entry;
        const char* key; // null: no key
    };
    // Must outlive the table below, whose rows hold bare pointers into it.
    const std::u16string longName(300, u'x');
    // Characters up to U+00FF are accepted in names but written to the key as UTF-8, so U+00E9
    // takes two bytes. The first key is split after \x9c because a hex escape runs on through hex
    // digits and would swallow the "be" of "bersicht".
    const Case cases[] = {
        {u"Caf\u00e9", u"\u00dcbersicht",
         "Caf\xc3\xa9.\xc3\x9c"
         "bersicht"},
        {longName.c_str(), u"e", nullptr}, // checked below
        {u"Tool.bars", u"Visible", "Tool.bars.Visible"},
        {u"\u6587\u5b57", u"e", nullptr},
        {u"s", u"\u20ac", nullptr},
        {u"", u"", "."},
    };
    for (const Case& c : cases)
    {
        std::optional<std::string> key = PreferenceStore::MakeKey(ustring(), c.section, c.entry);
        // Compares the pointers, not the text, which works because the row holds the very pointer
        // of the unchanged string. This test must come first, since the row's null key would
        // otherwise be taken to mean that no key is expected.
        if (c.section == longName.c_str())
            EXPECT_EQ(key, std::string(300, 'x') + ".e");
        else if (c.key == nullptr)
            EXPECT_FALSE(key.has_value()) << *key;
        else
            EXPECT_EQ(key, std::string(c.key));
    }

    // The 8-bit limit holds for names, not for values: U+6587 is stored here as its three UTF-8
    // bytes, but is refused as a section name below.
    EXPECT_TRUE(PreferenceStore::SetString(u"Caf\u00e9", u"Name", u"\u6587"));
    EXPECT_EQ(Stored("Caf\xc3\xa9.Name"), "\xe6\x96\x87");
    EXPECT_EQ(PreferenceStore::GetString(u"Caf\u00e9", u"Name", nullptr), ustring(u"\u6587"));
    // Without a key nothing is written and the default is read.
    const size_t count = StoredCount();
    EXPECT_FALSE(PreferenceStore::SetString(u"\u6587", u"Name", u"x"));
    EXPECT_FALSE(PreferenceStore::SetBool(u"\u6587", u"B", TRUE));
    // Counting the entries also catches a write that landed under some unexpected key.
    EXPECT_EQ(StoredCount(), count);
    EXPECT_EQ(PreferenceStore::GetString(u"\u6587", u"Name", u"d"), ustring(u"d"));
    EXPECT_EQ(PreferenceStore::GetString(u"\u6587", u"Name", nullptr), ustring());
}

TEST_F(PreferenceStoreTest, ValuesAsTheProfileStoresThem)
{
    EXPECT_TRUE(PreferenceStore::SetDouble(u"S", u"D", 1.0 / 3.0));
    EXPECT_EQ(Stored("S.D"), "0.333333333333333");
    // Compared with the fifteen-digit number, because the digits beyond it were dropped on
    // writing.
    EXPECT_EQ(PreferenceStore::GetDouble(u"S", u"D", 0.0), 0.333333333333333);
    EXPECT_EQ(PreferenceStore::GetDouble(u"S", u"None", 2.5), 2.5);
    EXPECT_TRUE(PreferenceStore::SetBool(u"S", u"B", TRUE));
    EXPECT_EQ(Stored("S.B"), "YES");
    EXPECT_TRUE(PreferenceStore::SetBool(u"S", u"B", FALSE));
    EXPECT_EQ(Stored("S.B"), "NO");
    EXPECT_TRUE(PreferenceStore::SetString(u"S", u"T", u""));
    EXPECT_EQ(PreferenceStore::GetString(u"S", u"T", u"d"), ustring());

    struct Case
    {
        const char* text;
        BOOL value;
    };
    const Case cases[] = {{"yes", TRUE}, {"Yes", TRUE}, {"YES", TRUE},   {"no", FALSE}, {"1", TRUE},
                          {"-3", TRUE},  {"0", FALSE},  {"true", FALSE}, {"", FALSE},   {"abc", FALSE}};
    for (const Case& c : cases)
    {
        platform::UserDefaults::standard().setString("S.B", c.text);
        EXPECT_EQ(PreferenceStore::GetBool(u"S", u"B", !c.value), c.value) << c.text;
    }
    platform::UserDefaults::standard().setString("S.I", "abc");
    EXPECT_EQ(PreferenceStore::GetInt(u"S", u"I", 9), 0);
}

TEST_F(PreferenceStoreTest, AnUnreachableStoreGivesDefaults)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    EXPECT_TRUE(PreferenceStore::SetInt(u"S", u"I", 5));
    std::ofstream(m_dir / "blocked") << "not a folder";
    defaults.setFile(m_dir / "blocked" / "Korvanta" / "defaults.conf");
    const bool bDiagnostics = SetDiagnosticsEnabled(true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PreferenceStore::GetInt(u"S", u"I", 9), 9);
    EXPECT_FALSE(PreferenceStore::SetInt(u"S", u"I", 6));
    EXPECT_FALSE(PreferenceStore::SetDouble(u"S", u"D", 1.0));
    EXPECT_FALSE(PreferenceStore::HasValue(u"S", u"I"));
    // Four calls meet the blocked store but two lines are expected, so a failing call does not
    // necessarily report itself.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "User defaults not found\nUser defaults not found\n");
    SetDiagnosticsEnabled(bDiagnostics);
    defaults.setFile(m_dir / "defaults.conf");
    EXPECT_EQ(PreferenceStore::GetInt(u"S", u"I", 9), 5);
}
