/*
 * Exercises CHlr outside its hiding step: page extents and print camera taken from a view
 * definition, entity counts that size the hider, and the sorting of finished pieces into output,
 * lines or merged edges. The camera tests feed a run through a RecordingView that answers with a
 * chosen CViewDefinition. HlrModelTest builds a small model around a hidden layer for the counting
 * tests, and HlrRouting adds a 10 by 10 page, a view and a recorder to it. Routing tests send
 * pieces straight in through AddPoint, so they need no item index. State in the run carries over
 * between pieces, and several tests rely on that.
 */
#include "hlr/hlr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/entity/layer.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/hlr/hlritems_helpers.h"
#include "tests/support/openings_helpers.h"
#include "tests/support/recordingview_helpers.h"

using tavrel::geometry::CBoundingBox2d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{
using kvtest::PieceRecorder;

// ---- page extents and print camera

TEST(HlrRun, PerspectiveExtentsCarryTheFrustumToTheFarPlane)
{
    // The frustum window is given at the near distance, so perspective scales it by far / near
    // while a parallel view keeps it. With near 2 and far 20 the factor is 10, and the half width
    // 0.4 becomes 4 on the page.
    kvtest::RecordingView view;
    CViewDefinition definition(CPoint3d(0, -50, 0), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
    definition.SetViewport(0, 0, 800, 600);
    definition.SetAdjustedFrustum(true, -0.4, 0.4, -0.3, 0.3);
    view.answers.pViewDefinition = &definition;
    struct Case
    {
        bool bPerspective;
        // The factor is what both the reported scale and each side of the window are expected to
        // be multiplied by.
        double nearDistance, farDistance, factor;
    };
    // The parallel case has the same distances as the first, so its factor of 1 can come from
    // nothing but the projection. The last case gives a factor that is not whole, 2.5 / 1.
    for (const Case c : {Case{true, 2, 20, 10}, Case{false, 2, 20, 1}, Case{true, 1, 2.5, 2.5}})
    {
        definition.SetPerspective(c.bPerspective);
        definition.SetUseForcedNearFar(true, c.nearDistance, c.farDistance);
        CHlr run;
        run.SetView(&view);
        double scale = 0;
        const CBoundingBox2d* pExtents = run.SetViewExtents(&scale);
        // Stops the test here on a refusal, because the lines below dereference the pointer.
        ASSERT_NE(pExtents, nullptr);
        EXPECT_DOUBLE_EQ(scale, c.factor);
        EXPECT_DOUBLE_EQ(pExtents->XRange().GetMin(), -0.4 * c.factor);
        EXPECT_DOUBLE_EQ(pExtents->XRange().GetMax(), 0.4 * c.factor);
        EXPECT_DOUBLE_EQ(pExtents->YRange().GetMin(), -0.3 * c.factor);
        EXPECT_DOUBLE_EQ(pExtents->YRange().GetMax(), 0.3 * c.factor);
        // The result points at the run's own box rather than a copy, so it must not be deleted or
        // used after the run is gone.
        EXPECT_EQ(pExtents, &run.GetPageExtents());
    }
}

// Each run keeps its own page, so a second run set up meanwhile leaves the first one's as it was.
TEST(HlrRun, TwoRunsKeepTheirOwnPageExtents)
{
    kvtest::RecordingView wideView, narrowView;
    CViewDefinition wide(CPoint3d(0, -50, 0), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
    CViewDefinition narrow(CPoint3d(0, -50, 0), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
    // Both cameras are parallel, so the factor is 1 and the page equals the frustum window set
    // below.
    for (CViewDefinition* pDefinition : {&wide, &narrow})
    {
        pDefinition->SetViewport(0, 0, 800, 600);
        pDefinition->SetPerspective(false);
        pDefinition->SetUseForcedNearFar(true, 1, 10);
    }
    wide.SetAdjustedFrustum(true, -4, 4, -3, 3);
    narrow.SetAdjustedFrustum(true, -1, 1, -0.5, 0.5);
    wideView.answers.pViewDefinition = &wide;
    narrowView.answers.pViewDefinition = &narrow;
    CHlr first, second;
    first.SetView(&wideView);
    second.SetView(&narrowView);
    // Both runs are set up before either page is read. If they shared storage, the first would now
    // report the narrow window, 1 instead of 4.
    ASSERT_NE(first.SetViewExtents(nullptr), nullptr);
    ASSERT_NE(second.SetViewExtents(nullptr), nullptr);
    EXPECT_DOUBLE_EQ(first.GetPageExtents().XRange().GetMax(), 4.0);
    EXPECT_DOUBLE_EQ(first.GetPageExtents().YRange().GetMin(), -3.0);
    EXPECT_DOUBLE_EQ(second.GetPageExtents().XRange().GetMax(), 1.0);
    EXPECT_DOUBLE_EQ(second.GetPageExtents().YRange().GetMin(), -0.5);
}

// A refusal is a null pointer or false, and it leaves the caller's scale and the run's page
// untouched.
TEST(HlrRun, DegenerateCamerasAreRefused)
{
    CHlr idle;
    EXPECT_EQ(idle.SetViewExtents(nullptr), nullptr); // no view
    EXPECT_FALSE(idle.SetupPrintCamera());
    EXPECT_TRUE(idle.GetPageExtents().IsEmpty());

    kvtest::RecordingView view;
    CViewDefinition definition(CPoint3d(0, -50, 0), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
    definition.SetViewport(0, 0, 800, 600);
    definition.SetPerspective(true);
    view.answers.pViewDefinition = &definition;
    CHlr run;
    run.SetView(&view);
    // A value no valid scale can have, so that a write on the refused path would show.
    double scale = -1;
    // A near plane at the eye has no far-plane image.
    definition.SetUseForcedNearFar(true, 0.0, 20.0);
    // The factor would be 20 / 0 here.
    EXPECT_EQ(run.SetViewExtents(&scale), nullptr);
    EXPECT_EQ(scale, -1);
    EXPECT_TRUE(run.GetPageExtents().IsEmpty());
    // No far distance: no print plane.
    definition.SetUseForcedNearFar(true, 1.0, 0.0);
    EXPECT_FALSE(run.SetupPrintCamera());
    // A far distance that is not a number.
    definition.SetUseForcedNearFar(true, 1.0, std::nan(""));
    // A NaN fails every ordered comparison, so a check written as "far <= 0" would let it through;
    // both entry points have to turn it away.
    EXPECT_FALSE(run.SetupPrintCamera());
    EXPECT_EQ(run.SetViewExtents(nullptr), nullptr);
}

// The eye is at y = -50 looking along +y, so a far distance of 80 puts the print plane at y = 30.
// That plane becomes z = 0 of the print space, with z growing towards the eye.
TEST(HlrRun, ThePrintPlaneLiesAtTheFarDistance)
{
    kvtest::RecordingView view;
    CViewDefinition definition(CPoint3d(0, -50, 0), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
    definition.SetViewport(0, 0, 800, 600);
    definition.SetUseForcedNearFar(true, 2.0, 80.0);
    view.answers.pViewDefinition = &definition;
    for (bool bPerspective : {true, false})
    {
        definition.SetPerspective(bPerspective);
        CHlr run;
        run.SetView(&view);
        ASSERT_TRUE(run.SetupPrintCamera());
        // The sign tells the projections apart: positive for perspective, negative for parallel.
        // The near z follows from the signed value, giving 78 for perspective and -82 for
        // parallel.
        EXPECT_DOUBLE_EQ(run.GetPerspectiveDistance(), bPerspective ? 80.0 : -80.0);
        EXPECT_DOUBLE_EQ(run.GetNearZ(), run.GetPerspectiveDistance() - 2.0);
        // The far point on the view axis is the origin; the eye is at z = 80; right is +x, up +y.
        const CTransformation& t = run.GetViewTransform();
        EXPECT_TRUE((t * CPoint3d(0, 30, 0)).IsEqual(CPoint3d(0, 0, 0), 1e-9));
        EXPECT_TRUE((t * CPoint3d(0, -50, 0)).IsEqual(CPoint3d(0, 0, 80), 1e-9));
        // World z turns into page y: two units up from the view axis come out as y = 2, and the
        // depth is 0 because the point lies in the print plane.
        EXPECT_TRUE((t * CPoint3d(1, 30, 2)).IsEqual(CPoint3d(1, 2, 0), 1e-9));
    }
}

// ---- entity counts

class HlrModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pModel = new CKorvantaModel;
        m_pHidden = new CLayer;
        m_pHidden->SetHidden(true);
    }
    // The contents are erased first, while the model still exists. The hidden layer goes last
    // because entities in the model may still point to it until then.
    void TearDown() override
    {
        m_pModel->GetRootComponent()->EraseAll();
        delete m_pModel;
        delete m_pHidden;
    }

    CEdge* Edge(CVertex* a, CVertex* b) { return new CEdge(a, b, true); }
    // A face over new vertices, with optional holes, added to the container with its edges.
    CFace* AddFace(CComponent* pContainer, const std::vector<std::vector<CPoint3d>>& loops)
    {
        // Null until the first loop is handled, which is how the outer outline is told from the
        // holes that follow it.
        CFace* pFace = nullptr;
        for (const auto& points : loops)
        {
            std::vector<CVertex*> vertices;
            for (const CPoint3d& p : points)
                vertices.push_back(new CVertex(p));
            // Neighbouring edges share their vertex objects, and the modulo joins the last edge to
            // the first vertex, so the ring is closed.
            std::vector<CEdge*> edges;
            for (size_t i = 0; i < vertices.size(); ++i)
                edges.push_back(Edge(vertices[i], vertices[(i + 1) % vertices.size()]));
            if (pFace == nullptr)
            {
                // The plane comes from the first three points of the outline, so they must not lie
                // on one line, and their order decides which way the face looks.
                pFace = new CFace(static_cast<int>(edges.size()), edges.data(),
                                  CPlane(points[0], points[1], points[2]));
            }
            else
            {
                // A hole is marked as not outer before the face takes it, since the flag is how
                // the loops are told apart.
                auto* pLoop = new CLoop(static_cast<int>(edges.size()), edges.data(), pFace);
                pLoop->SetOuter(false);
                pFace->AddLoop(pLoop);
            }
        }
        std::vector<CEntity*> entities{pFace};
        pContainer->AddEntities(entities);
        return pFace;
    }
    // The edge gets two vertices of its own and no face, which is what makes it count as loose
    // even where it touches other geometry.
    CEdge* AddLooseEdge(CComponent* pContainer, const CPoint3d& a, const CPoint3d& b)
    {
        CEdge* pEdge = Edge(new CVertex(a), new CVertex(b));
        pContainer->AddEntity(pEdge);
        return pEdge;
    }

    // A member rather than a local in SetUp, so it lasts through the test body and TearDown, where
    // the model is still being changed.
    CUndoSuspend m_noUndo;
    CKorvantaModel* m_pModel = nullptr;
    CLayer* m_pHidden = nullptr;
};

// Each visible thing is paired with a hidden one. The hidden face has five edges, so counting it
// would turn up in the face and edge use totals.
TEST_F(HlrModelTest, CountsOnlyVisibleGeometryOncePerPlacement)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    // A square with a hole: two loops, eight edge uses; its edges have faces.
    AddFace(pRoot,
            {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}}});
    AddLooseEdge(pRoot, CPoint3d(9, 9, 0), CPoint3d(9, 9, 5));
    AddLooseEdge(pRoot, CPoint3d(8, 8, 0), CPoint3d(8, 8, 5))->SetLayer(m_pHidden);
    AddFace(pRoot, {{{0, 0, 9}, {4, 0, 9}, {4, 4, 9}, {4, 6, 9}, {0, 4, 9}}})->SetLayer(m_pHidden);

    // A definition with a triangle and a loose edge, placed twice visibly and once on a hidden layer.
    CString name(u"Part");
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
    pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
    AddFace(pDefinition, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    AddLooseEdge(pDefinition, CPoint3d(0, 0, 0), CPoint3d(0, 0, 1));
    // The last placement is on the hidden layer, so the definition should count twice, not three
    // times.
    for (int i = 0; i < 3; ++i)
    {
        CComponentInstance* pInstance = pDefinition->CreateInstance();
        pInstance->SetTransform(CTransformation::Translation(CVector3d(10.0 * i, 0, 0)));
        if (i == 2)
            pInstance->SetLayer(m_pHidden);
        pRoot->AddEntity(pInstance);
    }

    kvtest::RecordingView view;
    CHlr run;
    run.SetView(&view);
    // The array is handed over to the caller, and the unique_ptr releases it with delete[].
    std::unique_ptr<int[]> counts(run.MakeEntityCounts(pRoot));
    // One face in the root and one triangle in each of the two visible placements.
    EXPECT_EQ(counts[0], 3);         // visible faces
    EXPECT_EQ(counts[1], 8 + 3 + 3); // edge uses of their loops
    EXPECT_EQ(counts[2], 8);         // most uses of one face
    EXPECT_EQ(counts[3], 2);         // most loops of one face
    EXPECT_EQ(counts[4], 1 + 2);     // visible edges without faces
    // The instance's layer went on the view's stack and came off again.
    EXPECT_EQ(view.Count("PushLayer"), 2);
    // As many pops as pushes, so the view's layer stack is balanced; the hidden instance adds to
    // neither.
    EXPECT_EQ(view.Count("PopLayer"), 2);

    EXPECT_EQ(run.InitHiderHeader(counts.get()), 1);
    // Built from two loops and eight uses in the largest face: 4 + 8 + 2 = 14. That it equals the
    // edge use count below, 8 + 3 + 3, is chance.
    EXPECT_EQ(run.GetHiderHeader().maxItemVertices, 2 * 2 + 8 + 2);
    EXPECT_EQ(run.GetHiderHeader().itemCount, 3);
    EXPECT_EQ(run.GetHiderHeader().edgeUseCount, 14);
}

// Each glued window adds a loop of four edge uses to the wall, so the largest face grows to 12
// uses in 3 loops although the wall was made with a single outline.
TEST_F(HlrModelTest, OpeningsCutIntoAFaceCountAmongItsLoops)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    CFace* pWall = AddFace(pRoot, {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}});
    kvtest::GlueWindow(pRoot, pWall, 1, 2);
    kvtest::GlueWindow(pRoot, pWall, 5, 3);
    kvtest::RecordingView view;
    CHlr run;
    run.SetView(&view);
    std::unique_ptr<int[]> counts(run.MakeEntityCounts(pRoot));
    EXPECT_EQ(counts[0], 1);         // the wall; the windows have no faces
    EXPECT_EQ(counts[1], 4 + 4 + 4); // its outline and the two openings
    EXPECT_EQ(counts[2], 12);
    EXPECT_EQ(counts[3], 3);
    EXPECT_EQ(counts[4], 8); // the windows' outlines are loose edges of their definitions
}

