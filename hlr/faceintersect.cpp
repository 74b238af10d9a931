#include "hlr/faceintersect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "geometry/tolerance.h"
#include "hlr/hlr.h"
#include "hlr/hlritem.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{
// Taken once at start-up, so a tolerance lowered meanwhile does not narrow the snapping.
const double kIntersectionTol = tavrel::geometry::g_lengthTolerance;

// The current pair's line: origin, unit direction, length and box in x and y.
struct IntersectionLine
{
    double ox, oy, dx, dy, length;
    double xmin, xmax, ymin, ymax;
};

// Adds the points where the item's outline crosses the line, and answers the least and greatest of
// their parameters along it.
bool IntersectLineWithItem(const IntersectionLine& line, const HlrItem& item, std::vector<CPoint3d>& points,
                           std::vector<double>& parameters, double& low, double& high)
{
    const double tol2 = kIntersectionTol;
    bool bAdded = false;
    low = HUGE_VAL;
    high = -HUGE_VAL;
    for (int k = 0; k < item.segmentCount; ++k)
    {
        const HlrSide sSide = ItemSide(item, k);
        const double* s = sSide.v;
        const double ax = s[0], ay = s[1], az = s[2], bx = s[3], by = s[4], bz = s[5];
        if ((ax > line.xmax && bx > line.xmax) || (ay < line.ymin && by < line.ymin) ||
            (ax < line.xmin && bx < line.xmin && ay > line.ymax && by > line.ymax))
            continue;
        const double ex = bx - ax, ey = by - ay, ez = bz - az;
        const double l = std::sqrt(ex * ex + ey * ey + ez * ez);
        if (!(l > 0.0))
            continue;
        const double den = (ex / l) * line.dy - (ey / l) * line.dx;
        if (!(std::fabs(den) > tavrel::geometry::DivideByZeroTol))
            continue;
        const double s1 = ((ex / l) * (ay - line.oy) - (ey / l) * (ax - line.ox)) / den;
        const double u = (line.dx * (ay - line.oy) - line.dy * (ax - line.ox)) / den;
        if (!(s1 >= -tol2 && s1 <= line.length + tol2 && u >= -tol2 && u <= l + tol2))
            continue;
        const double z = az + (ez / l) * u;
        low = std::min(low, s1);
        high = std::max(high, s1);
        points.emplace_back(line.ox + line.dx * s1, line.oy + line.dy * s1, z + tol2);
        parameters.push_back(s1);
        bAdded = true;
    }
    return bAdded;
}

// Moves a coordinate that lies outside [lo, hi] by less than the tolerance onto the bound.
bool SnapCoordinate(double& v, double lo, double hi)
{
    const double tol2 = kIntersectionTol;
    if (v < lo)
    {
        if (lo - v >= tol2)
            return false;
        v = lo;
    }
    if (v > hi)
    {
        if (v - hi >= tol2)
            return false;
        v = hi;
    }
    return true;
}

bool SnapToBox(CPoint3d& p, const HlrItem& item)
{
    return SnapCoordinate(p.m_x, item.xmin, item.xmax) && SnapCoordinate(p.m_y, item.ymin, item.ymax);
}

bool IsPointInOrOnItemAt(const IntersectionLine& line, double parameter, const HlrItem& item)
{
    return IsPointInOrOnItem(CPoint3d(line.ox + line.dx * parameter, line.oy + line.dy * parameter, 0.0),
                             item);
}

// Whether the items' stretches along the line, between their outlines' crossings [low, high] there,
// may share a part. Crossings that lie apart still leave a common part of some length when an item
// covers an end of the line: it then reaches on to that end.
bool LinePartsMayMeet(const IntersectionLine& line, const HlrItem& I, double iLow, double iHigh,
                      const HlrItem& J, double jLow, double jHigh)
{
    if (jLow <= iHigh && iLow <= jHigh)
        return true;
    auto reach = [&](const HlrItem& item, double& low, double& high)
    {
        if (IsPointInOrOnItemAt(line, 0.0, item))
            low = 0.0;
        if (IsPointInOrOnItemAt(line, line.length, item))
            high = line.length;
    };
    reach(I, iLow, iHigh);
    reach(J, jLow, jHigh);
    return std::min(iHigh, jHigh) - std::max(iLow, jLow) > g_lengthTolerance;
}

