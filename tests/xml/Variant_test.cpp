/*
 * Tests Variant, a value that holds one kind at a time: a number, bool, time, string, geometry or
 * counted object. A failed type or range check prints an assertion to stderr and the getter still
 * returns something, so Printed captures that text and Assertion spells out what to look for in
 * it. The tests run from conversions, storing and equality to who owns strings, geometry and
 * objects after a copy. RoundTrip then sends values through the XML writer and reader, and the
 * last test feeds ReadXML hand-written elements. Some ownership checks rely on a leak checker
 * watching the run.
 */
#include "xml/Variant.h"

#include <cmath>

#include <gtest/gtest.h>

#include "foundation/color.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "tests/xml/xml_helpers.h"
#include "xml/xmlnamespaces.h"

using tavrel::Variant;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

// Runs f and answers what it printed on the standard output.
template <typename F> std::string Printed(F f)
{
    // GoogleTest allows one capture of stderr at a time, so calls to Printed cannot be nested. If
    // f throws, the capture stays open.
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// The backquote and the apostrophe belong to the printed form, and the expression has to match the
// report letter for letter. Renaming a member or rewriting a limit in Variant's checks means
// changing the strings passed here.
std::string Assertion(const char* expression)
{
    return std::string("failed assertion `") + expression + "'";
}

// Each row reads one stored value through one getter and checks both the result and the report. An
// integer too large for the target is reported but still comes back cut to the low bits: 300 as
// char is 300 - 256 = 44. The limits are on the magnitude, so -200 as unsigned char stays below
// 256, passes silently and gives -200 + 256 = 56.
TEST(Variant, ConversionTable)
{
    struct Case
    {
        const char* what;
        Variant value;
        double expected; // the converted value
        // Results are widened to double, which holds every 32-bit integer exactly, so one column
        // serves all getters. The lambdas below capture nothing, which is what lets them convert
        // to this plain function pointer.
        double (*get)(const Variant&);
        const char* assertion; // nullptr: none expected
    };
    auto asInt = [](const Variant& v) { return double(v.GetInt()); };
    auto asUInt = [](const Variant& v) { return double(v.GetUInt()); };
    auto asLong = [](const Variant& v) { return double(v.GetLong()); };
    auto asULong = [](const Variant& v) { return double(v.GetULong()); };
    auto asChar = [](const Variant& v) { return double(v.GetChar()); };
    auto asUChar = [](const Variant& v) { return double(v.GetUChar()); };
    auto asShort = [](const Variant& v) { return double(v.GetShort()); };
    auto asUShort = [](const Variant& v) { return double(v.GetUShort()); };
    auto asFloat = [](const Variant& v) { return double(v.GetFloat()); };
    auto asDouble = [](const Variant& v) { return v.GetDouble(); };
    auto asBool = [](const Variant& v) { return double(v.GetBool()); };

    // A bool or string read as int and an empty value read as float have no conversion: they give
    // 0 and fail the assertion "0". Floating values are cut toward zero, so -2.9 gives -2, and
    // 200.5 as char becomes 200 and then 200 - 256 = -56. As int, 1e300 is held at 2147483647 and
    // NaN gives 0, both without a report. 16777217 is 2^24 + 1, which a float cannot hold, so it
    // rounds to 16777216.
    Case cases[] = {
        {"bool as int", Variant(true), 0, asInt, "0"},
        {"bool as bool", Variant(true), 1, asBool, nullptr},
        {"bool as double", Variant(true), 0, asDouble, "m_type == kVTypeDouble"},
        {"int 300 as char", Variant(300), 44, asChar, "abs(m_value.m_int) < 128"},
        {"int 300 as uchar", Variant(300), 44, asUChar, "abs(m_value.m_int) < 256"},
        {"int -200 as uchar", Variant(-200), 56, asUChar, nullptr},
        {"long 70000 as short", Variant(70000L), 70000 - 65536, asShort, "abs(m_value.m_long) < 32768"},
        {"long -1 as ushort", Variant(-1L), 65535, asUShort, nullptr},
        {"short -3 as char", Variant(static_cast<short>(-3)), -3, asChar, nullptr},
        {"short 200 as char", Variant(static_cast<short>(200)), -56, asChar, "abs(m_value.m_short) < 128"},
        {"char -1 as ushort", Variant(static_cast<char>(-1)), 65535, asUShort, nullptr},
        {"char -1 as uint", Variant(static_cast<char>(-1)), 4294967295.0, asUInt, nullptr},
        {"char -1 as uchar", Variant(static_cast<char>(-1)), 255, asUChar, nullptr},
        {"float 2.9 as int", Variant(2.9f), 2, asInt, nullptr},
        {"float 200.5 as char", Variant(200.5f), -56, asChar, "fabsf(m_value.m_float) < 128.0f"},
        {"double -2.9 as short", Variant(-2.9), -2, asShort, nullptr},
        {"double 3e9 as uint", Variant(3000000000.0), 3000000000.0, asUInt, nullptr},
        {"double 3e9 as ulong", Variant(3000000000.0), 3000000000.0, asULong, nullptr},
        {"double -7.5 as long", Variant(-7.5), -7, asLong, nullptr},
        {"double 70000 as ushort", Variant(70000.0), 70000 - 65536, asUShort,
         "fabs(m_value.m_double) < 65536.0"},
        {"double 1e300 as int", Variant(1e300), 2147483647.0, asInt, nullptr},
        {"double nan as int", Variant(std::nan("")), 0, asInt, nullptr},
        {"int 16777217 as float", Variant(16777217), 16777216.0, asFloat, nullptr},
        {"float as double", Variant(0.5f), 0.5, asDouble, nullptr},
        {"uint 4e9 as uint", Variant(4000000000u), 4000000000.0, asUInt, nullptr},
        {"uint 4e9 as int", Variant(4000000000u), -294967296.0, asInt, nullptr},
        {"string as int", Variant(ustring("12")), 0, asInt, "0"},
        {"empty as float", Variant(), 0, asFloat, "0"},
        {"double 0 as bool", Variant(0.0), 0, asBool, nullptr},
        {"short 5 as bool", Variant(static_cast<short>(5)), 1, asBool, nullptr},
    };
    for (const Case& c : cases)
    {
        double got = 0;
        // The result leaves the lambda through the captured reference, since Printed returns only
        // the text.
        std::string printed = Printed([&] { got = c.get(c.value); });
        EXPECT_EQ(got, c.expected) << c.what;
        if (c.assertion)
        {
            EXPECT_NE(printed.find("common/model/Variant:"), std::string::npos) << c.what;
            EXPECT_NE(printed.find(Assertion(c.assertion)), std::string::npos) << c.what << ": " << printed;
        }
        else
        {
            // A row without an assertion demands silence, so a stray message fails it even when
            // the value is right.
            EXPECT_EQ(printed, "") << c.what;
        }
    }
}

// Unsigned input is stored in the signed kind of the same width: the bits stay, but the value may
// turn negative. 200 reads back as 200 - 256 = -56, and 65535 as 65535 - 65536 = -1.
TEST(Variant, EveryEntryPointStoresTheKindTable)
{
    Variant v;
    EXPECT_EQ(v.GetType(), Variant::kVTypeEmpty);
    v = static_cast<unsigned char>(200);
    EXPECT_EQ(v.GetType(), Variant::kVTypeChar);
    EXPECT_EQ(v.GetChar(), -56);
    v.SetShort(static_cast<unsigned short>(65535));
    EXPECT_EQ(v.GetType(), Variant::kVTypeShort);
    EXPECT_EQ(v.GetShort(), -1);
    v = 5UL;
    EXPECT_EQ(v.GetType(), Variant::kVTypeLong);
    v.SetTime(1173098096);
    EXPECT_EQ(v.GetType(), Variant::kVTypeTime);
    EXPECT_EQ(v.GetTime(), 1173098096);
    v = false;
    EXPECT_EQ(v.GetType(), Variant::kVTypeBool);
    // A null object pointer is not kept as an object; it leaves the value empty.
    v = static_cast<tavrel::IXMLSerializableObject*>(nullptr);
    EXPECT_EQ(v.GetType(), Variant::kVTypeEmpty);

    // The vector is normalised on its way in, so (0, 0, 2) reads back with a Z of 1.
    v = CUnitVector3d(0, 0, 2);
    ASSERT_EQ(v.GetType(), Variant::kVTypeUnitVector3d);
    EXPECT_EQ(v.GetUnitVector3d()->Z(), 1.0);

    // A wrong kind is reported and gives no pointer.
    std::string printed = Printed([&] { EXPECT_EQ(v.GetPoint3d(), nullptr); });
    EXPECT_NE(printed.find(Assertion("m_type == kVTypePoint3d")), std::string::npos);
    // GetString reports failure through its result and must not touch the caller's string.
    ustring text("kept");
    printed = Printed([&] { EXPECT_FALSE(v.GetString(text)); });
    EXPECT_EQ(text.utf8(), "kept");
    EXPECT_NE(printed.find(Assertion("m_type == kVTypeString")), std::string::npos);
    // GetStringRef has to return a reference even for the wrong kind, and answers an empty string.
    // Printed only keeps the report out of the test output here.
    Printed([&] { EXPECT_TRUE(v.GetStringRef().empty()); });

    // Assigning a time to a value that holds a point releases the point (the leak checker sees it).
    v = CPoint3d(1, 2, 3);
    v.SetTime(7);
    EXPECT_EQ(v.GetType(), Variant::kVTypeTime);
}

// A colour has no kind of its own. It is stored as a long with red in the lowest byte and alpha in
// the highest, so (1, 2, 3, 4) becomes 0x04030201. GetColor does not give the alpha back: 4 went
// in and 255 comes out, so code that needs the stored alpha must read the long.
TEST(Variant, ColoursAreHeldAsTheirPackedLong)
{
    tavrel::utils::CColor colour(1, 2, 3, 4);
    Variant v(colour);
    ASSERT_EQ(v.GetType(), Variant::kVTypeLong);
    // The cast compares the low 32 bits only, so the check does not depend on the width of long.
    EXPECT_EQ(static_cast<uint32_t>(v.GetLong()), 0x04030201u);
    tavrel::utils::CColor back = v.GetColor();
    EXPECT_EQ(back.GetRed(), 1);
    EXPECT_EQ(back.GetGreen(), 2);
    EXPECT_EQ(back.GetBlue(), 3);
    EXPECT_EQ(back.GetAlpha(), 255);
    v = tavrel::utils::CColor(10, 20, 30, 255);
    EXPECT_EQ(v.GetColor().GetRGBA(), 0xFF1E140Au);
    Variant other;
    other.SetColor(tavrel::utils::CColor(10, 20, 30, 255));
    EXPECT_TRUE(v == other);
    // Nothing marks the long as a colour, so it equals a plain long with the same number.
    EXPECT_TRUE(Variant(tavrel::utils::CColor(1, 2, 3, 4)) == Variant(0x04030201L));
    std::string printed = Printed([] { Variant(2.0).GetColor(); });
    EXPECT_NE(printed.find(Assertion("m_type == kVTypeLong")), std::string::npos);
}

// Kinds are compared before contents: 1 and 1L differ, and so do a point and a vector with the
// same coordinates. Two empty values are not equal, so test for emptiness with GetType and not
// with ==. A char and an unsigned char of 3 are equal because both are stored as char.
TEST(Variant, EqualityRules)
{
    EXPECT_FALSE(Variant() == Variant());
    EXPECT_FALSE(Variant(1) == Variant(1L));
    EXPECT_TRUE(Variant(1L) == Variant(1L));
    EXPECT_FALSE(Variant(ustring("abc")) == Variant(ustring("abcd")));
    EXPECT_TRUE(Variant(ustring("abc")) == Variant(ustring("abc")));
    EXPECT_FALSE(Variant(std::nan("")) == Variant(std::nan("")));
    EXPECT_TRUE(Variant(0.5f) == Variant(0.5f));
    EXPECT_TRUE(Variant(static_cast<char>(3)) == Variant(static_cast<unsigned char>(3)));
    // Points are compared with a tolerance: 1e-9 apart in z still counts as equal, 0.1 apart does
    // not.
    EXPECT_TRUE(Variant(CPoint3d(1, 2, 3)) == Variant(CPoint3d(1, 2, 3 + 1e-9)));
    EXPECT_FALSE(Variant(CPoint3d(1, 2, 3)) == Variant(CPoint3d(1, 2, 3.1)));
    EXPECT_FALSE(Variant(CPoint3d(1, 2, 3)) == Variant(CVector3d(1, 2, 3)));
    EXPECT_TRUE(Variant(CVector3d(1, 2, 3)) == Variant(CVector3d(1, 2, 3)));
    EXPECT_TRUE(Variant(CTransformation()) == Variant(CTransformation()));
    Variant t1, t2;
    t1.SetTime(100);
    t2.SetTime(100);
    EXPECT_TRUE(t1 == t2);
    EXPECT_TRUE(Variant(true) == Variant(true));
    EXPECT_FALSE(Variant(true) == Variant(1));
}

// Copies of a string value point to one counted SharedString, while copies of geometry get an
// object of their own. A change to the copying code must keep the two apart, or counts drift or
// two values release the same transform.
TEST(Variant, CopiesShareStringsAndRebuildGeometry)
{
    Variant* first = new Variant(ustring("shared"));
    Variant copy(*first);
    ASSERT_EQ(copy.GetSharedString(), first->GetSharedString());
    EXPECT_EQ(copy.GetSharedString()->count, 2u);
    // Deleting the first holder takes the count from 2 to 1 and must leave the text to the other.
    delete first;
    EXPECT_EQ(copy.GetStringRef().utf8(), "shared");
    EXPECT_EQ(copy.GetSharedString()->count, 1u);

    Variant other;
    // Setting a SharedString adds a holder and does not duplicate the text. Setting null gives up
    // the share and empties the value.
    other.SetString(copy.GetSharedString());
    EXPECT_EQ(copy.GetSharedString()->count, 2u);
    other.SetString(static_cast<Variant::SharedString*>(nullptr));
    EXPECT_EQ(other.GetType(), Variant::kVTypeEmpty);
    EXPECT_EQ(copy.GetSharedString()->count, 1u);
    // The count is 1 here, so an assignment that released the old string before taking the new one
    // would free the text it is about to share.
    copy = copy;
    EXPECT_EQ(copy.GetSharedString()->count, 1u);

    CTransformation move = CTransformation::Translation(CVector3d(1, 2, 3));
    Variant t(move);
    Variant tc(t);
    EXPECT_NE(tc.GetTransform(), t.GetTransform());
    EXPECT_TRUE(*tc.GetTransform() == move);

    // The count of the value itself is never copied.
    Variant* counted = new Variant(3);
    counted->AddRef();
    // The new value starts at 0 because nobody holds it yet, although the source stands at 1.
    // There is no delete for counted: the test relies on the Release that reaches 0 to free it.
    Variant plain(*counted);
    EXPECT_EQ(plain.GetRefCount(), 0u);
    EXPECT_EQ(counted->Release(), 0u);
}

TEST(Variant, HoldsCountedObjects)
{
    // The object starts with a count of 0 and belongs to nobody until holder takes it, so the test
    // neither adds a reference nor deletes it. At the end of the block both Variants drop their
    // share, taking the count from 2 to 0.
    Variant* inner = new Variant(2.5);
    {
        Variant holder(static_cast<tavrel::IXMLSerializableObject*>(inner));
        EXPECT_EQ(inner->GetRefCount(), 1u);
        Variant copy(holder);
        EXPECT_EQ(inner->GetRefCount(), 2u);
        EXPECT_TRUE(copy == holder);
        holder = static_cast<tavrel::IXMLSerializableObject*>(inner); // the same object: nothing changes
        EXPECT_EQ(inner->GetRefCount(), 2u);
        EXPECT_EQ(holder.GetXMLObject(), inner);
        tavrel::IXMLSerializableObject* out = nullptr;
        holder.GetValue(out);
        EXPECT_EQ(out, inner);
    }
    // The last holder released it; the leak checker confirms it is gone.
}

Variant RoundTrip(const Variant& value, std::string* xml = nullptr)
{
    Variant source(value);
    std::string bytes =
        xmltest::Write("root", tavrel::kTypesNamespace,
                       [&](tavrel::IXMLOutput& out) { EXPECT_TRUE(out.WriteObject(&source)); });
    if (xml)
        *xml = bytes;
    xmltest::Reader in(bytes);
    EXPECT_TRUE(in->BeginElement(xmltest::Name(tavrel::kTypesNamespace, "root")));
    tavrel::IXMLSerializableObject* read = nullptr;
    EXPECT_TRUE(in->ReadAnyObject(read));
    // The object read belongs to the caller. Its content is copied into result before the delete,
    // which leaves result as a holder of any shared string or object inside.
    Variant* variant = dynamic_cast<Variant*>(read);
    // ASSERT_ macros return without a value and so do not compile in a function with a result.
    // Hence the EXPECT_ and the separate test of the pointer below.
    EXPECT_NE(variant, nullptr);
    Variant result;
    if (variant)
        result = *variant;
    delete read;
    return result;
}

TEST(Variant, EveryKindRoundTripsThroughXML)
{
    Variant time;
    time.SetTime(1173098096);
    Variant nested(static_cast<tavrel::IXMLSerializableObject*>(new Variant(ustring("inner"))));
    CTransformation transform = CTransformation::Translation(CVector3d(1, -2, 3.25));
    transform.SetScale(2.0);
    const Variant values[] = {
        Variant(true),
        Variant(false),
        Variant(static_cast<char>(-100)),
        Variant(static_cast<short>(-30000)),
        Variant(123456789),
        Variant(-42L),
        Variant(0.1f),
        Variant(-1234.5678),
        Variant(ustring("a <tag> & \"q\"")),
        Variant(ustring()),
        Variant(tavrel::utils::CColor(200, 100, 50, 25)),
        Variant(CPoint3d(1, 2, 3)),
        Variant(CVector3d(-1, 0.5, 1e-3)),
        Variant(CUnitVector3d(1, 1, 0)),
        Variant(transform),
        time,
    };
    for (const Variant& value : values)
    {
        std::string xml;
        Variant read = RoundTrip(value, &xml);
        EXPECT_EQ(read.GetType(), value.GetType()) << xml;
        EXPECT_TRUE(read == value) << xml;
    }
    // Reading builds a new inner object, so the nested value is checked through its text and not
    // with ==.
    Variant readNested = RoundTrip(nested);
    ASSERT_EQ(readNested.GetType(), Variant::kVTypeXMLObject);
    Variant* inner = dynamic_cast<Variant*>(readNested.GetXMLObject());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetStringRef().utf8(), "inner");
    // A count of 1 shows that the Variant deleted in RoundTrip gave up its share and that
    // readNested is the only holder left.
    EXPECT_EQ(inner->GetRefCount(), 1u);

    std::string xml;
    RoundTrip(Variant(0.5), &xml);
    EXPECT_NE(xml.find("type=\"7\">0.5<"), std::string::npos) << xml;
    RoundTrip(Variant(CPoint3d(1, 2, 3)), &xml);
    EXPECT_NE(xml.find("<point3d x=\"1\" y=\"2\" z=\"3\"/>"), std::string::npos) << xml;
    // The text is escaped twice: the angle bracket becomes an entity, and then the ampersand of
    // that entity is escaped in turn. Reading has to undo both steps.
    RoundTrip(Variant(ustring("<b>")), &xml);
    EXPECT_NE(xml.find("&amp;lt;b&amp;gt;"), std::string::npos) << xml;
}

