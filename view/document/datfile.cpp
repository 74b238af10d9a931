/*
 * Reads key=value files into maps and answers lookups from two of them, one for the application
 * and one for the culture in effect. The free lookup functions first make sure their file is
 * loaded; string results then pass through ReplaceDatPlaceholders, which fills in the culture, the
 * platform and values from the application file. The localised file depends on the language
 * record, which GetLanguageInfo resolves on first use and which decides the folder to read. This
 * state lives in process-wide objects until they are reset or destroyed.
 */
#include "view/document/datfile.h"

#include <filesystem>
#include <iterator>
#include <string>

#include "foundation/cexception.h"
#include "foundation/filepath.h"
#include "foundation/supportfolders.h"
#include "foundation/tchar.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "platform/base/bundle.h"

namespace
{

const char* const kDatSource = "baseapp/datfile";

CString UpperKey(LPCTSTR lpszKey)
{
    // Null becomes the empty key. Load never stores an empty key, so such a lookup ends in the
    // default.
    CString key(lpszKey ? lpszKey : u"");
    key.MakeUpper();
    return key;
}

// Drops the line ending the reader leaves on a line, then white space on both sides.
void TrimLine(CString& text)
{
    text.TrimLeft();
    text.TrimRight();
}

} // namespace

// ---- CDatFile

bool CDatFile::Ordinal::operator()(const CString& a, const CString& b) const
{
    // A plain case-sensitive comparison is enough, because Load and Find both upper-case their
    // keys.
    return _tcscmp(a, b) < 0;
}

CDatFile::CDatFile() : m_bLoaded(FALSE) {}

CDatFile::~CDatFile() = default;

void CDatFile::StripQuotes(CString& text)
{
    if (!text.IsEmpty() && text[text.GetLength() - 1] == u'"')
        text = text.Left(text.GetLength() - 1);
    // Length is tested again because a text of one lone quote is already empty after the first
    // step.
    if (!text.IsEmpty() && text[0] == u'"')
        text = text.Mid(1);
}

BOOL CDatFile::Load(LPCTSTR lpszPath)
{
    CTextFile file;
    if (lpszPath == nullptr || !file.Open(lpszPath))
        return FALSE;
    CString line;
    bool bMore = true;
    while (bMore)
    {
        line.Empty();
        // The last line may arrive together with a false result, so the loop stops at once only if
        // that line is also empty; otherwise it is parsed first.
        bMore = file.ReadLine(line);
        if (line.IsEmpty() && !bMore)
            break;
        line.TrimLeft();
        if (line.IsEmpty() || line[0] == u'/' || line[0] == u'[')
            continue;
        // Only the first "=" separates, so a value may contain more of them, as a URL query does.
        const int equals = line.Find(u'=');
        if (equals < 0)
            continue;
        CString key = line.Left(equals);
        TrimLine(key);
        StripQuotes(key);
        if (key.IsEmpty())
            continue;
        CString value = line.Mid(equals + 1);
        TrimLine(value);
        // The semicolon has to go before the quotes. From the line Site = "a=b"; the value is
        // first "a=b"; with its quotes, then "a=b", then a=b under the key SITE. In the other
        // order the closing quote would not be last and would stay.
        if (!value.IsEmpty() && value[value.GetLength() - 1] == u';')
            value = value.Left(value.GetLength() - 1);
        StripQuotes(value);
        key.MakeUpper();
        m_map[key] = value;
    }
    file.Close();
    // Set even if no line gave an entry, so an empty file counts as loaded and is not searched for
    // again.
    m_bLoaded = TRUE;
    return TRUE;
}

const CString* CDatFile::Find(LPCTSTR lpszKey) const
{
    auto it = m_map.find(UpperKey(lpszKey));
    return it == m_map.end() ? nullptr : &it->second;
}

CString CDatFile::GetString(LPCTSTR lpszKey, LPCTSTR lpszDefault) const
{
    if (const CString* value = Find(lpszKey))
        return *value;
    return CString(lpszDefault ? lpszDefault : u"");
}

int CDatFile::GetInt(LPCTSTR lpszKey, int nDefault) const
{
    const CString* value = Find(lpszKey);
    // The default covers missing and empty values only; text that does not start with a number
    // converts to 0.
    return value && !value->IsEmpty() ? _ttoi(*value) : nDefault;
}

double CDatFile::GetDouble(LPCTSTR lpszKey, double dDefault) const
{
    const CString* value = Find(lpszKey);
    return value && !value->IsEmpty() ? _ttof(*value) : dDefault;
}

