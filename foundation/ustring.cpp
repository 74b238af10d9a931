/*
 * Converts text between UTF-8, UTF-16 and UTF-32 and builds the ustring operations and the
 * NSString bridges on top. Conversion takes two passes: a Count function measures the output, then
 * the matching Convert function fills a buffer of exactly that size. Both passes must use the same
 * flags and agree on the length of each code point, or the buffer would not fit. The Convert
 * functions move the caller's source and target pointers past what was completed, also on failure,
 * so a caller can tell how far they came. ustring uses the lenient mode throughout, which lets
 * unpaired surrogates through.
 */
#include "foundation/ustring.h"

#include <cctype>
#include <cstdio>
#include <cwctype>
#include <stdexcept>
#include <vector>

namespace
{

// Stands in for values above 0x10FFFF, which UTF-16 cannot express.
constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxLegalUTF32 = 0x10FFFF;

// Trail bytes that follow a lead byte: 0 for 00-BF, 1 for C0-DF, 2 for E0-EF, 3 for F0-F7, 4 for F8-FB, 5 for
// FC-FF.
int TrailBytes(UTF8 b)
{
    // A stray continuation byte (80-BF) also gets 0 here; the legality checks refuse it afterwards
    // as a sequence of length 1.
    if (b < 0xC0)
        return 0;
    if (b < 0xE0)
        return 1;
    if (b < 0xF0)
        return 2;
    if (b < 0xF8)
        return 3;
    if (b < 0xFC)
        return 4;
    return 5;
}

// Indexed by the number of trail bytes, while kFirstByteMark below is indexed by the total number
// of bytes.
const UTF32 kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                   0x03C82080UL, 0xFA082080UL, 0x82082080UL};
const UTF8 kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// Checks from the last byte back to the lead, each case falling through to the next. The caller
// must have made sure that all length bytes are there.
bool IsLegalUTF8(const UTF8* source, int length)
{
    if (length > 4)
        return false;
    const UTF8* srcptr = source + length;
    UTF8 a;
    switch (length)
    {
    case 4:
        if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        if ((a = (*--srcptr)) > 0xBF)
            return false;
        // Some leads narrow the second byte. E0 below A0 would be an overlong form (E0 9F BF is
        // 7FF, which fits two bytes), F0 below 90 likewise, and F4 above 8F would pass 10FFFF.
        // Encoded surrogates are let through here; DecodeOne refuses them in strict mode.
        switch (*source)
        {
        case 0xE0:
            if (a < 0xA0)
                return false;
            break;
        case 0xF0:
            if (a < 0x90)
                return false;
            break;
        case 0xF4:
            if (a > 0x8F)
                return false;
            break;
        default:
            if (a < 0x80)
                return false;
        }
        [[fallthrough]];
    case 1:
        // Refuses stray continuation bytes, and C0 and C1, which could only start overlong forms
        // of ASCII.
        if (*source >= 0x80 && *source < 0xC2)
            return false;
    }
    return *source <= 0xF4;
}

// A sequence that only has to look like UTF-8: a lead byte and its continuation bytes, at most three.
bool IsBasicPlaneUTF8(const UTF8* source, int length)
{
    // Three bytes reach up to FFFF, so characters that need a surrogate pair are illegal in this
    // mode.
    if (length > 3)
        return false;
    if (length == 1)
        return *source < 0x80;
    // Overlong forms pass, as the values are not compared with the length: C0 80 decodes to 0.
    for (int i = 1; i < length; ++i)
        if ((source[i] & 0xC0) != 0x80)
            return false;
    return true;
}

bool IsSurrogate(UTF32 u)
{
    return u >= 0xD800 && u <= 0xDFFF;
}