double PlaneDepth(const HlrItem& item, double x, double y)
{
    return -(item.a * x + item.b * y + item.d) / item.c;
}

// Signs of the points against a page line: 1 all positive, -1 all negative, 0 mixed or all within
// the tolerance.
int SideOfPoints(double a, double b, double c, const std::vector<CPoint3d>& points)
{
    const double tol = g_lengthTolerance;
    int mask = 0;
    for (const CPoint3d& p : points)
    {
        const double s = a * p.m_x + b * p.m_y + c;
        if (std::fabs(s) < tol)
            continue;
        mask |= s > 0.0 ? 1 : 2;
    }
    if (mask == 1)
        return 1;
    if (mask == 2)
        return -1;
    return 0;
}

// Whether the item is one closed loop whose outline on the page is convex: every corner turns the
// same way, and the sides go round once, so that their direction across x changes sign no more than
// twice (a star's corners all turn one way too, but it goes round twice).
bool IsConvexOutline(const HlrItem& item)
{
    if (item.loopSizes != nullptr && item.loopCount != 1)
        return false;
    const int n = item.segmentCount;
    if (n < 3 || item.segments == nullptr)
        return false;
    int turns = 0;
    int changes = 0;
    double firstDx = 0.0, lastDx = 0.0;
    for (int k = 0; k < n; ++k)
    {
        const HlrSide sSide = ItemSide(item, k);
        const HlrSide tSide = ItemSide(item, (k + 1) % n);
        const double* s = sSide.v;
        const double* t = tSide.v;
        if (s[3] != t[0] || s[4] != t[1])
            return false;
        const double cross = (s[3] - s[0]) * (t[4] - t[1]) - (s[4] - s[1]) * (t[3] - t[0]);
        if (cross > 0.0)
            turns |= 1;
        else if (cross < 0.0)
            turns |= 2;
        const double dx = s[3] - s[0];
        if (dx > 0.0 || dx < 0.0)
        {
            if (firstDx == 0.0)
                firstDx = dx;
            else if ((dx > 0.0) != (lastDx > 0.0))
                ++changes;
            lastDx = dx;
        }
    }
    if (firstDx != 0.0 && (firstDx > 0.0) != (lastDx > 0.0))
        ++changes;
    return (turns == 1 || turns == 2) && changes <= 2;
}

using SideEnds = std::array<double, 6>;

// The side's two ends in a fixed order, so that a side and its reverse read alike.
SideEnds EndsOf(const double* s)
{
    if (std::lexicographical_compare(s + 3, s + 6, s, s + 3))
        return {s[3], s[4], s[5], s[0], s[1], s[2]};
    return {s[0], s[1], s[2], s[3], s[4], s[5]};
}

// Whether the two items have a side with the same two ends, either way round: two faces of the
// model that meet at an edge.
bool ShareASide(const HlrItem& I, const HlrItem& J)
{
    if (I.segments == nullptr || J.segments == nullptr || I.segmentCount <= 0 || J.segmentCount <= 0)
        return false;
    // Items of a few sides compare every pair; larger ones look the sides of one up among the other's,
    // sorted.
    if (static_cast<long long>(I.segmentCount) * J.segmentCount <= 256)
    {
        for (int k = 0; k < I.segmentCount; ++k)
        {
            const SideEnds s = EndsOf(ItemSide(I, k).v);
            for (int m = 0; m < J.segmentCount; ++m)
            {
                if (s == EndsOf(ItemSide(J, m).v))
                    return true;
            }
        }
        return false;
    }
    const HlrItem& small = I.segmentCount <= J.segmentCount ? I : J;
    const HlrItem& large = I.segmentCount <= J.segmentCount ? J : I;
    // A side with a coordinate that is not a number equals no other, and would upset the sort.
    auto isNumber = [](const SideEnds& ends)
    { return std::all_of(ends.begin(), ends.end(), [](double v) { return !std::isnan(v); }); };
    std::vector<SideEnds> sorted;
    sorted.reserve(static_cast<size_t>(large.segmentCount));
    for (int m = 0; m < large.segmentCount; ++m)
    {
        const SideEnds ends = EndsOf(ItemSide(large, m).v);
        if (isNumber(ends))
            sorted.push_back(ends);
    }
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < small.segmentCount; ++k)
    {
        const SideEnds ends = EndsOf(ItemSide(small, k).v);
        if (isNumber(ends) && std::binary_search(sorted.begin(), sorted.end(), ends))
            return true;
    }
    return false;
}
} // namespace

