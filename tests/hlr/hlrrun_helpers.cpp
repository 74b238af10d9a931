/*
 * Builds small models of boxes and loose edges, shows them to a hidden-line run through one fixed
 * camera setup, and records what the run draws so that tests can compare it with an independent
 * projection. LookAt keeps the camera values that Camera later hands to PrintCamera, so both
 * describe the same view. Vertices and edges go through per-fixture maps, which is what makes
 * neighbouring faces share their edges. PrepareRun ties a run to the recording view and must come
 * before the run starts.
 */
#include "tests/hlr/hlrrun_helpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "model/components/component.h"
#include "model/scenes/camera.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace kvtest
{

// ---- recording output

void RecordingHlrOutput::Record(HlrCall call)
{
    // Stored before the callback runs, so a call whose callback throws still counts as recorded.
    calls.push_back(call);
    if (onCall)
        onCall(calls.back());
}

int RecordingHlrOutput::Count(HlrCall::Kind kind) const
{
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [kind](const HlrCall& c) { return c.kind == kind; }));
}

std::vector<HlrCall> RecordingHlrOutput::Of(HlrCall::Kind kind) const
{
    // The matches are copied, so they outlive a later clear of the recorded calls.
    std::vector<HlrCall> out;
    for (const HlrCall& c : calls)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

void ExpectRunEndsOnThrow(RecordingHlrOutput& out, HlrThrow how, const std::function<bool()>& start)
{
    out.calls.clear();
    out.onCall = [how](const HlrCall&)
    {
        // Thrown by pointer, the object belongs to whoever catches it.
        if (how == HlrThrow::kPointer)
            throw new HideError;
        if (how == HlrThrow::kValue)
            throw HideError();
        throw std::runtime_error("output failed");
    };
    if (how == HlrThrow::kOther)
        EXPECT_THROW(start(), std::runtime_error);
    else
        EXPECT_FALSE(start());
    // Callers use the same output for later runs, which must not throw again.
    out.onCall = nullptr;
    // The throwing call itself was recorded; a second one would mean the run went on drawing after
    // the throw.
    EXPECT_EQ(out.calls.size(), 1u);
}

void RecordingHlrOutput::DrawEdge(CColor colour, bool profile, const CPoint3d& from, const CPoint3d& to)
{
    Record({HlrCall::kEdge, colour, profile, from, to, {}, {}});
}

void RecordingHlrOutput::DrawSectionLine(CColor colour, const CPoint3d& from, const CPoint3d& to)
{
    Record({HlrCall::kSection, colour, false, from, to, {}, {}});
}

void RecordingHlrOutput::FillFace(CColor colour, CFace* face)
{
    HlrCall call{HlrCall::kFill, colour, false, {}, {}, {}, {}};
    // A null face, or one without an outer loop, is still recorded as a fill, with an empty
    // outline.
    CLoop* pLoop = face != nullptr ? face->GetOuterLoop() : nullptr;
    CEdgeUse* pUse = pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr;
    // The edge count ends the walk, so a ring whose last use links back to the first gives each
    // corner once. Positions are copied here, so the record does not depend on the face living on.
    for (int k = 0; pUse != nullptr && k < pLoop->CountEdges(); ++k, pUse = pUse->GetNext())
        call.outline.push_back(pUse->GetStart()->GetPosition());
    Record(call);
}

void RecordingHlrOutput::DrawTextLine(const CPoint3d& anchor, const CVector3d& baseline, const CVector3d&,
                                      double, double, bool, bool, const CString&, const CString& text,
                                      const CColor* colour)
{
    // The record keeps the text line as a segment from the anchor to the baseline's end. A null
    // colour is stored as a default CColor, so the two look alike in the record.
    Record({HlrCall::kTextLine,
            colour != nullptr ? *colour : CColor(),
            false,
            anchor,
            anchor + baseline,
            text.ToUTF8(),
            {}});
}

void RecordingHlrOutput::DrawFontTextLine(const CPoint3d& anchor, const CVector3d& baseline, const CVector3d&,
                                          double, double, CKvFont*, const CString& text, const CColor* colour)
{
    Record({HlrCall::kFontTextLine,
            colour != nullptr ? *colour : CColor(),
            false,
            anchor,
            anchor + baseline,
            text.ToUTF8(),
            {}});
}

void RecordingHlrOutput::DrawTextImage(const CPoint3d& corner, void*, double width, double height,
                                       const CColor* colour)
{
    Record({HlrCall::kTextImage,
            colour != nullptr ? *colour : CColor(),
            false,
            corner,
            corner + CVector3d(width, height, 0.0),
            {},
            {}});
}

// ---- the camera's projection

PrintCamera::PrintCamera(const CPoint3d& eyePoint, const CPoint3d& target, const CVector3d& upHint,
                         double farDist, bool bPersp)
    : eye(eyePoint), farDistance(farDist), bPerspective(bPersp)
{
    // Needs an eye apart from the target and a hint not parallel to the view, or a length below is
    // zero. From (0, -10, 0) to the origin with hint +z, direction is (0, 1, 0), right (1, 0, 0)
    // and up (0, 0, 1).
    direction = target - eye;
    direction = direction * (1.0 / direction.Length());
    right = direction.Cross(upHint);
    right = right * (1.0 / right.Length());
    // Already of unit length, being the cross product of two perpendicular unit vectors.
    up = right.Cross(direction);
}

CPoint3d PrintCamera::Project(const CPoint3d& p) const
{
    const CPoint3d origin = eye + direction * farDistance;
    CPoint3d q = p;
    if (bPerspective)
    {
        // Along the ray from the eye onto the far plane.
        const double s = farDistance / (p - eye).Dot(direction);
        // Holds for points in front of the eye. With the eye at (0, -10, 0) and far 100, the point
        // (1, 0, 0) has depth 10, so s is 10 and q is (10, 90, 0), which prints at (10, 0).
        q = eye + (p - eye) * s;
    }
    // A parallel camera leaves q off the plane, but the dot products drop the part along the view.
    const CVector3d v = q - origin;
    return CPoint3d(v.Dot(right), v.Dot(up), 0.0);
}

double DistanceToSegment2d(const CPoint3d& p, const CPoint3d& a, const CPoint3d& b)
{
    const double dx = b.m_x - a.m_x, dy = b.m_y - a.m_y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((p.m_x - a.m_x) * dx + (p.m_y - a.m_y) * dy) / len2 : 0.0;
    // Beyond an end, the distance is to that end: for a (0, 0), b (10, 0) and p (13, 4), t falls
    // from 1.3 to 1 and the result is 5.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.m_x - (a.m_x + t * dx), p.m_y - (a.m_y + t * dy));
}

// ---- the fixture

HlrRunTest::HlrRunTest()
{
    m_pModel = new CKorvantaModel;
    // The view is given pointers to the fixture's own members, so a test may change options or
    // definition afterwards.
    view.answers.pModel = m_pModel;
    view.answers.pRenderingOptions = &options;
    view.answers.pViewDefinition = &definition;
    definition.SetViewport(0, 0, 800, 600);
    LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0));
}

