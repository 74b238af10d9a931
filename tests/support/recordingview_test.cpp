/*
 * Drives the recording view and pick helper much as entities would, mostly through interface
 * pointers, and compares the text log, the remembered state and the answered values with expected
 * ones. Each test builds its own view, so no log, stack or answer carries over between tests, but
 * within a test they do accumulate and later checks depend on earlier pushes. The pick helper has
 * no stacks of its own for placements and filters: what it is given lands in the view under it,
 * which is why the last test checks depths on the view.
 */
#include "tests/support/recordingview_helpers.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "geometry/geomfilter.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CGeomFilterInsideVolume;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// The box -1..1 on every axis as six outward planes.
CGeomFilterInsideVolume* UnitCube()
{
    // A point is inside where a*x + b*y + c*z + d is not positive for all six planes: the first
    // gives 0.5 - 1 = -0.5 at x 0.5, but 1.25 - 1 = 0.25 at x 1.25. The order matters, because
    // GetVolumePlaneDistance addresses planes by index and index 0 is expected to be x = 1. The
    // result is a raw new; callers pass it straight to PushGeomFilter, and the view stores its
    // filters in unique_ptr.
    return new CGeomFilterInsideVolume(CPlane(1, 0, 0, -1), CPlane(-1, 0, 0, -1), CPlane(0, 1, 0, -1),
                                       CPlane(0, -1, 0, -1), CPlane(0, 0, 1, -1), CPlane(0, 0, -1, -1));
}

// Absolute tolerance on each axis, for points that went through composed or inverted
// transformations and may carry rounding error.
bool Near(const CPoint3d& a, const CPoint3d& b)
{
    return std::fabs(a.m_x - b.m_x) < 1e-9 && std::fabs(a.m_y - b.m_y) < 1e-9 &&
           std::fabs(a.m_z - b.m_z) < 1e-9;
}

} // namespace

TEST(RecordingViewTest, RecordsCallsInOrderWithTheirArguments)
{
    kvtest::RecordingView view;
    // Stands in for a layer. Just its address is used, as a key for the name and as the logged
    // pointer, so it must not be dereferenced as a CLayer.
    int layer = 0;
    view.Name(&layer, "walls");
    // The drawing interface is what entities hold.
    IModelView* pView = &view;
    pView->PushLayer(reinterpret_cast<CLayer*>(&layer));
    pView->SetColor(CColor(255, 0, 0, 255));
    pView->SetLineStipple(0x3333);
    pView->Begin(GL_LINES);
    pView->Vertex(CPoint3d(0, 0, 0));
    // The overload taking three doubles logs in the same form as the point overload, so
    // Count("Vertex") below finds both.
    pView->Vertex(1.5, -2, 0);
    pView->End();
    EXPECT_EQ(pView->GetLineStipple(), 0x3333);
    pView->DrawStyledLine(CPoint3d(0, 0, 0), CPoint3d(0, 0, 1), CColor(0, 0, 255, 255), 2.0, 0);
    pView->PopLayer();

    // GetLineStipple was called between End and DrawStyledLine but is absent here, since Commands
    // leaves queries out.
    EXPECT_EQ(view.Commands(), "PushLayer(walls)\n"
                               "SetColor(rgba(255, 0, 0, 255))\n"
                               "SetLineStipple(0x3333)\n"
                               "Begin(GL_LINES)\n"
                               "Vertex(0, 0, 0)\n"
                               "Vertex(1.5, -2, 0)\n"
                               "End()\n"
                               "DrawStyledLine((0, 0, 0), (0, 0, 1), rgba(0, 0, 255, 255), 2, 0x0000)\n"
                               "PopLayer()");
    // Queries are in the full log, at their place; a filter picks operations out.
    EXPECT_EQ(view.Log({"GetLineStipple", "End"}), "End()\nGetLineStipple()");
    EXPECT_EQ(view.Count("Vertex"), 2);
    ASSERT_EQ(view.log.CallsOf("PushLayer").size(), 1u);
    // The text shows the name "walls", while the pointers list keeps the real address, so identity
    // can be checked without relying on names.
    EXPECT_EQ(view.log.CallsOf("PushLayer")[0].pointers, std::vector<const void*>{&layer});
}

