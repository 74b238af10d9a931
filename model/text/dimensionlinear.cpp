#include "model/text/dimensionlinear.h"

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <utility>

#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"
#include "viewapi/isketchview.h"
#include "geometry/boundingbox.h"
#include "geometry/tolerance.h"
#include "foundation/lengthformatter.h"
#include "foundation/messagelog.h"
#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "model/draw/activesectionplanestack.h"
#include "model/scenes/camera.h"
#include "model/components/component.h"
#include "model/text/dimensionstyle.h"
#include "model/entity/entityset.h"
#include "model/text/font.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/options/renderingoptions.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "model/topology/vertex.h"
#include "model/scenes/viewdefinition.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

IMPLEMENT_SERIAL(CDimensionLinear, CDimension, VERSIONABLE_SCHEMA | 6)
KV_REGISTER_SCHEMAS(CDimensionLinear, 4, 4, 4, 6, 6)

namespace
{

CVector3d LinearAxis(const CUnitVector3d& u)
{
    return CVector3d(u.X(), u.Y(), u.Z());
}

// The turn about the frame's z axis by a radians.
CTransformation TurnAboutZ(double a)
{
    return CTransformation::Rotation(CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(0.0, 0.0, 1.0), a);
}

// A length or count the text shows, taken toward zero and kept within an int.
int SaturatedPixels(double value)
{
    if (!(value > 0.0))
        return 0;
    return value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

bool IsBelowTolerance(double value)
{
    return std::fabs(value) < g_lengthTolerance;
}

} // namespace

CDimensionLinear::CDimensionLinear()
    : m_normal(0.0, 0.0, 1.0), m_xAxis(1.0, 0.0, 0.0), m_measureDirection(0), m_offset(0.0),
      m_textOutside(0.0), m_textPosition(1)
{
}

CDimensionLinear::CDimensionLinear(const CPointRef& first, const CPointRef& second) : CDimensionLinear()
{
    m_pointRef1 = first;
    m_pointRef2 = second;
    AddBackReferences();
}

CDimensionLinear::CDimensionLinear(const CDimensionLinear& other)
    : CDimension(other), m_pointRef1(other.m_pointRef1), m_pointRef2(other.m_pointRef2),
      m_normal(other.m_normal), m_xAxis(other.m_xAxis), m_measureDirection(other.m_measureDirection),
      m_offset(other.m_offset), m_textOutside(other.m_textOutside), m_textPosition(other.m_textPosition)
{
}

CDimensionLinear::~CDimensionLinear() = default;

int CDimensionLinear::GetEntityType() const
{
    return KVR_DimensionLinear;
}

CEntity* CDimensionLinear::Clone() const
{
    return new CDimensionLinear(*this);
}

void CDimensionLinear::Swap(CEntity& other)
{
    auto* pOther = dynamic_cast<CDimensionLinear*>(&other);
    if (pOther == nullptr)
    {
        CDimension::Swap(other);
        return;
    }
    RemoveBackReferences();
    CDimension::Swap(other);
    std::swap(m_pointRef1, pOther->m_pointRef1);
    std::swap(m_pointRef2, pOther->m_pointRef2);
    std::swap(m_normal, pOther->m_normal);
    std::swap(m_xAxis, pOther->m_xAxis);
    std::swap(m_measureDirection, pOther->m_measureDirection);
    std::swap(m_offset, pOther->m_offset);
    std::swap(m_textOutside, pOther->m_textOutside);
    std::swap(m_textPosition, pOther->m_textPosition);
    AddBackReferences();
}

void CDimensionLinear::ResetDefaults()
{
    m_measureDirection = 0;
    m_offset = 0.0;
    m_textOutside = 0.0;
    m_textPosition = 1;
    m_normal = CUnitVector3d(0.0, 0.0, 1.0);
    m_xAxis = CUnitVector3d(1.0, 0.0, 0.0);
}

// ---- references

void CDimensionLinear::AddBackReferences()
{
    m_pointRef1.AddBackReferences(this);
    m_pointRef2.AddBackReferences(this);
}

void CDimensionLinear::RemoveBackReferences()
{
    m_pointRef1.RemoveBackReferences(this);
    m_pointRef2.RemoveBackReferences(this);
}

bool CDimensionLinear::ReferencesEntity(const CEntity* pEntity) const
{
    return m_pointRef1.Refers(pEntity) || m_pointRef2.Refers(pEntity);
}

void CDimensionLinear::CollectReferencedEntities(CEntitySet& set) const
{
    m_pointRef1.CollectEntities(set, true);
    m_pointRef2.CollectEntities(set, true);
}

void CDimensionLinear::ReplaceReferencedEntity(CEntity* pFrom, CEntity* pTo)
{
    m_pointRef1.ReplaceEntity(this, pFrom, pTo);
    m_pointRef2.ReplaceEntity(this, pFrom, pTo);
}

bool CDimensionLinear::ValidateReferences(bool bFix, int)
{
    const bool bFirst = m_pointRef1.CheckValidity(this, bFix, true);
    const bool bSecond = m_pointRef2.CheckValidity(this, bFix, true);
    return bFirst && bSecond;
}

bool CDimensionLinear::CollectRelatedEntities(CEntitySet& set)
{
    if (set.Contains(this))
        return false;
    CEntitySet used;
    CollectReferencedEntities(used);
    for (CEntity* pEntity : used)
        if (!set.Contains(pEntity))
            return false;
    return CDimension::CollectRelatedEntities(set);
}

void CDimensionLinear::OnReferencedEntityChanged(CEntity* pEntity, int kind, void* data)
{
    // Both references are asked, so that neither stays on an erased or replaced entity when they use
    // the same one.
    bool bHandled = false;
    if (m_pointRef1.Refers(pEntity))
        bHandled = m_pointRef1.OnReferencedEntityChanged(this, kind, pEntity, data) || bHandled;
    if (m_pointRef2.Refers(pEntity))
        bHandled = m_pointRef2.OnReferencedEntityChanged(this, kind, pEntity, data) || bHandled;
    if (!bHandled)
    {
        AfxAssertFailedLine("model/dimensionlinear", 151, "0");
        return;
    }
    if (GetFirstPoint() == GetSecondPoint())
    {
        if (auto* pComponent = dynamic_cast<CComponent*>(GetParent()))
            EraseFrom(pComponent);
    }
}

void CDimensionLinear::OnEntitiesReplaced(const CEntitySet& set, CComponentInstance* pInstance)
{
    m_pointRef1.WrapInInstance(this, set, pInstance);
    m_pointRef2.WrapInInstance(this, set, pInstance);
}

void CDimensionLinear::OnInstanceExploded(CComponentInstance* pInstance, const CMapPtrToPtr* pMap)
{
    m_pointRef1.OnInstanceExploded(this, pInstance, pMap);
    m_pointRef2.OnInstanceExploded(this, pInstance, pMap);
}

void CDimensionLinear::DetachOutside(const CEntitySet& set, bool bMarkOnly)
{
    for (CPointRef* pRef : {&m_pointRef1, &m_pointRef2})
    {
        if (pRef->IsContainedIn(set))
            continue;
        if (bMarkOnly)
        {
            pRef->SetWriteAsPlain(true);
        }
        else
        {
            pRef->GetPoint();
            pRef->Detach(this);
        }
    }
}

bool CDimensionLinear::IsAssociative()
{
    return m_pointRef1.GetType() != kPointRefPlain && m_pointRef2.GetType() != kPointRefPlain;
}

// ---- accessors

CPoint3d CDimensionLinear::GetFirstPoint()
{
    return m_pointRef1.GetPoint();
}

CPoint3d CDimensionLinear::GetSecondPoint()
{
    return m_pointRef2.GetPoint();
}

namespace
{

bool UsesGeometry(const CPointRef& ref)
{
    return ref.GetType() != kPointRefNone && ref.GetType() != kPointRefPlain;
}

} // namespace

void CDimensionLinear::SetFirstPointRef(const CPointRef& pointRef)
{
    if (UsesGeometry(m_pointRef1))
        m_pointRef1.RemoveBackReferences(this);
    RecordChange(true);
    m_pointRef1 = pointRef;
    if (UsesGeometry(m_pointRef1))
        m_pointRef1.AddBackReferences(this);
}

void CDimensionLinear::SetSecondPointRef(const CPointRef& pointRef)
{
    if (UsesGeometry(m_pointRef2))
        m_pointRef2.RemoveBackReferences(this);
    RecordChange(true);
    m_pointRef2 = pointRef;
    if (UsesGeometry(m_pointRef2))
        m_pointRef2.AddBackReferences(this);
}

namespace
{

template <typename T> void ChangeLinearValue(CEntity* pEntity, T& field, const T& value)
{
    if (field == value)
        return;
    pEntity->RecordChange(true);
    field = value;
}

} // namespace

void CDimensionLinear::SetNormal(const CUnitVector3d& normal)
{
    ChangeLinearValue(this, m_normal, normal);
}

void CDimensionLinear::SetXAxis(const CUnitVector3d& xAxis)
{
    ChangeLinearValue(this, m_xAxis, xAxis);
}

void CDimensionLinear::SetMeasureDirection(int direction)
{
    ChangeLinearValue(this, m_measureDirection, direction);
}

void CDimensionLinear::SetOffset(double offset)
{
    if (std::fabs(offset - m_offset) <= g_lengthTolerance)
        return;
    RecordChange(true);
    m_offset = offset;
}

void CDimensionLinear::SetTextPosition(int position)
{
    ChangeLinearValue(this, m_textPosition, position);
}

void CDimensionLinear::SetTextOutsideValue(double value)
{
    if (std::fabs(value - m_textOutside) <= g_lengthTolerance)
        return;
    RecordChange(true);
    m_textOutside = value;
}

void CDimensionLinear::SetTextOutside(int side)
{
    if (side < -1)
        return;
    const double value = side < 0 ? -1.0 : (side == 0 ? 0.0 : 1.0);
    if (value == m_textOutside)
        return;
    RecordChange(true);
    m_textOutside = value;
}

int CDimensionLinear::GetTextOutside() const
{
    return m_textOutside < 0.0 ? -1 : (m_textOutside > 0.0 ? 1 : 0);
}

void CDimensionLinear::SetOffsetThroughPoint(const CPoint3d& point)
{
    const CPoint3d local = GetFrame().GetInverse() * point;
    SetOffset(local.m_y);
}

void CDimensionLinear::ApplyStyle(CDimensionStyle* pStyle)
{
    CDimension::ApplyStyle(pStyle);
    if (pStyle != nullptr)
        SetTextPosition(pStyle->GetTextPosition());
}

// ---- geometry

CTransformation CDimensionLinear::GetPlaneTransformation()
{
    const CVector3d y = CrossProduct(m_normal, m_xAxis);
    CUnitVector3d yUnit(y);
    return CTransformation(LinearAxis(m_xAxis), LinearAxis(yUnit), LinearAxis(m_normal), GetFirstPoint());
}

CTransformation CDimensionLinear::GetFrame()
{
    const CTransformation F = GetPlaneTransformation();
    switch (m_measureDirection)
    {
    case 0:
    {
        const CTransformation G = F.GetInverse();
        const CPoint3d L1 = G * GetFirstPoint();
        const CPoint3d L2 = G * GetSecondPoint();
        if (L1 != CPoint3d(0.0, 0.0, 0.0))
            AfxAssertFailedLine("model/dimensionlinear", 594, "p1 == CPoint3d()");
        return F * TurnAboutZ(std::atan2(L2.m_y, L2.m_x));
    }
    case 1:
        return F;
    case 2:
        return F * TurnAboutZ(3.14159265358979323846 / 2.0);
    default:
        return CTransformation();
    }
}

void CDimensionLinear::GetLocalGeometry(CTransformation& frame, CPoint3d points[6])
{
    frame = GetFrame();
    const CTransformation G = frame.GetInverse();
    points[4] = G * GetFirstPoint();
    points[5] = G * GetSecondPoint();
    points[0] = CPoint3d(points[4].m_x, points[4].m_y, 0.0);
    points[1] = CPoint3d(points[5].m_x, points[5].m_y, 0.0);
    points[2] = CPoint3d(points[0].m_x, points[0].m_y + m_offset, 0.0);
    points[3] = CPoint3d(points[1].m_x, m_offset, 0.0);
}

CPlane CDimensionLinear::GetPlane()
{
    return CPlane(GetFirstPoint(), m_normal);
}

CPoint3d CDimensionLinear::GetReferencePoint()
{
    const CPoint3d a = GetFirstPoint();
    const CPoint3d b = GetSecondPoint();
    return a + (b - a) * 0.5;
}

void CDimensionLinear::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    CTransformation frame;
    CPoint3d points[6];
    GetLocalGeometry(frame, points);
    const CTransformation toTarget = transform * frame;
    for (const CPoint3d& p : points)
        box.Add(toTarget * p);
}

