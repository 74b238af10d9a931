#include "platform/base/archiver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using platform::ArchivedObject;
using platform::Archiver;
using platform::Unarchiver;
using Bytes = std::vector<unsigned char>;

namespace
{

// Every item kind, written in one run: the bytes are laid out by hand from the coder's layout
// (little-endian numbers; objects as kind byte, 32-bit length, bytes).
TEST(Archiver, WritesEachItemInItsLittleEndianLayout)
{
    Archiver coder;
    const unsigned char c = 0xAB;
    const int32_t i = -2;
    const uint32_t u = 0x01020304u;
    const float f = 1.0f;
    const double d = -2.0;
    EXPECT_TRUE(coder.encodeValueOfObjCType("C", &c));
    EXPECT_TRUE(coder.encodeValueOfObjCType("i", &i));
    EXPECT_TRUE(coder.encodeValueOfObjCType("I", &u));
    EXPECT_TRUE(coder.encodeValueOfObjCType("f", &f));
    EXPECT_TRUE(coder.encodeValueOfObjCType("d", &d));
    coder.encodeObject("h\xc3\xa9");
    coder.encodeDataObject({9, 8});
    coder.encodeNilObject();
    // Unknown or compound codes write nothing.
    EXPECT_FALSE(coder.encodeValueOfObjCType("q", &u));
    EXPECT_FALSE(coder.encodeValueOfObjCType("II", &u));
    EXPECT_FALSE(coder.encodeValueOfObjCType("", &u));

    const Bytes expected = {
        0xAB,                                           // C
        0xFE, 0xFF, 0xFF, 0xFF,                         // i -2
        0x04, 0x03, 0x02, 0x01,                         // I
        0x00, 0x00, 0x80, 0x3F,                         // f 1.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, // d -2.0
        0x01, 0x03, 0x00, 0x00, 0x00, 'h',  0xC3, 0xA9, // string "hé"
        0x02, 0x02, 0x00, 0x00, 0x00, 9,    8,          // data
        0x00, 0x00, 0x00, 0x00, 0x00,                   // nil
    };
    EXPECT_EQ(coder.archiverData(), expected);

    Unarchiver reader(expected);
    unsigned char c2 = 0;
    int32_t i2 = 0;
    uint32_t u2 = 0;
    float f2 = 0;
    double d2 = 0;
    EXPECT_TRUE(reader.decodeValueOfObjCType("C", &c2));
    EXPECT_TRUE(reader.decodeValueOfObjCType("i", &i2));
    EXPECT_TRUE(reader.decodeValueOfObjCType("I", &u2));
    EXPECT_TRUE(reader.decodeValueOfObjCType("f", &f2));
    EXPECT_TRUE(reader.decodeValueOfObjCType("d", &d2));
    EXPECT_EQ(c2, c);
    EXPECT_EQ(i2, i);
    EXPECT_EQ(u2, u);
    EXPECT_EQ(f2, f);
    EXPECT_EQ(d2, d);
    EXPECT_EQ(reader.decodeString(), std::optional<std::string>("h\xc3\xa9"));
    EXPECT_EQ(reader.decodeData(), std::optional<Bytes>(Bytes{9, 8}));
    const std::optional<ArchivedObject> nil = reader.decodeObject();
    ASSERT_TRUE(nil.has_value());
    EXPECT_TRUE(nil->isNil());
    EXPECT_TRUE(reader.isAtEnd());
    EXPECT_FALSE(reader.failed());
}

// Reading never goes past the input: a cut anywhere, a length past the end, an unknown kind or a
// nil with bytes fails, and so does every read after it.
TEST(Unarchiver, FailsOnBytesThatDoNotHoldTheItem)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"cut kind", {0x01, 0x02, 0x00}},
        {"cut body", {0x01, 0x04, 0x00, 0x00, 0x00, 'a', 'b'}},
        {"length past the end", {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"kind 3", {0x03, 0x00, 0x00, 0x00, 0x00}},
        {"kind 255", {0xFF, 0x00, 0x00, 0x00, 0x00}},
        {"nil with a length", {0x00, 0x01, 0x00, 0x00, 0x00, 'a'}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Unarchiver reader(c.bytes);
        EXPECT_FALSE(reader.decodeObject().has_value());
        EXPECT_TRUE(reader.failed());
        // Sticky: a later read that would fit fails too.
        unsigned char byte = 7;
        EXPECT_FALSE(reader.decodeValueOfObjCType("C", &byte));
        EXPECT_EQ(byte, 7);
    }

    const Bytes three = {1, 2, 3};
    for (const char* type : {"i", "I", "f", "d"})
    {
        SCOPED_TRACE(type);
        Unarchiver reader(three);
        double value = 0;
        EXPECT_FALSE(reader.decodeValueOfObjCType(type, &value));
        EXPECT_EQ(value, 0.0);
        EXPECT_TRUE(reader.failed());
    }
    Unarchiver nothing(nullptr, 12);
    unsigned char byte = 0;
    EXPECT_FALSE(nothing.decodeValueOfObjCType("C", &byte));

    // Strings and data do not stand in for each other; nil reads as empty.
    const Bytes data = {0x02, 0x01, 0x00, 0x00, 0x00, 'x'};
    EXPECT_FALSE(Unarchiver(data).decodeString().has_value());
    const Bytes string = {0x01, 0x01, 0x00, 0x00, 0x00, 'x'};
    EXPECT_FALSE(Unarchiver(string).decodeData().has_value());
    const Bytes nil = {0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Unarchiver(nil).decodeString(), std::optional<std::string>(""));
    EXPECT_EQ(Unarchiver(nil).decodeData(), std::optional<Bytes>(Bytes{}));
}

} // namespace
