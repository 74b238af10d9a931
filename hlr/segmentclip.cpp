/*
 * Clips one projected segment against face items in turn, narrowing a list of visible intervals
 * until it is empty or the candidates run out. For a candidate the box and depth tests do not
 * dismiss, ClipSegmentAgainstItems finds the stretch behind the face's plane, and
 * FaceOutsideIntervals adds the parts of that stretch lying outside the outline, using
 * LoopCrossings and XorBoundaries. IntersectIntervals then cuts the visible list down to the
 * result. Positions are distances along the unit projected direction, turned into 3D points only
 * at the end. The lists live in the scratch passed in, so two clips running at once need separate
 * ones.
 */
#include "hlr/segmentclip.h"

#include <algorithm>
#include <cmath>

#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "hlr/hlr.h"
#include "hlr/hlritem.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

// Answers 1 for Q left of the direction D, -1 for right and 0 for on the line. D must have unit
// length, as only then is s a distance that can be compared with the length tolerance.
int SideOfLine(const CPoint2d& P, const CPoint2d& D, const CPoint2d& Q)
{
    const double s = (Q.y - P.y) * D.x - (Q.x - P.x) * D.y;
    if (std::fabs(s) < g_lengthTolerance)
        return 0;
    return s > 0.0 ? 1 : -1;
}

// The position of Q's foot on the line, measured from P; it is a length because D is a unit
// vector.
double Along(const CPoint2d& P, const CPoint2d& D, const CPoint2d& Q)
{
    return D.x * (Q.x - P.x) + D.y * (Q.y - P.y);
}
} // namespace

// Solves P + t D = Q + u E by cross products. With D and E of unit length, den is the sine of the
// angle between them up to sign, so the test rejects lines by how nearly parallel they are,
// whatever their distance. Both results are zero when it answers false.
bool IntersectLines2d(const CPoint2d& P, const CPoint2d& D, const CPoint2d& Q, const CPoint2d& E, double* t,
                      double* u)
{
    const double den = D.y * E.x - D.x * E.y;
    if (std::fabs(den) < tavrel::geometry::DivideByZeroTol)
    {
        *t = *u = 0.0;
        return false;
    }
    const double qx = Q.x - P.x;
    const double qy = Q.y - P.y;
    *u = (D.x * qy - D.y * qx) / den;
    *t = (qy * E.x - qx * E.y) / den;
    return true;
}

// Parity is that of a ray from t0 onwards: crossings beyond t1 are counted though not stored, so
// an odd answer means the point at t0 is inside the loop. Stopping the count at t1 would lose
// that.
int LoopCrossings(const CPoint2d& P, const CPoint2d& D, double t0, double t1, const HlrItem& item, int first,
                  int count, std::vector<double>& A, std::vector<double>& B)
{
    if (count <= 0)
        return 0;
    const double tol = g_lengthTolerance;
    int crossings = 0;
    const double* start = ItemSideStart(item, first);
    CPoint2d previous(start[0], start[1]);
    for (int i = 0; i < count; ++i)
    {
        const double* e = ItemSideEnd(item, first + i);
        const CPoint2d current(e[0], e[1]);
        const int sp = SideOfLine(P, D, previous);
        const int sc = SideOfLine(P, D, current);
        if (sp == 0 && sc == 0)
        {
            // Both ends are on the line, so the side is collinear. Clamping leaves the part within
            // [t0, t1], and a side wholly beyond either end shrinks to nothing and is dropped.
            // Ends go in as a pair, which keeps B's size even.
            const double tp = std::clamp(Along(P, D, previous), t0, t1);
            const double tc = std::clamp(Along(P, D, current), t0, t1);
            if (std::fabs(tp - tc) >= tol)
            {
                B.push_back(tp);
                B.push_back(tc);
            }
        }
        else if (sp * sc == -1)
        {
            CPoint2d E(current.x - previous.x, current.y - previous.y);
            const double length = std::hypot(E.x, E.y);
            if (length >= tavrel::geometry::DivideByZeroTol)
            {
                E = CPoint2d(E.x / length, E.y / length);
                double t = 0.0, u = 0.0;
                // The tolerance on u lets a crossing at the very end of a side still count, since
                // rounding may put it slightly outside.
                if (IntersectLines2d(P, D, previous, E, &t, &u) && u > -tol && u < length + tol && t > t0)
                {
                    ++crossings;
                    if (t < t1)
                        A.push_back(t);
                }
            }
        }
        else if ((sp == 0 && sc == -1) || (sp == -1 && sc == 0))
        {
            // A loop point on the line counts once, from the step that reaches it from below.
            const double t = Along(P, D, sp == 0 ? previous : current);
            // Only sides on the right of the line count here. A loop passing through the line at a
            // corner adds one crossing, a corner touching from the left adds none, and one
            // touching from the right adds two at the same t, which leave the parity alone.
            if (t > t0)
            {
                ++crossings;
                if (t < t1)
                    A.push_back(t);
            }
        }
        previous = current;
    }
    return crossings % 2;
}

