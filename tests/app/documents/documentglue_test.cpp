/*
 * Checks that option sets travel between memory and the user's preferences, and that a GUID
 * survives being written as text and read back. The fixture registers one small option set with
 * COptionsManager and points the shared UserDefaults at a file in a directory of its own, so
 * LoadOptionsFromPreferences and SaveOptionsToPreferences work on known values. Saving leaves the
 * manager without an instance, so a set must be registered again before the next load.
 */
#include "app/documents/documentglue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <unistd.h>

#include "foundation/color.h"
#include "foundation/profile.h"
#include "model/options/optionsmanager.h"
#include "platform/base/defaults.h"

using tavrel::utils::CColor;
using tavrel::utils::CTypedValue;

namespace
{

// An option set whose keys named "model.*" stay out of the preferences.
class CPrefsOptions : public COptionsProvider
{
public:
    CPrefsOptions() { ResetToDefaults(); }
    CString GetName() const override { return CString(u"PrefsOptions"); }
    int GetCount() const override { return static_cast<int>(m_values.size()); }
    CString GetKeyAt(int index) const override
    {
        // The map keeps its keys sorted by UTF-16 unit, capitals before small letters, so index 0
        // is Colour and index 3 is model.Count. The index must lie between 0 and GetCount() - 1
        // for the iterator to be dereferenced.
        auto it = m_values.begin();
        std::advance(it, index);
        return CString(it->first.c_str());
    }
    bool SetValue(const CString& key, const CTypedValue& value) override
    {
        m_values[std::u16string(static_cast<LPCTSTR>(key))] = value;
        return true;
    }
    CTypedValue GetValue(const CString& key) const override
    {
        auto it = m_values.find(std::u16string(static_cast<LPCTSTR>(key)));
        return it != m_values.end() ? it->second : CTypedValue();
    }
    bool IsStoredInModel(const CString&) const override { return true; }
    // Find gives 0 when the key begins with the prefix and -1 when the prefix is absent, so Colour
    // is stored and model.Count is not.
    bool IsStoredInPreferences(const CString& key) const override { return key.Find(u"model.") != 0; }
    void ResetToDefaults() override
    {
        m_values.clear();
        m_values[u"Colour"] = CTypedValue(CColor(10, 20, 30, 255));
        m_values[u"Float"] = CTypedValue(0.5f);
        m_values[u"Text"] = CTypedValue(u"built in");
        m_values[u"model.Count"] = CTypedValue(3);
    }
    COptionsProvider* Clone() const override { return new CPrefsOptions(*this); }
    void Apply() override { ++s_applied; }

    std::map<std::u16string, CTypedValue> m_values;
    // Shared by all instances, clones included, and not reset between tests, so a test compares it
    // with a value read beforehand.
    static int s_applied;
};

int CPrefsOptions::s_applied = 0;

class DocumentGlueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep test processes running side by side out of each
        // other's files.
        m_dir = std::filesystem::temp_directory_path() /
                ("kv_glue_" + std::to_string(::getpid()) + "_" + info->name());
        std::filesystem::create_directories(m_dir);
        m_saved = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
        m_pOptions = new CPrefsOptions;
        COptionsManager::RegisterPrototype(m_pOptions);
    }
    void TearDown() override
    {
        COptionsManager::DeleteInstance();
        // The defaults get their former file back before the directory holding the test's own file
        // is removed.
        platform::UserDefaults::standard().setFile(m_saved);
        std::filesystem::remove_all(m_dir);
    }
    static std::optional<std::string> Stored(const std::string& key)
    {
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        defaults.setFile(defaults.file());
        return defaults.stringForKey(key);
    }

    std::filesystem::path m_dir;
    std::filesystem::path m_saved;
    // Used to look into the registered set. The fixture never deletes it, and after a save it must
    // point to a new set before it is used again.
    CPrefsOptions* m_pOptions = nullptr;
};

} // namespace

