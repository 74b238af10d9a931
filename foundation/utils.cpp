/*
 * Holds independent helpers, many of them thin layers over the C library and the platform classes.
 * The coded-number pair shares one table of alphabets, so both functions must index it alike.
 * DebugTrace and DebugLog format their arguments first and then share one line printer; DebugLog
 * goes on to the log file, whose opening mode depends on a flag kept for the whole run.
 */
#include "foundation/utils.h"

#include <cstdarg>
#include <cstdlib>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/tchar.h"
#include "platform/application/sound.h"
#include "platform/base/files.h"
#include "platform/base/string.h"
#include "platform/views/screen.h"

namespace
{

// One coding alphabet per digit position; each holds ten distinct lower-case characters.
const char16_t* const kAlphabets[5] = {u"k7m2x9q4w1", u"p3z8r5t0v6", u"b4n1c7j2h9", u"f5g8d3s6a0",
                                       u"y2u9e4o7i1"};

// Set at start-up and cleared by the first DebugLog: the first one empties the log file.
bool s_firstDebugLog = true;

void PrintTraceLine(const CString& text)
{
    _ftprintf(stderr, u"%s\n", static_cast<LPCTSTR>(text));
}

void WriteDebugLog(const CString& text)
{
    PrintTraceLine(text);
    FILE* f = std::fopen("debug.log", s_firstDebugLog ? "w" : "a+");
    // Cleared even when the open failed, so a later call appends and does not empty the file.
    s_firstDebugLog = false;
    if (!f)
        return;
    std::string bytes = text.GetNSString().lossyLatin1();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

CString FormatFrom8Bit(const char* format, va_list args)
{
    CString f(format);
    CString text;
    text.FormatV(f, args);
    return text;
}

} // namespace

double _ttof(LPCTSTR text)
{
    return std::atof(CT2A(text));
}

CString FormatZeroPadded(int number, int numDigit)
{
    KV_ASSERT(number >= 0 && number < 100000);
    KV_ASSERT(numDigit > 0 && numDigit <= 5);
    // Tested again after the assertions, so a bad call that gets past them yields an empty string
    // and the digit position stays within the five alphabets.
    if (number < 0 || number >= 100000 || numDigit <= 0 || numDigit > 5)
        return CString();
    CString text;
    text.Format(u"%0*d", numDigit, number);
    int num = text.GetLength();
    KV_ASSERT(num == numDigit);
    // A number with more digits than asked for ends here: 123 with numDigit 2 formats to three
    // characters.
    if (num != numDigit)
        return CString();
    // The position picks the alphabet and the digit picks the character in it: 42 in three digits
    // is "042", which becomes "krn".
    for (int p = 0; p < num; ++p)
        text.SetAt(p, kAlphabets[p][text[p] - u'0']);
    return text;
}

int ParseDecimal(CString& text)
{
    // The alphabets are lower case, so the caller's own string is lowered in place.
    text.MakeLower();
    int n = text.GetLength();
    if (n < 1 || n > 5)
        return 0;
    int value = 0;
    for (int p = 0; p < n; ++p)
    {
        LPCTSTR hit = _tcschr(kAlphabets[p], text[p]);
        if (!hit)
            return 0;
        // "krn" gives the digits 0, 4 and 2, hence 42.
        value = value * 10 + int(hit - kAlphabets[p]);
    }
    return value;
}

void DebugTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString text = FormatFrom8Bit(format, args);
    va_end(args);
    PrintTraceLine(text);
}

void DebugLog(LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    WriteDebugLog(text);
}

void DebugLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString text = FormatFrom8Bit(format, args);
    va_end(args);
    WriteDebugLog(text);
}

bool TimeToVariantDate(time_t time, double* pDate)
{
    // The seconds are stored as they are, not as days; a double holds each 32-bit integer exactly.
    if (pDate)
        *pDate = double(int32_t(time));
    return true;
}

bool VariantDateToTime(double date, time_t* pTime)
{
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined. Such values and NaN become -1; a fraction is dropped, so 12.9 gives 12.
    if (pTime)
        *pTime = time_t(int32_t(date >= INT32_MIN && date <= INT32_MAX ? date : -1));
    return true;
}

const tavrel::utils::CColor& GetWhiteColor()
{
    return tavrel::utils::CColor::kWhite;
}

const tavrel::utils::CColor& GetBlackColor()
{
    return tavrel::utils::CColor::kBlack;
}

FILE* OpenTextSkippingBOM(LPCTSTR path)
{
    std::string fsPath = T2FileSystemRepresentation(path);
    FILE* f = std::fopen(fsPath.c_str(), "rb");
    if (!f)
        return nullptr;
    unsigned char bom[2] = {0, 0};
    // The stream is handed back just past the two mark bytes; a file shorter than that is reopened
    // below.
    if (std::fread(bom, 1, 2, f) == 2 &&
        ((bom[0] == 0xFF && bom[1] == 0xFE) || (bom[0] == 0xFE && bom[1] == 0xFF)))
        return f;
    std::fclose(f);
    return std::fopen(fsPath.c_str(), "r");
}

void LogPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void DebugPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

long GetSystemVersion()
{
    return 0;
}

int GetScreenDPI()
{
    const platform::Screen* pScreen = platform::Screen::mainScreen();
    if (pScreen == nullptr)
        return 72;
    const platform::Size resolution = pScreen->deviceResolution();
    return static_cast<int>((static_cast<float>(resolution.width) + static_cast<float>(resolution.height)) /
                            2.0f);
}

void PlaySoundFile(LPCTSTR path)
{
    if (path == nullptr || path[0] == 0)
        return;
    platform::playSoundFile(platform::String(path).utf8());
}

ustring GetFullUserName()
{
    // The password database is outside text: a malformed name is mended, not thrown on.
    const std::u16string units = platform::String::fromUTF8(platform::fullUserName()).units();
    return ustring(units.c_str(), units.size());
}
