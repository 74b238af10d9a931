// The walks over a face's edges and vertices, and the visitors that face and loop code apply to
// vertex positions.
#pragma once

#include "geometry/boundingbox.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/vector3d.h"
#include "model/topology/face.h"

// The edge of each use, one result per use.
class CEnumEdgeFace : public CEnumEdge
{
public:
    explicit CEnumEdgeFace(const CFace* pFace) : m_uses(pFace) {}
    void Reset() override { m_uses.Reset(); }
    bool Next(CEdge*& out) override;

private:
    CEnumEdgeUseFace m_uses;
};

// The start vertex of each use in loop direction, one result per use.
class CEnumVertexFace : public CEnumVertex
{
public:
    explicit CEnumVertexFace(const CFace* pFace) : m_uses(pFace) {}
    void Reset() override { m_uses.Reset(); }
    bool Next(CVertex*& out) override;

private:
    CEnumEdgeUseFace m_uses;
};

// The extent of points along two axes, measured from the first point.
class CCornersProc : public CPointProc
{
public:
    CCornersProc(const tavrel::geometry::CVector3d& xAxis, const tavrel::geometry::CVector3d& yAxis)
        : m_xAxis(xAxis), m_yAxis(yAxis)
    {
    }
    bool Visit(const tavrel::geometry::CPoint3d& point) override;

    tavrel::geometry::CVector3d m_xAxis;
    tavrel::geometry::CVector3d m_yAxis;
    bool m_bStarted = false;
    tavrel::geometry::CPoint3d m_origin;
    double m_xMin = 0.0;
    double m_yMin = 0.0;
    double m_xMax = 0.0;
    double m_yMax = 0.0;
};

// Grows a box by the points, transformed when a transformation is given.
class CAccumulateExtents : public CPointProc
{
public:
    CAccumulateExtents(tavrel::geometry::CBoundingBox3d& box,
                       const tavrel::geometry::CTransformation* pTransform)
        : m_box(box), m_pTransform(pTransform)
    {
    }
    bool Visit(const tavrel::geometry::CPoint3d& point) override;

private:
    tavrel::geometry::CBoundingBox3d& m_box;
    const tavrel::geometry::CTransformation* m_pTransform;
};

// The largest distance of the points from a line.
class CDistanceFromLineProc : public CPointProc
{
public:
    explicit CDistanceFromLineProc(const tavrel::geometry::CRay3d& line) : m_line(line) {}
    bool Visit(const tavrel::geometry::CPoint3d& point) override;

    tavrel::geometry::CRay3d m_line;
    double m_maxDistance = 0.0;
};
