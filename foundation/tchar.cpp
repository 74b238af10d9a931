/*
 * Provides C-style string, conversion, file and print functions for 16-bit text. Narrowing goes in
 * two steps, first from units to code points and then to Latin-1 bytes; the number parsers and the
 * time formatter use it through CT2A. The print functions build the whole text with FormatNSString
 * before they write it. File names take another route and become UTF-8, so characters beyond
 * Latin-1 survive in paths.
 */
#include "foundation/tchar.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/ustring.h"
#include "platform/base/log.h"

namespace
{

const TCHAR kEmpty[1] = {0};

LPCTSTR OrEmpty(LPCTSTR s)
{
    // Gives null pointers a terminator to stop at, so the loops in the callers need no null test
    // of their own.
    return s ? s : kEmpty;
}

// Latin-1 is the 8-bit system encoding: one byte per character, U+0000 to U+00FF.
// Answers the bytes written before the terminator, or -1 when a character has no 8-bit form;
// `written` always tells how many bytes were stored.
int EncodeLatin1(LPSTR dst, const std::vector<char32_t>& cps, size_t n, size_t& written)
{
    written = 0;
    for (char32_t cp : cps)
    {
        // Room is tested before the character, so one that cannot be encoded does no harm beyond
        // the limit: with n = 2, "ab" followed by U+20AC answers 2, not -1.
        if (written >= n)
            break;
        if (cp > 0xFF)
            return -1;
        dst[written] = char(cp);
        // The zero is stored but not counted, so the answer is the text length.
        if (cp == 0)
            return int(written);
        ++written;
    }
    return int(written);
}

// 16-bit units to code points as UTF16ToMultiByte reads them; false on a bad surrogate.
bool DecodeUnits(LPCTSTR src, size_t n, std::vector<char32_t>& cps)
{
    for (size_t i = 0; i < n; ++i)
    {
        TCHAR u = src[i];
        if (u >= 0xDC00 && u <= 0xDFFF)
        {
            std::printf("Bad value for first surrogate:%u\n", unsigned(u));
            return false;
        }
        if (u >= 0xD800 && u <= 0xDBFF)
        {
            // A pair split by the end of the input reads 0 as its second half and is rejected.
            TCHAR lo = (i + 1 < n) ? src[i + 1] : 0;
            if (lo < 0xDC00 || lo > 0xDFFF)
            {
                std::printf("Bad second surrogate:%u\n", unsigned(lo));
                return false;
            }
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cps.push_back(0x10000 + ((char32_t(u) & 0x3FF) << 10) + (char32_t(lo) & 0x3FF));
            ++i;
            continue;
        }
        // The terminator goes into the list too; EncodeLatin1 relies on it to end the output when
        // there is room.
        cps.push_back(u);
        if (u == 0)
            break;
    }
    return true;
}

// Case mapping in place; refuses a mapping that would lengthen the text.
LPTSTR MapCaseInPlace(LPTSTR s, bool upper, const char* name)
{
    if (!s)
        return s;
    NSString text(s);
    NSString mapped = upper ? text.uppercase() : text.lowercase();
    // The size of the caller's buffer is unknown here, so only the length of the old text can be
    // relied on. A longer result leaves the text unchanged.
    if (mapped.length() > text.length())
    {
        std::printf("%s:cannot convert because length increased\n", name);
        return s;
    }
    std::memcpy(s, mapped.c_str(), mapped.length() * sizeof(TCHAR));
    return s;
}

} // namespace

// ---- string functions

