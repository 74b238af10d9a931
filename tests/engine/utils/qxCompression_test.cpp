/*
 * Packs lists of vectors into 16-bit codes and unpacks them again. Packing finds one minimum and
 * one range for the whole list and writes them beside the codes. The caller must hand the same two
 * numbers to the unpacking call, which turns each code back into the minimum plus its share of the
 * range. A second way of packing takes the span from the caller.
 */
#include "engine/utils/qxCompression.h"

#include "tests/engine/utils/qxUtilsTest_helpers.h"

#include <vector>

using namespace Qon;
using namespace Qon::Utils;
using Qon::Math::qxVec3f;
using Qon::Math::qxVec4f;

namespace
{
class qxCompressionTest : public qxUtilsEngineTest
{
};

template <class L> qxSmartPointer<L> make()
{
    qxSmartPointer<L> l;
    l.adopt(L::_instantiateFromPool(nullptr));
    return l;
}
} // namespace

TEST_F(qxCompressionTest, RangeIsTakenOverAllComponentsAndEndsPackExactly)
{
    auto list = make<Math::qxVec3fList>();
    list->append(qxVec3f(0, 5, 100));
    list->append(qxVec3f(1, 5, 200));
    list->append(qxVec3f(0.5f, 5, 150));
    std::vector<unsigned short> codes(9, 0xABCD);
    float minimum = -1, range = -1;
    qxCompression::qxCompressVec3fList(*list, codes.data(), &minimum, &range);
    EXPECT_EQ(minimum, 0.0f);
    EXPECT_EQ(range, 200.0f);
    EXPECT_EQ(codes[0], 0);
    // 200 is the top of the range, but rounding before the truncation may land one code short.
    EXPECT_TRUE(codes[5] == 65535 || codes[5] == 65534) << codes[5];
    // 5 / 200 * 65535 = 1638.375, truncated.
    EXPECT_EQ(codes[1], 1638);
    EXPECT_EQ(codes[3], 327); // x keeps a resolution of 200 / 65535

    std::vector<qxVec3f> out(3);
    qxCompression::qxUncompressVec3fArray(codes.data(), minimum, range, out.data(), 3);
    // Truncation loses less than one code, so the error stays within one step of about 0.003.
    const float step = 200.0f / 65535.0f;
    EXPECT_EQ(out[0].x, 0.0f);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out[i][c], (*list)[i][c], step) << i << " " << c;
}

TEST_F(qxCompressionTest, EqualComponentsGiveRangeZeroAndUnpackToTheMinimum)
{
    auto list = make<Math::qxVec4fList>();
    list->append(qxVec4f(3, 3, 3, 3));
    list->append(qxVec4f(3, 3, 3, 3));
    std::vector<unsigned short> codes(8, 7);
    float minimum, range;
    qxCompression::qxCompressVec4fList(*list, codes.data(), &minimum, &range);
    EXPECT_EQ(minimum, 3.0f);
    EXPECT_EQ(range, 0.0f);
    // With a range of 0 there is no share to compute: every code becomes 0, replacing the 7s.
    for (unsigned short c : codes)
        EXPECT_EQ(c, 0);

    auto target = make<Math::qxVec4fList>();
    target->append(qxVec4f());
    target->append(qxVec4f());
    target->append(qxVec4f(9, 9, 9, 9));
    // The 2 limits what is written, so the third element keeps its 9s and the list keeps its
    // length.
    qxCompression::qxUncompressVec4fList(codes.data(), minimum, range, target, 2);
    EXPECT_EQ(target->getCount(), 3);
    EXPECT_EQ((*target)[0], qxVec4f(3, 3, 3, 3));
    EXPECT_EQ((*target)[1], qxVec4f(3, 3, 3, 3));
    EXPECT_EQ((*target)[2], qxVec4f(9, 9, 9, 9));
}

TEST_F(qxCompressionTest, GivenRangesAndEdgeInputs)
{
    auto list = make<Math::qxVec3fList>();
    list->append(qxVec3f(-2, 0, 2));
    list->append(qxVec3f(4, 1, 1));
    unsigned short codes[6];
    // Components outside the given range stay at its ends.
    qxCompression::qxCompressVec3fListRange(*list, 0.0f, 2.0f, codes);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[2], 65535);
    EXPECT_EQ(codes[3], 65535);
    // 1 is half of the span: 32767.5, truncated.
    EXPECT_EQ(codes[4], 32767);

    auto empty = make<Math::qxVec3fList>();
    float minimum = 5, range = 5;
    // An empty list has no minimum, so both outputs are set to 0 rather than left at 5.
    qxCompression::qxCompressVec3fList(*empty, codes, &minimum, &range);
    EXPECT_EQ(minimum, 0.0f);
    EXPECT_EQ(range, 0.0f);
}
