// The fifteen input point kinds: creation from their pools, positions, freedom, constraints,
// equality, markers and inference texts.
#include <cmath>

#include "foundation/cexception.h"
#include "geometry/circle3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/draw/graphicutils.h"
#include "model/draw/pickrecord.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/backgroundimage.h"
#include "model/topology/arccurve.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "tools/inference/inputpoint.h"
#include "tools/inference/motionconstraint.h"
#include "view/inferencemarkers.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CBoundingBox2d;
using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CColor;

#define IPK_ASSERT(f) ((f) ? static_cast<void>(0) : AfxAssertFailedLine("tools/inputpoint", __LINE__, #f))

namespace
{

bool SamePosition(const CPoint3d& a, const CPoint3d& b)
{
    return a.IsEqual(b, g_lengthTolerance);
}

template <class T> T* SameKind(CInputPoint* pOther)
{
    return pOther != nullptr ? dynamic_cast<T*>(pOther) : nullptr;
}

// The unit direction of an edge from its start to its end vertex, in the edge's own coordinates.
CUnitVector3d EdgeDirection(const CEdge* pEdge)
{
    if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
        return CUnitVector3d(0.0, 0.0, 0.0);
    return CUnitVector3d(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition());
}

CUnitVector3d TransformDirection(const CTransformation& t, const CUnitVector3d& d)
{
    return CUnitVector3d(t * CVector3d(d));
}

// The icon of another inference drawn beside a from-point or constrained point.
int IconForType(int type)
{
    switch (type)
    {
    case kInputPointVertex:
        return kIconOnPoint;
    case kInputPointMidpoint:
        return kIconMidpoint;
    case kInputPointOnEdge:
    case kInputPointOnLine:
        return kIconOnEdge;
    case kInputPointOnFace:
        return kIconOnFace;
    case kInputPointIntersection:
        return kIconIntersection;
    default:
        return kIconFromPoint;
    }
}

// Dotted guide lines are light on dark backgrounds and dark on light ones.
CColor GuideGrey(ISketchView* pView)
{
    return pView->GetBackgroundColor().GetMaxComponent() < 0.5f ? CColor::kLightGray : CColor::kDarkGray;
}

void DrawGuideLine(ISketchView* pView, const CPoint3d& from, const CPoint3d& to, CColor grey)
{
    SetAxisLineColor(pView, from, to, grey);
    DrawLineClippedToCamera(pView, from, to);
}

} // namespace

// ---- 1 position

CInputPoint* CInputPointPosition::Create(const CPoint3d& point)
{
    CInputPointPosition* p = Obtain();
    p->SetPosition(point);
    return p;
}

bool CInputPointPosition::SetPosition(const CPoint3d& point)
{
    m_position = point;
    return true;
}

CMotionConstraint* CInputPointPosition::CreateMotionConstraint()
{
    return new CMotionConstraintFree();
}

bool CInputPointPosition::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointPosition>(pOther);
    return p != nullptr && SamePosition(m_position, p->m_position);
}

bool CInputPointPosition::IsDisplayable()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr && pModel->GetBackgroundImage() != nullptr;
}

void CInputPointPosition::Draw(ISketchView* pView)
{
    if (!IsDisplayable())
        return;
    const double x = m_position.X(), y = m_position.Y(), z = m_position.Z();
    const bool bX = !tavrel::geometry::IsZero(x);
    const bool bY = !tavrel::geometry::IsZero(y);
    const bool bZ = !tavrel::geometry::IsZero(z);
    if (int(bX) + int(bY) + int(bZ) < 2)
        return;
    pView->SetLineWidth(1.0);
    pView->SetLineStipple(0x8888);
    auto segment = [pView](CColor color, const CPoint3d& a, const CPoint3d& b)
    {
        pView->SetColor(color);
        DrawLineClippedToCamera(pView, a, b);
    };
    const CPoint3d& p = m_position;
    if (bX && bY && bZ)
    {
        segment(CColor::kGreen, CPoint3d(x, 0, 0), CPoint3d(x, y, 0));
        segment(CColor::kRed, CPoint3d(0, y, 0), CPoint3d(x, y, 0));
        segment(CColor::kBlue, CPoint3d(x, y, 0), p);
    }
    else if (bX && bZ)
    {
        segment(CColor::kBlue, CPoint3d(x, 0, 0), p);
        segment(CColor::kRed, CPoint3d(0, 0, z), p);
    }
    else if (bY && bZ)
    {
        segment(CColor::kBlue, CPoint3d(0, y, 0), p);
        segment(CColor::kGreen, CPoint3d(0, 0, z), p);
    }
    else
    {
        segment(CColor::kGreen, CPoint3d(x, 0, 0), p);
        segment(CColor::kRed, CPoint3d(0, y, 0), p);
    }
}

