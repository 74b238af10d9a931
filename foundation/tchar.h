// The generic-text runtime: 16-bit twins of the C library's string, file and formatting
// functions, and the conversions between 16-bit text and 8-bit (Latin-1) text.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "foundation/datatypes.h"
#include "platform/base/string.h"

// String functions; all read up to the 0 unit.
size_t _tcslen(LPCTSTR s);
LPTSTR _tcscpy(LPTSTR dst, LPCTSTR src);
LPTSTR _tcsncpy(LPTSTR dst, LPCTSTR src, size_t n);
int _tcscmp(LPCTSTR a, LPCTSTR b);
int _tcsicmp(LPCTSTR a, LPCTSTR b);
LPCTSTR _tcschr(LPCTSTR s, TCHAR c);
LPTSTR _tcschr(LPTSTR s, TCHAR c);
LPCTSTR _tcsrchr(LPCTSTR s, TCHAR c);
LPTSTR _tcsrchr(LPTSTR s, TCHAR c);
LPCTSTR _tcsstr(LPCTSTR s, LPCTSTR sub);
LPTSTR _tcsstr(LPTSTR s, LPCTSTR sub);
LPCTSTR _tcspbrk(LPCTSTR s, LPCTSTR set);
LPTSTR _tcspbrk(LPTSTR s, LPCTSTR set);
size_t _tcscspn(LPCTSTR s, LPCTSTR set);
size_t _tcsspn(LPCTSTR s, LPCTSTR set);
int _tcsicoll(LPCTSTR a, LPCTSTR b);
int _tcscoll(LPCTSTR a, LPCTSTR b);
LPTSTR wcslwr(LPTSTR s);
LPTSTR wcsupr(LPTSTR s);
int _ttoi(LPCTSTR s);
long _ttol(LPCTSTR s);
double _ttof(LPCTSTR s); // with the utilities (utils/utils)

// Conversions. Buffers hold one unit (byte) more than the count given: the terminator goes behind it.
LPTSTR A2THelper(LPCSTR src, LPTSTR dst, int n);
LPSTR T2AHelper(LPCTSTR src, LPSTR dst, int n);
int MultiByteToUTF16(LPTSTR dst, LPCSTR src, size_t n);
int UTF16ToMultiByte(LPSTR dst, LPCTSTR src, size_t n);
wchar_t* UTF16ToWideChar(LPCTSTR src, wchar_t* dst, size_t n);
NSString T2NSString(LPCTSTR s);
std::string T2FileSystemRepresentation(LPCTSTR s); // UTF-8

// Files and time.
FILE* _tfopen(LPCTSTR path, LPCTSTR mode);
int _taccess(LPCTSTR path, int mode);
TCHAR _fgettc(FILE* f); // 0xFFFF at the end of the file
size_t _tcsftime(LPTSTR dst, size_t maxsize, LPCTSTR fmt, const struct tm* tm);
// Outputs may be null; each written one is cut to fit _MAX_DIR, _MAX_FNAME or _MAX_EXT units
// with its terminator. The drive is never written.
void _tsplitpath(LPCTSTR path, LPTSTR drive, LPTSTR dir, LPTSTR fname, LPTSTR ext);

// Formatting: %s takes a terminated 16-bit string and %S an 8-bit C string; %c and %C take a
// character (a char or a TCHAR). "l" on integer conversions means 32 bits, as for LONG and DWORD.
NSString FormatNSString(const char* fmt, va_list args);
NSString FormatNSString(LPCTSTR fmt, va_list args);
int _stprintf(LPTSTR dst, LPCTSTR fmt, ...); // no terminator written; answers the units written
int _ftprintf(FILE* f, LPCTSTR fmt, ...);
int _vftprintf(FILE* f, LPCTSTR fmt, va_list args);
int _tprintf(LPCTSTR fmt, ...);
int _vtprintf(LPCTSTR fmt, va_list args);

// 8-bit functions.
int _stricmp(const char* a, const char* b);
char* _strupr(char* s);
char* _strlwr(char* s);

// Scoped conversions for call sites: A2T("text") lives until the end of the full expression.
class CA2T
{
public:
    explicit CA2T(LPCSTR src);
    operator LPCTSTR() const { return m_text.c_str(); }
    LPCTSTR c_str() const { return m_text.c_str(); }

private:
    std::u16string m_text;
};

class CT2A
{
public:
    explicit CT2A(LPCTSTR src);
    operator LPCSTR() const { return m_text.c_str(); }
    LPCSTR c_str() const { return m_text.c_str(); }

private:
    std::string m_text;
};

#define USES_CONVERSION
#define A2T(s) (CA2T(s).c_str())
#define A2CT(s) (CA2T(s).c_str())
#define T2A(s) (CT2A(s).c_str())
#define T2CA(s) (CT2A(s).c_str())
