// Preferences by section and entry: text values in the user defaults under the key
// "Korvanta.<section>.<entry>". Integers are stored as decimal text, doubles with 15 significant
// digits, booleans as "YES" or "NO", strings as they are. A missing entry reads as the default.
// When the store cannot be reached every read gives its default and every write fails, and the
// integer read and write put "User defaults not found" in the diagnostics log. Integers
// beyond 32 bits saturate.
#pragma once

#include <optional>
#include <string>

#include "foundation/CString.h"
#include "foundation/datatypes.h"
#include "foundation/ustring.h"

int GetProfileInt(LPCTSTR section, LPCTSTR entry, int nDefault);
BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int nValue);
double GetProfileDouble(LPCTSTR section, LPCTSTR entry, double dDefault);
BOOL WriteProfileDouble(LPCTSTR section, LPCTSTR entry, double dValue);
// A copy of the default when nothing is stored; an empty stored text is the empty string.
CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault);
BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszValue);
// "YES" and "NO" in any case; any other text is true when its leading integer is not 0.
BOOL GetProfileBool(LPCTSTR section, LPCTSTR entry, BOOL bDefault);
BOOL WriteProfileBool(LPCTSTR section, LPCTSTR entry, BOOL bValue);

// A store of its own for settings under "<section>.<entry>", or "<prefix>.<section>.<entry>" once a
// key prefix is set, with the encodings above. Section and entry become 8-bit (Latin-1) text: a name
// with a character outside it gives no key, so its reads give the default and its writes fail.
class PreferenceStore
{
public:
    // The key as the user defaults hold it; nothing when it cannot be built.
    static std::optional<std::string> MakeKey(const ustring& prefix, LPCTSTR section, LPCTSTR entry);

    static BOOL HasValue(LPCTSTR section, LPCTSTR entry);
    static int GetInt(LPCTSTR section, LPCTSTR entry, int nDefault);
    static BOOL SetInt(LPCTSTR section, LPCTSTR entry, int nValue);
    static double GetDouble(LPCTSTR section, LPCTSTR entry, double dDefault);
    static BOOL SetDouble(LPCTSTR section, LPCTSTR entry, double dValue);
    static BOOL GetBool(LPCTSTR section, LPCTSTR entry, BOOL bDefault);
    static BOOL SetBool(LPCTSTR section, LPCTSTR entry, BOOL bValue);
    // A null default gives the empty text.
    static ustring GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault);
    static BOOL SetString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszValue);

    // Process-wide, empty at start; null sets the empty prefix.
    static LPCTSTR GetKeyPrefix();
    static void SetKeyPrefix(LPCTSTR lpszPrefix);
};