// ---- routing of visible pieces

class HlrRouting : public HlrModelTest
{
protected:
    // The base set-up must come first, as the tests here build in its model. The page spans 0 to
    // 10 both ways, and the pushed view looks straight down -z from z = 100.
    void SetUp() override
    {
        HlrModelTest::SetUp();
        CBoundingBox2d page;
        page.Add(CPoint2d(0, 0));
        page.Add(CPoint2d(10, 10));
        run.SetPageExtents(page);
        run.SetOutput(&out);
        run.SetView(&view);
        view.PushLocalView(CPoint3d(0, 0, 100), tavrel::geometry::CUnitVector3d(0, 0, -1));
    }
    // Sends one piece as its two ends: true starts it, false completes it, so the calls must come
    // in this order and in pairs. Kind 0 stands for a section piece and 1 for an edge piece.
    void Piece(int kind, CEdge* pEdge, const CPoint3d& a, const CPoint3d& b)
    {
        run.AddPoint(kind, pEdge, a, true);
        run.AddPoint(kind, pEdge, b, false);
    }

    kvtest::RecordingView view;
    CHlr run;
    PieceRecorder out;
};

TEST_F(HlrRouting, PiecesAreCutToThePage)
{
    // Stands in for a model edge. A null edge would draw nothing in wireframe, as a later test
    // shows, and every case here would come out empty.
    CEdge* pMarker = run.GetCaptureMarker();
    struct Case
    {
        CPoint3d a, b;
        bool bShown;
        CPoint3d from, to;
    };
    // The corner case runs along x + y = 1, so it meets the page sides at (0, 1) and (1, 0). The
    // one from (-1, 1) to (1, -1) meets the page in (0, 0) alone, which leaves no length to draw.
    const Case cases[] = {
        {{2, 2, 7}, {8, 3, -1}, true, {2, 2, 0}, {8, 3, 0}},   // inside; z is dropped
        {{-5, 5, 0}, {15, 5, 0}, true, {0, 5, 0}, {10, 5, 0}}, // enters and leaves
        {{-2, 3, 0}, {3, -2, 0}, true, {0, 1, 0}, {1, 0, 0}},  // cuts off a corner
        {{5, 5, 0}, {5, 20, 0}, true, {5, 5, 0}, {5, 10, 0}},  // leaves
        {{-1, 1, 0}, {1, -1, 0}, false, {}, {}},               // touches the corner only
        {{-5, -5, 0}, {-1, 20, 0}, false, {}, {}},             // beyond one side
        {{4, 4, 0}, {4.0001, 4, 0}, false, {}, {}},            // shorter than the tolerance
    };
    for (const Case& c : cases)
    {
        // The recorder is shared by all cases, so it is emptied to make the size check speak of
        // this piece alone.
        out.pieces.clear();
        Piece(1, pMarker, c.a, c.b);
        ASSERT_EQ(out.pieces.size(), c.bShown ? 1u : 0u) << c.a.m_x << ", " << c.a.m_y;
        if (c.bShown)
        {
            EXPECT_TRUE(out.pieces[0].from.IsEqual(c.from, 1e-9));
            EXPECT_TRUE(out.pieces[0].to.IsEqual(c.to, 1e-9));
        }
    }
}