BOOL CDatFile::Contains(LPCTSTR lpszKey) const
{
    return m_bLoaded && Find(lpszKey) != nullptr;
}

// ---- The application data file

namespace
{

CDatFile& AppDataFile()
{
    static CDatFile file;
    return file;
}

} // namespace

void LoadAppDataFile()
{
    CDatFile& file = AppDataFile();
    if (file.IsLoaded())
        return;
    const CString path = FindSupportFolder(u"Korvanta.dat", u"Support\\");
    if (!path.IsEmpty())
        file.Load(path);
}

void ResetAppDataFile()
{
    // Assigning a fresh object empties the map and clears the loaded flag together, so the next
    // lookup searches again.
    AppDataFile() = CDatFile();
}

void ReplaceDatPlaceholders(CString& text)
{
    CLanguageInfo* info = GetLanguageInfo();
    text.Replace(u"{CULTURE}", GetCulture(*info));
    text.Replace(u"{QWS_CULTURE}", GetQwsCulture(*info));
    // The placeholder with its braces is itself the key in the application file. The values are
    // read raw, since GetDatString would call back into this function. Replacement order matters:
    // a server value may contain "{VERSION}" or "{PLATFORM}", which are handled later, but a
    // "{CULTURE}" inside it stays. The file is not loaded here, so callers load it first.
    for (LPCTSTR placeholder : {u"{PLEXBIN_SERVER}", u"{QWS_SERVER}", u"{VERSION}"})
    {
        const CString value = AppDataFile().GetString(placeholder, u"");
        // A missing value leaves the placeholder visible in the text instead of cutting it out.
        if (!value.IsEmpty())
            text.Replace(placeholder, value);
    }
    text.Replace(u"{PLATFORM}", u"mac");
    if (text.IsEmpty())
        AfxAssertFailedLine(kDatSource, __LINE__, "!loaded_string.IsEmpty()");
}

CString GetDatString(LPCTSTR lpszKey, LPCTSTR lpszDefault)
{
    LoadAppDataFile();
    CString text = AppDataFile().GetString(lpszKey, lpszDefault);
    ReplaceDatPlaceholders(text);
    return text;
}

CString GetDatURL(LPCTSTR lpszKey)
{
    CString url = GetDatString(lpszKey, u"");
    if (url.IsEmpty())
        AfxAssertFailedLine(kDatSource, __LINE__, "!loadedurl.IsEmpty()");
    return url;
}

int GetDatInt(LPCTSTR lpszKey, int nDefault)
{
    LoadAppDataFile();
    return AppDataFile().GetInt(lpszKey, nDefault);
}

double GetDatDouble(LPCTSTR lpszKey, double dDefault)
{
    LoadAppDataFile();
    return AppDataFile().GetDouble(lpszKey, dDefault);
}

// ---- The localised data file

namespace
{

I18nDatFile* s_pI18nDatFile = nullptr;
CLanguageInfo* s_pLanguageInfo = nullptr;

} // namespace

void I18nDatFile::EnsureLoaded()
{
    if (m_dat.IsLoaded())
        return;
    // The path is fixed by the culture at load time; once loaded, the file stays until
    // DestroyI18nDatFile, even if the language record is made anew.
    const CString path = GetLocalizedResourcePath(*GetLanguageInfo(), CString(u"i18n.dat"));
    if (!path.IsEmpty())
        m_dat.Load(path);
}

const CDatFile& I18nDatFile::GetDat()
{
    EnsureLoaded();
    return m_dat;
}

I18nDatFile* GetI18nDatFile()
{
    if (s_pI18nDatFile == nullptr)
        s_pI18nDatFile = new I18nDatFile;
    return s_pI18nDatFile;
}

CString GetI18nString(LPCTSTR lpszKey, LPCTSTR lpszDefault)
{
    CString text = GetI18nDatFile()->GetDat().GetString(lpszKey, lpszDefault);
    LoadAppDataFile(); // the server and version placeholders come from the application file
    ReplaceDatPlaceholders(text);
    return text;
}

int GetI18nInt(LPCTSTR lpszKey, int nDefault)
{
    // Numbers skip placeholder replacement, so the application file is not needed here.
    return GetI18nDatFile()->GetDat().GetInt(lpszKey, nDefault);
}

double GetI18nDouble(LPCTSTR lpszKey, double dDefault)
{
    return GetI18nDatFile()->GetDat().GetDouble(lpszKey, dDefault);
}