// ---- measuring and placing the text

CString CDimensionLinear::GetValueText(IModelView* pView, int*)
{
    CTransformation frame;
    CPoint3d points[6];
    GetLocalGeometry(frame, points);
    const CTransformation M = pView != nullptr ? pView->GetTransformation() : CTransformation();
    const CVector3d span = M * points[3] - M * points[2];
    const double length = span.LengthSquared() <= g_lengthTolerance * g_lengthTolerance ? 0.0 : span.Length();
    return StyledValueText(CLengthFormatter().Format(length));
}

CPoint3d CDimensionLinear::GetTextAnchor(IModelView* pView, const CPoint3d& A, const CPoint3d& B) const
{
    if (m_textOutside == 0.0)
        return A + (B - A) * 0.5;
    CUnitVector3d u(A, B);
    if (m_textOutside < 0.0)
        return A - LinearAxis(u) * GetTextHeight(pView, A);
    return B + LinearAxis(u) * GetTextHeight(pView, B);
}

bool CDimensionLinear::GetExtensionDirections(const CPoint3d& P0, const CPoint3d& P1, CVector3d& d1,
                                              CVector3d& d2) const
{
    d1 = d2 = CVector3d(0.0, 1.0, 0.0);
    if (IsBelowTolerance(m_offset))
    {
        d1 = d2 = CVector3d(0.0, 0.0, 0.0);
        return true;
    }
    if (m_offset < P0.m_y)
        d1 = -d1;
    if (m_offset < P1.m_y)
        d2 = -d2;
    return d1.m_y == d2.m_y;
}

