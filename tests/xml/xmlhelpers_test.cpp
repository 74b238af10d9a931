/*
 * Exercises the XML helper functions by writing values through xmltest::Write, checking pieces of
 * the resulting text, and reading the values back through xmltest::Reader. Hand-written documents
 * cover input the writers would not produce: missing attributes, odd list lengths, dates without a
 * time. Return values matter as much as the values read, since several reads answer false and
 * still change their target. Two kinds of process-wide state are involved, the TZ variable and the
 * notification center, and a scope object hooks into each and undoes that in its destructor.
 */
#include "xml/xmlhelpers.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "foundation/notificationcenter.h"

#include "tests/xml/xml_helpers.h"

using namespace tavrel;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

const char* const kNs = "http://example.org/helpers";

// Being local to this test, the type can only reach the library helpers through templates. They
// rely on members called x and y, which CPoint2d has as well.
struct FloatPair
{
    float x;
    float y;
};

// Sets TZ for one scope and puts the previous zone back.
class TimeZone
{
public:
    explicit TimeZone(const char* zone)
    {
        // getenv returns a pointer into the environment, which the setenv below may invalidate, so
        // the old value is copied first. m_had keeps an unset TZ apart from one set to an empty
        // string.
        const char* old = getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        // The C library takes up a changed TZ reliably only after tzset, so both the constructor
        // and the destructor call it.
        tzset();
    }
    ~TimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST(XMLHelpers, GeometryValuesRoundTripInTheirFixedForms)
{
    CTransformation transform = CTransformation::Rotation(CPoint3d(1, 2, 3), CUnitVector3d(0, 0, 1), 0.5);
    std::vector<FloatPair> pairs = {{1.0f, 2.5f}, {3.0f, 4.0f}};
    std::string xml =
        xmltest::Write("root", kNs,
                       [&](IXMLOutput& out)
                       {
                           WriteXMLElement(out, ustring("point3d"), CPoint3d(1, 2, 3));
                           WriteXMLElement(out, ustring("vector3d"), CVector3d(-1, 0.25, 9));
                           // The constructor normalises: (0, 3, 4) has length 5, so (0, 0.6, 0.8)
                           // is what gets written and what the read below expects.
                           WriteXMLElement(out, ustring("unitVector3d"), CUnitVector3d(0, 3, 4));
                           WriteXMLElement(out, ustring("transform"), transform);
                           WriteXMLElement(out, ustring("p2"), CPoint2d(0.5, -7));
                           WriteXMLElement(out, ustring("f2"), FloatPair{0.25f, 8.0f});
                           WriteXMLFloatPairList(out, ustring("pairs"), pairs);
                           WriteXMLFloatPairList(out, ustring("nopairs"), std::vector<FloatPair>());
                       });
    EXPECT_NE(xml.find("<point3d x=\"1\" y=\"2\" z=\"3\"/>"), std::string::npos) << xml;
    // Pairs are flattened into one comma-separated text, so {1, 2.5} and {3, 4} become four
    // numbers and the reader has to regroup them by twos.
    EXPECT_NE(xml.find(">1,2.5,3,4<"), std::string::npos) << xml;
    EXPECT_NE(xml.find("m15=\"1\""), std::string::npos) << xml;

    xmltest::Reader in(xml);
    ASSERT_TRUE(in->BeginElement(xmltest::Name(kNs, "root")));
    CPoint3d p;
    EXPECT_TRUE(ReadXMLElement(*in, ustring("point3d"), p));
    EXPECT_EQ(p, CPoint3d(1, 2, 3));
    CVector3d v;
    EXPECT_TRUE(ReadXMLElement(*in, ustring("vector3d"), v));
    EXPECT_EQ(v, CVector3d(-1, 0.25, 9));
    CUnitVector3d u;
    EXPECT_TRUE(ReadXMLElement(*in, ustring("unitVector3d"), u));
    EXPECT_EQ(u, CUnitVector3d(0, 0.6, 0.8));
    CTransformation t;
    EXPECT_TRUE(ReadXMLElement(*in, ustring("transform"), t));
    EXPECT_TRUE(t == transform);
    CPoint2d p2;
    EXPECT_TRUE(ReadXMLElement(*in, ustring("p2"), p2));
    EXPECT_EQ(p2.x, 0.5);
    EXPECT_EQ(p2.y, -7);
    FloatPair f2{0, 0};
    EXPECT_TRUE(ReadXMLElement(*in, ustring("f2"), f2));
    EXPECT_EQ(f2.x, 0.25f);
    EXPECT_EQ(f2.y, 8.0f);
    std::vector<FloatPair> readPairs;
    EXPECT_TRUE(ReadXMLFloatPairList(*in, ustring("pairs"), readPairs));
    ASSERT_EQ(readPairs.size(), 2u);
    EXPECT_EQ(readPairs[0].y, 2.5f);
    EXPECT_EQ(readPairs[1].x, 3.0f);
    // Emptied first, so that the check after the next read cannot be confused by the two pairs
    // from the previous one.
    readPairs.clear();
    // An empty list is still written as an element, so reading it succeeds with no pairs; false is
    // the answer for an absent element, as with "missing" below.
    EXPECT_TRUE(ReadXMLFloatPairList(*in, ustring("nopairs"), readPairs));
    EXPECT_TRUE(readPairs.empty());

    // A missing element leaves the value as it was.
    CPoint3d kept(7, 8, 9);
    EXPECT_FALSE(ReadXMLElement(*in, ustring("missing"), kept));
    EXPECT_EQ(kept, CPoint3d(7, 8, 9));
}

TEST(XMLHelpers, OddElements)
{
    // Each child departs from the regular form in one way: a vector of length 2, a zero vector, a
    // matrix with two entries, a point with x alone, an odd count of numbers and a trailing comma.
    xmltest::Reader in(
        std::string("<r><u x=\"0\" y=\"0\" z=\"2\"/><z x=\"0\" y=\"0\" z=\"0\"/><t m0=\"1\" m1=\"0\"/>"
                    "<partial x=\"5\"/><odd>1,2,3</odd><trailing>1,2,</trailing></r>"));
    ASSERT_TRUE(in->BeginElement(ustring("r")));
    CUnitVector3d u;
    EXPECT_TRUE(ReadXMLElement(*in, ustring("u"), u));
    // The length of 2 is normalised away on reading, giving z = 1. The zero vector that follows
    // has no direction, and is accepted and kept as zero.
    EXPECT_EQ(u.Z(), 1.0);
    EXPECT_TRUE(ReadXMLElement(*in, ustring("z"), u));
    EXPECT_FALSE(u.IsNonZero());
    CTransformation t;
    // Unlike the point below, a transformation needs its whole set of entries; m0 and m1 alone
    // make the read fail.
    EXPECT_FALSE(ReadXMLElement(*in, ustring("t"), t));
    CPoint3d p(1, 2, 3);
    EXPECT_TRUE(ReadXMLElement(*in, ustring("partial"), p));
    // Attributes that are absent leave their coordinates alone: x becomes 5 while y and z keep the
    // 2 and 3 set beforehand, and the read still counts as successful.
    EXPECT_EQ(p, CPoint3d(5, 2, 3));
    std::vector<FloatPair> pairs;
    EXPECT_FALSE(ReadXMLFloatPairList(*in, ustring("odd"), pairs));
    // The read reports failure but keeps what it completed: from 1,2,3 the pair (1, 2) is stored
    // and the lone 3 is dropped. A caller that ignores the result sees a shortened list.
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].x, 1.0f);
    pairs.clear();
    EXPECT_TRUE(ReadXMLFloatPairList(*in, ustring("trailing"), pairs));
    EXPECT_EQ(pairs.size(), 1u);
}