// ---- 2 vertex

CInputPoint* CInputPointVertex::Create(CVertex* pVertex, ISketchView* pView)
{
    CInputPointVertex* p = Obtain();
    p->m_pVertex = pVertex;
    p->m_pView = pView;
    return p;
}

void CInputPointVertex::ResetKind()
{
    m_pVertex = nullptr;
}

CPoint3d CInputPointVertex::GetPosition()
{
    if (m_pVertex == nullptr)
        return CPoint3d();
    return GetPathTransformation(m_pView) * m_pVertex->GetPosition();
}

bool CInputPointVertex::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointVertex>(pOther);
    return p != nullptr && p->m_pVertex == m_pVertex;
}

void CInputPointVertex::Draw(ISketchView* pView)
{
    DrawInferenceIcon(pView, GetPosition(), GetContextIcon(kIconOnPoint));
}

bool CInputPointVertex::References(CEntity* pEntity)
{
    return CInputPoint::References(pEntity) || (pEntity != nullptr && pEntity == m_pVertex);
}

// ---- 3 construction point

CInputPoint* CInputPointPoint::Create(CConstructionPoint* pPoint, ISketchView* pView)
{
    CInputPointPoint* p = Obtain();
    p->m_pPoint = pPoint;
    p->m_pView = pView;
    return p;
}

void CInputPointPoint::ResetKind()
{
    m_pPoint = nullptr;
}

CPoint3d CInputPointPoint::GetPosition()
{
    IPK_ASSERT(m_pPoint != NULL);
    if (m_pPoint == nullptr)
        return CPoint3d();
    return GetPathTransformation(nullptr) * m_pPoint->GetPosition();
}

CDrawingElement* CInputPointPoint::GetEntity()
{
    return m_pPoint;
}

bool CInputPointPoint::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointPoint>(pOther);
    return p != nullptr && p->m_pPoint == m_pPoint;
}

void CInputPointPoint::Draw(ISketchView* pView)
{
    DrawInferenceIcon(pView, GetPosition(), kIconFromPoint);
}

bool CInputPointPoint::References(CEntity* pEntity)
{
    return CInputPoint::References(pEntity) || (pEntity != nullptr && pEntity == m_pPoint);
}

// ---- 4 midpoint

CInputPoint* CInputPointMidpoint::Create(CEdge* pEdge, ISketchView* pView)
{
    CInputPointMidpoint* p = Obtain();
    p->m_pEdge = pEdge;
    p->m_pView = pView;
    return p;
}

void CInputPointMidpoint::ResetKind()
{
    m_pEdge = nullptr;
}

CPoint3d CInputPointMidpoint::GetPosition()
{
    if (m_pEdge == nullptr)
        return CPoint3d();
    CPoint3d middle = m_pEdge->GetMidPoint();
    CCurve* pCurve = m_pEdge->GetCurve();
    CPoint3d curveMiddle;
    if (pCurve != nullptr && !pCurve->IsClosed(true) && pCurve->GetMidPoint(curveMiddle))
        middle = curveMiddle;
    return GetPathTransformation(m_pView) * middle;
}

CDrawingElement* CInputPointMidpoint::GetEntity()
{
    return m_pEdge;
}

CUnitVector3d CInputPointMidpoint::GetLineDir()
{
    return TransformDirection(GetPathTransformation(nullptr), EdgeDirection(m_pEdge));
}

bool CInputPointMidpoint::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointMidpoint>(pOther);
    return p != nullptr && p->m_pEdge == m_pEdge;
}

