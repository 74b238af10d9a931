#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hlr/hlr.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/base/cores.h"
#include "tests/support/onecore_helpers.h"
#include "tests/support/openings_helpers.h"
#include "tests/support/recordingview_helpers.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// Faces of a model in print space already (the run's transformation is the identity), printed by a
// parallel camera unless a test sets a perspective.
class HlrFaceItems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        run.SetView(&view);
        run.SetPrintSpace(0.0, 0.0);
    }
    void TearDown() override
    {
        m_pModel->GetRootComponent()->EraseAll();
        delete m_pModel;
    }

    std::vector<CEdge*> Ring(const std::vector<CPoint3d>& points)
    {
        std::vector<CVertex*> vertices;
        for (const CPoint3d& p : points)
            vertices.push_back(new CVertex(p));
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < vertices.size(); ++i)
            edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], true));
        return edges;
    }
    // The square [x0, x0 + side]^2 at height z, facing +z, with optional square holes, in the root
    // unless a container is given.
    CFace* Square(double x0, double side, double z, const std::vector<std::pair<double, double>>& holes = {},
                  CComponent* pContainer = nullptr)
    {
        std::vector<CEdge*> outer =
            Ring({{x0, x0, z}, {x0 + side, x0, z}, {x0 + side, x0 + side, z}, {x0, x0 + side, z}});
        auto* pFace = new CFace(static_cast<int>(outer.size()), outer.data(), CPlane(0, 0, 1, -z));
        for (const auto& [h0, hs] : holes)
        {
            std::vector<CEdge*> edges =
                Ring({{h0, h0, z}, {h0, h0 + hs, z}, {h0 + hs, h0 + hs, z}, {h0 + hs, h0, z}});
            auto* pLoop = new CLoop(static_cast<int>(edges.size()), edges.data(), pFace);
            pLoop->SetOuter(false);
            pFace->AddLoop(pLoop);
        }
        std::vector<CEntity*> entities{pFace};
        (pContainer != nullptr ? pContainer : m_pModel->GetRootComponent())->AddEntities(entities);
        return pFace;
    }
    // Twice the signed area of a loop of the item around +z.
    static double LoopWinding(const HlrItem& item, int first, int count)
    {
        double sum = 0.0;
        for (int s = first; s < first + count; ++s)
        {
            const double* start = ItemSideStart(item, s);
            const double* end = ItemSideEnd(item, s);
            sum += start[0] * end[1] - end[0] * start[1];
        }
        return sum;
    }
    double TotalArea()
    {
        double area = 0.0;
        for (int i = 0; i < run.GetItemPool().GetCount(); ++i)
        {
            const HlrItem* pItem = run.GetItem(i);
            area += std::fabs(LoopWinding(*pItem, 0, pItem->segmentCount)) / 2;
        }
        return area;
    }

    CUndoSuspend m_noUndo;
    CKorvantaModel* m_pModel = new CKorvantaModel;
    kvtest::RecordingView view;
    CHlr run;
};

TEST_F(HlrFaceItems, AFaceIsOneItemWithItsHolesAndTheOpeningsCutIntoIt)
{
    CFace* pWall = Square(0, 4, 0, {{1, 1}});
    kvtest::GlueWindow(m_pModel->GetRootComponent(), pWall, 2.5, 1);
    int counter = 0;
    EXPECT_EQ(run.AddFaceItem(pWall, CTransformation(), &counter), 1);
    EXPECT_EQ(counter, 1);
    ASSERT_EQ(run.GetItemPool().GetCount(), 1);
    const HlrItem& item = *run.GetItem(0);
    ASSERT_EQ(item.loopCount, 3);
    ASSERT_NE(item.loopSizes, nullptr);
    EXPECT_EQ(item.loopSizes[0] + item.loopSizes[1] + item.loopSizes[2], 12);
    EXPECT_EQ(item.segmentCount, 12);
    // The hole and the opening wind against the outline.
    const double outer = LoopWinding(item, 0, 4);
    EXPECT_NEAR(outer, 32.0, 1e-9);
    EXPECT_NEAR(LoopWinding(item, 4, 4), -2.0, 1e-9);
    EXPECT_NEAR(LoopWinding(item, 8, 4), -2.0, 1e-9);
    EXPECT_NEAR(std::fabs(item.c), 1.0, 1e-9);
    EXPECT_NEAR(item.xmax, 4.0, 1e-9);
    EXPECT_EQ(item.colour.GetAlpha(), 255);

    // A null face only prepares the next slot.
    EXPECT_EQ(run.AddFaceItem(nullptr, CTransformation(), &counter), 0);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(run.GetItemPool().GetCount(), 1);
}

