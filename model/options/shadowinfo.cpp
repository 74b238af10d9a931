/*
 * Keeps the sun direction, sunrise and sunset in step with the place, clock time and north they
 * are derived from. A typical setter compares, records undo if m_pModel is set, stores the value,
 * recomputes what depends on it and ends with Post. The calculations start from GetUTCShadowTime,
 * so place, time, offset and daylight saving must be stored before they run. UpdateSunDirection
 * also drops the cached display lists. Defaults, assignment and loading write the fields directly
 * and then derive again, without a notification.
 */
#include "model/options/shadowinfo.h"

#include <climits>
#include <cmath>
#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "geometry/tolerance.h"
#include "model/root/geomarchive.h"
#include "model/root/modelnotifications.h"
#include "model/undo/versionmap.h"

using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CTypedValue;

// The 7 is the schema that the storing half of Serialize follows. The loading half branches on the
// version found, so a change of layout needs a new number here and a guarded read there.
IMPLEMENT_SERIAL(CShadowInfo, CEntity, VERSIONABLE_SCHEMA | 7)

namespace
{

constexpr double kDegreesToRadians = 0.0174532925199433;
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr int64_t kSecondsPerDay = 86400;

const char16_t kDefaultCountry[] = u"USA";
const char16_t kDefaultCity[] = u"Boulder (CO)";
// In hours, so OffsetMinutes turns it into -420.
constexpr double kDefaultTZOffset = -7.0;

// Whole minutes of an hour offset, cut towards zero; an offset that is no number of hours shifts
// nothing, and a huge one is held to what 32-bit times can shift.
int64_t OffsetMinutes(double hours)
{
    // For example 5.5 hours gives 330 minutes, and -3.51 hours gives -210.6, cut to -210.
    const double minutes = std::trunc(hours * 60.0);
    if (!std::isfinite(minutes))
        return 0;
    // The bound keeps the cast to int64_t defined. 1.0e8 minutes are 6.0e9 seconds, more than the
    // whole 32-bit range of about 4.29e9, so a bounded offset still drives ClampedTime to its
    // limit.
    return static_cast<int64_t>(std::fmax(std::fmin(minutes, 1.0e8), -1.0e8));
}

// Callers do their sums in 64 bits and narrow only here, so a time near either end of the 32-bit
// range sticks at that end instead of wrapping round.
CLocalTime ClampedTime(int64_t seconds)
{
    if (seconds < INT32_MIN)
        seconds = INT32_MIN;
    if (seconds > INT32_MAX)
        seconds = INT32_MAX;
    return CLocalTime(static_cast<int32_t>(seconds));
}

// Compares the year too, since the day of the year alone would take the same day of two years for
// one date.
bool SameDate(CLocalTime a, CLocalTime b)
{
    return GetYearOfTime(a) == GetYearOfTime(b) && GetMonthOfTime(a) == GetMonthOfTime(b) &&
           GetDayOfTime(a) == GetDayOfTime(b);
}

} // namespace

// ---- construction and copying

CShadowInfo::CShadowInfo()
    : m_sunDirection(0.0, 0.0, 1.0), m_daylightSavings(false), m_longitude(0.0), m_latitude(0.0),
      m_tzOffset(0.0), m_north(0.0, 1.0, 0.0), m_displayShadows(false), m_displayNorth(false),
      m_displayOnAllFaces(true), m_displayOnGroundPlane(true), m_edgesCastShadows(false), m_light(80),
      m_dark(20), m_useSunForAllShading(false), m_pModel(nullptr)
{
    // The initialisers only give the plain fields a value; the place, the shadow time and
    // everything derived from them are set here.
    SetDefaults();
}

