/*
 * Finds at most one meeting point of two 3D segments and returns a code telling which part of each
 * segment it touches, with 0 for none. Segments shorter than the tolerance are first reduced to
 * their midpoints, and the others are split into crossing and parallel pairs. Each branch fills a
 * local point, the two parameters and the code; the common end then hands out the point or sets
 * both parameters to -1.
 */
#include "geometry/segmentintersection.h"

#include "geometry/tolerance.h"

namespace tavrel::geometry
{

namespace
{

CPoint3d Mid(const CPoint3d& p, const CPoint3d& q)
{
    return CPoint3d(0.5, p, 0.5, q);
}

// The projection parameter of x on the segment from s along d (squared length ld).
double Project(const CPoint3d& x, const CPoint3d& s, const CVector3d& d, double ld)
{
    // ld must not be 0; callers pass only segments that are not degenerate.
    return (x - s).Dot(d) / ld;
}

// One segment degenerate (represented by its midpoint m), the other from s along d. The codes tell
// the result for a hit at the start, at the end and in the interior of the other segment.
int PointOnSegment(const CPoint3d& m, const CPoint3d& s, const CPoint3d& e, const CVector3d& d, double ld,
                   double& tOther, CPoint3d& out, int atStart, int atEnd, int inside)
{
    const double tol = g_lengthTolerance;
    tOther = 0.0;
    // The ends are tested before the interior, so a point within the tolerance of an end gets that
    // end's code and a parameter of exactly 0 or 1.
    if (m.IsEqual(s, tol))
    {
        out = Mid(m, s);
        return atStart;
    }
    tOther = 1.0;
    if (m.IsEqual(e, tol))
    {
        out = Mid(m, e);
        return atEnd;
    }
    tOther = Project(m, s, d, ld);
    const CPoint3d q = s + tOther * d;
    if (q.IsEqual(m, tol) && tOther >= 0.0 && tOther <= 1.0)
    {
        out = Mid(q, m);
        return inside;
    }
    return 0;
}

} // namespace

int IntersectSegments(CPoint3d& out, const CPoint3d& a0, const CPoint3d& a1, const CPoint3d& b0,
                      const CPoint3d& b1, double* ta, double* tb)
{
    double localA = 0.0, localB = 0.0;
    double& sa = ta ? *ta : localA;
    double& sb = tb ? *tb : localB;
    const double tol = g_lengthTolerance;
    const double E = g_lengthToleranceSquared;

    const CVector3d dA = a1 - a0, dB = b1 - b0;
    const double LA = dA.LengthSquared(), LB = dB.LengthSquared();
    CPoint3d hit;
    int code = 0;

    if (LA < E)
    {
        const CPoint3d mA = Mid(a0, a1);
        sa = 0.0;
        if (LB < E)
        {
            sb = 0.0;
            const CPoint3d mB = Mid(b0, b1);
            if (mA.IsEqual(mB, tol))
            {
                hit = Mid(mA, mB);
                code = kHitAStart | kHitBStart;
            }
        }
        else
        {
            code = PointOnSegment(mA, b0, b1, dB, LB, sb, hit, 9, 17, 33);
        }
    }
    else if (LB < E)
    {
        const CPoint3d mB = Mid(b0, b1);
        sb = 0.0;
        code = PointOnSegment(mB, a0, a1, dA, LA, sa, hit, 9, 10, 12);
    }
    else
    {
        const CVector3d w = b0 - a0;
        const CVector3d n = dA.Cross(dB);
        const double nn = n.LengthSquared();
        // The ratio is the squared sine of the angle between the segments, independent of their
        // lengths, so 1e-10 sends angles below about 1e-5 radians to the collinear branch.
        if (nn / (LA * LB) >= 1e-10)
        {
            // Crossing lines: the mutually closest points decide.
            const CVector3d n2 = n / nn;
            // For A from (0, 0, 0) to (4, 0, 0) and B from (1, -1, 0) to (1, 3, 0), n = (0, 0, 16)
            // and both parameters are 4 * 16 / 256 = 0.25, so P and Q meet at (1, 0, 0).
            sa = w.Cross(dB).Dot(n2);
            sb = w.Cross(dA).Dot(n2);
            const CPoint3d P = a0 + sa * dA;
            const CPoint3d Q = b0 + sb * dB;
            int bitA = 0, bitB = 0;
            // An end within the tolerance wins over the interior, even when the parameter falls
            // slightly outside 0..1; the parameter is not clamped.
            if (P.IsEqual(a0, tol))
                bitA = kHitAStart;
            else if (P.IsEqual(a1, tol))
                bitA = kHitAEnd;
            else if (sa > 0.0 && sa < 1.0)
                bitA = kHitAInterior;
            if (Q.IsEqual(b0, tol))
                bitB = kHitBStart;
            else if (Q.IsEqual(b1, tol))
                bitB = kHitBEnd;
            else if (sb > 0.0 && sb < 1.0)
                bitB = kHitBInterior;
            if (bitA && bitB && P.IsEqual(Q, tol))
            {
                hit = Mid(P, Q);
                code = bitA | bitB;
            }
        }
        else if (!(dA.Cross(w).LengthSquared() / (LA * w.LengthSquared()) > 1e-10))
        {
            // Collinear (a NaN ratio, b0 exactly at a0, does not reject): at most one meeting point.
            auto onA = [&](const CPoint3d& b, int result)
            {
                // A shared end is left to the table below, which reports it as an end of both
                // segments.
                if (b.IsEqual(a0, tol) || b.IsEqual(a1, tol))
                    return 0;
                sa = Project(b, a0, dA, LA);
                const CPoint3d P = a0 + sa * dA;
                if (P.IsEqual(b, tol) && sa >= 0.0 && sa <= 1.0)
                {
                    hit = Mid(P, b);
                    return result;
                }
                return 0;
            };
            auto onB = [&](const CPoint3d& a, int result)
            {
                if (a.IsEqual(b0, tol) || a.IsEqual(b1, tol))
                    return 0;
                sb = Project(a, b0, dB, LB);
                const CPoint3d Q = b0 + sb * dB;
                if (Q.IsEqual(a, tol) && sb >= 0.0 && sb <= 1.0)
                {
                    hit = Mid(a, Q);
                    return result;
                }
                return 0;
            };
            // The order of the tries decides which point of an overlap is reported. On the x axis,
            // A from 0 to 4 and B from 2 to 6 give b0 inside A with sa = 0.5, sb = 0 and code 12;
            // a1 inside B is not tried. Each lambda sets only one parameter, so the other is set
            // before the call.
            sb = 0.0;
            code = onA(b0, 12);
            if (!code)
            {
                sb = 1.0;
                code = onA(b1, 20);
            }
            if (!code)
            {
                sa = 0.0;
                code = onB(a0, 33);
            }
            if (!code)
            {
                sa = 1.0;
                code = onB(a1, 34);
            }
            if (!code)
            {
                struct Shared
                {
                    const CPoint3d& a;
                    const CPoint3d& b;
                    double ta, tb;
                    int result;
                };
                // Reached when no end lies in the other's interior. A from 0 to 4 and B from 4 to
                // 8 match in the third row, with code 10, sa = 1 and sb = 0; identical segments
                // match in the first.
                const Shared shared[] = {{a0, b0, 0.0, 0.0, 9},
                                         {a0, b1, 0.0, 1.0, 17},
                                         {a1, b0, 1.0, 0.0, 10},
                                         {a1, b1, 1.0, 1.0, 18}};
                for (const Shared& s : shared)
                {
                    if (s.a.IsEqual(s.b, tol))
                    {
                        sa = s.ta;
                        sb = s.tb;
                        hit = Mid(s.a, s.b);
                        code = s.result;
                        break;
                    }
                }
            }
        }
    }

    if (code == 0)
    {
        sa = -1.0;
        sb = -1.0;
        return 0;
    }
    // Written last and only on a hit, so out may be one of the input points and keeps its value
    // when the result is 0.
    out = hit;
    return code;
}

bool IntersectSegments(CPoint3d& out, const CPoint3d& a0, const CPoint3d& a1, const CPoint3d& b0,
                       const CPoint3d& b1)
{
    return IntersectSegments(out, a0, a1, b0, b1, nullptr, nullptr) > 0;
}

} // namespace tavrel::geometry
