// Small stateless texts of the internet layer: URL escapes, removing a query parameter, and the probe
// that tells whether the internet answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/ustring.h"

namespace tavrel::internet
{

// Percent-escapes, in UTF-8 and with upper-case digits, every character that may not stand in a URL;
// reserved characters ("/", "?", "&", "=", "#" ...) stay as they are.
ustring EscapeUrl(const ustring& text);
// Replaces every percent escape; empty when the escapes do not form UTF-8. A "%" that does not start
// an escape stays.
ustring UnescapeUrl(const ustring& text);
// The URL without the parameter name (and its value): see the definition for which piece goes.
ustring RemoveQueryParameter(ustring url, ustring name);
// Asks the address of the user default "InternetProbeURL" with a time-out of half a second; false
// without asking when the default is unset.
bool IsInternetReachable();

// The same on UTF-8 bytes, for the URL parser and the requests.
std::string EscapeUrlBytes(std::string_view utf8);
// Nothing when the escapes do not form UTF-8.
std::optional<std::string> UnescapeUrlBytes(std::string_view utf8);

// The localised text of key; its one "%@" (or "%u", "%d") conversion takes the argument when one is
// given, "%%" is a percent sign. The text is never read as a printf format.
ustring LocalizedText(const char* key, const ustring* argument = nullptr);

} // namespace tavrel::internet
