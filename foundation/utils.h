// Small utilities of the foundation: number parsing of 16-bit text, coded numbers, debug output,
// time slots of variants, colour defaults and BOM-aware opening of text files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "foundation/CString.h"
#include "foundation/color.h"
#include "foundation/datatypes.h"
#include "foundation/ustring.h"

// The leading number of the text (atof of its 8-bit form); 0 when there is none.
double _ttof(LPCTSTR text);

// A number of 0..99999 as numDigit (1..5) coded characters, and back (0 for text that is not one).
CString FormatZeroPadded(int number, int numDigit);
int ParseDecimal(CString& text);

// Debug output: a line on standard error; DebugLog also appends the text to "debug.log" in the
// current folder (emptied by the first DebugLog of a run).
void DebugTrace(const char* format, ...);
void DebugLog(LPCTSTR format, ...);
void DebugLog(const char* format, ...);
// printf-formatted text as it is: LogPrintf to standard error, DebugPrintf to standard output.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The system's version number in the packed form of the system it was written for; this system has
// none, so 0, as when the question fails there.
long GetSystemVersion();
// The main screen's resolution in dots per inch (horizontal and vertical averaged); 72 without a
// screen.
int GetScreenDPI();
// Plays the sound file through the platform's sound hook; nothing for a null or empty path.
void PlaySoundFile(LPCTSTR path);
// The user's full name, else the login name.
ustring GetFullUserName();

// Times travel in the date slot of a variant unchanged.
bool TimeToVariantDate(time_t time, double* pDate);
bool VariantDateToTime(double date, time_t* pTime);

// Opaque white (packed 0xFFFFFFFF) and opaque black (0xFF000000), the rendering options' defaults.
const tavrel::utils::CColor& GetWhiteColor();
const tavrel::utils::CColor& GetBlackColor();

// Opens a text file for reading: after a UTF-16 byte-order mark (FF FE or FE FF) in binary mode,
// otherwise from the start in text mode. Null when it cannot be opened.
FILE* OpenTextSkippingBOM(LPCTSTR path);