void CInputPointMidpoint::Draw(ISketchView* pView)
{
    DrawInferenceIcon(pView, GetPosition(), GetContextIcon(kIconMidpoint));
}

bool CInputPointMidpoint::References(CEntity* pEntity)
{
    return CInputPoint::References(pEntity) || (pEntity != nullptr && pEntity == m_pEdge);
}

// ---- 5 on edge

CInputPoint* CInputPointOnEdge::Create(const CPoint3d& point, CEdge* pEdge)
{
    CInputPointOnEdge* p = Obtain();
    p->m_position = point;
    p->m_pEdge = pEdge;
    return p;
}

CInputPoint* CInputPointOnEdge::Create(const CPoint3d& point, CEdge* pEdge, int code, const CPoint3d& anchor)
{
    auto* p = static_cast<CInputPointOnEdge*>(Create(point, pEdge));
    p->m_directionCode = code;
    p->m_directionAnchor = anchor;
    return p;
}

void CInputPointOnEdge::ResetKind()
{
    m_pEdge = nullptr;
    m_directionCode = 0;
}

bool CInputPointOnEdge::SetPosition(const CPoint3d& point)
{
    IPK_ASSERT(GetDegreesOfFreedom() > 0);
    m_position = point;
    return true;
}

CMotionConstraint* CInputPointOnEdge::CreateMotionConstraint()
{
    if (m_directionCode != 0 || m_pEdge == nullptr || m_pEdge->GetStart() == nullptr)
        return nullptr;
    const CTransformation t = GetPathTransformation(nullptr);
    return new CMotionConstraintOnLine(t * m_pEdge->GetStart()->GetPosition(),
                                       TransformDirection(t, EdgeDirection(m_pEdge)));
}

CDrawingElement* CInputPointOnEdge::GetEntity()
{
    return m_pEdge;
}

CUnitVector3d CInputPointOnEdge::GetLineDir()
{
    return TransformDirection(GetPathTransformation(nullptr), EdgeDirection(m_pEdge));
}

bool CInputPointOnEdge::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointOnEdge>(pOther);
    return p != nullptr && p->m_pEdge == m_pEdge && SamePosition(p->m_position, m_position);
}

void CInputPointOnEdge::Draw(ISketchView* pView)
{
    DrawInferenceIcon(pView, m_position, GetContextIcon(kIconOnEdge));
}

bool CInputPointOnEdge::References(CEntity* pEntity)
{
    return CInputPoint::References(pEntity) || (pEntity != nullptr && pEntity == m_pEdge);
}

// ---- 6 on construction line

CInputPoint* CInputPointOnLine::Create(const CPoint3d& point, const CRay3d& ray, CConstructionLine* pLine)
{
    CInputPointOnLine* p = Obtain();
    p->m_position = point;
    p->m_ray = ray;
    p->m_pLine = pLine;
    return p;
}

CInputPoint* CInputPointOnLine::Create(const CPoint3d& point, const CRay3d& ray, int code,
                                       const CPoint3d& anchor, CConstructionLine* pLine)
{
    auto* p = static_cast<CInputPointOnLine*>(Create(point, ray, pLine));
    p->m_directionCode = code;
    p->m_directionAnchor = anchor;
    return p;
}

void CInputPointOnLine::ResetKind()
{
    m_directionCode = 0;
}

bool CInputPointOnLine::SetPosition(const CPoint3d& point)
{
    IPK_ASSERT(GetDegreesOfFreedom() > 0);
    IPK_ASSERT(point.IsOn(m_ray));
    m_position = point;
    return true;
}

CMotionConstraint* CInputPointOnLine::CreateMotionConstraint()
{
    return m_directionCode == 0 ? new CMotionConstraintOnLine(m_ray) : nullptr;
}

CDrawingElement* CInputPointOnLine::GetEntity()
{
    return m_pLine;
}

bool CInputPointOnLine::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointOnLine>(pOther);
    return p != nullptr && SamePosition(p->m_position, m_position);
}