// ---- Language

namespace
{

const char16_t* const kSupportedLanguages[] = {
    u"ar", u"bg", u"ca", u"zh", u"hr", u"cs", u"da", u"nl", u"en", u"fi", u"fr", u"de", u"el",
    u"iw", u"hi", u"hu", u"id", u"it", u"ja", u"ko", u"lv", u"lt", u"no", u"pl", u"pt", u"ro",
    u"ru", u"sr", u"sk", u"sl", u"es", u"sv", u"th", u"tr", u"uk", u"vi", u"tl",
};

CString FromUTF8(const std::string& text)
{
    return CString(platform::String::fromUTF8(text));
}

} // namespace

CString DetectLanguage(const CLanguageInfo& info)
{
    const CString language = FromUTF8(platform::firstPreferredLanguage());
    const CString country = FromUTF8(platform::currentCountryCode());
    // Any country other than US, an unknown one included, gives British English.
    if (language == u"en")
        return CString(country == u"US" ? u"en-US" : u"en-GB");
    if (language == u"zh-Hant")
        return CString(u"zh-TW");
    if (language == u"zh-Hans")
        return CString(u"zh-CN");
    if (language == u"pt")
        return CString(country == u"PT" ? u"pt-PT" : u"pt-BR");
    // The match is exact: "fr" is returned as it is, while a tag such as "fr-CA" would match
    // nothing and give the default.
    for (const char16_t* supported : kSupportedLanguages)
    {
        if (language == supported)
            return language;
    }
    return info.m_default;
}

void CLanguageInfo::Init()
{
    // Must come first, because DetectLanguage returns this field when no language matches.
    m_default = u"en-US";
    m_override.Empty();
    m_detected = DetectLanguage(*this);
    const CString folder = CString(u"Resources/") + m_detected;
    // A detected language counts only if its data file is found. With "en-GB" found, the effective
    // culture is "en-GB" and the service culture "en"; with "fr" not found, they are "en-US" and
    // "en".
    m_effective = FindSupportFolder(u"i18n.dat", folder).IsEmpty() ? m_default : m_detected;
    m_serviceCulture = m_effective == u"en-US" || m_effective == u"en-GB" ? CString(u"en") : m_effective;
}

CLanguageInfo* GetLanguageInfo()
{
    if (s_pLanguageInfo == nullptr)
    {
        s_pLanguageInfo = new CLanguageInfo;
        s_pLanguageInfo->Init();
    }
    return s_pLanguageInfo;
}

CString GetCulture(const CLanguageInfo& info)
{
    return info.m_override.IsEmpty() ? info.m_effective : info.m_override;
}

CString GetQwsCulture(const CLanguageInfo& info)
{
    // Taken from the effective culture in Init, so the override has no influence on it.
    return info.m_serviceCulture;
}

CString GetLocalizedResourcePath(const CLanguageInfo& info, const CString& fileName)
{
    CString path = FindSupportFolder(CString(u"Resources/") + GetCulture(info) + u"/" + fileName, u"");
    if (!path.IsEmpty())
        return path;
    const CString english = u"Resources/en-US/";
    path = FindSupportFolder(english + fileName, english);
    if (!path.IsEmpty())
        return path;
    // The program's own resources folder holds the language folders directly.
    const std::filesystem::path resources = platform::Bundle::main().resourcePath();
    const std::filesystem::path name = PathFromCString(fileName);
    // An empty name or one with ".." anywhere is refused, so the joined path does not climb out of
    // the culture's folder; a name like "a..b" is refused too.
    if (name.empty() || name.native().find("..") != std::string::npos)
        return CString();
    for (const CString& culture : {GetCulture(info), CString(u"en-US")})
    {
        // With an error code, exists reports failure instead of throwing, and an unreadable
        // candidate counts as absent.
        std::error_code ec;
        const std::filesystem::path candidate = resources / PathFromCString(culture) / name;
        if (!culture.IsEmpty() && std::filesystem::exists(candidate, ec))
            return CStringFromPath(candidate);
    }
    return CString();
}

void DestroyLanguageInfo()
{
    // Pointers obtained earlier from GetLanguageInfo are invalid after this, so fetch a new one
    // instead of keeping it.
    delete s_pLanguageInfo;
    s_pLanguageInfo = nullptr;
}

void DestroyI18nDatFile()
{
    delete s_pI18nDatFile;
    s_pI18nDatFile = nullptr;
}
