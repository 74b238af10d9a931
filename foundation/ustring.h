// ustring: the value-semantic UTF-16 string of the common utilities, with its UTF conversions,
// string utilities and the bridges to the platform string.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <ios>
#include <string>
#include <string_view>

#include "platform/base/string.h"

// ---- UTF conversion routines on half-open ranges; both positions advance.

typedef unsigned char UTF8;
typedef char16_t UTF16;
typedef char32_t UTF32;

enum ConversionResult
{
    conversionOK = 0,
    sourceExhausted = 1,
    targetExhausted = 2,
    sourceIllegal = 3
};
// strict refuses encoded surrogates; lenient lets them through. basicPlane is the text files' rule:
// UTF-8 sequences of one to three bytes read by their bit pattern alone (overlong forms and encoded
// surrogates pass, four-byte sequences are illegal), and every 16-bit unit encoded by itself.
enum ConversionFlags
{
    strictConversion = 0,
    lenientConversion = 1,
    basicPlaneConversion = 2
};

ConversionResult ConvertUTF8toUTF16(const UTF8*& sourceStart, const UTF8* sourceEnd, UTF16*& targetStart,
                                    UTF16* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const UTF16*& sourceStart, const UTF16* sourceEnd, UTF8*& targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF32(const UTF16*& sourceStart, const UTF16* sourceEnd, UTF32*& targetStart,
                                     UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF16(const UTF32*& sourceStart, const UTF32* sourceEnd, UTF16*& targetStart,
                                     UTF16* targetEnd, ConversionFlags flags);
// Units the bytes decode to; -1 when the last sequence is cut off, -3 when a sequence is illegal.
long CountUTF8toUTF16(const UTF8* begin, const UTF8* end, ConversionFlags flags);
long CountUTF16toUTF8(const UTF16* begin, const UTF16* end, ConversionFlags flags);
long CountUTF32toUTF16(const UTF32* begin, const UTF32* end, ConversionFlags flags);

// ---- character traits of 16-bit units

struct ustring_traits
{
    typedef char16_t char_type;
    typedef std::uint_least16_t int_type;
    typedef std::streamoff off_type;
    typedef std::u16streampos pos_type;
    typedef std::mbstate_t state_type;

    static constexpr void assign(char_type& c1, const char_type& c2) noexcept { c1 = c2; }
    static constexpr bool eq(char_type a, char_type b) noexcept { return a == b; }
    static constexpr bool lt(char_type a, char_type b) noexcept { return a < b; }
    // Stops with 0 where both units are 0; otherwise 1 or -1 at the first difference.
    static constexpr int compare(const char_type* a, const char_type* b, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            if (a[i] != b[i])
                return a[i] > b[i] ? 1 : -1;
            if (a[i] == 0)
                return 0;
        }
        return 0;
    }
    static constexpr size_t length(const char_type* p)
    {
        size_t n = 0;
        if (p)
            while (p[n])
                ++n;
        return n;
    }
    static constexpr const char_type* find(const char_type* p, size_t n, const char_type& c)
    {
        for (size_t i = 0; i < n; ++i)
            if (p[i] == c)
                return p + i;
        return nullptr;
    }
    static char_type* move(char_type* dst, const char_type* src, size_t n)
    {
        if (n)
            std::memmove(dst, src, n * sizeof(char_type));
        return dst;
    }
    // Copies up to a 0 unit and fills the rest of the n units with 0.
    static constexpr char_type* copy(char_type* dst, const char_type* src, size_t n)
    {
        if (!dst || !src || n == 0)
            return nullptr;
        if (dst == src)
            return dst;
        size_t i = 0;
        for (; i < n && src[i]; ++i)
            dst[i] = src[i];
        for (; i < n; ++i)
            dst[i] = 0;
        return dst;
    }
    static constexpr char_type* assign(char_type* p, size_t n, char_type c)
    {
        for (size_t i = 0; i < n; ++i)
            p[i] = c;
        return p;
    }
    static constexpr char_type to_char_type(int_type c) noexcept { return char_type(c); }
    static constexpr int_type to_int_type(char_type c) noexcept { return int_type(c); }
    static constexpr bool eq_int_type(int_type a, int_type b) noexcept { return a == b; }
    static constexpr int_type eof() noexcept { return int_type(0xFFFF); }
    static constexpr int_type not_eof(int_type c) noexcept { return eq_int_type(c, eof()) ? 0 : c; }
};

class ustring : public std::basic_string<char16_t, ustring_traits>
{
public:
    typedef std::basic_string<char16_t, ustring_traits> base;
    using base::base;
    using base::operator=;

    ustring() = default;
    ustring(const base& s) : base(s) {}
    ustring(base&& s) : base(std::move(s)) {}
    // 8-bit input is UTF-8; malformed input throws std::length_error.
    ustring(const char* utf8);
    ustring(const char* utf8, size_t n);
    ustring(const std::string& utf8);

    void assign_utf8(const char* utf8, size_t n);
    ustring& operator=(const char* utf8); // a null pointer leaves the contents
    ustring& operator=(const std::string& utf8);
    ustring& assign(const char* utf8);
    using base::assign;
    void assign_wstring(const std::wstring& text);

    std::string utf8() const;
    size_t utf8_length() const;
    std::wstring to_wstring() const;
    bool operator==(const char* utf8) const;
    bool operator!=(const char* utf8) const;

    void trim_left();
    void trim_right();
    void trim();
    void make_upper();
    void make_lower();
    int compare_nocase(const ustring& other) const;
    // Replaces until no occurrence is left; answers the count. An empty `from`, or a `to` that
    // contains `from`, would never end: those answer 0 and change nothing.
    int replace_all(const ustring& from, const ustring& to);

    // printf-style: "%s" takes a terminated 16-bit string, "%S" an 8-bit C string.
    void format(const char16_t* fmt, ...);
    void format(const char* fmt, ...);
    void vformat(const char16_t* fmt, va_list args);

    // Pieces and concatenations stay ustrings.
    ustring substr(size_type pos = 0, size_type n = npos) const { return ustring(base::substr(pos, n)); }
    friend ustring operator+(const ustring& a, const ustring& b) { return ustring(a.base_() + b.base_()); }
    friend ustring operator+(const ustring& a, const char16_t* b) { return ustring(a.base_() + b); }
    friend ustring operator+(const char16_t* a, const ustring& b) { return ustring(a + b.base_()); }
    friend ustring operator+(const ustring& a, char16_t b) { return ustring(a.base_() + b); }
    friend ustring operator+(char16_t a, const ustring& b) { return ustring(a + b.base_()); }

private:
    const base& base_() const { return *this; }
};

template <> struct std::hash<ustring>
{
    size_t operator()(const ustring& s) const noexcept
    {
        return std::hash<std::u16string_view>()(std::u16string_view(s.data(), s.size()));
    }
};

ustring TrimLeft(const ustring& s);
ustring TrimRight(const ustring& s);
ustring Trim(const ustring& s);

// The platform string's additions for ustring, std::wstring and std::string.
namespace stl_extensions
{
NSString stringWithUString(const ustring* s);
NSString initWithUString(const ustring* s);
NSString stringWithWString(const char16_t* s);
NSString stringWithStdWString(const std::wstring* s);
NSString stringWithStdString(const std::string* s); // through the 8-bit C-string encoding
ustring make_ustring(const NSString& s);
std::wstring wstring(const NSString& s);
std::string stdstring(const NSString& s); // UTF-8
} // namespace stl_extensions
