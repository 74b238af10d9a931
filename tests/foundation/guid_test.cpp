/*
 * Checks that a CGuid keeps its value through text, archive bytes and generation. Sample supplies
 * a fixed value whose bytes are all different, so a swapped field or byte order shows up in a
 * comparison. Store and Load run the same Serialize method in both directions, and the generation
 * test sends a random value through Format and Parse.
 */
#include "foundation/guid.h"

#include <gtest/gtest.h>

#include "tests/support/archivetesting.h"

using namespace kvtest;

namespace
{

CGuid Sample()
{
    CGuid g;
    g.Data1 = 0x01234567;
    g.Data2 = 0x89ab;
    g.Data3 = 0xcdef;
    const BYTE d4[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};
    std::memcpy(g.Data4, d4, 8);
    return g;
}

std::string Text(const CString& s)
{
    return s.ToUTF8();
}

} // namespace

TEST(Guid, NullFormatsAsZeroGroupsAndParsesBack)
{
    CGuid null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(Text(null.Format()), "00000000-0000-0000-0000-000000000000");
    // Starting from a non-null value proves that Parse overwrites the fields; a default CGuid
    // would pass even if Parse wrote nothing.
    CGuid g = Sample();
    EXPECT_TRUE(g.Parse(null.Format()));
    EXPECT_TRUE(g.IsNull());
}

TEST(Guid, TextFormsParseToTheSameValue)
{
    const CGuid expected = Sample();
    EXPECT_EQ(Text(expected.Format()), "01234567-89ab-cdef-1032-547698badcfe");
    for (const char* text :
         {"01234567-89ab-cdef-1032-547698badcfe", "01234567-89AB-CDEF-1032-547698BADCFE",
          "{01234567-89ab-cdef-1032-547698badcfe}", " 01234567-89ab-cdef-1032-547698badcfe trailing"})
    {
        CGuid g;
        EXPECT_TRUE(g.Parse(CString(text))) << text;
        EXPECT_TRUE(g == expected) << text;
    }
}

TEST(Guid, IncompleteTextLeavesTheValueAlone)
{
    const CGuid before = Sample();
    for (const char* text :
         {"01234567-89ab-cdef-1032-547698badc", "", "{01234567-89ab-cdef-1032}", "not a guid"})
    {
        // The copy starts non-null, so a parser that fills fields before it finds the text too
        // short would fail the comparison below.
        CGuid g = before;
        EXPECT_FALSE(g.Parse(CString(text))) << text;
        EXPECT_TRUE(g == before) << text;
    }
}

TEST(Guid, StoredInWindowsByteOrderAndReadBack)
{
    CGuid g = Sample();
    // Data1 to Data3 are stored low byte first, so 0x01234567 becomes 67 45 23 01, while Data4 is
    // stored in array order.
    Bytes bytes = Store([&](CArchive& ar) { g.Serialize(ar); });
    const Bytes expected = {0x67, 0x45, 0x23, 0x01, 0xab, 0x89, 0xef, 0xcd,
                            0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};
    EXPECT_EQ(bytes, expected);
    CGuid read;
    Load(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_TRUE(read == g);
    // Ten bytes hold Data1 to Data3 (4 + 2 + 2) and two of the eight Data4 bytes, so the read runs
    // out inside the last field.
    bytes.resize(10);
    EXPECT_TRUE(LoadFails(bytes, [&](CArchive& ar) { read.Serialize(ar); }));
}

TEST(Guid, GeneratedValuesDifferAndKeepTheServiceByteOrder)
{
    CGuid a, b;
    a.Generate();
    b.Generate();
    EXPECT_FALSE(a.IsNull());
    EXPECT_FALSE(b.IsNull());
    EXPECT_FALSE(a == b);
    // A random UUID's version nibble sits at the top of Data3, its variant in Data4[0].
    EXPECT_EQ(a.Data3 >> 12, 4);
    // The mask keeps the top two bits, which must be binary 10, so Data4[0] lies between 0x80 and
    // 0xBF.
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
    CGuid parsed;
    EXPECT_TRUE(parsed.Parse(a.Format()));
    EXPECT_TRUE(parsed == a);
}