TEST_F(HlrFaceItems, SectionAndNearPlanesDropOrCutTheFace)
{
    CFace* pFace = Square(0, 4, 0);
    struct Case
    {
        const char* name;
        bool bPlane;
        CPlane plane;
        double perspective;
        double nearZ;
        int items;
        double area;
    };
    const Case cases[] = {
        {"no plane", false, CPlane(), 0.0, 0.0, 1, 16.0},
        {"behind a section plane", true, CPlane(0, 0, 1, -1), 0.0, 0.0, 0, 0.0},
        {"in front of a section plane", true, CPlane(0, 0, 1, 1), 0.0, 0.0, 1, 16.0},
        // Keeps x > 1: the triangles of the face, cut, cover three quarters of it.
        {"cut by a section plane", true, CPlane(1, 0, 0, -1), 0.0, 0.0, -1, 12.0},
        {"beyond the near plane", false, CPlane(), 10.0, -1.0, 0, 0.0},
    };
    for (const Case& c : cases)
    {
        if (c.bPlane)
            run.PushClipPlane()->Set(c.plane, nullptr, tavrel::utils::CColor());
        run.SetPrintSpace(c.perspective, c.nearZ);
        run.GetItemPool().Release();
        int counter = 0;
        const int made = run.AddFaceItem(pFace, CTransformation(), &counter);
        EXPECT_EQ(made, counter) << c.name;
        if (c.items >= 0)
            EXPECT_EQ(made, c.items) << c.name;
        else
            EXPECT_GE(made, 2) << c.name;
        EXPECT_EQ(run.GetItemPool().GetCount(), made) << c.name;
        EXPECT_NEAR(TotalArea(), c.area, 1e-9) << c.name;
        if (c.bPlane)
            run.PopClipPlane();
    }
}

TEST_F(HlrFaceItems, PolygonClippingKeepsThePositiveSideAndStaysBeforeTheNearPlane)
{
    std::vector<CPoint3d>& input = run.GetInputVertices();
    input = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    // Nothing active: unchanged.
    EXPECT_EQ(run.ClipPolygon(4), 4);
    run.PushClipPlane()->Set(CPlane(1, 0, 0, -1), nullptr, tavrel::utils::CColor());
    ASSERT_EQ(run.ClipPolygon(4), 4);
    for (const CPoint3d& p : run.GetOutputVertices())
        EXPECT_GE(p.m_x, 1.0 - 1e-12);
    // Wholly on the cut side: nothing.
    input = {{-3, 0, 0}, {-2, 0, 0}, {-2, 1, 0}};
    EXPECT_EQ(run.ClipPolygon(3), 0);
    run.PopClipPlane();

    // In perspective, the part beyond the near plane z = -1 goes; a point exactly on it starts no edge.
    run.SetPrintSpace(10.0, -1.0);
    input = {{0, 0, -2}, {2, 0, -2}, {2, 0, 0}, {0, 0, 0}};
    ASSERT_EQ(run.ClipPolygon(4), 4);
    for (const CPoint3d& p : run.GetOutputVertices())
        EXPECT_LE(p.m_z, -1.0 + 1e-12);
    input = {{0, 0, -2}, {2, 0, -2}, {1, 0, -1}};
    EXPECT_EQ(run.ClipPolygon(3), 2);
}