HlrRunTest::~HlrRunTest()
{
    // The vertex and edge maps keep their pointers past this point, but nothing follows them
    // again.
    m_pModel->GetRootComponent()->EraseAll();
    delete m_pModel;
}

CComponent* HlrRunTest::Root() const
{
    return m_pModel->GetRootComponent();
}

void HlrRunTest::LookAt(const CPoint3d& eye, const CPoint3d& target, bool bPerspective,
                        const CVector3d& upHint)
{
    m_up = upHint;
    m_eye = eye;
    m_target = target;
    m_bPerspective = bPerspective;
    definition.SetCamera(CCamera(eye, target, CUnitVector3d(upHint)));
    definition.SetPerspective(bPerspective);
    // The far distance must equal the one in Camera, since it sets the scale of a perspective
    // print.
    definition.SetUseForcedNearFar(true, 1.0, 100.0);
    // The recording view answers the local eye from what it was given, as a real view from its camera.
    view.PushLocalView(eye, CUnitVector3d(target - eye));
}

PrintCamera HlrRunTest::Camera() const
{
    return PrintCamera(m_eye, m_target, m_up, 100.0, m_bPerspective);
}

void HlrRunTest::PrepareRun(CHlr& run)
{
    run.SetView(&view);
    tavrel::geometry::CBoundingBox2d page;
    page.Add(CPoint2d(-1e4, -1e4));
    page.Add(CPoint2d(1e4, 1e4));
    run.SetPageExtents(page);
}

CVertex* HlrRunTest::Vertex(CComponent* pContainer, const CPoint3d& p)
{
    // Coordinates match exactly, without tolerance, and the container is part of the key: one
    // point in two containers gives two vertices.
    auto key = std::make_pair(pContainer, std::vector<double>{p.m_x, p.m_y, p.m_z});
    auto it = m_vertices.find(key);
    if (it != m_vertices.end())
        return it->second;
    auto* pVertex = new CVertex(p);
    m_vertices[key] = pVertex;
    return pVertex;
}

CEdge* HlrRunTest::Edge(CComponent* pContainer, CVertex* a, CVertex* b)
{
    // Ordering the pair finds the edge from either end, so the edge returned may run from b to a.
    auto it = m_edges.find(std::minmax(a, b));
    if (it != m_edges.end())
        return it->second;
    auto* pEdge = new CEdge(a, b, false);
    pContainer->AddElement(pEdge);
    m_edges[std::minmax(a, b)] = pEdge;
    return pEdge;
}

std::vector<CEdge*> HlrRunTest::AddBox(const CPoint3d& lo, const CPoint3d& hi, CComponent* pContainer)
{
    if (pContainer == nullptr)
        pContainer = Root();
    // Corners numbered by bits x (1), y (2), z (4); each face wound anticlockwise seen from outside.
    auto corner = [&](int i)
    { return CPoint3d((i & 1) ? hi.m_x : lo.m_x, (i & 2) ? hi.m_y : lo.m_y, (i & 4) ? hi.m_z : lo.m_z); };
    // The first face goes 0, 2, 3, 1: along +y, then +x, whose cross product is -z, outward for
    // the bottom. This relies on lo lying below hi on each axis.
    static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<CEdge*> all;
    for (const auto& face : kFaces)
    {
        CEdge* edges[4];
        for (int k = 0; k < 4; ++k)
        {
            edges[k] = Edge(pContainer, Vertex(pContainer, corner(face[k])),
                            Vertex(pContainer, corner(face[(k + 1) % 4])));
            // The six faces name 24 sides for 12 edges; the second visit gets the edge already
            // made, which is listed once.
            if (std::find(all.begin(), all.end(), edges[k]) == all.end())
                all.push_back(edges[k]);
        }
        // The plane takes its corners in the winding order, so its normal agrees with the loop.
        pContainer->AddElement(
            new CFace(4, edges, CPlane(corner(face[0]), corner(face[1]), corner(face[2]))));
    }
    return all;
}

CEdge* HlrRunTest::AddLooseEdge(const CPoint3d& a, const CPoint3d& b, CComponent* pContainer)
{
    if (pContainer == nullptr)
        pContainer = Root();
    // Asking again for the same two points in a container returns the existing edge and adds
    // nothing.
    return Edge(pContainer, Vertex(pContainer, a), Vertex(pContainer, b));
}
} // namespace kvtest
