#include "tools/inference/inputpointfinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/unitsoptions.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"
#include "tools/coordinatetool.h"
#include "tools/inference/motionconstraint.h"
#include "tools/toolclasses.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

CString Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The box scene seen from the front, above and close, with a finder for its view.
class InputPointFinderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterToolClasses();
        m_pPrevious = CKorvantaModel::SetActiveModel(scene.m_pModel);
        scene.view.m_pFinder = &finder;
        scene.view.LookAt(CPoint3d(1, -6, 4), CPoint3d(1, 1, 1), CVector3d(0, 0, 1), 35.0);
    }
    void TearDown() override
    {
        scene.view.m_pFinder = nullptr;
        CKorvantaModel::SetActiveModel(m_pPrevious);
    }

    CInputPointPtr FindAt(POINT p, int aperture = 0)
    {
        return finder.FindInputPoint(p, false, nullptr, nullptr, kPickPoint, aperture, false);
    }
    CInputPointPtr FindFrom(const CInputPointPtr& previous, POINT p)
    {
        return finder.FindInputPoint(previous, p, nullptr, nullptr, kPickPoint, false, nullptr, 0, false);
    }
    // How far the point's projection lies from the cursor pixel, in pixels.
    double PixelsFrom(const CPoint3d& point, POINT cursor)
    {
        CPoint3d screen;
        scene.view.ModelToScreen(point, &screen);
        return std::hypot(screen.m_x - cursor.x, screen.m_y - cursor.y);
    }
    // A point along the screen line from a's projection towards b's, pixels away from a's.
    POINT Beside(const CPoint3d& a, const CPoint3d& b, double pixels)
    {
        CPoint3d sa, sb;
        scene.view.ModelToScreen(a, &sa);
        scene.view.ModelToScreen(b, &sb);
        const double length = std::hypot(sb.m_x - sa.m_x, sb.m_y - sa.m_y);
        return POINT{static_cast<int>(std::lround(sa.m_x + (sb.m_x - sa.m_x) * pixels / length)),
                     static_cast<int>(std::lround(sa.m_y + (sb.m_y - sa.m_y) * pixels / length))};
    }
    // A group holding one edge along x, 0.5 long, placed at (-2, 0, 1.5).
    CComponentInstance* AddGroup()
    {
        CUndoSuspend suspend(true);
        const CString name(u"Group");
        CComponentDefinition* pDefinition =
            CComponentDefinition::Create(&name, CComponentDefinition::kGroupComponent);
        scene.m_pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
        pDefinition->AddEntity(
            new CEdge(new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(0.5, 0, 0)), false));
        CComponentInstance* pGroup = pDefinition->CreateInstance();
        scene.m_pModel->GetRootComponent()->AddEntity(pGroup);
        pGroup->SetTransform(CTransformation::Translation(CVector3d(-2, 0, 1.5)));
        return pGroup;
    }

    platform::VirtualClockScope clock;
    kvtest::BoxScene scene;
    CInputPointFinder finder{&scene.view};
    CKorvantaModel* m_pPrevious = nullptr;
};

} // namespace