// ---- the walk over the component tree

class HlrCollectFaceItems : public HlrFaceItems
{
protected:
    CComponentDefinition* Definition(const char16_t* name)
    {
        CString text(name);
        CComponentDefinition* pDefinition =
            CComponentDefinition::Create(&text, CComponentDefinition::kComponent);
        m_pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
        return pDefinition;
    }
    CComponentInstance* Place(CComponentDefinition* pDefinition, const CVector3d& offset)
    {
        CComponentInstance* pInstance = pDefinition->CreateInstance();
        pInstance->SetTransform(CTransformation::Translation(offset));
        m_pModel->GetRootComponent()->AddEntity(pInstance);
        return pInstance;
    }
    CSectionPlane* ActivePlane(CComponent* pComponent, const CPlane& plane)
    {
        auto* pPlane = new CSectionPlane(plane);
        pComponent->AddElement(pPlane);
        pComponent->SetActiveSectionPlane(pPlane);
        return pPlane;
    }
    // The z of every item's points, which the tests keep constant per item.
    std::vector<double> ItemHeights()
    {
        std::vector<double> heights;
        for (int i = 0; i < run.GetItemPool().GetCount(); ++i)
            heights.push_back(ItemSideStart(*run.GetItem(i), 0)[2]);
        return heights;
    }
    int Collect(const CTransformation& T = CTransformation())
    {
        run.GetItemPool().Release();
        int counter = 0;
        const int made = run.CollectFaceItems(m_pModel->GetRootComponent(), T, &counter);
        EXPECT_EQ(made, counter);
        EXPECT_EQ(run.GetItemPool().GetCount(), made);
        // Every level took its clip-plane record off again.
        EXPECT_EQ(run.GetClipPlanes(), nullptr);
        return made;
    }

    CRenderingOptions options;
};

TEST_F(HlrCollectFaceItems, VisibleFacesOfEveryPlacementBecomeItemsInPrintSpace)
{
    view.answers.pRenderingOptions = &options;
    Square(0, 4, 0);
    m_pModel->GetRootComponent()->AddEntity(
        new CEdge(new CVertex(CPoint3d(9, 9, 0)), new CVertex(CPoint3d(9, 9, 5)), true));
    CLayer hidden;
    hidden.SetHidden(true);
    Square(0, 4, 7)->SetLayer(&hidden);
    CComponentDefinition* pPart = Definition(u"Part");
    Square(0, 1, 0, {}, pPart);
    // The first placement brings a material and a layer of its own for its faces to inherit.
    CComponentInstance* pFirst = Place(pPart, CVector3d(0, 0, 1));
    auto* pMaterial = new CMaterial;
    m_pModel->GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);
    pFirst->SetMaterial(pMaterial);
    CLayer shown;
    pFirst->SetLayer(&shown);
    Place(pPart, CVector3d(0, 0, 2));
    Place(pPart, CVector3d(0, 0, 3))->SetLayer(&hidden);
    // A group holding a placement of the part: the placements compose.
    CComponentDefinition* pGroup = Definition(u"Group");
    CComponentInstance* pInner = pPart->CreateInstance();
    pInner->SetTransform(CTransformation::Translation(CVector3d(0, 0, 10)));
    pGroup->AddEntity(pInner);
    Place(pGroup, CVector3d(0, 0, 20));

    EXPECT_EQ(Collect(), 4);
    std::vector<double> heights = ItemHeights();
    std::sort(heights.begin(), heights.end());
    EXPECT_EQ(heights, (std::vector<double>{0, 1, 2, 30}));

    // The run's transformation comes first.
    EXPECT_EQ(Collect(CTransformation::Translation(CVector3d(0, 0, -100))), 4);
    heights = ItemHeights();
    std::sort(heights.begin(), heights.end());
    EXPECT_EQ(heights, (std::vector<double>{-100, -99, -98, -70}));

    // Each visible placement went on the view's stacks and came off in the reverse order, the nested
    // one inside its group's.
    EXPECT_EQ(view.TransformDepth(), 0);
    EXPECT_EQ(view.state.instancePath.GetDepth(), 0);
    EXPECT_TRUE(view.state.layers.empty());
    EXPECT_TRUE(view.state.materials.empty());
    view.ClearLog();
    Collect();
    const std::set<std::string> stackCalls = {"PushInstance", "PushMaterial", "PushLayer", "PushTransform",
                                              "PopTransform", "PopMaterial",  "PopLayer",  "PopInstance"};
    std::string names;
    for (const kvtest::ViewCall& call : view.log.Calls())
        if (stackCalls.count(call.name) != 0)
            names += call.name + ",";
    const std::string enterOwn = "PushInstance,PushMaterial,PushLayer,PushTransform,";
    const std::string leaveOwn = "PopTransform,PopMaterial,PopLayer,PopInstance,";
    const std::string enter = "PushInstance,PushTransform,";
    const std::string leave = "PopTransform,PopInstance,";
    EXPECT_EQ(names, enterOwn + leaveOwn + enter + leave + enter + enter + leave + leave);
}

