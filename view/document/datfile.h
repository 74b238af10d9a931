// Settings kept outside the program in plain key=value files: the application data file
// "Korvanta.dat" (URL templates, site values) and the localised "i18n.dat" per language (regional
// defaults). Beside them, the user's language resolved to a supported culture, which the lookups
// put in place of "{CULTURE}".
//
// File format: lines with leading white space removed; empty lines, lines starting with "/" or "["
// and lines without "=" are skipped. The key is the text before the first "=", trimmed and with one
// enclosing double quote on each side dropped, stored upper-cased; the value is the rest, trimmed,
// one final ";" dropped, then its quotes dropped. No escapes. The last line of a key wins.
#pragma once

#include <map>

#include "foundation/CString.h"
#include "foundation/datatypes.h"

class CDatFile
{
public:
    CDatFile();
    virtual ~CDatFile();

    // Merges the file's entries into the map (later ones replace earlier); false when it cannot be
    // opened, changing nothing.
    BOOL Load(LPCTSTR lpszPath);
    BOOL IsLoaded() const { return m_bLoaded; }

    // Lookups upper-case the key first. The stored value even when empty, else the default.
    CString GetString(LPCTSTR lpszKey, LPCTSTR lpszDefault) const;
    // The default when the key is missing or its value empty.
    int GetInt(LPCTSTR lpszKey, int nDefault) const;
    double GetDouble(LPCTSTR lpszKey, double dDefault) const;
    BOOL Contains(LPCTSTR lpszKey) const;

    // Drops one trailing and one leading double quote, each on its own.
    static void StripQuotes(CString& text);

private:
    const CString* Find(LPCTSTR lpszKey) const;

    struct Ordinal
    {
        bool operator()(const CString& a, const CString& b) const;
    };

    BOOL m_bLoaded;
    std::map<CString, CString, Ordinal> m_map;
};

// ---- The application data file, found as "Korvanta.dat" in a "Support" folder of the support
// search; searched again at each lookup until found.
void LoadAppDataFile();
// The value with its placeholders replaced; the default (replaced too) when the key is missing.
CString GetDatString(LPCTSTR lpszKey, LPCTSTR lpszDefault);
// GetDatString with an empty default; an empty result is reported.
CString GetDatURL(LPCTSTR lpszKey);
int GetDatInt(LPCTSTR lpszKey, int nDefault);
double GetDatDouble(LPCTSTR lpszKey, double dDefault);

// ---- The localised data file "i18n.dat" of the culture in effect, made on first use.
class I18nDatFile
{
public:
    virtual ~I18nDatFile() = default;
    // Loads the culture's file when not loaded yet; retried at each call until one is found.
    void EnsureLoaded();
    const CDatFile& GetDat();

private:
    CDatFile m_dat;
};

I18nDatFile* GetI18nDatFile();
CString GetI18nString(LPCTSTR lpszKey, LPCTSTR lpszDefault);
int GetI18nInt(LPCTSTR lpszKey, int nDefault);
double GetI18nDouble(LPCTSTR lpszKey, double dDefault);

// ---- The user's language, resolved once per run.
class CLanguageInfo
{
public:
    virtual ~CLanguageInfo() = default;
    void Init();

    CString m_override;       // takes precedence when not empty; nothing sets it
    CString m_default;        // "en-US"
    CString m_detected;       // the supported language of the user's preferred one
    CString m_effective;      // the detected one when its data file exists, else the default
    CString m_serviceCulture; // "en" for the English cultures, else the effective one
};

CLanguageInfo* GetLanguageInfo();
CString GetCulture(const CLanguageInfo& info);
CString GetQwsCulture(const CLanguageInfo& info);
// The supported culture of the user's first preferred language and the locale's country.
CString DetectLanguage(const CLanguageInfo& info);
// "Resources/<culture>/<name>", else the English ("en-US") one; empty when neither is found.
CString GetLocalizedResourcePath(const CLanguageInfo& info, const CString& fileName);
// Replaces "{CULTURE}", "{QWS_CULTURE}", "{PLEXBIN_SERVER}", "{QWS_SERVER}", "{VERSION}" and
// "{PLATFORM}" in this order; an empty result is reported.
void ReplaceDatPlaceholders(CString& text);

// Delete the language record, respectively the localised data file, and clear their pointers; the
// next use makes them again. Nothing happens when there is none.
void DestroyLanguageInfo();
void DestroyI18nDatFile();
// Forgets the loaded application data file (tests point the search at new folders).
void ResetAppDataFile();