void CInputPointOnLine::Draw(ISketchView* pView)
{
    DrawInferenceIcon(pView, m_position, GetContextIcon(kIconOnEdge));
}

// ---- 7 on face

namespace
{

// The face's plane in model coordinates.
CPlane FacePlaneInModel(CFace* pFace, const CTransformation& t)
{
    return t * pFace->GetPlane();
}

} // namespace

CInputPoint* CInputPointOnFace::Create(const CPoint3d& point, CFace* pFace)
{
    CInputPointOnFace* p = Obtain();
    p->Set(point, pFace);
    return p;
}

CInputPoint* CInputPointOnFace::Create(const CPoint3d& point, CFace* pFace, int code, const CPoint3d& anchor)
{
    auto* p = static_cast<CInputPointOnFace*>(Create(point, pFace));
    p->m_directionCode = code;
    p->m_directionAnchor = anchor;
    return p;
}

void CInputPointOnFace::Set(const CPoint3d& point, CFace* pFace)
{
    m_position = point;
    m_pFace = pFace;
    m_normal = pFace != nullptr ? pFace->GetPlane().GetNormal() : CUnitVector3d(0.0, 0.0, 0.0);
}

void CInputPointOnFace::ResetKind()
{
    m_directionCode = 0;
}

bool CInputPointOnFace::SetPosition(const CPoint3d& point)
{
    IPK_ASSERT(GetDegreesOfFreedom() > 0);
    if (m_pFace != nullptr && !point.IsOn(FacePlaneInModel(m_pFace, GetPathTransformation(nullptr))))
        AfxAssertFailedLine("tools/inputpoint", __LINE__, "point.IsOn(m_pFace->GetPlane())");
    m_position = point;
    return true;
}

CMotionConstraint* CInputPointOnFace::CreateMotionConstraint()
{
    if (m_directionCode != 0 || m_pFace == nullptr)
        return nullptr;
    return new CMotionConstraintOnPlane(FacePlaneInModel(m_pFace, GetPathTransformation(nullptr)));
}

CDrawingElement* CInputPointOnFace::GetEntity()
{
    return m_pFace;
}

bool CInputPointOnFace::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointOnFace>(pOther);
    return p != nullptr && p->m_pFace == m_pFace && SamePosition(p->m_position, m_position);
}

void CInputPointOnFace::Draw(ISketchView* pView)
{
    DrawInferenceIcon(pView, m_position, GetContextIcon(kIconOnFace));
}

// ---- 8 on axis

CInputPoint* CInputPointOnAxis::Create(const CPoint3d& point, int code, const CRay3d& axisRay)
{
    CInputPointOnAxis* p = Obtain();
    p->m_position = point;
    p->m_directionCode = code;
    p->m_axisRay = axisRay;
    return p;
}

void CInputPointOnAxis::ResetKind()
{
    m_directionCode = 0;
}

bool CInputPointOnAxis::SetPosition(const CPoint3d& point)
{
    IPK_ASSERT(point.IsOn(m_axisRay));
    m_position = point;
    return true;
}

CMotionConstraint* CInputPointOnAxis::CreateMotionConstraint()
{
    return m_directionCode != 0 ? new CMotionConstraintOnLine(m_axisRay) : nullptr;
}

bool CInputPointOnAxis::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointOnAxis>(pOther);
    return p != nullptr && p->m_directionCode == m_directionCode && SamePosition(p->m_position, m_position);
}

int CInputPointOnAxis::GetTooltipId()
{
    switch (m_directionCode)
    {
    case kInferenceRedAxis:
        return 21534;
    case kInferenceGreenAxis:
        return 21535;
    case kInferenceBlueAxis:
        return 21536;
    case kInferenceAlongEdge:
        return 20029;
    case kInferencePerpendicular:
        return 20030;
    default:
        return 20025;
    }
}

// ---- 9 from point

CInputPoint* CInputPointFromPoint::Create(const CPoint3d& point, const CPoint3d& reference,
                                          const CPoint3d& secondReference)
{
    CInputPointFromPoint* p = Obtain();
    p->m_position = point;
    p->m_reference = reference;
    p->m_secondReference = secondReference;
    p->m_nReferences = 2;
    p->m_directionCode = 0;
    p->m_otherType = kNoOtherType;
    p->m_pEdge = nullptr;
    return p;
}