// Derived values are copied as they stand, as the place comes along with them. The copy has no
// model, so its setters record no undo, and it starts with an empty edge buffer and its own stamp
// at 0.
CShadowInfo::CShadowInfo(const CShadowInfo& o)
    : CEntityInherit(o), m_sunDirection(o.m_sunDirection), m_sunRise(o.m_sunRise), m_sunSet(o.m_sunSet),
      m_shadowTime(o.m_shadowTime), m_daylightSavings(o.m_daylightSavings), m_city(o.m_city),
      m_country(o.m_country), m_longitude(o.m_longitude), m_latitude(o.m_latitude), m_tzOffset(o.m_tzOffset),
      m_north(o.m_north), m_displayShadows(o.m_displayShadows), m_displayNorth(o.m_displayNorth),
      m_displayOnAllFaces(o.m_displayOnAllFaces), m_displayOnGroundPlane(o.m_displayOnGroundPlane),
      m_edgesCastShadows(o.m_edgesCastShadows), m_light(o.m_light), m_dark(o.m_dark),
      m_useSunForAllShading(o.m_useSunForAllShading), m_pModel(nullptr)
{
}

CShadowInfo& CShadowInfo::operator=(const CShadowInfo& o)
{
    if (this == &o)
        return *this;
    // The place must be stored before CopyShadowSettings, which computes the sun from this
    // object's own place. m_pModel is left alone, so the target stays with its model.
    m_country = o.m_country;
    m_city = o.m_city;
    m_longitude = o.m_longitude;
    m_latitude = o.m_latitude;
    m_tzOffset = o.m_tzOffset;
    CopyShadowSettings(o);
    return *this;
}

CShadowInfo::~CShadowInfo()
{
    // Lists kept by the drawing layer for these settings would otherwise outlive them.
    DeleteDisplayLists();
}

// Writes the fields directly, so neither undo nor observers hear of it.
void CShadowInfo::SetDefaults()
{
    m_country = kDefaultCountry;
    m_city = kDefaultCity;
    m_longitude = kDefaultLongitude;
    m_latitude = kDefaultLatitude;
    m_daylightSavings = false;
    m_tzOffset = kDefaultTZOffset;
    m_north = CUnitVector3d(0.0, 1.0, 0.0);
    m_displayOnGroundPlane = true;
    m_light = 80;
    m_dark = 20;
    m_displayOnAllFaces = true;
    m_displayNorth = false;
    m_displayShadows = false;
    m_edgesCastShadows = false;
    m_useSunForAllShading = false;
    // The last inputs are the time, place and north; the sun can be computed only once they are
    // all set.
    GetDefaultShadowTime(m_shadowTime);
    UpdateSunDirection();
    ComputeSunRiseAndSet();
    m_edgeSegments.reserve(100);
}

// Leaves country, city, coordinates and offset as they are, so two settings can share a time and a
// look while standing in different places.
void CShadowInfo::CopyShadowSettings(const CShadowInfo& o)
{
    m_shadowTime = o.m_shadowTime;
    m_sunDirection = o.m_sunDirection;
    m_daylightSavings = o.m_daylightSavings;
    m_sunRise = o.m_sunRise;
    m_sunSet = o.m_sunSet;
    m_north = o.m_north;
    m_displayShadows = o.m_displayShadows;
    m_displayNorth = o.m_displayNorth;
    m_displayOnAllFaces = o.m_displayOnAllFaces;
    m_displayOnGroundPlane = o.m_displayOnGroundPlane;
    m_edgesCastShadows = o.m_edgesCastShadows;
    m_useSunForAllShading = o.m_useSunForAllShading;
    m_light = o.m_light;
    m_dark = o.m_dark;
    // The derived values just copied belong to the other object's place. They are computed again
    // for this one, which also drops its cached lists.
    UpdateSunDirection();
    ComputeSunRiseAndSet();
}

void CShadowInfo::Erase()
{
    DeleteDisplayLists();
    CEntity::Erase();
}