// ReadXML expects its element to be open already. Its result tells whether the element was
// acceptable, not whether a value came out: types 0 and 99 succeed and still leave the value
// empty. A missing type, missing content, an unknown child or a transform with only m0 fails. The
// value starts as 5 and ends empty in each case, so old content does not survive a read, failed or
// not.
TEST(Variant, ReadingOddElements)
{
    struct Case
    {
        const char* xml;
        bool result;
    } cases[] = {
        {"<r><v type=\"99\">1</v></r>", true},
        {"<r><v>1</v></r>", false},
        {"<r><v type=\"9\"/></r>", false},
        {"<r><v type=\"0\"/></r>", true},
        {"<r><v type=\"4\"/></r>", false},
        {"<r><v type=\"12\"><transform m0=\"1\"/></v></r>", false},
        {"<r><v type=\"13\"><unknown/></v></r>", false},
        {"<r><v type=\"13\"></v></r>", false},
    };
    for (const Case& c : cases)
    {
        xmltest::Reader in{std::string(c.xml)};
        ASSERT_TRUE(in->BeginElement(ustring("r")));
        ASSERT_TRUE(in->BeginElement(ustring("v")));
        Variant value(5);
        EXPECT_EQ(value.ReadXML(*in), c.result) << c.xml;
        EXPECT_EQ(value.GetType(), Variant::kVTypeEmpty) << c.xml;
    }

    // A string element without text is the empty string.
    xmltest::Reader in{std::string("<r><v type=\"8\"/></r>")};
    ASSERT_TRUE(in->BeginElement(ustring("r")));
    ASSERT_TRUE(in->BeginElement(ustring("v")));
    Variant value(5);
    EXPECT_TRUE(value.ReadXML(*in));
    EXPECT_EQ(value.GetType(), Variant::kVTypeString);
    EXPECT_TRUE(value.GetStringRef().empty());
}

} // namespace
