/*
 * Checks that zone names and abbreviations give the right offset from UTC on a given local date,
 * and that unknown names are refused.
 */
#include "platform/base/timezone.h"

#include <gtest/gtest.h>

#include <string>

// Offsets on 2 January 2003 at midnight: winter in the north, so no daylight saving there.
TEST(TimeZoneTest, NamesAndAbbreviations)
{
    const struct
    {
        const char16_t* name;
        bool known;
        // Not compared when known is false. Sydney has 11 rather than 10 because January is summer
        // there.
        double hours;
    } cases[] = {
        {u"EST", true, -5.0},
        {u"PST", true, -8.0},
        {u"America/New_York", true, -5.0},
        {u"Europe/Paris", true, 1.0},
        {u"Asia/Kolkata", true, 5.5},
        {u"Australia/Sydney", true, 11.0},
        {u"Eastern Standard Time", true, -5.0},
        {u"-5", false, 0.0},
        {u"5.5", false, 0.0},
        {u"Nowhere/Land", false, 0.0},
        {u"", false, 0.0},
    };
    for (const auto& c : cases)
    {
        double hours = 0.0;
        // The name is narrowed unit by unit for the failure message, which loses nothing as the
        // names are ASCII.
        EXPECT_EQ(platform::TimeZoneOffsetHours(c.name, 2003, 1, 2, 0, 0, &hours), c.known)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
        if (c.known)
        {
            // Exact comparison works because whole and half hours have exact double values.
            EXPECT_EQ(hours, c.hours);
        }
    }
    // Summer in Paris.
    double hours = 0.0;
    ASSERT_TRUE(platform::TimeZoneOffsetHours(u"Europe/Paris", 2003, 7, 2, 0, 0, &hours));
    EXPECT_EQ(hours, 2.0);
}