bool MeetOnlyAtASharedSide(const HlrItem& I, const HlrItem& J)
{
    return ShareASide(I, J) && IsConvexOutline(I) && IsConvexOutline(J);
}

int ClassifyAgainstPlane(const HlrItem& item, const CPoint3d* points, int n)
{
    const double tol = g_lengthTolerance;
    bool bAbove = false, bBelow = false;
    for (int k = 0; k < n; ++k)
    {
        const double zI = PlaneDepth(item, points[k].m_x, points[k].m_y);
        if (std::fabs(points[k].m_z - zI) >= tol && zI < points[k].m_z)
            bAbove = true;
        else
            bBelow = true;
        if (bAbove && bBelow)
            return 0;
    }
    return bBelow ? -1 : 1;
}

bool LiesClearOfPlane(const HlrItem& plane, const HlrItem& item)
{
    if (item.segments == nullptr || item.segmentCount <= 0 || !(std::fabs(plane.c) > 0.0) ||
        !(std::fabs(item.c) > 0.0))
        return false;
    // The depth of the item's plane over the other's grows along the page by at most the length of
    // its gradient; a crossing point is snapped from within a few tolerances of the item's outline.
    const double gx = plane.a / plane.c - item.a / item.c;
    const double gy = plane.b / plane.c - item.b / item.c;
    const double margin = std::hypot(gx, gy) * 8.0 * kIntersectionTol + kIntersectionTol;
    if (!std::isfinite(margin))
        return false;
    // The item lies within the hull of its corners, over which the difference is at least its least
    // value at a corner.
    int sign = 0;
    for (int k = 0; k < item.segmentCount; ++k)
    {
        const HlrSide sSide = ItemSide(item, k);
        const double* s = sSide.v;
        const double difference = PlaneDepth(item, s[0], s[1]) - PlaneDepth(plane, s[0], s[1]);
        const int side = difference > margin ? 1 : difference < -margin ? -1 : 0;
        if (side == 0 || (sign != 0 && side != sign))
            return false;
        sign = side;
    }
    return true;
}

namespace
{
// The stretch along the page line a x + b y + c = 0 (a, b a unit normal) of the item's parts that lie
// within the band of that half width about it: where along the line a point of the item near it can be.
// False when no part of the item comes within the band.
bool StretchNearLine(const HlrItem& item, double a, double b, double c, double halfWidth, double& low,
                     double& high)
{
    low = HUGE_VAL;
    high = -HUGE_VAL;
    auto add = [&](double x, double y)
    {
        const double t = b * x - a * y;
        low = std::min(low, t);
        high = std::max(high, t);
    };
    for (int k = 0; k < item.segmentCount; ++k)
    {
        const HlrSide sSide = ItemSide(item, k);
        const double* s = sSide.v;
        const double d0 = a * s[0] + b * s[1] + c, d1 = a * s[3] + b * s[4] + c;
        // A side at no number could lie anywhere: the stretch is then the whole line.
        if (!std::isfinite(d0) || !std::isfinite(d1) || !std::isfinite(s[0] + s[1] + s[3] + s[4]))
        {
            low = -HUGE_VAL;
            high = HUGE_VAL;
            return true;
        }
        if ((d0 > halfWidth && d1 > halfWidth) || (d0 < -halfWidth && d1 < -halfWidth))
            continue;
        // The part of the side within the band: its ends, or where it crosses the band's edges.
        double u0 = 0.0, u1 = 1.0;
        if (d1 != d0)
        {
            const double ua = (-halfWidth - d0) / (d1 - d0), ub = (halfWidth - d0) / (d1 - d0);
            u0 = std::max(0.0, std::min(ua, ub));
            u1 = std::min(1.0, std::max(ua, ub));
        }
        add(s[0] + u0 * (s[3] - s[0]), s[1] + u0 * (s[4] - s[1]));
        add(s[0] + u1 * (s[3] - s[0]), s[1] + u1 * (s[4] - s[1]));
    }
    return low <= high;
}
} // namespace

