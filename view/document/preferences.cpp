/*
 * Holds the application's settings in function-local statics and moves them between memory, the
 * user defaults and the objects that use them, such as the units options and the model's flags.
 * Load applies the data-file defaults first and then lays the user's stored values over them, so
 * an entry that is missing leaves the earlier value. The Read and Write overloads share a map of
 * refused texts, which lets an unusable entry survive Save until its setting really changes. A
 * scoped guard at the end switches scene graph use off for a while without touching the store.
 */
#include "view/document/preferences.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "foundation/cexception.h"
#include "foundation/lengthformatter.h"
#include "foundation/pathutils.h"
#include "foundation/profile.h"
#include "foundation/tchar.h"
#include "foundation/unitsoptions.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/root/korvantamodel.h"
#include "model/root/locationdefaults.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "view/document/datfile.h"

// Off from the start: nothing in the application switches it on.
bool gInterferenceDetectionEnabled = false;

namespace
{

// Named as the source in range reports, whatever path the code is built from.
const char* const kPreferencesSource = "baseapp/preferences";
const char16_t kSection[] = u"Preferences";
const char16_t kLODSection[] = u"LODPreferences";

// The variables, made on first use so that no start-up code sees one before it exists.
#define KV_PREFERENCE_VARIABLE(Type, Key, Default)                                                           \
    Type& Var##Key()                                                                                         \
    {                                                                                                        \
        static Type value = Default;                                                                         \
        return value;                                                                                        \
    }
// Each list entry becomes an accessor that returns a reference, so VarMaxUndo() = 20 changes the
// value GetMaxUndo returns.
KV_PREFERENCES(KV_PREFERENCE_VARIABLE)
#undef KV_PREFERENCE_VARIABLE

// The longest autosave interval, in minutes, whose milliseconds the timer's int still holds.
constexpr int kMaxAutoSaveMinutes = std::numeric_limits<int>::max() / 60000;

// "Korvanta.<section>.<key>", the key of the user defaults.
std::string StoreKey(LPCTSTR section, LPCTSTR key)
{
    // MaxUndo in the Preferences section gives "Korvanta.Preferences.MaxUndo". The refusal map
    // uses the same text as its key, so equal key names in the two sections do not collide.
    return "Korvanta." + CString(section).ToUTF8() + "." + CString(key).ToUTF8();
}

// Settings whose stored text was of the wrong form, with the text of the value used instead: that
// value is not written over the user's text, which stays until the setting is changed.
std::map<std::string, std::string>& Unwritten()
{
    static std::map<std::string, std::string> keys;
    return keys;
}

// Fetches the raw text instead of a converted number, so that the readers can tell a missing entry
// from a malformed one. Unreachable defaults count as missing, which leaves the value in effect.
std::optional<std::string> StoredText(LPCTSTR section, LPCTSTR key)
{
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    if (!defaults.isReachable())
        return std::nullopt;
    return defaults.stringForKey(StoreKey(section, key));
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    // For two spaces, "12" and one space, first is 2 and the last position is 3, so two characters
    // are taken.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole decimal integer, as long as it fits in a long long.
std::optional<long long> IntegerOf(const std::string& text)
{
    const std::string trimmed = Trimmed(text);
    long long value = 0;
    const char* begin = trimmed.data();
    const char* end = trimmed.data() + trimmed.size();
    // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over here.
    if (begin != end && *begin == '+')
        ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Parsing must reach the end of the text: "12 3" stops at the inner space and is refused, as
    // are blank text and a number that overflows.
    if (begin == end || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::string TextOf(bool value)
{
    return value ? "YES" : "NO";
}
std::string TextOf(int value)
{
    return std::to_string(value);
}
// This text goes into the refusal map and is compared by Unchanged later, so both sides must use
// the same formatting.
std::string TextOf(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// Said once per setting and text: the value it keeps instead, and that the text stays as it is.
void Refuse(LPCTSTR section, LPCTSTR key, const std::string& text, const std::string& kept, const char* why)
{
    static std::set<std::string> said;
    const std::string storeKey = StoreKey(section, key);
    // Recorded before the check for a repeated message: a second load has to note the value now in
    // effect even when nothing more is logged.
    Unwritten()[storeKey] = kept;
    // The text is part of the entry, so a different bad text for the same setting is reported
    // again.
    if (!said.insert(storeKey + "=" + text).second)
        return;
    platform::logLine("The setting " + storeKey + "=" + text + " in " +
                      platform::UserDefaults::standard().file().string() + " " + why + "; " + kept +
                      " is used, and the setting is left as it is.");
}

// A usable text ends an earlier refusal, and Write then stores the setting normally again.
void Accept(LPCTSTR section, LPCTSTR key)
{
    Unwritten().erase(StoreKey(section, key));
}

// Reads with the value in effect as the default, so a missing entry leaves it; so does a value of the
// wrong form, which is said once.
void Read(LPCTSTR section, LPCTSTR key, bool& value)
{
    const std::optional<std::string> text = StoredText(section, key);
    if (!text)
        return;
    std::string word = Trimmed(*text);
    // The cast to unsigned char matters because tolower is undefined for negative values, which
    // bytes of non-ASCII text can have where char is signed.
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Words are tried before numbers. "Yes" and "TRUE" give true, "0" gives false, "2" gives true,
    // and "on" is refused with the old value kept.
    if (word == "yes" || word == "true")
        value = true;
    else if (word == "no" || word == "false")
        value = false;
    else if (const std::optional<long long> number = IntegerOf(*text))
        value = *number != 0;
    else
    {
        Refuse(section, key, *text, TextOf(value), "is neither YES nor NO");
        return;
    }
    Accept(section, key);
}
void Read(LPCTSTR section, LPCTSTR key, int& value)
{
    const std::optional<std::string> text = StoredText(section, key);
    if (!text)
        return;
    const std::optional<long long> number = IntegerOf(*text);
    // The range is checked on the long long, before the narrowing cast: 3000000000 parses but
    // exceeds 2147483647, so it is refused instead of wrapping.
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
    {
        Refuse(section, key, *text, TextOf(value), number ? "is out of range" : "is not a whole number");
        return;
    }
    value = static_cast<int>(*number);
    Accept(section, key);
}
void Read(LPCTSTR section, LPCTSTR key, double& value)
{
    const std::optional<std::string> text = StoredText(section, key);
    if (!text)
        return;
    const std::string trimmed = Trimmed(*text);
    char* end = nullptr;
    const double number = std::strtod(trimmed.c_str(), &end);
    // strtod stops at the first character it cannot use, so "0.5x" fails the end test. It also
    // accepts "inf" and "nan" and turns 1e999 into infinity; the finiteness test refuses those.
    if (trimmed.empty() || end != trimmed.c_str() + trimmed.size() || !std::isfinite(number))
    {
        Refuse(section, key, *text, TextOf(value), "is not a number");
        return;
    }
    value = number;
    Accept(section, key);
}
void Read(LPCTSTR section, LPCTSTR key, CString& value)
{
    // Any text is a valid string, so this overload neither refuses nor accepts, and the matching
    // Write has no check for unchanged text.
    value = GetProfileString(section, key, value);
}

// The autosave interval in minutes the timer can hold: at least one, at most kMaxAutoSaveMinutes.
// Any whole number is clamped into that range (said once); other text keeps the value in effect.
void ReadAutoSaveMinutes(LPCTSTR section, LPCTSTR key, int& value)
{
    const std::optional<std::string> text = StoredText(section, key);
    if (!text)
        return;
    const std::string trimmed = Trimmed(*text);
    const size_t digitsFrom = !trimmed.empty() && (trimmed[0] == '-' || trimmed[0] == '+') ? 1 : 0;
    const bool bNegative = digitsFrom == 1 && trimmed[0] == '-';
    // Digits are checked by hand because IntegerOf fails in the same way for letters and for
    // overflow. Here "99999999999999999999" still counts as a whole number and can be clamped,
    // while "5m" cannot.
    const bool bDigits = trimmed.size() > digitsFrom &&
                         trimmed.find_first_not_of("0123456789", digitsFrom) == std::string::npos;
    if (!bDigits)
    {
        Refuse(section, key, *text, TextOf(value), "is not a whole number of minutes");
        return;
    }
    const std::optional<long long> number = IntegerOf(trimmed);
    if (number && *number >= 1 && *number <= kMaxAutoSaveMinutes)
    {
        value = static_cast<int>(*number);
        Accept(section, key);
        return;
    }
    // "0" and "-5" become 1. "40000" becomes 35791, since 35791 * 60000 is 2147460000 and one
    // minute more would pass the int limit of 2147483647. When the digits overflow a long long,
    // number is empty and the sign alone chooses the end.
    value = bNegative || (number && *number < 1) ? 1 : kMaxAutoSaveMinutes;
    // The value is assigned first, so the clamped number is what gets recorded. Save then leaves
    // the user's "0" in place while 1 is in effect.
    Refuse(section, key, *text, TextOf(value), "is beyond the autosave timer's range of 1 to 35791 minutes");
}

// A setting whose stored text was refused is written only once its value has changed.
bool Unchanged(LPCTSTR section, LPCTSTR key, const std::string& text)
{
    // Suppose "abc" was refused with 100 in effect. Writing 100 finds the same text and is
    // skipped; writing 50 drops the record and goes through, and from then on 100 would be written
    // too. A setting that was not refused has no record and is written each time.
    const auto found = Unwritten().find(StoreKey(section, key));
    if (found == Unwritten().end())
        return false;
    if (found->second == text)
        return true;
    Unwritten().erase(found);
    return false;
}

void Write(LPCTSTR section, LPCTSTR key, bool value)
{
    if (!Unchanged(section, key, TextOf(value)))
        WriteProfileBool(section, key, value ? TRUE : FALSE);
}
void Write(LPCTSTR section, LPCTSTR key, int value)
{
    if (!Unchanged(section, key, TextOf(value)))
        WriteProfileInt(section, key, value);
}
void Write(LPCTSTR section, LPCTSTR key, double value)
{
    if (!Unchanged(section, key, TextOf(value)))
        WriteProfileDouble(section, key, value);
}
void Write(LPCTSTR section, LPCTSTR key, const CString& value)
{
    WriteProfileString(section, key, value);
}

// The stored key is the variable's own name turned into a UTF-16 literal, so renaming a list entry
// makes Load look for a different key and the user's old value is no longer found.
#define KV_READ(Key) Read(kSection, u"" #Key, Var##Key())
#define KV_WRITE(Key) Write(kSection, u"" #Key, Var##Key())

// The length must be the suffix's own character count, because exactly that many characters are
// cut from the right for the comparison.
bool EndsWithNoCase(const CString& text, const char16_t* suffix, int length)
{
    return text.Right(length).CompareNoCase(suffix) == 0;
}

// Older versions stored the library page or an index page; both mean the folder.
CString MigrateBrowserHome(CString home)
{
    const CString folder = Preferences::GetDefaultComponentsFolder();
    if (home.IsEmpty())
        home = folder;
    else if (home.CompareNoCase(folder + u"Lib.html") == 0)
        home = folder;
    // Both page names have nine characters, and the length test ensures that many are there to
    // cut. "/a/index.kvl" becomes "/a/", keeping the separator.
    if (home.GetLength() > 8 &&
        (EndsWithNoCase(home, u"index.tml", 9) || EndsWithNoCase(home, u"index.kvl", 9)))
        home = home.Left(home.GetLength() - 9);
    return home;
}

// Callers pass their own __LINE__, so the report points at the failed check and not at this
// helper.
void ReportRange(int line, const char* expression)
{
    AfxAssertFailedLine(kPreferencesSource, line, expression);
}

} // namespace

Preferences::~Preferences() = default;

// The getters cover the whole list, while the setters below come from three shorter ones.
// Write-through setters store at once, level-of-detail setters do so under the LODPreferences
// section, and store-only setters change memory alone, leaving any saving to the Save methods.
#define KV_PREFERENCE_GETTER(Type, Key, Default)                                                             \
    Type Preferences::Get##Key()                                                                             \
    {                                                                                                        \
        return Var##Key();                                                                                   \
    }
KV_PREFERENCES(KV_PREFERENCE_GETTER)
#undef KV_PREFERENCE_GETTER

#define KV_WRITE_THROUGH_SETTER(Type, Key)                                                                   \
    void Preferences::Set##Key(Type value)                                                                   \
    {                                                                                                        \
        Var##Key() = value;                                                                                  \
        KV_WRITE(Key);                                                                                       \
    }
KV_WRITE_THROUGH_PREFERENCES(KV_WRITE_THROUGH_SETTER)
#undef KV_WRITE_THROUGH_SETTER

#define KV_LEVEL_OF_DETAIL_SETTER(Type, Key)                                                                 \
    void Preferences::Set##Key(Type value)                                                                   \
    {                                                                                                        \
        Write(kLODSection, u"" #Key, value);                                                                 \
        Var##Key() = value;                                                                                  \
    }
KV_LEVEL_OF_DETAIL_PREFERENCES(KV_LEVEL_OF_DETAIL_SETTER)
#undef KV_LEVEL_OF_DETAIL_SETTER

#define KV_STORE_ONLY_SETTER(Type, Key)                                                                      \
    void Preferences::Set##Key(Type value)                                                                   \
    {                                                                                                        \
        Var##Key() = value;                                                                                  \
    }
KV_STORE_ONLY_PREFERENCES(KV_STORE_ONLY_SETTER)
#undef KV_STORE_ONLY_SETTER

bool Preferences::GetAlwaysFixValidityErrors()
{
    // The model's static flag is the one home of this setting. Loading and saving use the flag
    // directly as well, so there is no second copy to keep in step.
    return CKorvantaModel::s_bAlwaysFixValidityErrors;
}

void Preferences::SetAlwaysFixValidityErrors(bool value)
{
    CKorvantaModel::s_bAlwaysFixValidityErrors = value;
    Write(kSection, u"AlwaysFixValidityErrors", value);
}

// The model keeps the opposite sense, a flag that suspends checks, so both have to change
// together.
void Preferences::SetEnableCheckValidity(bool value)
{
    VarEnableCheckValidity() = value;
    KV_WRITE(EnableCheckValidity);
    CKorvantaModel::s_bSuspendValidityChecks = !value;
}

// Counts in memory; the number reaches the store when Save runs.
void Preferences::IncrementNewModelCount()
{
    ++VarNewModelCount();
}

CString Preferences::GetDefaultComponentsFolder()
{
    const ustring folder =
        tavrel::utils::CombinePath(tavrel::utils::GetAppDataFolder(), ustring(u"Components"));
    return CString(folder.c_str(), static_cast<int>(folder.size()));
}

// Takes the starting values from the data file. Load calls this before it reads the profile,
// because the units read there use the values set here as their defaults.
void Preferences::LoadValidatedDefaults()
{
    // An empty or missing entry keeps the built-in country; the city works the same way.
    const CString country = GetDatString(u"DEFAULT_COUNTRY", u"");
    if (!country.IsEmpty())
        DefaultLocationCountry() = country;
    const CString city = GetDatString(u"DEFAULT_CITY", u"");
    if (!city.IsEmpty())
        DefaultLocationCity() = city;
    // Passing the current value as the default means a missing entry changes nothing.
    g_defaultLongitude = GetDatDouble(u"DEFAULT_LONGITUDE", g_defaultLongitude);
    g_defaultLatitude = GetDatDouble(u"DEFAULT_LATITUDE", g_defaultLatitude);
    g_defaultTimeZone = GetDatDouble(u"DEFAULT_TIMEZONE", g_defaultTimeZone);

    int format = GetDatInt(u"LENGTH_FORMAT", 1);
    int unit = GetDatInt(u"LENGTH_UNITS", 0);
    int precision = GetDatInt(u"LENGTH_PRECISION", 4);
    double snap = GetDatDouble(u"LENGTH_SNAP", 0.0625);
    // Reported, then clamped: the codes index unit and format tables further on.
    if (static_cast<unsigned>(format) > 3)
    {
        ReportRange(__LINE__, "0 <= lengthFormat && lengthFormat <= 3");
        format = format < 0 ? 0 : 3;
    }
    // The cast turns a negative code into a very large one, so a single comparison catches both
    // ends: -1 is reported and becomes 0, 7 is reported and becomes 4.
    if (static_cast<unsigned>(unit) > 4)
    {
        ReportRange(__LINE__, "0 <= lengthUnit && lengthUnit <= 4");
        unit = unit < 0 ? 0 : 4;
    }
    if (static_cast<unsigned>(precision) > 4)
    {
        ReportRange(__LINE__, "0 <= lengthPrecision && lengthPrecision <= 4");
        precision = precision < 0 ? 0 : 4;
    }
    // Written as a negated comparison so that NaN, for which every ordering test is false, enters
    // the branch along with negative numbers.
    if (!(snap >= 0.0))
    {
        ReportRange(__LINE__, "0 <= snapLength");
        // Below 0 is held at 0; not a number at all takes the compiled 1/16 inch.
        snap = std::isnan(snap) ? 0.0625 * CLengthFormatter::GetUnitsPerInch(unit) : 0.0;
    }
    // The file gives the snap in its own length unit, while the units options take inches. With
    // 25.4 units to the inch, 12.7 becomes 0.5. The unit has to be clamped by now, since it
    // selects the divisor.
    snap /= CLengthFormatter::GetUnitsPerInch(unit);
    CUnitsOptions::SetLengthFormat(format);
    CUnitsOptions::SetLengthUnit(unit);
    CUnitsOptions::SetLengthPrecision(precision);
    CUnitsOptions::SetLengthSnapLength(snap);
}

// Load reads these four settings itself and does not call this method, so an option added here has
// to be added there too.
void Preferences::LoadDrawingOptions()
{
    KV_READ(DisplayCrosshairs);
    KV_READ(IntersectEdges);
    KV_READ(ClickStyle);
    KV_READ(ContinueLineMode);
}

void Preferences::SaveDrawingOptions()
{
    KV_WRITE(DisplayCrosshairs);
    KV_WRITE(IntersectEdges);
    KV_WRITE(ClickStyle);
    KV_WRITE(ContinueLineMode);
}

void Preferences::LoadDocumentOptions()
{
    KV_READ(AutoSave);
    // Goes through its own reader because the interval has a range to be clamped to, which the
    // plain int overload does not know.
    ReadAutoSaveMinutes(kSection, u"AutoSaveFreq", VarAutoSaveFreq());
    KV_READ(SaveBackup);
    KV_READ(EnableCheckValidity);
    KV_READ(EnableTransactionCV);
    Read(kSection, u"AlwaysFixValidityErrors", CKorvantaModel::s_bAlwaysFixValidityErrors);
    KV_READ(LastUpdateCheck);
}

void Preferences::SaveDocumentOptions()
{
    KV_WRITE(AutoSave);
    KV_WRITE(AutoSaveFreq);
    KV_WRITE(SaveBackup);
    KV_WRITE(EnableCheckValidity);
    Write(kSection, u"AlwaysFixValidityErrors", CKorvantaModel::s_bAlwaysFixValidityErrors);
    KV_WRITE(LastUpdateCheck);
}

void Preferences::SaveFastFeedback()
{
    KV_WRITE(UseFastFeedback7);
}

// The order matters: data-file defaults come first, the document options precede the model's
// validity flag, and the units are in place before the import unit is chosen.
void Preferences::Load()
{
    LoadValidatedDefaults();

    KV_READ(AAMethod);
    KV_READ(UpdateDefaultOn);
    KV_READ(UpdateDefaultColorOn);
    KV_READ(DisplayCrosshairs);
    KV_READ(IntersectEdges);
    KV_READ(AutoDrawingPlane);
    KV_READ(ShowInferenceTips);
    KV_READ(ClickStyle);
    KV_READ(ContinueLineMode);

    LoadDocumentOptions();
    // Reset on each load and not read from the store.
    gInterferenceDetectionEnabled = false;

    // Read with an empty default, not the value in effect, because empty stands for the default
    // components folder. Save writes it that way.
    VarBrowserHome() = MigrateBrowserHome(GetProfileString(kSection, u"BrowserHome", u""));

    KV_READ(WheelStyle);
    KV_READ(ExportEdges);
    KV_READ(ExportFaces);
    KV_READ(ExportConstrLines);
    KV_READ(Export3DDefaultIndex);
    KV_READ(ExportDWGFormat);
    KV_READ(ExportRasterFormat);
    KV_READ(EpxExportEdges);
    KV_READ(EpxExportTextures);
    KV_READ(ImportDefaultId);
    KV_READ(ImportInitialDirectory);
    KV_READ(ImportImageAsType);
    KV_READ(EpxExportUseVPSize);
    KV_READ(EpxExportWidth);
    KV_READ(EpxExportHeight);
    KV_READ(EpxExportGenGroundPlane);
    KV_READ(ImageExportUseAA);
    KV_READ(JpgExportQuality);

    // LoadDocumentOptions has just read the setting into its variable; the model's inverted flag
    // follows it here.
    CKorvantaModel::s_bSuspendValidityChecks = !VarEnableCheckValidity();

    KV_READ(ItemBufferMaxSize);
    KV_READ(ItemBufferReductionTarget);
    KV_READ(ItemBufferCheckPad);
    KV_READ(ItemBufferTestInterval);
    KV_READ(ItemBufferTestIntervalSlow);
    KV_READ(NewModelCount);

    // Units and snapping live in the units options.
    CUnitsOptions::SetLengthUnit(GetProfileInt(kSection, u"LengthUnit", CUnitsOptions::GetLengthUnit()));
    CUnitsOptions::SetLengthFormat(
        GetProfileInt(kSection, u"LengthFormat", CUnitsOptions::GetLengthFormat()));
    CUnitsOptions::SetLengthPrecision(
        GetProfileInt(kSection, u"LengthPrecision", CUnitsOptions::GetLengthPrecision()));
    CUnitsOptions::SetAnglePrecision(
        GetProfileInt(kSection, u"AnglePrecision", CUnitsOptions::GetAnglePrecision()));
    // A stored precision of 3 is held at 1.
    if (CUnitsOptions::GetAnglePrecision() > 1)
        CUnitsOptions::SetAnglePrecision(1);
    CUnitsOptions::SetLengthSnapEnabled(
        GetProfileBool(kSection, u"LengthSnapping", CUnitsOptions::GetLengthSnapEnabled()) != FALSE);
    KV_READ(MinSnapPixels);
    // The length is stored as text. Save formats it with the same CLengthFormatter arguments, so
    // the two places must change together. Text that does not parse leaves the snap length alone.
    const CString snapLength = GetProfileString(kSection, u"SnapLength", u"");
    if (!snapLength.IsEmpty())
    {
        double length = CUnitsOptions::GetEffectiveSnapLength();
        if (CLengthFormatter(-1, 0).Parse(snapLength, &length))
            CUnitsOptions::SetLengthSnapLength(length);
    }
    CUnitsOptions::SetAngleSnapEnabled(
        GetProfileBool(kSection, u"AngleSnapping", CUnitsOptions::GetAngleSnapEnabled()) != FALSE);
    const CString snapAngle = GetProfileString(kSection, u"SnapAngle", u"");
    if (!snapAngle.IsEmpty())
    {
        double angle = CUnitsOptions::GetSnapAngle();
        // sscanf leaves angle untouched when no number is found, so unreadable text sets the
        // current angle again.
        std::sscanf(CT2A(snapAngle), "%lf", &angle);
        CUnitsOptions::SetSnapAngle(angle);
    }
    // Called after the unit, format, precision and snap settings above have taken their stored
    // values.
    CUnitsOptions::StoreDefaults();

    KV_READ(DisplayTabs);
    KV_READ(MaxUndo);
    KV_READ(UseFastFeedback7);

    // The default follows the units loaded above: with length format 0 and length unit 3 it is 3,
    // and with any other format it is 1. Reading this earlier would base it on the data-file
    // units.
    VarImportDwgUnits() =
        GetProfileInt(kSection, u"ImportDwgUnits",
                      CUnitsOptions::GetLengthFormat() == 0 ? CUnitsOptions::GetLengthUnit() : 1);
    KV_READ(ImportMergeFaces);
    KV_READ(ImportOrientFaces);
    KV_READ(DwgImportPreserveOrigin);

    const int carmackReverse = GetProfileInt(kSection, u"CarmackReverse", VarCarmackReverse());
    // Values outside 0 to 2 are ignored and the one in effect stays.
    if (carmackReverse != VarCarmackReverse() && carmackReverse >= 0 && carmackReverse <= 2)
        VarCarmackReverse() = carmackReverse;
    // The shadow code reads its own global, so it gets the result whether or not the store changed
    // it.
    g_nShadowCarmackReverse = VarCarmackReverse();

    KV_READ(HelpContentDiagnostics);
    KV_READ(VCBShowTypedInputBackground);
    KV_READ(VCBTimoutSeconds);
    KV_READ(CheckForUpdates);
    KV_READ(GfxUseSceneGraphOnScreen);
    KV_READ(GfxUseSceneGraphOffScreen);
    KV_READ(GfxUseSceneGraphForNicerTransparency);
    KV_READ(MaxContextSize);

    // These keys live in the LODPreferences section, which the KV_READ shorthand cannot name.
    Read(kLODSection, u"MaxDrawTime", VarMaxDrawTime());
    Read(kLODSection, u"RequiredToolLOD", VarRequiredToolLOD());
    Read(kLODSection, u"RequiredCameraLOD", VarRequiredCameraLOD());
    Read(kLODSection, u"FullDetailRenderDelayMin", VarFullDetailRenderDelayMin());
    Read(kLODSection, u"FullDetailRenderDelayMax", VarFullDetailRenderDelayMax());
}

// Combines the three partial saves with the remaining general settings. Level-of-detail values are
// not written here, since their setters store each change at once.
void Preferences::Save()
{
    SaveDocumentOptions();
    SaveDrawingOptions();
    SaveFastFeedback();
    KV_WRITE(AAMethod);
    Write(kSection, u"AlwaysFixValidityErrors", CKorvantaModel::s_bAlwaysFixValidityErrors);
    KV_WRITE(UpdateDefaultOn);
    KV_WRITE(UpdateDefaultColorOn);
    KV_WRITE(AutoDrawingPlane);
    KV_WRITE(ShowInferenceTips);
    Write(kSection, u"LengthSnapping", CUnitsOptions::GetLengthSnapEnabled());
    KV_WRITE(MinSnapPixels);
    Write(kSection, u"SnapLength", CLengthFormatter(-1, 0).Format(CUnitsOptions::GetEffectiveSnapLength()));
    Write(kSection, u"AngleSnapping", CUnitsOptions::GetAngleSnapEnabled());
    char angle[64];
    // Six decimals are written, so 15 is stored as "15.000000", which the sscanf in Load reads
    // back.
    std::snprintf(angle, sizeof angle, "%lf", CUnitsOptions::GetSnapAngle());
    Write(kSection, u"SnapAngle", CString(CA2T(angle)));
    // The default folder is stored as empty text and not as a path. Load turns empty text back
    // into whatever the default folder is then, so the setting follows if the application data
    // folder moves.
    const CString home =
        VarBrowserHome().CompareNoCase(GetDefaultComponentsFolder()) == 0 ? CString() : VarBrowserHome();
    Write(kSection, u"BrowserHome", home);
    KV_WRITE(DisplayTabs);
    KV_WRITE(MaxUndo);
    KV_WRITE(VCBShowTypedInputBackground);
    KV_WRITE(VCBTimoutSeconds);
    KV_WRITE(CheckForUpdates);
    KV_WRITE(NewModelCount);
}

// Switches off the requested scene graph paths for the guard's lifetime. Each saved flag starts as
// false, so a path that was not requested is left alone by the destructor.
CSuspendSceneGraphUse::CSuspendSceneGraphUse(bool bOnScreen, bool bOffScreen)
    : m_bSavedOnScreen(false), m_bSavedOffScreen(false)
{
    if (bOnScreen)
    {
        m_bSavedOnScreen = VarGfxUseSceneGraphOnScreen();
        // Assigned to the variable directly, so a temporary suspension is not written to the
        // store.
        VarGfxUseSceneGraphOnScreen() = false;
    }
    if (bOffScreen)
    {
        m_bSavedOffScreen = VarGfxUseSceneGraphOffScreen();
        VarGfxUseSceneGraphOffScreen() = false;
    }
}

CSuspendSceneGraphUse::~CSuspendSceneGraphUse()
{
    // Only a path that was on is switched back on. In a nested pair the inner guard saved false
    // and restores nothing, so the path stays off until the outer guard ends.
    if (m_bSavedOnScreen)
        VarGfxUseSceneGraphOnScreen() = true;
    if (m_bSavedOffScreen)
        VarGfxUseSceneGraphOffScreen() = true;
}
