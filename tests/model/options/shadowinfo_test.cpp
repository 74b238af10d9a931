/*
 * Checks that shadow settings hold together: a setter or string key stores a value, recomputes the
 * sun direction or the sunrise and sunset where the tests expect it, and posts a numeric code. A
 * scoped observer collects those codes, so a test opens a block around just the calls it wants to
 * count. The archive tests compare stored bytes with fixtures, or read records of older schemas
 * and expect constructor defaults for what those lack. The later tests reach the settings through
 * the owning model, for replacement, validity, reset and undo. A new object takes its year from
 * the clock, so expected dates need a fixed clock or an explicit shadow time.
 */
#include "model/options/shadowinfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/notificationcenter.h"
#include "model/options/renderingoptions.h"
#include "model/undo/undomanager.h"
#include "platform/base/clock.h"
#include "tests/support/archivetesting.h"
#include "tests/support/gltesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/records_helpers.h"

#include <GL/gl.h>

using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CTypedValue;

namespace
{

// Local wall time counted as if it were UTC: 20625 days make 1782000000, and the remaining 48600
// seconds are 13:30. The time zone offset is applied only when the sun is computed, so at offset
// -7 this value stands for 20:30 UTC.
constexpr int32_t kMidsummer2026 = 1782048600; // 2026-06-21 13:30:00

class ShadowInfoTest : public UnrecordedModelTest
{
};

// The codes of "ShadowNotification" while it lives.
class ShadowCodes : public IObserver
{
public:
    // The notification center is handed the bare pointer of this object, so the destructor has to
    // unregister it before a stack-allocated log goes out of scope. Codes posted before
    // construction or after destruction are not counted.
    ShadowCodes() { CNotificationCenter::GetInstance()->AddObserver("ShadowNotification", this); }
    ~ShadowCodes() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char*, void* data) override
    {
        // The cast is unchecked and relies on this notification name carrying a ShadowInfoChange.
        // The code and the sender are kept in step, so codes[i] was posted by senders[i].
        auto* pChange = static_cast<ShadowInfoChange*>(data);
        codes.push_back(pChange->code);
        senders.push_back(pChange->pShadowInfo);
    }
    std::vector<int> codes;
    std::vector<CShadowInfo*> senders;
};

CLocalTime Time(int year, int month, int day, int hour, int minute, int second)
{
    // The fields are taken as UTC, so the result does not depend on the time zone of the machine:
    // Time(2026, 6, 21, 13, 30, 0) equals kMidsummer2026 everywhere.
    CLocalTime t;
    MakeTimeUTC(t, year, month, day, hour, minute, second);
    return t;
}

Bytes Body(CShadowInfo& info, int version)
{
    // The scope must stay open for both writes, since both have to use the same file version. The
    // base class part is written a second time alone just to learn its length, and that many bytes
    // are cut from the front of the whole. This holds as long as Serialize writes the base part
    // first.
    kvtest::FileVersionScope scope(version);
    const Bytes whole = StoreBytes([&](CArchive& ar) { info.Serialize(ar); });
    const Bytes entity = StoreBytes([&](CArchive& ar) { info.CEntity::Serialize(ar); });
    return Bytes(whole.begin() + static_cast<std::ptrdiff_t>(entity.size()), whole.end());
}

void ReadBody(CShadowInfo& info, UINT schema, Bytes body)
{
    kvtest::SchemaScope scope({{RUNTIME_CLASS(CShadowInfo), schema}});
    // Four known bytes follow the record. If Serialize reads too little, the next LONG comes out
    // of the record's own tail, and if it reads too much the sentinel is already partly consumed,
    // so a wrong length shows up even when the field values look right.
    kvtest::Append(body, kvtest::LittleEndian<LONG>(0x5A5A5A5A));
    LoadBytes(body,
              [&](CArchive& ar)
              {
                  info.Serialize(ar);
                  LONG sentinel = 0;
                  ar >> sentinel;
                  EXPECT_EQ(sentinel, 0x5A5A5A5A) << "schema " << schema << " read a different length";
              });
}