// Derived values change sides together with their inputs, so nothing is computed again. m_pModel
// is not swapped: each object stays with its model. Only this object is announced, not the other
// one.
void CShadowInfo::SwapOwn(CShadowInfo& other)
{
    std::swap(m_country, other.m_country);
    std::swap(m_city, other.m_city);
    std::swap(m_shadowTime, other.m_shadowTime);
    std::swap(m_daylightSavings, other.m_daylightSavings);
    std::swap(m_displayNorth, other.m_displayNorth);
    std::swap(m_sunDirection, other.m_sunDirection);
    std::swap(m_sunRise, other.m_sunRise);
    std::swap(m_sunSet, other.m_sunSet);
    std::swap(m_longitude, other.m_longitude);
    std::swap(m_latitude, other.m_latitude);
    std::swap(m_tzOffset, other.m_tzOffset);
    std::swap(m_north, other.m_north);
    std::swap(m_displayShadows, other.m_displayShadows);
    std::swap(m_displayOnAllFaces, other.m_displayOnAllFaces);
    std::swap(m_displayOnGroundPlane, other.m_displayOnGroundPlane);
    std::swap(m_edgesCastShadows, other.m_edgesCastShadows);
    std::swap(m_light, other.m_light);
    std::swap(m_dark, other.m_dark);
    std::swap(m_useSunForAllShading, other.m_useSunForAllShading);
    Post(kShadowPlaceChanged);
}

CKorvantaModel* CShadowInfo::GetModel() const
{
    // The model root's own settings are given their model through SetModel; other settings rely on
    // what the base class finds.
    return m_pModel != nullptr ? m_pModel : CEntity::GetModel();
}

int CShadowInfo::GetDayOfYear() const
{
    return GetDayOfYearOfTime(m_shadowTime);
}

// ---- notifications

void CShadowInfo::PostNotification(int code, CShadowInfo* pShadowInfo)
{
    // The payload lives on the stack, so an observer must copy what it needs and not keep the
    // pointer.
    ShadowInfoChange change{code, pShadowInfo};
    CNotificationCenter::GetInstance()->PostNotification(notification::kShadow, &change);
}

void CShadowInfo::Post(int code)
{
    PostNotification(code, this);
}

// ---- derived values

CLocalTime CShadowInfo::GetUTCShadowTime() const
{
    // Goes from local clock time to UTC, so the offset is subtracted, and daylight saving takes
    // off another hour. At -7 hours with daylight saving on, the shift is 420 - 60 = 360 minutes,
    // and noon becomes 18:00 UTC.
    int64_t minutes = -OffsetMinutes(m_tzOffset);
    if (m_daylightSavings)
        minutes -= 60;
    return ClampedTime(int64_t{m_shadowTime.GetTime()} + minutes * 60);
}

// Needs the place, time, offset, daylight saving and north to be current. The cached lists go as
// well, because they show shadows cast from the old direction.
void CShadowInfo::UpdateSunDirection()
{
    CSunPositionFinder::GetSunDirection(m_longitude, m_latitude, GetUTCShadowTime(), m_north, m_sunDirection);
    DeleteDisplayLists();
}

// Finds sunrise on the date of the shadow time and stores it as local clock time, the same form as
// m_shadowTime.
void CShadowInfo::ComputeSunRise()
{
    CLocalTime time = GetUTCShadowTime();
    CLocalTime result;
    // time goes in as the UTC instant of the shadows and is read below as the UTC sunrise. When
    // none is found, the first second of the day stands in.
    if (!CSunPositionFinder::FindSunRise(m_longitude, m_latitude, m_tzOffset, time))
    {
        MakeTimeUTC(result, GetYearOfTime(m_shadowTime), GetMonthOfTime(m_shadowTime),
                    GetDayOfTime(m_shadowTime), 0, 0, 0);
    }
    else
    {
        // The reverse of GetUTCShadowTime: at -7 hours with daylight saving the shift is -420 + 60
        // = -360 minutes, so 11:30 UTC becomes 05:30 local.
        const int64_t minutes = OffsetMinutes(m_tzOffset) + (m_daylightSavings ? 60 : 0);
        result = ClampedTime(int64_t{time.GetTime()} + minutes * 60);
        // The local result can land on a neighbouring day. If it falls on day 173 while the
        // shadows are on day 172, one day of 86400 seconds is taken off: the clock time stays and
        // the date matches again.
        const int64_t days = GetDayOfYearOfTime(result) - GetDayOfYearOfTime(m_shadowTime);
        result = ClampedTime(int64_t{result.GetTime()} - days * kSecondsPerDay);
    }
    m_sunRise = result;
    KV_ASSERT(GetDayOfYearOfTime(m_sunRise) == GetDayOfYearOfTime(m_shadowTime));
}