bool CDimensionLinear::PlaceText(IModelView* pView, const CPoint3d& P, const CPoint3d& A, const CPoint3d& B,
                                 bool bSameSide, const CVector3d& X, const CVector3d& Yin, int& alignment,
                                 CPoint3d& T) const
{
    bool bResult = true;
    T = P;
    if (!IsTextAligned())
    {
        alignment = 4;
    }
    else
    {
        CVector3d Y = Yin;
        CDimensionStyle* pStyle = GetDimensionStyle();
        if (pView != nullptr && IsKeepTextReadable())
        {
            CPoint3d S0, S1, S2;
            pView->ModelToScreen(P, &S0);
            pView->ModelToScreen(P + Y, &S1);
            pView->ModelToScreen(P + X, &S2);
            CVector3d u = S1 - S0, v = S2 - S0;
            u.Normalize();
            v.Normalize();
            CVector3d c = v.Cross(u);
            c.Normalize();
            const bool bFirst = c.m_z > 0.0;
            const bool bSecond = v.m_x < 0.0 || (std::fabs(v.m_x) < 0.1 && v.m_y > 0.0);
            if (bFirst != bSecond)
                Y = -Y;
        }
        const double s = Y.m_y * m_offset;
        const double w = pStyle != nullptr ? pStyle->GetLineWidth() : 1.0;
        const int k = static_cast<int>(w * 0.5 + 2.0 + 0.5);
        const double m = pView != nullptr ? pView->PixelsToModel(k, P) : 0.0;
        const CPoint3d above = P + Y * m;
        const CPoint3d below = P - Y * m;
        switch (m_textPosition)
        {
        case 0:
            alignment = 1;
            T = above;
            bResult = false;
            break;
        case 1:
            alignment = 4;
            break;
        case 2:
            alignment = 7;
            T = below;
            bResult = false;
            break;
        case 3:
        case 4:
        {
            // Position 3 hangs the text below when both extension lines come from above; 4 the other way.
            const bool bBelow = (bSameSide && s < 0.0) == (m_textPosition == 3);
            alignment = bBelow ? 7 : 1;
            T = bBelow ? below : above;
            bResult = false;
            break;
        }
        default:
            break;
        }
    }
    if (!IsBelowTolerance(m_textOutside))
    {
        T = P;
        const CPoint3d E = m_textOutside < 0.0 ? A : B;
        CPoint3d sp, se;
        if (pView != nullptr)
        {
            pView->ModelToScreen(P, &sp);
            pView->ModelToScreen(E, &se);
        }
        CVector3d w = sp - se;
        w.m_z = 0.0;
        w.Normalize();
        if (w.m_x > 0.1)
            alignment = 3;
        else if (w.m_x < -0.1)
            alignment = 5;
        else
            alignment = w.m_y < 0.0 ? 3 : 5;
        bResult = false;
    }
    return bResult;
}

