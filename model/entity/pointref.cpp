/*
 * Stores a point in terms of the geometry it is attached to and turns that back into a position on
 * demand. The constructors pick a kind and fill m_point in that kind's own terms; GetPoint decodes
 * it, carries the result out through the instance path and keeps it in m_lastPoint. GetLocalPoint
 * and the plain archive form rely on that kept value, so GetPoint has to run before them. The face
 * helpers at the end supply the frame and extent for both encoding and decoding, so the two
 * directions must change together. The archive operators also convert coordinates of older format
 * versions.
 */
#include "model/entity/pointref.h"

#include <cmath>
#include <optional>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "geometry/line3d.h"
#include "geometry/tolerance.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "model/components/componentinstance.h"
#include "model/components/sectionplane.h"
#include "model/entity/backreferencemanager.h"
#include "model/materials/modelimage.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/topology/arccurve.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/lineprovider.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace
{

// The reader branches on this number: the second element is read from version 1 on, the second
// path from version 4 on, while image points below 2 and face points up to 2 are converted. A
// change to the written layout needs a higher number and a matching branch in operator>>.
constexpr LONG kPointRefFormatVersion = 4;

const CPoint3d kOrigin(0.0, 0.0, 0.0);

// Width and height of the face's outline in its own frame; 0 where it has no extent.
void GetFaceExtent(const CFace* pFace, const CTransformation& frame, double& width, double& height)
{
    // The box is taken in the face's own frame, hence the inverse, which turns model coordinates
    // into frame coordinates. A range whose minimum is not below its maximum counts as 0, so no
    // negative length comes out.
    const CBoundingBox2d box = GetFaceBounds(frame.GetInverse(), pFace);
    const CRange& x = box.XRange();
    const CRange& y = box.YRange();
    width = x.GetMin() < x.GetMax() ? x.GetMax() - x.GetMin() : 0.0;
    height = y.GetMin() < y.GetMax() ? y.GetMax() - y.GetMin() : 0.0;
}

// Guards the divisions by an edge length or a face extent; a length at or below the tolerance
// counts as none.
bool HasExtent(double length)
{
    return length > DivideByZeroTol;
}

// The type tag is checked before the static_cast, so null and entities of another type both give
// null instead of a wrongly typed pointer.
CFace* AsFace(CEntity* pEntity)
{
    return pEntity != nullptr && pEntity->GetEntityType() == KVR_Face ? static_cast<CFace*>(pEntity)
                                                                      : nullptr;
}

// The line behind an edge or a construction line, else none.
std::optional<CLine3d> ProvidedLine(const CEntity* pEntity)
{
    CLine3d line;
    if (!GetProvidedLine(pEntity, line))
        return std::nullopt;
    return line;
}

// The plane of a face or a section plane, for a crossing with a line.
bool GetElementPlane(const CDrawingElement* pElement, CPlane& plane)
{
    // Two planes meet in a line and not in a point, so GetPoint asks for a plane only when the
    // other element supplied a line. On false the plane is left as it was passed in.
    switch (pElement->GetEntityType())
    {
    case KVR_Face:
        plane = static_cast<const CFace*>(pElement)->GetPlane();
        return true;
    case KVR_SectionPlane:
        plane = static_cast<const CSectionPlane*>(pElement)->GetPlane();
        return true;
    default:
        return false;
    }
}

// Push appends to whatever the path already holds, so the path should be empty on entry.
void ReadPath(CArchive& ar, CInstancePath& path)
{
    LONG count = 0;
    // The count comes from the file, so it is checked against the bytes left before the loop uses
    // it. Widening to 64 bits before doubling keeps a large count from overflowing: with 10 bytes
    // left a count of 5 passes and 6 throws.
    ar >> count;
    // Every object reference takes at least its two-byte tag.
    if (count < 0 || static_cast<ULONGLONG>(count) * 2 > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::badIndex);
    for (LONG i = 0; i < count; ++i)
        path.Push(static_cast<CComponentInstance*>(ar.ReadObject(RUNTIME_CLASS(CComponentInstance))));
}

// Must stay the mirror of ReadPath: a LONG count, then the elements from the outermost inwards.
void WritePath(CArchive& ar, const CInstancePath& path)
{
    ar << static_cast<LONG>(path.GetDepth());
    for (CDrawingElement* pElement : path.GetElements())
        ar.WriteObject(pElement);
}

} // namespace