// Counts the notifications of one name.
class Counter : public IObserver
{
public:
    explicit Counter(const char* name) : m_name(name)
    {
        // The center is a singleton shared by the whole process, so the count includes
        // notifications caused by any object while this observer is registered. The destructor
        // must deregister it, or the center would be left with a dangling pointer.
        CNotificationCenter::GetInstance()->AddObserver(name, this);
    }
    ~Counter() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char*, void*) override { ++count; }
    int count = 0;

private:
    const char* m_name;
};

TEST(XMLHelpers, UnitsOptionsAreWrittenAsInEffectAndReadThroughTheirSetters)
{
    tavrel::utils::CUnitsInfo units;
    units.SetLengthFormat(tavrel::utils::CUnitsInfo::kArchitectural, false);
    // Meters do not go with the architectural format set just before; the written unit is the one
    // in effect, inches, and not the one requested here.
    units.SetLengthUnit(tavrel::utils::CUnitsInfo::kMeters, false);
    units.SetLengthPrecision(3, false);
    units.SetSuppressUnitDisplay(true);
    units.m_bShowFraction = 1;
    std::string xml =
        xmltest::Write("root", kNs, [&](IXMLOutput& out) { WriteXMLElement(out, ustring("units"), units); });
    EXPECT_NE(xml.find("format=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("unit=\"0\""), std::string::npos) << xml; // inches for architectural
    EXPECT_NE(xml.find("suppressUnitDisplay=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("forceInchDisplay=\"0\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("showFraction=\"1\""), std::string::npos) << xml;

    xmltest::Reader in(xml);
    ASSERT_TRUE(in->BeginElement(xmltest::Name(kNs, "root")));
    tavrel::utils::CUnitsInfo read;
    // Registered after the setters above have run on the source object, so that only notifications
    // caused by reading are counted.
    Counter formats("UnitsOptionsLengthFormatChanged");
    EXPECT_TRUE(ReadXMLElement(*in, ustring("units"), read));
    EXPECT_EQ(read.GetLengthFormat(), tavrel::utils::CUnitsInfo::kArchitectural);
    EXPECT_EQ(read.GetLengthUnit(), tavrel::utils::CUnitsInfo::kInches);
    // Compared with what the source object reports, not with the 3 passed to its setter, so the
    // check holds whatever the setter made of that number.
    EXPECT_EQ(read.GetLengthPrecision(), units.GetLengthPrecision());
    EXPECT_TRUE(read.GetSuppressUnitDisplay());
    EXPECT_FALSE(read.GetForceInchDisplay());
    EXPECT_EQ(read.m_bShowFraction, 1);
    EXPECT_EQ(formats.count, 1);

    xmltest::Reader partial(std::string("<r><units format=\"2\"/></r>"));
    ASSERT_TRUE(partial->BeginElement(ustring("r")));
    tavrel::utils::CUnitsInfo some;
    // With only the format present the read answers false, yet the format has already gone through
    // its setter: the value is changed and the count rises from 1 to 2.
    EXPECT_FALSE(ReadXMLElement(*partial, ustring("units"), some));
    EXPECT_EQ(some.GetLengthFormat(), tavrel::utils::CUnitsInfo::kEngineering);
    EXPECT_EQ(formats.count, 2);
}