bool CDimensionLinear::GetTextPlacement(IModelView* pView, CPoint3d& anchor, int& alignment,
                                        int& justification)
{
    justification = 1;
    CTransformation frame;
    CPoint3d points[6];
    GetLocalGeometry(frame, points);
    const CPoint3d A = frame * points[2];
    const CPoint3d B = frame * points[3];
    const CPoint3d P = GetTextAnchor(pView, A, B);
    CVector3d d1, d2;
    const bool bSameSide = GetExtensionDirections(points[0], points[1], d1, d2);
    // In model coordinates the dimension's own axes stand for the frame's x and y.
    return PlaceText(pView, P, A, B, bSameSide, LinearAxis(frame.GetXAxis()), LinearAxis(frame.GetYAxis()),
                     alignment, anchor);
}

int CDimensionLinear::GetPixelLength(IModelView* pView)
{
    if (pView == nullptr)
        return 0;
    CTransformation frame;
    CPoint3d points[6];
    GetLocalGeometry(frame, points);
    const CPoint3d A = frame * points[2];
    const CPoint3d B = frame * points[3];
    const double squared = (B - A).LengthSquared();
    const double len = squared <= g_lengthTolerance * g_lengthTolerance ? 0.0 : std::sqrt(squared);
    const double p = pView->PixelsToModel(1, GetTextAnchor(pView, A, B));
    if (!(p > 0.0))
        return 0;
    return SaturatedPixels(len / p);
}

