/*
 * Reads the decimal separator once from the user defaults and scans typed numbers with it.
 * ScanLocalizedDouble rewrites the number in C form, with '.' in place of the user's separator,
 * converts that with std::from_chars and applies the sign at the end. Only the first UTF-16 unit
 * of the separator counts for scanning.
 */
#include "foundation/localnumbers.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string>

#include "platform/base/defaults.h"
#include "platform/base/string.h"

namespace
{

bool IsNumberDigit(TCHAR c)
{
    return c >= u'0' && c <= u'9';
}

bool IsSpace(TCHAR c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == 0x00A0;
}

} // namespace

NSString GetDecimalSeparatorString()
{
    static const NSString separator = []
    {
        std::optional<std::string> setting =
            platform::UserDefaults::standard().stringForKey("NSDecimalSeparator");
        if (!setting || setting->empty())
            return NSString(u".");
        return NSString::fromUTF8(*setting);
    }();
    return separator;
}

TCHAR GetDecimalSeparator()
{
    // Index 0 relies on the fallback to "." for a missing or empty setting.
    return GetDecimalSeparatorString().units()[0];
}

bool ScanLocalizedDouble(LPCTSTR text, double* value)
{
    *value = 0.0;
    if (text == nullptr)
        return false;
    const TCHAR separator = GetDecimalSeparator();
    const TCHAR* p = text;
    while (IsSpace(*p))
        ++p;

    // The number is copied in the C form ('.' as decimal point) and converted independently of the
    // process locale.
    bool negative = false;
    // Both signs are consumed here because std::from_chars does not accept a leading plus.
    if (*p == u'-' || *p == u'+')
        negative = *p++ == u'-';
    std::string number;
    bool digits = false;
    while (IsNumberDigit(*p))
    {
        number += char(*p++);
        digits = true;
    }
    // A separator needs a digit on at least one side: where the comma is decimal, ",5" and "5,"
    // are numbers and a lone comma is not.
    if (*p == separator && (digits || IsNumberDigit(p[1])))
    {
        number += '.';
        ++p;
        while (IsNumberDigit(*p))
        {
            number += char(*p++);
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (*p == u'e' || *p == u'E')
    {
        // Looks ahead with q, so that an e without digits behind it is left out: "5e" gives 5.
        const TCHAR* q = p + 1;
        std::string exponent = "e";
        if (*q == u'-' || *q == u'+')
            exponent += char(*q++);
        if (IsNumberDigit(*q))
        {
            while (IsNumberDigit(*q))
                exponent += char(*q++);
            number += exponent;
        }
    }
    double result = 0.0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), result);
    if (ec == std::errc::result_out_of_range)
    {
        // Beyond the range of a double: tiny magnitudes read as 0, huge ones as the largest double.
        result = number.find("e-") != std::string::npos ? 0.0 : std::numeric_limits<double>::max();
    }
    *value = negative ? -result : result;
    return true;
}