// ---- construction

CPointRef::CPointRef()
    : m_type(kPointRefNone), m_point(kOrigin), m_pEntity(nullptr), m_pElem2(nullptr), m_lastPoint(kOrigin),
      m_bWriteAsPlain(false)
{
}

// The delegated default constructor gives the members their values first, here and in the
// constructors below. m_lastPoint stays at the origin until the first GetPoint.
CPointRef::CPointRef(const CPoint3d& point) : CPointRef()
{
    m_type = kPointRefPlain;
    m_point = point;
}

CPointRef::CPointRef(CVertex* pVertex) : CPointRef()
{
    KV_ASSERT(pVertex);
    m_type = kPointRefVertex;
    m_pEntity = pVertex;
}

CPointRef::CPointRef(CConstructionPoint* pPoint) : CPointRef()
{
    KV_ASSERT(pPoint);
    m_type = kPointRefConstructionPoint;
    m_pEntity = pPoint;
}

CPointRef::CPointRef(CEdge* pEdge) : CPointRef()
{
    KV_ASSERT(pEdge);
    m_type = kPointRefEdgeMidpoint;
    m_pEntity = pEdge;
}

// Stores the place as a fraction of the edge length so that it keeps its proportion when the edge
// is stretched. A parameter of 2.5 on an edge of length 10 is stored as 0.25 and lands at 5 once
// the edge is 20 long.
CPointRef::CPointRef(CEdge* pEdge, const CPoint3d& pt) : CPointRef()
{
    KV_ASSERT(pEdge);
    const double length = pEdge != nullptr ? pEdge->GetLength() : 0.0;
    // A fraction of no length has no meaning: the point stays where it was given.
    if (!HasExtent(length))
    {
        m_type = kPointRefPlain;
        m_point = pt;
        return;
    }
    m_type = kPointRefEdgePoint;
    m_pEntity = pEdge;
    m_point = CPoint3d(pEdge->GetLine().GetParameter(pt) / length, 0.0, 0.0);
}

// Unlike an edge point, this keeps the raw line parameter and not a fraction; GetPoint hands it
// back to the line unchanged.
CPointRef::CPointRef(CConstructionLine* pLine, const CPoint3d& pt) : CPointRef()
{
    KV_ASSERT(pLine);
    m_type = kPointRefLinePoint;
    m_pEntity = pLine;
    if (pLine != nullptr)
        m_point = CPoint3d(pLine->GetLine().GetParameter(pt), 0.0, 0.0);
}

CPointRef::CPointRef(CImage* pImage, const CPoint3d& pt) : CPointRef()
{
    KV_ASSERT(pImage);
    if (std::abs(pt.m_z) >= g_lengthTolerance)
        AfxAssertFailedLine(__FILE__, __LINE__, "IsZero(pt.Z())");
    m_type = kPointRefImagePoint;
    m_pEntity = pImage;
    const int width = pImage != nullptr ? pImage->GetPixelWidth() : 0;
    const int height = pImage != nullptr ? pImage->GetPixelHeight() : 0;
    // Fractions of the pixel size, so x = 50 on an image 200 pixels wide is kept as 0.25. A zero
    // size stores 0 rather than dividing by it. GetPoint multiplies by the size the image has at
    // that time.
    m_point = CPoint3d(width != 0 ? pt.m_x / width : 0.0, height != 0 ? pt.m_y / height : 0.0, 0.0);
}

CPointRef::CPointRef(CFace* pFace, const CPoint3d& pt) : CPointRef()
{
    KV_ASSERT(pFace);
    CPoint3d relative;
    if (pFace == nullptr || !GetFaceRelativePoint(pFace, pt, relative))
    {
        m_type = kPointRefPlain;
        m_point = pt;
        return;
    }
    m_type = kPointRefFacePoint;
    m_pEntity = pFace;
    m_point = relative;
}