bool MeetApartAlongTheirLine(const HlrItem& I, const HlrItem& J)
{
    if (I.segments == nullptr || J.segments == nullptr || I.segmentCount <= 0 || J.segmentCount <= 0)
        return false;
    // The page line where the two planes have the same depth, as the crossing test takes it.
    double alpha = J.c * I.a - I.c * J.a;
    double beta = J.c * I.b - I.c * J.b;
    double gamma = J.c * I.d - I.c * J.d;
    const double norm = std::hypot(alpha, beta);
    if (!(norm > 0.0) || !std::isfinite(norm) || !std::isfinite(gamma))
        return false;
    alpha /= norm;
    beta /= norm;
    gamma /= norm;
    // A point of a line lies on that line but for the snapping, and within a few tolerances of both
    // items: well within this band about the line, and as far along it from their parts there.
    const double reach = 16.0 * kIntersectionTol;
    double iLow = 0.0, iHigh = 0.0, jLow = 0.0, jHigh = 0.0;
    if (!StretchNearLine(I, alpha, beta, gamma, reach, iLow, iHigh) ||
        !StretchNearLine(J, alpha, beta, gamma, reach, jLow, jHigh))
        return true;
    return iHigh + 2.0 * reach < jLow || jHigh + 2.0 * reach < iLow;
}

int AreSeparatedInProjection(const HlrItem& I, const std::vector<CPoint3d>& polygonI, const HlrItem& J,
                             const std::vector<CPoint3d>& polygonJ)
{
    double alpha = J.c * I.a - I.c * J.a;
    double beta = J.c * I.b - I.c * J.b;
    double gamma = J.c * I.d - I.c * J.d;
    if (alpha * alpha + beta * beta > 0.0)
    {
        const double norm = std::sqrt(alpha * alpha + beta * beta);
        alpha /= norm;
        beta /= norm;
        gamma /= norm;
        const int sideI = SideOfPoints(alpha, beta, gamma, polygonI);
        if (sideI == 0)
            return 1;
        const int sideJ = SideOfPoints(alpha, beta, gamma, polygonJ);
        if (sideJ == 0)
            return 1;
        return sideI == -sideJ ? 0 : 1;
    }
    const bool bIFewer = I.segmentCount <= J.segmentCount;
    const std::vector<CPoint3d>& own = bIFewer ? polygonI : polygonJ;
    const std::vector<CPoint3d>& other = bIFewer ? polygonJ : polygonI;
    const HlrItem& E = bIFewer ? I : J;
    for (int k = 0; k < E.segmentCount; ++k)
    {
        const HlrSide sSide = ItemSide(E, k);
        const double* s = sSide.v;
        const double ex = s[3] - s[0], ey = s[4] - s[1];
        const double length = std::hypot(ex, ey);
        if (!(length > 0.0))
            return 1;
        // The line through the side, normal (-ey, ex).
        const double a = -ey / length, b = ex / length, c = -(a * s[0] + b * s[1]);
        const int sideOwn = SideOfPoints(a, b, c, own);
        const int sideOther = SideOfPoints(a, b, c, other);
        if (sideOwn == 0 || sideOther == 0 || sideOwn == sideOther)
            return 1;
    }
    return 0;
}

