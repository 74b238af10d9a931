#include "tools/inference/inputpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/boxscene.h"
#include "view/inferenceiconmanager.h"
#include "view/inferencemarkers.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

TEST(InputPointPoolTest, ReleasedPointsAreReusedResetAndCountedAgain)
{
    CInputPointPtr first = CInputPointOnAxis::Create(CPoint3d(1, 2, 3), kInferenceBlueAxis,
                                                     CRay3d(CPoint3d(), CUnitVector3d(0, 0, 1)));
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

// A point made with a direction code and released comes back, from its own kind's pool, without it:
// the short creations leave the code to the reset.
TEST(InputPointPoolTest, ARecycledPointForgetsItsDirectionCode)
{
    const CPoint3d p(1, 2, 3);
    const CRay3d ray(CPoint3d(), CUnitVector3d(1, 0, 0));
    struct Case
    {
        const char* kind;
        CInputPoint* (*coded)(const CPoint3d&, const CRay3d&);
        CInputPoint* (*plain)(const CPoint3d&, const CRay3d&);
        int freedom;
    };
    const Case cases[] = {
        {"on edge",
         [](const CPoint3d& q, const CRay3d&) { return CInputPointOnEdge::Create(q, nullptr, 2, q); },
         [](const CPoint3d& q, const CRay3d&) { return CInputPointOnEdge::Create(q, nullptr); }, 1},
        {"on line",
         [](const CPoint3d& q, const CRay3d& r) { return CInputPointOnLine::Create(q, r, 2, q, nullptr); },
         [](const CPoint3d& q, const CRay3d& r) { return CInputPointOnLine::Create(q, r, nullptr); }, 1},
        {"on face",
         [](const CPoint3d& q, const CRay3d&) { return CInputPointOnFace::Create(q, nullptr, 2, q); },
         [](const CPoint3d& q, const CRay3d&) { return CInputPointOnFace::Create(q, nullptr); }, 2},
        {"on section plane",
         [](const CPoint3d& q, const CRay3d&) { return CInputPointOnSectionPlane::Create(q, nullptr, 2, q); },
         [](const CPoint3d& q, const CRay3d&) { return CInputPointOnSectionPlane::Create(q, nullptr); }, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        CInputPointPtr coded = c.coded(p, ray);
        EXPECT_EQ(coded->GetDegreesOfFreedom(), 0);
        CInputPoint* pCoded = coded.Get();
        coded.Clear();
        CInputPointPtr plain = c.plain(p, ray);
        EXPECT_EQ(plain.Get(), pCoded);
        EXPECT_EQ(plain->GetDegreesOfFreedom(), c.freedom);
    }
}

TEST(InputPointPoolTest, PoolsGrowByAnEighthBetweenFourAnd1024)
{
    CInputPointPool pool;
    std::vector<std::pair<unsigned, unsigned>> growths; // count before, growth
    for (unsigned i = 0; i < 10500; ++i)
    {
        const unsigned before = pool.GetCapacity();
        ASSERT_TRUE(pool.Put(new CInputPointPosition()));
        if (pool.GetCapacity() != before)
            growths.emplace_back(i, pool.GetCapacity() - before);
    }
    ASSERT_FALSE(growths.empty());
    EXPECT_EQ(growths.front(), std::make_pair(0u, 4u));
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
    const unsigned afterCreation = pool.GetCount();
    points.clear();
    // The sanitizer build reports the three points past the limit if they are not deleted.
    EXPECT_EQ(pool.GetCount(), std::min(afterCreation + 5u, start + 2u));
    pool.SetLimit(CInputPointPool::kMaxCount);

    CInputPointPool small(1);
    EXPECT_TRUE(small.Put(new CInputPointPosition()));
    CInputPointPosition extra;
    EXPECT_FALSE(small.Put(&extra));
    EXPECT_EQ(small.GetCount(), 1u);
}

TEST(InputPointPtrTest, ANullHandleIsReportedAndAnswersANeutralPoint)
{
    CInputPointPtr empty;
    EXPECT_TRUE(empty.IsNull());
    EXPECT_FALSE(static_cast<bool>(empty));
    testing::internal::CaptureStderr();
    const CPoint3d position = empty->GetPosition();
    empty->SetPosition(CPoint3d(5, 5, 5)); // does not stick
    const int dof = empty->GetDegreesOfFreedom();
    const CPoint3d again = (*empty).GetPosition();
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(position, CPoint3d());
    EXPECT_EQ(again, CPoint3d());
    EXPECT_EQ(dof, 3);
    EXPECT_NE(output.find("tools/inputpoint"), std::string::npos);
    EXPECT_NE(output.find("`m_pInputPoint'"), std::string::npos);
    EXPECT_EQ(empty.GetNormal(), CUnitVector3d(0, 0, 0));
}

namespace
{

// The box scene's view with the icon textures a window view has.
class IconSceneView : public kvtest::BoxSceneView
{
public:
    ~IconSceneView() override
    {
        if (MakeCurrent())
            m_icons.ReleaseTextures();
        SetModel(nullptr);
    }
    InferenceIconManager* GetInferenceIconManager() override { return &m_icons; }

    InferenceIconManager m_icons;
};

// Pixels of the square of half side r around (x, y) that differ from the colour.
int CountDifferent(kvtest::BoxSceneView& view, int x, int y, int r, CColor colour)
{
    int count = 0;
    for (int j = y - r; j < y + r; ++j)
        for (int i = x - r; i < x + r; ++i)
            if (view.ReadPixel(i, j) != colour)
                ++count;
    return count;
}

} // namespace

TEST(InputPointDrawingTest, MarkersAndIconsLandWhereTheCameraProjectsThePoint)
{
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    IconSceneView view;
    ASSERT_TRUE(view.IsReady());
    view.SetModel(scene.m_pModel);
    view.LookAt(CPoint3d(3, -16, 6), CPoint3d(3, 0, 1.5), CVector3d(0, 0, 1), 35.0);
    view.Refresh(0, true);
    const CColor background = kvtest::BoxScene::kBackground;

    // A point in empty space near the top left of the picture.
    const CPoint3d marker = view.GetPickRay(POINT{60, 50}).GetPoint(12.0);
    const POINT m = view.ScreenPoint(marker);
    ASSERT_EQ(view.ReadPixel(m.x, m.y), background);
    ASSERT_TRUE(view.MakeCurrent());
    DrawSquareMarker(&view, marker, CColor::kRed, 6);
    EXPECT_EQ(view.ReadPixel(m.x, m.y), CColor::kRed);
    EXPECT_EQ(CountDifferent(view, m.x, m.y, 8, background), 36);
    EXPECT_EQ(view.ReadPixel(m.x + 4, m.y), background);
    EXPECT_EQ(view.ReadPixel(m.x - 4, m.y), background);

    // The icon covers at most its 16 x 16 square around the point.
    const CPoint3d icon = view.GetPickRay(POINT{160, 25}).GetPoint(12.0);
    const POINT c = view.ScreenPoint(icon);
    ASSERT_EQ(CountDifferent(view, c.x, c.y, 12, background), 0);
    ASSERT_TRUE(view.MakeCurrent());
    DrawInferenceIcon(&view, icon, kIconOnPoint);
    const int inside = CountDifferent(view, c.x, c.y, 8, background);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(CountDifferent(view, c.x, c.y, 12, background), inside);

    // Without an icon manager (the plain view) nothing is drawn. A frame draws into the current
    // context, here still the icon view's: the plain view's is made current first, as the window view
    // does before each paint. Its square must show its own frame (a pbuffer never drawn into holds
    // whatever its memory held, often uniform zeros).
    ASSERT_TRUE(scene.view.MakeCurrent());
    scene.view.Refresh(0, true);
    const POINT s = scene.view.ScreenPoint(icon);
    ASSERT_EQ(CountDifferent(scene.view, s.x, s.y, 12, background), 0);
    ASSERT_TRUE(scene.view.MakeCurrent());
    DrawInferenceIcon(&scene.view, icon, kIconOnPoint);
    EXPECT_EQ(CountDifferent(scene.view, s.x, s.y, 12, background), 0);
}