TEST_F(InputPointFinderTest, SnapsToTheKindOfGeometryUnderTheCursor)
{
    KV_REQUIRE_BOX_SCENE(scene);
    struct Case
    {
        const char* name;
        CPoint3d at;
        int type;
    };
    // Corner and middle of the top front edge, a quarter along it, the middle of the front face.
    const Case cases[] = {
        {"vertex", CPoint3d(0, 0, 2), 2},
        {"midpoint", CPoint3d(1, 0, 2), 4},
        {"on edge", CPoint3d(0.5, 0, 2), 5},
        {"on face", CPoint3d(1, 0, 1), 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const POINT cursor = scene.view.ScreenPoint(c.at);
        const CInputPointPtr found = FindAt(cursor);
        ASSERT_FALSE(found.IsNull());
        EXPECT_EQ(found->GetType(), c.type);
        const CPoint3d p = found->GetPosition();
        EXPECT_LT(PixelsFrom(p, cursor), 1.5);
        if (c.type == 2 || c.type == 4)
        {
            EXPECT_TRUE(p.IsEqual(c.at, g_lengthTolerance)) << p;
        }
        if (c.type == 5)
        {
            EXPECT_TRUE(std::fabs(p.m_y) < g_lengthTolerance && std::fabs(p.m_z - 2) < g_lengthTolerance)
                << p;
        }
        if (c.type == 7)
        {
            EXPECT_NEAR(p.m_y, 0.0, g_lengthTolerance);
            // The face seen along the ray lends its normal.
            EXPECT_TRUE(found->m_normal.IsEqual(CUnitVector3d(0, -1, 0), 1e-9));
        }
        // The search leaves no candidates and no pick volume behind.
        EXPECT_TRUE(finder.GetLines().empty());
        EXPECT_EQ(scene.view.GetGeomFilter(), nullptr);
    }
}

TEST_F(InputPointFinderTest, FromAPreviousPointTheCursorBesideTheBoxFollowsTheRedAxis)
{
    KV_REQUIRE_BOX_SCENE(scene);
    const CInputPointPtr corner = FindAt(scene.view.ScreenPoint(CPoint3d(2, 0, 2)));
    ASSERT_EQ(corner->GetType(), 2);
    // A unit to the right of the box, in empty space.
    const POINT cursor = scene.view.ScreenPoint(CPoint3d(3, 0, 2));
    const CInputPointPtr onAxis = FindFrom(corner, cursor);
    ASSERT_EQ(onAxis->GetType(), 8);
    const CPoint3d p = onAxis->GetPosition();
    EXPECT_NEAR(p.m_y, 0.0, g_lengthTolerance);
    EXPECT_NEAR(p.m_z, 2.0, g_lengthTolerance);
    EXPECT_NEAR(p.m_x, 3.0, 0.05);
    EXPECT_LT(PixelsFrom(p, cursor), 1.5);
    // Along red: the red axis text.
    EXPECT_EQ(onAxis->GetTooltipId(), 21534);
    // Without the previous point the same pixel is only a point on the drawing plane.
    EXPECT_EQ(FindAt(cursor)->GetType(), 1);
}

TEST_F(InputPointFinderTest, PicksThroughTwelvePixelsAndTestsWithTwentyFourUnlessTheCallerSetsAnAperture)
{
    KV_REQUIRE_BOX_SCENE(scene);
    const CPoint3d corner(0, 0, 2);
    struct Case
    {
        const char* name;
        POINT cursor;
        int aperture;
        int type;
        int testAperture;
    };
    const POINT alongEdge = Beside(corner, CPoint3d(2, 0, 2), 9);
    const POINT outside = Beside(corner, CPoint3d(-2, 0, 2), 9);
    const POINT belowEdgeMiddle = Beside(CPoint3d(1.4, 0, 2), CPoint3d(1.4, 0, 0), 4);
    const Case cases[] = {
        // 9 pixels from the corner along its edge: the edge is picked and the corner lies in the test box.
        {"default, along the edge", alongEdge, 0, 2, 24},
        {"5 pixels, along the edge", alongEdge, 5, 5, 5},
        // 9 pixels outside the corner: nothing within the 12-pixel pick box.
        {"default, outside", outside, 0, 1, 24},
        // 4 pixels off the edge: inside the 12-pixel pick box, outside the 5-pixel one.
        {"default, off the edge", belowEdgeMiddle, 0, 5, 24},
        {"5 pixels, off the edge", belowEdgeMiddle, 5, 7, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CInputPointPtr found = FindAt(c.cursor, c.aperture);
        EXPECT_EQ(found->GetType(), c.type);
        EXPECT_EQ(finder.GetPickHelper().GetAperture(), c.testAperture);
    }
}

namespace
{

// Lets everything through and notes the pick mode the helper had while it picked.
class ModeWitness : public IPickFilter
{
public:
    explicit ModeWitness(CPickHelper& helper) : m_helper(helper) {}
    bool AcceptRecord(const CPickRecord*) override
    {
        m_seen.push_back(m_helper.GetPickMethod());
        return true;
    }
    bool AcceptElement(CDrawingElement*) override
    {
        m_seen.push_back(m_helper.GetPickMethod());
        return true;
    }
    CPickHelper& m_helper;
    std::vector<int> m_seen;
};

} // namespace

TEST_F(InputPointFinderTest, TheCallersPickModeIsTheOneTheElementsArePickedWith)
{
    KV_REQUIRE_BOX_SCENE(scene);
    const POINT cursor = scene.view.ScreenPoint(CPoint3d(1, 0, 1));
    for (int mode : {int(kPickPoint), int(kPickCrossing), int(kPickWindow)})
    {
        SCOPED_TRACE(mode);
        ModeWitness witness(finder.GetPickHelper());
        finder.FindInputPoint(cursor, false, nullptr, &witness, mode, 0, false);
        // A point pick sorts its records through the filter; the other modes leave them as found.
        EXPECT_EQ(witness.m_seen.empty(), mode != kPickPoint);
        EXPECT_EQ(std::count(witness.m_seen.begin(), witness.m_seen.end(), mode),
                  static_cast<std::ptrdiff_t>(witness.m_seen.size()));
        // The wider test volume of the same search keeps it.
        EXPECT_EQ(finder.GetPickHelper().GetPickMethod(), mode);
    }
}

TEST_F(InputPointFinderTest, AnEmptyModelGivesAPositionOnTheDrawingPlane)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CKorvantaModel* pEmpty = new CKorvantaModel();
    scene.view.SetModel(pEmpty);
    CKorvantaModel::SetActiveModel(pEmpty);
    // The axes origin lies off the centre pixel: there is nothing under it.
    scene.view.LookAt(CPoint3d(5, -5, 10), CPoint3d(5, 5, 0), CVector3d(0, 0, 1), 35.0);
    CInputPointFinder emptyFinder(&scene.view);
    const POINT centre{kvtest::BoxSceneView::kWidth / 2, kvtest::BoxSceneView::kHeight / 2};
    const CInputPointPtr found =
        emptyFinder.FindInputPoint(centre, false, nullptr, nullptr, kPickPoint, 0, false);
    ASSERT_FALSE(found.IsNull());
    EXPECT_EQ(found->GetType(), 1);
    EXPECT_NEAR(found->GetPosition().m_z, 0.0, g_lengthTolerance);
    EXPECT_LT(PixelsFrom(found->GetPosition(), centre), 1.5);
    EXPECT_TRUE(found->m_normal.IsEqual(CUnitVector3d(0, 0, 1), 1e-9));
    CKorvantaModel::SetActiveModel(scene.m_pModel);
    scene.view.SetModel(scene.m_pModel);
    pEmpty->Release();
}

TEST_F(InputPointFinderTest, APointInsideAGroupCarriesItsPathIconAndContextText)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CComponentInstance* pGroup = AddGroup();
    const CPoint3d end(-1.5, 0, 1.5);
    const POINT cursor = scene.view.ScreenPoint(end);
    const CString vertexText = Text(20022);

    const CInputPointPtr nested = FindAt(cursor);
    ASSERT_EQ(nested->GetType(), 2);
    EXPECT_TRUE(nested->GetPosition().IsEqual(end, g_lengthTolerance)) << nested->GetPosition();
    EXPECT_EQ(nested->m_instancePath.GetDepth(), 2);
    EXPECT_EQ(nested->m_instancePath.GetOutermost(), pGroup);
    EXPECT_EQ(nested->GetEditContext(nullptr), 1);
    EXPECT_EQ(nested->GetContextIcon(0), 8);
    EXPECT_EQ(nested->GetTooltipText().ToUTF8(), (vertexText + u" " + Text(21193)).ToUTF8());

    // Opened for editing: the vertex lies directly in the open context.
    scene.m_pModel->PushEditingPath(pGroup);
    const CInputPointPtr inside = FindAt(cursor);
    EXPECT_EQ(inside->GetEditContext(nullptr), 0);
    EXPECT_EQ(inside->GetContextIcon(0), 0);
    EXPECT_EQ(inside->GetTooltipText().ToUTF8(), vertexText.ToUTF8());
    scene.m_pModel->ClearEditingPath();

    // Another instance open: the vertex lies outside it.
    scene.m_pModel->PushEditingPath(scene.m_pInstance);
    const CInputPointPtr outside = FindAt(cursor);
    EXPECT_EQ(outside->GetEditContext(nullptr), 2);
    EXPECT_EQ(outside->GetTooltipText().ToUTF8(), (vertexText + Text(21188)).ToUTF8());
    scene.m_pModel->ClearEditingPath();
}