CInputPoint* CInputPointFromPoint::Create(const CPoint3d& point, const CPoint3d& reference, int code,
                                          int otherType, CEdge* pEdge)
{
    CInputPointFromPoint* p = Obtain();
    p->m_position = point;
    p->m_reference = reference;
    p->m_directionCode = code;
    p->m_otherType = otherType;
    p->m_pEdge = pEdge;
    p->m_nReferences = 1;
    return p;
}

void CInputPointFromPoint::ResetKind()
{
    m_pEdge = nullptr;
    m_directionCode = 0;
    m_otherType = kNoOtherType;
}

bool CInputPointFromPoint::SetPosition(const CPoint3d& point)
{
    IPK_ASSERT(GetDegreesOfFreedom() > 0);
    m_position = point;
    return true;
}

bool CInputPointFromPoint::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointFromPoint>(pOther);
    return p != nullptr && p->m_directionCode == m_directionCode && SamePosition(p->m_position, m_position) &&
           SamePosition(p->m_reference, m_reference);
}

int CInputPointFromPoint::GetAxisIndex()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CSketchCS* pAxes = pModel != nullptr ? pModel->GetActiveSketchCS() : nullptr;
    if (pAxes == nullptr || !SamePosition(m_reference, pAxes->GetOrigin()))
        return -1;
    const CUnitVector3d d(pAxes->GetOrigin(), GetPosition());
    for (int i = 0; i < 3; ++i)
        if (d.IsParallelTo(pAxes->GetAxis(i)))
            return i;
    return -1;
}

int CInputPointFromPoint::GetTooltipId()
{
    if (m_otherType == kInputPointOnEdge)
        return 20024;
    if (m_otherType == kInputPointOnLine)
        return 20028;
    switch (GetAxisIndex())
    {
    case 0:
        return 20127;
    case 1:
        return 20128;
    case 2:
        return 20129;
    default:
        return 20027;
    }
}

void CInputPointFromPoint::Draw(ISketchView* pView)
{
    if (m_otherType == kNoOtherType)
    {
        if (GetAxisIndex() >= 0)
            DrawInferenceIcon(pView, m_position, kIconOnEdge);
    }
    else
    {
        DrawInferenceIcon(pView, m_position, IconForType(m_otherType));
    }
    const CColor grey = GuideGrey(pView);
    DrawInferenceIcon(pView, m_reference, kIconFromPoint);
    if (m_nReferences == 2)
        DrawInferenceIcon(pView, m_secondReference, kIconFromPoint);
    pView->SetLighting(false);
    pView->SetLineStipple(0x8888);
    DrawGuideLine(pView, m_reference, m_position, grey);
    if (m_nReferences == 2)
        DrawGuideLine(pView, m_secondReference, m_position, grey);
    pView->SetLineStipple(0);
}

CBoundingBox2d CInputPointFromPoint::GetScreenExtents(ISketchView* pView)
{
    CBoundingBox2d box;
    AddPointToScreenExtents(pView, m_reference, box);
    AddSegmentToScreenExtents(pView, m_reference, m_position, box);
    if (m_nReferences == 2)
        AddSegmentToScreenExtents(pView, m_secondReference, m_position, box);
    return box;
}

CBoundingBox3d CInputPointFromPoint::GetBounds()
{
    CBoundingBox3d box;
    box.Add(m_position);
    box.Add(m_reference);
    if (m_nReferences == 2)
        box.Add(m_secondReference);
    return box;
}

bool CInputPointFromPoint::References(CEntity* pEntity)
{
    return CInputPoint::References(pEntity) || (pEntity != nullptr && pEntity == m_pEdge);
}

// ---- 10 intersection

CInputPoint* CInputPointIntersection::Create(const CPickRecord* pRecord1, const CPickRecord* pRecord2,
                                             const CPoint3d& point, int dof)
{
    CInputPointIntersection* p = Obtain();
    p->m_position = point;
    p->m_pEntity1 = pRecord1 != nullptr ? pRecord1->GetLeaf() : nullptr;
    IPK_ASSERT(pRecord2 != NULL);
    p->m_pEntity2 = pRecord2 != nullptr ? pRecord2->GetLeaf() : nullptr;
    p->SetInstancePath(pRecord1);
    p->SetSecondPath(pRecord2);
    p->m_dof = dof;
    return p;
}