// Nothing is evaluated here: m_point is unused for this kind, and GetPoint works out the crossing
// from both elements and both paths each time.
CPointRef::CPointRef(CDrawingElement* pElem1, CDrawingElement* pElem2) : CPointRef()
{
    KV_ASSERT(pElem1 && pElem2);
    m_type = kPointRefIntersection;
    m_pEntity = pElem1;
    m_pElem2 = pElem2;
}

CPointRef::CPointRef(CArcCurve* pArcCurve) : CPointRef()
{
    KV_ASSERT(pArcCurve);
    m_type = kPointRefArcCenter;
    m_pEntity = pArcCurve;
}

CPointRef::CPointRef(CSectionPlane* pSection, const CPoint3d& pt) : CPointRef()
{
    KV_ASSERT(pSection);
    m_type = kPointRefSectionPoint;
    m_pEntity = pSection;
    // Kept as a position on the plane, not as a fraction. GetPoint projects it again, so the point
    // follows the plane: (2, 3, 5) on the plane z = 0 is stored as (2, 3, 0) and becomes (2, 3, 4)
    // after the plane moves to z = 4.
    m_point = pSection != nullptr ? pSection->GetPlane().ProjectPoint(pt) : pt;
}

void CPointRef::Reset()
{
    m_type = kPointRefNone;
    m_pEntity = nullptr;
    m_pElem2 = nullptr;
    m_point = kOrigin;
    m_lastPoint = kOrigin;
    m_bWriteAsPlain = false;
    m_path = CInstancePath();
}

void CPointRef::SetPath(const CInstancePath& path)
{
    // Push appends, so a path that already had entries would end up with both sets in one chain.
    KV_ASSERT(m_path.GetDepth() == 0);
    for (CDrawingElement* pElement : path.GetElements())
    {
        // Copying stops at the first element that is not an instance: from [A, B, face] only A and
        // B are kept.
        if (!CInstancePath::IsInstance(pElement))
            break;
        m_path.Push(pElement);
    }
}

void CPointRef::SetPath2(const CInstancePath& path)
{
    KV_ASSERT(m_path2.GetDepth() == 0);
    for (CDrawingElement* pElement : path.GetElements())
    {
        if (!CInstancePath::IsInstance(pElement))
            break;
        m_path2.Push(pElement);
    }
}

// ---- evaluation