TEST_F(ShadowInfoTest, NewSettingsOverBoulderAtMidsummerOfTheClocksYear)
{
    // The clock stands in May, yet the expected shadow date is 21 June at 13:30: only the year
    // comes from the clock. The scope has to be open before the object is constructed.
    platform::VirtualClockScope clock(1904000000.0); // 2030-05-02 UTC
    CShadowInfo info;
    EXPECT_EQ(info.GetCountry(), CString(u"USA"));
    EXPECT_EQ(info.GetCity(), CString(u"Boulder (CO)"));
    EXPECT_DOUBLE_EQ(info.GetLongitude(), -105.283);
    EXPECT_DOUBLE_EQ(info.GetLatitude(), 40.017);
    EXPECT_DOUBLE_EQ(info.GetTZOffset(), -7.0);
    EXPECT_EQ(info.GetNorthDirection(), CUnitVector3d(0.0, 1.0, 0.0));
    EXPECT_FALSE(info.AreShadowsDisplayed());
    EXPECT_FALSE(info.GetDisplayNorth());
    EXPECT_TRUE(info.GetDisplayOnAllFaces());
    EXPECT_TRUE(info.GetDisplayOnGroundPlane());
    EXPECT_FALSE(info.GetEdgesCastShadows());
    EXPECT_FALSE(info.GetUseSunForAllShading());
    EXPECT_EQ(info.GetLight(), 80);
    EXPECT_EQ(info.GetDark(), 20);
    EXPECT_TRUE(info.IsDefaultLocation());
    EXPECT_EQ(info.GetEntityType(), 32);
    EXPECT_EQ(info.GetShadowTime(), Time(2030, 6, 21, 13, 30, 0));
    EXPECT_EQ(info.GetDayOfYear(), 172);

    // The sun of 20:30 UTC, seen with north along +Y.
    CUnitVector3d expected;
    // Local 13:30 at offset -7 is 13:30 + 7 h = 20:30 UTC, which is what the finder takes. The
    // third vector is north, here the default +Y.
    CSunPositionFinder::GetSunDirection(-105.283, 40.017, Time(2030, 6, 21, 20, 30, 0),
                                        CVector3d(0.0, 1.0, 0.0), expected);
    EXPECT_TRUE(info.GetSunDirection().IsEqual(expected, 1e-12));
    EXPECT_GT(info.GetSunDirection().Z(), 0.8);
    // Sunrise and sunset on the shadow date, local time: early morning and evening.
    EXPECT_EQ(GetDayOfYearOfTime(info.GetSunRise()), 172);
    EXPECT_EQ(GetDayOfYearOfTime(info.GetSunSet()), 172);
    EXPECT_EQ(GetHourOfTime(info.GetSunRise()), 4);
    EXPECT_EQ(GetHourOfTime(info.GetSunSet()), 19);
}

