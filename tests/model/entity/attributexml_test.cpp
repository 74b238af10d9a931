/*
 * Checks the XML form of typed values and of the attribute dictionaries on a material. Values are
 * written as one element with a type number and text, then read back, and both the text and the
 * result are compared. Some kinds change on the way, so the reading side has its own expected
 * kind. Dictionaries go from one material's container through an XML string into a second
 * material, and some tests alter or handwrite that string to see how the reader treats incomplete
 * input.
 */
#include "model/entity/attributexml.h"

#include <gtest/gtest.h>

#include "foundation/cexception.h"
#include "foundation/typedvalue.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/materials/material.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "tests/support/model_helpers.h"
#include "tests/support/xmlpart_helpers.h"
#include "xml/xmlnamespaces.h"

using tavrel::utils::CColor;
using tavrel::utils::CTypedValue;

namespace
{

// One value written as an Attribute element: the document and the value read back.
std::pair<std::string, CTypedValue> RoundTrip(const CTypedValue& value)
{
    std::string xml = kvtest::WriteXMLPart("Attribute", tavrel::kTypesNamespace,
                                           [&](tavrel::IXMLOutput& out) { WriteTypedValueXML(out, value); });
    auto in = kvtest::ReadXMLPart(xml);
    CTypedValue read;
    // These checks use EXPECT because ASSERT returns without a value, which a function with a
    // result cannot do.
    EXPECT_TRUE(in->BeginElement(ustring("Attribute")));
    EXPECT_TRUE(ReadTypedValueXML(*in, read));
    return {xml, read};
}

// A value of a kind without a constructor of its own, through its archive form.
CTypedValue FromArchive(Bytes bytes)
{
    // The first byte is the kind and the rest is its payload, in the layout that Read takes from
    // an archive.
    CTypedValue value;
    LoadBytes(bytes, [&](CArchive& ar) { value.Read(ar); });
    return value;
}

// A material on the stack that takes its attributes along when it goes.
struct LocalMaterial : CMaterial
{
    // The attributes must be discarded here, in the derived destructor, while the CMaterial part
    // that holds them still exists.
    ~LocalMaterial() override { DiscardOwnedObjects(true); }
};

class AttributeXMLTest : public UnrecordedModelTest
{
};

} // namespace

TEST_F(AttributeXMLTest, ValueKindsTable)
{
    // An integer literal gives a value of kind int, so byte and short have to be set through their
    // own setters.
    CTypedValue byteValue;
    byteValue.SetByte(200);
    CTypedValue shortValue;
    shortValue.SetShort(-5);
    CTypedValue timeValue;
    timeValue.SetTime(1234567890);
    // Kind 14 holding 2.5 (little-endian double 0x4004000000000000).
    CTypedValue kind14 = FromArchive({14, 0, 0, 0, 0, 0, 0, 0x04, 0x40});
    // If the archive form did not give kind 14, the table row for it would test an ordinary
    // double, so the test stops here.
    ASSERT_EQ(kind14.GetType(), 14);

    struct Case
    {
        const char* what;
        CTypedValue value;
        const char* text; // the element's text as written
        // The kind expected after reading. It differs from the written one in two rows: a byte
        // comes back as int, and kind 14 comes back as kVtDouble.
        int readType;
    };
    // Doubles are written with 13 decimals here, so 1/3 becomes 0.3333333333333. Opaque white is
    // the unsigned number 0xFFFFFFFF, which is 4294967295. Angle brackets are escaped twice: "<"
    // becomes "&lt;" in the value's text, and the XML writer then turns its "&" into "&amp;".
    const Case cases[] = {
        {"byte becomes int", byteValue, ">200<", tavrel::utils::kVtInt},
        {"short", shortValue, ">-5<", tavrel::utils::kVtShort},
        {"int", CTypedValue(-70000), ">-70000<", tavrel::utils::kVtInt},
        {"float", CTypedValue(1.5f), ">1.5<", tavrel::utils::kVtFloat},
        {"double", CTypedValue(1.0 / 3.0), ">0.3333333333333<", tavrel::utils::kVtDouble},
        {"double kind 14", kind14, ">2.5<", tavrel::utils::kVtDouble},
        {"bool", CTypedValue(true), ">1<", tavrel::utils::kVtBool},
        {"opaque white", CTypedValue(CColor(255, 255, 255, 255)), ">4294967295<", tavrel::utils::kVtColor},
        {"time", timeValue, ">1234567890<", tavrel::utils::kVtTime},
        {"angle brackets", CTypedValue(u"a <b> c"), ">a &amp;lt;b&amp;gt; c<", tavrel::utils::kVtString},
    };
    for (const Case& c : cases)
    {
        auto [xml, read] = RoundTrip(c.value);
        // The type attribute keeps the number of the original kind, for example 14, even where the
        // reader returns a different kind.
        EXPECT_NE(xml.find(std::string("type=\"") + std::to_string(c.value.GetType()) + "\""),
                  std::string::npos)
            << c.what << xml;
        EXPECT_NE(xml.find(c.text), std::string::npos) << c.what << ": " << xml;
        EXPECT_EQ(read.GetType(), c.readType) << c.what;
    }
    EXPECT_EQ(RoundTrip(byteValue).second.AsInt(), 200);
    EXPECT_EQ(RoundTrip(shortValue).second.AsShort(), -5);
    EXPECT_DOUBLE_EQ(RoundTrip(kind14).second.AsDouble(), 2.5);
    // The comparison is with the shortened decimal, not with 1/3: the digits after the thirteenth
    // are lost in the text.
    EXPECT_DOUBLE_EQ(RoundTrip(CTypedValue(1.0 / 3.0)).second.AsDouble(), 0.3333333333333);
    time_t time = 0;
    EXPECT_TRUE(RoundTrip(timeValue).second.GetTime(time));
    EXPECT_EQ(time, 1234567890);
    EXPECT_EQ(RoundTrip(CTypedValue(u"a <b> c")).second.AsString(), CString(u"a <b> c"));

    // A colour loses its alpha: it comes back opaque with the same red, green and blue.
    CColor colour;
    EXPECT_TRUE(RoundTrip(CTypedValue(CColor(10, 20, 30, 128))).second.GetColor(colour));
    EXPECT_EQ(colour, CColor(10, 20, 30, 255));

    // Geometric kinds keep kind and value.
    tavrel::geometry::CPoint3d point;
    EXPECT_TRUE(RoundTrip(CTypedValue(tavrel::geometry::CPoint3d(1, -2, 3.5))).second.GetPoint3d(point));
    EXPECT_DOUBLE_EQ(point.Z(), 3.5);
    tavrel::geometry::CUnitVector3d unit;
    EXPECT_TRUE(
        RoundTrip(CTypedValue(tavrel::geometry::CUnitVector3d(0, 3, 4))).second.GetUnitVector3d(unit));
    // The unit vector is normalised when it is built: (0, 3, 4) has length 5, so Y is 3/5 = 0.6.
    // The tolerance allows for rounding in the text.
    EXPECT_NEAR(unit.Y(), 0.6, 1e-12);
    EXPECT_EQ(RoundTrip(CTypedValue()).second.GetType(), tavrel::utils::kVtEmpty);
}