CPoint3d CPointRef::GetPoint()
{
    // A missing entity gives -1, which is compared like any other type, so the cases that use
    // expect need no null test of their own.
    const int type = m_pEntity != nullptr ? m_pEntity->GetEntityType() : -1;
    CPoint3d p = kOrigin;
    auto expect = [type](int wanted)
    {
        if (type == wanted)
            return true;
        KV_ASSERT(0);
        return false;
    };
    // The cases give the point in the coordinates of the entity, and the shared step after the
    // switch carries it out through m_path. The two places that return by themselves already have
    // a point in the referrer's coordinates.
    switch (m_type)
    {
    case kPointRefNone:
        break;
    case kPointRefPlain:
        p = m_point;
        break;
    case kPointRefVertex:
        if (expect(KVR_Vertex))
            p = static_cast<CVertex*>(m_pEntity)->GetPosition();
        break;
    case kPointRefConstructionPoint:
        if (expect(KVR_ConstructionPoint))
            p = static_cast<CConstructionPoint*>(m_pEntity)->GetPosition();
        break;
    case kPointRefEdgeMidpoint:
    case kPointRefEdgePoint:
        if (expect(KVR_Edge))
        {
            const CEdge* pEdge = static_cast<CEdge*>(m_pEntity);
            if (pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
                break;
            // The weights 1 - t and t blend the two end positions: t = 0.25 between (0, 0, 0) and
            // (8, 0, 0) gives (2, 0, 0).
            const double t = m_type == kPointRefEdgeMidpoint ? 0.5 : m_point.m_x;
            const CPoint3d& a = pEdge->GetStart()->GetPosition();
            const CPoint3d& b = pEdge->GetEnd()->GetPosition();
            p = CPoint3d(1.0 - t, a, t, b);
        }
        break;
    case kPointRefLinePoint:
        if (expect(KVR_ConstructionLine))
            p = static_cast<CConstructionLine*>(m_pEntity)->GetLine().GetPoint(m_point.m_x);
        break;
    case kPointRefFacePoint:
        if (expect(KVR_Face))
        {
            const CFace* pFace = static_cast<CFace*>(m_pEntity);
            const CTransformation frame = GetFaceFrame(pFace);
            double width = 0.0;
            double height = 0.0;
            GetFaceExtent(pFace, frame, width, height);
            // Undoes GetFaceRelativePoint with the size the face has now, so the point keeps its
            // proportions when the face is stretched.
            p = frame * CPoint3d(width * m_point.m_x, height * m_point.m_y, 0.0);
        }
        break;
    case kPointRefImagePoint:
    {
        // The last point already includes the path, so the early return below must skip the path
        // step at the end.
        auto* pImage = dynamic_cast<CImage*>(m_pEntity);
        if (pImage == nullptr)
        {
            KV_ASSERT(0);
            break;
        }
        // Without its picture the image has no size: the point stays where it was last seen.
        if (pImage->GetDefinition() == nullptr)
            return m_lastPoint;
        p = pImage->GetTransform() *
            CPoint3d(m_point.m_x * pImage->GetPixelWidth(), m_point.m_y * pImage->GetPixelHeight(), 0.0);
        break;
    }
    case kPointRefIntersection:
    {
        // Each element lives in its own chain of instances, so the two are brought into the
        // referrer's coordinates by separate transformations before they are crossed.
        const CTransformation T1 = m_path.GetTransformation();
        const CTransformation T2 = m_path2.GetTransformation();
        CDrawingElement* pE1 = GetDrawingElement();
        CDrawingElement* pE2 = m_pElem2;
        if (pE1 == nullptr || pE2 == nullptr)
        {
            KV_ASSERT(0);
            break;
        }
        const std::optional<CLine3d> l1 = ProvidedLine(pE1);
        const std::optional<CLine3d> l2 = ProvidedLine(pE2);
        if (l1 && l2)
        {
            const CRay3d r1 = T1 * CRay3d(*l1);
            const CRay3d r2 = T2 * CRay3d(*l2);
            CPoint3d crossing;
            if (r1.Intersect(r2, crossing))
                p = crossing;
        }
        else if (l1 || l2)
        {
            // The element that gave the line keeps its own transformation and the other one must
            // give a plane, so the pair works in either order.
            const CLine3d& line = l1 ? *l1 : *l2;
            const CDrawingElement* pOther = l1 ? pE2 : pE1;
            const CTransformation& lineT = l1 ? T1 : T2;
            const CTransformation& otherT = l1 ? T2 : T1;
            CPlane plane;
            if (GetElementPlane(pOther, plane))
            {
                const CRay3d ray = lineT * CRay3d(line);
                CPoint3d crossing;
                if ((otherT * plane).Intersect(ray, crossing))
                    p = crossing;
            }
        }
        // Returns here because both transformations are already in the result; falling through
        // would apply m_path a second time.
        m_lastPoint = p;
        return p;
    }
    case kPointRefArcCenter:
        if (expect(KVR_ArcCurve))
            p = static_cast<CArcCurve*>(m_pEntity)->GetArc().m_centre;
        break;
    case kPointRefSectionPoint:
        if (expect(KVR_SectionPlane))
            p = static_cast<CSectionPlane*>(m_pEntity)->GetPlane().ProjectPoint(m_point);
        break;
    default:
        KV_ASSERT(0);
        break;
    }
    // Plain points take part too: one that has a path is stored in the coordinates inside the
    // innermost instance.
    if (!m_path.IsEmpty())
        p = m_path.GetTransformation() * p;
    m_lastPoint = p;
    return p;
}

// Goes back through the path from the kept point without evaluating again. That lets
// RecomputeFacePoint find the former position after the face has already changed; a call to
// GetPoint here would use the changed face.
CPoint3d CPointRef::GetLocalPoint() const
{
    return m_path.GetTransformation().GetInverse() * m_lastPoint;
}

CRay3d CPointRef::GetRay()
{
    // Evaluated first for every kind: this refreshes m_lastPoint and supplies the origin of the
    // fallback ray.
    const CPoint3d p = GetPoint();
    if (m_type == kPointRefEdgeMidpoint || m_type == kPointRefEdgePoint || m_type == kPointRefLinePoint)
    {
        const std::optional<CLine3d> line = ProvidedLine(m_pEntity);
        KV_ASSERT(line);
        if (line)
        {
            // The ray comes from the line alone, so its origin need not be p.
            CRay3d ray(*line);
            if (!m_path.IsEmpty())
                ray = m_path.GetTransformation() * ray;
            return ray;
        }
    }
    else if (m_type == kPointRefArcCenter)
    {
        if (CArcCurve* pArc = CCurve::AsTrueArc(dynamic_cast<CCurve*>(m_pEntity)))
        {
            // For an arc the ray is the axis: it starts at the centre and runs along the arc's
            // normal.
            CRay3d ray(pArc->GetArc().m_centre, pArc->GetArc().GetNormal());
            if (!m_path.IsEmpty())
                ray = m_path.GetTransformation() * ray;
            return ray;
        }
    }
    // Kinds without a direction of their own pass the zero vector as one, with the point itself as
    // origin.
    return CRay3d(p, CUnitVector3d(CVector3d(0.0, 0.0, 0.0)));
}

bool CPointRef::HasPlane() const
{
    // Looks at the kind alone. GetPlane has a branch for the same three kinds, so the two have to
    // be changed together; for other kinds GetPlane starts from a default plane.
    return m_type == kPointRefFacePoint || m_type == kPointRefImagePoint || m_type == kPointRefArcCenter;
}

CPlane CPointRef::GetPlane() const
{
    CPlane plane;
    if (m_type == kPointRefFacePoint)
    {
        if (const CFace* pFace = AsFace(m_pEntity))
            plane = pFace->GetPlane();
    }
    else if (m_type == kPointRefImagePoint)
    {
        if (const auto* pImage = dynamic_cast<const CImage*>(m_pEntity))
            plane = CPlane(pImage->GetTransform().GetOrigin(), pImage->GetTransform().GetZAxis());
    }
    else if (m_type == kPointRefArcCenter)
    {
        const auto* pArcCurve = m_pEntity != nullptr && m_pEntity->GetEntityType() == KVR_ArcCurve
                                    ? static_cast<const CArcCurve*>(m_pEntity)
                                    : nullptr;
        KV_ASSERT(pArcCurve);
        if (pArcCurve != nullptr)
            plane = pArcCurve->GetPlane();
    }
    if (!m_path.IsEmpty())
        plane = m_path.GetTransformation() * plane;
    return plane;
}

CDrawingElement* CPointRef::GetDrawingElement() const
{
    return m_pEntity != nullptr && m_pEntity->IsDrawingElement() ? static_cast<CDrawingElement*>(m_pEntity)
                                                                 : nullptr;
}

void CPointRef::TransformPlainPoint(const CTransformation& transform)
{
    if (m_type == kPointRefPlain)
        m_point = transform * m_point;
}

bool CPointRef::Refers(const CEntity* pEntity) const
{
    // Without this test null would match an unused m_pEntity or m_pElem2.
    if (pEntity == nullptr)
        return false;
    if (pEntity == m_pEntity || pEntity == m_pElem2)
        return true;
    // An instance on either path counts as referred to, because a change to it affects the point
    // as well.
    const auto* pElement = dynamic_cast<const CDrawingElement*>(pEntity);
    return pElement != nullptr && (m_path.Contains(pElement) || m_path2.Contains(pElement));
}

// ---- back references

void CPointRef::AddBackReferences(CEntity* pReferrer) const
{
    AddBackReferencesFor(pReferrer);
}

// Registers the referrer with the entity, the second element and the instances on both paths. An
// instance on both paths is passed on once for each, and RemoveBackReferences walks the members in
// the same way.
void CPointRef::AddBackReferencesFor(CEntity* pReferrer) const
{
    if (m_pEntity != nullptr)
        CEntity::AddBackReference(m_pEntity, pReferrer);
    if (m_pElem2 != nullptr)
        CEntity::AddBackReference(m_pElem2, pReferrer);
    for (const CInstancePath* pPath : {&m_path, &m_path2})
    {
        for (CDrawingElement* pElement : pPath->GetElements())
        {
            if (pElement != nullptr)
                CEntity::AddBackReference(pElement, pReferrer);
        }
    }
}

// Works from the present members, so it has to run before any of them is changed; otherwise the
// entities named until then keep their registration. Does nothing without an active model or while
// the manager is disabled.
void CPointRef::RemoveBackReferences(CEntity* pReferrer) const
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr || !pModel->GetBackReferenceManager()->IsEnabled())
        return;
    if (m_pEntity != nullptr)
        CEntity::RemoveBackReference(m_pEntity, pReferrer);
    if (m_pElem2 != nullptr)
        CEntity::RemoveBackReference(m_pElem2, pReferrer);
    for (const CInstancePath* pPath : {&m_path, &m_path2})
    {
        for (CDrawingElement* pElement : pPath->GetElements())
        {
            if (pElement != nullptr)
                CEntity::RemoveBackReference(pElement, pReferrer);
        }
    }
}