// Decodes one sequence at `s`; answers its result and the code point.
ConversionResult DecodeOne(const UTF8*& s, const UTF8* end, UTF32& ch, ConversionFlags flags)
{
    // Reads *s at once, so the caller must ensure s < end. On every failure s is left at the start
    // of the sequence.
    int extra = TrailBytes(*s);
    // Tested before the bytes are checked, so a sequence cut off by the end counts as exhausted
    // and not as illegal.
    if (extra >= end - s)
        return sourceExhausted;
    if (flags == basicPlaneConversion ? !IsBasicPlaneUTF8(s, extra + 1) : !IsLegalUTF8(s, extra + 1))
        return sourceIllegal;
    ch = 0;
    for (int i = 0; i <= extra; ++i)
    {
        ch += *s++;
        if (i < extra)
            ch <<= 6;
    }
    // The loop adds whole bytes, marker bits included, and one subtraction removes all the
    // markers. For C3 A9 the sum is 0x30C0 + 0xA9 = 0x3169, and less 0x3080 that is 0xE9.
    ch -= kOffsetsFromUTF8[extra];
    if (flags == strictConversion && IsSurrogate(ch))
    {
        // The loop has already moved s, so it is put back to match the other failures.
        s -= extra + 1;
        return sourceIllegal;
    }
    return conversionOK;
}

bool IsSpace(char16_t c)
{
    // std::isspace is defined for unsigned char values and EOF, hence the range test before the
    // cast. Wider spaces such as U+3000 do not count as space and are not trimmed.
    return c < 0x100 && std::isspace(static_cast<unsigned char>(c));
}

} // namespace

ConversionResult ConvertUTF8toUTF16(const UTF8*& sourceStart, const UTF8* sourceEnd, UTF16*& targetStart,
                                    UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = sourceStart;
    UTF16* target = targetStart;
    while (source < sourceEnd)
    {
        // DecodeOne moves source before the room in the target is known; going back to start lets
        // a later call convert the character whole.
        const UTF8* start = source;
        UTF32 ch = 0;
        result = DecodeOne(source, sourceEnd, ch, flags);
        if (result != conversionOK)
            break;
        if (target >= targetEnd)
        {
            source = start;
            result = targetExhausted;
            break;
        }
        if (ch <= 0xFFFF)
        {
            *target++ = UTF16(ch);
        }
        else if (ch > kMaxLegalUTF32)
        {
            *target++ = UTF16(kReplacementChar);
        }
        else
        {
            // A pair needs two units, and half a pair is not written.
            if (target + 1 >= targetEnd)
            {
                source = start;
                result = targetExhausted;
                break;
            }
            // U+1F600 less 0x10000 is 0xF600; the upper ten bits 0x3D give D83D and the lower ten
            // 0x200 give DE00.
            ch -= 0x10000;
            *target++ = UTF16((ch >> 10) + 0xD800);
            *target++ = UTF16((ch & 0x3FF) + 0xDC00);
        }
    }
    sourceStart = source;
    targetStart = target;
    return result;
}

// Returns -1 for a sequence cut off at the end and -3 for an illegal one. The pointers are copies,
// so the caller's own do not move.
long CountUTF8toUTF16(const UTF8* begin, const UTF8* end, ConversionFlags flags)
{
    long count = 0;
    while (begin < end)
    {
        UTF32 ch = 0;
        ConversionResult r = DecodeOne(begin, end, ch, flags);
        if (r == sourceExhausted)
            return -1;
        if (r == sourceIllegal)
            return -3;
        // Must match what ConvertUTF8toUTF16 writes: two units for a pair, otherwise one.
        count += (ch > 0xFFFF && ch <= kMaxLegalUTF32) ? 2 : 1;
    }
    return count;
}