CInputPoint* CInputPointIntersection::Create(CDrawingElement* pEntity1, CDrawingElement* pEntity2,
                                             const CPoint3d& point)
{
    CInputPointIntersection* p = Obtain();
    p->m_position = point;
    p->m_pEntity1 = pEntity1;
    p->m_pEntity2 = pEntity2;
    p->m_dof = 0;
    return p;
}

void CInputPointIntersection::SetSecondPath(const CPickRecord* pRecord)
{
    if (pRecord != nullptr && pRecord->GetDepth() > 1)
        m_secondPath = pRecord->GetInstancePath();
}

void CInputPointIntersection::ResetKind()
{
    m_dof = 0;
    m_pEntity1 = nullptr;
    m_pEntity2 = nullptr;
    m_secondPath = CInstancePath();
}

CEdge* CInputPointIntersection::GetEdge()
{
    if (auto* pEdge = dynamic_cast<CEdge*>(m_pEntity1))
        return pEdge;
    return dynamic_cast<CEdge*>(m_pEntity2);
}

bool CInputPointIntersection::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointIntersection>(pOther);
    return p != nullptr && SamePosition(p->m_position, m_position);
}

void CInputPointIntersection::Draw(ISketchView* pView)
{
    DrawInferenceIcon(pView, m_position, GetContextIcon(kIconIntersection));
}

bool CInputPointIntersection::References(CEntity* pEntity)
{
    return CInputPoint::References(pEntity) ||
           (pEntity != nullptr && (pEntity == m_pEntity1 || pEntity == m_pEntity2));
}

// ---- 11 drawing axes

CInputPoint* CInputPointOnSketchCS::Create(const CPoint3d& point, int axisIndex, CSketchCS* pSketchCS)
{
    CInputPointOnSketchCS* p = Obtain();
    p->m_position = point;
    p->m_axisIndex = axisIndex;
    if (pSketchCS != nullptr)
    {
        p->m_origin = pSketchCS->GetOrigin();
        if (axisIndex >= 0 && axisIndex < 3)
            p->m_axisDir = pSketchCS->GetAxis(axisIndex);
    }
    return p;
}

void CInputPointOnSketchCS::ResetKind()
{
    m_axisIndex = -1;
}

bool CInputPointOnSketchCS::SetPosition(const CPoint3d& point)
{
    IPK_ASSERT(GetDegreesOfFreedom() > 0);
    if (GetDegreesOfFreedom() <= 0)
        return false;
    const bool bPointIsOnAxis = point.IsOn(CRay3d(m_origin, m_axisDir));
    IPK_ASSERT(bPointIsOnAxis);
    if (!bPointIsOnAxis)
        return false;
    m_position = point;
    return true;
}

CMotionConstraint* CInputPointOnSketchCS::CreateMotionConstraint()
{
    if (m_axisIndex < 0)
        return new CMotionConstraintOnPoint(m_origin);
    return new CMotionConstraintOnLine(m_origin, m_axisDir);
}

CUnitVector3d CInputPointOnSketchCS::GetLineDir()
{
    if (m_axisIndex < 0)
        return CInputPoint::GetLineDir();
    return m_axisDir;
}

bool CInputPointOnSketchCS::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointOnSketchCS>(pOther);
    return p != nullptr && SamePosition(p->m_position, m_position);
}

void CInputPointOnSketchCS::Draw(ISketchView* pView)
{
    DrawInferenceIcon(pView, m_position, m_axisIndex < 0 ? kIconOrigin : kIconOnEdge);
}

int CInputPointOnSketchCS::GetTooltipId()
{
    switch (m_axisIndex)
    {
    case -1:
        return 20126;
    case 0:
        return 20127;
    case 1:
        return 20128;
    case 2:
        return 20129;
    default:
        return 0;
    }
}