size_t _tcslen(LPCTSTR s)
{
    if (!s)
        return 0;
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

LPTSTR _tcscpy(LPTSTR dst, LPCTSTR src)
{
    if (!dst || !src)
        return nullptr;
    if (dst == src)
        return dst;
    // memmove lets the two ranges overlap, as when text is shifted within one buffer. The extra
    // unit is the terminator.
    std::memmove(dst, src, (_tcslen(src) + 1) * sizeof(TCHAR));
    return dst;
}

LPTSTR _tcsncpy(LPTSTR dst, LPCTSTR src, size_t n)
{
    if (!dst || !src || n == 0)
        return nullptr;
    if (dst == src)
        return dst;
    size_t i = 0;
    for (; i < n && src[i]; ++i)
        dst[i] = src[i];
    // The rest is filled with zeros, but a source of n or more units leaves no terminator: "abc"
    // with n = 3 stores just the three letters, with n = 5 two zeros follow.
    for (; i < n; ++i)
        dst[i] = 0;
    return dst;
}

// Null compares equal to the empty text. The order is that of the raw 16-bit units, without regard
// to language, so surrogate pairs sort below U+E000 to U+FFFF.
int _tcscmp(LPCTSTR a, LPCTSTR b)
{
    a = OrEmpty(a);
    b = OrEmpty(b);
    for (;; ++a, ++b)
    {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

int _tcsicmp(LPCTSTR a, LPCTSTR b)
{
    return NSString(OrEmpty(a)).caseInsensitiveCompare(NSString(OrEmpty(b)));
}

LPCTSTR _tcschr(LPCTSTR s, TCHAR c)
{
    // Unlike strchr, a search for 0 finds nothing rather than the terminator.
    if (!s || c == 0)
        return nullptr;
    for (; *s; ++s)
        if (*s == c)
            return s;
    return nullptr;
}

LPTSTR _tcschr(LPTSTR s, TCHAR c)
{
    return const_cast<LPTSTR>(_tcschr(static_cast<LPCTSTR>(s), c));
}

LPCTSTR _tcsrchr(LPCTSTR s, TCHAR c)
{
    if (!s)
        return nullptr;
    LPCTSTR found = nullptr;
    for (;; ++s)
    {
        // Compared before the end test, so a search for 0 answers the terminator, which _tcschr
        // does not do.
        if (*s == c)
            found = s;
        if (*s == 0)
            return found;
    }
}

LPTSTR _tcsrchr(LPTSTR s, TCHAR c)
{
    return const_cast<LPTSTR>(_tcsrchr(static_cast<LPCTSTR>(s), c));
}

LPCTSTR _tcsstr(LPCTSTR s, LPCTSTR sub)
{
    if (!s)
        return nullptr;
    if (!sub || !*sub)
        return s;
    for (; *s; ++s)
    {
        size_t i = 0;
        // No length check is needed: the terminator of s differs from any non-zero unit of sub and
        // stops the comparison.
        while (sub[i] && s[i] == sub[i])
            ++i;
        if (!sub[i])
            return s;
    }
    return nullptr;
}

LPTSTR _tcsstr(LPTSTR s, LPCTSTR sub)
{
    return const_cast<LPTSTR>(_tcsstr(static_cast<LPCTSTR>(s), sub));
}

LPCTSTR _tcspbrk(LPCTSTR s, LPCTSTR set)
{
    if (!s || !set)
        return nullptr;
    for (; *s; ++s)
        if (_tcschr(set, *s))
            return s;
    return nullptr;
}

LPTSTR _tcspbrk(LPTSTR s, LPCTSTR set)
{
    return const_cast<LPTSTR>(_tcspbrk(static_cast<LPCTSTR>(s), set));
}

size_t _tcscspn(LPCTSTR s, LPCTSTR set)
{
    size_t n = 0;
    if (!s)
        return 0;
    // A null set contains nothing, so the count runs over the whole text.
    while (s[n] && !_tcschr(set, s[n]))
        ++n;
    return n;
}

size_t _tcsspn(LPCTSTR s, LPCTSTR set)
{
    size_t n = 0;
    if (!s || !set || !*set)
        return 0;
    while (s[n] && _tcschr(set, s[n]))
        ++n;
    return n;
}

int _tcsicoll(LPCTSTR, LPCTSTR)
{
    platform::logLine("_tcsicoll is not implemented!\n");
    return 0;
}

int _tcscoll(LPCTSTR, LPCTSTR)
{
    platform::logLine("_tcscoll is not implemented!\n");
    return 0;
}

LPTSTR wcslwr(LPTSTR s)
{
    return MapCaseInPlace(s, false, "wcslwr");
}

LPTSTR wcsupr(LPTSTR s)
{
    return MapCaseInPlace(s, true, "wcsupr");
}

int _ttoi(LPCTSTR s)
{
    // The 8-bit text ends at the first character outside Latin-1, so digits before it still count.
    // The temporary lives until atoi has returned.
    return std::atoi(CT2A(s));
}

long _ttol(LPCTSTR s)
{
    return std::atol(CT2A(s));
}

// ---- conversions

int MultiByteToUTF16(LPTSTR dst, LPCSTR src, size_t n)
{
    if (!dst || !src)
        return -1;
    size_t i = 0;
    // Going through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes U+00E9, not
    // 0xFFE9.
    for (; i < n && src[i]; ++i)
        dst[i] = TCHAR(static_cast<unsigned char>(src[i]));
    // A source that fills all n units gets no terminator; the caller has to add one or go by the
    // count.
    if (i < n)
        dst[i] = 0;
    return int(i);
}

int UTF16ToMultiByte(LPSTR dst, LPCTSTR src, size_t n)
{
    if (!dst || !src)
        return -1;
    std::vector<char32_t> cps;
    // The input is decoded completely first, so a bad surrogate leaves dst untouched.
    if (!DecodeUnits(src, n, cps))
        return -1;
    size_t written = 0;
    return EncodeLatin1(dst, cps, n, written);
}

LPTSTR A2THelper(LPCSTR src, LPTSTR dst, int n)
{
    if (!dst || n < 0)
        return dst;
    int count = MultiByteToUTF16(dst, src ? src : "", size_t(n));
    // With n units copied the terminator lands in dst[n], so the buffer must hold n + 1 units.
    dst[count >= 0 && count <= n ? count : 0] = 0;
    return dst;
}

LPSTR T2AHelper(LPCTSTR src, LPSTR dst, int n)
{
    if (!dst || n < 0)
        return dst;
    src = OrEmpty(src);
    std::vector<char32_t> cps;
    // A bad surrogate empties the whole result, whereas a character outside Latin-1 only cuts it
    // short.
    if (!DecodeUnits(src, size_t(n), cps))
    {
        dst[0] = 0;
        return dst;
    }
    // A character without an 8-bit form ends the text: the converted prefix stays, terminated.
    size_t written = 0;
    int count = EncodeLatin1(dst, cps, size_t(n), written);
    // When the encoder answers -1, written still tells how much of the prefix is valid. As in
    // A2THelper the terminator can land in dst[n].
    dst[count >= 0 ? size_t(count) : written] = 0;
    return dst;
}

wchar_t* UTF16ToWideChar(LPCTSTR src, wchar_t* dst, size_t n)
{
    if (!dst || n == 0)
        return dst;
    src = OrEmpty(src);
    size_t len = _tcslen(src);
    // A surrogate pair becomes one code point, so there are never more code points than units. The
    // extra element keeps the vector non-empty for empty text.
    std::vector<char32_t> out(len + 1);
    const char16_t* s = src;
    char32_t* t = out.data();
    ConvertUTF16toUTF32(s, src + len, t, out.data() + len, lenientConversion);
    size_t count = size_t(t - out.data());
    // A text that does not fit with its terminator is dropped completely, not cut.
    if (count + 1 > n)
    {
        dst[0] = 0;
        return dst;
    }
    for (size_t i = 0; i < count; ++i)
        dst[i] = wchar_t(out[i]);
    dst[count] = 0;
    return dst;
}

NSString T2NSString(LPCTSTR s)
{
    return NSString(OrEmpty(s));
}

std::string T2FileSystemRepresentation(LPCTSTR s)
{
    return T2NSString(s).utf8();
}

CA2T::CA2T(LPCSTR src) : m_text(platform::String::fromLatin1(src ? src : "").units()) {}

CT2A::CT2A(LPCTSTR src)
{
    src = OrEmpty(src);
    std::vector<char> buf(_tcslen(src) * 2 + 2);
    // One byte is held back because T2AHelper may write its terminator just past the count it is
    // given.
    T2AHelper(src, buf.data(), int(buf.size() - 1));
    m_text = buf.data();
}

// ---- files and time

FILE* _tfopen(LPCTSTR path, LPCTSTR mode)
{
    // Three mode characters at most, as in "rb+"; the fourth element stays 0 and ends the text.
    char m[4] = {0, 0, 0, 0};
    for (int i = 0; mode && i < 3 && mode[i]; ++i)
        m[i] = char(mode[i] & 0xFF);
    return std::fopen(T2FileSystemRepresentation(path).c_str(), m);
}

int _taccess(LPCTSTR path, int mode)
{
    return access(T2FileSystemRepresentation(path).c_str(), mode);
}

TCHAR _fgettc(FILE* f)
{
    int lo = std::fgetc(f);
    if (lo == EOF)
        return 0xFFFF;
    int hi = std::fgetc(f);
    if (hi == EOF)
        return 0xFFFF;
    // The low byte comes first: 41 00 reads as U+0041. A lone last byte counts as the end of the
    // file.
    return TCHAR(lo | (hi << 8));
}

size_t _tcsftime(LPTSTR dst, size_t maxsize, LPCTSTR fmt, const struct tm* tm)
{
    if (!dst || maxsize == 0 || !tm)
        return 0;
    CT2A format(fmt);
    std::vector<char> buf(maxsize);
    size_t n = std::strftime(buf.data(), maxsize, format, tm);
    // strftime answers 0 both when the text does not fit and when it is empty; either way dst
    // becomes empty.
    if (n == 0)
    {
        dst[0] = 0;
        return 0;
    }
    MultiByteToUTF16(dst, buf.data(), maxsize);
    dst[n] = 0;
    return n;
}

// The drive buffer is never written; a drive letter stays in the folder part. "C:\maps\city.map\"
// gives folder "C:/maps", name "city" and extension ".map".
void _tsplitpath(LPCTSTR path, LPTSTR drive, LPTSTR dir, LPTSTR fname, LPTSTR ext)
{
    (void)drive;
    std::u16string p(OrEmpty(path));
    for (char16_t& c : p)
        if (c == u'\\')
            c = u'/';
    // The last component, ignoring trailing separators as the platform's path functions do.
    size_t end = p.size();
    while (end > 1 && p[end - 1] == u'/')
        --end;
    size_t slash = p.rfind(u'/', end == 0 ? 0 : end - 1);
    std::u16string last =
        slash == std::u16string::npos ? p.substr(0, end) : p.substr(slash + 1, end - slash - 1);
    std::u16string folder;
    if (slash != std::u16string::npos)
    {
        folder = p.substr(0, slash);
        while (folder.size() > 1 && folder.back() == u'/')
            folder.pop_back();
        // Only the root leaves nothing before the slash, so "/city.map" gets "/" as its folder.
        if (folder.empty())
            folder.assign(1, u'/');
    }
    if (last == u"/")
        last.clear();
    size_t dot = last.rfind(u'.');
    std::u16string name = last, extension;
    // A leading dot belongs to the name: ".profile" is all name and no extension.
    if (dot != std::u16string::npos && dot != 0)
    {
        name = last.substr(0, dot);
        extension = last.substr(dot + 1);
    }
    auto put = [](LPTSTR out, const std::u16string& text, size_t capacity)
    {
        if (!out)
            return;
        // Longer parts are cut to leave room for the terminator.
        size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
        std::memcpy(out, text.data(), n * sizeof(TCHAR));
        out[n] = 0;
    };
    put(dir, folder, _MAX_DIR);
    put(fname, name, _MAX_FNAME);
    put(ext, u"." + extension, _MAX_EXT);
}

// ---- formatting and printing

NSString FormatNSString(const char* fmt, va_list args)
{
    // The 8-bit format is widened so that both overloads share one formatter.
    return FormatNSString(platform::String::fromLatin1(fmt ? fmt : "").c_str(), args);
}

NSString FormatNSString(LPCTSTR fmt, va_list args)
{
    return NSString::formatWideV(OrEmpty(fmt), args);
}

int _stprintf(LPTSTR dst, LPCTSTR fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    NSString text = FormatNSString(fmt, args);
    va_end(args);
    std::memcpy(dst, text.c_str(), text.length() * sizeof(TCHAR));
    return int(text.length());
}

int _vftprintf(FILE* f, LPCTSTR fmt, va_list args)
{
    std::string bytes = FormatNSString(fmt, args).lossyLatin1();
    // The finished bytes are written as they are, so a percent sign that came from an argument is
    // not read as a format again. The answer counts bytes written.
    return int(std::fwrite(bytes.data(), 1, bytes.size(), f));
}

int _ftprintf(FILE* f, LPCTSTR fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = _vftprintf(f, fmt, args);
    va_end(args);
    return n;
}

int _vtprintf(LPCTSTR fmt, va_list args)
{
    return _vftprintf(stdout, fmt, args);
}

int _tprintf(LPCTSTR fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = _vftprintf(stdout, fmt, args);
    va_end(args);
    return n;
}

// ---- 8-bit functions

int _stricmp(const char* a, const char* b)
{
    // Also covers two null pointers, which the loop could not read.
    if (a == b)
        return 0;
    for (;; ++a, ++b)
    {
        int ca = std::tolower(static_cast<signed char>(*a));
        int cb = std::tolower(static_cast<signed char>(*b));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

char* _strupr(char* s)
{
    for (char* p = s; p && *p; ++p)
        *p = char(std::toupper(static_cast<unsigned char>(*p)));
    return s;
}

char* _strlwr(char* s)
{
    for (char* p = s; p && *p; ++p)
        *p = char(std::tolower(static_cast<unsigned char>(*p)));
    return s;
}
