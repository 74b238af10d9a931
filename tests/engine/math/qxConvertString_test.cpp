#include "engine/math/qxConvertString.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

#include <gtest/gtest.h>

using namespace Qon::Math;

TEST(qxConvertStringTest, FloatVectorsInTheWrittenForms)
{
    struct Case
    {
        const char* text;
        bool ok;
        qxVec3f value;
    };
    const Case cases[] = {
        {"<1.000000,2.000000,3.000000>", true, {1, 2, 3}},
        {" < 1 , -2.5 , 3e2 > ", true, {1, -2.5f, 300}},
        {"(0.25 0.5 0.75)", true, {0.25f, 0.5f, 0.75f}},
        {"1,2,3", true, {1, 2, 3}},
        {"[4 5 6]", true, {4, 5, 6}},
        {"<1,2>", false, {}},
        {"<1,2,3,4>", false, {}},
        {"<1,2,3", false, {}},
        {"<1,2,3)", false, {}},
        {"1,,2,3", false, {}},
        {"1.5.5,2,3", false, {}},
        {"<a,b,c>", false, {}},
        {"<1e39,0,0>", false, {}}, // beyond the largest float
        {"<1e400,0,0>", false, {}},
        {"1 2 3 junk", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases)
    {
        qxVec3f v(9, 9, 9);
        int result = qxConvertStringToArray(c.text, &v, 3, 4, true);
        EXPECT_EQ(result != 0, c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : qxVec3f(9, 9, 9)) << c.text;
    }
}

TEST(qxConvertStringTest, BytesDoublesAndMatrices)
{
    qxVec4uc colour;
    ASSERT_NE(qxConvertStringToArray("<255, 128, 0, 7>", &colour, 4, 1, false), 0);
    EXPECT_EQ(colour, qxVec4uc(255, 128, 0, 7));
    EXPECT_EQ(qxConvertStringToArray("<256, 0, 0, 0>", &colour, 4, 1, false), 0);
    EXPECT_EQ(qxConvertStringToArray("<-1, 0, 0, 0>", &colour, 4, 1, false), 0);
    EXPECT_EQ(qxConvertStringToArray("<1.5, 0, 0, 0>", &colour, 4, 1, false), 0);

    qxMatrix44d m;
    ASSERT_NE(qxConvertStringToArray("1 0 0 0 0 1 0 0 0 0 1 0 0.1 0.2 0.3 1", &m, 16, 8, true), 0);
    EXPECT_EQ(m.m[12], 0.1);
    EXPECT_EQ(m.m[14], 0.3);

    qxVec2d v;
    EXPECT_EQ(qxConvertStringToArray(nullptr, &v, 2, 8, true), 0);
    EXPECT_EQ(qxConvertStringToArray("1 2", &v, 2, 2, true), 0); // no 2-byte float
    EXPECT_EQ(qxConvertStringToArray("1 2", &v, 2, 4, false), 0);
    EXPECT_EQ(qxConvertStringToArray("1 2", &v, 0, 8, true), 0);
}

TEST(qxConvertStringTest, ScanReportsTheCharactersUsed)
{
    struct Case
    {
        const char* text;
        int used;
    };
    const Case cases[] = {
        {"<1,2> tail", 5}, {"  (3 4)", 7}, {"5, 6 7", 4}, {"<1,2", 0}, {"1", 0}, {"", 0},
    };
    for (const auto& c : cases)
    {
        qxVec2f v(9, 9);
        EXPECT_EQ(qxScanStringToArray(c.text, &v, 2, 4, true), c.used) << c.text;
        if (c.used == 0)
        {
            EXPECT_EQ(v, qxVec2f(9, 9)) << c.text;
        }
    }
}