TEST_F(HlrRouting, OnlyFaceGeometryReachingPastThePageCounts)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    CEdge* pLoose = AddLooseEdge(pRoot, CPoint3d(0, 0, 0), CPoint3d(1, 0, 0));
    CFace* pFace = AddFace(pRoot, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    CEdge* pFaceEdge = pFace->GetOuterLoop()->GetFirstEdgeUse()->GetEdge();

    // Three pieces that must not set the flag: a loose edge and a section piece that both run past
    // x = 10, and a face's edge that stays inside.
    Piece(1, pLoose, CPoint3d(5, 5, 0), CPoint3d(15, 5, 0));
    Piece(0, nullptr, CPoint3d(5, 5, 0), CPoint3d(15, 5, 0));
    Piece(1, pFaceEdge, CPoint3d(5, 5, 0), CPoint3d(6, 5, 0));
    EXPECT_FALSE(run.IsClippedAtPage());
    Piece(1, pFaceEdge, CPoint3d(5, 5, 0), CPoint3d(15, 5, 0));
    EXPECT_TRUE(run.IsClippedAtPage());
    // Cleared by hand, since otherwise the check below would pass on the flag left by the piece
    // before.
    run.SetClippedAtPage(false);
    // A piece without an edge counts as face geometry too, even when it lies wholly off the page
    // and nothing of it is drawn.
    Piece(1, nullptr, CPoint3d(-5, 5, 0), CPoint3d(-1, 5, 0));
    EXPECT_TRUE(run.IsClippedAtPage());
}