// Works like ComputeSunRise, with the end of the day as the substitute.
void CShadowInfo::ComputeSunSet()
{
    CLocalTime time = GetUTCShadowTime();
    CLocalTime result;
    if (!CSunPositionFinder::FindSunSet(m_longitude, m_latitude, m_tzOffset, time))
    {
        // Together with the 00:00:00 of ComputeSunRise, a day without either event spans the whole
        // date.
        MakeTimeUTC(result, GetYearOfTime(m_shadowTime), GetMonthOfTime(m_shadowTime),
                    GetDayOfTime(m_shadowTime), 23, 59, 59);
    }
    else
    {
        const int64_t minutes = OffsetMinutes(m_tzOffset) + (m_daylightSavings ? 60 : 0);
        result = ClampedTime(int64_t{time.GetTime()} + minutes * 60);
        const int64_t days = GetDayOfYearOfTime(result) - GetDayOfYearOfTime(m_shadowTime);
        result = ClampedTime(int64_t{result.GetTime()} - days * kSecondsPerDay);
    }
    m_sunSet = result;
    KV_ASSERT(GetDayOfYearOfTime(m_sunSet) == GetDayOfYearOfTime(m_shadowTime));
}

void CShadowInfo::ComputeSunRiseAndSet()
{
    ComputeSunRise();
    ComputeSunSet();
}

// ---- display lists

void CShadowInfo::DeleteDisplayLists()
{
    // The stamp moves on even without a drawing layer, so this has to come before the early
    // return: views compare it to learn that what they kept is stale.
    ForgetKeptShadows();
    // Only the shadow drawing makes lists: without the drawing layer there is nothing to let go of.
    if (!HasDrawingLayer())
        return;
    DeleteModelDisplayList();
    DeleteShadowDisplayList();
}

// ---- place, time and north

void CShadowInfo::SetLocation(const CString& country, const CString& city, double longitude, double latitude,
                              double tzOffset)
{
    // Compares exactly, so even a tiny move of the place counts as a change.
    if (country == m_country && city == m_city && longitude == m_longitude && latitude == m_latitude &&
        tzOffset == m_tzOffset)
        return;
    // Undo has to be recorded before the first field changes, or it would hold new values. Setting
    // the five values together costs one undo record and one notification.
    if (m_pModel != nullptr)
        RecordChange(true);
    m_country = country;
    m_city = city;
    m_longitude = longitude;
    m_latitude = latitude;
    m_tzOffset = tzOffset;
    UpdateSunDirection();
    ComputeSunRiseAndSet();
    Post(kShadowPlaceChanged);
}

// Ignores case in the names and allows 0.001 either way in the numbers, so -105.2835 still passes
// as the default longitude of -105.283.
bool CShadowInfo::IsDefaultLocation() const
{
    return m_country.CompareNoCase(kDefaultCountry) == 0 && m_city.CompareNoCase(kDefaultCity) == 0 &&
           std::fabs(m_longitude - kDefaultLongitude) < 0.001 &&
           std::fabs(m_latitude - kDefaultLatitude) < 0.001 &&
           std::fabs(m_tzOffset - kDefaultTZOffset) < 0.001;
}

// There is no test for an equal value here: each call records, recomputes and announces.
void CShadowInfo::SetLongitude(double longitude)
{
    if (m_pModel != nullptr)
        RecordChange(true);
    m_longitude = longitude;
    UpdateSunDirection();
    ComputeSunRiseAndSet();
    Post(kShadowPlaceChanged);
}