TEST_F(ShadowInfoTest, TwentyThreeKeysAndTheirRules)
{
    // A key added to or removed from the accessor map fails here first, as a reminder that the
    // rules below need a matching row.
    ASSERT_EQ(CShadowInfo::GetAccessorMap().size(), 23u);
    CShadowInfo info;
    // The date is fixed before the snapshots are taken, so the comparisons after the table detect
    // any row that disturbs the sun.
    info.SetValue("ShadowTime_time_t", CTypedValue(kMidsummer2026));
    const CUnitVector3d sun = info.GetSunDirection();
    const CLocalTime rise = info.GetSunRise();
    const CLocalTime set = info.GetSunSet();

    // The rows run in order on one object, so each starts from what the earlier ones left:
    // DisplayShadows posts 1 the first time and nothing the second. A true result means the key
    // and the type were accepted, not that the value was stored: Light 101 returns true, posts
    // nothing and leaves 80. UseSunForAllShading posts 7 even when unchanged, and City and Country
    // are stored without a code.
    const struct
    {
        const char* what;
        const char* key;
        CTypedValue value;
        bool bTaken;
        std::vector<int> codes;
    } table[] = {
        {"light above 100", "Light", 101, true, {}},
        {"light below 0", "Light", -1, true, {}},
        {"light unchanged", "Light", 80, true, {}},
        {"light", "Light", 60, true, {2}},
        {"dark", "Dark", 100, true, {2}},
        {"sun for shading, unchanged", "UseSunForAllShading", false, true, {7}},
        {"sun for shading", "UseSunForAllShading", true, true, {7}},
        {"time zone within the tolerance", "TZOffset", -7.0 + 0.0005, true, {}},
        {"display shadows", "DisplayShadows", true, true, {1}},
        {"display shadows again", "DisplayShadows", true, true, {}},
        {"north shown", "DisplayNorth", true, true, {5}},
        {"on faces", "DisplayOnAllFaces", false, true, {10}},
        {"on the ground", "DisplayOnGroundPlane", false, true, {9}},
        {"edges cast", "EdgesCastShadows", true, true, {8}},
        {"city", "City", CTypedValue("Denver"), true, {}},
        {"country", "Country", CTypedValue("US"), true, {}},
        {"sunrise is read only", "SunRise", CTypedValue(0), false, {}},
        {"sunset time_t is read only", "SunSet_time_t", CTypedValue(0), false, {}},
        {"day of year is read only", "DayOfYear", CTypedValue(3), false, {}},
        {"sun is read only", "SunDirection", CTypedValue(CUnitVector3d(1.0, 0.0, 0.0)), false, {}},
        {"north angle needs a number", "NorthAngle", CTypedValue("east"), false, {}},
        {"keys are case-sensitive", "light", 50, false, {}},
        {"unknown key", "Shadows", true, false, {}},
    };
    for (const auto& row : table)
    {
        // A new log for each row keeps the codes of one row out of the next comparison.
        ShadowCodes log;
        EXPECT_EQ(info.SetValue(row.key, row.value), row.bTaken) << row.what;
        EXPECT_EQ(log.codes, row.codes) << row.what;
    }
    EXPECT_EQ(info.GetLight(), 60);
    EXPECT_EQ(info.GetDark(), 100);
    EXPECT_EQ(info.GetCity(), CString(u"Denver"));
    // Reading an unknown key gives an empty value rather than an error.
    EXPECT_EQ(info.GetValue("Shadows").GetType(), tavrel::utils::kVtEmpty);
    // Nothing of the sun moved.
    EXPECT_EQ(info.GetSunDirection(), sun);
    EXPECT_EQ(info.GetSunRise(), rise);
    EXPECT_EQ(info.GetSunSet(), set);

    // Read by key in the type of each.
    const struct
    {
        const char* key;
        int32_t type;
    } types[] = {
        {"DaylightSavings", tavrel::utils::kVtBool},  {"Light", tavrel::utils::kVtInt},
        {"Longitude", tavrel::utils::kVtDouble},      {"NorthAngle", tavrel::utils::kVtDouble},
        {"City", tavrel::utils::kVtString},           {"ShadowTime", tavrel::utils::kVtTime},
        {"ShadowTime_time_t", tavrel::utils::kVtInt}, {"SunRise", tavrel::utils::kVtTime},
        {"SunSet_time_t", tavrel::utils::kVtInt},     {"SunDirection", tavrel::utils::kVtUnitVector3d},
        {"DayOfYear", tavrel::utils::kVtInt}};
    for (const auto& row : types)
        EXPECT_EQ(info.GetValue(row.key).GetType(), row.type) << row.key;
    time_t t = 0;
    // The time-typed key and the integer key ending in _time_t share one stored time: the value
    // written through the second is read back here through the first.
    ASSERT_TRUE(info.GetValue("ShadowTime").GetTime(t));
    EXPECT_EQ(t, kMidsummer2026);
    int day = 0;
    info.GetValue("DayOfYear").GetInt(day);
    EXPECT_EQ(day, 172);
}