// ---- file form

CArchive& operator<<(CArchive& ar, CPointRef& pref)
{
    // Writes the same fields in the same order as the full form, with null entities and empty
    // paths, so the reader needs no special case. The position is m_lastPoint, which should be up
    // to date by then. The flag is cleared after one write.
    if (pref.m_bWriteAsPlain)
    {
        ar << static_cast<LONG>(kPointRefPlain) << kPointRefFormatVersion;
        ar << pref.m_lastPoint;
        ar.WriteObject(nullptr);
        ar.WriteObject(nullptr);
        ar << static_cast<LONG>(0) << static_cast<LONG>(0);
        pref.m_bWriteAsPlain = false;
        return ar;
    }
    ar << static_cast<LONG>(pref.m_type) << kPointRefFormatVersion;
    ar << pref.m_point;
    ar.WriteObject(pref.m_pEntity);
    ar.WriteObject(pref.m_pElem2);
    WritePath(ar, pref.m_path);
    const int n = pref.m_path2.GetDepth();
    // A second path has a meaning only for an intersection; the same check runs again on reading.
    if (!(n == 0 || pref.m_type == kPointRefIntersection))
        AfxAssertFailedLine(__FILE__, __LINE__, "n == 0 || pref.m_type == kPointRefIntersection");
    WritePath(ar, pref.m_path2);
    return ar;
}

