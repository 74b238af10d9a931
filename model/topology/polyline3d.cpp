/*
 * Keeps a run of points as one drawing element and moves, bounds, hit-tests, checks, reads and
 * writes it. The state is the vector m_points, in drawing order: point i and point i + 1 make a
 * segment, and nothing joins the last point to the first. The editing methods call
 * RecordChange(true) before they touch the points, and a new one has to keep that order. Exploding
 * turns the points into vertices and edges and passes them to the merge controller. The free
 * function at the end works on a bare vector that it takes as a closed polygon.
 */
#include "model/topology/polyline3d.h"

#include <cmath>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/boundingbox.h"
#include "geometry/lineutils.h"
#include "geometry/plane.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/algorithms/mergecontroller.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/root/geomarchive.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CPolyline3d, CDrawingElement, VERSIONABLE_SCHEMA | 0)

namespace
{

// Three doubles a point in the file.
constexpr ULONGLONG kStoredPointSize = 24;

} // namespace

CPolyline3d::CPolyline3d() = default;

CPolyline3d::CPolyline3d(int nReserve)
{
    if (nReserve > 0)
        m_points.reserve(static_cast<size_t>(nReserve));
}

CPolyline3d::CPolyline3d(const CPolyline3d& other) : CEntityInherit(other), m_points(other.m_points) {}

CPolyline3d::~CPolyline3d() = default;

void CPolyline3d::SwapOwn(CPolyline3d& other)
{
    std::swap(m_points, other.m_points);
}

void CPolyline3d::ClearPoints()
{
    RecordChange(true);
    m_points.clear();
}

void CPolyline3d::AddPoint(const CPoint3d& point)
{
    RecordChange(true);
    m_points.push_back(point);
}

void CPolyline3d::SetLastPoint(const CPoint3d& point)
{
    RecordChange(true);
    if (m_points.empty())
        m_points.push_back(point);
    else
        m_points.back() = point;
}

void CPolyline3d::Serialize(CArchive& ar)
{
    CDrawingElement::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << static_cast<DWORD>(m_points.size());
        for (const CPoint3d& p : m_points)
            ar << p;
        return;
    }
    // The count is written as a DWORD and read into a LONG of the same width, so a stored value
    // above 2147483647 arrives negative and is refused below. A count of 100 needs 2400 bytes
    // still unread.
    LONG count = 0;
    ar >> count;
    // A count that the bytes left cannot hold is a broken record: refused before anything is reserved.
    if (count < 0 || static_cast<ULONGLONG>(count) * kStoredPointSize > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::endOfFile);
    m_points.clear();
    m_points.reserve(static_cast<size_t>(count));
    for (LONG i = 0; i < count; ++i)
    {
        CPoint3d p;
        ar >> p;
        m_points.push_back(p);
    }
}

void CPolyline3d::Transform(const CTransformation& transform)
{
    RecordChange(true);
    for (CPoint3d& p : m_points)
        transform.Transform(p);
}

void CPolyline3d::AddBounds(CBoundingBox3d& box)
{
    for (const CPoint3d& p : m_points)
        box.Add(p);
}

void CPolyline3d::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    for (const CPoint3d& p : m_points)
        box.Add(transform * p);
}

int CPolyline3d::Intersect(const CRay3d& ray, CPoint3d& point)
{
    double best = 0.0;
    bool bFirst = true;
    // Written as i + 1 < size() because size() - 1 would wrap to a huge number on an empty vector.
    for (size_t i = 0; i + 1 < m_points.size(); ++i)
    {
        CRay3d segment;
        segment.Set(m_points[i], m_points[i + 1]);
        CPoint3d onSegment;
        CPoint3d onRay;
        segment.GetClosestPoints(ray, onSegment, onRay);
        const double distance = (onSegment - onRay).Length();
        // The strict comparison keeps the earlier segment when two are equally near.
        if (bFirst || distance < best)
        {
            best = distance;
            point = onSegment;
            bFirst = false;
        }
    }
    return 1;
}

void CPolyline3d::Explode(CEntitySet* pSet)
{
    auto* pParent = dynamic_cast<CComponent*>(GetParent());
    if (pParent == nullptr)
    {
        // Edges outside a component would belong to nothing: nothing is made.
        AfxAssertFailedLine(__FILE__, __LINE__, "pParent");
        return;
    }
    CEntitySet created;
    CVertex* pPrevious = nullptr;
    for (const CPoint3d& p : m_points)
    {
        auto* pVertex = new CVertex;
        pVertex->SetPosition(p);
        created.Add(pVertex);
        if (pPrevious != nullptr)
        {
            // Neighbouring edges share the vertex made for their common point: points A, B and C
            // give three vertices and the edges AB and BC.
            auto* pEdge = new CEdge(pPrevious, pVertex, true);
            pEdge->CopyPropertiesFrom(this);
            pParent->AddEntity(pEdge);
            created.Add(pEdge);
        }
        pPrevious = pVertex;
    }
    {
        // The merge starts once all the edges are in the parent, and the inner block ends the
        // controller before the set is handed to the caller.
        CMergeController controller(pParent, &created);
        controller.Merge(false, false, CMergeController::s_bIntersectEdges, nullptr);
    }
    if (pSet != nullptr)
        pSet->Add(created);
}

int CPolyline3d::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    if (mode != 2)
    {
        // The walk runs from the last point down and stops at the first bad one, so the index
        // logged is the highest with a coordinate that is not finite.
        for (int i = CountPoints() - 1; i >= 0; --i)
        {
            const CPoint3d& p = m_points[static_cast<size_t>(i)];
            if (!std::isfinite(p.m_x) || !std::isfinite(p.m_y) || !std::isfinite(p.m_z))
            {
                AppendToMessageLog(21804u, i, static_cast<LPCTSTR>(GetEntityDescription(this)));
                return SetValidityStatus(this, 2, pStatuses);
            }
        }
    }
    return 0;
}

bool ClipPolygonToPlane(std::vector<CPoint3d>& points, const CPlane& plane)
{
    if (points.empty())
        return false;
    // A point up to the tolerance behind the plane counts as kept, so points lying on the plane
    // stay as they are and are not replaced by computed crossings.
    auto kept = [&](const CPoint3d& p) { return plane.SignedDistanceTo(p) > -g_lengthTolerance; };
    auto crossing = [&](const CPoint3d& from, const CPoint3d& to)
    {
        CRay3d line;
        CPoint3d hit;
        if (!line.Set(from, to) || !line.Intersect(plane, hit))
            return to;
        return hit;
    };
    std::vector<CPoint3d> output;
    // Starting from the last point makes the closing side the first one handled. The square (0,0),
    // (2,0), (2,2), (0,2) cut at x = 1 with +x positive gives (1,0), (2,0), (2,2), (1,2).
    CPoint3d previous = points.back();
    for (const CPoint3d& p : points)
    {
        // A repeated point is skipped and previous stays, so no crossing is computed on a side of
        // no length.
        if (p.IsEqual(previous, g_lengthTolerance))
            continue;
        const bool bPreviousKept = kept(previous);
        const bool bKept = kept(p);
        if (bKept)
        {
            if (!bPreviousKept)
                output.push_back(crossing(previous, p));
            output.push_back(p);
        }
        else if (bPreviousKept)
        {
            output.push_back(crossing(previous, p));
        }
        previous = p;
    }
    points.swap(output);
    return !points.empty();
}
