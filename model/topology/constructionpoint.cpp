/*
 * Implements the guide point: a position plus an anchor that may be shown joined to it. Position
 * and anchor are transformed, stored and validated together whether or not the anchor is shown,
 * while bounds and Intersect look at the position alone. Changes call RecordChange before the
 * first write.
 */
#include "model/topology/constructionpoint.h"

#include <utility>

#include "foundation/carchive.h"
#include "foundation/messagelog.h"
#include "geometry/boundingbox.h"
#include "geometry/transformation.h"
#include "model/root/geomarchive.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CConstructionPoint, CConstructionGeometry, VERSIONABLE_SCHEMA | 0)

CConstructionPoint::CConstructionPoint() : m_bShowAnchorLine(false) {}

CConstructionPoint::CConstructionPoint(const CPoint3d& position)
    : m_position(position), m_bShowAnchorLine(false)
{
}

CConstructionPoint::CConstructionPoint(const CPoint3d& position, const CPoint3d& anchor)
    : m_position(position), m_anchor(anchor), m_bShowAnchorLine(true)
{
}

// Copies the same three members that SwapOwn exchanges; a new member has to be added to both.
CConstructionPoint::CConstructionPoint(const CConstructionPoint& other)
    : CEntityInherit(other), m_position(other.m_position), m_anchor(other.m_anchor),
      m_bShowAnchorLine(other.m_bShowAnchorLine)
{
}

void CConstructionPoint::SwapOwn(CConstructionPoint& other)
{
    std::swap(m_position, other.m_position);
    std::swap(m_anchor, other.m_anchor);
    std::swap(m_bShowAnchorLine, other.m_bShowAnchorLine);
}

void CConstructionPoint::Transform(const CTransformation& transform)
{
    RecordChange(true);
    // The anchor moves along, so the segment between the two keeps its relation to the point.
    transform.Transform(m_position);
    transform.Transform(m_anchor);
}

void CConstructionPoint::SetPosition(const CPoint3d& point)
{
    RecordChange(true);
    // The anchor stays where it is, so a shown segment stretches to the new position.
    m_position = point;
}

void CConstructionPoint::AddBounds(CBoundingBox3d& box)
{
    box.Add(m_position);
}

void CConstructionPoint::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    // Works on a copy, because Transform changes the point it is given.
    CPoint3d p = m_position;
    transform.Transform(p);
    box.Add(p);
}

int CConstructionPoint::Intersect(const CRay3d&, CPoint3d& point)
{
    // The ray plays no part: a point is its own closest point. The result 1 is the one a line
    // gives when it is not parallel to the ray.
    point = m_position;
    return 1;
}

void CConstructionPoint::Serialize(CArchive& ar)
{
    CConstructionGeometry::Serialize(ar);
    if (ar.IsStoring())
    {
        // Reading below must follow this exact order; there is no version switch here.
        ar << m_position << m_anchor;
        ar << m_bShowAnchorLine;
    }
    else
    {
        ar >> m_position >> m_anchor;
        ar >> m_bShowAnchorLine;
    }
}

int CConstructionPoint::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    if (mode == 2)
        return 0;
    // Both points are checked before the status is set, so one pass can log both messages.
    int status = 0;
    const CLazyEntityDescription description(this);
    if (!m_position.IsValid())
    {
        AppendToMessageLog(21742u, static_cast<LPCTSTR>(description));
        status = 2;
    }
    if (!m_anchor.IsValid())
    {
        AppendToMessageLog(21743u, static_cast<LPCTSTR>(description));
        status = 2;
    }
    return status != 0 ? SetValidityStatus(this, status, pStatuses) : 0;
}