TEST_F(ShadowInfoTest, TimeZoneDateAndTimeMoveWhatTheyShould)
{
    CShadowInfo info;
    info.SetShadowTime(CLocalTime(kMidsummer2026));
    const CUnitVector3d sun = info.GetSunDirection();
    const CLocalTime rise = info.GetSunRise();
    {
        // A whole hour more of offset: sunrise and sunset move, the sun does not.
        ShadowCodes log;
        // Offset -7 to -6 puts the same sunrise one hour later on the local clock, hence about
        // +3600 seconds. Code 0 is posted although the sun direction stays exactly equal.
        EXPECT_TRUE(info.SetValue("TZOffset", CTypedValue(-6.0)));
        EXPECT_EQ(log.codes, std::vector<int>{0});
        EXPECT_EQ(info.GetSunDirection(), sun);
        EXPECT_NEAR(info.GetSunRise().GetTime() - rise.GetTime(), 3600, 60); // the search's minute
    }
    // The offset goes back to -7 so that the sunrise saved at the start is again the right
    // reference for the next block.
    info.SetTZOffset(-7.0);
    {
        // Later on the same date: the sun moves, sunrise and sunset stay.
        ShadowCodes log;
        // 13:30 plus three hours is 16:30, still 21 June. Sunrise and sunset depend on the date
        // alone, so they must come out identical and not merely close.
        info.SetShadowTime(CLocalTime(kMidsummer2026 + 3 * 3600));
        EXPECT_EQ(log.codes, std::vector<int>{0});
        EXPECT_NE(info.GetSunDirection(), sun);
        EXPECT_EQ(info.GetSunRise(), rise);
    }
    {
        // Another date: sunrise moves with it.
        info.SetShadowTime(Time(2026, 12, 21, 13, 30, 0));
        EXPECT_EQ(GetDayOfYearOfTime(info.GetSunRise()), GetDayOfYearOfTime(Time(2026, 12, 21, 0, 0, 0)));
        EXPECT_GT(GetHourOfTime(info.GetSunRise()), 6);
    }
    {
        // Daylight saving is one hour of offset more.
        CShadowInfo summer;
        // 14:30 with daylight saving is 14:30 + 7 h - 1 h = 20:30 UTC, the same instant as 13:30
        // without it. The flag is set after the time, so the setter itself has to recompute the
        // sun.
        summer.SetShadowTime(CLocalTime(kMidsummer2026 + 3600));
        summer.SetDaylightSavings(true);
        CShadowInfo standard;
        standard.SetShadowTime(CLocalTime(kMidsummer2026));
        EXPECT_TRUE(summer.GetSunDirection().IsEqual(standard.GetSunDirection(), 1e-12));
        EXPECT_NEAR(summer.GetSunRise().GetTime() - standard.GetSunRise().GetTime(), 3600, 60);
    }
    // A time past what 32 bits hold is refused with the assertion line.
    CTypedValue far;
    far.SetTime(static_cast<time_t>(4102444800LL)); // 2100-01-01
    // Starts as true so that the false checked below can come only from the call. The largest
    // 32-bit signed time is 2147483647, in 2038, and the value for 2100 lies well above it.
    bool bTaken = true;
    const std::string printed = CapturedOutput([&] { bTaken = info.SetValue("ShadowTime", far); });
    EXPECT_FALSE(bTaken);
    EXPECT_NE(printed.find("failed assertion"), std::string::npos);
}

