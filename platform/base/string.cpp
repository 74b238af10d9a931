/*
 * Converts text between UTF-16 and 8-bit encodings, maps and compares case through ICU, reads
 * leading numbers and expands printf-style formats. The public formatters funnel into formatWith,
 * which parses a conversion into a Spec, takes its arguments from a private copy of the list and
 * appends the result to one UTF-16 buffer. Numbers are rendered by the C library in appendNumber,
 * text and single characters by appendField. No state is kept between calls, and a failed
 * conversion answers a fallback value instead of an error.
 */
#include "platform/base/string.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform
{

namespace
{

// The icu() overloads cast pointers between the two unit types without copying, which needs units
// of equal size.
static_assert(sizeof(UChar) == sizeof(char16_t), "ICU units are UTF-16 units");

const UChar* icu(const char16_t* p)
{
    return reinterpret_cast<const UChar*>(p);
}
UChar* icu(char16_t* p)
{
    return reinterpret_cast<UChar*>(p);
}

// Runs an ICU mapping with room for as many units as the source has, and a second time when the
// result is longer. Uppercasing "ß" is such a case: one unit becomes the two of "SS".
template <typename Mapper> String mapCase(const std::u16string& src, Mapper map)
{
    if (src.empty())
        return String();
    std::u16string out(src.size(), u'\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = map(icu(out.data()), int32_t(out.size()), icu(src.data()), int32_t(src.size()), "", &err);
    // On overflow ICU still reports the full length in n, so the second call gets exactly the room
    // it needs. The error must be cleared first, since ICU functions return at once when handed a
    // failure code.
    if (err == U_BUFFER_OVERFLOW_ERROR)
    {
        out.assign(size_t(n), u'\0');
        err = U_ZERO_ERROR;
        n = map(icu(out.data()), int32_t(out.size()), icu(src.data()), int32_t(src.size()), "", &err);
    }
    // A failed mapping gives back the source text unchanged.
    if (U_FAILURE(err))
        return String(src);
    out.resize(size_t(n));
    return String(std::move(out));
}

void appendAscii(std::u16string& out, const char* s, size_t n)
{
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended: 0xE9 becomes
    // U+00E9, not U+FFE9.
    for (size_t i = 0; i < n; ++i)
        out.push_back(char16_t(static_cast<unsigned char>(s[i])));
}

void pad(std::u16string& out, int count)
{
    if (count > 0)
        out.append(size_t(count), u' ');
}

// Appends text of `len` units with printf's width and left-adjust rules.
void appendField(std::u16string& out, const char16_t* text, size_t len, int width, bool left)
{
    // Width is a minimum counted in UTF-16 units: width 5 with 3 units gives 2 spaces, while
    // longer text is appended whole.
    int fill = width > int(len) ? width - int(len) : 0;
    if (!left)
        pad(out, fill);
    out.append(text, len);
    if (left)
        pad(out, fill);
}

// One parsed conversion. Left adjustment is held twice: as '-' in flags for the C library, and in
// left for appendField, which does not see the flags.
struct Spec
{
    std::string flags;
    int width = 0;
    // -1 means no precision was given, which differs from 0: "%.0s" prints no text, "%s" all of
    // it.
    int precision = -1;
    bool left = false;
    enum Length
    {
        none,
        hh,
        h,
        l,
        ll,
        L,
        z,
        j,
        t
    } length = none;
};

// Formats one numeric conversion through the C library.
template <typename T>
void appendNumber(std::u16string& out, const Spec& spec, char conv, const char* cLength, T value)
{
    // Rebuilds the conversion with width and precision as arguments: "%-8.3d" becomes "%-*.*d"
    // with 8 and 3. T must be the type that cLength and conv name, because snprintf reads the
    // value by the format alone.
    std::string f = "%" + spec.flags + "*";
    if (spec.precision >= 0)
        f += ".*";
    f += cLength;
    f += conv;
    char small[128];
    int n = spec.precision >= 0
                ? std::snprintf(small, sizeof small, f.c_str(), spec.width, spec.precision, value)
                : std::snprintf(small, sizeof small, f.c_str(), spec.width, value);
    if (n < 0)
        return;
    // snprintf reports the length without the terminator, so a result of exactly 128 characters
    // does not fit and is printed again into a buffer of n + 1.
    if (size_t(n) < sizeof small)
    {
        appendAscii(out, small, size_t(n));
        return;
    }
    std::vector<char> big(size_t(n) + 1);
    if (spec.precision >= 0)
        std::snprintf(big.data(), big.size(), f.c_str(), spec.width, spec.precision, value);
    else
        std::snprintf(big.data(), big.size(), f.c_str(), spec.width, value);
    appendAscii(out, big.data(), size_t(n));
}

} // namespace

String::String(const char16_t* units)
{
    if (units)
        m_units = units;
}

String::String(const char16_t* units, size_t length)
{
    if (units && length)
        m_units.assign(units, length);
}

String String::fromUTF8(std::string_view bytes)
{
    if (bytes.empty())
        return String();
    // The worst case is ASCII, one unit per byte; a four-byte sequence needs just two units.
    std::u16string out(bytes.size(), u'\0'); // never more units than bytes
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8WithSub(icu(out.data()), int32_t(out.size()), &n, bytes.data(), int32_t(bytes.size()),
                         0xFFFD, nullptr, &err);
    if (U_FAILURE(err))
        return String();
    out.resize(size_t(n));
    return String(std::move(out));
}

String String::fromLatin1(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out.push_back(char16_t(static_cast<unsigned char>(c)));
    return String(std::move(out));
}

std::string String::utf8() const
{
    if (m_units.empty())
        return std::string();
    // Three bytes per unit suffice: a unit outside a surrogate pair needs at most three, and a
    // pair takes four bytes for its two units.
    std::string out(m_units.size() * 3, '\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strToUTF8WithSub(out.data(), int32_t(out.size()), &n, icu(m_units.data()), int32_t(m_units.size()),
                       0xFFFD, nullptr, &err);
    if (U_FAILURE(err))
        return std::string();
    out.resize(size_t(n));
    return out;
}

std::string String::lossyLatin1() const
{
    std::string out;
    out.reserve(m_units.size());
    // Works unit by unit, so a character stored as a surrogate pair becomes two question marks.
    for (char16_t u : m_units)
        out.push_back(u <= 0xFF ? char(u) : '?');
    return out;
}

namespace
{
// The leading run of characters a number can be made of, as 8-bit text.
std::string numberPrefix(const std::u16string& units)
{
    // The test against 0x80 comes first because isspace is defined just for unsigned char values
    // and EOF.
    size_t i = 0;
    while (i < units.size() && units[i] < 0x80 && std::isspace(int(units[i])))
        ++i;
    std::string out;
    for (; i < units.size() && units[i] < 0x80; ++i)
    {
        char c = char(units[i]);
        // Filters characters without checking their order; strtoll and strtod stop where the
        // number ends. Leaving out other letters keeps strtod from reading hexadecimal, "inf" or
        // "nan": "0x10" is cut to "0".
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' || c == 'e' ||
              c == 'E'))
            break;
        out.push_back(c);
    }
    return out;
}
} // namespace

