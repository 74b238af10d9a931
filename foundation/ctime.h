// CTime: seconds since 1970-01-01 00:00:00 UTC in a signed 32-bit value (-1 is invalid);
// CTimeSpan: a signed count of seconds with its text form.
#pragma once

#include <ctime>

#include "foundation/CString.h"
#include "foundation/datatypes.h"

// Seconds since 1970 of a local calendar time; nMonth counts from 1 (January), nDST is tm_isdst
// (> 0 in effect, 0 not, < 0 the C library decides). Out-of-range parts print an assertion and are
// normalised by mktime; -1 when the time cannot be represented.
time_t LocalTimeFromParts(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST);

class CTimeSpan
{
public:
    CTimeSpan() : m_timeSpan(0) {}
    CTimeSpan(int32_t seconds) : m_timeSpan(seconds) {}
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

    int32_t GetTimeSpan() const { return m_timeSpan; }
    LONG GetDays() const { return m_timeSpan / (24 * 3600); }
    LONG GetTotalHours() const { return m_timeSpan / 3600; }
    int GetHours() const { return int(GetTotalHours() - GetDays() * 24); }
    LONG GetTotalMinutes() const { return m_timeSpan / 60; }
    int GetMinutes() const { return int(GetTotalMinutes() - GetTotalHours() * 60); }
    LONG GetTotalSeconds() const { return m_timeSpan; }
    int GetSeconds() const { return int(GetTotalSeconds() - GetTotalMinutes() * 60); }

    // %D days, %H hours, %M minutes, %S seconds (two digits), %% a per cent sign.
    CString Format(LPCTSTR pFormat) const;
    CString Format(LPCSTR pFormat) const;

    bool operator==(const CTimeSpan& other) const = default;

private:
    int32_t m_timeSpan;
};

class CTime
{
public:
    CTime() : m_time(0) {}
    CTime(time_t time);
    // Calendar parts in local time; nDST > 0 in effect, 0 not, < 0 let the C library decide.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    CTime(WORD wDosDate, WORD wDosTime, int nDST = -1);

    static CTime GetCurrentTime();

    time_t GetTime() const { return m_time; }
    struct tm* GetGmtTm(struct tm* ptm = nullptr) const;
    struct tm* GetLocalTm(struct tm* ptm = nullptr) const;

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday

    // strftime formats of the local or UTC breakdown; empty when it fails or exceeds 127 characters.
    CString Format(LPCTSTR pFormat) const;
    CString Format(LPCSTR pFormat) const;
    CString FormatGmt(LPCTSTR pFormat) const;
    CString FormatGmt(LPCSTR pFormat) const;

    CTimeSpan operator-(CTime other) const { return CTimeSpan(int32_t(m_time - other.m_time)); }
    CTime operator-(CTimeSpan span) const { return CTime(time_t(m_time) - span.GetTimeSpan()); }
    CTime operator+(CTimeSpan span) const { return CTime(time_t(m_time) + span.GetTimeSpan()); }
    bool operator==(const CTime& other) const = default;
    auto operator<=>(const CTime& other) const = default;

private:
    int32_t m_time;
};