// ---- drawing and picking

void CDimensionLinear::DrawDimension(IModelView* pView, bool bDrawNormally)
{
    if (pView == nullptr)
        return;
    CTransformation frame;
    CPoint3d P[6];
    GetLocalGeometry(frame, P);
    pView->PushTransform(frame, true);
    CActiveSectionPlaneStack* pSections = pView->GetActiveSectionPlaneStack();
    if (pSections != nullptr && !pSections->IsEmpty())
    {
        if (!pSections->IsPointVisible(P[0]) || !pSections->IsPointVisible(P[1]))
        {
            pView->PopTransform(true);
            return;
        }
    }
    if (pSections != nullptr)
        pSections->DisableClipPlanes(-1);

    const CPoint3d anchor = GetTextAnchor(pView, P[2], P[3]);
    int gap = 0;
    if (CRenderingOptions* pOptions = pView->GetRenderingOptions())
    {
        if (pOptions->GetJitterEdges())
            gap = 10;
        if (pOptions->GetDrawSilhouettes() && pOptions->GetSilhouetteWidth() > gap)
            gap = pOptions->GetSilhouetteWidth();
        if (pOptions->GetExtendLines() && pOptions->GetLineExtension() > gap)
            gap = pOptions->GetLineExtension();
    }
    const double h = GetTextHeight(pView, anchor) * 0.25;
    const double g1 = h * 0.5 + pView->PixelsToModel(gap, P[0]);
    const double g2 = h * 0.5 + pView->PixelsToModel(gap, P[1]);
    CVector3d d1, d2;
    const bool bSameSide = GetExtensionDirections(P[0], P[1], d1, d2);

    CPoint3d start1 = P[0] + d1 * g1;
    CPoint3d start2 = P[1] + d2 * g2;
    const double z[2] = {P[4].m_z - P[0].m_z, P[5].m_z - P[1].m_z};
    CPoint3d leaders[4];
    int leaderCount = 0;
    if (!IsBelowTolerance(z[0]) || !IsBelowTolerance(z[1]))
    {
        CVector3d look(0.0, 0.0, 1.0);
        bool bPerspective = false;
        if (const CViewDefinition* pDefinition = pView->GetViewDefinition())
        {
            look = LinearAxis(pDefinition->GetCamera().GetDirection());
            pView->GetInverseTransformation().Transform(look);
            bPerspective = pDefinition->GetCamera().GetPerspective();
        }
        CUnitVector3d lookUnit(look);
        const bool bAlongZ = lookUnit.IsParallelTo(CUnitVector3d(0.0, 0.0, 1.0));
        const double gaps[2] = {g1, g2};
        for (int i = 0; i < 2; ++i)
        {
            if (IsBelowTolerance(z[i]) || (!bPerspective && bAlongZ))
                continue;
            const CPoint3d& foot = P[i];
            (i == 0 ? start1 : start2) = foot;
            const CPoint3d& point = P[4 + i];
            leaders[leaderCount++] = foot;
            leaders[leaderCount++] =
                CPoint3d(point.m_x, point.m_y, point.m_z - (z[i] > 0.0 ? gaps[i] : -gaps[i]));
        }
    }
    pView->Begin(GL_LINES);
    pView->Vertex(start1);
    pView->Vertex(P[2] + d1 * h);
    pView->Vertex(start2);
    pView->Vertex(P[3] + d2 * h);
    for (int i = 0; i < leaderCount; ++i)
        pView->Vertex(leaders[i]);
    pView->End();

    const CPlane plane(0.0, 0.0, 1.0, 0.0);
    if (P[2] != P[3])
    {
        DrawDimensionArrow(pView, plane, P[2], CUnitVector3d(P[2], P[3]));
        DrawDimensionArrow(pView, plane, P[3], CUnitVector3d(P[3], P[2]));
    }

    int noPlaceholder = 0;
    const CString text = GetDisplayText(pView, &noPlaceholder);
    const CColor color = GetOverrideColor(noPlaceholder != 0);
    int J = 4;
    CPoint3d T;
    const bool bBroken = PlaceText(pView, anchor, P[2], P[3], bSameSide, CVector3d(1.0, 0.0, 0.0),
                                   CVector3d(0.0, 1.0, 0.0), J, T);
    if (!IsBelowTolerance(m_textOutside))
    {
        pView->Begin(GL_LINES);
        pView->Vertex(m_textOutside < 0.0 ? P[2] : P[3]);
        pView->Vertex(T);
        pView->End();
    }
    CKvFont* pFont = GetFont();
    if (pView->GetDrawMode() == 3 || !bBroken)
    {
        pView->Begin(GL_LINES);
        pView->Vertex(P[2]);
        pView->Vertex(P[3]);
        pView->End();
    }
    else
    {
        DrawDimensionLine(pView, P[2], P[3], anchor, pFont, text, J, IsTextAligned());
    }
    pView->DrawText(pFont, T, text, J, 1, color.GetRGBA() != 0 ? &color : nullptr, !bDrawNormally,
                    bDrawNormally, !IsTextAligned(), &plane, IsKeepTextReadable(), GetTextCache());
    pView->PopTransform(true);
    if (pSections != nullptr)
        pSections->EnableClipPlanes(-1);
}

