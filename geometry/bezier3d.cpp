/*
 * Evaluates, splits and flattens a cubic curve in space by repeated interpolation between its four
 * control points. Drawing halves the curve until each piece is flat enough or the depth limit is
 * reached, then sends that piece's end point to the receiver.
 */
#include "geometry/bezier3d.h"

#include "geometry/lineutils.h"

namespace tavrel::geometry
{

namespace
{

CPoint3d Lerp(const CPoint3d& a, const CPoint3d& b, double t)
{
    return CPoint3d(1.0 - t, a, t, b);
}

CPoint3d Mid(const CPoint3d& a, const CPoint3d& b)
{
    return CPoint3d(0.5, a, 0.5, b);
}

} // namespace

CBezier3d::CBezier3d(const CPoint3d& p0, const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3)
    : m_p0(p0), m_p1(p1), m_p2(p2), m_p3(p3)
{
}

CBezier3d::CBezier3d(const CPoint3d& start, const CUnitVector3d& startDir, const CPoint3d& end,
                     const CUnitVector3d& endDir)
    : m_p0(start), m_p3(end)
{
    const double third = start.Distance(end) / 3.0;
    m_p1 = CPoint3d(start, third, startDir);
    // The minus sign steps back from the end, so endDir points the way the curve travels. For a
    // straight run from 0 to 9 the inner points fall at 3 and 6.
    m_p2 = CPoint3d(end, -third, endDir);
}

CPoint3d CBezier3d::GetPoint(double t) const
{
    const CPoint3d a0 = Lerp(m_p0, m_p1, t), a1 = Lerp(m_p1, m_p2, t), a2 = Lerp(m_p2, m_p3, t);
    return Lerp(Lerp(a0, a1, t), Lerp(a1, a2, t), t);
}

CUnitVector3d CBezier3d::GetTangent(double t) const
{
    const CPoint3d a0 = Lerp(m_p0, m_p1, t), a1 = Lerp(m_p1, m_p2, t), a2 = Lerp(m_p2, m_p3, t);
    return CUnitVector3d(Lerp(a0, a1, t), Lerp(a1, a2, t));
}

CRay3d CBezier3d::GetTangentRay(double t) const
{
    return CRay3d(GetPoint(t), GetTangent(t));
}

bool CBezier3d::IsFlat(double tol) const
{
    return IsPointNearLine(m_p0, m_p3, m_p1, tol) && IsPointNearLine(m_p0, m_p3, m_p2, tol);
}

void CBezier3d::Split(CBezier3d& left, CBezier3d& right) const
{
    const CPoint3d L1 = Mid(m_p0, m_p1), H = Mid(m_p1, m_p2), R2 = Mid(m_p2, m_p3);
    const CPoint3d L2 = Mid(L1, H), R1 = Mid(H, R2);
    const CPoint3d M = Mid(L2, R1);
    left = CBezier3d(m_p0, L1, L2, M);
    // Both halves share M exactly, so no gap opens between them.
    right = CBezier3d(M, R1, R2, m_p3);
}

void CBezier3d::Draw(IBezier3dDraw* out, double tol) const
{
    if (out)
        Draw(out, tol, 0);
}

void CBezier3d::Draw(IBezier3dDraw* out, double tol, int depth) const
{
    if (depth >= kMaxDrawDepth || IsFlat(tol))
    {
        // The start point is never sent, so the receiver must already stand at m_p0.
        out->LineTo(m_p3);
        return;
    }
    CBezier3d left, right;
    Split(left, right);
    // Left goes before right to keep the points in curve order.
    left.Draw(out, tol, depth + 1);
    right.Draw(out, tol, depth + 1);
}

} // namespace tavrel::geometry