TEST(XMLHelpers, DatesNameTheSameInstantInEveryZone)
{
    const time_t instant = 1173098096; // 2007-03-05T12:34:56Z
    // POSIX zone rules, so that no zone database is needed.
    const char* const zones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "IST-5:30"};
    // POSIX offsets count westwards, so CET-1 lies east of Greenwich and EST5 west. On 5 March
    // neither summer rule has begun, and 12:34:56Z is 13:34:56, 07:34:56 and 18:04:56 in the last
    // three zones; the half hour of the last one catches code that handles whole hours only.
    for (const char* zone : zones)
    {
        // Lives for one pass of the loop. A failing ASSERT returns from the test, and the
        // destructor puts the zone back on that path too.
        TimeZone scope(zone);
        time_t parsed = 0;
        EXPECT_TRUE(ParseXMLDate(ustring("2007-03-05T12:34:56Z"), parsed)) << zone;
        EXPECT_EQ(parsed, instant) << zone;
        EXPECT_EQ(FormatXMLDate(instant, true).utf8(), "2007-03-05T12:34:56Z") << zone;
        ustring local = FormatXMLDate(instant, false);
        // The local text differs from zone to zone, so it is checked by parsing it back instead of
        // against a fixed string.
        EXPECT_TRUE(ParseXMLDate(local, parsed));
        EXPECT_EQ(parsed, instant) << zone << " " << local.utf8();

        std::string xml =
            xmltest::Write("root", kNs,
                           [&](IXMLOutput& out)
                           {
                               WriteXMLDateElement(out, ustring("created"), instant, true);
                               // This attribute belongs to the root, although a child element has
                               // already been written; the read below finds it there.
                               WriteXMLDateAttribute(out, ustring("modified"), instant, false);
                               out.WriteElement(ustring("shortdate"), ustring("2007-03-05"));
                               out.WriteElement(ustring("zoned"), ustring("2007-03-05T13:34:56+01:00"));
                           });
        xmltest::Reader in(xml);
        ASSERT_TRUE(in->BeginElement(xmltest::Name(kNs, "root")));
        time_t t = 0;
        EXPECT_TRUE(ReadXMLDateElement(*in, ustring("created"), t));
        EXPECT_EQ(t, instant);
        t = 0;
        EXPECT_TRUE(ReadXMLDateAttribute(*in, ustring("modified"), t));
        EXPECT_EQ(t, instant);
        t = 5;
        // The element reader is stricter than ParseXMLDate, which accepts the same text in the
        // next test. The 5 set beforehand shows that a refused date leaves the variable untouched.
        EXPECT_FALSE(ReadXMLDateElement(*in, ustring("shortdate"), t));
        EXPECT_EQ(t, 5);
        EXPECT_TRUE(ReadXMLDateElement(*in, ustring("zoned"), t));
        EXPECT_EQ(t, instant);
    }
}

TEST(XMLHelpers, ADateWithoutItsTimeIsReportedAndTakenAsMidnight)
{
    TimeZone scope("UTC0");
    time_t parsed = 0;
    // The report goes to stderr, so capturing has to start before the call and end before the text
    // can be examined.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ParseXMLDate(ustring("2007-03-05"), parsed));
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("common/model/xmlhelpers:"), std::string::npos);
    EXPECT_NE(printed.find("failed assertion `numread == 6'"), std::string::npos);
    // The instant used in the previous test less its time of day: 1173098096 - 45296 seconds,
    // which is 12:34:56.
    EXPECT_EQ(parsed, 1173052800); // midnight
    EXPECT_FALSE(ParseXMLDate(ustring(), parsed));
}

} // namespace
