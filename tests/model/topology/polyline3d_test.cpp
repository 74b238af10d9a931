#include "model/topology/polyline3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/messagelog.h"
#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/ray3d.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entityset.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "tests/support/archivetesting.h"
#include "tests/support/merge_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/recordingview_helpers.h"
#include "viewapi/igeometryexportsink.h"

using namespace tavrel::geometry;
using kvtest::Append;
using kvtest::Bytes;
using kvtest::LittleEndian;

namespace
{

class Polyline3d : public TopologyTest
{
public:
    CPolyline3d* Line(const std::vector<CPoint3d>& points)
    {
        auto* pLine = new CPolyline3d;
        for (const CPoint3d& p : points)
            pLine->AddPoint(p);
        return static_cast<CPolyline3d*>(Root()->AddEntity(pLine));
    }
};

// The drawing-element part alone, as the same writer stores it for this file version.
Bytes DrawingElementPart(CDrawingElement& element)
{
    return kvtest::Store([&](CArchive& ar) { element.CDrawingElement::Serialize(ar); });
}

} // namespace

TEST_F(Polyline3d, PointsAreEditedOneAtATime)
{
    CPolyline3d line;
    line.SetLastPoint(CPoint3d(1, 1, 1));
    EXPECT_EQ(line.CountPoints(), 1);
    line.AddPoint(CPoint3d(2, 2, 2));
    line.SetLastPoint(CPoint3d(3, 3, 3));
    ASSERT_EQ(line.CountPoints(), 2);
    EXPECT_EQ(line.GetPoints()[0], CPoint3d(1, 1, 1));
    EXPECT_EQ(line.GetPoints()[1], CPoint3d(3, 3, 3));
    EXPECT_EQ(line.GetEntityType(), 27);
    EXPECT_TRUE(line.CanExplode());

    line.Transform(CTransformation::Translation(CVector3d(0, 0, 1)));
    EXPECT_EQ(line.GetPoints()[1], CPoint3d(3, 3, 4));
    CBoundingBox3d box;
    line.AddBounds(box);
    EXPECT_EQ(box.GetMin(), CPoint3d(1, 1, 2));
    EXPECT_EQ(box.GetMax(), CPoint3d(3, 3, 4));
    line.ClearPoints();
    EXPECT_EQ(line.CountPoints(), 0);
}

TEST_F(Polyline3d, StoredFormIsACountAndThePointsInEveryVersion)
{
    CPolyline3d* pLine = Line({{1, 2, 3}, {-4.5, 0, 1e10}, {0.25, -0.125, 7}});
    for (int version : {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
    {
        CVersionInfo::SetFileVersion(version);
        const Bytes bytes = kvtest::Store([&](CArchive& ar) { pLine->Serialize(ar); });
        // Built from the record layout: the drawing-element part, a 32-bit count, 24 bytes a point.
        Bytes expected = DrawingElementPart(*pLine);
        Append(expected, LittleEndian<uint32_t>(3));
        for (const CPoint3d& p : pLine->GetPoints())
        {
            Append(expected, LittleEndian(p.m_x));
            Append(expected, LittleEndian(p.m_y));
            Append(expected, LittleEndian(p.m_z));
        }
        EXPECT_EQ(bytes, expected) << version;
        EXPECT_EQ(bytes.size(), DrawingElementPart(*pLine).size() + 4 + 24 * 3);

        // Read back by the schemas that this file version's map gives.
        CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(version)));
        CPolyline3d read;
        kvtest::Load(bytes, [&](CArchive& ar) { read.Serialize(ar); });
        CVersionMap::SetCurrentMap(nullptr);
        EXPECT_EQ(read.GetPoints(), pLine->GetPoints()) << version;
    }
}

