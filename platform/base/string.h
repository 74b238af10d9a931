// The platform string: immutable-by-convention UTF-16 text with Unicode case mapping,
// case-insensitive comparison and the platform formatter.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace platform
{

class String
{
public:
    String() = default;
    String(std::u16string units) : m_units(std::move(units)) {}
    String(const char16_t* units);
    String(const char16_t* units, size_t length);

    static String fromUTF8(std::string_view bytes);   // malformed input gives U+FFFD per bad sequence
    static String fromLatin1(std::string_view bytes); // the platform's default C-string encoding

    const std::u16string& units() const { return m_units; }
    const char16_t* c_str() const { return m_units.c_str(); }
    size_t length() const { return m_units.size(); }
    bool empty() const { return m_units.empty(); }

    std::string utf8() const;
    // Lossy 8-bit form: characters above U+00FF become '?'.
    std::string lossyLatin1() const;

    // A leading number: white space skipped, an optional sign, digits (and for doubles a fraction
    // and an exponent); 0 when there are no digits. Integers saturate at the 32-bit limits.
    int intValue() const;
    double doubleValue() const;

    // Unicode (root locale) case mapping; the result may differ in length from the source.
    String lowercase() const;
    // Without the spaces, tabs, line feeds and carriage returns at either end; other white space
    // (form feeds, no-break spaces) stays. The name keeps its old spelling: callers know it so.
    String stringByTrimmingWhitspace() const;
    String uppercase() const;
    // Unicode case folding comparison: -1, 0 or 1.
    int caseInsensitiveCompare(const String& other) const;

    // printf-style formatting with the platform conventions: %s takes 8-bit (Latin-1) text, %S a
    // terminated 16-bit string; %c and %C a character (a negative value is read as an 8-bit char).
    // The numeric conversions are those of the C library ("l" on integers is 32-bit); %n is not supported.
    static String format(const char16_t* fmt, ...);
    static String formatV(const char16_t* fmt, va_list args);
    // The Windows wide-character convention: %s takes a terminated 16-bit string and %S 8-bit text,
    // whatever flags, width or precision the conversion carries.
    static String formatWideV(const char16_t* fmt, va_list args);

    bool operator==(const String& other) const = default;

private:
    static String formatWith(const char16_t* fmt, va_list args, bool wideStrings);

    std::u16string m_units;
};

} // namespace platform

// The name the foundation code knows the platform string by.
using NSString = platform::String;