// A face inside an instance shows the side the eye sees where the instance puts it, in perspective
// from the eye point and in a parallel view from the viewing direction, as the window does: judged where
// it lies in its definition, a moved or turned crate printed its sides in the back colour.
TEST_F(HlrCollectFaceItems, AFaceInAnInstanceShowsTheSideTheEyeSeesWhereTheInstancePutsIt)
{
    options.SetFaceFrontColor(CColor(255, 0, 0, 255));
    options.SetFaceBackColor(CColor(0, 0, 255, 255));
    view.answers.pRenderingOptions = &options;
    CComponentDefinition* pPart = Definition(u"Part");
    // Faces up at z = 0 in the definition.
    Square(0, 1, 0, {}, pPart);
    CComponentInstance* pInstance = Place(pPart, CVector3d(0, 0, 0));
    const CTransformation flip = CTransformation::Rotation(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0), M_PI);
    struct Case
    {
        const char* name;
        CTransformation placement;
        CPoint3d eye, target;
        bool bPerspective, bFrontSeen;
    };
    const Case cases[] = {
        {"in place, eye above", CTransformation(), {0.5, 0.5, 5}, {0.5, 0.5, 0}, true, true},
        {"raised above the eye",
         CTransformation::Translation(CVector3d(0, 0, 10)),
         {0.5, 0.5, 5},
         {0.5, 0.5, 0},
         true,
         false},
        {"turned over", flip, {0.5, 0.5, 5}, {0.5, 0.5, 0}, true, false},
        {"turned over, eye below", flip, {0.5, -0.5, -5}, {0.5, -0.5, 0}, true, true},
        // Looking slightly down from below the raised face: the eye point sees its back, where the
        // viewing direction alone would say front.
        {"raised, eye below it looking down",
         CTransformation::Translation(CVector3d(0, 0, 3)),
         {-20, 0.5, 1},
         {0.5, 0.5, 0.5},
         true,
         false},
        {"parallel, turned over", flip, {0.5, 0.5, 5}, {0.5, 0.5, 0}, false, false},
        {"parallel, raised above the eye",
         CTransformation::Translation(CVector3d(0, 0, 10)),
         {0.5, 0.5, 5},
         {0.5, 0.5, 0},
         false,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        pInstance->SetTransform(c.placement);
        CViewDefinition definition(c.eye, c.target, CVector3d(0, 1, 0));
        definition.SetPerspective(c.bPerspective);
        view.answers.pViewDefinition = &definition;
        ASSERT_EQ(Collect(), 1);
        const CColor shown = run.GetItem(0)->colour;
        if (c.bFrontSeen)
            EXPECT_TRUE(shown.GetRed() > 0 && shown.GetBlue() == 0)
                << shown.GetRed() << "," << shown.GetBlue();
        else
            EXPECT_TRUE(shown.GetBlue() > 0 && shown.GetRed() == 0)
                << shown.GetRed() << "," << shown.GetBlue();
        view.answers.pViewDefinition = nullptr;
    }
}