// m_lastPoint is not part of the format, so it becomes meaningful only with the next GetPoint.
CArchive& operator>>(CArchive& ar, CPointRef& pref)
{
    LONG type = 0;
    LONG version = 0;
    ar >> type >> version;
    ar >> pref.m_point;
    pref.m_type = static_cast<int>(type);
    pref.m_pEntity = static_cast<CEntity*>(ar.ReadObject(RUNTIME_CLASS(CEntity)));
    if (version > 0)
        pref.m_pElem2 = static_cast<CDrawingElement*>(ar.ReadObject(RUNTIME_CLASS(CDrawingElement)));
    ReadPath(ar, pref.m_path);
    if (version > 3)
    {
        ReadPath(ar, pref.m_path2);
        const int n = pref.m_path2.GetDepth();
        if (!(n == 0 || pref.m_type == kPointRefIntersection))
            AfxAssertFailedLine(__FILE__, __LINE__, "n == 0 || pref.m_type == kPointRefIntersection");
    }
    // Early image points also named the image itself as the innermost instance.
    if (version < 2 && pref.m_type == kPointRefImagePoint &&
        dynamic_cast<CImage*>(pref.m_pEntity) != nullptr && !pref.m_path.IsEmpty())
        pref.m_path.Pop();
    // Early face points were plain coordinates in a frame chosen from the normal alone.
    if (version <= 2 && pref.m_type == kPointRefFacePoint)
    {
        if (CFace* pFace = AsFace(pref.m_pEntity))
        {
            CPoint3d origin = kOrigin;
            const CLoop* pLoop = pFace->GetOuterLoop();
            const CEdgeUse* pUse = pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr;
            if (pUse != nullptr && pUse->GetStart() != nullptr)
                origin = pUse->GetStart()->GetPosition();
            // The old coordinates are first turned into a position in the face's space, since the
            // old frame took its axes from the normal alone while GetFaceFrame takes x from the
            // first edge use. That position is then encoded again as fractions.
            const CTransformation oldFrame(origin, pFace->GetPlane().GetNormal());
            const CPoint3d model = oldFrame * CPoint3d(pref.m_point.m_x, pref.m_point.m_y, 0.0);
            CPoint3d relative;
            if (GetFaceRelativePoint(pFace, model, relative))
            {
                pref.m_point = relative;
            }
            else
            {
                // The path is left in place, so GetPoint still carries the position out through
                // the instances.
                pref.m_type = kPointRefPlain;
                pref.m_point = model;
                pref.m_pEntity = nullptr;
            }
        }
    }
    return ar;
}

