// Time zones the system knows by name ("Europe/Paris") or abbreviation ("EST").
#pragma once

#include <string_view>

namespace platform
{

// The zone's offset from GMT in hours at the given local date and time in that zone; false when no
// zone goes by that name or abbreviation.
bool TimeZoneOffsetHours(std::u16string_view name, int year, int month, int day, int hour, int minute,
                         double* hours);

} // namespace platform
