#include "foundation/profile.h"

#include <cstdio>
#include <optional>
#include <string>

#include "foundation/diagnostics.h"
#include "platform/defaults.h"
#include "platform/string.h"

namespace {

// "Korvanta.<section>.<entry>" in UTF-8; nothing when either name is missing. Names are not escaped:
// a full stop inside one simply becomes part of the key.
std::optional<std::string> ProfileKey(LPCTSTR section, LPCTSTR entry)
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

// Nothing when the store cannot be reached, so every read gives its default.
std::optional<NSString> StoredText(LPCTSTR section, LPCTSTR entry, bool bReport = false)
{
    if (!StoreReachable(bReport))
        return std::nullopt;
    std::optional<std::string> key = ProfileKey(section, entry);
    if (!key)
        return std::nullopt;
    std::optional<std::string> text = platform::UserDefaults::standard().stringForKey(*key);
    if (!text)
        return std::nullopt;
    return NSString::fromUTF8(*text);
}

// Writes nothing when the store cannot be reached.
BOOL Store(LPCTSTR section, LPCTSTR entry, const std::string& text, bool bReport = false)
{
    if (!StoreReachable(bReport))
        return FALSE;
    std::optional<std::string> key = ProfileKey(section, entry);
    if (!key)
        return FALSE;
    return platform::UserDefaults::standard().setString(*key, text) ? TRUE : FALSE;
}

} // namespace

int GetProfileInt(LPCTSTR section, LPCTSTR entry, int nDefault)
{
    std::optional<NSString> text = StoredText(section, entry, true);
    return text ? text->intValue() : nDefault;
}

BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int nValue)
{
    return Store(section, entry, std::to_string(nValue), true);
}

double GetProfileDouble(LPCTSTR section, LPCTSTR entry, double dDefault)
{
    std::optional<NSString> text = StoredText(section, entry);
    return text ? text->doubleValue() : dDefault;
}

BOOL WriteProfileDouble(LPCTSTR section, LPCTSTR entry, double dValue)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", dValue);
    return Store(section, entry, buffer);
}

CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault)
{
    std::optional<NSString> text = StoredText(section, entry);
    if (text)
        return CString(*text);
    if (lpszDefault == nullptr)
        return CString();
    return CString(lpszDefault, static_cast<int>(std::char_traits<char16_t>::length(lpszDefault)));
}

BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszValue)
{
    return Store(section, entry, lpszValue ? NSString(lpszValue).utf8() : std::string());
}

BOOL GetProfileBool(LPCTSTR section, LPCTSTR entry, BOOL bDefault)
{
    std::optional<NSString> text = StoredText(section, entry);
    if (!text)
        return bDefault;
    if (text->caseInsensitiveCompare(NSString(u"YES")) == 0)
        return TRUE;
    if (text->caseInsensitiveCompare(NSString(u"NO")) == 0)
        return FALSE;
    return text->intValue() != 0 ? TRUE : FALSE;
}

BOOL WriteProfileBool(LPCTSTR section, LPCTSTR entry, BOOL bValue)
{
    return Store(section, entry, bValue ? "YES" : "NO");
}