void CShadowInfo::SetLatitude(double latitude)
{
    if (m_pModel != nullptr)
        RecordChange(true);
    m_latitude = latitude;
    UpdateSunDirection();
    ComputeSunRiseAndSet();
    Post(kShadowPlaceChanged);
}

void CShadowInfo::SetTZOffset(double offset)
{
    // Offsets closer than g_lengthTolerance count as equal and leave no undo record.
    if (std::fabs(offset - m_tzOffset) < g_lengthTolerance)
        return;
    if (m_pModel != nullptr)
        RecordChange(true);
    m_tzOffset = offset;
    // The sun keeps its place: only the local times of sunrise and sunset move.
    ComputeSunRiseAndSet();
    Post(kShadowTimeChanged);
}

void CShadowInfo::SetShadowTime(CLocalTime time)
{
    if (time == m_shadowTime)
        return;
    if (m_pModel != nullptr)
        RecordChange(true);
    // Has to be worked out before m_shadowTime is overwritten. Sunrise and sunset belong to a
    // date, so moving from 09:00 to 15:00 on one day moves the sun but not them.
    const bool bNewDate = !SameDate(time, m_shadowTime);
    m_shadowTime = time;
    UpdateSunDirection();
    if (bNewDate)
        ComputeSunRiseAndSet();
    Post(kShadowTimeChanged);
}

void CShadowInfo::SetShadowTime_time_t(int32_t time)
{
    SetShadowTime(CLocalTime(time));
}

// The clock time stays, but the UTC instant behind it shifts by an hour, so both the sun and the
// local times of sunrise and sunset have to be derived again.
void CShadowInfo::SetDaylightSavings(bool bOn)
{
    if (bOn == m_daylightSavings)
        return;
    if (m_pModel != nullptr)
        RecordChange(true);
    m_daylightSavings = bOn;
    UpdateSunDirection();
    ComputeSunRiseAndSet();
    Post(kShadowTimeChanged);
}

// Sunrise and sunset are left alone, as their calculation does not use north.
void CShadowInfo::SetNorthDirection(const CUnitVector3d& north)
{
    if (north == m_north)
        return;
    if (m_pModel != nullptr)
        RecordChange(true);
    m_north = north;
    UpdateSunDirection();
    Post(kShadowNorthChanged);
}

double CShadowInfo::GetNorthAngle() const
{
    KV_ASSERT(tavrel::geometry::IsZero(m_north.Z()));
    // X comes first, which measures clockwise from +Y: north along +X gives 90, and north along -X
    // gives -90, turned into 270 below.
    double angle = std::atan2(m_north.X(), m_north.Y()) * kRadiansToDegrees;
    // A tiny negative angle from rounding becomes 0 here rather than almost 360.
    if (std::fabs(angle) < g_lengthTolerance)
    {
        angle = 0.0;
    }
    else
    {
        if (angle < 0.0)
            angle += 360.0;
        if (std::fabs(angle - 360.0) < g_lengthTolerance)
            angle = 0.0;
    }
    KV_ASSERT(angle >= 0.0 && angle <= 360.0);
    return angle;
}

// The inverse of GetNorthAngle: 90 gives a vector along +X. Whole turns drop out, so 450 sets the
// same north as 90, and Z stays 0 as GetNorthAngle requires.
void CShadowInfo::SetNorthAngle(double degrees)
{
    const double a = degrees * kDegreesToRadians;
    SetNorthDirection(CUnitVector3d(std::sin(a), std::cos(a), 0.0));
}

// ---- display

namespace
{

// Stores a changed flag; answers whether it changed.
bool ChangeFlag(CShadowInfo& info, bool& field, bool value, bool bRecord)
{
    // A free function cannot see the private m_pModel, so the caller passes in whether to record.
    // The record comes before the store, and the caller announces only on true, each switch with
    // its own code.
    if (field == value)
        return false;
    if (bRecord)
        info.RecordChange(true);
    field = value;
    return true;
}

} // namespace