// Each boundary flips one list's state, and o follows as "in exactly one of the two". A {0, 4}
// with B {2, 6} gives {0, 2, 4, 6}, the intervals [0, 2] and [4, 6]. The list out must be neither
// A nor B, as it is cleared first.
void XorBoundaries(std::vector<double>& A, std::vector<double>& B, std::vector<double>& out)
{
    out.clear();
    std::sort(A.begin(), A.end());
    std::sort(B.begin(), B.end());
    bool inA = false, inB = false, o = false;
    size_t i = 0, j = 0;
    while (i < A.size() && j < B.size())
    {
        if (B[j] <= A[i])
        {
            const double v = B[j++];
            if (o || inA || !inB)
            {
                out.push_back(v);
                o = !o;
            }
            inB = !inB;
        }
        else
        {
            const double v = A[i++];
            if (o || !inA || inB)
            {
                out.push_back(v);
                o = !o;
            }
            inA = !inA;
        }
    }
    // Once one list has ended, its state is outside, provided its size is even, so the rest of the
    // other passes through unchanged.
    out.insert(out.end(), A.begin() + i, A.end());
    out.insert(out.end(), B.begin() + j, B.end());
}

// Sweeps both lists in order, with o true while inside both. W {0, 3} and C {1, 5} give {1, 3}. As
// in XorBoundaries, out must be a separate list. The sweep may stop when either list ends, because
// nothing beyond that can lie in both.
void IntersectIntervals(std::vector<double>& W, std::vector<double>& C, std::vector<double>& out)
{
    out.clear();
    std::sort(W.begin(), W.end());
    std::sort(C.begin(), C.end());
    if (W.empty() || C.empty())
        return;
    const double tol = g_lengthTolerance;
    auto emit = [&out, tol](double v)
    {
        // A boundary within tolerance of the last one cancels it instead of being added. This
        // removes a sliver interval when it closes and joins two intervals when the gap between
        // them is a sliver, and the list stays paired either way.
        if (!out.empty() && std::fabs(out.back() - v) < tol)
            out.pop_back();
        else
            out.push_back(v);
    };
    bool inW = false, inC = false, o = false;
    size_t i = 0, j = 0;
    while (i < W.size() && j < C.size())
    {
        if (C[j] <= W[i])
        {
            const double v = C[j++];
            if (o || (inW && !inC))
            {
                emit(v);
                o = !o;
            }
            inC = !inC;
        }
        else
        {
            const double v = W[i++];
            if (o || (!inW && inC))
            {
                emit(v);
                o = !o;
            }
            else
            {
                o = false;
            }
            inW = !inW;
        }
    }
}

// W comes in holding what is already visible by depth and goes out with the outside parts of [t0,
// t1] added. A is a copy of W, so W can serve as the output of XorBoundaries.
void FaceOutsideIntervals(double t0, double t1, const CPoint2d& origin, const CPoint2d& direction,
                          const HlrItem& item, std::vector<double>& W, CHlrClipScratch& scratch)
{
    std::vector<double>& A = scratch.crossings;
    std::vector<double>& B = scratch.overlaps;
    A.assign(W.begin(), W.end());
    B.clear();
    bool bInside = false;
    const int loops = item.loopSizes != nullptr ? item.loopCount : 1;
    int offset = 0;
    for (int l = 0; l < loops; ++l)
    {
        // Without loop sizes the whole item is one loop. A negative size or one running past the
        // item's sides ends the walk, so no side beyond segmentCount is read.
        const int count = item.loopSizes != nullptr ? item.loopSizes[l] : item.segmentCount;
        if (count < 0 || offset + count > item.segmentCount)
            break;
        const int parity = LoopCrossings(origin, direction, t0, t1, item, offset, count, A, B);
        // The first loop is the outer outline and later ones are holes: t0 is in the face if it is
        // inside the first and in no other.
        if (l == 0)
            bInside = parity == 1;
        else if (parity == 1)
            bInside = false;
        offset += count;
    }
    // Starting outside opens an interval at t0, and an odd count then means the last one is still
    // open and closes at t1. With t0 = 0, t1 = 10 and crossings at 3 and 7, A becomes {0, 3, 7,
    // 10}.
    if (!bInside)
        A.push_back(t0);
    if (A.size() % 2 == 1)
        A.push_back(t1);
    // The overlaps decide lines running along a side. For a square right of the line they cancel
    // the inside stretch and it stays visible; for one on the left they take the stretch out of
    // the outside part and it is hidden.
    XorBoundaries(A, B, W);
}

