/*
 * Reads and writes geometry values and colours as bare sequences of numbers, with no tags or
 * lengths, so each reader must take exactly what its writer put, in the same order. Larger types
 * are built from smaller ones, a line from a ray and a ray from a point and a unit vector, so
 * changing a small format changes those too.
 */
#include "model/root/geomarchive.h"

#include "foundation/carchive.h"

using namespace tavrel::geometry;

namespace
{

void StoreXYZ(CArchive& ar, double x, double y, double z)
{
    ar << x << y << z;
}

void LoadXYZ(CArchive& ar, double& x, double& y, double& z)
{
    ar >> x >> y >> z;
}

} // namespace

CArchive& operator<<(CArchive& ar, const CPoint2d& p)
{
    return ar << p.x << p.y;
}

CArchive& operator>>(CArchive& ar, CPoint2d& p)
{
    return ar >> p.x >> p.y;
}

CArchive& operator<<(CArchive& ar, const CPoint3d& p)
{
    StoreXYZ(ar, p.m_x, p.m_y, p.m_z);
    return ar;
}

CArchive& operator>>(CArchive& ar, CPoint3d& p)
{
    LoadXYZ(ar, p.m_x, p.m_y, p.m_z);
    return ar;
}

CArchive& operator<<(CArchive& ar, const CVector3d& v)
{
    StoreXYZ(ar, v.m_x, v.m_y, v.m_z);
    return ar;
}

CArchive& operator>>(CArchive& ar, CVector3d& v)
{
    LoadXYZ(ar, v.m_x, v.m_y, v.m_z);
    return ar;
}

CArchive& operator<<(CArchive& ar, const CUnitVector3d& u)
{
    StoreXYZ(ar, u.m_x, u.m_y, u.m_z);
    return ar;
}

CArchive& operator>>(CArchive& ar, CUnitVector3d& u)
{
    double x, y, z;
    LoadXYZ(ar, x, y, z);
    // Goes through Set with all three components at once instead of writing the fields one by one.
    u.Set(x, y, z);
    return ar;
}

CArchive& operator<<(CArchive& ar, const CPlane& plane)
{
    ar << plane.m_a << plane.m_b << plane.m_c << plane.m_d;
    return ar;
}

CArchive& operator>>(CArchive& ar, CPlane& plane)
{
    double a, b, c, d;
    ar >> a >> b >> c >> d;
    plane.Set(a, b, c, d);
    return ar;
}

CArchive& operator<<(CArchive& ar, const CMatrix3x3& m)
{
    for (double e : m.m_e)
        ar << e;
    return ar;
}

CArchive& operator>>(CArchive& ar, CMatrix3x3& m)
{
    for (double& e : m.m_e)
        ar >> e;
    return ar;
}

CArchive& operator<<(CArchive& ar, const CTransformation& t)
{
    for (double e : t.m_matrix)
        ar << e;
    for (double e : t.m_translation)
        ar << e;
    ar << t.m_scale;
    return ar;
}

CArchive& operator>>(CArchive& ar, CTransformation& t)
{
    // Mirrors the writer's 13 numbers: nine of the matrix, three of the translation, then the
    // scale.
    double matrix[9], translation[3], scale;
    for (double& e : matrix)
        ar >> e;
    for (double& e : translation)
        ar >> e;
    ar >> scale;
    t.SetComponents(matrix, translation, scale);
    return ar;
}

CArchive& operator<<(CArchive& ar, const CRay3d& ray)
{
    return ar << ray.m_origin << ray.m_direction;
}

CArchive& operator>>(CArchive& ar, CRay3d& ray)
{
    return ar >> ray.m_origin >> ray.m_direction;
}

CArchive& operator<<(CArchive& ar, const CLine3d& line)
{
    // The cast selects the ray operator; without it this operator would call itself without end.
    ar << static_cast<const CRay3d&>(line);
    ar << line.m_tmin << line.m_tmax;
    return ar;
}

CArchive& operator>>(CArchive& ar, CLine3d& line)
{
    CPoint3d origin;
    CUnitVector3d direction;
    ar >> origin >> direction;
    // A fresh unbounded line takes the direction without moving its origin.
    CLine3d read;
    read.m_origin = origin;
    read.SetDirection(direction);
    ar >> read.m_tmin >> read.m_tmax;
    // Assigned only after every read is done, so a read that throws leaves the caller's line
    // unchanged.
    line = read;
    return ar;
}

CArchive& operator<<(CArchive& ar, tavrel::utils::CColor color)
{
    return ar << color.GetRed() << color.GetGreen() << color.GetBlue() << color.GetAlpha();
}

CArchive& operator>>(CArchive& ar, tavrel::utils::CColor& color)
{
    BYTE r, g, b, a;
    ar >> r >> g >> b >> a;
    color = tavrel::utils::CColor(r, g, b, a);
    return ar;
}

// The flag matters only when loading: storing always writes the y axis, so data stored here must
// be loaded with bWithYAxis true. False is for data that holds no y axis.
void SerializeArc3d(CArchive& ar, CArc3d& arc, bool bWithYAxis)
{
    if (ar.IsStoring())
    {
        ar << arc.m_centre;
        // Of the plane only the normal is stored, not m_d; loading reads these three numbers as a
        // unit vector and passes them to SetNormal.
        StoreXYZ(ar, arc.m_plane.m_a, arc.m_plane.m_b, arc.m_plane.m_c);
        ar << arc.m_xAxis << arc.m_startAngle << arc.m_endAngle << arc.m_yAxis;
        return;
    }
    CUnitVector3d normal;
    ar >> arc.m_centre >> normal;
    arc.SetNormal(normal);
    ar >> arc.m_xAxis >> arc.m_startAngle >> arc.m_endAngle;
    if (bWithYAxis)
        ar >> arc.m_yAxis;
    // The argument is true exactly when no y axis was read.
    arc.UpdateAxes(!bWithYAxis);
}