TEST_F(InputPointFinderTest, AnEdgeOfARotatedInstanceGivesItsDirectionAsDrawn)
{
    KV_REQUIRE_BOX_SCENE(scene);
    // A quarter turn about z through the instance's corner: its x edges run along y as drawn.
    CUndoSuspend suspend(true);
    scene.m_pInstance->SetTransform(
        CTransformation::Rotation(CPoint3d(-2, 0, 0), CUnitVector3d(0, 0, 1), M_PI / 2) *
        kvtest::BoxScene::InstancePlacement());
    scene.view.LookAt(CPoint3d(-2.25, 0.25, 2.5), CPoint3d(-2.25, 0.25, 0), CVector3d(0, 1, 0), 35.0);
    // The top edge from (-2, 0, 0.5) to (-2, 0.5, 0.5), a quarter along.
    const POINT cursor = scene.view.ScreenPoint(CPoint3d(-2, 0.125, 0.5));
    const CInputPointPtr onEdge = FindAt(cursor);
    ASSERT_EQ(onEdge->GetType(), 5);
    const CPoint3d p = onEdge->GetPosition();
    EXPECT_NEAR(p.m_x, -2.0, g_lengthTolerance);
    EXPECT_NEAR(p.m_z, 0.5, g_lengthTolerance);
    EXPECT_LT(PixelsFrom(p, cursor), 1.5);
    ASSERT_TRUE(onEdge->ProvidesLineDir());
    EXPECT_TRUE(onEdge->GetLineDir().IsParallelTo(CUnitVector3d(0, 1, 0))) << onEdge->GetLineDir().m_x;
    CMotionConstraint* pConstraint = onEdge->CreateMotionConstraint();
    ASSERT_NE(pConstraint, nullptr);
    EXPECT_EQ(pConstraint->GetDegreesOfFreedom(), 1);
    EXPECT_TRUE(pConstraint->IsSatisfied(CPoint3d(-2, 0.4, 0.5)));
    EXPECT_FALSE(pConstraint->IsSatisfied(CPoint3d(-1.6, 0, 0.5)));
    delete pConstraint;
}