int CDimensionLinear::Pick(IPickHelper& pick)
{
    if (!pick.IsElementVisible(this))
        return 0;
    CTransformation frame;
    CPoint3d local[6];
    GetLocalGeometry(frame, local);
    CPoint3d P[6];
    for (int i = 0; i < 6; ++i)
        P[i] = frame * local[i];
    CActiveSectionPlaneStack* pSections = pick.GetActiveSectionPlaneStack();
    if (pSections != nullptr && (!pSections->IsPointVisible(P[0]) || !pSections->IsPointVisible(P[1])))
        return 2;
    pick.SetIgnoreSectionPlanes(true);
    int result = -1;
    const int method = pick.GetPickMethod();
    if (method == kPickPoint || method == kPickCrossing)
    {
        const std::pair<int, int> segments[3] = {{0, 2}, {2, 3}, {3, 1}};
        for (const auto& [from, to] : segments)
        {
            if ((pick.TestSegment(P[from], P[to]) & 1) != 0)
            {
                result = 1;
                break;
            }
        }
    }
    else
    {
        for (const CPoint3d& p : P)
        {
            if (pick.TestPoint(p) != 1)
            {
                result = 0;
                break;
            }
        }
    }
    if (result < 0)
    {
        // The text test runs in the dimension's frame, like its drawing.
        IModelView* pView = pick.GetView();
        pick.PushTransform(frame, false);
        const CPoint3d anchor = GetTextAnchor(pView, local[2], local[3]);
        CVector3d d1, d2;
        const bool bSameSide = GetExtensionDirections(local[0], local[1], d1, d2);
        int J = 4;
        CPoint3d T;
        PlaceText(pView, anchor, local[2], local[3], bSameSide, CVector3d(1.0, 0.0, 0.0),
                  CVector3d(0.0, 1.0, 0.0), J, T);
        const CString text = GetDisplayText(pView, nullptr);
        CKvFont* pFont = GetFont();
        result = pFont != nullptr ? pFont->PickText(&pick, this, T, text, J, 1, !IsTextAligned(),
                                                    IsKeepTextReadable(), nullptr, false)
                                  : 0;
        // The font leaves the frame to its caller whether or not it could place the text.
        pick.PopTransform(false);
    }
    pick.SetIgnoreSectionPlanes(false);
    return result;
}

