/*
 * Tests the text form of GUIDs, first through FormatGuid and ParseGuid alone and then as XML
 * elements and attributes. Both layers keep one rule: a read that fails leaves the caller's GUID
 * as it was.
 */
#include "xml/guidtext.h"

#include <gtest/gtest.h>

#include "tests/xml/xml_helpers.h"
#include "xml/xmlhelpers.h"

namespace
{

// The bytes all differ, so a swapped or misplaced one shows up in the text. The first three fields
// form the first three groups, and Data4 is split into two bytes, fedc, and six, ba9876543210.
CGuid Sample()
{
    CGuid guid;
    guid.Data1 = 0x0123abcd;
    guid.Data2 = 0x4567;
    guid.Data3 = 0x89ef;
    const BYTE data4[8] = {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = data4[i];
    return guid;
}

TEST(GuidText, FormatsAndParsesEveryForm)
{
    CGuid null;
    EXPECT_EQ(tavrel::FormatGuid(null).utf8(), "00000000-0000-0000-0000-000000000000");
    const CGuid sample = Sample();
    const std::string text = "0123abcd-4567-89ef-fedc-ba9876543210";
    EXPECT_EQ(tavrel::FormatGuid(sample).utf8(), text);

    // Upper case, braces and text after the GUID are all accepted, so a successful parse does not
    // mean that the whole string was a GUID.
    for (const char* form :
         {"0123abcd-4567-89ef-fedc-ba9876543210", "0123ABCD-4567-89EF-FEDC-BA9876543210",
          "{0123abcd-4567-89ef-fedc-ba9876543210}", "0123abcd-4567-89ef-fedc-ba9876543210 tail"})
    {
        CGuid parsed;
        EXPECT_TRUE(tavrel::ParseGuid(ustring(form), &parsed)) << form;
        EXPECT_TRUE(parsed == sample) << form;
    }
    for (const char* bad :
         {"0123abcd-4567-89ef-fedc", "", "0123abcd-4567-89ef-fedc-ba98765432zz", "not a guid"})
    {
        // The third text is wrong only in its last byte, so the target must not be written until
        // all digits have been read.
        CGuid kept = sample;
        EXPECT_FALSE(tavrel::ParseGuid(ustring(bad), &kept)) << bad;
        EXPECT_TRUE(kept == sample) << bad;
    }
}

TEST(GuidText, NewGuidsAreUniqueAndInTheUuidTextForm)
{
    CGuid a, b;
    tavrel::CreateGuid(&a);
    tavrel::CreateGuid(&b);
    EXPECT_FALSE(a.IsNull());
    EXPECT_FALSE(a == b);
    std::string text = tavrel::FormatGuid(a).utf8();
    // There are 32 digits and 4 hyphens. The size is asserted because the next check indexes the
    // text: position 14 follows 8 + 1 + 4 + 1 characters and opens the third group.
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4'); // a random UUID names its version where the canonical text puts it
    CGuid back;
    EXPECT_TRUE(tavrel::ParseGuid(ustring(text.c_str()), &back));
    EXPECT_TRUE(back == a);
}

TEST(GuidText, GuidsAsElementsAndAttributes)
{
    const CGuid sample = Sample();
    std::string xml = xmltest::Write("root", "http://example.org/guid",
                                     [&](tavrel::IXMLOutput& out)
                                     {
                                         tavrel::WriteXMLGuidElement(out, ustring("id"), sample);
                                         out.BeginElement(ustring("item"));
                                         tavrel::WriteXMLGuidAttribute(out, ustring("ref"), sample);
                                         out.SetAttribute(ustring("empty"), ustring());
                                         out.EndElement(ustring("item"));
                                     });
    EXPECT_NE(xml.find(">0123abcd-4567-89ef-fedc-ba9876543210<"), std::string::npos) << xml;
    xmltest::Reader in(xml);
    ASSERT_TRUE(in->BeginElement(xmltest::Name("http://example.org/guid", "root")));
    CGuid read;
    EXPECT_TRUE(tavrel::ReadXMLGuidElement(*in, ustring("id"), read));
    EXPECT_TRUE(read == sample);
    // Attributes belong to the element just opened, so the item has to begin before they are read.
    ASSERT_TRUE(in->BeginElement(ustring("item")));
    CGuid attribute;
    EXPECT_TRUE(tavrel::ReadXMLGuidAttribute(*in, ustring("ref"), attribute));
    EXPECT_TRUE(attribute == sample);
    // An attribute that is present but empty fails just like one that is missing.
    CGuid kept = sample;
    EXPECT_FALSE(tavrel::ReadXMLGuidAttribute(*in, ustring("empty"), kept));
    EXPECT_FALSE(tavrel::ReadXMLGuidAttribute(*in, ustring("missing"), kept));
    EXPECT_TRUE(kept == sample);
}

} // namespace