TEST_F(ShadowInfoTest, NorthAnglesAndDirections)
{
    CShadowInfo info;
    // Angles run clockwise from +Y in degrees, so +X is 90 and -X is 270. In the last row the
    // direction is -1e-5 radians off, about -0.00057 degrees or 359.99943 after wrapping, and it
    // must be reported as 0 instead of almost 360.
    const struct
    {
        CUnitVector3d north;
        double angle;
    } table[] = {{CUnitVector3d(0.0, 1.0, 0.0), 0.0},
                 {CUnitVector3d(1.0, 0.0, 0.0), 90.0},
                 {CUnitVector3d(-1.0, 0.0, 0.0), 270.0},
                 {CUnitVector3d(0.0, -1.0, 0.0), 180.0},
                 {CUnitVector3d(std::sin(-1e-5), std::cos(-1e-5), 0.0), 0.0}}; // within the tolerance of 360
    for (const auto& row : table)
    {
        info.SetNorthDirection(row.north);
        EXPECT_NEAR(info.GetNorthAngle(), row.angle, 1e-9);
    }
    ShadowCodes log;
    // The loop leaves north almost on +Y, so 90 degrees is a real change and posts 4. The setter
    // that follows gets a direction equal within tolerance to the stored one, which is why the log
    // holds a single code.
    info.SetNorthAngle(90.0);
    EXPECT_TRUE(info.GetNorthDirection().IsEqual(CUnitVector3d(1.0, 0.0, 0.0), 1e-12));
    info.SetNorthDirection(CUnitVector3d(1.0, 0.0, 0.0)); // equal: nothing
    EXPECT_EQ(log.codes, std::vector<int>{4});
    // The sun turns with north: due south with north on +Y is due west with north on +X.
    CShadowInfo plain;
    plain.SetShadowTime(CLocalTime(kMidsummer2026));
    info.SetShadowTime(CLocalTime(kMidsummer2026));
    const CUnitVector3d a = plain.GetSunDirection();
    const CUnitVector3d b = info.GetSunDirection();
    // Turning north by 90 degrees turns the sun by the same amount: (x, y) becomes (y, -x). A sun
    // at (0, -1) on plain would stand at (-1, 0) here.
    EXPECT_NEAR(b.X(), a.Y(), 1e-9);
    EXPECT_NEAR(b.Y(), -a.X(), 1e-9);
}

TEST_F(ShadowInfoTest, PolarDaysAndNightsSpanTheWholeDate)
{
    // In June the sun does not set at 80 degrees north and does not rise at 80 degrees south. Both
    // cases give the same pair, midnight and 23:59:59, so these two times alone do not tell polar
    // day from polar night.
    for (double latitude : {80.0, -80.0})
    {
        CShadowInfo info;
        info.SetShadowTime(CLocalTime(kMidsummer2026));
        info.SetLocation(u"Nowhere", u"Pole", 15.0, latitude, 1.0);
        EXPECT_EQ(info.GetSunRise(), Time(2026, 6, 21, 0, 0, 0)) << latitude;
        EXPECT_EQ(info.GetSunSet(), Time(2026, 6, 21, 23, 59, 59)) << latitude;
    }
}

TEST_F(ShadowInfoTest, PlaceCopiesAndSwap)
{
    CShadowInfo info;
    {
        ShadowCodes log;
        info.SetLocation(u"USA", u"Boulder (CO)", -105.283, 40.017, -7.0); // the same: nothing
        // Five values change in one call but only one code is posted, so observers never see
        // Oslo's name with Boulder's coordinates.
        info.SetLocation(u"Norway", u"Oslo", 10.75, 59.91, 1.0);
        EXPECT_EQ(log.codes, std::vector<int>{3});
    }
    EXPECT_FALSE(info.IsDefaultLocation());
    info.SetDisplayShadows(true);
    info.SetLight(55);

    // The copy constructor takes over the whole object, including the display flag that the
    // archive leaves out.
    CShadowInfo copy(info);
    EXPECT_EQ(copy.GetCity(), CString(u"Oslo"));
    EXPECT_TRUE(copy.AreShadowsDisplayed());
    EXPECT_EQ(copy.GetSunRise(), info.GetSunRise());

    CShadowInfo settingsOnly;
    // Only the settings travel. Sunrise is derived from the place, so taking it over unchanged
    // would pair Oslo's hours with Boulder's coordinates.
    settingsOnly.CopyShadowSettings(info);
    EXPECT_TRUE(settingsOnly.IsDefaultLocation()); // the place stays
    EXPECT_EQ(settingsOnly.GetLight(), 55);
    EXPECT_NE(settingsOnly.GetSunRise(), info.GetSunRise()); // recomputed for its own place

    CShadowInfo assigned;
    assigned = info;
    EXPECT_EQ(assigned.GetCountry(), CString(u"Norway"));
    EXPECT_EQ(assigned.GetSunRise(), info.GetSunRise());

    ShadowCodes log;
    // Both objects change, but just the one Swap is called on announces it, once, with the place
    // code. Code that watches the argument hears nothing.
    assigned.Swap(settingsOnly);
    EXPECT_EQ(assigned.GetCity(), CString(u"Boulder (CO)"));
    EXPECT_EQ(settingsOnly.GetCity(), CString(u"Oslo"));
    EXPECT_EQ(log.codes, std::vector<int>{3});
    EXPECT_EQ(log.senders, std::vector<CShadowInfo*>{&assigned});
}