int String::intValue() const
{
    // strtoll saturates at the 64-bit limits itself, and the tests below narrow that to int:
    // "3000000000" gives 2147483647. An exponent is not applied, so "12e3" gives 12.
    long long v = std::strtoll(numberPrefix(m_units).c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

double String::doubleValue() const
{
    return std::strtod(numberPrefix(m_units).c_str(), nullptr);
}

String String::lowercase() const
{
    return mapCase(m_units, u_strToLower);
}

String String::stringByTrimmingWhitspace() const
{
    constexpr std::u16string_view kTrimmed = u" \t\n\r";
    const size_t first = m_units.find_first_not_of(kTrimmed);
    if (first == std::u16string::npos)
        return String();
    // A kept character exists at this point, so the search from the end must succeed. For " ab\n",
    // first is 1 and last is 2, which keeps 2 units.
    const size_t last = m_units.find_last_not_of(kTrimmed);
    return String(m_units.substr(first, last - first + 1));
}

String String::uppercase() const
{
    return mapCase(m_units, u_strToUpper);
}

int String::caseInsensitiveCompare(const String& other) const
{
    UErrorCode err = U_ZERO_ERROR;
    int r = u_strCaseCompare(icu(m_units.data()), int32_t(m_units.size()), icu(other.m_units.data()),
                             int32_t(other.m_units.size()), U_FOLD_CASE_DEFAULT, &err);
    // ICU promises just the sign of the result, so it is reduced to -1, 0 or 1. The order is that
    // of the case-folded code units, not a dictionary order of some language.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

String String::format(const char16_t* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    String s = formatV(fmt, args);
    va_end(args);
    return s;
}

String String::formatV(const char16_t* fmt, va_list args)
{
    return formatWith(fmt, args, false);
}

String String::formatWideV(const char16_t* fmt, va_list args)
{
    return formatWith(fmt, args, true);
}

String String::formatWith(const char16_t* fmt, va_list ap, bool wideStrings)
{
    std::u16string out;
    if (!fmt)
        return String();
    va_list args;
    // Reading from a copy leaves the caller's list where it was. The caller still has to end its
    // own list.
    va_copy(args, ap);
    const char16_t* p = fmt;
    while (*p)
    {
        if (*p != u'%')
        {
            out.push_back(*p++);
            continue;
        }
        // Remembers the percent sign, so that a conversion that is unknown or cut short can be
        // copied out as written.
        const char16_t* start = p++;
        if (*p == u'%')
        {
            out.push_back(u'%');
            ++p;
            continue;
        }
        Spec spec;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0' || *p == u'\'')
        {
            if (*p == u'-')
                spec.left = true;
            spec.flags.push_back(char(*p++));
        }
        if (*p == u'*')
        {
            // The width argument precedes the precision and the value in the list, so it has to be
            // taken here. A negative one means left adjustment: -8 acts as '-' with width 8.
            // INT_MIN has no positive counterpart and becomes INT_MAX.
            spec.width = va_arg(args, int);
            if (spec.width < 0)
            {
                spec.left = true;
                spec.flags.push_back('-');
                spec.width = spec.width == INT_MIN ? INT_MAX : -spec.width;
            }
            ++p;
        }
        else
        {
            // Testing the width before another digit is added keeps it at 999999 or less, so the
            // multiplication cannot overflow. The precision loop is bounded likewise.
            while (*p >= u'0' && *p <= u'9' && spec.width < 100000)
                spec.width = spec.width * 10 + (*p++ - u'0');
        }
        if (*p == u'.')
        {
            ++p;
            // A point without digits means precision 0; a negative precision argument counts as
            // none given.
            spec.precision = 0;
            if (*p == u'*')
            {
                spec.precision = va_arg(args, int);
                if (spec.precision < 0)
                    spec.precision = -1;
                ++p;
            }
            else
            {
                while (*p >= u'0' && *p <= u'9' && spec.precision < 100000)
                    spec.precision = spec.precision * 10 + (*p++ - u'0');
            }
        }
        // Length modifiers. "l" on integers is 32-bit, as LONG and DWORD are; "ll", "q" and "I64" are 64-bit.
        switch (*p)
        {
        case u'h':
            ++p;
            spec.length = Spec::h;
            if (*p == u'h')
            {
                ++p;
                spec.length = Spec::hh;
            }
            break;
        case u'l':
            ++p;
            spec.length = Spec::l;
            if (*p == u'l')
            {
                ++p;
                spec.length = Spec::ll;
            }
            break;
        case u'q':
            ++p;
            spec.length = Spec::ll;
            break;
        case u'L':
            ++p;
            spec.length = Spec::L;
            break;
        case u'z':
            ++p;
            spec.length = Spec::z;
            break;
        case u'j':
            ++p;
            spec.length = Spec::j;
            break;
        case u't':
            ++p;
            spec.length = Spec::t;
            break;
        case u'I':
            // An 'I' not followed by 64 or 32 is left in place and then handled as an unknown
            // conversion.
            if (p[1] == u'6' && p[2] == u'4')
            {
                p += 3;
                spec.length = Spec::ll;
            }
            else if (p[1] == u'3' && p[2] == u'2')
            {
                p += 3;
                spec.length = Spec::none;
            }
            break;
        default:
            break;
        }
        char16_t conv = *p;
        // Swapping the letters once here lets both conventions share the cases below.
        if (wideStrings && (conv == u's' || conv == u'S'))
            conv = conv == u's' ? u'S' : u's';
        // The format ended inside a conversion, as in "50%". What was read is copied out and the
        // loop left, since stepping on would pass the terminator.
        if (conv == 0)
        {
            out.append(start, size_t(p - start));
            break;
        }
        ++p;
        switch (conv)
        {
        case u'd':
        case u'i':
            if (spec.length == Spec::ll || spec.length == Spec::j)
                appendNumber(out, spec, 'd', "ll", va_arg(args, long long));
            else if (spec.length == Spec::z || spec.length == Spec::t)
                appendNumber(out, spec, 'd', "ll", static_cast<long long>(va_arg(args, ptrdiff_t)));
            else
            {
                // Arguments shorter than int arrive promoted to int, so they are read as int and
                // narrowed afterwards: 70000 under "%hd" prints 4464.
                int v = va_arg(args, int);
                if (spec.length == Spec::h)
                    v = short(v);
                else if (spec.length == Spec::hh)
                    v = static_cast<signed char>(v);
                appendNumber(out, spec, 'd', "", v);
            }
            break;
        case u'o':
        case u'u':
        case u'x':
        case u'X':
            if (spec.length == Spec::ll || spec.length == Spec::j)
                appendNumber(out, spec, char(conv), "ll", va_arg(args, unsigned long long));
            else if (spec.length == Spec::z || spec.length == Spec::t)
                appendNumber(out, spec, char(conv), "ll",
                             static_cast<unsigned long long>(va_arg(args, size_t)));
            else
            {
                unsigned v = va_arg(args, unsigned);
                if (spec.length == Spec::h)
                    v = static_cast<unsigned short>(v);
                else if (spec.length == Spec::hh)
                    v = static_cast<unsigned char>(v);
                appendNumber(out, spec, char(conv), "", v);
            }
            break;
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            // A float argument arrives as double, so just 'L' needs another type.
            if (spec.length == Spec::L)
                appendNumber(out, spec, char(conv), "L", va_arg(args, long double));
            else
                appendNumber(out, spec, char(conv), "", va_arg(args, double));
            break;
        case u'p':
            appendNumber(out, spec, 'p', "", va_arg(args, void*));
            break;
        case u'c':
        case u'C':
        {
            int v = va_arg(args, int);
            // A negative value is a sign-extended 8-bit character: -23 becomes U+00E9. Others keep
            // their low 16 bits.
            char16_t c = v < 0 ? char16_t(static_cast<unsigned char>(v)) : char16_t(v);
            appendField(out, &c, 1, spec.width, spec.left);
            break;
        }
        case u's':
        {
            const char* s = va_arg(args, const char*);
            if (!s)
                s = "(null)";
            size_t n = 0;
            while (s[n] && (spec.precision < 0 || n < size_t(spec.precision)))
                ++n;
            std::u16string text = String::fromLatin1(std::string_view(s, n)).units();
            appendField(out, text.data(), text.size(), spec.width, spec.left);
            break;
        }
        case u'S':
        {
            const char16_t* s = va_arg(args, const char16_t*);
            if (!s)
                s = u"(null)";
            // Precision caps the units taken, not the characters: "%.2S" of "abc" gives "ab".
            size_t n = 0;
            while (s[n] && (spec.precision < 0 || n < size_t(spec.precision)))
                ++n;
            appendField(out, s, n, spec.width, spec.left);
            break;
        }
        case u'n':
            // Writing through a caller's pointer from format text is not supported; the argument is skipped.
            (void)va_arg(args, void*);
            break;
        default:
            // Unknown conversions (including %@) are copied as they stand and consume nothing.
            out.append(start, size_t(p - start));
            break;
        }
    }
    // Both ways out of the loop arrive here, so the copy is ended exactly once.
    va_end(args);
    return String(std::move(out));
}

} // namespace platform
