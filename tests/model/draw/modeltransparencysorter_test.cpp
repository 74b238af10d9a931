#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "model/draw/modeltransparencysorter.h"
#include "tests/support/component_helpers.h"
#include "tests/support/gltesting.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

// The eye looks down from z = 10; the screen shows x and y at 50 pixels a unit (y from the top) with
// the depth growing away from the eye.
class TransparencySorterTest : public kvtest::ComponentViewTest
{
protected:
    void SetUp() override
    {
        ComponentViewTest::SetUp();
        view.answers.project = [](const CPoint3d& p, CPoint3d* pScreen)
        {
            *pScreen = CPoint3d(400 + 50 * p.m_x, 300 - 50 * p.m_y, 10 - p.m_z);
            return true;
        };
    }

    // A face through the corners, facing up, in a colour of its own that names it in the log.
    CFace* Named(const std::string& name, std::initializer_list<P> corners, CColor color)
    {
        std::vector<P> points(corners);
        const CVector3d normal = CrossProduct(points[1] - points[0], points[2] - points[0]);
        CUnitVector3d up(normal);
        if (up.m_z < 0)
            up.Reverse();
        CFace* pFace = Face(corners, CPlane(points[0], up));
        pFace->SetMaterial(Material(color));
        m_names["rgba(" + std::to_string(color.GetRed()) + ", " + std::to_string(color.GetGreen()) + ", " +
                std::to_string(color.GetBlue()) + ", 255)"] = name;
        return pFace;
    }

    // The faces in the order their materials were first set, and where "PushTransform" came.
    std::string DrawOrder()
    {
        std::string order;
        for (const kvtest::ViewCall& call : view.log.Calls())
        {
            std::string name;
            if (call.name == "PushTransform")
                name = "image";
            else if (call.name == "SetGLMaterial")
                for (const auto& [color, face] : m_names)
                    if (call.args.find(color) != std::string::npos)
                        name = face;
            if (!name.empty() && order.find(name) == std::string::npos)
                order += (order.empty() ? "" : " ") + name;
        }
        return order;
    }

    std::string Sorted(int kind, const std::vector<CFace*>& faces, CComponentInstance* pInstance = nullptr)
    {
        view.ClearLog();
        CTransparencySorter sorter;
        if (!sorter.Init(kind, static_cast<int>(faces.size()) + 1, &view))
            return "unsorted";
        for (CFace* pFace : faces)
            sorter.Add(pFace, nullptr);
        if (pInstance != nullptr)
            sorter.Add(nullptr, pInstance);
        sorter.Draw(&view);
        return DrawOrder();
    }

    std::map<std::string, std::string> m_names;
    // Images bind their pictures as textures.
    kvtest::GLScope gl;
};

TEST_F(TransparencySorterTest, FartherOfTwoOverlappingFacesDrawsFirst)
{
    struct Case
    {
        const char* what;
        int kind;
        const char* expected;
    };
    // Parallel: the lower square is behind the upper one where they overlap.
    CFace* pLow = Named("low", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, CColor(10, 0, 0, 255));
    CFace* pHigh = Named("high", {{1, 1, 2}, {3, 1, 2}, {3, 3, 2}, {1, 3, 2}}, CColor(20, 0, 0, 255));
    for (const Case& c : {Case{"box centres", 1, "low high"}, Case{"depth sort", 2, "low high"}})
    {
        EXPECT_EQ(Sorted(c.kind, {pHigh, pLow}), c.expected) << c.what;
        EXPECT_EQ(Sorted(c.kind, {pLow, pHigh}), c.expected) << c.what;
    }

    // A slanted face in front of a flat one reaches deeper than it beside it: the depth ranges alone
    // put it first, the plane test puts the flat face behind it.
    CFace* pFlat = Named("flat", {{0, 0, 5}, {2, 0, 5}, {2, 2, 5}, {0, 2, 5}}, CColor(30, 0, 0, 255));
    CFace* pSlant =
        Named("slant", {{1, 0.5, 5.5}, {3, 0.5, 4.5}, {3, 1.5, 4.5}, {1, 1.5, 5.5}}, CColor(40, 0, 0, 255));
    EXPECT_EQ(Sorted(1, {pFlat, pSlant}), "slant flat") << "box centres get it wrong";
    EXPECT_EQ(Sorted(2, {pFlat, pSlant}), "flat slant");
    EXPECT_EQ(Sorted(2, {pSlant, pFlat}), "flat slant");
}

