/*
 * Keeps one plane in its component's coordinates, edits it, switches it on and off as the
 * component's active section, and works out the rectangle it covers. An edit first records the
 * change, then writes m_plane, then drops the slice cut with the old plane. m_rect is derived
 * data: it is not serialized, copied or swapped, and holds what the last UpdateRect call found.
 * The active state lives in the parent component, so the activation methods reach it through
 * ComponentOf.
 */
#include "model/components/sectionplane.h"

#include <cmath>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/point2d.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

IMPLEMENT_SERIAL(CSectionPlane, CDrawingElement, VERSIONABLE_SCHEMA | 2)

namespace
{

bool IsFinite(double v)
{
    return std::isfinite(v);
}

} // namespace

// A missing parent and a parent of another class both give null, so callers have one case to test.
// pEntity itself must not be null.
CComponent* CSectionPlane::ComponentOf(const CEntity* pEntity)
{
    return dynamic_cast<CComponent*>(pEntity->GetParent());
}

CSectionPlane::CSectionPlane() : m_plane(0.0, 0.0, 1.0, 0.0) {}

CSectionPlane::CSectionPlane(const CPlane& plane) : m_plane(plane) {}

CSectionPlane::CSectionPlane(const CSectionPlane& other) : CEntityInherit(other), m_plane(other.m_plane) {}

CSectionPlane::~CSectionPlane()
{
    if (HasDrawingLayer())
        ReleaseDrawingState();
}

void CSectionPlane::Swap(CEntity& other)
{
    CEntityInherit::Swap(other);
    InvalidateSlice();
}

void CSectionPlane::SwapOwn(CSectionPlane& other)
{
    std::swap(m_plane, other.m_plane);
}

void CSectionPlane::Serialize(CArchive& ar)
{
    CDrawingElement::Serialize(ar);
    if (ar.IsStoring())
        ar << m_plane;
    else
        ar >> m_plane;
}

void CSectionPlane::Transform(const CTransformation& transform)
{
    // Returning before RecordChange means an identity leaves no recorded change and keeps the
    // built slice.
    if (transform.IsIdentity())
        return;
    RecordChange(true);
    transform.Transform(m_plane);
    InvalidateSlice();
}

void CSectionPlane::SetPlane(const CPlane& plane)
{
    // The coefficients are compared one by one, so a flipped plane counts as a change: (0, 0, 1,
    // 0) against (0, 0, -1, 0) covers the same points but differs by 2 in C. The comparison is
    // with the stored plane, so a slow drift is taken once it adds up to the tolerance.
    if (std::fabs(plane.A() - m_plane.A()) < g_lengthTolerance &&
        std::fabs(plane.B() - m_plane.B()) < g_lengthTolerance &&
        std::fabs(plane.C() - m_plane.C()) < g_lengthTolerance &&
        std::fabs(plane.D() - m_plane.D()) < g_lengthTolerance)
        return;
    RecordChange(true);
    m_plane = plane;
    InvalidateSlice();
}

void CSectionPlane::InvalidateSlice()
{
    // Only the drawing layer builds a cut, so only it has one to free.
    if (HasDrawingLayer())
        ReleaseSlice();
}

bool CSectionPlane::IsActive() const
{
    CComponent* pParent = ComponentOf(this);
    return pParent != nullptr && pParent->GetActiveSectionPlane() == this;
}

void CSectionPlane::Activate()
{
    CComponent* pParent = ComponentOf(this);
    if (pParent != nullptr && !IsActive())
        pParent->SetActiveSectionPlane(this);
}

void CSectionPlane::Deactivate()
{
    // IsActive is true only when the parent is a component, so ComponentOf cannot give null here.
    if (IsActive())
        ComponentOf(this)->SetActiveSectionPlane(nullptr);
}

void CSectionPlane::ToggleActive()
{
    if (IsActive())
        Deactivate();
    else
        Activate();
}