TEST(RecordingViewTest, DrawingStateIsWhatARealViewRemembers)
{
    kvtest::RecordingView view;
    IModelView* pView = &view;
    // An empty colour changes nothing; the double form converts.
    pView->SetColor(CColor(10, 20, 30, 255));
    pView->SetColor(CColor());
    EXPECT_EQ(pView->GetColor(), CColor(10, 20, 30, 255));
    // Components are converted by truncation, not rounding: 0.5 * 255 = 127.5 becomes 127.
    pView->SetColor(1.0, 0.5, 0.0, 1.0);
    EXPECT_EQ(pView->GetColor(), CColor(255, 127, 0, 255));

    // Widths are scaled and at least one pixel; item-buffer drawing draws everything one pixel wide.
    struct Case
    {
        double width, scale;
        int drawMode;
        double expected;
    };
    // Worked through: 0.5 * 1 = 0.5 is raised to 1, 2 * 3 gives 6, and 4 becomes 1 because of the
    // draw mode alone. The last case also leaves the scale at 1 for the checks after the loop.
    for (const Case& c : {Case{0.5, 1.0, kDrawNormal, 1.0}, Case{2.0, 3.0, kDrawNormal, 6.0},
                          Case{4.0, 1.0, kDrawItemBuffer, 1.0}})
    {
        pView->SetLineWidthScale(c.scale);
        view.answers.drawMode = c.drawMode;
        pView->SetLineWidth(c.width);
        EXPECT_EQ(pView->GetLineWidth(), c.expected) << c.width << " x " << c.scale;
    }
    // With the item-buffer mode still set, widths would read as 1 anyway and the width check after
    // ResetDrawState would prove nothing.
    view.answers.drawMode = kDrawNormal;

    pView->SetLighting(true);
    pView->SetLineStipple(0x0F0F);
    // Left open on purpose, with no End, so that the reset has a primitive to close; -1 means none
    // is open.
    pView->Begin(GL_POINTS);
    pView->ResetDrawState();
    EXPECT_EQ(view.state.openPrimitive, -1);
    EXPECT_EQ(pView->GetLineWidth(), 1.0);
    EXPECT_FALSE(pView->IsLineStippled());
    EXPECT_FALSE(view.state.bLighting);
    EXPECT_EQ(pView->GetColor(), CColor(0, 0, 0, 255));

    // Stacks: the top answers, an empty stack answers null or the normal mode.
    int material = 0;
    pView->PushMaterial(reinterpret_cast<CMaterial*>(&material));
    EXPECT_EQ(pView->GetGLMaterial(), reinterpret_cast<CMaterial*>(&material));
    pView->PopMaterial();
    EXPECT_EQ(pView->GetGLMaterial(), nullptr);
    EXPECT_EQ(pView->GetComponentColorMode(), kCCNormal);
    pView->PushComponentColorMode(kCCInactive);
    EXPECT_TRUE(pView->IsComponentColorModeOn());
    EXPECT_TRUE(pView->IsComponentFaded());
    pView->PopComponentColorMode();
    EXPECT_FALSE(pView->IsComponentColorModeOn());
}

TEST(RecordingViewTest, LevelOfDetailRequirementsNest)
{
    kvtest::RecordingView view;
    view.answers.levelOfDetail = LOD_LOWEST;
    IModelView* pView = &view;
    EXPECT_FALSE(pView->IsFullDetail());
    // The return value is the union of the pushed requirements, without the view's own LOD_LOWEST;
    // GetLevelOfDetail is what adds that.
    EXPECT_EQ(pView->PushRequiredLevelOfDetail(LOD_TEXT), static_cast<unsigned>(LOD_TEXT));
    EXPECT_EQ(pView->PushRequiredLevelOfDetail(LOD_FOG), LOD_TEXT | LOD_FOG);
    EXPECT_EQ(pView->GetLevelOfDetail(), LOD_LOWEST | LOD_TEXT | LOD_FOG);
    // A pop returns the entry it removes, not what remains: first TEXT | FOG, then TEXT, then 0
    // from the empty stack.
    EXPECT_EQ(pView->PopRequiredLevelOfDetail(), LOD_TEXT | LOD_FOG);
    EXPECT_EQ(pView->PopRequiredLevelOfDetail(), LOD_TEXT);
    EXPECT_EQ(pView->PopRequiredLevelOfDetail(), 0u);
    pView->PushRequiredLevelOfDetail(LOD_FULL);
    EXPECT_TRUE(pView->IsFullDetail());
    pView->PopRequiredLevelOfDetail();

    // Identities are handed out only while the counter runs.
    EXPECT_EQ(pView->GetNextItemBufferColor().GetRGBA(), 0u);
    // The counter's current value is handed out before it advances, with alpha set to 255: 128 is
    // 0x80, giving 0xFF000080, then 0xFF000081.
    view.answers.nextItemColor = 128;
    EXPECT_EQ(pView->GetNextItemBufferColor().GetRGBA(), 0xFF000080u);
    EXPECT_EQ(pView->GetNextItemBufferColor().GetRGBA(), 0xFF000081u);
}