void ClassifyPointInLoop(const CPoint3d& p, const HlrItem& item, int first, int n, int counts[3])
{
    const double tol2 = kIntersectionTol;
    auto count = [&](double x)
    {
        if (x > p.m_x + tol2)
            ++counts[2];
        else if (x < p.m_x - tol2)
            ++counts[0];
        else
            ++counts[1];
    };
    auto onLine = [&](int k)
    { return ItemSideStart(item, first + k)[1] == p.m_y && ItemSideEnd(item, first + k)[1] == p.m_y; };
    for (int i = 0; i < n; ++i)
    {
        const double* s = ItemSideStart(item, first + i);
        const double* e = ItemSideEnd(item, first + i);
        const double ax = s[0], ay = s[1], bx = e[0], by = e[1];
        if (ay == p.m_y && by == p.m_y)
        {
            if (std::min(ax, bx) <= p.m_x && p.m_x <= std::max(ax, bx))
                ++counts[1];
            continue;
        }
        const bool bReaches = (ay < p.m_y && by >= p.m_y) || (ay > p.m_y && by <= p.m_y);
        if (!bReaches)
            continue;
        if (by == p.m_y)
        {
            // Follow the chain along the line to where it leaves it.
            int k = (i + 1) % n;
            while (k != i && onLine(k))
                k = (k + 1) % n;
            if (k == i)
                continue;
            const double leaveY = ItemSideEnd(item, first + k)[1];
            const bool bCrosses = (ay < p.m_y) != (leaveY < p.m_y);
            if (bCrosses)
                count(bx);
            else if (std::fabs(bx - p.m_x) <= tol2)
                ++counts[1];
            continue;
        }
        if (ay == p.m_y)
            continue; // counted by the segment that arrived here
        if (std::min(ax, bx) > p.m_x + tol2)
        {
            ++counts[2];
            continue;
        }
        if (std::max(ax, bx) < p.m_x - tol2)
        {
            ++counts[0];
            continue;
        }
        const double x = std::fabs(by - ay) < tol2 ? ax : ax + (bx - ax) * (p.m_y - ay) / (by - ay);
        count(x);
    }
}

bool IsPointInOrOnItem(const CPoint3d& p, const HlrItem& item)
{
    int counts[3] = {0, 0, 0};
    const int loops = item.loopSizes != nullptr ? item.loopCount : 1;
    int offset = 0;
    for (int l = 0; l < loops; ++l)
    {
        const int size = item.loopSizes != nullptr ? item.loopSizes[l] : item.segmentCount;
        if (size < 0 || offset + size > item.segmentCount)
            break;
        ClassifyPointInLoop(p, item, offset, size, counts);
        offset += size;
    }
    return counts[1] != 0 || ((counts[0] & 1) && (counts[2] & 1));
}

int SortAndMergeLinePoints(CPoint3d* points, double* parameters, int n)
{
    if (n <= 0)
        return 0;
    SortDoublesWithPoints(parameters, n, points);
    int kept = 1;
    for (int k = 1; k < n; ++k)
    {
        if (parameters[k] > parameters[kept - 1] + g_lengthTolerance)
        {
            parameters[kept] = parameters[k];
            points[kept] = points[k];
            ++kept;
        }
    }
    return kept;
}

