// Times of day and calendar dates as the user types them into the shadow fields. Only a few plain
// English forms are read, whole, in any case, with blanks around them; anything else is refused, so
// a slip of the keyboard never moves the shadows to a moment nobody asked for.
//   times: "h:mm[:ss] [am|pm]" (with am or pm the hour runs 1 to 12), "H:MM" (0 to 23)
//   dates: "Mon d", "d Mon" (month names in full or cut to three letters or more, a dot allowed
//          after a cut name), "m/d[/y]", "y-m-d"
#pragma once

#include <string_view>

struct TypedTime
{
    int hour = 0; // 0 to 23
    int minute = 0;
    int second = 0;
};

struct TypedDate
{
    int year = 0;  // 0 when the text gives none
    int month = 1; // 1 to 12
    int day = 1;   // 1 to the month's length (February 29 only when no year or a leap year is given)
};

// False, and the result untouched, when the text is none of the forms.
bool ReadTypedTime(std::u16string_view text, TypedTime& time);
bool ReadTypedDate(std::u16string_view text, TypedDate& date);
