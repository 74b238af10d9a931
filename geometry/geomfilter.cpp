/*
 * Decides which points, segments and boxes pass a filter: everything, a plane, one side of a
 * plane, a volume of five or six planes, or several filters at once. The volume's planes face
 * outward, so a positive signed distance means outside. A box test may keep a box whose contents
 * the point and segment tests then refuse; its second form also reports whether the box is wholly
 * inside. The volume filters share the plane handling and differ in how they judge segments.
 */
#include "geometry/geomfilter.h"

#include <algorithm>
#include <cmath>

#include "geometry/tolerance.h"
#include "geometry/transformation.h"

namespace tavrel::geometry
{

// This default ignores the radius and tests the bare segment.
bool IGeomFilter::Expand(const CPoint3d& a, const CPoint3d& b, double)
{
    return TestSegment(a, b);
}

// Tells how far a tube of radius r around dir reaches beyond its axis towards the plane: r times
// the sine of the angle between dir and the normal. With dir in the plane (c = 0) that is r, and c
// = 0.6 gives 0.8 r.
double GetExpansionDistance(double r, const CPlane& plane, const CUnitVector3d& dir)
{
    const double c = plane.GetNormal().Dot(dir);
    // Rounding can push c² just past 1 for a direction along the normal.
    return r * std::sqrt(std::max(0.0, 1.0 - c * c));
}

// ---- CGeomFilterSelectAll

bool CGeomFilterSelectAll::TestPoint(const CPoint3d&) const
{
    return true;
}

bool CGeomFilterSelectAll::TestSegment(const CPoint3d&, const CPoint3d&) const
{
    return true;
}

bool CGeomFilterSelectAll::TestBoundingBox(const CBoundingBox3d&) const
{
    return true;
}

bool CGeomFilterSelectAll::TestBoundingBox(const CBoundingBox3d&, bool& wholeInside) const
{
    wholeInside = true;
    return true;
}

IGeomFilter* CGeomFilterSelectAll::Clone() const
{
    return new CGeomFilterSelectAll(*this);
}

void CGeomFilterSelectAll::Transform(const CTransformation&) {}

const CPlane* CGeomFilterSelectAll::GetFrustumPlane(int) const
{
    return nullptr;
}

// ---- CGeomFilterPlane

bool CGeomFilterPlane::TestPoint(const CPoint3d& p) const
{
    return std::fabs(m_plane.SignedDistanceTo(p)) < g_lengthTolerance;
}

// An end within tolerance of the plane is a hit; otherwise the ends have to lie on opposite sides.
bool CGeomFilterPlane::TestSegment(const CPoint3d& a, const CPoint3d& b) const
{
    const double s1 = m_plane.SignedDistanceTo(a), s2 = m_plane.SignedDistanceTo(b);
    if (std::fabs(s1) < g_lengthTolerance || std::fabs(s2) < g_lengthTolerance)
        return true;
    if (s1 >= 0.0 && s2 >= 0.0)
        return false;
    return !(s1 < 0.0 && s2 < 0.0);
}

bool CGeomFilterPlane::TestBoundingBox(const CBoundingBox3d& box) const
{
    return m_plane.Classify(box) == kPlaneStraddles;
}

bool CGeomFilterPlane::TestBoundingBox(const CBoundingBox3d& box, bool& wholeInside) const
{
    wholeInside = false;
    // The qualified name fixes the call to this class's test, even where a derived class overrides
    // it.
    return CGeomFilterPlane::TestBoundingBox(box);
}

IGeomFilter* CGeomFilterPlane::Clone() const
{
    return new CGeomFilterPlane(*this);
}

void CGeomFilterPlane::Transform(const CTransformation& T)
{
    T.Transform(m_plane);
}

const CPlane* CGeomFilterPlane::GetFrustumPlane(int) const
{
    return nullptr;
}

// ---- CGeomFilterAbovePlane

bool CGeomFilterAbovePlane::TestPoint(const CPoint3d& p) const
{
    return m_plane.SignedDistanceTo(p) > -g_lengthTolerance;
}

bool CGeomFilterAbovePlane::TestSegment(const CPoint3d& a, const CPoint3d& b) const
{
    // If both ends lie below the plane, so does everything between them, so testing the ends is
    // enough.
    return TestPoint(a) || TestPoint(b);
}

bool CGeomFilterAbovePlane::TestBoundingBox(const CBoundingBox3d& box) const
{
    return m_plane.Classify(box) != kPlaneBelow;
}

bool CGeomFilterAbovePlane::TestBoundingBox(const CBoundingBox3d& box, bool& wholeInside) const
{
    const int side = m_plane.Classify(box);
    wholeInside = side == kPlaneAbove;
    return side != kPlaneBelow;
}

IGeomFilter* CGeomFilterAbovePlane::Clone() const
{
    return new CGeomFilterAbovePlane(*this);
}

// ---- CGeomFilterVolume

CGeomFilterVolume::CGeomFilterVolume(const CPlane& p0, const CPlane& p1, const CPlane& p2, const CPlane& p3,
                                     const CPlane& p4, const CPlane& p5)
    : m_planes{p0, p1, p2, p3, p4, p5}
{
}

// Only the sixth plane may be absent, marked by this exact m_d. It stands last so that loops can
// simply stop at 5.
int CGeomFilterVolume::CountPresentPlanes() const
{
    return m_planes[5].m_d == kAbsentPlaneD ? 5 : 6;
}

bool CGeomFilterVolume::TestPoint(const CPoint3d& p) const
{
    const int n = CountPresentPlanes();
    for (int i = 0; i < n; ++i)
    {
        // There is no tolerance here: a point on a plane is in, and the negated test keeps NaN
        // out.
        if (!(m_planes[i].SignedDistanceTo(p) <= 0.0))
            return false;
    }
    return true;
}

bool CGeomFilterVolume::TestBoundingBox(const CBoundingBox3d& box) const
{
    // Picks ask this of every element: only the corner nearest each plane decides, the farthest
    // corners that tell "wholly inside" are left alone.
    const CPoint3d lo = box.GetMin(), hi = box.GetMax();
    const int n = CountPresentPlanes();
    for (int i = 0; i < n; ++i)
    {
        const CPlane& plane = m_planes[i];
        // Nearest means the lowest signed distance: a normal of (1, 0, -1) takes low x and high z.
        // If even this corner is outside, so is the whole box. Each plane is judged alone, so a
        // box just past an edge of the volume can still pass.
        const CPoint3d nearest(plane.m_a >= 0.0 ? lo.m_x : hi.m_x, plane.m_b >= 0.0 ? lo.m_y : hi.m_y,
                               plane.m_c >= 0.0 ? lo.m_z : hi.m_z);
        if (plane.SignedDistanceTo(nearest) > 0.0)
            return false;
    }
    return true;
}

bool CGeomFilterVolume::TestBoundingBox(const CBoundingBox3d& box, bool& wholeInside) const
{
    wholeInside = false;
    bool allBelow = true;
    const int n = CountPresentPlanes();
    for (int i = 0; i < n; ++i)
    {
        const int side = m_planes[i].Classify(box);
        if (side == kPlaneAbove)
            return false;
        allBelow = allBelow && side == kPlaneBelow;
    }
    wholeInside = allBelow;
    return true;
}

void CGeomFilterVolume::Transform(const CTransformation& T)
{
    // The absent plane is left out, since mapping it could alter the m_d that marks it.
    const int n = CountPresentPlanes();
    for (int i = 0; i < n; ++i)
        T.Transform(m_planes[i]);
}

// Index 5 gives a pointer even when that plane is absent, so callers have to check its m_d. The
// pointer leads into this filter and is valid only as long as the filter lives.
const CPlane* CGeomFilterVolume::GetFrustumPlane(int i) const
{
    return (i >= 0 && i < 6) ? &m_planes[i] : nullptr;
}

// ---- CGeomFilterInsideVolume

bool CGeomFilterInsideVolume::TestSegment(const CPoint3d& a, const CPoint3d& b) const
{
    // The volume is convex, so two ends inside put the whole segment inside.
    return TestPoint(a) && TestPoint(b);
}

IGeomFilter* CGeomFilterInsideVolume::Clone() const
{
    return new CGeomFilterInsideVolume(*this);
}

// ---- CGeomFilterCrossingVolume

bool CGeomFilterCrossingVolume::TestSegment(const CPoint3d& a, const CPoint3d& b) const
{
    const int n = CountPresentPlanes();
    // Most segments a pick meets lie wholly outside one plane: turned away before any clipping.
    for (int i = 0; i < n; ++i)
        if (m_planes[i].SignedDistanceTo(a) > 0.0 && m_planes[i].SignedDistanceTo(b) > 0.0)
            return false;
    // Clipping the copies in turn rejects a segment that passes outside a corner of the volume.
    CPoint3d p = a, q = b;
    // p and q carry what is left from one plane to the next. In a square of 0..1, the segment
    // (0.5, 1.8) to (1.8, 0.5) passes the test above, but clipping at x = 1 leaves (0.5, 1.8) to
    // (1, 1.3), wholly beyond y = 1.
    for (int i = 0; i < n; ++i)
    {
        if (m_planes[i].ClipSegment(p, q) == 1)
            return false;
    }
    return true;
}

IGeomFilter* CGeomFilterCrossingVolume::Clone() const
{
    return new CGeomFilterCrossingVolume(*this);
}

// ---- CGeomFilterCrossingExpandedVolume

IGeomFilter* CGeomFilterCrossingExpandedVolume::Clone() const
{
    return new CGeomFilterCrossingExpandedVolume(*this);
}

// Moves the planes outward for one segment test, then puts them back. A segment parallel to a
// plane and 2 outside it passes with r = 3, as its distance drops to -1. The filter itself is
// altered meanwhile, so no other thread may use it during the call.
bool CGeomFilterCrossingExpandedVolume::Expand(const CPoint3d& a, const CPoint3d& b, double r)
{
    double saved[6];
    for (int i = 0; i < 6; ++i)
        saved[i] = m_planes[i].m_d;
    const CUnitVector3d dir(a, b);
    const int n = CountPresentPlanes();
    // The absent plane is not shifted, because TestSegment counts the planes again and must still
    // find the mark.
    for (int i = 0; i < n; ++i)
        m_planes[i].m_d -= GetExpansionDistance(r, m_planes[i], dir);
    const bool result = TestSegment(a, b);
    // Restoring saved values, rather than adding the distances back, keeps rounding from building
    // up over many calls.
    for (int i = 0; i < 6; ++i)
        m_planes[i].m_d = saved[i];
    return result;
}

// ---- CGeomFilterCombined

CGeomFilterCombined::CGeomFilterCombined(IGeomFilter* first, IGeomFilter* second) : m_filters{first, second}
{
}

// The list owns its filters, so each must come from new and be added only once; null entries are
// harmless to delete.
CGeomFilterCombined::~CGeomFilterCombined()
{
    for (IGeomFilter* f : m_filters)
        delete f;
}

void CGeomFilterCombined::Add(IGeomFilter* filter)
{
    m_filters.push_back(filter);
}

bool CGeomFilterCombined::TestPoint(const CPoint3d& p) const
{
    // A null entry has no say, and an empty list lets everything pass.
    return std::all_of(m_filters.begin(), m_filters.end(),
                       [&](const IGeomFilter* f) { return !f || f->TestPoint(p); });
}

bool CGeomFilterCombined::TestSegment(const CPoint3d& a, const CPoint3d& b) const
{
    return std::all_of(m_filters.begin(), m_filters.end(),
                       [&](const IGeomFilter* f) { return !f || f->TestSegment(a, b); });
}

bool CGeomFilterCombined::TestBoundingBox(const CBoundingBox3d& box) const
{
    return std::all_of(m_filters.begin(), m_filters.end(),
                       [&](const IGeomFilter* f) { return !f || f->TestBoundingBox(box); });
}

bool CGeomFilterCombined::TestBoundingBox(const CBoundingBox3d& box, bool& wholeInside) const
{
    wholeInside = false;
    bool all = true;
    for (const IGeomFilter* f : m_filters)
    {
        if (!f)
            continue;
        bool whole = false;
        if (!f->TestBoundingBox(box, whole))
            return false;
        // One filter that holds the box only in part keeps it but leaves wholeInside false; with
        // no filters at all it ends up true.
        all = all && whole;
    }
    wholeInside = all;
    return true;
}

IGeomFilter* CGeomFilterCombined::Clone() const
{
    auto* copy = new CGeomFilterCombined;
    copy->m_filters.reserve(m_filters.size());
    // Each filter is cloned because a shared pointer value would be deleted by both lists; null
    // entries keep their place.
    for (const IGeomFilter* f : m_filters)
        copy->m_filters.push_back(f ? f->Clone() : nullptr);
    return copy;
}

void CGeomFilterCombined::Transform(const CTransformation& T)
{
    for (IGeomFilter* f : m_filters)
    {
        if (f)
            f->Transform(T);
    }
}

// The first filter that has a plane i answers, which hides the planes of later ones.
const CPlane* CGeomFilterCombined::GetFrustumPlane(int i) const
{
    for (const IGeomFilter* f : m_filters)
    {
        if (const CPlane* plane = f ? f->GetFrustumPlane(i) : nullptr)
            return plane;
    }
    return nullptr;
}

} // namespace tavrel::geometry