// ---- following edits

void CDimensionLinear::Transform(const CTransformation& T, int operation, int relation)
{
    if (T.IsIdentity())
        return;
    RecordChange(true);
    CTransformation frameBefore;
    CPoint3d points[6];
    GetLocalGeometry(frameBefore, points);
    m_pointRef1.TransformPlainPoint(T);
    m_pointRef2.TransformPlainPoint(T);
    T.Transform(m_normal);
    T.Transform(m_xAxis);
    // The dimension line is carried from where it stood to where T puts it, and its offset is read in
    // the frame the dimension has now, so a dimension moved with its free points keeps its offset.
    const CTransformation toNewFrame = GetFrame().GetInverse();
    if (relation == 2 && operation != 2)
    {
        CPoint3d p(0.5 * (points[2].m_x + points[3].m_x), m_offset, 0.0);
        p = toNewFrame * (T * (frameBefore * p));
        if (std::fabs(p.m_y - m_offset) > g_lengthTolerance)
            m_offset = p.m_y;
    }
    else if ((relation == 3 && operation == 3) || operation == 4)
    {
        CVector3d v(0.0, m_offset, 0.0);
        frameBefore.Transform(v);
        T.Transform(v);
        toNewFrame.Transform(v);
        if (std::fabs(v.m_y - m_offset) > g_lengthTolerance)
            m_offset = v.m_y;
    }
}