// ---- face frames

CBoundsProc::CBoundsProc(const CTransformation& transform) : m_transform(transform)
{
    // The box must begin without any point, or its initial value would be merged into the bounds.
    m_box.SetEmpty();
}

bool CBoundsProc::Visit(const CPoint3d& point)
{
    // Dropping z after the transformation projects the point onto the frame's xy plane, which for
    // a face frame is the plane of the face.
    const CPoint3d p = m_transform * point;
    m_box.Add(CPoint2d(p.m_x, p.m_y));
    return true;
}

// The frame depends on the first edge use of the outer loop, so stored fractions change their
// meaning when that use changes, and RecomputeFacePoint has to encode them anew. Without a usable
// loop the result is the default transformation.
CTransformation GetFaceFrame(const CFace* pFace)
{
    const CLoop* pLoop = pFace != nullptr ? pFace->GetOuterLoop() : nullptr;
    const CEdgeUse* pUse = pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr;
    if (pUse == nullptr || pUse->GetStart() == nullptr || pUse->GetEnd() == nullptr)
        return CTransformation();
    const CPoint3d& start = pUse->GetStart()->GetPosition();
    const CUnitVector3d z = pFace->GetPlane().GetNormal();
    CVector3d x = pUse->GetEnd()->GetPosition() - start;
    // A use without length has no direction: any frame in the face's plane serves.
    if (!x.Normalize())
        return CTransformation(start, z);
    // z and x are perpendicular unit vectors, so y is a unit vector too and the frame is
    // right-handed: z = (0, 0, 1) and x = (1, 0, 0) give y = (0, 1, 0).
    const CVector3d y = CrossProduct(z, x);
    return CTransformation(x, y, CVector3d(z), start);
}

CBoundingBox2d GetFaceBounds(const CTransformation& transform, const CFace* pFace)
{
    // Only the vertices of the outer loop count. A null face or one without that loop leaves the
    // box empty.
    CBoundsProc proc(transform);
    if (const CLoop* pLoop = pFace != nullptr ? pFace->GetOuterLoop() : nullptr)
        pLoop->ForEachVertexPosition(proc);
    return proc.m_box;
}

bool GetFaceRelativePoint(const CFace* pFace, const CPoint3d& pt, CPoint3d& out)
{
    const CTransformation frame = GetFaceFrame(pFace);
    const CPoint3d p = frame.GetInverse() * pt;
    // The point is expected to lie in the plane of the face; its z does not enter the result.
    if (std::abs(p.m_z) >= g_lengthTolerance)
        AfxAssertFailedLine(__FILE__, __LINE__, "IsZero(ptface.Z())");
    double width = 0.0;
    double height = 0.0;
    GetFaceExtent(pFace, frame, width, height);
    const bool bExtent = HasExtent(width) && HasExtent(height);
    // Filled even when the result is false, because the overload below ignores the result and
    // relies on 0 for an axis without extent. Fractions count from the frame's origin, not from
    // the box's minimum: an outline from x = -2 to 4 is 6 wide, so x = 3 gives 0.5 and x = -1.5
    // gives -0.25.
    out = CPoint3d(HasExtent(width) ? p.m_x / width : 0.0, HasExtent(height) ? p.m_y / height : 0.0, 0.0);
    return bExtent;
}

CPoint3d GetFaceRelativePoint(const CFace* pFace, const CPoint3d& pt)
{
    CPoint3d relative;
    GetFaceRelativePoint(pFace, pt, relative);
    return relative;
}
