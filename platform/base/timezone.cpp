/*
 * Answers how many hours a named time zone is ahead of UTC at a given local date and time. The
 * name is resolved to an ICU zone, first as an ID and then as an English display name, and the
 * zone's own rules give the offset for that moment.
 */
#include "platform/base/timezone.h"

#include <memory>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/tznames.h>
#include <unicode/unistr.h>

namespace platform
{

namespace
{

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long long DaysFromCivil(int year, int month, int day)
{
    // Counts years from March, which puts the leap day last. For 1970-01-01 the year becomes 1969,
    // era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years too, so yoe stays within 0 to 399.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = unsigned(year - era * 400);
    const unsigned doy = unsigned((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

// A zone ID ("Europe/Paris", "EST", "GMT+5") or a name or abbreviation of the US English names
// ("EST", "Eastern Standard Time") matched over the whole text.
std::unique_ptr<icu::TimeZone> FindZone(const icu::UnicodeString& text)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(text));
    icu::UnicodeString id;
    // ICU answers an unrecognised ID with its "unknown" zone rather than null, so the ID has to be
    // checked.
    if (zone && zone->getID(id) != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID))
        return zone;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZoneNames> names(
        icu::TimeZoneNames::createInstance(icu::Locale::getUS(), status));
    if (U_FAILURE(status) || !names)
        return nullptr;
    const uint32_t types = UTZNM_LONG_STANDARD | UTZNM_LONG_DAYLIGHT | UTZNM_SHORT_STANDARD |
                           UTZNM_SHORT_DAYLIGHT | UTZNM_LONG_GENERIC | UTZNM_SHORT_GENERIC;
    std::unique_ptr<icu::TimeZoneNames::MatchInfoCollection> matches(names->find(text, 0, types, status));
    if (U_FAILURE(status) || !matches)
        return nullptr;
    for (int32_t i = 0; i < matches->size(); ++i)
    {
        // find also reports names that match just the beginning of the text.
        if (matches->getMatchLengthAt(i) != text.length())
            continue;
        icu::UnicodeString zoneId;
        if (!matches->getTimeZoneIDAt(i, zoneId))
        {
            // A name may belong to a meta zone, a group of zones sharing names; its reference zone
            // for the world region "001" stands for it.
            icu::UnicodeString metaZone;
            if (!matches->getMetaZoneIDAt(i, metaZone))
                continue;
            names->getReferenceZoneID(metaZone, "001", zoneId);
        }
        if (zoneId.isEmpty())
            continue;
        zone.reset(icu::TimeZone::createTimeZone(zoneId));
        if (zone && zone->getID(id) != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID))
            return zone;
    }
    return nullptr;
}

} // namespace

bool TimeZoneOffsetHours(std::u16string_view name, int year, int month, int day, int hour, int minute,
                         double* hours)
{
    if (name.empty())
        return false;
    const icu::UnicodeString text(name.data(), int32_t(name.size()));
    std::unique_ptr<icu::TimeZone> zone = FindZone(text);
    if (!zone)
        return false;
    const double localMillis =
        (double(DaysFromCivil(year, month, day)) * 86400.0 + hour * 3600.0 + minute * 60.0) * 1000.0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    // The true argument marks the time as local wall time. Both results are milliseconds: 19800000
    // in total gives 5.5 hours. On failure hours is left untouched.
    zone->getOffset(localMillis, true, raw, dst, status);
    if (U_FAILURE(status))
        return false;
    *hours = double(raw + dst) / 3600000.0;
    return true;
}

} // namespace platform
