// The stored form of the geometry kernel's values and of packed colours inside model records: plain
// little-endian doubles (colours four bytes), no tag and no length; the owning record's schema says
// which value follows.
#pragma once

#include "foundation/color.h"
#include "geometry/circle3d.h"
#include "geometry/line3d.h"
#include "geometry/matrix3x3.h"
#include "geometry/plane.h"
#include "geometry/point2d.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"

class CArchive;

CArchive& operator<<(CArchive& ar, const tavrel::geometry::CPoint2d& p);
CArchive& operator>>(CArchive& ar, tavrel::geometry::CPoint2d& p);
CArchive& operator<<(CArchive& ar, const tavrel::geometry::CPoint3d& p);
CArchive& operator>>(CArchive& ar, tavrel::geometry::CPoint3d& p);
CArchive& operator<<(CArchive& ar, const tavrel::geometry::CVector3d& v);
CArchive& operator>>(CArchive& ar, tavrel::geometry::CVector3d& v);
// Reading normalises; a vector shorter than the kernel's threshold becomes zero.
CArchive& operator<<(CArchive& ar, const tavrel::geometry::CUnitVector3d& u);
CArchive& operator>>(CArchive& ar, tavrel::geometry::CUnitVector3d& u);
// Reading normalises (a, b, c) and scales d alike.
CArchive& operator<<(CArchive& ar, const tavrel::geometry::CPlane& plane);
CArchive& operator>>(CArchive& ar, tavrel::geometry::CPlane& plane);
CArchive& operator<<(CArchive& ar, const tavrel::geometry::CMatrix3x3& m);
CArchive& operator>>(CArchive& ar, tavrel::geometry::CMatrix3x3& m);
// 3x3 part by rows, translation, scale; reading rebuilds the identity and rigid flags.
CArchive& operator<<(CArchive& ar, const tavrel::geometry::CTransformation& t);
CArchive& operator>>(CArchive& ar, tavrel::geometry::CTransformation& t);
CArchive& operator<<(CArchive& ar, const tavrel::geometry::CRay3d& ray);
CArchive& operator>>(CArchive& ar, tavrel::geometry::CRay3d& ray);
// Origin, direction, tmin, tmax; unbounded ends keep their +-1e30 sentinels.
CArchive& operator<<(CArchive& ar, const tavrel::geometry::CLine3d& line);
CArchive& operator>>(CArchive& ar, tavrel::geometry::CLine3d& line);
// Red, green, blue, alpha bytes.
CArchive& operator<<(CArchive& ar, tavrel::utils::CColor color);
CArchive& operator>>(CArchive& ar, tavrel::utils::CColor& color);

// Centre, normal, x axis, start and end angle, y axis. Always stored with the y axis; bWithYAxis says
// whether the record being read carries it (without it the y axis is rebuilt as normal x x axis).
void SerializeArc3d(CArchive& ar, tavrel::geometry::CArc3d& arc, bool bWithYAxis);