TEST_F(Polyline3d, OnePointSavesAndLoads)
{
    CPolyline3d* pLine = Line({{5, 6, 7}});
    const Bytes bytes = kvtest::Store([&](CArchive& ar) { pLine->Serialize(ar); });
    CPolyline3d read;
    kvtest::Load(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    ASSERT_EQ(read.CountPoints(), 1);
    EXPECT_EQ(read.GetPoints()[0], CPoint3d(5, 6, 7));
}

TEST_F(Polyline3d, ALyingCountIsRefusedWithEndOfFile)
{
    CPolyline3d* pLine = Line({{1, 2, 3}, {4, 5, 6}});
    const Bytes head = DrawingElementPart(*pLine);
    for (uint32_t count : {3u, 0x80000000u, 0xFFFFFFFFu, 178956971u})
    {
        Bytes bytes = head;
        Append(bytes, LittleEndian(count));
        for (int i = 0; i < 6; ++i)
            Append(bytes, LittleEndian(1.0));
        CPolyline3d read;
        bool bEndOfFile = false;
        try
        {
            kvtest::Load(bytes, [&](CArchive& ar) { read.Serialize(ar); });
        }
        catch (CArchiveException* e)
        {
            bEndOfFile = e->m_cause == CArchiveException::endOfFile;
            e->Delete();
        }
        EXPECT_TRUE(bEndOfFile) << count;
        EXPECT_EQ(read.CountPoints(), 0);
    }
}

TEST_F(Polyline3d, ValidityFindsTheLastNonFinitePoint)
{
    CPolyline3d* pLine = Line({{0, 0, 0}, {NAN, 0, 0}, {1, INFINITY, 0}, {2, 2, 2}});
    ClearMessageLog();
    CValidityStatusMap statuses;
    EXPECT_EQ(pLine->CheckValidity(1, &statuses), 2);
    EXPECT_EQ(statuses[pLine], 2);
    const CString log = GetMessageLog();
    EXPECT_NE(log.Find(MessageText(21804u, 2, static_cast<LPCTSTR>(GetEntityDescription(pLine)))), -1)
        << log.ToUTF8();
    EXPECT_EQ(pLine->CheckValidity(2, nullptr), 0);
    EXPECT_EQ(Line({{0, 0, 0}, {1, 1, 1}})->CheckValidity(0, nullptr), 0);
}

TEST_F(Polyline3d, IntersectAnswersTheNearestSegmentLine)
{
    CPolyline3d* pLine = Line({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
    CPoint3d point(9, 9, 9);
    // A vertical ray above (4, 2): nearest to the second segment's line.
    EXPECT_EQ(pLine->Intersect(CRay3d(CPoint3d(4.5, 2, 5), CUnitVector3d(0, 0, -1)), point), 1);
    EXPECT_NEAR(point.m_x, 4.0, 1e-12);
    EXPECT_NEAR(point.m_y, 2.0, 1e-12);
    CPolyline3d lonely;
    lonely.AddPoint(CPoint3d(1, 1, 1));
    point = CPoint3d(9, 9, 9);
    EXPECT_EQ(lonely.Intersect(CRay3d(CPoint3d(), CUnitVector3d(1, 0, 0)), point), 1);
    EXPECT_EQ(point, CPoint3d(9, 9, 9));
}

TEST_F(Polyline3d, ExplodingMakesVerticesAndEdgesMergedWithTheModel)
{
    // An existing edge shares the polyline's first segment and a vertex of its last point.
    Edge(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0));
    CPolyline3d* pLine = Line({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    pLine->SetHidden(true);
    NextOperation();
    CEntitySet made;
    pLine->Explode(&made);
    EXPECT_EQ(CountEdges(), 3) << "the first segment merged with the existing edge";
    EXPECT_NE(FindEdge({2, 0, 0}, {2, 2, 0}), nullptr);
    EXPECT_NE(FindEdge({2, 2, 0}, {0, 2, 0}), nullptr);
    EXPECT_TRUE(FindEdge({2, 2, 0}, {0, 2, 0})->IsHiddenFlag()) << "edges take the polyline's properties";
    EXPECT_EQ(Root()->GetElementCount(), 4) << "the polyline stays";
    EXPECT_GT(made.size(), 0);

    // Four points on their own: four vertices, three edges.
    CPolyline3d* pFree = Line({{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 1}});
    CEntitySet fresh;
    pFree->Explode(&fresh);
    int vertices = 0;
    int edges = 0;
    for (int i = 0; i < fresh.size(); ++i)
    {
        vertices += fresh.GetAt(i)->GetEntityType() == 39 ? 1 : 0;
        edges += fresh.GetAt(i)->GetEntityType() == 16 ? 1 : 0;
    }
    EXPECT_EQ(vertices, 4);
    EXPECT_EQ(edges, 3);
}

TEST_F(Polyline3d, ExplodingOutsideAComponentMakesNothing)
{
    CPolyline3d line;
    line.AddPoint(CPoint3d(0, 0, 0));
    line.AddPoint(CPoint3d(1, 0, 0));
    const int before = Root()->GetElementCount();
    CEntitySet made;
    testing::internal::CaptureStderr();
    line.Explode(&made);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("`pParent'"), std::string::npos);
    EXPECT_EQ(made.size(), 0);
    EXPECT_EQ(Root()->GetElementCount(), before);
}

TEST(ClipPolygonToPlane, KeepsThePositiveSide)
{
    const CPlane plane(1, 0, 0, -1); // x > 1 is kept
    struct Case
    {
        std::vector<CPoint3d> in;
        std::vector<CPoint3d> out;
    };
    const Case cases[] = {
        // Two corners on each side: the kept corners and the two crossings.
        {{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}}},
        // Everything cut away.
        {{{0, 0, 0}, {0.5, 0, 0}, {0.5, 1, 0}}, {}},
        // Everything kept, a repeated point skipped, a point on the plane kept.
        {{{1, 0, 0}, {3, 0, 0}, {3, 0, 0}, {3, 3, 0}}, {{1, 0, 0}, {3, 0, 0}, {3, 3, 0}}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<CPoint3d> points = c.in;
        EXPECT_EQ(ClipPolygonToPlane(points, plane), !c.out.empty());
        ASSERT_EQ(points.size(), c.out.size());
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_TRUE(points[i].IsEqual(c.out[i], 1e-12)) << i;
    }
}

TEST_F(Polyline3d, DrawsALineStripAndStipplesWhenHidden)
{
    CPolyline3d* pLine = Line({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    CRenderingOptions options;
    options.SetDrawHidden(true);
    kvtest::RecordingView view;
    view.answers.pRenderingOptions = &options;
    pLine->Draw(&view);
    EXPECT_EQ(view.Commands({"SetLineStipple", "Begin", "Vertex", "End"}),
              "Begin(GL_LINE_STRIP)\nVertex(0, 0, 0)\nVertex(1, 0, 0)\nVertex(1, 1, 0)\nEnd()");
    EXPECT_EQ(view.Count("SetLighting"), 1);

    pLine->SetHidden(true);
    view.ClearLog();
    pLine->Draw(&view);
    const std::string log = view.Commands({"SetLineStipple", "Begin", "End"});
    EXPECT_EQ(log.substr(0, log.find('\n')), "SetLineStipple(0x3333)") << log;
    EXPECT_EQ(log.substr(log.rfind('\n') + 1), "SetLineStipple(0x0000)") << log;
    EXPECT_FALSE(view.IsLineStippled());

    // One point draws nothing.
    CPolyline3d* pDot = Line({{5, 5, 5}});
    view.ClearLog();
    pDot->Draw(&view);
    EXPECT_EQ(view.Count("Begin"), 0);
}

TEST_F(Polyline3d, PickingByPointWindowAndCrossing)
{
    CPolyline3d* pLine = Line({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
    kvtest::RecordingView view;
    kvtest::RecordingPickHelper pick(&view);
    pick.answers.isElementVisible = [](CDrawingElement*) { return true; };
    // Hits on the second segment only, and points only inside x < 3 and y < 1.
    pick.answers.testSegment = [](const CPoint3d& a, const CPoint3d&) { return a.m_x == 2 ? 1 : 0; };
    pick.answers.testPoint = [](const CPoint3d& p) { return p.m_y < 1 ? 1 : 0; };
    struct Case
    {
        int method;
        int expected;
    };
    for (const Case& c : {Case{kPickPoint, 1}, Case{kPickCrossing, 1}, Case{kPickWindow, 0}, Case{99, 0}})
    {
        pick.answers.pickMethod = c.method;
        EXPECT_EQ(pLine->Pick(pick), c.expected) << c.method;
    }
    pick.answers.testPoint = [](const CPoint3d&) { return 1; };
    pick.answers.pickMethod = kPickWindow;
    EXPECT_EQ(pLine->Pick(pick), 1);
    // Whichever point lies outside the window, the polyline is not picked.
    for (const CPoint3d& outside : pLine->GetPoints())
    {
        pick.answers.testPoint = [outside](const CPoint3d& p) { return p == outside ? 0 : 1; };
        EXPECT_EQ(pLine->Pick(pick), 0) << outside.m_x << ", " << outside.m_y;
    }
    // A cut-away point answers its own code.
    pick.answers.testPoint = [](const CPoint3d& p) { return p.m_x > 1 ? 2 : 1; };
    EXPECT_EQ(pLine->Pick(pick), 2);

    CPolyline3d* pDot = Line({{1, 1, 1}});
    EXPECT_EQ(pDot->Pick(pick), 0);
    double dNear = -1.0;
    double dFar = -1.0;
    EXPECT_FALSE(pDot->GetPickDepth(pick, dNear, dFar));
    EXPECT_EQ(dNear, -1.0);
}

// Window picks test what the section planes leave of the polyline, taken as a closed outline: a plane
// that cuts the part outside the window away lets the rest be picked, and one that cuts all of it away
// answers the cut-away code.
TEST_F(Polyline3d, WindowPicksTestWhatTheSectionPlanesLeave)
{
    CPolyline3d* pLine = Line({{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}});
    kvtest::RecordingView view;
    kvtest::RecordingPickHelper pick(&view);
    pick.answers.isElementVisible = [](CDrawingElement*) { return true; };
    // The window holds the half x >= 0 only.
    pick.answers.testPoint = [](const CPoint3d& p) { return p.m_x > -1e-9 ? 1 : 0; };
    struct Case
    {
        CPlane kept;
        int expected;
    };
    const Case cases[] = {
        {CPlane(1, 0, 0, 0), 1},   // keeps x >= 0: what is left lies in the window
        {CPlane(-1, 0, 0, -5), 2}, // keeps x <= -5: nothing is left
        {CPlane(0, 1, 0, 1), 0},   // keeps y >= -1: the point at x = -1 stays, outside the window
    };
    for (const Case& c : cases)
    {
        CSectionPlane plane(c.kept);
        CActiveSectionPlaneStack stack;
        stack.Push(&plane, false);
        view.answers.pSectionPlaneStack = &stack;
        for (int method : {kPickWindow, kPickSelectAll})
        {
            pick.answers.pickMethod = method;
            EXPECT_EQ(pLine->Pick(pick), c.expected) << "case " << (&c - cases) << " method " << method;
        }
        view.answers.pSectionPlaneStack = nullptr;
    }
    // The polyline itself is left whole.
    EXPECT_EQ(pLine->CountPoints(), 3);
}

namespace
{

// Notes the polylines it is given, when it takes edges at all.
class PolylineSink : public IGeometryExportSink
{
public:
    bool WantsFaces() override { return false; }
    void AddFaceMesh(std::vector<CPoint3d>&, int, std::vector<short>&, tavrel::utils::CColor*,
                     CLayer*) override
    {
    }
    CMaterial* GetInheritedMaterial() override { return nullptr; }
    tavrel::utils::CColor GetColorOverride() override { return tavrel::utils::CColor(10, 20, 30, 255); }
    bool WantsEdges() override { return m_bWantsEdges; }
    bool AddPolyline(std::vector<CPoint3d>& points, tavrel::utils::CColor* pColor, CLayer* pLayer) override
    {
        m_points.push_back(points);
        m_colors.push_back(*pColor);
        m_layers.push_back(pLayer);
        return false;
    }

    bool m_bWantsEdges = true;
    std::vector<std::vector<CPoint3d>> m_points;
    std::vector<tavrel::utils::CColor> m_colors;
    std::vector<CLayer*> m_layers;
};

} // namespace

// A polyline goes to the sink's polyline output with its points, colour and layer when the sink takes
// edges, and the export goes on whatever the sink answers.
TEST_F(Polyline3d, ExportHandsThePointsColourAndLayerToTheSink)
{
    CPolyline3d* pLine = Line({{0, 0, 0}, {1, 0, 0}, {1, 1, 3}});
    CLayer* pLayer = Root()->GetLayerManager()->AddLayer(u"Lines");
    pLine->SetLayer(pLayer);
    PolylineSink sink;
    EXPECT_TRUE(pLine->ExportGeometry(sink));
    ASSERT_EQ(sink.m_points.size(), 1u);
    EXPECT_EQ(sink.m_points[0], pLine->GetPoints());
    EXPECT_EQ(sink.m_colors[0], tavrel::utils::CColor(10, 20, 30, 255));
    EXPECT_EQ(sink.m_layers[0], pLayer);

    sink.m_bWantsEdges = false;
    EXPECT_TRUE(pLine->ExportGeometry(sink));
    EXPECT_EQ(sink.m_points.size(), 1u);
}

TEST_F(Polyline3d, PickDepthIsTheDistanceToTheNearestSegmentPoint)
{
    CPolyline3d* pLine = Line({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
    kvtest::RecordingView view;
    kvtest::RecordingPickHelper pick(&view);
    // Looking down at (3, 0.1): nearest to the first segment, ten units below the eye.
    pick.answers.worldRay = CRay3d(CPoint3d(3, 0.1, 10), CUnitVector3d(0, 0, -1));
    double dNear = 0.0;
    double dFar = 0.0;
    ASSERT_TRUE(pLine->GetPickDepth(pick, dNear, dFar));
    EXPECT_NEAR(dNear, std::sqrt(100.0 + 0.01), 1e-9);
    EXPECT_EQ(dNear, dFar);
    // A ray through the very start of the polyline finds no segment (the window starts at the tolerance).
    pick.answers.worldRay = CRay3d(CPoint3d(-1, 0, 10), CUnitVector3d(0, 0, -1));
    EXPECT_FALSE(pLine->GetPickDepth(pick, dNear, dFar));
    EXPECT_EQ(dNear, 0.0);
}