void CShadowInfo::SetDisplayShadows(bool bOn)
{
    if (ChangeFlag(*this, m_displayShadows, bOn, m_pModel != nullptr))
        Post(kShadowDisplayChanged);
}

void CShadowInfo::SetDisplayNorth(bool bOn)
{
    if (ChangeFlag(*this, m_displayNorth, bOn, m_pModel != nullptr))
        Post(kShadowDisplayNorthChanged);
}

void CShadowInfo::SetDisplayOnAllFaces(bool bOn)
{
    if (ChangeFlag(*this, m_displayOnAllFaces, bOn, m_pModel != nullptr))
        Post(kShadowOnFacesChanged);
}

void CShadowInfo::SetDisplayOnGroundPlane(bool bOn)
{
    if (ChangeFlag(*this, m_displayOnGroundPlane, bOn, m_pModel != nullptr))
        Post(kShadowOnGroundChanged);
}

void CShadowInfo::SetEdgesCastShadows(bool bOn)
{
    // The edges are part of the cached shadows, so this switch drops the lists; the other display
    // switches keep them.
    if (!ChangeFlag(*this, m_edgesCastShadows, bOn, m_pModel != nullptr))
        return;
    Post(kShadowEdgesCastChanged);
    DeleteDisplayLists();
}

void CShadowInfo::SetUseSunForAllShading(bool bOn)
{
    // An unchanged value records no undo but is still announced.
    if (bOn != m_useSunForAllShading && m_pModel != nullptr)
        RecordChange(true);
    m_useSunForAllShading = bOn;
    Post(kShadowSunForShadingChanged);
}

void CShadowInfo::SetLight(int light)
{
    // A level outside 0 to 100 is refused, not clamped: 101 leaves the old level and announces
    // nothing.
    if (light < 0 || light > 100 || light == m_light)
        return;
    if (m_pModel != nullptr)
        RecordChange(true);
    m_light = light;
    Post(kShadowLightChanged);
}

void CShadowInfo::SetDark(int dark)
{
    if (dark < 0 || dark > 100 || dark == m_dark)
        return;
    if (m_pModel != nullptr)
        RecordChange(true);
    m_dark = dark;
    // Shares its code with SetLight, so an observer has to read both levels.
    Post(kShadowLightChanged);
}

// ---- by key name

void CShadowInfo::BuildAccessorMap()
{
    AccessorMap& map = Accessors();
    // The map is shared by all objects of the class and filled once; later calls find it filled
    // and return.
    if (!map.IsEmpty())
        return;
    using S = CShadowInfo;
    using V = CUnitVector3d;
    map.Add<bool>("DaylightSavings", &S::GetDaylightSavings, &S::SetDaylightSavings);
    map.Add<bool>("DisplayShadows", &S::GetDisplayShadows, &S::SetDisplayShadows);
    map.Add<bool>("DisplayOnAllFaces", &S::GetDisplayOnAllFaces, &S::SetDisplayOnAllFaces);
    map.Add<bool>("DisplayOnGroundPlane", &S::GetDisplayOnGroundPlane, &S::SetDisplayOnGroundPlane);
    map.Add<bool>("EdgesCastShadows", &S::GetEdgesCastShadows, &S::SetEdgesCastShadows);
    map.Add<bool>("UseSunForAllShading", &S::GetUseSunForAllShading, &S::SetUseSunForAllShading);
    map.Add<bool>("DisplayNorth", &S::GetDisplayNorth, &S::SetDisplayNorth);
    map.Add<int>("Light", &S::GetLight, &S::SetLight);
    map.Add<int>("Dark", &S::GetDark, &S::SetDark);
    map.Add<double>("Longitude", &S::GetLongitude, &S::SetLongitude);
    map.Add<double>("Latitude", &S::GetLatitude, &S::SetLatitude);
    map.Add<double>("TZOffset", &S::GetTZOffset, &S::SetTZOffset);
    map.Add<double>("NorthAngle", &S::GetNorthAngle, &S::SetNorthAngle);
    // The getter returns a CString by value while the setter takes a const reference, so the
    // setter's type is spelled out.
    map.Add<CString, CString, const CString&>("City", &S::GetCity, &S::SetCity);
    map.Add<CString, CString, const CString&>("Country", &S::GetCountry, &S::SetCountry);
    map.Add<CLocalTime>("ShadowTime", &S::GetShadowTime, &S::SetShadowTime);
    map.Add<int32_t>("ShadowTime_time_t", &S::GetShadowTime_time_t, &S::SetShadowTime_time_t);
    // Read-only keys have no setter, as these values follow from the place and time.
    map.AddReadOnly<CLocalTime>("SunRise", &S::GetSunRise);
    map.AddReadOnly<int32_t>("SunRise_time_t", &S::GetSunRise_time_t);
    map.AddReadOnly<CLocalTime>("SunSet", &S::GetSunSet);
    map.AddReadOnly<int32_t>("SunSet_time_t", &S::GetSunSet_time_t);
    map.AddReadOnly<V>("SunDirection", &S::GetSunDirection);
    map.AddReadOnly<int>("DayOfYear", &S::GetDayOfYear);
}