TEST_F(InputPointFinderTest, ModelEventsEmptyTheMemory)
{
    KV_REQUIRE_BOX_SCENE(scene);
    const POINT cursor = scene.view.ScreenPoint(CPoint3d(0, 0, 2));
    // Hovered long enough, the vertex is remembered on the next search that still finds it.
    const auto remember = [&]()
    {
        FindAt(cursor);
        clock.clock().advance(0.6);
        FindAt(cursor);
        return finder.GetRememberedPoints().size();
    };
    ASSERT_EQ(remember(), 1u);
    finder.OnEntityErased(scene.m_boxFaces[0]);
    EXPECT_EQ(finder.GetRememberedPoints().size(), 1u);
    CVertex* pVertex = finder.GetRememberedPoints().front()->GetVertex();
    finder.OnEntityErased(pVertex);
    EXPECT_TRUE(finder.GetRememberedPoints().empty());

    ASSERT_EQ(remember(), 1u);
    finder.OnUndoRecordEvent(scene.m_pModel, nullptr, true);
    EXPECT_TRUE(finder.GetRememberedPoints().empty());
    ASSERT_EQ(remember(), 1u);
    finder.OnModelEvent(scene.m_pModel);
    EXPECT_TRUE(finder.GetRememberedPoints().empty());
}

TEST_F(InputPointFinderTest, ToolsHandTheSharedInferenceDistanceToTheFinderOfTheirView)
{
    KV_REQUIRE_BOX_SCENE(scene);
    const double shared = CTool::s_inferenceDistance;
    CCoordinateTool tool;
    tool.SetView(&scene.view);
    EXPECT_EQ(finder.m_inferenceDistance, 0.0);
    tool.SetInferenceDistance(12.5);
    EXPECT_EQ(finder.m_inferenceDistance, 12.5);
    CTool::s_inferenceDistance = 3.0;
    tool.OnActivate();
    EXPECT_EQ(finder.m_inferenceDistance, 3.0);
    CTool::s_inferenceDistance = shared;
}

