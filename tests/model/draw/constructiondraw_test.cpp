/*
 * These tests check how construction lines and points draw, pick, report screen bounds and export,
 * mostly by comparing the recording view's text log with the exact commands expected. The fixture
 * gives the view pointers to its own view definition and options, so an option changed in a test
 * takes effect at the next call. Guides made with Add belong to the root component until the
 * fixture's destructor erases them. The view and the pick helper answer from values or lambdas set
 * by the test, so ClearLog and the order of those settings decide what each check sees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/line3d.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "tests/support/modeltesting.h"
#include "tests/support/recordingview_helpers.h"
#include "viewapi/igeometryexportsink.h"

using namespace kvtest;
using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CLine3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

constexpr CColor kGuide(10, 20, 30, 255);

// A parallel view looking down -z from z = 10 (near 1); the recording view maps points unchanged and a
// pixel is 0.01 model units.
class ConstructionDraw : public CheckedModelTest
{
protected:
    ConstructionDraw()
    {
        vd = CViewDefinition(CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
        vd.SetViewportSize(100, 100);
        vd.SetPerspective(false);
        // The fixed near distance of 1 makes the depth in the end-on line test exact: the eye at z
        // = 10 puts the near plane at z = 9.
        vd.SetUseForcedNearFar(true, 1.0, 100.0);
        // The view keeps addresses of the fixture's members, not copies, so tests can go on
        // changing the options after this.
        view.answers.pViewDefinition = &vd;
        view.answers.pRenderingOptions = &options;
        options.SetConstructionColor(kGuide);
        options.SetBackgroundColor(CColor(250, 250, 250, 255));
        // With colour by layer off, guides take the construction colour, which the expected logs
        // spell out.
        options.SetDisplayColorByLayer(false);
        options.SetHideConstructionGeometry(false);
    }
    ~ConstructionDraw() override
    {
        // The guides are erased first and the component itself last; no test deletes what it got
        // from Add.
        root->EraseAll();
        root->Erase();
    }
    // Creates an entity with any constructor arguments and hands it to the root; the returned
    // pointer is for use only and must not be deleted.
    template <class T, class... Args> T* Add(Args&&... args)
    {
        T* p = new T(std::forward<Args>(args)...);
        root->AddEntity(p);
        return p;
    }

    CComponent* root = new CComponent;
    CViewDefinition vd;
    CRenderingOptions options;
    // Declared after vd and options, whose addresses it holds, so it is destroyed before them.
    RecordingView view;
};

TEST_F(ConstructionDraw, LinesByTheirBoundsWithTheirPatternAndColour)
{
    const CRay3d alongX(CPoint3d(0, 1, 0), CUnitVector3d(1, 0, 0));
    struct Case
    {
        const char* what;
        CLine3d line;
        const char* log;
    };
    // The two flags say whether the line runs on beyond its start and its end. With either set,
    // the guide goes to DrawInfiniteLine, whose boolean is true only when both are; a segment goes
    // to DrawStyledLine. In each case the stipple is switched off last, so the dashes do not leak
    // into what is drawn next.
    const Case cases[] = {
        {"infinite", CLine3d(alongX, true, true),
         "SetColor(rgba(10, 20, 30, 255))\n"
         "DrawInfiniteLine(line(-inf .. inf along 1, 0, 0), 0x0f0f, true, rgba(10, 20, 30, 255), 1)\n"
         "SetLineStipple(0x0000)"},
        {"half-line", CLine3d(alongX, false, true),
         "SetColor(rgba(10, 20, 30, 255))\n"
         "DrawInfiniteLine(line(0, 1, 0 .. inf along 1, 0, 0), 0x0f0f, false, rgba(10, 20, 30, 255), 1)\n"
         "SetLineStipple(0x0000)"},
        {"segment", CLine3d(CPoint3d(0, 1, 0), CPoint3d(2, 1, 0)),
         "SetColor(rgba(10, 20, 30, 255))\n"
         "DrawStyledLine((0, 1, 0), (2, 1, 0), rgba(10, 20, 30, 255), 1, 0x0f0f)\n"
         "SetLineStipple(0x0000)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Lines of earlier cases stay in the root, but only this one is drawn, so they never reach
        // the log.
        auto* pLine = Add<CConstructionLine>(c.line);
        view.ClearLog();
        pLine->Draw(&view);
        EXPECT_EQ(view.Commands(), c.log);
    }

    // A hidden guide shown with hidden geometry: finer dashes, halfway to the background.
    auto* pHidden = Add<CConstructionLine>(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0));
    pHidden->SetHidden(true);
    options.SetDrawHidden(true);
    view.ClearLog();
    pHidden->Draw(&view);
    CColor faded = kGuide;
    // Halfway from (10, 20, 30) to (250, 250, 250) is (130, 135, 140). The pattern changes from
    // 0x0f0f, four bits on and four off, to 0x3333, two on and two off.
    faded.Blend(CColor(250, 250, 250, 255), 0.5);
    EXPECT_EQ(view.Commands({"DrawStyledLine"}),
              "DrawStyledLine((0, 0, 0), (1, 0, 0), " + FormatColor(faded) + ", 1, 0x3333)");
    // A pattern of its own wins.
    pHidden->SetStipple(0x00FF);
    view.ClearLog();
    pHidden->Draw(&view);
    EXPECT_NE(view.Commands({"DrawStyledLine"}).find("0x00ff"), std::string::npos);
}

TEST_F(ConstructionDraw, NothingWhenHiddenAsAGroupSuppressedOrBelowFullDetail)
{
    auto* pLine = Add<CConstructionLine>(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0));
    auto* pPoint = Add<CConstructionPoint>(CPoint3d(1, 1, 0));
    // Selected on purpose: the option that hides all construction geometry must win even over
    // selection.
    pLine->SetSelectedFlag(true);
    options.SetHideConstructionGeometry(true);
    EXPECT_FALSE(pLine->IsVisible(&view));
    options.SetHideConstructionGeometry(false);
    EXPECT_TRUE(pLine->IsVisible(&view));

    view.answers.levelOfDetail = LOD_LOWEST;
    view.ClearLog();
    pLine->Draw(&view);
    pPoint->Draw(&view);
    EXPECT_EQ(view.Commands(), "");
    view.answers.levelOfDetail = LOD_FULL;
    // The line is selected and the point is not, so selection display mode 1 keeps guides out in
    // either state.
    view.SetSelectionDisplayMode(1);
    view.ClearLog();
    pLine->Draw(&view);
    pPoint->Draw(&view);
    EXPECT_EQ(view.Commands(), "");
    view.SetSelectionDisplayMode(0);
    pLine->Draw(&view);
    pPoint->Draw(&view);
    EXPECT_EQ(view.Count("DrawStyledLine"), 1);
    // The point has no anchor, so its two DrawLine calls are just the arms of its cross.
    EXPECT_EQ(view.Count("DrawLine"), 2);
}

TEST_F(ConstructionDraw, SelectedGuidesTakeTheHighlightOrLockedColour)
{
    auto* pLine = Add<CConstructionLine>(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0));
    options.SetHighlightColor(CColor(0, 0, 255, 255));
    options.SetLockedColor(CColor(255, 0, 0, 255));
    EXPECT_EQ(pLine->GetDrawColor(&view), kGuide);
    pLine->SetSelectedFlag(true);
    EXPECT_EQ(pLine->GetDrawColor(&view), CColor(0, 0, 255, 255));
    // The line stays selected, so the locked colour takes precedence over the highlight colour.
    pLine->SetLocked(true);
    EXPECT_EQ(pLine->GetDrawColor(&view), CColor(255, 0, 0, 255));
}

TEST_F(ConstructionDraw, SectionPlanesClipLinesAndHidePoints)
{
    // Declared before the stack, which is given only a raw pointer, so the plane outlives it.
    auto plane = std::make_unique<CSectionPlane>(CPlane(0, 0, 1, 0)); // keeps z above 0
    CActiveSectionPlaneStack stack;
    stack.Push(plane.get(), false);
    view.answers.pSectionPlaneStack = &stack;

    // The line climbs from z = -1 with equal steps in y and z, so it meets the cutting plane z = 0
    // at (0, 1, 0). That becomes the start of the half-line drawn, and the direction stays (0,
    // 0.707107, 0.707107).
    auto* pAcross = Add<CConstructionLine>(CRay3d(CPoint3d(0, 0, -1), CUnitVector3d(0, 1, 1)));
    pAcross->Draw(&view);
    EXPECT_EQ(view.Commands({"DrawInfiniteLine"}),
              "DrawInfiniteLine(line(0, 1, 0 .. inf along 0, 0.707107, 0.707107), 0x0f0f, false, "
              "rgba(10, 20, 30, 255), 1)");

    // Parallel to the cutting plane and one unit below it, so nothing of this line is left after
    // clipping.
    auto* pBelow = Add<CConstructionLine>(CRay3d(CPoint3d(0, 0, -1), CUnitVector3d(1, 0, 0)));
    auto* pPointBelow = Add<CConstructionPoint>(CPoint3d(0, 0, -1));
    view.ClearLog();
    pBelow->Draw(&view);
    pPointBelow->Draw(&view);
    EXPECT_EQ(view.Commands({"DrawInfiniteLine", "DrawStyledLine", "DrawLine"}), "");

    RecordingPickHelper pick(&view);
    pick.answers.isElementVisible = [](CDrawingElement*) { return true; };
    // Answers a hit only for a line with a start, which tells the clipped half-line from an
    // endless one.
    pick.answers.testLine = [](const CLine3d& line) { return line.HasStart() ? 1 : 0; };
    pick.answers.testPoint = [](const CPoint3d&) { return 1; };
    EXPECT_EQ(pAcross->Pick(pick), 1); // the clipped half-line is tested
    // The lambdas return only 0 or 1, so 2 has to come from the section plane test: the guide is
    // cut away entirely and the helper's answer does not count.
    EXPECT_EQ(pBelow->Pick(pick), 2);
    EXPECT_EQ(pPointBelow->Pick(pick), 2);
}

TEST_F(ConstructionDraw, SoftLineSeenEndOnIsAPointJustBeyondTheNearPlane)
{
    auto* pLine = Add<CConstructionLine>(CRay3d(CPoint3d(2, 3, 0), CUnitVector3d(0, 0, 1)));
    pLine->SetSoft(true);
    // The eye is put on the line itself and looks along it, so the whole line falls on one spot of
    // the screen.
    view.PushLocalView(CPoint3d(2, 3, 10), CUnitVector3d(0, 0, -1));
    pLine->Draw(&view);
    // The vertex lies 0.001 beyond the near plane: 10 - 1 - 0.001 = 8.999. Exactly on the plane it
    // could be clipped away.
    EXPECT_EQ(view.Commands({"Begin", "Vertex", "End", "DrawInfiniteLine"}),
              "Begin(GL_POINTS)\nVertex(2, 3, 8.999)\nEnd()");
}

TEST_F(ConstructionDraw, PointsAreThreePixelCrossesWithTheirDashedAnchorSegment)
{
    // The second argument is the anchor, from which the dashed segment runs to the point.
    auto* pPoint = Add<CConstructionPoint>(CPoint3d(1, 2, 0), CPoint3d(0, 0, 0));
    pPoint->Draw(&view);
    // The stipple is off again before the cross is drawn, so its arms are solid. Three pixels of
    // 0.01 units are 0.03 each way, so the arm along x runs from 0.97 to 1.03. The line width goes
    // back to 1 at the end.
    EXPECT_EQ(view.Commands(),
              "SetColor(rgba(10, 20, 30, 255))\n"
              "SetLineStipple(0x0f0f)\nDrawLine((0, 0, 0), (1, 2, 0))\nSetLineStipple(0x0000)\n"
              "SetLineWidth(2)\nDrawLine((0.97, 2, 0), (1.03, 2, 0))\nDrawLine((1, 1.97, 0), (1, 2.03, 0))\n"
              "SetLineWidth(1)");
    view.ClearLog();
    // With true, the marker leaves colour, stipple and line width alone, so a caller can draw it
    // in a state it has already set.
    pPoint->DrawMarker(&view, true);
    EXPECT_EQ(view.Commands({"SetColor", "SetLineStipple", "SetLineWidth"}), "");
}

TEST_F(ConstructionDraw, PickTestsAndDepths)
{
    auto* pLine = Add<CConstructionLine>(CRay3d(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0)));
    auto* pPoint = Add<CConstructionPoint>(CPoint3d(3, 0, 0));
    auto* pAnchored = Add<CConstructionPoint>(CPoint3d(3, 0, 0), CPoint3d(3, 3, 0));
    RecordingPickHelper pick(&view);
    pick.answers.isElementVisible = [](CDrawingElement*) { return true; };
    pick.answers.testLine = [](const CLine3d&) { return 1; };
    pick.answers.testPoint = [](const CPoint3d&) { return 1; };
    // Accepts the segment only from anchor (3, 3, 0) to point (3, 0, 0), in that order.
    pick.answers.testSegment = [](const CPoint3d& a, const CPoint3d& b)
    { return a.IsEqual(CPoint3d(3, 3, 0), 1e-12) && b.IsEqual(CPoint3d(3, 0, 0), 1e-12) ? 1 : 0; };
    EXPECT_EQ(pLine->Pick(pick), 1);
    EXPECT_EQ(pPoint->Pick(pick), 1);
    EXPECT_EQ(pAnchored->Pick(pick), 1);
    // Visibility comes first: the geometric tests would still answer 1, but an element that is not
    // visible gives 0.
    pick.answers.isElementVisible = [](CDrawingElement*) { return false; };
    EXPECT_EQ(pLine->Pick(pick), 0);
    EXPECT_EQ(pPoint->Pick(pick), 0);

    pick.answers.worldRay = CRay3d(CPoint3d(2, 0, 10), CUnitVector3d(0, 0, -1));
    double dNear = 0, dFar = 0;
    ASSERT_TRUE(pLine->GetPickDepth(pick, dNear, dFar));
    // The ray goes straight down at x = 2 and crosses the line at (2, 0, 0), 10 units from its
    // start.
    EXPECT_DOUBLE_EQ(dNear, 10.0);
    ASSERT_TRUE(pPoint->GetPickDepth(pick, dNear, dFar));
    // A point's depth is its straight distance from the ray's start, not its distance along the
    // ray: from (2, 0, 10) to (3, 0, 0) is the root of 1 + 100, where the projection would give
    // 10.
    EXPECT_DOUBLE_EQ(dFar, std::sqrt(101.0));
    // This ray runs parallel to the line, 5 units beside it, so there is no crossing to measure
    // and the call returns false.
    pick.answers.worldRay = CRay3d(CPoint3d(0, 5, 0), CUnitVector3d(1, 0, 0));
    EXPECT_FALSE(pLine->GetPickDepth(pick, dNear, dFar));
}

TEST_F(ConstructionDraw, ScreenBoundsOfLinesAndPoints)
{
    CBoundingBox3d box;
    // An endless line adds only its origin, since its full extent would make the box useless.
    Add<CConstructionLine>(CRay3d(CPoint3d(4, 5, 0), CUnitVector3d(1, 0, 0)))->AddScreenBounds(&view, box);
    EXPECT_TRUE(box.GetMin().IsEqual(CPoint3d(4, 5, 0), 1e-12));
    EXPECT_TRUE(box.GetMax().IsEqual(CPoint3d(4, 5, 0), 1e-12));
    // The same box is passed on, so bounds accumulate: the segment widens it to (-1, 0, 0) and (6,
    // 7, 0), which still holds (4, 5, 0) from before.
    Add<CConstructionLine>(CPoint3d(-1, 0, 0), CPoint3d(6, 7, 0))->AddScreenBounds(&view, box);
    EXPECT_TRUE(box.GetMin().IsEqual(CPoint3d(-1, 0, 0), 1e-12));
    EXPECT_TRUE(box.GetMax().IsEqual(CPoint3d(6, 7, 0), 1e-12));

    // Points go through the view definition: the origin lands in the middle of the 100 x 100 window.
    CBoundingBox3d points;
    Add<CConstructionPoint>(CPoint3d(0, 0, 0))->AddScreenBounds(&view, points);
    ASSERT_FALSE(points.IsEmpty());
    EXPECT_NEAR(points.GetMin().m_x, 50.0, 1e-9);
    EXPECT_NEAR(points.GetMin().m_y, 50.0, 1e-9);
}

// Records the construction geometry an exporter would be handed.
class GuideSink : public IGeometryExportSink
{
public:
    bool WantsFaces() override { return true; }
    void AddFaceMesh(std::vector<CPoint3d>&, int, std::vector<short>&, CColor*, CLayer*) override {}
    CMaterial* GetInheritedMaterial() override { return nullptr; }
    CColor GetColorOverride() override { return CColor(); }
    // Differs from kGuide on purpose, so the log shows that exported guides take the sink's
    // default colour and not the drawing colour.
    CColor GetDefaultColor() override { return CColor(7, 7, 7, 255); }
    bool WantsConstructionGeometry() override { return bWants; }
    bool AddConstructionLine(const CLine3d& line, CColor* pColor, CLayer*) override
    {
        // The colour is read through the pointer unchecked, so this sink relies on being given
        // one.
        log.push_back("Line((" + FormatPoint(line.GetOrigin()) + ")) " + FormatColor(*pColor));
        return bAnswer;
    }
    bool AddConstructionPoint(const CPoint3d& point, CColor* pColor, CLayer*) override
    {
        log.push_back("Point((" + FormatPoint(point) + ")) " + FormatColor(*pColor));
        return bAnswer;
    }
    bool bWants = true;
    bool bAnswer = true;
    std::vector<std::string> log;
};

TEST_F(ConstructionDraw, ExportHandsOverLinesAndPointsWithTheirColour)
{
    auto* pLine = Add<CConstructionLine>(CRay3d(CPoint3d(1, 2, 3), CUnitVector3d(1, 0, 0)));
    auto* pPoint = Add<CConstructionPoint>(CPoint3d(4, 5, 6));
    GuideSink sink;
    // A sink that takes no guides lets the walk go on.
    sink.bWants = false;
    EXPECT_TRUE(pLine->ExportGeometry(sink));
    EXPECT_TRUE(pPoint->ExportGeometry(sink));
    EXPECT_TRUE(sink.log.empty());

    sink.bWants = true;
    EXPECT_TRUE(pLine->ExportGeometry(sink));
    sink.bAnswer = false;
    // The point is handed over before the sink's false is passed back, which is why the log below
    // holds it as well as the line.
    EXPECT_FALSE(pPoint->ExportGeometry(sink));
    EXPECT_EQ(sink.log, (std::vector<std::string>{"Line((1, 2, 3)) rgba(7, 7, 7, 255)",
                                                  "Point((4, 5, 6)) rgba(7, 7, 7, 255)"}));
}

} // namespace

// A view with no options of its own is drawn with the defaults, made as a scratch value: recording on,
// with no operation open, nothing reports an edit outside an operation.
TEST_F(ConstructionDraw, AViewWithoutOptionsTakesTheDefaultsWithoutAnEdit)
{
    auto* pLine = Add<CConstructionLine>(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0));
    // Takes away the options the fixture set, so the colour lookup has to fall back on defaults.
    view.answers.pRenderingOptions = nullptr;
    const CColor defaultGuide = CRenderingOptions().GetConstructionColor();
    // Failed assertions are only counted, so the check compares the total before and after instead
    // of expecting zero.
    const int before = AfxFailedAssertionCount();
    g_bUndoRecording = true;
    const CColor plain = pLine->GetDrawColor(&view);
    // Recording is off while the flag is set, because that is a real edit and no operation is
    // open; only the two colour lookups run with recording on.
    g_bUndoRecording = false;
    pLine->SetSelectedFlag(true);
    g_bUndoRecording = true;
    const CColor selected = pLine->GetDrawColor(&view);
    g_bUndoRecording = false;
    EXPECT_EQ(AfxFailedAssertionCount(), before);
    EXPECT_EQ(plain, defaultGuide);
    EXPECT_EQ(selected, CRenderingOptions().GetHighlightColor());
}