// ---- the stored form

void CShadowInfo::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        // The order of these writes is the stored layout, and the reads below must follow it.
        // m_displayShadows and the derived values are not written. The LONG casts fix the stored
        // type of the integers.
        ar << static_cast<LONG>(m_shadowTime.GetTime()) << m_daylightSavings << m_city << m_country;
        ar << m_longitude << m_latitude << m_tzOffset << m_north;
        ar << m_displayNorth << m_displayOnAllFaces << m_displayOnGroundPlane << m_edgesCastShadows;
        ar << static_cast<LONG>(m_light) << static_cast<LONG>(m_dark) << m_useSunForAllShading;
        return;
    }
    DWORD time = 0;
    ar >> time >> m_daylightSavings >> m_city >> m_country;
    // The stored word is the 32-bit time written as a signed value.
    m_shadowTime = CLocalTime(static_cast<int32_t>(time));
    const UINT s = CVersionMap::GetClassVersion(RUNTIME_CLASS(CShadowInfo));
    // Fields that an older version lacks are not touched and keep the value the object had before
    // loading.
    if (s >= 1)
        ar >> m_longitude >> m_latitude >> m_tzOffset;
    if (s >= 2)
        ar >> m_north >> m_displayNorth;
    // Version 3 holds one bool here that no field takes. It must still be read, or whatever
    // follows in the archive would be out of step.
    if (s == 3)
    {
        bool bDiscarded = false;
        ar >> bDiscarded;
    }
    else
    {
        if (s >= 5)
        {
            LONG light = 0;
            LONG dark = 0;
            // light and dark are read through LONG locals to match the type they were written
            // with.
            ar >> m_displayOnAllFaces >> m_displayOnGroundPlane >> m_edgesCastShadows >> light >> dark;
            m_light = light;
            m_dark = dark;
        }
        if (s >= 6)
            ar >> m_useSunForAllShading;
    }
    if (s >= 1)
        UpdateSunDirection();
    ComputeSunRiseAndSet();
}

// ---- validity

int CShadowInfo::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    // In this mode nothing is examined and no status is set.
    if (mode == 2)
        return 0;
    const CLazyEntityDescription description(this);
    UINT message = 0;
    // The checks form a chain, so only the first failure is logged: a bad sun direction hides a
    // bad longitude. A failure is given status 2, a pass status 0.
    if (!m_sunDirection.IsValid())
        message = 21822u;
    else if (!std::isfinite(m_longitude) || !std::isfinite(m_latitude) || !std::isfinite(m_tzOffset))
        message = 21826u;
    else if (!m_north.IsValid())
        message = 21827u;
    if (message == 0)
        return SetValidityStatus(this, 0, pStatuses);
    AppendToMessageLog(message, static_cast<LPCTSTR>(description));
    return SetValidityStatus(this, 2, pStatuses);
}