// ---- 12 at distance

CInputPoint* CInputPointAtDistance::Create(const CPoint3d& point, const CPoint3d& reference,
                                           const CUnitVector3d& direction, double length)
{
    CInputPointAtDistance* p = Obtain();
    p->m_position = point;
    p->m_reference = reference;
    p->m_direction = direction;
    p->m_length = length;
    return p;
}

bool CInputPointAtDistance::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointAtDistance>(pOther);
    return p != nullptr && SamePosition(p->m_position, m_position);
}

void CInputPointAtDistance::Draw(ISketchView* pView)
{
    DrawSquareMarker(pView, m_position, GetContextColor(CColor::kRed, pView), 6);
}

// ---- 13 constrained

CInputPoint* CInputPointConstrained::Create(const CPoint3d& point, const CPoint3d& lockPoint,
                                            const CUnitVector3d& lockDirection, int lockMode, int lockType,
                                            const CPoint3d& sourcePoint, int sourceDof, int sourceType,
                                            int code)
{
    CInputPointConstrained* p = Obtain();
    p->m_position = point;
    p->m_lockPoint = lockPoint;
    p->m_lockDirection = lockDirection;
    p->m_lockMode = lockMode;
    p->m_lockType = lockType;
    p->m_sourcePoint = sourcePoint;
    p->m_sourceDof = sourceDof;
    p->m_sourceType = sourceType;
    p->m_directionCode = code;
    return p;
}

void CInputPointConstrained::ResetKind()
{
    m_directionCode = 0;
    m_lockMode = kLockNone;
    m_lockType = 0;
    m_sourceDof = 0;
    m_sourceType = 0;
}

bool CInputPointConstrained::SetPosition(const CPoint3d& point)
{
    IPK_ASSERT(GetDegreesOfFreedom() > 0);
    m_position = point;
    return true;
}

bool CInputPointConstrained::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointConstrained>(pOther);
    return p != nullptr && SamePosition(p->m_position, m_position) &&
           SamePosition(p->m_sourcePoint, m_sourcePoint) && SamePosition(p->m_lockPoint, m_lockPoint);
}

namespace
{

bool ShowsSourceMarker(const CInputPointConstrained& point)
{
    return point.m_sourceDof < 3 && !SamePosition(point.m_sourcePoint, point.m_position);
}

} // namespace

void CInputPointConstrained::Draw(ISketchView* pView)
{
    DrawInferenceIcon(pView, m_position, GetContextIcon(m_lockMode == kLockLine ? kIconOnEdge : kIconOnFace));
    if (ShowsSourceMarker(*this))
        DrawInferenceIcon(pView, m_sourcePoint, GetContextIcon(IconForType(m_sourceType)));
    const CColor grey = GuideGrey(pView);
    pView->SetLighting(false);
    pView->SetLineStipple(0x0F0F);
    DrawGuideLine(pView, m_lockPoint, m_position, grey);
    pView->SetLineStipple(0x8888);
    DrawGuideLine(pView, m_sourcePoint, m_position, grey);
    pView->SetLineStipple(0);
}

CString CInputPointConstrained::GetTooltipText()
{
    CString lockText;
    if (m_lockMode == kLockLine)
        lockText.LoadString(20434);
    else if (m_lockMode == kLockPlane)
        lockText.LoadString(20435);
    if (lockText.IsEmpty())
        return CInputPoint::GetTooltipText();
    CString text;
    text.FormatMessage(20436, static_cast<LPCTSTR>(lockText));
    CString sourceText;
    static const UINT kSourceTexts[3] = {20439, 20437, 20438};
    if (m_sourceDof >= 0 && m_sourceDof <= 2)
        sourceText.LoadString(kSourceTexts[m_sourceDof]);
    if (!sourceText.IsEmpty())
    {
        text += u" ";
        text += sourceText;
    }
    return text;
}

CBoundingBox2d CInputPointConstrained::GetScreenExtents(ISketchView* pView)
{
    CBoundingBox2d box;
    AddPointToScreenExtents(pView, m_position, box);
    if (ShowsSourceMarker(*this))
        AddPointToScreenExtents(pView, m_sourcePoint, box);
    AddSegmentToScreenExtents(pView, m_lockPoint, m_position, box);
    AddSegmentToScreenExtents(pView, m_sourcePoint, m_position, box);
    return box;
}

