/*
 * The edge and vertex walks step through the face's edge uses and hand out one part of each, so an
 * edge the face uses twice comes out twice. The visitors take one position per call and keep
 * running results in their own members or in the caller's box. They return true for every point,
 * whatever it did to the result.
 */
#include "model/topology/faceenumerators.h"

#include <algorithm>

#include "geometry/transformation.h"
#include "model/topology/edgeuse.h"

using namespace tavrel::geometry;

bool CEnumEdgeFace::Next(CEdge*& out)
{
    CEdgeUse* pUse = nullptr;
    if (!m_uses.Next(pUse))
        return false;
    out = pUse->GetEdge();
    return true;
}

bool CEnumVertexFace::Next(CVertex*& out)
{
    CEdgeUse* pUse = nullptr;
    if (!m_uses.Next(pUse))
        return false;
    out = pUse->GetStart();
    return true;
}

bool CCornersProc::Visit(const CPoint3d& point)
{
    // The first point has offset 0 on both axes, so each range includes 0 from then on.
    if (!m_bStarted)
    {
        m_origin = point;
        m_xMin = m_yMin = m_xMax = m_yMax = 0.0;
        m_bStarted = true;
        return true;
    }
    CVector3d offset = point - m_origin;
    double x = offset.Dot(m_xAxis);
    double y = offset.Dot(m_yAxis);
    m_xMin = std::min(m_xMin, x);
    m_xMax = std::max(m_xMax, x);
    m_yMin = std::min(m_yMin, y);
    m_yMax = std::max(m_yMax, y);
    return true;
}

bool CAccumulateExtents::Visit(const CPoint3d& point)
{
    CPoint3d p = point;
    if (m_pTransform != nullptr)
        m_pTransform->Transform(p);
    m_box.Add(p);
    return true;
}

bool CDistanceFromLineProc::Visit(const CPoint3d& point)
{
    m_maxDistance = std::max(m_maxDistance, point.DistanceTo(m_line));
    return true;
}