namespace
{

// Reads one code point from UTF-16; unpaired surrogates pass through as their own values
// (strict mode refuses them), and basic-plane mode never pairs them.
ConversionResult NextUTF16(const UTF16*& s, const UTF16* end, UTF32& ch, ConversionFlags flags)
{
    ch = *s;
    if (flags == basicPlaneConversion)
    {
        ++s;
        return conversionOK;
    }
    if (ch >= 0xD800 && ch <= 0xDBFF)
    {
        if (s + 1 < end)
        {
            UTF32 lo = s[1];
            if (lo >= 0xDC00 && lo <= 0xDFFF)
            {
                // The reverse of the split: D83D DE00 gives 0xF400 + 0x200 + 0x10000 = 0x1F600.
                ch = ((ch - 0xD800) << 10) + (lo - 0xDC00) + 0x10000;
                s += 2;
                return conversionOK;
            }
            if (flags == strictConversion)
                return sourceIllegal;
        }
        else if (flags == strictConversion)
        {
            // The low half may still follow in the next piece of input, so this is exhausted and
            // not illegal.
            return sourceExhausted;
        }
    }
    else if (flags == strictConversion && ch >= 0xDC00 && ch <= 0xDFFF)
    {
        return sourceIllegal;
    }
    // Steps over one unit, so whatever follows an unpaired surrogate is read on its own.
    ++s;
    return conversionOK;
}

// An unpaired surrogate lies below 0x10000 and takes three bytes.
int UTF8Bytes(UTF32 ch)
{
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

} // namespace

ConversionResult ConvertUTF16toUTF8(const UTF16*& sourceStart, const UTF16* sourceEnd, UTF8*& targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = sourceStart;
    UTF8* target = targetStart;
    while (source < sourceEnd)
    {
        const UTF16* start = source;
        UTF32 ch = 0;
        result = NextUTF16(source, sourceEnd, ch, flags);
        if (result != conversionOK)
            break;
        int bytes = UTF8Bytes(ch);
        if (targetEnd - target < bytes)
        {
            source = start;
            result = targetExhausted;
            break;
        }
        // Jumps to the end of the sequence and writes backwards, as the low six bits come off
        // first. U+20AC yields AC, then 82, then the lead E0 | 2 = E2.
        target += bytes;
        switch (bytes)
        {
        case 4:
            *--target = UTF8((ch | 0x80) & 0xBF);
            ch >>= 6;
            [[fallthrough]];
        case 3:
            *--target = UTF8((ch | 0x80) & 0xBF);
            ch >>= 6;
            [[fallthrough]];
        case 2:
            *--target = UTF8((ch | 0x80) & 0xBF);
            ch >>= 6;
            [[fallthrough]];
        case 1:
            *--target = UTF8(ch | kFirstByteMark[bytes]);
        }
        // The switch has brought target back to the lead byte, so it has to pass the sequence a
        // second time.
        target += bytes;
    }
    sourceStart = source;
    targetStart = target;
    return result;
}

// NextUTF16 fails in strict mode alone, so lenient callers such as utf8() can use the result
// without a test for -3.
long CountUTF16toUTF8(const UTF16* begin, const UTF16* end, ConversionFlags flags)
{
    long count = 0;
    while (begin < end)
    {
        UTF32 ch = 0;
        if (NextUTF16(begin, end, ch, flags) != conversionOK)
            return -3;
        count += UTF8Bytes(ch);
    }
    return count;
}

// Writes at most one element per source unit, so a target as long as the source has room enough.
ConversionResult ConvertUTF16toUTF32(const UTF16*& sourceStart, const UTF16* sourceEnd, UTF32*& targetStart,
                                     UTF32* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = sourceStart;
    UTF32* target = targetStart;
    while (source < sourceEnd)
    {
        const UTF16* start = source;
        UTF32 ch = 0;
        result = NextUTF16(source, sourceEnd, ch, flags);
        if (result != conversionOK)
            break;
        if (target >= targetEnd)
        {
            source = start;
            result = targetExhausted;
            break;
        }
        *target++ = ch;
    }
    sourceStart = source;
    targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF16(const UTF32*& sourceStart, const UTF32* sourceEnd, UTF16*& targetStart,
                                     UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF32* source = sourceStart;
    UTF16* target = targetStart;
    while (source < sourceEnd)
    {
        // The source moves at the end of the loop body, so each break leaves it at the code point
        // that was not converted.
        UTF32 ch = *source;
        if (flags == strictConversion && (IsSurrogate(ch) || ch > kMaxLegalUTF32))
        {
            result = sourceIllegal;
            break;
        }
        // Values above the legal range share this branch because their replacement takes one unit
        // as well.
        if (ch <= 0xFFFF || ch > kMaxLegalUTF32)
        {
            if (target >= targetEnd)
            {
                result = targetExhausted;
                break;
            }
            *target++ = UTF16(ch <= 0xFFFF ? ch : kReplacementChar);
        }
        else
        {
            if (target + 1 >= targetEnd)
            {
                result = targetExhausted;
                break;
            }
            ch -= 0x10000;
            *target++ = UTF16((ch >> 10) + 0xD800);
            *target++ = UTF16((ch & 0x3FF) + 0xDC00);
        }
        ++source;
    }
    sourceStart = source;
    targetStart = target;
    return result;
}

long CountUTF32toUTF16(const UTF32* begin, const UTF32* end, ConversionFlags flags)
{
    long count = 0;
    for (; begin < end; ++begin)
    {
        if (flags == strictConversion && (IsSurrogate(*begin) || *begin > kMaxLegalUTF32))
            return -3;
        // Values above 0x10FFFF count as one unit, to match the replacement in
        // ConvertUTF32toUTF16.
        count += (*begin > 0xFFFF && *begin <= kMaxLegalUTF32) ? 2 : 1;
    }
    return count;
}

// ---- ustring

ustring::ustring(const char* utf8)
{
    if (utf8)
        assign_utf8(utf8, std::strlen(utf8));
}

ustring::ustring(const char* utf8, size_t n)
{
    if (utf8)
        assign_utf8(utf8, n);
}

ustring::ustring(const std::string& utf8)
{
    // The length is taken up to the first zero byte, so text after an embedded zero is dropped;
    // the constructor with a length keeps it.
    assign_utf8(utf8.c_str(), std::strlen(utf8.c_str()));
}

void ustring::assign_utf8(const char* utf8, size_t n)
{
    if (!utf8 || n == 0)
    {
        clear();
        return;
    }
    const UTF8* begin = reinterpret_cast<const UTF8*>(utf8);
    long count = CountUTF8toUTF16(begin, begin + n, lenientConversion);
    // Thrown before the string is touched, so the old text survives malformed input.
    if (count < 0)
        throw std::length_error("ustring: malformed UTF-8");
    base units(size_t(count), u'\0');
    UTF16* target = units.data();
    ConvertUTF8toUTF16(begin, begin + n, target, target + count, lenientConversion);
    // The new text is built apart and swapped in last, so a failed allocation leaves the string as
    // it was.
    base::swap(units);
}

// Null leaves the present text alone, whereas assign_utf8 would clear it.
ustring& ustring::operator=(const char* utf8)
{
    if (utf8)
        assign_utf8(utf8, std::strlen(utf8));
    return *this;
}

ustring& ustring::operator=(const std::string& utf8)
{
    return *this = utf8.c_str();
}

ustring& ustring::assign(const char* utf8)
{
    return *this = utf8;
}

void ustring::assign_wstring(const std::wstring& text)
{
    // Takes each wchar_t as one UTF-32 value. The lenient count cannot be negative, so it is used
    // unchecked.
    std::u32string cps(text.begin(), text.end());
    const UTF32* begin = cps.data();
    long count = CountUTF32toUTF16(begin, begin + cps.size(), lenientConversion);
    base units(size_t(count), u'\0');
    UTF16* target = units.data();
    ConvertUTF32toUTF16(begin, begin + cps.size(), target, target + count, lenientConversion);
    base::swap(units);
}

std::string ustring::utf8() const
{
    if (empty())
        return std::string();
    const UTF16* begin = data();
    // An unpaired surrogate becomes three bytes, which assign_utf8 accepts again: D800 goes out as
    // ED A0 80 and comes back as D800.
    long count = CountUTF16toUTF8(begin, begin + size(), lenientConversion);
    std::string out(size_t(count), '\0');
    UTF8* target = reinterpret_cast<UTF8*>(out.data());
    ConvertUTF16toUTF8(begin, begin + size(), target, target + count, lenientConversion);
    return out;
}

size_t ustring::utf8_length() const
{
    return empty() ? 0 : size_t(CountUTF16toUTF8(data(), data() + size(), lenientConversion));
}

std::wstring ustring::to_wstring() const
{
    // One element per unit is the upper bound. A surrogate pair fills one element, so the string
    // is cut below to where the conversion moved target.
    std::u32string cps(size(), U'\0');
    const UTF16* source = data();
    UTF32* target = cps.data();
    ConvertUTF16toUTF32(source, source + size(), target, target + cps.size(), lenientConversion);
    cps.resize(size_t(target - cps.data()));
    return std::wstring(cps.begin(), cps.end());
}

// Compares as UTF-8 bytes and does not decode the argument, so malformed input compares unequal
// where assigning it would throw. Null equals the empty string.
bool ustring::operator==(const char* utf8) const
{
    return this->utf8() == std::string(utf8 ? utf8 : "");
}

bool ustring::operator!=(const char* utf8) const
{
    return !(*this == utf8);
}

void ustring::trim_left()
{
    size_t i = 0;
    while (i < size() && IsSpace((*this)[i]))
        ++i;
    // One erase for the whole run; for text made of spaces alone i equals the size and the string
    // becomes empty.
    erase(0, i);
}

void ustring::trim_right()
{
    size_t n = size();
    while (n > 0 && IsSpace((*this)[n - 1]))
        --n;
    erase(n);
}

void ustring::trim()
{
    trim_left();
    trim_right();
}

// Maps unit by unit, so the length stays the same. Surrogates are skipped because half a pair has
// no case of its own, so characters beyond FFFF keep their case. The mapping follows the C locale.
void ustring::make_upper()
{
    for (char16_t& c : *this)
        if (c < 0xD800 || c > 0xDFFF)
            c = char16_t(std::towupper(wint_t(c)));
}

void ustring::make_lower()
{
    for (char16_t& c : *this)
        if (c < 0xD800 || c > 0xDFFF)
            c = char16_t(std::towlower(wint_t(c)));
}

// Runs up to the terminating zero of c_str(), so text after an embedded zero does not count.
int ustring::compare_nocase(const ustring& other) const
{
    const char16_t* a = c_str();
    const char16_t* b = other.c_str();
    for (;; ++a, ++b)
    {
        if (*a == *b)
        {
            if (*a == 0)
                return 0;
            continue;
        }
        bool surrogate = (*a >= 0xD800 && *a <= 0xDFFF) || (*b >= 0xD800 && *b <= 0xDFFF);
        // The tests for zero keep the end of the shorter string out of the case mapping; it then
        // compares as less. Surrogates match by exact value alone.
        if (!surrogate && *a && *b && std::towupper(wint_t(*a)) == std::towupper(wint_t(*b)))
            continue;
        return *b > *a ? -1 : 1;
    }
}

int ustring::replace_all(const ustring& from, const ustring& to)
{
    if (from.size() == to.size() && ustring_traits::compare(from.data(), to.data(), from.size()) == 0)
        return 0;
    // An empty pattern would be found at every turn, and a replacement that contains the pattern
    // would bring it back: "a" to "aa" would grow without end.
    if (from.empty() || to.find(from) != npos)
        return 0;
    int count = 0;
    while (from.size() <= size())
    {
        // Searches from the start each time, so matches formed by a replacement are replaced too.
        // With "ab" to "b", "aab" becomes "ab", then "b", and the count is 2.
        size_t pos = find(from);
        if (pos == npos)
            break;
        replace(pos, from.size(), to);
        ++count;
    }
    return count;
}

void ustring::vformat(const char16_t* fmt, va_list args)
{
    // The result is complete before this string changes, so the arguments may point into its own
    // text.
    NSString text = NSString::formatWideV(fmt ? fmt : u"", args);
    base::assign(text.c_str(), text.length());
}

void ustring::format(const char16_t* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vformat(fmt, args);
    va_end(args);
}

void ustring::format(const char* fmt, ...)
{
    // Converted before va_start, so an exception for malformed UTF-8 cannot skip va_end. fmt
    // itself stays as it is because va_start has to name the last parameter.
    ustring f(fmt);
    va_list args;
    va_start(args, fmt);
    vformat(f.c_str(), args);
    va_end(args);
}

ustring TrimLeft(const ustring& s)
{
    ustring t(s);
    t.trim_left();
    return t;
}

ustring TrimRight(const ustring& s)
{
    ustring t(s);
    t.trim_right();
    return t;
}

ustring Trim(const ustring& s)
{
    ustring t(s);
    t.trim();
    return t;
}

// ---- platform string bridges

namespace stl_extensions
{

NSString stringWithUString(const ustring* s)
{
    // Passing the size keeps embedded zeros; a null pointer gives an empty NSString.
    return s ? NSString(s->data(), s->size()) : NSString();
}

NSString initWithUString(const ustring* s)
{
    return stringWithUString(s);
}

NSString stringWithWString(const char16_t* s)
{
    return NSString(s, ustring_traits::length(s));
}

NSString stringWithStdWString(const std::wstring* s)
{
    if (!s || s->empty())
        return NSString();
    std::u32string cps(s->begin(), s->end());
    const UTF32* source = cps.data();
    long count = CountUTF32toUTF16(source, source + cps.size(), lenientConversion);
    if (count < 1)
        return NSString();
    std::u16string units(size_t(count), u'\0');
    UTF16* target = units.data();
    ConversionResult r =
        ConvertUTF32toUTF16(source, source + cps.size(), target, target + count, lenientConversion);
    // The buffer was measured with the same flags. If the conversion still stops early, the part
    // that was converted is kept and the unused tail cut off.
    if (r != conversionOK)
    {
        std::fprintf(stderr, "UTF conversion error: %d\n", int(r));
        units.resize(size_t(target - units.data()));
    }
    return NSString(std::move(units));
}

NSString stringWithStdString(const std::string* s)
{
    // c_str() carries no length, so the text ends at the first zero byte.
    return s ? NSString::fromLatin1(s->c_str()) : NSString();
}

ustring make_ustring(const NSString& s)
{
    ustring u;
    u.resize(s.length());
    // length() counts 16-bit units and memcpy counts bytes, hence the factor. The resize has to
    // come first to provide the storage.
    std::memcpy(u.data(), s.c_str(), s.length() * sizeof(char16_t));
    return u;
}

// Joins surrogate pairs into one wchar_t, which needs a 32-bit wchar_t to hold the value. Problems
// are reported on stderr and do not raise an error.
std::wstring wstring(const NSString& s)
{
    std::wstring out;
    const std::u16string& u = s.units();
    out.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i)
    {
        char16_t c = u[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            // A high surrogate as the very last unit is dropped, while unpaired ones elsewhere are
            // kept as their own values.
            if (i + 1 >= u.size())
            {
                std::fprintf(stderr, "unmatched surrogate pair in UTF-16 string\n");
                break;
            }
            char16_t lo = u[i + 1];
            if (lo >= 0xDC00 && lo <= 0xDFFF)
            {
                out.push_back(wchar_t(((c - 0xD800) << 10) + (lo - 0xDC00) + 0x10000));
                // Skips the low half, which would otherwise be reported as unpaired on the next
                // turn.
                ++i;
            }
            else
            {
                std::fprintf(stderr, "unpaired high surrogate in conversion from utf-16\n");
                out.push_back(wchar_t(c));
            }
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
        {
            std::fprintf(stderr, "unpaired low surrogate in conversion from utf-16\n");
            out.push_back(wchar_t(c));
        }
        else
        {
            out.push_back(wchar_t(c));
        }
    }
    return out;
}

std::string stdstring(const NSString& s)
{
    // Goes through ustring::utf8(), so the result is UTF-8 and unpaired surrogates become three
    // bytes each.
    return make_ustring(s).utf8();
}

} // namespace stl_extensions
