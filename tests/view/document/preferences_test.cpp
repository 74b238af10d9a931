/*
 * Drives the Preferences settings through a defaults store kept in a file. A test writes text
 * under the settings' keys, calls Load, and compares the getters with the units options, the
 * model's validity switches and the shadow mode that Load also feeds. Other tests go the opposite
 * way and read back the text that Save or a setter leaves in the store. Stored text and values in
 * memory are separate, so the order of Store, Load and Save decides what a check proves. A further
 * input, the regional data file, supplies location and length defaults.
 */
#include "view/document/preferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

#include "foundation/diagnostics.h"
#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "foundation/unitsoptions.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/root/korvantamodel.h"
#include "model/root/locationdefaults.h"
#include "platform/base/defaults.h"
#include "view/document/datfile.h"

namespace fs = std::filesystem;

namespace
{

// The Text overloads give a value the form it has in the store. The macro in TearDown picks one by
// the setting's declared type, so a setting of a new type needs an overload here.
std::string Text(bool value)
{
    return value ? "YES" : "NO";
}
std::string Text(int value)
{
    return std::to_string(value);
}
std::string Text(double value)
{
    char buffer[64];
    // Seventeen significant digits bring a double back exactly, which the equality checks on
    // restored values such as 0.1667 rely on. The longest result, with sign and exponent, is about
    // 24 characters, well within the buffer.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}
std::string Text(const CString& value)
{
    return value.ToUTF8();
}

// Key("Preferences", "MaxUndo") gives "Korvanta.Preferences.MaxUndo", the full name under which
// the store holds the setting.
std::string Key(const char* section, const char* key)
{
    return std::string("Korvanta.") + section + "." + key;
}

// The five level-of-detail settings live in a section of their own. A name sorted into the wrong
// section would have its compiled value written in TearDown under a key that its setting does not
// use.
const char* SectionOf(const std::string& key)
{
    for (const char* lod : {"MaxDrawTime", "RequiredToolLOD", "RequiredCameraLOD", "FullDetailRenderDelayMin",
                            "FullDetailRenderDelayMax"})
    {
        // The left side is a std::string, so this compares the text and not the pointers.
        if (key == lod)
            return "LODPreferences";
    }
    return "Preferences";
}

// The preferences and units defaults are process-wide and write through: every test gets a store of
// its own and, afterwards, the compiled values back (loaded from a store holding them), the built-in
// units defaults and no data files.
class PreferencesTest : public ::testing::Test
{
protected:
    // Some tests call TearDown and SetUp themselves to start afresh midway, so the pair must work
    // repeatedly: each SetUp saves the surroundings again before it redirects them.
    void SetUp() override
    {
        // The process id and the test name keep test programs running at the same time out of each
        // other's folders. Within one test the name stays the same, so a second SetUp makes the
        // same folder again.
        m_dir = fs::temp_directory_path() / ("kv_preferences_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_savedStore = Defaults().file();
        const char* data = std::getenv("XDG_DATA_HOME");
        // An empty text stands for a variable that was not set. TearDown then removes the
        // variable, which means the same to readers of the XDG folders as an empty one.
        m_savedData = data ? data : "";
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        // Comes after the variable has changed, so that the data file is looked for under the new
        // folder.
        ResetAppDataFile();
        Defaults().setFile(m_dir / "defaults.conf");
    }

    // The order matters: the compiled values are loaded and the units reset while a scratch store
    // is in place, then the former store and environment return, and the folder goes last.
    void TearDown() override
    {
        CNotificationSuspender quiet;
        // Compiled values through Load, from a store that holds every one of them.
        {
            // The inner block closes the stream, and so writes out its buffer, before the store is
            // pointed at the file.
            std::ofstream compiled(m_dir / "compiled.conf");
// KV_PREFERENCES applies this macro to its settings, each giving one "key=value" line. An int
// setting MaxUndo of 100 becomes "Korvanta.Preferences.MaxUndo=100", while MaxDrawTime goes under
// LODPreferences.
#define KV_STORE_COMPILED(Type, Name, Default)                                                               \
    compiled << Key(SectionOf(#Name), #Name) << "=" << Text(Type(Default)) << "\n";
            KV_PREFERENCES(KV_STORE_COMPILED)
#undef KV_STORE_COMPILED
            compiled << Key("Preferences", "AlwaysFixValidityErrors") << "=NO\n";
        }
        Defaults().setFile(m_dir / "compiled.conf");
        LoadCapturingOutput();
        // Load does not read this setting back, so it is emptied by hand. The setter writes
        // through, so it has to run before the former store is put back.
        Preferences::SetExportInitialDirectory(CString());
        CKorvantaModel::s_bSuspendValidityChecks = true;
        gInterferenceDetectionEnabled = false;
        // The units options are held outside Preferences and need their own reset. Format 1, unit
        // 0, precision 4 and snap 0.0625 are what the regional tests expect wherever the data file
        // is silent.
        CUnitsOptions::SetLengthFormat(1);
        CUnitsOptions::SetLengthUnit(0);
        CUnitsOptions::SetLengthPrecision(4);
        CUnitsOptions::SetLengthSnapEnabled(true);
        CUnitsOptions::SetLengthSnapLength(0.0625);
        CUnitsOptions::SetAnglePrecision(1);
        CUnitsOptions::SetAngleSnapEnabled(true);
        CUnitsOptions::SetSnapAngle(15.0);
        // Follows the setters, so that the defaults stored are the values just set and not those a
        // test left behind.
        CUnitsOptions::StoreDefaults();
        DefaultLocationCountry().Empty();
        DefaultLocationCity().Empty();
        g_defaultLongitude = -105.283;
        g_defaultLatitude = 40.017;
        g_defaultTimeZone = -7.0;

        // From here on writes reach the store that was in use before the test, so no setting may
        // be changed below this line.
        Defaults().setFile(m_savedStore);
        if (m_savedData.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", m_savedData.c_str(), 1);
        ResetAppDataFile();
        fs::remove_all(m_dir);
    }

    static platform::UserDefaults& Defaults()
    {
        return platform::UserDefaults::standard();
    }
    // Reaches the "Preferences" section only; the level-of-detail settings cannot be stored
    // through it.
    static void Store(const char* key, const std::string& text)
    {
        Defaults().setString(Key("Preferences", key), text);
    }
    // An absent key gives nullopt, which differs from a key holding the empty text. Tests use this
    // to tell "not written" from "written as empty".
    static std::optional<std::string> Stored(const char* section, const char* key)
    {
        return Defaults().stringForKey(Key(section, key));
    }
    // The application data file of the support search, in the user's support folder.
    void WriteDataFile(const std::string& text)
    {
        const fs::path file = m_dir / "data" / "Qelmar Korvanta 7" / "Korvanta" / "Korvanta.dat";
        // An output stream creates the file but not the folders above it.
        fs::create_directories(file.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is complete on
        // disk before the reset below.
        std::ofstream(file) << text;
        ResetAppDataFile();
    }
    // Load without the assertion lines of the absent regional texts.
    static std::string LoadCapturingOutput()
    {
        ::testing::internal::CaptureStderr();
        // GoogleTest allows one capture of stderr at a time, so a test with a capture of its own
        // has to call Preferences::Load directly, not this helper.
        Preferences::Load();
        return ::testing::internal::GetCapturedStderr();
    }

    fs::path m_dir;
    fs::path m_savedStore;
    std::string m_savedData;
    // As a member it lasts from before SetUp until after TearDown, and so covers the whole test
    // body.
    CNotificationSuspender m_quiet;
};

} // namespace

// Nothing is loaded here. Run after other tests, the values are those that the previous TearDown
// put back, so this also checks that restoring works.
TEST_F(PreferencesTest, CompiledDefaults)
{
    EXPECT_FALSE(Preferences::GetDisplayCrosshairs());
    EXPECT_EQ(Preferences::GetClickStyle(), 2);
    EXPECT_EQ(Preferences::GetAutoSaveFreq(), 5);
    EXPECT_EQ(Preferences::GetExportDWGFormat(), CString(u"AutoCAD DWG"));
    EXPECT_EQ(Preferences::GetImportDefaultId(), CString(u"com.korvanta.importers.3ds"));
    EXPECT_EQ(Preferences::GetUseFastFeedback7(), 1);
    EXPECT_EQ(Preferences::GetItemBufferMaxSize(), 800);
    EXPECT_EQ(Preferences::GetItemBufferReductionTarget(), 0.5);
    EXPECT_EQ(Preferences::GetMaxDrawTime(), 0.1667);
    EXPECT_EQ(Preferences::GetRequiredToolLOD(), 7);
    EXPECT_EQ(Preferences::GetRequiredCameraLOD(), 3);
    EXPECT_EQ(Preferences::GetFullDetailRenderDelayMax(), 5.0);
    EXPECT_EQ(Preferences::GetDefaultComponentsFolder(), CString(u"Components"));
}

TEST_F(PreferencesTest, BooleansAndNumbersAsStored)
{
    struct Case
    {
        const char* text;
        bool value;
    };
    // Text of neither form keeps the value in effect (here the "-1" before it).
    const Case cases[] = {{"yes", true}, {"No", false}, {"2", true},    {"-1", true},
                          {"abc", true}, {"NO", false}, {"true", true}, {"maybe", true}};
    // The rows share one store and build on each other, so their order counts. "true" follows "NO"
    // and must really be read to give true, while "maybe" follows "true" and merely keeps it.
    for (const Case& c : cases)
    {
        Store("AutoSave", c.text);
        Store("DisplayTabs", c.text);
        LoadCapturingOutput();
        EXPECT_EQ(Preferences::GetAutoSave(), c.value) << c.text;
        EXPECT_EQ(Preferences::GetDisplayTabs(), c.value) << c.text;
    }
}

// A value of the wrong form (not a number, a number beyond its type, "maybe" for YES or NO) keeps the
// default, is said once however often the settings are read, and is not written over the user's text
// until the setting itself changes. The autosave interval is held to what its timer can count.
TEST_F(PreferencesTest, ValuesOfTheWrongFormKeepTheirDefaultsAndStayAsTheyAre)
{
    struct Case
    {
        const char* key;
        const char* text;
        // A function, because the getters return different types and must be asked after the Load
        // of their own row. Text brings the answers to one form for comparison.
        std::function<std::string()> value; // the value in effect, as text
        std::string expected;
        bool bSaid;
    };
    // Settings differ in how they treat a number that is too large: WheelStyle falls back to its
    // default 0, but AutoSaveFreq goes to the nearer end of 1 to 35791. Thus twenty nines give
    // 35791, "-3" and "0" give 1, and "often", being no number, gives the default 5. Blanks around
    // a good number are accepted without a message.
    const Case cases[] = {
        {"SaveBackup", "maybe", [] { return Text(Preferences::GetSaveBackup()); }, "YES", true},
        {"MaxUndo", "abc", [] { return Text(Preferences::GetMaxUndo()); }, "100", true},
        {"WheelStyle", "99999999999", [] { return Text(Preferences::GetWheelStyle()); }, "0", true},
        {"ItemBufferReductionTarget", "0.25 and more",
         [] { return Text(Preferences::GetItemBufferReductionTarget()); }, Text(0.5), true},
        {"AutoSaveFreq", "99999999999999999999", [] { return Text(Preferences::GetAutoSaveFreq()); }, "35791",
         true},
        {"AutoSaveFreq", "-3", [] { return Text(Preferences::GetAutoSaveFreq()); }, "1", true},
        {"AutoSaveFreq", "0", [] { return Text(Preferences::GetAutoSaveFreq()); }, "1", true},
        {"AutoSaveFreq", "often", [] { return Text(Preferences::GetAutoSaveFreq()); }, "5", true},
        {"AutoSaveFreq", " 35791 ", [] { return Text(Preferences::GetAutoSaveFreq()); }, "35791", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        // Each row starts from the compiled values and an empty store. Otherwise the AutoSaveFreq
        // rows would see the interval left by the row before them.
        TearDown();
        SetUp();
        Store(c.key, c.text);
        const std::string said = LoadCapturingOutput();
        EXPECT_EQ(c.value(), c.expected);
        if (c.bSaid)
        {
            EXPECT_NE(said.find(Key("Preferences", c.key) + "=" + c.text), std::string::npos) << said;
            // The first line break is also the last character, so the output is exactly one line.
            // Empty output would pass this comparison too, since npos equals 0 - 1 in size_t; the
            // check above rules that out.
            EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        }
        else
            EXPECT_EQ(said.find(c.key), std::string::npos) << said;
        // Read again: not said again. Saved: the user's text stays (a good one is written as read).
        EXPECT_EQ(LoadCapturingOutput().find(c.key), std::string::npos);
        Preferences::Save();
        // " 35791 " comes back as "35791", since an accepted value is written from the number; a
        // refused text such as "maybe" comes back unchanged.
        EXPECT_EQ(Stored("Preferences", c.key), std::optional<std::string>(c.bSaid ? c.text : c.expected));
    }
    // A setting the user changes is written, over the text that was refused.
    TearDown();
    SetUp();
    Store("JpgExportQuality", "best");
    LoadCapturingOutput();
    EXPECT_EQ(Preferences::GetJpgExportQuality(), 100);
    Preferences::Save();
    // Save leaves "best" alone although the value in effect is 100; the setter below is what
    // replaces it.
    EXPECT_EQ(Stored("Preferences", "JpgExportQuality"), std::optional<std::string>("best"));
    Preferences::SetJpgExportQuality(80);
    EXPECT_EQ(Stored("Preferences", "JpgExportQuality"), std::optional<std::string>("80"));
}

TEST_F(PreferencesTest, LoadRules)
{
    // A stencil-shadow method outside 0..2 leaves the current one.
    struct CarmackCase
    {
        const char* text;
        int value;
    };
    // The order of the rows matters: "3" and "-1" leave the initial 0, "2" is taken, and "7" then
    // leaves that 2.
    for (const CarmackCase& c :
         {CarmackCase{"3", 0}, CarmackCase{"-1", 0}, CarmackCase{"2", 2}, CarmackCase{"7", 2}})
    {
        Store("CarmackReverse", c.text);
        LoadCapturingOutput();
        EXPECT_EQ(Preferences::GetCarmackReverse(), c.value) << c.text;
        // The shadow pass reads a global of its own, which has to follow the setting after each
        // Load, also when the stored text was refused.
        EXPECT_EQ(g_nShadowCarmackReverse, c.value) << "the shadow pass's mode, " << c.text;
    }
    g_nShadowCarmackReverse = 0;

    Store("AnglePrecision", "3");
    Store("EnableCheckValidity", "NO");
    Store("AlwaysFixValidityErrors", "YES");
    Store("LengthUnit", "2");
    Store("LengthFormat", "0");
    Store("LengthPrecision", "1");
    LoadCapturingOutput();
    // The "3" stored above does not take effect: the angle precision is still 1 after the Load.
    EXPECT_EQ(CUnitsOptions::GetAnglePrecision(), 1);
    EXPECT_FALSE(Preferences::GetEnableCheckValidity());
    // The model's switch has the opposite sense to the setting: checks not enabled means checks
    // suspended.
    EXPECT_TRUE(CKorvantaModel::s_bSuspendValidityChecks);
    EXPECT_TRUE(Preferences::GetAlwaysFixValidityErrors());
    EXPECT_FALSE(gInterferenceDetectionEnabled);
    EXPECT_EQ(CUnitsOptions::GetLengthUnit(), 2);
    EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), 1);
    // The DWG units follow the decimal unit when nothing is stored.
    EXPECT_EQ(Preferences::GetImportDwgUnits(), 2);

    // Snap texts: a length the formatter accepts, an angle as a number; others change nothing.
    Store("SnapLength", "3mm");
    Store("SnapAngle", "22.5");
    LoadCapturingOutput();
    // Lengths are held in inches, so 3mm is 3 / 25.4, about 0.1181.
    EXPECT_NEAR(CUnitsOptions::GetEffectiveSnapLength(), 3 / 25.4, 1e-12);
    EXPECT_EQ(CUnitsOptions::GetSnapAngle(), 22.5);
    // A length the formatter refuses leaves the snap length of the regional defaults, read first.
    Store("SnapLength", "not a length");
    Store("SnapAngle", "abc");
    LoadCapturingOutput();
    EXPECT_EQ(CUnitsOptions().GetValue(CString(u"LengthSnapLength")).AsDouble(), 0.0625);
    // Unlike the length, a refused angle keeps what the previous Load set, here 22.5.
    EXPECT_EQ(CUnitsOptions::GetSnapAngle(), 22.5);
}

// Old values named a page and are turned into a folder. A closing "index.kvl" or "index.tml" is
// cut off in any letter case, nine characters with no separator required, so "aindex.kvl" leaves
// "a". The old default page and the empty text both become "Components".
TEST_F(PreferencesTest, BrowserHomeMigration)
{
    struct Case
    {
        const char* stored; // null: nothing stored
        const char16_t* loaded;
    };
    const Case cases[] = {
        {nullptr, u"Components"},
        {"", u"Components"},
        {"componentsLIB.HTML", u"Components"},
        {"/home/me/parts/INDEX.KVL", u"/home/me/parts/"},
        {"/home/me/parts/index.tml", u"/home/me/parts/"},
        {"index.kvl", u""},
        {"ndex.kvl", u"ndex.kvl"}, // 8 characters are never shortened
        {"aindex.kvl", u"a"},
        {"/somewhere/else", u"/somewhere/else"},
    };
    for (const Case& c : cases)
    {
        // The rows share a store, so a null row has to remove the key. Storing "" instead would
        // test a different case, which has its own row.
        if (c.stored)
            Store("BrowserHome", c.stored);
        else
            Defaults().removeKey(Key("Preferences", "BrowserHome"));
        LoadCapturingOutput();
        EXPECT_EQ(Preferences::GetBrowserHome().ToUTF8(), CString(c.loaded).ToUTF8())
            << (c.stored ? c.stored : "(none)");
    }
    // The default folder is saved as the empty text.
    Store("BrowserHome", "COMPONENTS");
    LoadCapturingOutput();
    Preferences::Save();
    // The name matches in any letter case. Since the empty text loads as "Components", saving it
    // as empty loses nothing.
    EXPECT_EQ(Stored("Preferences", "BrowserHome"), "");
}

// Runs the settings through a full circle: text to memory by Load, memory to a second file by
// Save, a reset to the compiled values, and that file back to memory.
TEST_F(PreferencesTest, SaveThenLoadRestoresTheSet)
{
    // Values away from the compiled ones, brought in through the store.
    const std::pair<const char*, const char*> values[] = {
        {"AutoSave", "NO"},
        {"AutoSaveFreq", "12"},
        {"SaveBackup", "NO"},
        {"EnableCheckValidity", "NO"},
        {"LastUpdateCheck", "1234.5"},
        {"DisplayCrosshairs", "YES"},
        {"IntersectEdges", "NO"},
        {"ClickStyle", "1"},
        {"ContinueLineMode", "NO"},
        {"UseFastFeedback7", "0"},
        {"AAMethod", "4"},
        {"AlwaysFixValidityErrors", "YES"},
        {"UpdateDefaultOn", "NO"},
        {"UpdateDefaultColorOn", "NO"},
        {"AutoDrawingPlane", "NO"},
        {"ShowInferenceTips", "NO"},
        {"LengthSnapping", "NO"},
        {"MinSnapPixels", "6"},
        {"AngleSnapping", "NO"},
        {"SnapAngle", "7.1234567"},
        {"BrowserHome", "/parts"},
        {"DisplayTabs", "NO"},
        {"MaxUndo", "20"},
        {"VCBShowTypedInputBackground", "NO"},
        {"VCBTimoutSeconds", "9"},
        {"CheckForUpdates", "NO"},
        {"NewModelCount", "3"},
        {"LengthFormat", "0"},
        {"LengthUnit", "2"},
        {"LengthPrecision", "1"},
        {"SnapLength", "2.5mm"},
    };
    for (const auto& [key, text] : values)
        Store(key, text);
    LoadCapturingOutput();
    CUnitsOptions::SetLengthSnapEnabled(true); // so that the saved snap length is the stored one

    // Save goes to a new file, so a key found there was written by Save and is not left over from
    // the Store calls above.
    Defaults().setFile(m_dir / "saved.conf");
    Preferences::Save();
    // Every key Save writes, in the text its reader takes.
    EXPECT_EQ(Stored("Preferences", "AutoSaveFreq"), "12");
    EXPECT_EQ(Stored("Preferences", "LastUpdateCheck"), "1234.5");
    // The angle is written with six decimals, so 7.1234567 is rounded. The check after reloading
    // therefore expects 7.123457.
    EXPECT_EQ(Stored("Preferences", "SnapAngle"), "7.123457");
    EXPECT_EQ(Stored("Preferences", "BrowserHome"), "/parts");
    EXPECT_EQ(Stored("Preferences", "UseFastFeedback7"), "0");
    EXPECT_EQ(Stored("Preferences", "SnapLength"), "2.5mm");
    EXPECT_FALSE(Stored("Preferences", "EnableTransactionCV").has_value());
    // Load takes the length unit from the store, but Save does not write it.
    EXPECT_FALSE(Stored("Preferences", "LengthUnit").has_value());

    // Back to the compiled values, then the saved set loaded again.
    std::string saved;
    {
        // The text is kept in memory because TearDown deletes the folder together with the saved
        // file.
        std::ifstream in(m_dir / "saved.conf");
        saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    TearDown();
    SetUp();
    std::ofstream(m_dir / "saved.conf") << saved;
    Defaults().setFile(m_dir / "saved.conf");
    // Proves that the reset took effect. Without it the checks below could pass on values still in
    // memory from the first Load.
    ASSERT_NE(Preferences::GetAutoSaveFreq(), 12);
    LoadCapturingOutput();
    EXPECT_FALSE(Preferences::GetAutoSave());
    EXPECT_EQ(Preferences::GetAutoSaveFreq(), 12);
    EXPECT_FALSE(Preferences::GetSaveBackup());
    EXPECT_FALSE(Preferences::GetEnableCheckValidity());
    EXPECT_EQ(Preferences::GetLastUpdateCheck(), 1234.5);
    EXPECT_TRUE(Preferences::GetDisplayCrosshairs());
    EXPECT_FALSE(Preferences::GetIntersectEdges());
    EXPECT_EQ(Preferences::GetClickStyle(), 1);
    EXPECT_FALSE(Preferences::GetContinueLineMode());
    EXPECT_EQ(Preferences::GetUseFastFeedback7(), 0);
    EXPECT_EQ(Preferences::GetAAMethod(), 4);
    EXPECT_TRUE(Preferences::GetAlwaysFixValidityErrors());
    EXPECT_FALSE(Preferences::GetUpdateDefaultOn());
    EXPECT_FALSE(Preferences::GetUpdateDefaultColorOn());
    EXPECT_FALSE(Preferences::GetAutoDrawingPlane());
    EXPECT_FALSE(Preferences::GetShowInferenceTips());
    // Stored as "NO" at first, but switched on by hand before Save, so the saved set has it on.
    EXPECT_TRUE(CUnitsOptions::GetLengthSnapEnabled());
    EXPECT_EQ(Preferences::GetMinSnapPixels(), 6);
    EXPECT_FALSE(CUnitsOptions::GetAngleSnapEnabled());
    EXPECT_EQ(CUnitsOptions::GetSnapAngle(), 7.123457);
    EXPECT_EQ(Preferences::GetBrowserHome(), CString(u"/parts"));
    EXPECT_FALSE(Preferences::GetDisplayTabs());
    EXPECT_EQ(Preferences::GetMaxUndo(), 20);
    EXPECT_FALSE(Preferences::GetVCBShowTypedInputBackground());
    EXPECT_EQ(Preferences::GetVCBTimoutSeconds(), 9);
    EXPECT_FALSE(Preferences::GetCheckForUpdates());
    EXPECT_EQ(Preferences::GetNewModelCount(), 3);
    // The length text carries its unit, so it reads back whatever units are in effect.
    EXPECT_NEAR(CUnitsOptions().GetValue(CString(u"LengthSnapLength")).AsDouble(), 2.5 / 25.4, 1e-12);
}

TEST_F(PreferencesTest, SettersWriteThroughAtOnce)
{
    // The store starts empty and Save is not called in this test, so whatever text is found below
    // was put there by a setter.
    Preferences::SetWheelStyle(1);
    Preferences::SetExportDWGFormat(CString(u"R14"));
    Preferences::SetJpgExportQuality(80);
    Preferences::SetCheckForUpdates(false);
    Preferences::SetExportInitialDirectory(CString(u"/out"));
    Preferences::SetMaxDrawTime(0.25);
    Preferences::SetRequiredCameraLOD(5);
    EXPECT_EQ(Stored("Preferences", "WheelStyle"), "1");
    EXPECT_EQ(Stored("Preferences", "ExportDWGFormat"), "R14");
    EXPECT_EQ(Stored("Preferences", "JpgExportQuality"), "80");
    EXPECT_EQ(Stored("Preferences", "CheckForUpdates"), "NO");
    EXPECT_EQ(Stored("Preferences", "ExportInitialDirectory"), "/out");
    // The level-of-detail setters write to their own section, not to "Preferences".
    EXPECT_EQ(Stored("LODPreferences", "MaxDrawTime"), "0.25");
    EXPECT_EQ(Stored("LODPreferences", "RequiredCameraLOD"), "5");
    EXPECT_EQ(Preferences::GetMaxDrawTime(), 0.25);
    EXPECT_EQ(Preferences::GetRequiredCameraLOD(), 5);

    // No range check in a setter.
    Preferences::SetJpgExportQuality(-3);
    EXPECT_EQ(Preferences::GetJpgExportQuality(), -3);

    // Store-only setters write nothing.
    Preferences::SetUpdateDefaultOn(false);
    Preferences::SetNewModelCount(4);
    Preferences::IncrementNewModelCount();
    // Set to 4 and raised by one in memory; the store still has no such key.
    EXPECT_EQ(Preferences::GetNewModelCount(), 5);
    EXPECT_FALSE(Stored("Preferences", "UpdateDefaultOn").has_value());
    EXPECT_FALSE(Stored("Preferences", "NewModelCount").has_value());

    // The validity switches of the model.
    Preferences::SetEnableCheckValidity(true);
    // Enabling the check clears the suspension and disabling it sets the suspension, at once and
    // without a Load.
    EXPECT_FALSE(CKorvantaModel::s_bSuspendValidityChecks);
    Preferences::SetEnableCheckValidity(false);
    EXPECT_TRUE(CKorvantaModel::s_bSuspendValidityChecks);
    EXPECT_EQ(Stored("Preferences", "EnableCheckValidity"), "NO");
    Preferences::SetAlwaysFixValidityErrors(true);
    EXPECT_TRUE(CKorvantaModel::s_bAlwaysFixValidityErrors);
    EXPECT_EQ(Stored("Preferences", "AlwaysFixValidityErrors"), "YES");
    // "ExportInitialDirectory" is written, never read.
    Store("ExportInitialDirectory", "/elsewhere");
    LoadCapturingOutput();
    EXPECT_EQ(Preferences::GetExportInitialDirectory(), CString(u"/out"));
}

TEST_F(PreferencesTest, RegionalDefaultsFromTheDataFile)
{
    WriteDataFile(
        "DEFAULT_COUNTRY=France\nDEFAULT_CITY=Paris\nDEFAULT_LONGITUDE=2.35\nDEFAULT_LATITUDE=48.85\n"
        "DEFAULT_TIMEZONE=1\nLENGTH_FORMAT=0\nLENGTH_UNITS=4\nLENGTH_PRECISION=2\nLENGTH_SNAP=1\n");
    // Called without the capturing helper: the file supplies all nine regional texts, so there are
    // no lines about absent ones to hide.
    Preferences::Load();
    EXPECT_EQ(DefaultLocationCountry(), CString(u"France"));
    EXPECT_EQ(DefaultLocationCity(), CString(u"Paris"));
    EXPECT_EQ(g_defaultLongitude, 2.35);
    EXPECT_EQ(g_defaultLatitude, 48.85);
    EXPECT_EQ(g_defaultTimeZone, 1.0);
    EXPECT_EQ(CUnitsOptions::GetLengthFormat(), 0);
    EXPECT_EQ(CUnitsOptions::GetLengthUnit(), 4);
    EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), 2);
    // One metre of snap, in inches.
    EXPECT_DOUBLE_EQ(CUnitsOptions().GetValue(CString(u"LengthSnapLength")).AsDouble(), 39.37007874015748);
}

// Out-of-range codes are reported, then held to their range before any table is read with them.
TEST_F(PreferencesTest, OutOfRangeRegionalDefaultsAreReportedAndClamped)
{
    struct Case
    {
        const char* file;
        const char* report;
        int format, unit, precision;
        double snap;
    };
    // A code outside its range goes to the nearer end: format 7 becomes 3, unit -1 becomes 0,
    // precision 9 becomes 4. A snap of -2 becomes 0, but NaN has no nearer end and gives the
    // default 0.0625; it is caught because 0 <= NaN is false. A text missing from a row's file
    // gives the built-in default, so the last row expects format 1 again after the 0 before it.
    const Case cases[] = {
        {"LENGTH_FORMAT=7\n", "0 <= lengthFormat && lengthFormat <= 3", 3, 0, 4, 0.0625},
        {"LENGTH_UNITS=-1\nLENGTH_FORMAT=0\n", "0 <= lengthUnit && lengthUnit <= 4", 0, 0, 4, 0.0625},
        {"LENGTH_PRECISION=9\n", "0 <= lengthPrecision && lengthPrecision <= 4", 1, 0, 4, 0.0625},
        {"LENGTH_SNAP=nan\nLENGTH_UNITS=2\nLENGTH_FORMAT=0\n", "0 <= snapLength", 0, 2, 4, 0.0625},
        {"LENGTH_SNAP=-2\n", "0 <= snapLength", 1, 0, 4, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        WriteDataFile(c.file);
        const std::string output = LoadCapturingOutput();
        // Searched for and not compared whole, because the output also holds lines for the
        // regional texts that the file leaves out.
        EXPECT_NE(output.find(std::string("failed assertion `") + c.report + "'"), std::string::npos)
            << output;
        EXPECT_EQ(CUnitsOptions::GetLengthFormat(), c.format);
        EXPECT_EQ(CUnitsOptions::GetLengthUnit(), c.unit);
        EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), c.precision);
        EXPECT_DOUBLE_EQ(CUnitsOptions().GetValue(CString(u"LengthSnapLength")).AsDouble(), c.snap);
        EXPECT_TRUE(std::isfinite(CUnitsOptions::GetDisplayStep()));
    }
}

// The store cannot be had: Load changes nothing, Save keeps everything held in memory.
TEST_F(PreferencesTest, AnUnreachableStoreLosesNothing)
{
    Store("MaxUndo", "20");
    LoadCapturingOutput();
    Preferences::SetWheelStyle(1);
    // A plain file takes the place of the parent folder, so the store's path cannot be created.
    // Unlike removed permissions, this also stops a privileged user.
    std::ofstream(m_dir / "blocked") << "a file where the folder should be";
    Defaults().setFile(m_dir / "blocked" / "defaults.conf");
    ASSERT_FALSE(Defaults().isReachable());

    // The diagnostics log says why; the assertion lines of the absent regional texts share its stream.
    const bool bDiagnostics = SetDiagnosticsEnabled(true);
    ::testing::internal::CaptureStderr();
    // These three calls run against the unreachable store: a read, a full write and a setter that
    // writes through.
    Preferences::Load();
    Preferences::Save();
    Preferences::SetJpgExportQuality(50);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    SetDiagnosticsEnabled(bDiagnostics);
    EXPECT_NE(errors.find("User defaults not found\n"), std::string::npos);
    EXPECT_EQ(Preferences::GetMaxUndo(), 20);
    EXPECT_EQ(Preferences::GetWheelStyle(), 1);
    EXPECT_EQ(Preferences::GetJpgExportQuality(), 50);
    EXPECT_EQ(CUnitsOptions::GetLengthFormat(), 1);

    // The reachable store again: still the values written before.
    Defaults().setFile(m_dir / "defaults.conf");
    EXPECT_EQ(Stored("Preferences", "WheelStyle"), "1");
    // The quality of 50 was set while the store was unreachable, so it stayed in memory; returning
    // to the reachable file does not write it later.
    EXPECT_FALSE(Stored("Preferences", "JpgExportQuality").has_value());
}

TEST_F(PreferencesTest, SuspendingSceneGraphUse)
{
    ASSERT_TRUE(Preferences::GetGfxUseSceneGraphOffScreen());
    {
        // The first argument suspends on-screen use and the second off-screen use; false leaves
        // that side as it is.
        CSuspendSceneGraphUse suspend(false, true);
        EXPECT_FALSE(Preferences::GetGfxUseSceneGraphOffScreen());
        EXPECT_TRUE(Preferences::GetGfxUseSceneGraphOnScreen());
    }
    EXPECT_TRUE(Preferences::GetGfxUseSceneGraphOffScreen());

    // Off before the scope: off after it.
    Store("GfxUseSceneGraphOffScreen", "NO");
    LoadCapturingOutput();
    {
        // With off-screen use already off, the end of the scope must bring back the earlier value
        // and not simply switch both on.
        CSuspendSceneGraphUse suspend(true, true);
        EXPECT_FALSE(Preferences::GetGfxUseSceneGraphOnScreen());
    }
    EXPECT_FALSE(Preferences::GetGfxUseSceneGraphOffScreen());
    EXPECT_TRUE(Preferences::GetGfxUseSceneGraphOnScreen());

    // Also when an exception leaves the scope.
    try
    {
        // The exception is caught in this function, so the stack is unwound and the destructor
        // restores on-screen use before the check below.
        CSuspendSceneGraphUse suspend(true, false);
        throw 1;
    }
    catch (int)
    {
    }
    EXPECT_TRUE(Preferences::GetGfxUseSceneGraphOnScreen());
}