TEST_F(ShadowInfoTest, TheSameHundredFourBytesAtEveryVersion)
{
    CShadowInfo info;
    // The default date depends on the current year, so without a fixed time the bytes would stop
    // matching the fixture when the year changes.
    info.SetShadowTime(CLocalTime(kMidsummer2026));
    info.SetDisplayShadows(true); // never stored
    // The fixture is the same for each file version: the layout of this record follows the class
    // schema, not the version of the file.
    for (int version : kvtest::kFileVersions)
        EXPECT_EQ(Body(info, version), ReadFixture("shadowinfo_defaults.bin")) << version;

    CShadowInfo read;
    ReadBody(read, 7, ReadFixture("shadowinfo_defaults.bin"));
    // The writer had shadows on, but the flag is not in the record, so the reader keeps its
    // constructed value, off.
    EXPECT_FALSE(read.AreShadowsDisplayed());
    EXPECT_EQ(read.GetShadowTime(), CLocalTime(kMidsummer2026));
    EXPECT_EQ(read.GetSunDirection(), info.GetSunDirection());
    EXPECT_EQ(read.GetSunSet(), info.GetSunSet());
}

TEST_F(ShadowInfoTest, OlderSchemasFromHandBuiltRecords)
{
    // Built the same way as the object in each row, so it supplies the sun direction that a schema
    // 0 read has to leave untouched.
    const CShadowInfo fresh;
    // Each flag tells whether the schema stores a group of fields; where it is false the
    // constructor's values must survive the read. Schema 0 shows the split: the city becomes Oslo
    // while longitude -105.283 and offset -7 remain those of Boulder. Light is 80 up to schema 4
    // and 60 at schema 7.
    const struct
    {
        UINT schema;
        const char* fixture;
        bool bPlace;
        bool bNorth;
        bool bFlags;
    } table[] = {{0, "shadowinfo_schema0.bin", false, false, false},
                 {3, "shadowinfo_schema3.bin", true, true, false},
                 {4, "shadowinfo_schema4.bin", true, true, false},
                 {7, "shadowinfo_schema7.bin", true, true, true}};
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.fixture);
        CShadowInfo info;
        ReadBody(info, row.schema, ReadFixture(row.fixture));
        EXPECT_EQ(info.GetShadowTime(), CLocalTime(kMidsummer2026));
        EXPECT_TRUE(info.GetDaylightSavings());
        EXPECT_EQ(info.GetCity(), CString(u"Oslo"));
        EXPECT_DOUBLE_EQ(info.GetLongitude(), row.bPlace ? 10.75 : -105.283);
        EXPECT_DOUBLE_EQ(info.GetTZOffset(), row.bPlace ? 1.0 : -7.0);
        EXPECT_EQ(info.GetNorthDirection(),
                  row.bNorth ? CUnitVector3d(1.0, 0.0, 0.0) : CUnitVector3d(0.0, 1.0, 0.0));
        EXPECT_EQ(info.GetDisplayNorth(), row.bNorth);
        EXPECT_EQ(info.GetDisplayOnAllFaces(), !row.bFlags);
        EXPECT_EQ(info.GetEdgesCastShadows(), row.bFlags);
        EXPECT_EQ(info.GetLight(), row.bFlags ? 60 : 80);
        EXPECT_EQ(info.GetDark(), row.bFlags ? 30 : 20);
        EXPECT_EQ(info.GetUseSunForAllShading(), row.bFlags);
        // Schema 0 keeps the sun of the constructed object; sunrise always follows the date read.
        if (row.schema == 0)
        {
            EXPECT_EQ(info.GetSunDirection(), fresh.GetSunDirection());
        }
        EXPECT_EQ(GetDayOfYearOfTime(info.GetSunRise()), 172);
    }
    kvtest::SchemaScope scope({{RUNTIME_CLASS(CShadowInfo), 7}});
    CShadowInfo info;
    // A record that ends early must make the load fail instead of yielding a half-filled object.
    EXPECT_TRUE(kvtest::LoadFails(ReadInvalidFixture("shadowinfo_truncated.bin"),
                                  [&](CArchive& ar) { info.Serialize(ar); }));
}