TEST_F(DocumentGlueTest, WithoutPreferencesEveryOptionKeepsItsBuiltInValue)
{
    testing::internal::CaptureStdout();
    LoadOptionsFromPreferences();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(m_pOptions->GetValue(CString(u"Colour")).AsColor(), CColor(10, 20, 30, 255));
    EXPECT_EQ(m_pOptions->GetValue(CString(u"Float")).GetType(), tavrel::utils::kVtFloat);
    EXPECT_EQ(m_pOptions->GetValue(CString(u"Float")).AsFloat(), 0.5f);
    EXPECT_EQ(m_pOptions->GetValue(CString(u"Text")).AsString(), CString(u"built in"));
}

TEST_F(DocumentGlueTest, LoadingTakesEachMarkedOptionInItsOwnKind)
{
    // Written as a double but expected back as kVtFloat, so loading has to narrow the value to
    // 0.1f to keep the option's kind.
    WriteProfileDouble(u"PrefsOptions", u"Float", 0.1);
    WriteProfileInt(u"PrefsOptions", u"Colour", static_cast<int>(CColor(1, 2, 3, 4).GetRGBA()));
    WriteProfileString(u"PrefsOptions", u"Text", u"from the user");
    WriteProfileInt(u"PrefsOptions", u"model.Count", 99);
    LoadOptionsFromPreferences();

    const CTypedValue loaded = m_pOptions->GetValue(CString(u"Float"));
    EXPECT_EQ(loaded.GetType(), tavrel::utils::kVtFloat);
    EXPECT_EQ(loaded.AsFloat(), 0.1f);
    EXPECT_EQ(m_pOptions->GetValue(CString(u"Colour")).AsColor(), CColor(1, 2, 3, 4));
    EXPECT_EQ(m_pOptions->GetValue(CString(u"Text")).AsString(), CString(u"from the user"));
    EXPECT_EQ(m_pOptions->GetValue(CString(u"model.Count")).AsInt(), 3); // not a preference
}

TEST_F(DocumentGlueTest, SavingWritesMarkedOptionsThenDropsTheOptionSets)
{
    m_pOptions->SetValue(CString(u"Text"), CTypedValue(u"saved"));
    m_pOptions->SetValue(CString(u"Colour"), CTypedValue(CColor(0x11, 0x22, 0x33, 0x80)));
    const int applied = CPrefsOptions::s_applied;
    testing::internal::CaptureStdout();
    SaveOptionsToPreferences();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(CPrefsOptions::s_applied, applied + 1);
    EXPECT_EQ(COptionsManager::GetInstance(), nullptr);
    EXPECT_EQ(Stored("Korvanta.PrefsOptions.Text"), "saved");
    // The colour is stored as a signed 32-bit number with red in the lowest byte and alpha in the
    // highest: 0x80332211 is 2150834705, which less 2^32 gives -2144132591. An alpha of 0x80 or
    // more therefore makes the text negative.
    EXPECT_EQ(Stored("Korvanta.PrefsOptions.Colour"), "-2144132591");
    // Float was not changed in this test, so saving writes values that still equal their defaults
    // too.
    EXPECT_EQ(Stored("Korvanta.PrefsOptions.Float"), "0.5");
    EXPECT_EQ(Stored("Korvanta.PrefsOptions.model.Count"), std::nullopt);

    // A new run reads back what the last one saved.
    m_pOptions = new CPrefsOptions;
    COptionsManager::RegisterPrototype(m_pOptions);
    LoadOptionsFromPreferences();
    EXPECT_EQ(m_pOptions->GetValue(CString(u"Text")).AsString(), CString(u"saved"));
    EXPECT_EQ(m_pOptions->GetValue(CString(u"Colour")).AsColor(), CColor(0x11, 0x22, 0x33, 0x80));
}

TEST(DocumentGlue, GuidTextRoundTrip)
{
    testing::internal::CaptureStdout();
    TestGuidRoundTrip();
    const std::string out = testing::internal::GetCapturedStdout();
    // The back-reference \1 demands the same GUID on the second line. regex_match covers the whole
    // output, so even a newline after OK would fail.
    const std::regex expected("guid = ([0-9a-f-]{36})\nguid2= \\1\nRead back in OK");
    EXPECT_TRUE(std::regex_match(out, expected)) << out;
}
