/*
 * Checks, table by table, which typed times and dates are accepted and what numbers they give.
 * Each accepted text is read into a struct filled with -1, so a field the reader forgot to set
 * shows up as a mismatch. Each refused text must return false and leave the checked field at -1,
 * which shows that a failed read does not hand out a partial result.
 */
#include "foundation/typeddate.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct TimeCase
{
    const char16_t* text;
    int hour, minute, second;
};

// A year of 0 stands for a text that names no year.
struct DateCase
{
    const char16_t* text;
    int year, month, day;
};

// Cuts each UTF-16 unit down to a char. That loses non-ASCII characters, which is acceptable
// because the result serves only as a failure message.
std::string Narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

TEST(TypedDate, ReadsTheTimeForms)
{
    // With a marker, 12 am becomes hour 0, 12 pm stays 12 and 10:30 pm becomes 22:30. Without one
    // the hour is taken on the 24-hour clock, and missing seconds read as 0.
    const TimeCase cases[] = {
        {u"10:30 pm", 22, 30, 0}, {u"10:30PM", 22, 30, 0},  {u"  7:05 Am ", 7, 5, 0},
        {u"12:00 am", 0, 0, 0},   {u"12:15 pm", 12, 15, 0}, {u"1:02:03 pm", 13, 2, 3},
        {u"22:30", 22, 30, 0},    {u"0:00", 0, 0, 0},       {u"07:45:59", 7, 45, 59},
        {u"23:59", 23, 59, 0},    {u"\t9:00\t", 9, 0, 0},   {u"11:59:59 PM", 23, 59, 59},
    };
    for (const TimeCase& c : cases)
    {
        TypedTime time{-1, -1, -1};
        ASSERT_TRUE(ReadTypedTime(c.text, time)) << Narrow(c.text);
        EXPECT_EQ(c.hour, time.hour) << Narrow(c.text);
        EXPECT_EQ(c.minute, time.minute) << Narrow(c.text);
        EXPECT_EQ(c.second, time.second) << Narrow(c.text);
    }
}

TEST(TypedDate, RefusesTimesOutsideTheForms)
{
    // A marker limits the hour to 1 to 12, so 13:00 pm and 0:30 am both fail. Minutes and seconds
    // need two digits. Full-width digits and the no-break space do not count as digits and blanks.
    const char16_t* const refused[] = {
        u"",          u" ",       u"10",     u"10:3",       u"10:300",        u"24:00",
        u"13:00 pm",  u"0:30 am", u"10:60",  u"10:30:60",   u"10:30:5",       u"10:30 p",
        u"10:30 pmx", u"10.30",   u"ten:30", u"10:30 noon", u"100:00",        u"10:30 am pm",
        u"-1:00",     u"10 : 30", u"10:30:", u"１０:30",    u"10:30\u00a0pm", u"Feb 29",
    };
    for (const char16_t* text : refused)
    {
        TypedTime time{-1, -1, -1};
        EXPECT_FALSE(ReadTypedTime(text, time)) << Narrow(text);
        EXPECT_EQ(-1, time.hour) << Narrow(text);
    }
}

TEST(TypedDate, ReadsTheDateForms)
{
    // Slashes put the month first, dashes the year. Feb 29 passes without a year, since there is
    // no year to rule it out, and 02/05/09 gives year 9 with no century added.
    const DateCase cases[] = {
        {u"Feb 29", 0, 2, 29},  {u"feb 29", 0, 2, 29},         {u"FEBRUARY 29", 0, 2, 29},
        {u"29 Feb", 0, 2, 29},  {u" 3 march ", 0, 3, 3},       {u"Sept 9", 0, 9, 9},
        {u"Dec. 05", 0, 12, 5}, {u"mAy 1", 0, 5, 1},           {u"Jan 31", 0, 1, 31},
        {u"3/1", 0, 3, 1},      {u"12/31/2009", 2009, 12, 31}, {u"2/29/2008", 2008, 2, 29},
        {u"02/05/09", 9, 2, 5}, {u"2008-02-29", 2008, 2, 29},  {u"2009-3-1", 2009, 3, 1},
        {u"Jun 21", 0, 6, 21},  {u"21 june", 0, 6, 21},
    };
    for (const DateCase& c : cases)
    {
        TypedDate date{-1, -1, -1};
        ASSERT_TRUE(ReadTypedDate(c.text, date)) << Narrow(c.text);
        EXPECT_EQ(c.year, date.year) << Narrow(c.text);
        EXPECT_EQ(c.month, date.month) << Narrow(c.text);
        EXPECT_EQ(c.day, date.day) << Narrow(c.text);
    }
}

TEST(TypedDate, RefusesDatesOutsideTheForms)
{
    // The day is checked against the month and, when given, the year: 2/29/2009 fails while
    // 2/29/2008 is accepted above. A typed year of 0 is refused, so a 0 in the result can only
    // mean that no year was typed.
    const char16_t* const refused[] = {
        u"",          u"Feb",        u"Fe 2",         u"Febx 2",  u"Feb 30",     u"Apr 31",
        u"Feb 0",     u"Feb 2 2008", u"Feb 29, 2008", u"13/1",    u"0/1",        u"1/32",
        u"2/29/2009", u"1/1/0",      u"1/1/20081",    u"001/1",   u"2009-02-29", u"0-1-1",
        u"2009-13-1", u"2009/1/1/1", u"2009-1",       u"1-2-3-4", u"29 Feb Mar", u"Feb-29",
        u"Fe. 2",     u"10:30 pm",   u"Mon 3",        u"Feb 123", u"3 /1",       u"3/ 1",
    };
    for (const char16_t* text : refused)
    {
        TypedDate date{-1, -1, -1};
        EXPECT_FALSE(ReadTypedDate(text, date)) << Narrow(text);
        EXPECT_EQ(-1, date.month) << Narrow(text);
    }
}

} // namespace