TEST_F(AttributeXMLTest, ColourTextsAboveTheSignedRangeKeepTheirLowBits)
{
    // 4294967295 is above 2147483647, the largest signed 32-bit number. A conversion that stopped
    // at that limit would give 0x7FFFFFFF and lose the top bit; the low 32 bits must all survive.
    std::string xml = "<Attribute type=\"8\">4294967295</Attribute>";
    auto in = kvtest::ReadXMLPart(xml);
    ASSERT_TRUE(in->BeginElement(ustring("Attribute")));
    CTypedValue value;
    ReadTypedValueXML(*in, value);
    CColor colour;
    ASSERT_TRUE(value.GetColor(colour));
    EXPECT_EQ(colour.GetRGBA(), 0xFFFFFFFFu);
}

TEST_F(AttributeXMLTest, DictionariesRoundTripInKeyOrder)
{
    LocalMaterial material;
    auto* pDictionary = new CAttributeNamed(u"props");
    // The keys are set out of order on purpose, so that the order in the XML can only come from
    // the dictionary's sorting.
    pDictionary->SetValue(u"b", CTypedValue(2));
    pDictionary->SetValue(u"a", CTypedValue(u"one"));
    pDictionary->SetValue(u"c", CTypedValue(3.25));
    material.AddAttribute(pDictionary);
    std::string xml =
        kvtest::WriteXMLPart("root", tavrel::kTypesNamespace,
                             [&](tavrel::IXMLOutput& out)
                             { WriteAttributeDictionariesXML(out, material.GetAttributeContainer()); });
    // A missing "a" would fail as well, since find then returns npos, the largest size_t value.
    EXPECT_LT(xml.find("key=\"a\""), xml.find("key=\"b\"")) << xml;
    EXPECT_NE(xml.find("AttributeDictionaries count=\"1\""), std::string::npos) << xml;

    LocalMaterial target;
    auto in = kvtest::ReadXMLPart(xml);
    ASSERT_TRUE(in->BeginElement(ustring("root")));
    EXPECT_TRUE(ReadAttributeDictionariesXML(*in, &target));
    ASSERT_NE(target.GetAttributeContainer(), nullptr);
    ASSERT_EQ(target.GetAttributeContainer()->GetCount(), 1);
    // The cast gives null if the attribute that was read is not a dictionary, and the next check
    // stops the test before it is used.
    auto* pRead = dynamic_cast<CAttributeNamed*>(target.GetAttributeContainer()->GetAt(0));
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->GetName(), CString(u"props"));
    ASSERT_EQ(pRead->GetValues().size(), 3u);
    EXPECT_EQ(pRead->GetValue(u"a").AsString(), CString(u"one"));
    EXPECT_EQ(pRead->GetValue(u"b").AsInt(), 2);
    EXPECT_DOUBLE_EQ(pRead->GetValue(u"c").AsDouble(), 3.25);
}