int ClipSegmentAgainstItems(const CHlrItemPool& items, const int* candidates, int n, const CPoint3d& p0,
                            const CPoint3d& p1, CHlrClipScratch& scratch, std::vector<CPoint3d>& points)
{
    CVector3d d = p1 - p0;
    double length3 = 0.0;
    if (!d.Normalize(length3))
        return 0;
    const double dx = p1.m_x - p0.m_x;
    const double dy = p1.m_y - p0.m_y;
    const double length2 = std::hypot(dx, dy);
    // A segment seen end on projects to a point and has no pieces. The negated comparison also
    // turns away a length that is not a number.
    if (!(length2 >= tavrel::geometry::DivideByZeroTol))
        return 0;
    const CPoint2d D(dx / length2, dy / length2);
    const CPoint2d P(p0.m_x, p0.m_y);
    // Converts projected distance to distance along d. From (0, 0, 0) to (3, 4, 12) the lengths
    // are 5 and 13, so t = 2.5 becomes 6.5, the midpoint.
    const double ratio = length3 / length2;
    const double tol = g_lengthTolerance;

    std::vector<double>& V = scratch.visible;
    std::vector<double>& W = scratch.outside;
    std::vector<double>& merged = scratch.merged;
    V.assign({0.0, length2});
    const double sxmin = std::min(p0.m_x, p1.m_x), sxmax = std::max(p0.m_x, p1.m_x);
    const double symin = std::min(p0.m_y, p1.m_y), symax = std::max(p0.m_y, p1.m_y);
    const double szmin = std::min(p0.m_z, p1.m_z);
    for (int k = 0; k < n && !V.empty(); ++k)
    {
        const HlrItem* pItem = items.GetItem(candidates[k] - 1);
        if (pItem == nullptr)
            continue;
        const HlrItem& item = *pItem;
        // Greater z is nearer the viewer: a segment whose lowest point is above the item's highest
        // cannot be hidden by it.
        if (sxmax < item.xmin || sxmin > item.xmax || symax < item.ymin || symin > item.ymax ||
            szmin > item.zmax)
            continue;
        // Turned so that the normal points to the viewer, which makes a negative distance mean
        // behind the face.
        CPlane plane(item.a, item.b, item.c, item.d);
        if (plane.C() < 0.0)
            plane.Reverse();
        const double s0 = plane.SignedDistanceTo(p0);
        const double s1 = plane.SignedDistanceTo(p1);
        // A segment on the plane or in front of it is not hidden, so a face does not hide its own
        // edges.
        if (s0 > -tol && s1 > -tol)
            continue;
        double t0 = 0.0, t1 = length2;
        if (s0 < tol && s1 < tol)
        {
            W.clear();
        }
        else
        {
            // One end is at least tol in front and the other at least tol behind, so the divisor
            // is not near zero. With s0 = -1, s1 = 3 and length2 = 8, tc is 2: [2, 8] is visible
            // by depth and [0, 2] is left to test against the outline.
            const double tc = s0 * length2 / (s0 - s1);
            if (s0 < 0.0)
            {
                W.assign({tc, length2});
                t1 = tc;
            }
            else
            {
                W.assign({0.0, tc});
                t0 = tc;
            }
        }
        FaceOutsideIntervals(t0, t1, P, D, item, W, scratch);
        // Both lists are this segment's own: sorting them in place changes nothing the loop reads.
        IntersectIntervals(W, V, merged);
        V.swap(merged);
    }

    // The buffer grows and is not shrunk, so entries past the returned count are leftovers.
    if (V.size() > points.size())
        points.resize(V.size() + 64);
    int written = 0;
    for (double t : V)
    {
        if (t == -1.0)
            continue;
        points[written++] = p0 + d * (t * ratio);
    }
    return written;
}

// Reads the first n entries of m_candidates, which must be filled beforehand. The pieces replace
// those of the previous call in m_points, and the one shared scratch means calls on the same
// object must not overlap.
int CHlr::ClipSegmentAgainstFaces(const CPoint3d& p0, const CPoint3d& p1, int n)
{
    const int written =
        ClipSegmentAgainstItems(m_items, m_candidates.data(), n, p0, p1, m_clipScratch, m_points);
    // The point buffer's parameters stay as long as its points.
    if (m_pointParameters.size() < m_points.size())
        m_pointParameters.resize(m_points.size());
    return written;
}
