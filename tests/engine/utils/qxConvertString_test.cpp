/*
 * Turns vectors and matrices into text and back, with the format strings given by the caller.
 * Writing takes a printf format and reading a scanf format with one conversion for each element,
 * in storage order. Without a format, reading goes to a parser that treats failure differently: it
 * leaves the target as it was, while a scan that stops early has already written the first
 * elements.
 */
#include "engine/utils/qxConvertString.h"

#include "tests/engine/utils/qxUtilsTest_helpers.h"

#include <string>

using namespace Qon;
using namespace Qon::Utils;

namespace
{
class qxConvertStringTest : public qxUtilsEngineTest
{
};
} // namespace

TEST_F(qxConvertStringTest, VectorsThroughTheRegistryFormats)
{
    Math::qxVec3f v(1, 2, 3);
    EXPECT_STREQ(qxConvertToString(v, "<%f,%f,%f>").c_str(), "<1.000000,2.000000,3.000000>");
    Math::qxVec3f back;
    // A blank in a scan format matches any amount of white space, including none, so this one
    // format reads both the compact text and the loosely spaced one.
    EXPECT_TRUE(qxConvertString("<1.000000,2.000000,3.000000>", back, " < %f , %f , %f > "));
    EXPECT_EQ(back, v);
    // Hand-edited white space reads back too.
    EXPECT_TRUE(qxConvertString("  < 4, 5 ,6 >", back, " < %f , %f , %f > "));
    EXPECT_EQ(back, Math::qxVec3f(4, 5, 6));

    Math::qxVec3f partial(9, 9, 9);
    EXPECT_FALSE(qxConvertString("<1,2>", partial, " < %f , %f , %f > "));
    // The scan stops at the missing comma after 2: x and y are already written, and z keeps its 9.
    EXPECT_EQ(partial, Math::qxVec3f(1, 2, 9));

    Math::qxVec2f two;
    EXPECT_STREQ(qxConvertToString(Math::qxVec2f(0.5f, -1), "<%f,%f>").c_str(), "<0.500000,-1.000000>");
    EXPECT_TRUE(qxConvertString("<0.5,-1>", two, " < %f , %f > "));
    EXPECT_EQ(two, Math::qxVec2f(0.5f, -1));
    Math::qxVec4f four;
    EXPECT_FALSE(qxConvertString(nullptr, four, " < %f , %f , %f , %f > "));
}

TEST_F(qxConvertStringTest, DoublesBytesAndMatrices)
{
    Math::qxVec3d d;
    EXPECT_TRUE(qxConvertString("0.1 0.2 0.3", d, "%lf %lf %lf"));
    EXPECT_EQ(d, Math::qxVec3d(0.1, 0.2, 0.3));
    // Seventeen significant digits are enough to tell any two doubles apart.
    EXPECT_STREQ(qxConvertToString(d, "%.17g|%.17g|%.17g").c_str(),
                 "0.10000000000000001|0.20000000000000001|0.29999999999999999");

    Math::qxVec4uc c;
    EXPECT_STREQ(qxConvertToString(Math::qxVec4uc(1, 2, 3, 255), "%d,%d,%d,%d").c_str(), "1,2,3,255");
    EXPECT_TRUE(qxConvertString("1 2 3 255", c, "%hhu %hhu %hhu %hhu"));
    EXPECT_EQ(c, Math::qxVec4uc(1, 2, 3, 255));

    // Sixteen elements in storage order; the text is longer than a short buffer.
    Math::qxMatrix44d m;
    m.setTranslation(123456789.125, -2, 3);
    std::string format;
    for (int i = 0; i < 16; ++i)
        format += i ? " %.6f" : "%.6f";
    // Each element takes at least 8 characters, so the text has at least 16 * 8 + 15 = 143.
    std::string text = qxConvertToString(m, format.c_str()).c_str();
    EXPECT_GT(text.size(), 100u);
    // Starting from zeros makes sure that the equality below comes from the scan.
    Math::qxMatrix44d read = Math::qxMatrix44d::zeroMatrix;
    std::string scan;
    for (int i = 0; i < 16; ++i)
        scan += " %lf";
    EXPECT_TRUE(qxConvertString(text.c_str(), read, scan.c_str()));
    EXPECT_EQ(read, m);
}

TEST_F(qxConvertStringTest, WithoutAFormatTheMathParserReads)
{
    Math::qxVec4uc c(7, 7, 7, 7);
    EXPECT_TRUE(qxConvertString("<10, 20, 30, 40>", c, nullptr));
    EXPECT_EQ(c, Math::qxVec4uc(10, 20, 30, 40));
    EXPECT_FALSE(qxConvertString("<10, 20, 30>", c, nullptr));
    EXPECT_EQ(c, Math::qxVec4uc(10, 20, 30, 40));

    Math::qxMatrix44d m;
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += std::to_string(i) + (i < 15 ? "," : "");
    EXPECT_TRUE(qxConvertString(sixteen.c_str(), m, nullptr));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], (double)i);
    Math::qxMatrix44f f;
    EXPECT_TRUE(qxConvertString(sixteen.c_str(), f, nullptr));
    EXPECT_EQ(f[15], 15.0f);
}
