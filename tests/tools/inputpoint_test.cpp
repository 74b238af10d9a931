/*
 * Checks the reference-counted handles for input points and the pools that take back released
 * ones. Create hands out a handle; when its last copy goes, the point returns to the pool of its
 * class, and a later Create resets and reuses it. Those pools are shared state, so the limit test
 * works relative to the count it finds, while growth and refusal are checked on local pools.
 */
#include "tools/inputpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;

TEST(InputPointPoolTest, ReleasedPointsAreReusedResetAndCountedAgain)
{
    CInputPointPtr first = CInputPointOnAxis::Create(CPoint3d(1, 2, 3), kInferenceBlueAxis,
                                                     CRay3d(CPoint3d(), CUnitVector3d(0, 0, 1)));
    // The raw pointer outlives the handle and serves to recognise the object when the pool hands
    // it out again.
    CInputPoint* pFirst = first.Get();
    first->m_distance = 4.0;
    {
        CInputPointPtr copy = first;
        EXPECT_EQ(pFirst->GetRefCount(), 2u);
    }
    EXPECT_EQ(pFirst->GetRefCount(), 1u);
    first.Clear();

    // Another kind comes from its own pool.
    CInputPointPtr other = CInputPointPosition::Create(CPoint3d(1, 2, 3));
    EXPECT_NE(other.Get(), pFirst);

    CInputPointPtr again = CInputPointOnAxis::Create(CPoint3d(), 0, CRay3d());
    EXPECT_EQ(again.Get(), pFirst);
    EXPECT_EQ(again->GetRefCount(), 1u);
    EXPECT_EQ(again->m_distance, 0.0);
    EXPECT_EQ(static_cast<CInputPointOnAxis*>(again.Get())->m_directionCode, 0);
}

TEST(InputPointPoolTest, PoolsGrowByAnEighthBetweenFourAnd1024)
{
    CInputPointPool pool;
    std::vector<std::pair<unsigned, unsigned>> growths; // count before, growth
    // Growth is an eighth of the count, held between 4 and 1024. Steps of 4 lead up to 40, where
    // 40 / 8 = 5 applies; from 8200 on, an eighth is at least 1025 and the upper bound takes over.
    for (unsigned i = 0; i < 10500; ++i)
    {
        const unsigned before = pool.GetCapacity();
        ASSERT_TRUE(pool.Put(new CInputPointPosition()));
        if (pool.GetCapacity() != before)
            growths.emplace_back(i, pool.GetCapacity() - before);
    }
    ASSERT_FALSE(growths.empty());
    EXPECT_EQ(growths.front(), std::make_pair(0u, 4u));
    // These show that the checks inside the loop ran at all.
    bool bSawForty = false, bSawLarge = false;
    for (const auto& [count, growth] : growths)
    {
        if (count == 40)
        {
            bSawForty = true;
            EXPECT_EQ(growth, 5u);
        }
        if (count >= 8200)
        {
            bSawLarge = true;
            EXPECT_EQ(growth, 1024u) << count;
        }
    }
    EXPECT_TRUE(bSawForty);
    EXPECT_TRUE(bSawLarge);
    // Last released, first reused.
    CInputPoint* pLast = new CInputPointPosition();
    pool.Put(pLast);
    EXPECT_EQ(pool.Take(), pLast);
    delete pLast;
}

TEST(InputPointPoolTest, ReleasingIntoAFullPoolDeletesThePoint)
{
    // The real limit is 65,535 (a 16-bit count); a lowered one shows the same path quickly.
    CInputPointPool& pool = CInputPointAtDistance::GetPool();
    const unsigned start = pool.GetCount();
    pool.SetLimit(start + 2);
    std::vector<CInputPointPtr> points;
    for (int i = 0; i < 5; ++i)
        points.emplace_back(
            CInputPointAtDistance::Create(CPoint3d(i, 0, 0), CPoint3d(), CUnitVector3d(), 1.0));
    // Create may have drawn points from the pool, so the count is read again. From a start of 0,
    // five releases meet a limit of 2: min(0 + 5, 0 + 2) = 2.
    const unsigned afterCreation = pool.GetCount();
    points.clear();
    // The sanitizer build reports the three points past the limit if they are not deleted.
    EXPECT_EQ(pool.GetCount(), std::min(afterCreation + 5u, start + 2u));
    // The pool is shared, so the lowered limit would otherwise outlast this test.
    pool.SetLimit(CInputPointPool::kMaxCount);

    CInputPointPool small(1);
    EXPECT_TRUE(small.Put(new CInputPointPosition()));
    // Lives on the stack, so Put must refuse it without deleting it; a refused point stays with
    // the caller.
    CInputPointPosition extra;
    EXPECT_FALSE(small.Put(&extra));
    EXPECT_EQ(small.GetCount(), 1u);
}

TEST(InputPointPtrTest, ANullHandleIsReportedAndAnswersANeutralPoint)
{
    CInputPointPtr empty;
    EXPECT_TRUE(empty.IsNull());
    EXPECT_FALSE(static_cast<bool>(empty));
    testing::internal::CaptureStdout();
    // The arrow on an empty handle yields a point at the origin with three degrees of freedom and
    // reports the null on stdout, so the capture has to start first.
    const CPoint3d position = empty->GetPosition();
    empty->SetPosition(CPoint3d(5, 5, 5)); // does not stick
    const int dof = empty->GetDegreesOfFreedom();
    const CPoint3d again = (*empty).GetPosition();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(position, CPoint3d());
    EXPECT_EQ(again, CPoint3d());
    EXPECT_EQ(dof, 3);
    EXPECT_NE(output.find("tools/inputpoint"), std::string::npos);
    EXPECT_NE(output.find("`m_pInputPoint'"), std::string::npos);
    EXPECT_EQ(empty.GetNormal(), CUnitVector3d(0, 0, 0));
}
