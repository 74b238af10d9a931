#include "foundation/profile.h"

#include <cstdio>
#include <optional>
#include <string>

#include "foundation/diagnostics.h"
#include "foundation/tchar.h"
#include "platform/base/defaults.h"
#include "platform/base/pathtext.h"
#include "platform/base/string.h"

namespace
{

using Key = std::optional<std::string>;

// "Korvanta.<section>.<entry>" in UTF-8; nothing when either name is missing. Names are not escaped:
// a full stop inside one simply becomes part of the key.
Key ProfileKey(LPCTSTR section, LPCTSTR entry)
{
    if (section == nullptr || entry == nullptr)
        return std::nullopt;
    return "Korvanta." + NSString(section).utf8() + "." + NSString(entry).utf8();
}

// The integer read and write say so on the standard error stream; the others stay silent.
bool StoreReachable(bool bReport)
{
    if (platform::UserDefaults::standard().isReachable())
        return true;
    if (bReport)
        DiagnosticLine("User defaults not found");
    return false;
}

// Nothing when there is no key or the store cannot be reached, so every read gives its default.
std::optional<NSString> StoredText(const Key& key, bool bReport = false)
{
    if (!key || !StoreReachable(bReport))
        return std::nullopt;
    std::optional<std::string> text = platform::UserDefaults::standard().stringForKey(*key);
    if (!text)
        return std::nullopt;
    // Kept as file names are (platform/base/pathtext.h): a stored path that is not UTF-8 comes back.
    return platform::pathStringFromBytes(*text);
}

BOOL Store(const Key& key, const std::string& text, bool bReport = false)
{
    if (!key || !StoreReachable(bReport))
        return FALSE;
    return platform::UserDefaults::standard().setString(*key, text) ? TRUE : FALSE;
}

std::string DoubleText(double dValue)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", dValue);
    return buffer;
}

// "YES" and "NO" in any case; any other text is true when its leading integer is not 0, so "true"
// reads false.
BOOL BoolOf(const NSString& text)
{
    if (text.caseInsensitiveCompare(NSString(u"YES")) == 0)
        return TRUE;
    if (text.caseInsensitiveCompare(NSString(u"NO")) == 0)
        return FALSE;
    return text.intValue() != 0 ? TRUE : FALSE;
}

std::string UTF8Of(LPCTSTR text)
{
    return text ? platform::pathBytesFromUnits(text) : std::string();
}

} // namespace

int GetProfileInt(LPCTSTR section, LPCTSTR entry, int nDefault)
{
    std::optional<NSString> text = StoredText(ProfileKey(section, entry), true);
    return text ? text->intValue() : nDefault;
}

BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int nValue)
{
    return Store(ProfileKey(section, entry), std::to_string(nValue), true);
}

double GetProfileDouble(LPCTSTR section, LPCTSTR entry, double dDefault)
{
    std::optional<NSString> text = StoredText(ProfileKey(section, entry));
    return text ? text->doubleValue() : dDefault;
}

BOOL WriteProfileDouble(LPCTSTR section, LPCTSTR entry, double dValue)
{
    return Store(ProfileKey(section, entry), DoubleText(dValue));
}

CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault)
{
    std::optional<NSString> text = StoredText(ProfileKey(section, entry));
    if (text)
        return CString(*text);
    if (lpszDefault == nullptr)
        return CString();
    return CString(lpszDefault, static_cast<int>(std::char_traits<char16_t>::length(lpszDefault)));
}

BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszValue)
{
    return Store(ProfileKey(section, entry), UTF8Of(lpszValue));
}

BOOL GetProfileBool(LPCTSTR section, LPCTSTR entry, BOOL bDefault)
{
    std::optional<NSString> text = StoredText(ProfileKey(section, entry));
    return text ? BoolOf(*text) : bDefault;
}

BOOL WriteProfileBool(LPCTSTR section, LPCTSTR entry, BOOL bValue)
{
    return Store(ProfileKey(section, entry), bValue ? "YES" : "NO");
}

// ---- PreferenceStore

namespace
{

ustring& KeyPrefix()
{
    static ustring prefix;
    return prefix;
}

// The name in 8-bit text, in a buffer sized for that encoding (one byte a character and the
// terminator); nothing for a null name or one with a character that has no 8-bit form.
std::optional<std::string> EightBit(LPCTSTR name)
{
    if (name == nullptr)
        return std::nullopt;
    const size_t count = std::char_traits<char16_t>::length(name);
    std::string buffer(count + 1, '\0');
    const int written = UTF16ToMultiByte(buffer.data(), name, count);
    if (written < 0)
        return std::nullopt;
    buffer.resize(static_cast<size_t>(written));
    return buffer;
}

Key StoreKey(LPCTSTR section, LPCTSTR entry)
{
    return PreferenceStore::MakeKey(KeyPrefix(), section, entry);
}

} // namespace

std::optional<std::string> PreferenceStore::MakeKey(const ustring& prefix, LPCTSTR section, LPCTSTR entry)
{
    std::optional<std::string> section8 = EightBit(section);
    std::optional<std::string> entry8 = EightBit(entry);
    if (!section8 || !entry8)
        return std::nullopt;
    std::string key = *section8 + "." + *entry8;
    if (!prefix.empty())
    {
        std::optional<std::string> prefix8 = EightBit(prefix.c_str());
        if (!prefix8)
            return std::nullopt;
        key = *prefix8 + "." + key;
    }
    // The defaults hold their keys as UTF-8.
    return NSString::fromLatin1(key).utf8();
}

BOOL PreferenceStore::HasValue(LPCTSTR section, LPCTSTR entry)
{
    return StoredText(StoreKey(section, entry)) ? TRUE : FALSE;
}

int PreferenceStore::GetInt(LPCTSTR section, LPCTSTR entry, int nDefault)
{
    std::optional<NSString> text = StoredText(StoreKey(section, entry), true);
    return text ? text->intValue() : nDefault;
}

BOOL PreferenceStore::SetInt(LPCTSTR section, LPCTSTR entry, int nValue)
{
    return Store(StoreKey(section, entry), std::to_string(nValue), true);
}

double PreferenceStore::GetDouble(LPCTSTR section, LPCTSTR entry, double dDefault)
{
    std::optional<NSString> text = StoredText(StoreKey(section, entry));
    return text ? text->doubleValue() : dDefault;
}

BOOL PreferenceStore::SetDouble(LPCTSTR section, LPCTSTR entry, double dValue)
{
    return Store(StoreKey(section, entry), DoubleText(dValue));
}

BOOL PreferenceStore::GetBool(LPCTSTR section, LPCTSTR entry, BOOL bDefault)
{
    std::optional<NSString> text = StoredText(StoreKey(section, entry));
    return text ? BoolOf(*text) : bDefault;
}

BOOL PreferenceStore::SetBool(LPCTSTR section, LPCTSTR entry, BOOL bValue)
{
    return Store(StoreKey(section, entry), bValue ? "YES" : "NO");
}

ustring PreferenceStore::GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault)
{
    std::optional<NSString> text = StoredText(StoreKey(section, entry));
    if (text)
        return ustring(text->c_str(), text->length());
    return lpszDefault ? ustring(lpszDefault) : ustring();
}

BOOL PreferenceStore::SetString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszValue)
{
    return Store(StoreKey(section, entry), UTF8Of(lpszValue));
}

LPCTSTR PreferenceStore::GetKeyPrefix()
{
    return KeyPrefix().c_str();
}

void PreferenceStore::SetKeyPrefix(LPCTSTR lpszPrefix)
{
    KeyPrefix() = lpszPrefix ? ustring(lpszPrefix) : ustring();
}