TEST_F(ShadowInfoTest, ValidityStopsAtTheFirstBadValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* what;
        std::function<void(CShadowInfo&)> spoil;
        UINT message;
    } table[] = {
        {"longitude", [&](CShadowInfo& s) { s.SetValue("TZOffset", CTypedValue(nan)); }, 21826u},
        {"latitude and sun", [&](CShadowInfo& s) { s.SetLatitude(nan); }, 21822u},
        {"north", [](CShadowInfo& s) { s.SetNorthDirection(CUnitVector3d(0.0, 0.0, 0.0)); }, 21827u},
    };
    for (const auto& row : table)
    {
        CShadowInfo info;
        EXPECT_EQ(info.CheckValidity(0, nullptr), 0) << row.what;
        // The setters accept these values but may print while computing with them; capturing keeps
        // that text out of the test output.
        CapturedOutput([&] { row.spoil(info); });
        // The first argument matters: with 2 the spoiled object still answers 0, and only the call
        // with 1 below finds the bad value and returns 2.
        EXPECT_EQ(info.CheckValidity(2, nullptr), 0) << row.what;
        const CString expected = MessageText(row.message, static_cast<LPCTSTR>(GetEntityDescription(&info)));
        CValidityStatusMap statuses;
        EXPECT_EQ(info.CheckValidity(1, &statuses), 2) << row.what; // nothing is repaired
        EXPECT_EQ(statuses[&info], 2) << row.what;
        EXPECT_GE(GetMessageLog().Find(expected), 0) << row.what;
    }
}

TEST_F(ShadowInfoTest, DisplayListsAreDeletedOnlyUnderACurrentContext)
{
    // Without a context the ids are forgotten and no GL call is made.
    CShadowInfo info;
    // 7 and 8 are made-up ids that name no real list, so deleting them through GL would be wrong.
    // UpdateSunDirection has to reset both to 0 without calling GL.
    info.SetModelDisplayList(7);
    info.SetShadowDisplayList(8);
    info.UpdateSunDirection();
    EXPECT_EQ(info.GetModelDisplayList(), 0u);
    EXPECT_EQ(info.GetShadowDisplayList(), 0u);

    // The first half means something only if no context was current, so this is confirmed before
    // the scope creates one.
    ASSERT_FALSE((platform::gl::currentBinding().context != nullptr));
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    ASSERT_TRUE((platform::gl::currentBinding().context != nullptr));
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    ASSERT_TRUE(glIsList(list));
    info.SetModelDisplayList(list);
    // The default is false, so true is a real change. The lists were drawn with the old setting,
    // and one kept alive would go on showing it.
    info.SetEdgesCastShadows(true); // posts, then drops the lists
    EXPECT_EQ(info.GetModelDisplayList(), 0u);
    EXPECT_FALSE(glIsList(list));
}

