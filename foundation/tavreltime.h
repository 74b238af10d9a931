// TavrelTime: seconds since 1970 built from local calendar fields or ISO 8601 text, with field
// setters and text forms; and moves of time stamps between UTC and local time.
#pragma once

#include <ctime>
#include <string>

namespace tavrel
{
namespace utils
{

class TavrelTime
{
public:
    TavrelTime() : m_time(0) {}
    explicit TavrelTime(time_t t) : m_time(t) {}
    // Local calendar fields; nMonth counts from 0; nDST is tm_isdst (-1: the C library decides).
    TavrelTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nDST = -1);

    // "YYYY-MM-DDThh:mm:ss" in local time, or UTC with a final "Z"; null or empty text is now.
    time_t SetFromISO8601(const char* text);

    struct tm* GetLocalTm(struct tm* buf) const;
    time_t SetHour(int hour);
    time_t SetMinute(int minute);
    time_t SetSecond(int second);
    // Moves by whole days to the zero-based day of the current year.
    void SetDayOfYear(int day);

    time_t GetTime() const { return m_time; }
    // strftime of the local fields; empty when the text would need 100 bytes or more.
    std::string Format(const char* format) const;
    // The ctime text without its final newline.
    std::string ToString() const;

private:
    time_t SetField(int tm::*field, int value);

    time_t m_time;
};

time_t UTCToLocal(const time_t* t);
time_t LocalToUTC(const time_t* t);
time_t ArchiveTime(time_t t);

} // namespace utils
} // namespace tavrel
