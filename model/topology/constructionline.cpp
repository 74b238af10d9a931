/*
 * Implements the guides' common base and the guide line, which holds a CLine3d and a dash pattern.
 * The base drops any material after reading and refuses new ones. Setters call RecordChange before
 * they write, and both bounds queries end in AddPoints. Serialize chooses the layout by target
 * file version when storing and by class version when loading, so its two halves must be changed
 * together.
 */
#include "model/topology/constructionline.h"

#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/boundingbox.h"
#include "geometry/lineutils.h"
#include "geometry/transformation.h"
#include "model/materials/material.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CConstructionGeometry, CDrawingElement, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CConstructionLine, CConstructionGeometry, VERSIONABLE_SCHEMA | 1)

// ---- the common base

void CConstructionGeometry::Serialize(CArchive& ar)
{
    // The base part must run first: it may bring in a material, which is then dropped below.
    CDrawingElement::Serialize(ar);
    // Guides never keep a material, whatever a file says.
    if (m_pMaterial != nullptr)
    {
        // Hand the reference back before clearing the pointer, or the material would go on
        // counting an element that no longer uses it.
        m_pMaterial->RemoveReference(true);
        m_pMaterial = nullptr;
    }
}

bool CConstructionGeometry::CanHaveMaterial(CMaterial*)
{
    return false;
}

void CConstructionGeometry::SetPosition(const CPoint3d&) {}

// ---- lines

CConstructionLine::CConstructionLine() : m_stipple(0) {}

CConstructionLine::CConstructionLine(const CRay3d& ray) : m_line(ray, true, true), m_stipple(0) {}

CConstructionLine::CConstructionLine(const CLine3d& line) : m_line(line), m_stipple(0) {}

CConstructionLine::CConstructionLine(const CPoint3d& p1, const CPoint3d& p2) : m_line(p1, p2), m_stipple(0) {}

CConstructionLine::CConstructionLine(const CConstructionLine& other)
    : CEntityInherit(other), m_line(other.m_line), m_stipple(other.m_stipple)
{
}

void CConstructionLine::SwapOwn(CConstructionLine& other)
{
    std::swap(m_line, other.m_line);
    std::swap(m_stipple, other.m_stipple);
}

void CConstructionLine::Transform(const CTransformation& transform)
{
    RecordChange(true);
    m_line.CRay3d::Transform(transform);
}

void CConstructionLine::SetLine(const CRay3d& ray)
{
    RecordChange(true);
    m_line = CLine3d(ray, true, true);
}

void CConstructionLine::SetPosition(const CPoint3d& point)
{
    RecordChange(true);
    m_line.m_origin = point;
}

WORD CConstructionLine::GetDrawStipple() const
{
    // Zero means no pattern of its own. With 0 stored, a hidden line gets 0x3333 and a shown one
    // 0x0F0F; a stored 0x00FF is returned whatever the flag says.
    if (m_stipple != 0)
        return m_stipple;
    return IsHiddenFlag() ? kConstructionStippleHidden : kConstructionStipple;
}

void CConstructionLine::SetStipple(WORD pattern)
{
    // An unchanged pattern records no change. Setting 0 goes back to the default patterns.
    if (pattern == m_stipple)
        return;
    RecordChange(true);
    m_stipple = pattern;
}

void CConstructionLine::AddPoints(CBoundingBox3d& box, const CTransformation* pTransform) const
{
    // The point is taken by value, so transforming it leaves the line itself alone.
    auto add = [&](CPoint3d p)
    {
        if (pTransform != nullptr)
            pTransform->Transform(p);
        box.Add(p);
    };
    CPoint3d start;
    CPoint3d end;
    // A line lacking either end adds just its origin, which keeps the box finite; a half-line is
    // treated like an infinite line here.
    if (m_line.GetStartPoint(start) && m_line.GetEndPoint(end))
    {
        add(start);
        add(end);
    }
    else
    {
        add(m_line.m_origin);
    }
}

void CConstructionLine::AddBounds(CBoundingBox3d& box)
{
    AddPoints(box, nullptr);
}

void CConstructionLine::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    AddPoints(box, &transform);
}

int CConstructionLine::Intersect(const CRay3d& ray, CPoint3d& point)
{
    double t1 = 0.0;
    double t2 = 0.0;
    // For a line along X through the origin and a ray down Z through (5, 3, 10), the closest point
    // on the line is (5, 0, 0).
    if (!GetClosestPointParameters(m_line.m_origin, m_line.m_direction, ray.GetOrigin(), ray.GetDirection(),
                                   t1, t2))
    {
        point = m_line.m_origin;
        return 4;
    }
    point = m_line.GetPoint(t1);
    return 1;
}

void CConstructionLine::Serialize(CArchive& ar)
{
    CConstructionGeometry::Serialize(ar);
    if (ar.IsStoring())
    {
        switch (CVersionInfo::GetFileVersion())
        {
        case KORVANTA4_0:
        case KORVANTA5_0:
        case KORVANTA6_0:
        case KORVANTA7_0:
            ar << m_line;
            ar << static_cast<LONG>(m_stipple);
            break;
        case KORVANTA3_0:
            // This format has no room for the ends or the pattern; reading it back gives a line
            // with pattern 0.
            ar << m_line.m_origin;
            ar << m_line.m_direction;
            break;
        default:
            KV_ASSERT(0);
            break;
        }
        return;
    }
    if (CVersionMap::GetClassVersion(RUNTIME_CLASS(CConstructionLine)) > 0)
    {
        LONG pattern = 0;
        ar >> m_line;
        ar >> pattern;
        // The pattern travels as a LONG, so 0x0F0F is stored as 3855 and cut back to 16 bits here.
        m_stipple = static_cast<WORD>(pattern & 0xFFFF);
    }
    else
    {
        CPoint3d origin;
        CUnitVector3d direction;
        ar >> origin;
        ar >> direction;
        m_line = CLine3d(CRay3d(origin, direction), true, true);
        m_stipple = 0;
    }
}

int CConstructionLine::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    if (mode == 2 || m_line.IsValid())
        return 0;
    AppendToMessageLog(21741u, static_cast<LPCTSTR>(GetEntityDescription(this)));
    return SetValidityStatus(this, 2, pStatuses);
}