CColor CSectionPlane::GetDefaultColor(IModelView*, const CRenderingOptions& options)
{
    return options.GetSectionDefaultCutColor();
}

bool CSectionPlane::EraseFrom(CComponent* pComponent)
{
    // The active plane is cleared before the base class erases the entity, while this pointer can
    // still be compared and the model still holds it.
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel != nullptr && pModel->GetActiveSectionPlane() == this)
        pModel->SetActiveSectionPlane(nullptr);
    return CDrawingElement::EraseFrom(pComponent);
}

// ---- geometry

CTransformation CSectionPlane::GetFrame() const
{
    return CTransformation(m_plane.GetPoint(), m_plane.GetNormal());
}

void CSectionPlane::AddBounds(CBoundingBox3d& box)
{
    // With the plane z = 5 and a box centred at (2, 3, 0), the point added is (2, 3, 5). The
    // centre is that of the box as filled so far, so the result depends on what was added before.
    const CPoint3d center = box.IsEmpty() ? CPoint3d(0.0, 0.0, 0.0) : box.GetCenter();
    box.Add(center.ProjectTo(m_plane));
}

void CSectionPlane::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    // Works on a copy, so asking for transformed bounds leaves m_plane and its slice alone.
    CPlane plane = m_plane;
    transform.Transform(plane);
    const CPoint3d center = box.IsEmpty() ? CPoint3d(0.0, 0.0, 0.0) : box.GetCenter();
    box.Add(center.ProjectTo(plane));
}

void CSectionPlane::UpdateRect()
{
    CBoundingBox3d bounds;
    if (CComponent* pParent = ComponentOf(this))
        bounds = pParent->GetBounds();
    // Without a component, or with an empty one, the rectangle shrinks to the projection of the
    // origin instead of being computed from an empty box.
    if (bounds.IsEmpty())
        bounds.Add(CPoint3d(0.0, 0.0, 0.0));
    const CTransformation inverse = GetFrame().GetInverse();
    CBoundingBox2d rect;
    // The three low bits of i choose minimum or maximum per axis, which visits the eight corners:
    // i = 5 (binary 101) takes maximum x, minimum y, maximum z.
    for (int i = 0; i < 8; ++i)
    {
        const CPoint3d corner((i & 1) != 0 ? bounds.GetMax(0) : bounds.GetMin(0),
                              (i & 2) != 0 ? bounds.GetMax(1) : bounds.GetMin(1),
                              (i & 4) != 0 ? bounds.GetMax(2) : bounds.GetMin(2));
        // Projecting before changing to the plane's frame puts the point at z = 0 there, so
        // dropping z below loses nothing.
        const CPoint3d projected = inverse * corner.ProjectTo(m_plane);
        if (std::fabs(projected.Z()) >= g_lengthTolerance)
            AfxAssertFailedLine(__FILE__, __LINE__, "IsZero(proj.Z())");
        rect.Add(CPoint2d(projected.X(), projected.Y()));
    }
    m_rect = rect;
}

// ---- validity

int CSectionPlane::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    // A NaN coefficient fails the "nearly equal" test in SetPlane and is stored as a change, so it
    // is reported here. The rectangle is computed from the plane, so the plane is tested first.
    if (!IsFinite(m_plane.A()) || !IsFinite(m_plane.B()) || !IsFinite(m_plane.C()) || !IsFinite(m_plane.D()))
    {
        AppendToMessageLog(21819u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 2, pStatuses);
    }
    if (mode != 2)
    {
        const CRange& x = m_rect.XRange();
        const CRange& y = m_rect.YRange();
        if (!IsFinite(x.GetMin()) || !IsFinite(x.GetMax()) || !IsFinite(y.GetMin()) || !IsFinite(y.GetMax()))
        {
            AppendToMessageLog(21820u, static_cast<LPCTSTR>(GetEntityDescription(this)));
            return SetValidityStatus(this, 2, pStatuses);
        }
    }
    return 0;
}