TEST_F(HlrCollectFaceItems, ActiveSectionPlanesCutTheirOwnComponentWhileCutsAreShown)
{
    view.answers.pRenderingOptions = &options;
    // The part's own plane keeps x >= 1 of its squares; the root's plane keeps z >= 0.5.
    CComponentDefinition* pPart = Definition(u"Part");
    Square(0, 2, 0, {}, pPart);
    ActivePlane(pPart, CPlane(1, 0, 0, -1));
    Place(pPart, CVector3d(0, 0, 1));
    Square(0, 2, 0);
    ActivePlane(m_pModel->GetRootComponent(), CPlane(0, 0, 1, -0.5));

    struct Case
    {
        const char* name;
        int flags;
        bool bOptions;
        double area;
    };
    const Case cases[] = {
        // The root's square lies behind the root's plane; the placed square loses its half at x < 1.
        {"cuts shown", kSectionDisplayPlanes | kSectionDisplayCuts, true, 2.0},
        {"planes only", kSectionDisplayPlanes, true, 8.0},
        {"no display settings", 0, false, 8.0},
    };
    for (const Case& c : cases)
    {
        options.SetSectionDisplayFlags(c.flags);
        view.answers.pRenderingOptions = c.bOptions ? &options : nullptr;
        Collect();
        EXPECT_NEAR(TotalArea(), c.area, 1e-9) << c.name;
        for (int i = 0; i < run.GetItemPool().GetCount() && c.area < 8.0; ++i)
            for (int s = 0; s < run.GetItem(i)->segmentCount; ++s)
                EXPECT_GE(ItemSideStart(*run.GetItem(i), s)[0], 1.0 - 1e-9) << c.name;
    }
}