// A package may hold an entry without its key, which no dictionary can keep: it is left out, the
// entries around it are read, and no check fails.
TEST_F(AttributeXMLTest, AnEntryWithoutItsKeyIsLeftOut)
{
    LocalMaterial material;
    auto* pDictionary = new CAttributeNamed(u"props");
    pDictionary->SetValue(u"a", CTypedValue(1));
    pDictionary->SetValue(u"b", CTypedValue(2));
    pDictionary->SetValue(u"c", CTypedValue(3));
    material.AddAttribute(pDictionary);
    std::string xml =
        kvtest::WriteXMLPart("root", tavrel::kTypesNamespace,
                             [&](tavrel::IXMLOutput& out)
                             { WriteAttributeDictionariesXML(out, material.GetAttributeContainer()); });
    const size_t at = xml.find("key=\"b\"");
    ASSERT_NE(at, std::string::npos) << xml;
    // The text key="b" is 7 characters long; it is replaced as a whole, which leaves the entry and
    // its value in place with an empty key.
    xml.replace(at, 7, "key=\"\"");

    LocalMaterial target;
    auto in = kvtest::ReadXMLPart(xml);
    ASSERT_TRUE(in->BeginElement(ustring("root")));
    // Setting an empty key on a dictionary fails an assertion, so an unchanged count shows that
    // the reader drops the entry before it gets that far.
    const int checksBefore = AfxFailedAssertionCount();
    EXPECT_TRUE(ReadAttributeDictionariesXML(*in, &target));
    EXPECT_EQ(AfxFailedAssertionCount(), checksBefore);
    ASSERT_NE(target.GetAttributeContainer(), nullptr);
    ASSERT_EQ(target.GetAttributeContainer()->GetCount(), 1);
    auto* pRead = dynamic_cast<CAttributeNamed*>(target.GetAttributeContainer()->GetAt(0));
    ASSERT_NE(pRead, nullptr);
    ASSERT_EQ(pRead->GetValues().size(), 2u);
    EXPECT_EQ(pRead->GetValue(u"a").AsInt(), 1);
    EXPECT_EQ(pRead->GetValue(u"c").AsInt(), 3);
}

TEST_F(AttributeXMLTest, ListsReadAsFarAsTheyGo)
{
    const std::string ns = tavrel::kTypesNamespace;
    struct Case
    {
        const char* what;
        std::string body;
        bool result;
        // The number of dictionaries the target should hold afterwards. A count that is too high
        // is no error, and the two that are present are kept. A missing list succeeds with none. A
        // list without its count fails, and the dictionary inside it is not read.
        int dictionaries;
    };
    const Case cases[] = {
        {"count says 3, two present",
         "<t:AttributeDictionaries count=\"3\"><t:AttributeDictionary name=\"x\" count=\"0\"/>"
         "<t:AttributeDictionary name=\"y\" count=\"0\"/></t:AttributeDictionaries>",
         true, 2},
        {"no list", "", true, 0},
        {"list without count",
         "<t:AttributeDictionaries><t:AttributeDictionary name=\"x\" count=\"0\"/></t:AttributeDictionaries>",
         false, 0},
    };
    for (const Case& c : cases)
    {
        // The namespace is declared both as the default and under the prefix t, so the unprefixed
        // root and the prefixed list belong to the same one.
        std::string xml = "<root xmlns=\"" + ns + "\" xmlns:t=\"" + ns + "\">" + c.body + "</root>";
        LocalMaterial target;
        auto in = kvtest::ReadXMLPart(xml);
        ASSERT_TRUE(in->BeginElement(ustring("root")));
        EXPECT_EQ(ReadAttributeDictionariesXML(*in, &target), c.result) << c.what;
        // The material may have no container when nothing was read, which counts as 0
        // dictionaries.
        int count = target.GetAttributeContainer() ? target.GetAttributeContainer()->GetCount() : 0;
        EXPECT_EQ(count, c.dictionaries) << c.what;
    }
}

TEST_F(AttributeXMLTest, DynamicAttributesStayOutOfOlderFileVersions)
{
    LocalMaterial material;
    material.AddAttribute(new CAttributeNamed(u"dynamic_attributes"));
    CVersionInfo::SetFileVersion(KORVANTA6_0);
    std::string xml =
        kvtest::WriteXMLPart("root", tavrel::kTypesNamespace,
                             [&](tavrel::IXMLOutput& out)
                             { WriteAttributeDictionariesXML(out, material.GetAttributeContainer()); });
    // The list element is still written, and its count leaves out the dictionary that is not
    // saved, so count and content agree.
    EXPECT_NE(xml.find("count=\"0\""), std::string::npos) << xml;
    // The name of the list element does not match this search, since it goes on with "ies" where
    // the text has "y ". Only a single dictionary's element would be found.
    EXPECT_EQ(xml.find("AttributeDictionary "), std::string::npos) << xml;
}
