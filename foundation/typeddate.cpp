/*
 * Parses a typed time or date by running a small cursor, DateTextReader, over the text and trying
 * fixed forms one after the other. Each form reads into local numbers, checks their ranges and
 * that no text is left, and only then writes the caller's result, so a refused text changes
 * nothing. A date is tried first with a month name and then as numbers, each time with a new
 * cursor from the start of the text.
 */
#include "foundation/typeddate.h"

#include <array>
#include <string>

namespace
{

constexpr std::array<std::u16string_view, 12> kMonthNames = {
    u"january", u"february", u"march",     u"april",   u"may",      u"june",
    u"july",    u"august",   u"september", u"october", u"november", u"december"};
// February has its longest length here; IsValidDay takes the 29th away again for years that are
// not leap years.
constexpr int kMonthLengths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// A cursor over the text; every read either takes what it wants or leaves the position as it was.
class DateTextReader
{
public:
    explicit DateTextReader(std::u16string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos == m_text.size(); }
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t'))
            ++m_pos;
    }
    bool TakeChar(char16_t c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c)
        {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Between minDigits and maxDigits decimal digits, no more following.
    bool TakeNumber(int minDigits, int maxDigits, int& value)
    {
        size_t end = m_pos;
        int result = 0;
        while (end < m_text.size() && IsDigit(m_text[end]))
        {
            // Reached when one more digit follows a full number: "123" with maxDigits 2 is refused
            // as a whole, not read as 12. The small limits also keep result from overflowing.
            if (static_cast<int>(end - m_pos) == maxDigits)
                return false;
            result = result * 10 + (m_text[end] - u'0');
            ++end;
        }
        if (static_cast<int>(end - m_pos) < minDigits)
            return false;
        m_pos = end;
        value = result;
        return true;
    }
    // ASCII letters, lowered; empty when none.
    std::u16string_view PeekWord(std::u16string& lowered) const
    {
        // The returned view points into lowered, so the caller's string has to outlive it and stay
        // unchanged.
        lowered.clear();
        size_t end = m_pos;
        while (end < m_text.size() && IsLetter(m_text[end]))
        {
            const char16_t c = m_text[end];
            lowered.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c);
            ++end;
        }
        return lowered;
    }
    void Advance(size_t count) { m_pos += count; }
    size_t Position() const { return m_pos; }
    // A month name in full, or its first three letters or more (then with an optional dot).
    bool TakeMonth(int& month)
    {
        std::u16string lowered;
        const std::u16string_view word = PeekWord(lowered);
        // Three letters already tell all twelve names apart, so the first match below is the only
        // one.
        if (word.size() < 3)
            return false;
        for (size_t i = 0; i < kMonthNames.size(); ++i)
        {
            // A word longer than the name fails too: "junes" is compared with "june". "sept"
            // matches the start of "september" and gives 9.
            if (kMonthNames[i].substr(0, word.size()) != word)
                continue;
            Advance(word.size());
            if (word.size() < kMonthNames[i].size())
                TakeChar(u'.');
            month = static_cast<int>(i) + 1;
            return true;
        }
        return false;
    }

private:
    static bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
    static bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

    std::u16string_view m_text;
    size_t m_pos = 0;
};

// The program's calendar: every fourth year is a leap year.
bool IsValidDay(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > kMonthLengths[month - 1])
        return false;
    // Year 0 stands for no year given and lets February 29 pass; 2024 passes since 2024 % 4 is 0,
    // while 2023 leaves 3 and is refused.
    return !(month == 2 && day == 29 && year != 0 && year % 4 != 0);
}

bool ReadTimeForm(DateTextReader& in, TypedTime& time)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    in.SkipBlanks();
    if (!in.TakeNumber(1, 2, hour) || !in.TakeChar(u':') || !in.TakeNumber(2, 2, minute) || minute > 59)
        return false;
    // Once the second colon is taken, two digits must follow: "7:30:" is refused.
    if (in.TakeChar(u':') && (!in.TakeNumber(2, 2, second) || second > 59))
        return false;
    in.SkipBlanks();
    std::u16string lowered;
    const std::u16string_view word = in.PeekWord(lowered);
    if (word == u"am" || word == u"pm")
    {
        if (hour < 1 || hour > 12)
            return false;
        in.Advance(word.size());
        // The remainder turns 12 into 0 before the half day is added: 12 am gives 0, 12 pm gives
        // 12 and 1 pm gives 13.
        hour = hour % 12 + (word == u"pm" ? 12 : 0);
    }
    else if (hour > 23)
        return false;
    in.SkipBlanks();
    if (!in.AtEnd())
        return false;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return true;
}

bool ReadMonthNameForm(std::u16string_view text, TypedDate& date)
{
    DateTextReader in(text);
    int month = 0;
    int day = 0;
    in.SkipBlanks();
    // When this fails the cursor has not moved, so the other branch can read the day from the same
    // place.
    if (in.TakeMonth(month))
    {
        in.SkipBlanks();
        if (!in.TakeNumber(1, 2, day))
            return false;
    }
    else
    {
        if (!in.TakeNumber(1, 2, day))
            return false;
        in.SkipBlanks();
        if (!in.TakeMonth(month))
            return false;
    }
    in.SkipBlanks();
    // The end test refuses trailing text such as the "th" of "July 4th".
    if (!in.AtEnd() || !IsValidDay(0, month, day))
        return false;
    date = TypedDate{0, month, day};
    return true;
}

bool ReadNumericForm(std::u16string_view text, TypedDate& date)
{
    DateTextReader in(text);
    int first = 0;
    int month = 0;
    int day = 0;
    int year = 0;
    in.SkipBlanks();
    const size_t start = in.Position();
    if (!in.TakeNumber(1, 4, first))
        return false;
    if (in.TakeChar(u'/'))
    {
        // The distance counts the slash, so 3 means a month of two digits; "012/5" gives 4 and is
        // refused.
        if (in.Position() - start > 3)
            return false;
        month = first;
        if (!in.TakeNumber(1, 2, day))
            return false;
        // A typed year 0 is refused, because 0 in the result means that the text gave no year.
        if (in.TakeChar(u'/') && (!in.TakeNumber(1, 4, year) || year == 0))
            return false;
    }
    else if (in.TakeChar(u'-'))
    {
        year = first;
        if (year == 0 || !in.TakeNumber(1, 2, month) || !in.TakeChar(u'-') || !in.TakeNumber(1, 2, day))
            return false;
    }
    else
        return false;
    in.SkipBlanks();
    if (!in.AtEnd() || !IsValidDay(year, month, day))
        return false;
    date = TypedDate{year, month, day};
    return true;
}

} // namespace

bool ReadTypedTime(std::u16string_view text, TypedTime& time)
{
    DateTextReader in(text);
    return ReadTimeForm(in, time);
}

bool ReadTypedDate(std::u16string_view text, TypedDate& date)
{
    // The second form runs only if the first one refuses, and date is still untouched then.
    return ReadMonthNameForm(text, date) || ReadNumericForm(text, date);
}