TEST_F(TransparencySorterTest, ThreeFacesInACycleEachMoveOnceAndAllDraw)
{
    // Three strips in a pinwheel, each on the near side of the next one's plane where they cross.
    const double s = 0.3;
    std::vector<CFace*> faces;
    for (int k = 0; k < 3; ++k)
    {
        const double a0 = (-15 + 120 * k) * M_PI / 180, a1 = (135 + 120 * k) * M_PI / 180;
        const double ux = std::cos((90 + 120 * k) * M_PI / 180), uy = std::sin((90 + 120 * k) * M_PI / 180);
        const P p0(2 * std::cos(a0), 2 * std::sin(a0), 0), p1(2 * std::cos(a1), 2 * std::sin(a1), 0);
        const CVector3d along = p1 - p0;
        const CVector3d across = CVector3d(-along.m_y, along.m_x, 0) * (0.2 / along.Length());
        auto lift = [&](const P& q) { return P(q.m_x, q.m_y, 2 + s * (q.m_x * ux + q.m_y * uy)); };
        faces.push_back(Named("strip" + std::to_string(k),
                              {lift(p0 - across), lift(p1 - across), lift(p1 + across), lift(p0 + across)},
                              CColor(static_cast<unsigned char>(50 + k), 0, 0, 255)));
    }
    for (const std::vector<int>& order : {std::vector<int>{0, 1, 2}, {2, 1, 0}, {1, 0, 2}})
    {
        CSimpleNNSSort sorter(&view, 3);
        for (int k : order)
            sorter.Add(faces[static_cast<size_t>(k)], nullptr);
        view.ClearLog();
        sorter.Draw(&view);
        const std::string drawn = DrawOrder();
        for (int k = 0; k < 3; ++k)
            EXPECT_NE(drawn.find("strip" + std::to_string(k)), std::string::npos) << drawn;
        int swapped = 0;
        for (const CSimpleNNSSort::Element& e : sorter.GetElements())
            swapped += e.bSwapped;
        EXPECT_GE(swapped, 1) << "the cycle was seen";
        EXPECT_LE(swapped, 3);
    }
}

TEST_F(TransparencySorterTest, BoxCentreSortDrawsImagesFirst)
{
    KV_REQUIRE_GL(gl);
    CFace* pFar = Named("face", {{0, 0, -5}, {2, 0, -5}, {2, 2, -5}, {0, 2, -5}}, CColor(60, 0, 0, 255));
    for (double z : {-8.0, 3.0})
    {
        CImage* pImage = Image(2, 2, Move(0, 0, z));
        EXPECT_EQ(Sorted(1, {pFar}, pImage), "image face") << "image at z = " << z;
    }
}

TEST_F(TransparencySorterTest, FacesBehindTheEyeAndUnknownKindsAreLeftOut)
{
    CFace* pBehind = Named("behind", {{0, 0, 20}, {2, 0, 20}, {2, 2, 20}, {0, 2, 20}}, CColor(70, 0, 0, 255));
    CFace* pFront = Named("front", {{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}}, CColor(80, 0, 0, 255));
    CSimpleNNSSort sorter(&view, 2);
    sorter.Add(pBehind, nullptr);
    sorter.Add(pFront, nullptr);
    ASSERT_EQ(sorter.GetElements().size(), 1u);
    EXPECT_EQ(sorter.GetElements()[0].pEntity, pFront);

    for (int kind : {0, 3, -1})
    {
        CTransparencySorter unknown;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(unknown.Init(kind, 1, &view)) << kind;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos)
            << kind;
    }
}

} // namespace