// A model of more faces than are made on one thread: their items are made side by side, and come out
// as the faces' items one after another in the walk's order. A face without area gives none and leaves
// no gap, a placed square comes in its place, a face cut by a section plane gives its pieces in its
// place and the faces after it follow; on one core the items are the same to the bit.
TEST_F(HlrCollectFaceItems, ItemsMadeSideBySideComeInTheWalksOrder)
{
    options.SetSectionDisplayFlags(kSectionDisplayPlanes | kSectionDisplayCuts);
    view.answers.pRenderingOptions = &options;
    CComponentDefinition* pPlain = Definition(u"Plain");
    Square(0, 1, 0, {}, pPlain);
    CComponentDefinition* pCut = Definition(u"Cut");
    Square(0, 2, 0, {}, pCut);
    ActivePlane(pCut, CPlane(1, 0, 0, -1));

    // What each item should be, in order: its lowest x and its height; pieces of the cut square only
    // by their height.
    struct Expected
    {
        double xmin;
        double z;
    };
    std::vector<Expected> expected;
    const int squares = static_cast<int>(platform::kLeastItemsInParts) + 500;
    const std::set<int> flat = {0, 3, 4, 9000, squares - 1};
    for (int k = 0; k < squares; ++k)
    {
        const double x0 = 2.0 * k;
        if (flat.count(k) != 0)
        {
            // Three corners on one line: no plane fits them and they enclose no area.
            std::vector<CEdge*> edges = Ring({{x0, 0, 0}, {x0 + 1, 0, 0}, {x0 + 2, 0, 0}});
            std::vector<CEntity*> entities{
                new CFace(static_cast<int>(edges.size()), edges.data(), CPlane(0, 0, 1, 0))};
            m_pModel->GetRootComponent()->AddEntities(entities);
            continue;
        }
        Square(x0, 1, 0,
               k == 12 ? std::vector<std::pair<double, double>>{{x0 + 0.25, 0.5}}
                       : std::vector<std::pair<double, double>>{});
        expected.push_back({x0, 0.0});
        if (k == 7000)
        {
            Place(pPlain, CVector3d(-5, 0, 3));
            expected.push_back({-5.0, 3.0});
        }
    }
    Place(pCut, CVector3d(0, 0, 1));
    for (int k = 0; k < 3; ++k)
    {
        Square(-10.0 - 2 * k, 1, 0);
        expected.push_back({-10.0 - 2 * k, 0.0});
    }

    // Each run's items, their arrays copied: the second run lets go of the first one's.
    struct Made
    {
        HlrItem item;
        std::vector<double> segments;
        std::vector<int32_t> loopSizes;
    };
    std::vector<Made> made[2];
    for (const bool bOneCore : {false, true})
    {
        SCOPED_TRACE(bOneCore ? "one core" : "every core");
        std::optional<OnOneCore> core;
        if (bOneCore)
            core.emplace();
        const int count = Collect();
        int k = 0;
        for (int i = 0; i < count; ++i)
        {
            const HlrItem& item = *run.GetItem(i);
            made[bOneCore].push_back(
                {item,
                 std::vector<double>(item.segments,
                                     item.segments + (item.corners ? 3 : 6) * item.segmentCount),
                 std::vector<int32_t>(item.loopSizes, item.loopSizes + item.loopCount)});
            if (item.zmin == 1.0)
            {
                // A piece of the cut square, after the root's squares and before the three after it.
                EXPECT_EQ(k, static_cast<int>(expected.size()) - 3) << i;
                EXPECT_GE(item.xmin, 1.0 - 1e-9) << i;
                continue;
            }
            ASSERT_LT(k, static_cast<int>(expected.size())) << i;
            EXPECT_EQ(item.xmin, expected[k].xmin) << i;
            EXPECT_EQ(item.zmin, expected[k].z) << i;
            EXPECT_EQ(item.zmax, expected[k].z) << i;
            ++k;
        }
        EXPECT_EQ(k, static_cast<int>(expected.size()));
        EXPECT_GE(count - k, 2) << "the cut square's pieces";
        // The square with a hole keeps its two loops.
        EXPECT_EQ(run.GetItem(12 - 3)->loopCount, 2);
        // The slot after the last item is empty.
        const HlrItem* pNext = run.GetItemPool().GetSlot(count);
        ASSERT_NE(pNext, nullptr);
        EXPECT_EQ(pNext->segments, nullptr);
        EXPECT_EQ(pNext->segmentCount, 0);
    }
    ASSERT_EQ(made[0].size(), made[1].size());
    for (size_t i = 0; i < made[0].size(); ++i)
    {
        const HlrItem& a = made[0][i].item;
        const HlrItem& b = made[1][i].item;
        EXPECT_EQ(std::memcmp(&a, &b, offsetof(HlrItem, segments)), 0) << "plane and box of " << i;
        EXPECT_EQ(a.segmentCount, b.segmentCount) << i;
        EXPECT_EQ(a.corners, b.corners) << i;
        EXPECT_EQ(a.straddles, b.straddles) << i;
        EXPECT_TRUE(a.colour == b.colour) << i;
        EXPECT_TRUE(made[0][i].segments == made[1][i].segments) << i;
        EXPECT_TRUE(made[0][i].loopSizes == made[1][i].loopSizes) << i;
    }
}

// A definition that holds a placement of itself (a broken file) is walked once, not forever.
TEST_F(HlrCollectFaceItems, ADefinitionPlacedInsideItselfIsWalkedOnce)
{
    CComponentDefinition* pPart = Definition(u"Part");
    Square(0, 1, 0, {}, pPart);
    CComponentInstance* pSelf = pPart->CreateInstance();
    pSelf->SetTransform(CTransformation::Translation(CVector3d(0, 0, 5)));
    pPart->AddEntity(pSelf);
    Place(pPart, CVector3d(0, 0, 1));
    EXPECT_EQ(Collect(), 1);
    EXPECT_EQ(view.TransformDepth(), 0);
    EXPECT_EQ(view.state.instancePath.GetDepth(), 0);
    // The model's teardown cannot break the loop either.
    pPart->EraseEntity(pSelf);
}

} // namespace