TEST(RecordingViewTest, NestedPlacementsAnswerLikeADrawingBase)
{
    kvtest::RecordingView view;
    IDrawingBase* pBase = &view;
    EXPECT_FALSE(pBase->IsTransformActive());
    EXPECT_EQ(pBase->GetTransformation(), CTransformation());
    // Eye and filter are given in world coordinates while no placement is active; the checks below
    // expect both to follow into the local coordinates of the nested placements.
    pBase->PushLocalView(CPoint3d(0, 0, 10), CUnitVector3d(0, 0, -1));
    pBase->PushGeomFilter(UnitCube());

    const CTransformation a = CTransformation::Translation(CVector3d(5, 0, 0));
    const CTransformation b = CTransformation::Scaling(2.0);
    pBase->PushTransform(a, false);
    pBase->PushTransform(b, false);
    EXPECT_EQ(view.TransformDepth(), 2);
    // The inner placement applies first: (1, 2, 3) is scaled to (2, 4, 6), then moved to (7, 4,
    // 6). Swapping the factors would give (12, 4, 6).
    EXPECT_EQ(pBase->GetTransformation(), a * b);
    EXPECT_TRUE(Near(pBase->GetInverseTransformation() * (a * b * CPoint3d(1, 2, 3)), CPoint3d(1, 2, 3)));
    // The eye in local coordinates: (0, 0, 10) moved by -5 in x, then halved.
    EXPECT_TRUE(Near(pBase->GetLocalEyePoint(), CPoint3d(-2.5, 0, 5)));
    const CUnitVector3d direction = pBase->GetLocalViewDirection();
    // Halving would shorten the direction to (0, 0, -0.5); it has to come back at unit length.
    EXPECT_NEAR(direction.Z(), -1.0, 1e-12);
    // The cube seen from inside the placement: world x -1..1 is local x -3..-2.
    ASSERT_NE(pBase->GetGeomFilter(), nullptr);
    // Local x -2.5 is world 2 * -2.5 + 5 = 0, inside the cube; local 0 is world 5, outside.
    EXPECT_TRUE(pBase->GetGeomFilter()->TestPoint(CPoint3d(-2.5, 0, 0)));
    EXPECT_FALSE(pBase->GetGeomFilter()->TestPoint(CPoint3d(0, 0, 0)));

    pBase->PopTransform(false);
    pBase->PopTransform(false);
    EXPECT_FALSE(pBase->IsTransformActive());
    // Popping the placements must leave just the filter pushed before them, so the local origin is
    // the world origin again and is accepted below.
    EXPECT_EQ(view.FilterDepth(), 1);
    EXPECT_TRUE(pBase->GetGeomFilter()->TestPoint(CPoint3d(0, 0, 0)));

    // A filter pushed onto one in force passes only what both accept; a null one suspends filtering.
    pBase->PushGeomFilter(new CGeomFilterInsideVolume(CPlane(1, 0, 0, 0), CPlane(-1, 0, 0, -10),
                                                      CPlane(0, 1, 0, -10), CPlane(0, -1, 0, -10),
                                                      CPlane(0, 0, 1, -10), CPlane(0, 0, -1, -10)));
    // The new volume spans x -10..0. The cube alone would accept 0.5, so the rejection comes from
    // the new filter; -0.5 lies in both.
    EXPECT_FALSE(pBase->GetGeomFilter()->TestPoint(CPoint3d(0.5, 0, 0)));
    EXPECT_TRUE(pBase->GetGeomFilter()->TestPoint(CPoint3d(-0.5, 0, 0)));
    pBase->PushGeomFilter(nullptr);
    EXPECT_EQ(pBase->GetGeomFilter(), nullptr);
    pBase->ClearGeomFilters();
    EXPECT_EQ(view.FilterDepth(), 0);
    // A pop too many is harmless.
    pBase->PopTransform(false);
    EXPECT_EQ(view.TransformDepth(), 0);
}

TEST(RecordingViewTest, ModelToScreenMapsThroughThePlacement)
{
    kvtest::RecordingView view;
    view.answers.project = [](const CPoint3d& world, CPoint3d* screen)
    {
        *screen = CPoint3d(400 + 10 * world.m_x, 300 - 10 * world.m_y, 0.5);
        return world.m_z < 100;
    };
    view.answers.modelPerPixel = 0.25;
    view.PushTransform(CTransformation::Translation(CVector3d(1, 1, 0)), false);
    CPoint3d screen;
    ASSERT_TRUE(view.ModelToScreen(CPoint3d(0, 0, 0), &screen));
    // The local origin is world (1, 1, 0), hence 400 + 10 and 300 - 10.
    EXPECT_TRUE(Near(screen, CPoint3d(410, 290, 0.5)));
    EXPECT_FALSE(view.ModelToScreen(CPoint3d(0, 0, 200), &screen));
    CPoint3d model;
    // No unproject is set, so the default identity takes (3, 4, 0) as a world point, and the
    // inverse placement moves it to (2, 3, 0).
    ASSERT_TRUE(view.ScreenToModel(CPoint3d(3, 4, 0), &model));
    EXPECT_TRUE(Near(model, CPoint3d(2, 3, 0)));
    // 4 pixels * 0.25 * the default pixel scale of 1.
    EXPECT_EQ(view.PixelsToModel(4, CPoint3d()), 1.0);
    EXPECT_EQ(view.PixelsToModel(0, CPoint3d()), 0.0);
    view.PopTransform(false);
}