TEST_F(HlrRouting, WireframeDrawsVisibleEdgesAndProfiles)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    // Two coplanar triangles over a soft diagonal: the diagonal is no profile.
    std::vector<CVertex*> v{new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(4, 0, 0)),
                            new CVertex(CPoint3d(4, 4, 0)), new CVertex(CPoint3d(0, 4, 0))};
    // One edge object used by both triangles, which gives it two faces. Two separate edges on the
    // same points would each have one face and be profiles.
    CEdge* pDiagonal = Edge(v[0], v[2]);
    CEdge* first[] = {Edge(v[0], v[1]), Edge(v[1], v[2]), pDiagonal};
    CEdge* second[] = {pDiagonal, Edge(v[2], v[3]), Edge(v[3], v[0])};
    const CPlane plane(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0), CPoint3d(4, 4, 0));
    std::vector<CEntity*> faces{new CFace(3, first, plane), new CFace(3, second, plane)};
    pRoot->AddEntities(faces);
    pDiagonal->SetSoft(true);
    CEdge* pOuter = first[0]; // one face: a profile
    pOuter->SetSoft(true);
    CEdge* pHidden = AddLooseEdge(pRoot, CPoint3d(0, 0, 1), CPoint3d(1, 0, 1));
    pHidden->SetLayer(m_pHidden);

    // Each of these is dropped for its own reason: soft and not a profile, on a hidden layer, and
    // no edge at all.
    Piece(1, pDiagonal, CPoint3d(1, 1, 0), CPoint3d(3, 3, 0));
    Piece(1, pHidden, CPoint3d(1, 1, 0), CPoint3d(3, 3, 0));
    Piece(1, nullptr, CPoint3d(1, 1, 0), CPoint3d(3, 3, 0));
    EXPECT_TRUE(out.pieces.empty());
    // This edge is soft as well, but it has a single face, and being a profile outweighs being
    // soft.
    Piece(1, pOuter, CPoint3d(1, 1, 0), CPoint3d(3, 1, 0));
    ASSERT_EQ(out.pieces.size(), 1u);
    EXPECT_TRUE(out.pieces[0].bProfile);
    // Without the soft flag the diagonal is drawn, but as an ordinary edge, since its two faces
    // are coplanar.
    pDiagonal->SetSoft(false);
    Piece(1, pDiagonal, CPoint3d(1, 1, 0), CPoint3d(3, 3, 0));
    ASSERT_EQ(out.pieces.size(), 2u);
    EXPECT_FALSE(out.pieces[1].bProfile);
}