TEST_F(ShadowInfoTest, TheModelOwnsChecksAndReplacesItsShadowSettings)
{
    CShadowInfo* pInfo = m_pModel->GetShadowInfo();
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->GetModel(), m_pModel);
    EXPECT_EQ(m_pModel->CheckValidity(0, true), 0);

    CShadowInfo other;
    other.SetLocation(u"Norway", u"Oslo", 10.75, 59.91, 1.0);
    other.SetLight(33);
    {
        ShadowCodes log;
        // The model copies into the object it already owns: pInfo stays valid and shows light 33
        // afterwards. The place is left alone, so the one code is 6 and not the place code 3.
        m_pModel->SetShadowInfo(other);
        EXPECT_EQ(log.codes, std::vector<int>{6});
    }
    EXPECT_EQ(pInfo->GetLight(), 33);
    EXPECT_TRUE(pInfo->IsDefaultLocation());
    m_pModel->SetShadowInfoAndLocation(other);
    EXPECT_EQ(pInfo->GetCity(), CString(u"Oslo"));

    // A bad value in the model's settings is the model's problem.
    CapturedOutput([&] { pInfo->SetLongitude(std::numeric_limits<double>::infinity()); });
    EXPECT_EQ(m_pModel->CheckValidity(0, true), 2);

    // A reset model has new settings.
    m_pModel->Reset();
    // The settings are fetched again from here on, since Reset may leave pInfo pointing at an
    // object that is gone.
    ASSERT_NE(m_pModel->GetShadowInfo(), nullptr);
    EXPECT_TRUE(m_pModel->GetShadowInfo()->IsDefaultLocation());
    EXPECT_EQ(m_pModel->GetShadowInfo()->GetModel(), m_pModel);
    EXPECT_EQ(m_pModel->CheckValidity(0, true), 0);

    // Without them the model check fails at once.
    CShadowInfo* pKept = m_pModel->m_pShadowInfo;
    // The pointer is saved and put back so that the model regains its settings before
    // DeleteContents runs; otherwise the object would leak.
    m_pModel->m_pShadowInfo = nullptr;
    const CString missing = MessageText(21893u);
    EXPECT_EQ(m_pModel->CheckValidity(0, false), 3);
    EXPECT_GE(GetMessageLog().Find(missing), 0);
    m_pModel->m_pShadowInfo = pKept;

    m_pModel->DeleteContents();
    EXPECT_EQ(m_pModel->GetShadowInfo(), nullptr);
    m_pModel->Initialize();
    EXPECT_NE(m_pModel->GetShadowInfo(), nullptr);
}

} // namespace

namespace
{

TEST_F(ShadowInfoTest, ChangesToTheModelsSettingsAreUndone)
{
    g_bUndoRecording = true;
    CShadowInfo& shadows = *m_pModel->GetShadowInfo();
    CRenderingOptions& options = *m_pModel->GetRenderingOptions();
    CUndoManager& undo = *m_pModel->GetUndoManager();
    // Three changes in two objects are recorded as one operation, so a single Undo takes them all
    // back: light 40 to 80, the background from gray to white, and the place to Boulder.
    undo.StartOperation(20095u);
    shadows.SetLocation(u"Norway", u"Oslo", 10.75, 59.91, 1.0);
    shadows.SetLight(40);
    options.SetBackgroundColor(tavrel::utils::CColor::kGray);
    undo.CommitOperation(3, true);
    {
        ShadowCodes log;
        // Undo swaps the saved state into the same object, so the references taken above stay
        // valid. The light goes back too, but code 2 is not posted for it; an observer has to
        // treat code 3 as a change of everything.
        undo.Undo();
        EXPECT_EQ(log.codes, std::vector<int>{3}); // the swap announces the place
    }
    EXPECT_TRUE(shadows.IsDefaultLocation());
    EXPECT_EQ(shadows.GetLight(), 80);
    EXPECT_EQ(options.GetBackgroundColor(), tavrel::utils::CColor::kWhite);
    undo.Redo();
    EXPECT_EQ(shadows.GetCity(), CString(u"Oslo"));
    EXPECT_EQ(shadows.GetLight(), 40);
    EXPECT_EQ(options.GetBackgroundColor(), tavrel::utils::CColor::kGray);
}

} // namespace