TEST(RecordingPickHelperTest, TestsThroughTheViewsFilterAndRecordsPaths)
{
    kvtest::RecordingView view;
    // The helper keeps a plain pointer to the view, so the view is declared first and outlives it.
    kvtest::RecordingPickHelper pick(&view);
    IPickHelper* pPick = &pick;
    EXPECT_EQ(pPick->GetView(), &view);
    EXPECT_FALSE(pPick->IsRectanglePick());
    // No filter: nothing is hit.
    EXPECT_EQ(pPick->TestPoint(CPoint3d(0, 0, 0)), 0);

    pPick->PushGeomFilter(UnitCube());
    EXPECT_EQ(view.FilterDepth(), 1);
    struct Case
    {
        CPoint3d p1, p2;
        int expected;
    };
    // With this filter a segment counts as hit when it lies wholly inside: the second one starts
    // at the centre but leaves through x = 1, and gives 0.
    for (const Case& c :
         {Case{{0, 0, 0}, {0.5, 0.5, 0}, 1}, Case{{0, 0, 0}, {3, 0, 0}, 0}, Case{{5, 5, 5}, {6, 6, 6}, 0}})
    {
        EXPECT_EQ(pPick->TestSegment(c.p1, c.p2), c.expected) << kvtest::FormatPoint(c.p2);
    }
    CBoundingBox3d box;
    box.Add(CPoint3d(-0.5, -0.5, -0.5));
    box.Add(CPoint3d(0.5, 0.5, 0.5));
    EXPECT_EQ(pPick->TestBoundingBox(box), 1);
    // Distances are positive on the inner side: from x 0.25 to the plane x = 1 is 0.75.
    EXPECT_NEAR(pPick->GetVolumePlaneDistance(CPoint3d(0.25, 0, 0), 0), 0.75, 1e-12);

    // Placements go to the view, and the pick ray follows into local coordinates.
    pick.answers.worldRay = tavrel::geometry::CRay3d(CPoint3d(0, 0, 10), CUnitVector3d(0, 0, -1));
    pPick->PushTransform(CTransformation::Translation(CVector3d(0.5, 0, 0)), false);
    EXPECT_EQ(view.TransformDepth(), 1);
    EXPECT_TRUE(Near(pPick->GetLocalPickRay().GetOrigin(), CPoint3d(-0.5, 0, 10)));
    EXPECT_EQ(pPick->TestPoint(CPoint3d(0.75, 0, 0)), 0); // world x 1.25
    EXPECT_EQ(pPick->TestPoint(CPoint3d(0.25, 0, 0)), 1);

    int instance = 0;
    int edge = 0;
    // The helper has its own log, so names given to the view would not appear in it.
    pick.Name(&instance, "instance");
    pick.Name(&edge, "edge");
    auto* pInstance = reinterpret_cast<CDrawingElement*>(&instance);
    auto* pEdge = reinterpret_cast<CDrawingElement*>(&edge);
    pPick->PushPickedElement(pInstance);
    pPick->SetRecordPart(2);
    // The last argument asks for the record part. The part stays 2 for the second record too, but
    // that one passes false and so stores 0.
    pPick->AddPickRecord(pEdge, false, true);
    pPick->AddPickRecord(pEdge, true, false);
    pPick->PopPickedElement();
    pPick->PopTransform(false);
    EXPECT_EQ(view.TransformDepth(), 0);

    ASSERT_EQ(pick.records.size(), 2u);
    // The record holds its own copy of the path, so the container is still in it after
    // PopPickedElement.
    EXPECT_EQ(pick.records[0].path, (std::vector<CDrawingElement*>{pInstance, pEdge}));
    EXPECT_EQ(pick.records[0].part, 2);
    EXPECT_EQ(pick.records[1].part, 0);
    EXPECT_TRUE(pick.records[1].bIgnoreDepthRange);
    EXPECT_EQ(pick.Commands({"PushPickedElement", "AddPickRecord", "PopPickedElement"}),
              "PushPickedElement(instance)\n"
              "AddPickRecord(edge, false, true)\n"
              "AddPickRecord(edge, true, false)\n"
              "PopPickedElement()");

    // A test answer overrides the filter: here a section plane cuts everything away.
    pick.answers.testPoint = [](const CPoint3d&) { return 2; };
    // The cube is still in force and would answer 1 at the origin, so 2 can only come from the
    // override.
    EXPECT_EQ(pPick->TestPoint(CPoint3d(0, 0, 0)), 2);
}