TEST_F(HlrRouting, RegionModeMergesPiecesOnTheSameVertices)
{
    // In this mode pieces gather in the run as merged edges or lines, and the recorder stays
    // empty, as checked further down.
    run.SetModes(false, true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    CFace* pFace = AddFace(pRoot, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    CEdge* pEdge = pFace->GetOuterLoop()->GetFirstEdgeUse()->GetEdge();

    // A null edge: hidden, foreground colour.
    Piece(1, nullptr, CPoint3d(1, 1, 0), CPoint3d(3, 1, 0));
    ASSERT_EQ(run.GetHlrEdges().size(), 1u);
    // Kept across the following pieces: merging changes this same object, so the later checks read
    // through it.
    CHlrEdge* pMerged = run.GetHlrEdges()[0];
    EXPECT_TRUE(pMerged->m_bHidden);
    EXPECT_EQ(pMerged->m_pSource, nullptr);
    // The same two points the other way round: the later piece decides visibility; profile sticks.
    pMerged->m_bProfile = true;
    // The ends are swapped and one is off by 0.0002, which still counts as the same vertex, so no
    // second edge appears.
    Piece(1, pEdge, CPoint3d(3, 1, 0), CPoint3d(1.0002, 1, 0));
    ASSERT_EQ(run.GetHlrEdges().size(), 1u);
    EXPECT_FALSE(pMerged->m_bHidden);
    EXPECT_TRUE(pMerged->m_bProfile);
    // A section piece takes the edge over with its marker and cut colour.
    CHlrClipPlane* pPlane = run.PushClipPlane();
    // The red set here is the cut colour that the merged edge is expected to take below.
    pPlane->Set(CPlane(0, 0, 1, 0), nullptr, CColor(255, 0, 0, 255));
    // Makes the section piece arrive hidden. The edge was visible after the piece before, so the
    // change seen below comes from this one.
    run.SetHideSectionLines(true);
    Piece(0, nullptr, CPoint3d(1, 1, 0), CPoint3d(3, 1, 0));
    ASSERT_EQ(run.GetHlrEdges().size(), 1u);
    EXPECT_EQ(pMerged->m_pSource, run.GetSectionMarker());
    EXPECT_EQ(pMerged->m_color.GetRGBA(), CColor(255, 0, 0, 255).GetRGBA());
    EXPECT_TRUE(pMerged->m_bHidden);
    EXPECT_TRUE(out.pieces.empty());

    // An edge whose only face is on a hidden layer goes on top of the regions as a line.
    pFace->SetLayer(m_pHidden);
    // Drawn at a new place, so it could not merge with the existing edge; the unchanged edge count
    // shows it went to the lines instead.
    Piece(1, pEdge, CPoint3d(5, 5, 0), CPoint3d(6, 5, 0));
    ASSERT_EQ(run.GetLines().size(), 1u);
    EXPECT_EQ(run.GetHlrEdges().size(), 1u);
    Piece(1, run.GetCaptureMarker(), CPoint3d(5, 6, 0), CPoint3d(6, 6, 0));
    EXPECT_EQ(run.GetLines().size(), 2u);

    // The page frame: four hidden sides sharing its corners.
    run.AddPageFrame();
    // The merged edge from before stays at index 0, and the frame's four sides follow at 1 to 4.
    EXPECT_EQ(run.GetHlrEdges().size(), 5u);
    EXPECT_EQ(run.GetHlrEdges()[1]->m_pSource, run.GetFrameMarker());
    EXPECT_TRUE(run.GetHlrEdges()[4]->m_bHidden);
    // The fourth side ends where the first one starts, so the frame is a closed ring.
    EXPECT_EQ(run.GetHlrEdges()[1]->GetStart(), run.GetHlrEdges()[4]->GetEnd());
}

} // namespace
