/*
 * Converts between 32-bit second counts, calendar parts and text. Calendar parts go through mktime
 * and then ToTime32, which narrows the result or marks it invalid; the getters and formats go the
 * other way through the C library's breakdown, computed anew on each call. Local results therefore
 * depend on the process's time zone. Spans are formatted by a small parser of their own, not by
 * strftime.
 */
#include "foundation/ctime.h"

#include <climits>
#include <cstdio>

#include "foundation/cexception.h"
#include "foundation/tchar.h"
#include "platform/base/clock.h"

namespace
{

constexpr int kMaxTimeBufferSize = 128;

// Times outside the 32-bit range have no CTime value: they become the invalid value.
int32_t ToTime32(time_t t)
{
    // The test must come before the cast, which would wrap a late time into a plausible wrong one.
    // The -1 that mktime returns on failure passes through unchanged.
    if (t < INT32_MIN || t > INT32_MAX)
        return -1;
    return int32_t(t);
}

CString FormatTm(const struct tm* ptm, LPCTSTR pFormat)
{
    if (!ptm || !pFormat)
        return CString();
    TCHAR buffer[kMaxTimeBufferSize];
    if (_tcsftime(buffer, kMaxTimeBufferSize, pFormat, ptm) == 0)
        return CString();
    return CString(buffer);
}

} // namespace

// Widening lDays makes the whole sum 64-bit, so no intermediate product overflows int. 1 day, 2
// hours, 3 minutes and 4 seconds give 93784.
CTimeSpan::CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
    : m_timeSpan(int32_t(nSecs + 60 * (nMins + 60 * (nHours + 24 * int64_t(lDays)))))
{
}

CString CTimeSpan::Format(LPCTSTR pFormat) const
{
    CString result;
    if (!pFormat)
        return result;
    // At most 127 characters, as the text has always been held in a 128-character buffer.
    const int kLimit = kMaxTimeBufferSize - 1;
    for (LPCTSTR p = pFormat; *p && result.GetLength() < kLimit; ++p)
    {
        if (*p != u'%')
        {
            result += *p;
            continue;
        }
        TCHAR ch = *++p;
        // A lone % at the end stops here; otherwise the loop's ++p would step past the terminator.
        if (ch == 0)
            break;
        CString piece;
        switch (ch)
        {
        case u'%':
            piece = u"%";
            break;
        case u'D':
            piece.Format(u"%ld", LONG(GetDays()));
            break;
        case u'H':
            piece.Format(u"%02d", GetHours());
            break;
        case u'M':
            piece.Format(u"%02d", GetMinutes());
            break;
        case u'S':
            piece.Format(u"%02d", GetSeconds());
            break;
        default:
            AfxAssertFailedLine(__FILE__, __LINE__, "FALSE");
            piece = ch;
            break;
        }
        result += piece;
    }
    // The loop tests the length only before each piece, so the last one can overshoot: 126
    // characters plus a two-digit hour make 128, cut to 127.
    if (result.GetLength() > kLimit)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pch < &szBuffer[maxTimeBufferSize]");
        result = result.Left(kLimit);
    }
    return result;
}

CString CTimeSpan::Format(LPCSTR pFormat) const
{
    return Format(CString(pFormat));
}

CTime::CTime(time_t time) : m_time(ToTime32(time)) {}

time_t LocalTimeFromParts(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    KV_ASSERT(nDay >= 1 && nDay <= 31);
    KV_ASSERT(nMonth >= 1 && nMonth <= 12);
    KV_ASSERT(nYear >= 1900);
    struct tm atm = {};
    atm.tm_sec = nSec;
    atm.tm_min = nMin;
    atm.tm_hour = nHour;
    atm.tm_mday = nDay;
    // struct tm counts months from 0 and years from 1900. Month 13 becomes tm_mon 12, which mktime
    // turns into January of the next year.
    atm.tm_mon = nMonth - 1;
    atm.tm_year = nYear - 1900;
    atm.tm_isdst = nDST;
    return std::mktime(&atm);
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
    : m_time(ToTime32(LocalTimeFromParts(nYear, nMonth, nDay, nHour, nMin, nSec, nDST)))
{
    KV_ASSERT(m_time != -1);
}

// The date word packs years since 1980, month and day in 7, 4 and 5 bits; the time word packs
// hour, minute and half-seconds in 5, 6 and 5. 0x5821 with 0x6C30 is 2024-01-01 13:33:32.
CTime::CTime(WORD wDosDate, WORD wDosTime, int nDST)
    : CTime(1980 + ((wDosDate >> 9) & 0x7F), (wDosDate >> 5) & 0x0F, wDosDate & 0x1F, (wDosTime >> 11) & 0x1F,
            (wDosTime >> 5) & 0x3F, 2 * (wDosTime & 0x1F), nDST)
{
}

CTime CTime::GetCurrentTime()
{
    return CTime(static_cast<time_t>(platform::currentTime()));
}

// Without ptm the result lies in the C library's static storage, which a later call may overwrite;
// with ptm the caller owns it.
struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    time_t t = m_time;
    if (ptm)
        return gmtime_r(&t, ptm);
    return std::gmtime(&t);
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    time_t t = m_time;
    if (ptm)
        return localtime_r(&t, ptm);
    return std::localtime(&t);
}

namespace
{
struct tm LocalParts(time_t t)
{
    // Zeroed first, so that a failed conversion yields defined parts.
    struct tm parts = {};
    localtime_r(&t, &parts);
    return parts;
}
} // namespace

int CTime::GetYear() const
{
    return LocalParts(m_time).tm_year + 1900;
}
int CTime::GetMonth() const
{
    return LocalParts(m_time).tm_mon + 1;
}
int CTime::GetDay() const
{
    return LocalParts(m_time).tm_mday;
}
int CTime::GetHour() const
{
    return LocalParts(m_time).tm_hour;
}
int CTime::GetMinute() const
{
    return LocalParts(m_time).tm_min;
}
int CTime::GetSecond() const
{
    return LocalParts(m_time).tm_sec;
}
int CTime::GetDayOfWeek() const
{
    return LocalParts(m_time).tm_wday + 1;
}

CString CTime::Format(LPCTSTR pFormat) const
{
    struct tm parts;
    return FormatTm(GetLocalTm(&parts), pFormat);
}

CString CTime::Format(LPCSTR pFormat) const
{
    return Format(static_cast<LPCTSTR>(CString(pFormat)));
}

CString CTime::FormatGmt(LPCTSTR pFormat) const
{
    struct tm parts;
    return FormatTm(GetGmtTm(&parts), pFormat);
}

CString CTime::FormatGmt(LPCSTR pFormat) const
{
    return FormatGmt(static_cast<LPCTSTR>(CString(pFormat)));
}