void CHlr::CollectFaceIntersections(int i, int nCandidates, const int* candidates,
                                    std::vector<double>& segments)
{
    const HlrItem* pI = m_items.GetItem(i);
    if (pI == nullptr || i >= m_items.GetCount())
        return;
    const HlrItem& I = *pI;
    const double tol = g_lengthTolerance;
    std::vector<CPoint3d> points;
    std::vector<double> parameters;
    // Asked the first time a candidate shares a side with the item: -1 not yet known.
    int convexI = -1;
    for (int k = 0; k < nCandidates; ++k)
    {
        const int j = candidates[k] - 1;
        if (j < i || j >= m_items.GetCount())
            continue;
        const HlrItem& J = *m_items.GetItem(j);
        if (!J.straddles || I.zmin > J.zmax || J.zmin > I.zmax)
            continue;
        if (I.a * J.a + I.b * J.b + I.c * J.c > 1.0 - tol)
            continue;
        // Two faces that meet at an edge and are both convex have nothing else in common: their
        // planes meet along that edge, which each of them touches only along their common side. The
        // edge is the model's own and drawn as such; a crossing line along it would put a second
        // copy of it, a little apart, into the drawing.
        if (ShareASide(I, J))
        {
            if (convexI < 0)
                convexI = IsConvexOutline(I) ? 1 : 0;
            if (convexI == 1 && IsConvexOutline(J))
                continue;
        }
        const double alpha = J.c * I.a - I.c * J.a;
        const double beta = J.c * I.b - I.c * J.b;
        const double gamma = J.c * I.d - I.c * J.d;
        double sx, sy, ex, ey;
        if (std::fabs(alpha) <= std::fabs(beta))
        {
            if (beta == 0.0)
                continue; // coplanar: no line
            sx = std::max(I.xmin, J.xmin);
            ex = std::min(I.xmax, J.xmax);
            sy = -(alpha * sx + gamma) / beta;
            ey = -(alpha * ex + gamma) / beta;
        }
        else
        {
            sy = std::max(I.ymin, J.ymin);
            ey = std::min(I.ymax, J.ymax);
            sx = -(beta * sy + gamma) / alpha;
            ex = -(beta * ey + gamma) / alpha;
        }
        IntersectionLine line;
        line.length = std::hypot(ex - sx, ey - sy);
        if (!(line.length > 0.0) || !std::isfinite(line.length))
            continue;
        line.ox = sx;
        line.oy = sy;
        line.dx = (ex - sx) / line.length;
        line.dy = (ey - sy) / line.length;
        line.xmin = std::min(sx, ex);
        line.xmax = std::max(sx, ex);
        line.ymin = std::min(sy, ey);
        line.ymax = std::max(sy, ey);

        points.clear();
        parameters.clear();
        double iLow, iHigh, jLow, jHigh;
        const bool bOnI = IntersectLineWithItem(line, I, points, parameters, iLow, iHigh);
        const bool bOnJ = IntersectLineWithItem(line, J, points, parameters, jLow, jHigh);
        // A face that pierces a larger one meets the line only with its own outline: its points
        // alone bound the segment, so one item's points are enough.
        if (!bOnI && !bOnJ)
            continue;
        // Where both outlines cross the line, the items can have no part of it in common when those
        // crossings lie apart along it, unless the one before reaches on to the line's end or the one
        // after reaches back to its start: the line stops at the boxes' common range, and the
        // crossing that closes such a stretch lies beyond it.
        if (bOnI && bOnJ && !LinePartsMayMeet(line, I, iLow, iHigh, J, jLow, jHigh))
            continue;
        int count = static_cast<int>(points.size());
        if (count > 2)
            count = SortAndMergeLinePoints(points.data(), parameters.data(), count);

        bool bStarted = false;
        for (int p = 0; p < count; ++p)
        {
            CPoint3d& point = points[p];
            if (!SnapToBox(point, I) || !SnapToBox(point, J))
                continue;
            if (!IsPointInOrOnItem(point, I) || !IsPointInOrOnItem(point, J))
                continue;
            if (!bStarted)
            {
                bStarted = true;
                continue;
            }
            const CPoint3d& previous = points[p - 1];
            const CPoint3d middle((previous.m_x + point.m_x) / 2, (previous.m_y + point.m_y) / 2,
                                  (previous.m_z + point.m_z) / 2);
            if (IsPointInOrOnItem(middle, I) && IsPointInOrOnItem(middle, J))
            {
                segments.insert(segments.end(),
                                {previous.m_x, previous.m_y, previous.m_z, point.m_x, point.m_y, point.m_z});
                bStarted = false;
            }
        }
    }
}