// ---- storing

void CDimensionLinear::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        CDimension::Serialize(ar);
        ar << m_pointRef1 << m_pointRef2;
        ar << LinearAxis(m_normal) << LinearAxis(m_xAxis);
        ar << static_cast<LONG>(m_measureDirection);
        ar << m_offset << m_textOutside;
        if (CVersionInfo::GetFileVersion() >= KORVANTA6_0)
            ar << static_cast<LONG>(m_textPosition);
        return;
    }
    const UINT s = CVersionMap::GetClassVersion(RUNTIME_CLASS(CDimensionLinear));
    if (s > 1)
        CDimension::Serialize(ar);
    if (s == 0)
    {
        for (CPointRef* pRef : {&m_pointRef1, &m_pointRef2})
        {
            auto* pVertex = static_cast<CVertex*>(ar.ReadObject(RUNTIME_CLASS(CVertex)));
            *pRef = pVertex != nullptr ? CPointRef(pVertex) : CPointRef();
        }
    }
    else
    {
        ar >> m_pointRef1 >> m_pointRef2;
    }
    ar >> m_normal;
    if (s <= 3)
    {
        double angle = 0.0;
        ar >> angle;
        const CTransformation plane(CPoint3d(0.0, 0.0, 0.0), m_normal);
        const CVector3d x =
            LinearAxis(plane.GetXAxis()) * std::cos(angle) + LinearAxis(plane.GetYAxis()) * std::sin(angle);
        m_xAxis = CUnitVector3d(x);
    }
    else
    {
        ar >> m_xAxis;
    }
    LONG direction = 0;
    ar >> direction;
    m_measureDirection = direction;
    ar >> m_offset;
    if (s > 2)
        ar >> m_textOutside;
    if (s <= 4)
        m_textOutside = 0.0;
    if (s >= 6)
    {
        LONG position = 1;
        ar >> position;
        m_textPosition = position;
    }
    else
    {
        CDimensionStyle* pStyle = GetDimensionStyle();
        m_textPosition = pStyle != nullptr ? pStyle->GetTextPosition() : 1;
    }
    AddBackReferences();
}

// ---- validity

int CDimensionLinear::CheckValidity(int mode, CValidityStatusMap* pStatuses)
{
    int settled = 0;
    if (IsValidityCheckSettled(pStatuses, RUNTIME_CLASS(CDimensionLinear), u"CDimensionLinear", settled))
        return settled;
    const CString description = GetEntityDescription(this);
    auto report = [&](UINT message) { AppendToMessageLog(message, static_cast<LPCTSTR>(description)); };
    try
    {
        int status = CDimension::CheckValidity(mode, pStatuses);
        if (status != 0)
            return SetValidityStatus(this, status, pStatuses);
        if (mode == 2)
            return 0;
        if (pStatuses != nullptr)
        {
            if (!m_pointRef1.CheckValidity(this, mode == 1, true))
            {
                report(21757u);
                status = 2;
            }
            if (!m_pointRef2.CheckValidity(this, mode == 1, true))
            {
                report(21802u);
                status = 2;
            }
        }
        if (!m_normal.IsValid())
        {
            report(21758u);
            status = 2;
        }
        if (!m_xAxis.IsValid())
        {
            report(21759u);
            status = 2;
        }
        if (static_cast<unsigned>(m_measureDirection) > 2u)
        {
            report(21761u);
            if (ReportValidityFix(this, mode))
            {
                RecordChange(true);
                m_measureDirection = 1;
            }
            else
            {
                status = std::max(status, 1);
            }
        }
        if (!std::isfinite(m_offset))
        {
            report(21760u);
            status = 2;
        }
        if (!std::isfinite(m_textOutside))
        {
            report(21762u);
            status = 2;
        }
        return status != 0 ? SetValidityStatus(this, status, pStatuses) : 0;
    }
    catch (...)
    {
        report(21714u);
        return SetValidityStatus(this, 3, pStatuses);
    }
}