CBoundingBox3d CInputPointConstrained::GetBounds()
{
    CBoundingBox3d box;
    box.Add(m_position);
    box.Add(m_lockPoint);
    box.Add(m_sourcePoint);
    return box;
}

// ---- 14 on section plane

CInputPoint* CInputPointOnSectionPlane::Create(const CPoint3d& point, CSectionPlane* pPlane)
{
    CInputPointOnSectionPlane* p = Obtain();
    p->Set(point, pPlane);
    return p;
}

CInputPoint* CInputPointOnSectionPlane::Create(const CPoint3d& point, CSectionPlane* pPlane, int code,
                                               const CPoint3d& anchor)
{
    auto* p = static_cast<CInputPointOnSectionPlane*>(Create(point, pPlane));
    p->m_directionCode = code;
    p->m_directionAnchor = anchor;
    return p;
}

void CInputPointOnSectionPlane::Set(const CPoint3d& point, CSectionPlane* pPlane)
{
    m_position = point;
    m_pPlane = pPlane;
    m_pFace = nullptr;
    m_normal = pPlane != nullptr ? pPlane->GetPlane().GetNormal() : CUnitVector3d(0.0, 0.0, 0.0);
}

void CInputPointOnSectionPlane::ResetKind()
{
    m_directionCode = 0;
    m_pPlane = nullptr;
}

bool CInputPointOnSectionPlane::SetPosition(const CPoint3d& point)
{
    IPK_ASSERT(GetDegreesOfFreedom() > 0);
    if (m_pPlane != nullptr && !point.IsOn(GetPathTransformation(nullptr) * m_pPlane->GetPlane()))
        AfxAssertFailedLine("tools/inputpoint", __LINE__, "point.IsOn(m_pPlane->GetPlane())");
    m_position = point;
    return true;
}

CMotionConstraint* CInputPointOnSectionPlane::CreateMotionConstraint()
{
    if (m_directionCode != 0 || m_pPlane == nullptr)
        return nullptr;
    return new CMotionConstraintOnPlane(GetPathTransformation(nullptr) * m_pPlane->GetPlane());
}

CDrawingElement* CInputPointOnSectionPlane::GetEntity()
{
    return m_pPlane;
}

bool CInputPointOnSectionPlane::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointOnSectionPlane>(pOther);
    return p != nullptr && p->m_pPlane == m_pPlane && SamePosition(p->m_position, m_position);
}

void CInputPointOnSectionPlane::Draw(ISketchView* pView)
{
    DrawSquareMarker(pView, m_position, GetContextColor(CColor::kBlue, pView), 6);
}

bool CInputPointOnSectionPlane::References(CEntity* pEntity)
{
    return CInputPoint::References(pEntity) || (pEntity != nullptr && pEntity == m_pPlane);
}

// ---- 15 arc centre

CInputPoint* CInputPointCenter::Create(CArcCurve* pArc)
{
    CInputPointCenter* p = Obtain();
    p->m_pArc = pArc;
    return p;
}

CPoint3d CInputPointCenter::GetPosition()
{
    if (m_pArc == nullptr)
        return CPoint3d();
    const CPoint3d centre = m_pArc->GetArc().m_centre;
    // The path of a remembered centre ends in an empty entry for the arc itself.
    return m_instancePath.IsEmpty() ? centre : m_instancePath.GetTransformation() * centre;
}

bool CInputPointCenter::IsEqual(CInputPoint* pOther)
{
    auto* p = SameKind<CInputPointCenter>(pOther);
    return p != nullptr && p->m_pArc == m_pArc;
}

void CInputPointCenter::Draw(ISketchView* pView)
{
    DrawInferenceIcon(pView, GetPosition(), GetContextIcon(kIconCenter));
}

bool CInputPointCenter::References(CEntity* pEntity)
{
    return CInputPoint::References(pEntity) || (pEntity != nullptr && pEntity == m_pArc);
}
