/*
 * Keeps an instant as seconds since 1970 and lets callers read or change it through local calendar
 * fields. Setters split the stored time into local fields, change one and rebuild the time with
 * mktime, so results depend on the process's time zone. The free functions shift a stamp by the
 * local offset from UTC.
 */
#include "foundation/tavreltime.h"

#include <cstdio>
#include <cstring>

#include "foundation/cexception.h"
#include "foundation/ctime.h"
#include "platform/base/clock.h"

namespace tavrel
{
namespace utils
{

namespace
{

// The local offset from UTC at the instant t, in whole seconds; false when it cannot be formed.
bool LocalOffset(time_t t, long& offset)
{
    struct tm local;
    if (!localtime_r(&t, &local))
        return false;
    // Reading the local fields back as if they were UTC leaves the offset as the difference: one
    // hour east of UTC, t = 0 shows 01:00, timegm gives 3600 and the offset is 3600.
    offset = long(std::difftime(timegm(&local), t));
    return true;
}

struct tm LocalFields(time_t t)
{
    struct tm fields = {};
    localtime_r(&t, &fields);
    return fields;
}

} // namespace

TavrelTime::TavrelTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nDST)
    : m_time(LocalTimeFromParts(nYear, nMonth + 1, nDay, nHour, nMinute, nSecond, nDST))
{
    KV_ASSERT(m_time != -1);
}

time_t TavrelTime::SetFromISO8601(const char* text)
{
    struct tm fields = {};
    fields.tm_mday = 1;
    fields.tm_isdst = -1;
    if (!text || !*text)
    {
        m_time = static_cast<time_t>(platform::currentTime());
        return m_time;
    }
    bool utc = text[std::strlen(text) - 1] == 'Z';
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int read = std::sscanf(text, utc ? "%d-%d-%dT%d:%d:%dZ" : "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour,
                           &minute, &second);
    // All six numbers are required; a date alone reads three and fails.
    bool successful_parse = read == 6;
    if (successful_parse)
    {
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
    }
    else
    {
        KV_ASSERT(successful_parse);
    }
    m_time = std::mktime(&fields);
    KV_ASSERT(m_time != -1);
    // mktime took the fields as local. Two hours east, "12:00:00Z" was read as 10:00 UTC, and
    // adding the offset gives 12:00 UTC.
    if (utc && m_time != -1)
        m_time = UTCToLocal(&m_time);
    return m_time;
}

struct tm* TavrelTime::GetLocalTm(struct tm* buf) const
{
    // This result lives in the C library's shared buffer, which a later call overwrites.
    if (!buf)
        return std::localtime(&m_time);
    return localtime_r(&m_time, buf);
}

time_t TavrelTime::SetField(int tm::*field, int value)
{
    struct tm fields = LocalFields(m_time);
    fields.*field = value;
    // Daylight saving is decided afresh for the new fields. mktime also carries values out of
    // range: minute 75 at 10:20 gives 11:15.
    fields.tm_isdst = -1;
    m_time = std::mktime(&fields);
    return m_time;
}

time_t TavrelTime::SetHour(int hour)
{
    return SetField(&tm::tm_hour, hour);
}

time_t TavrelTime::SetMinute(int minute)
{
    return SetField(&tm::tm_min, minute);
}

time_t TavrelTime::SetSecond(int second)
{
    return SetField(&tm::tm_sec, second);
}

void TavrelTime::SetDayOfYear(int day)
{
    struct tm before = LocalFields(m_time);
    m_time += time_t(double(day - before.tm_yday) * 86400.0);
    // Day 365 of a 365-day year lands on 1 January; one day back gives 31 December.
    if (LocalFields(m_time).tm_year > before.tm_year)
        m_time -= 86400;
}

std::string TavrelTime::Format(const char* format) const
{
    char buffer[100];
    struct tm fields = LocalFields(m_time);
    size_t n = format ? std::strftime(buffer, sizeof buffer, format, &fields) : 0;
    return std::string(buffer, n);
}

std::string TavrelTime::ToString() const
{
    char buffer[64];
    if (!ctime_r(&m_time, buffer))
        return std::string();
    std::string text(buffer);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

time_t UTCToLocal(const time_t* t)
{
    long offset = 0;
    return LocalOffset(*t, offset) ? *t + offset : *t;
}

time_t LocalToUTC(const time_t* t)
{
    long offset = 0;
    return LocalOffset(*t, offset) ? *t - offset : *t;
}

time_t ArchiveTime(time_t t)
{
    return t;
}

} // namespace utils
} // namespace tavrel