TEST_F(InputPointFinderTest, UnderALockARememberedVertexOffTheLockComesBackProjectedOntoIt)
{
    KV_REQUIRE_BOX_SCENE(scene);
    const CPoint3d corner(0, 0, 2);
    const POINT at = scene.view.ScreenPoint(corner);
    FindAt(at);
    clock.clock().advance(0.6);
    FindAt(at);
    ASSERT_EQ(finder.GetRememberedPoints().size(), 1u);

    // Locked along red one unit below the corner; the cursor up and left of the corner, where nothing
    // is picked but the remembered corner lies in the test box.
    finder.LockToLine(tavrel::geometry::CRay3d(CPoint3d(0, 0, 1), CUnitVector3d(1, 0, 0)));
    const CInputPointPtr found = FindAt(POINT{at.x - 9, at.y - 9});
    EXPECT_EQ(found->GetType(), 13);
    EXPECT_TRUE(found->GetPosition().IsEqual(CPoint3d(0, 0, 1), g_lengthTolerance)) << found->GetPosition();
    finder.Unlock();
}

TEST_F(InputPointFinderTest, DrawingAxisLinesAreCandidatesOnlyWhenTheCallerAsks)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CUndoSuspend suspend(true);
    scene.m_pModel->GetRenderingOptions()->SetDisplaySketchAxes(true);
    // On the red axis between the box and the holed square.
    const POINT onRed = scene.view.ScreenPoint(CPoint3d(3, 0, 0));
    const CInputPointPtr withAxes =
        finder.FindInputPoint(onRed, false, nullptr, nullptr, kPickPoint, 0, true);
    EXPECT_EQ(withAxes->GetType(), 11);
    EXPECT_NEAR(withAxes->GetPosition().m_y, 0.0, g_lengthTolerance);
    EXPECT_NEAR(withAxes->GetPosition().m_z, 0.0, g_lengthTolerance);
    EXPECT_EQ(withAxes->GetTooltipId(), 20127);
    EXPECT_EQ(FindAt(onRed)->GetType(), 1);
    // The box's corner at the axes origin: the vertex wins over the origin.
    EXPECT_EQ(FindAt(scene.view.ScreenPoint(CPoint3d(0, 0, 0)))->GetType(), 2);
    scene.m_pModel->GetRenderingOptions()->SetDisplaySketchAxes(false);
}

TEST_F(InputPointFinderTest, AnAxisLineInThePlaneOfTheFaceUnderTheCursorGivesAPointOnTheFace)
{
    KV_REQUIRE_BOX_SCENE(scene);
    // Straight down on the top face; the previous point in its middle.
    scene.view.LookAt(CPoint3d(1, 1, 8), CPoint3d(1, 1, 2), CVector3d(0, 1, 0), 35.0);
    const CInputPointPtr previous = CInputPointPosition::Create(CPoint3d(1, 1, 2));
    const POINT cursor = scene.view.ScreenPoint(CPoint3d(1.6, 1, 2));
    const CInputPointPtr found = FindFrom(previous, cursor);
    EXPECT_EQ(found->GetType(), 7);
    EXPECT_NEAR(found->GetPosition().m_y, 1.0, g_lengthTolerance);
    EXPECT_NEAR(found->GetPosition().m_z, 2.0, g_lengthTolerance);
    // Along the line from the previous point the distance snaps to the units' snap length.
    EXPECT_NEAR(found->GetPosition().m_x, 1.6, std::max(CUnitsOptions::GetEffectiveSnapLength(), 0.05));
}

TEST_F(InputPointFinderTest, AnExactPickAnswersOnlyWhatLiesUnderThePixel)
{
    KV_REQUIRE_BOX_SCENE(scene);
    const CInputPointPtr onFace = finder.ExactPick(scene.view.ScreenPoint(CPoint3d(1, 0, 1)));
    ASSERT_FALSE(onFace.IsNull());
    EXPECT_EQ(onFace->GetType(), 7);
    EXPECT_TRUE(finder.ExactPick(kvtest::BoxScene::EmptyCorner()).IsNull());
    // Without memory: nothing was remembered or hovered.
    EXPECT_TRUE(finder.GetRememberedPoints().empty());
}
