// CPointRef: a point defined by the geometry it is attached to (a vertex, an edge, a face, an image, an
// arc, a section, the crossing of two elements), possibly inside nested instances, so that the text or
// dimension holding it (its referrer) follows that geometry through every edit.
#pragma once

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/transformation.h"
#include "model/entity/instancepath.h"
#include "model/topology/enumtopology.h"

class CArchive;
class CArcCurve;
class CComponentInstance;
class CConstructionLine;
class CConstructionPoint;
class CDrawingElement;
class CEdge;
class CEntity;
class CEntitySet;
class CFace;
class CImage;
class CMapPtrToPtr;
class CSectionPlane;
class CVertex;

enum EPointRefType
{
    kPointRefNone = 0,
    kPointRefPlain = 1,
    kPointRefVertex = 2,
    kPointRefConstructionPoint = 3,
    kPointRefEdgeMidpoint = 4,
    kPointRefEdgePoint = 5,
    kPointRefLinePoint = 6,
    kPointRefFacePoint = 7,
    kPointRefImagePoint = 8,
    kPointRefIntersection = 9,
    kPointRefArcCenter = 10,
    kPointRefSectionPoint = 11
};

class CPointRef
{
public:
    // Back-reference events a reference follows besides erasure (kBackReferenceErased).
    enum EEvent
    {
        kEventReplaced = 3,     // argument: the surviving entity
        kEventFaceSplit = 4,    // argument: the new face
        kEventCurveChanged = 5, // argument: the new curve or NULL
        kEventFaceReplaced = 6, // argument: std::vector<CFace*> of the pieces
        kEventFaceChanged = 7   // orientation or frame
    };

    CPointRef();
    explicit CPointRef(const tavrel::geometry::CPoint3d& point);
    explicit CPointRef(CVertex* pVertex);
    explicit CPointRef(CConstructionPoint* pPoint);
    explicit CPointRef(CEdge* pEdge);
    // An edge without length gives a plain point at pt.
    CPointRef(CEdge* pEdge, const tavrel::geometry::CPoint3d& pt);
    CPointRef(CConstructionLine* pLine, const tavrel::geometry::CPoint3d& pt);
    // pt in the image's own coordinates (z = 0).
    CPointRef(CImage* pImage, const tavrel::geometry::CPoint3d& pt);
    // A face without extent in its frame gives a plain point at pt.
    CPointRef(CFace* pFace, const tavrel::geometry::CPoint3d& pt);
    CPointRef(CDrawingElement* pElem1, CDrawingElement* pElem2);
    explicit CPointRef(CArcCurve* pArcCurve);
    CPointRef(CSectionPlane* pSection, const tavrel::geometry::CPoint3d& pt);

    // Back to kind 0; the second path is kept.
    void Reset();

    // Copies the leading instances of the path (it must be empty before).
    void SetPath(const CInstancePath& path);
    void SetPath2(const CInstancePath& path);

    int GetType() const { return m_type; }
    const tavrel::geometry::CPoint3d& GetStoredPoint() const { return m_point; }
    CEntity* GetEntity() const { return m_pEntity; }
    CDrawingElement* GetElem2() const { return m_pElem2; }
    const CInstancePath& GetPath() const { return m_path; }
    const CInstancePath& GetPath2() const { return m_path2; }
    const tavrel::geometry::CPoint3d& GetLastPoint() const { return m_lastPoint; }
    bool IsWriteAsPlain() const { return m_bWriteAsPlain; }
    void SetWriteAsPlain(bool bPlain) { m_bWriteAsPlain = bPlain; }

    // ---- evaluation
    // The point in the referrer's coordinates; also kept as the last point.
    tavrel::geometry::CPoint3d GetPoint();
    // The last point in the coordinates of the referenced entity.
    tavrel::geometry::CPoint3d GetLocalPoint() const;
    tavrel::geometry::CRay3d GetRay();
    bool HasPlane() const;
    tavrel::geometry::CPlane GetPlane() const;
    CDrawingElement* GetDrawingElement() const;
    // Only plain points move; the other kinds follow their geometry.
    void TransformPlainPoint(const tavrel::geometry::CTransformation& transform);
    bool Refers(const CEntity* pEntity) const;

    void AddBackReferences(CEntity* pReferrer) const;
    void RemoveBackReferences(CEntity* pReferrer) const;

    // ---- following edits
    // Becomes a plain point at the last evaluated position.
    void Detach(CEntity* pReferrer);
    bool OnReferencedEntityChanged(CEntity* pReferrer, int kind, CEntity* pEntity, void* pArgument);
    void ReplaceEntity(CEntity* pReferrer, CEntity* pOld, CEntity* pNew);
    void PrependInstance(CComponentInstance* pInstance);
    void WrapInInstance(CEntity* pReferrer, const CEntitySet& set, CComponentInstance* pInstance);
    void StripOutermostInstance(const CMapPtrToPtr* pMap);
    void OnInstanceExploded(CEntity* pReferrer, CComponentInstance* pInstance, const CMapPtrToPtr* pMap);
    bool IsContainedIn(const CEntitySet& set) const;
    void CollectEntities(CEntitySet& set, bool bIncludeOutermost) const;
    bool CheckValidity(CEntity* pReferrer, bool bFix, bool bReport);

    friend CArchive& operator<<(CArchive& ar, CPointRef& pref);
    friend CArchive& operator>>(CArchive& ar, CPointRef& pref);

private:
    void AddBackReferencesFor(CEntity* pReferrer) const;
    // Removes the registration, records the referrer, sets the entity and registers again.
    void MoveTo(CEntity* pReferrer, CEntity*& field, CEntity* pNew);
    // The face-relative coordinates of the local point on the face; a face without extent detaches.
    void RecomputeFacePoint(CEntity* pReferrer);
    bool IsChainContained(CEntity* pEntity, const CInstancePath& path, CEntity* pReferrer,
                          bool bReport) const;

    int m_type;
    tavrel::geometry::CPoint3d m_point;
    CEntity* m_pEntity;
    CInstancePath m_path;
    CDrawingElement* m_pElem2;
    CInstancePath m_path2;
    tavrel::geometry::CPoint3d m_lastPoint;
    bool m_bWriteAsPlain;
};

// Adds the (x, y) of each transformed point to a 2D box; always goes on.
class CBoundsProc : public CPointProc
{
public:
    explicit CBoundsProc(const tavrel::geometry::CTransformation& transform);
    bool Visit(const tavrel::geometry::CPoint3d& point) override;

    tavrel::geometry::CBoundingBox2d m_box;
    tavrel::geometry::CTransformation m_transform;
};

// The frame at the start of the face's first edge use: x along that use, z the face normal.
tavrel::geometry::CTransformation GetFaceFrame(const CFace* pFace);
tavrel::geometry::CBoundingBox2d GetFaceBounds(const tavrel::geometry::CTransformation& transform,
                                               const CFace* pFace);
// (x / width, y / height, 0) of the point in the face's frame; an axis without extent gives 0.
tavrel::geometry::CPoint3d GetFaceRelativePoint(const CFace* pFace, const tavrel::geometry::CPoint3d& pt);
// As above; false when the face has no extent in x or y of its frame, so no relative point exists.
bool GetFaceRelativePoint(const CFace* pFace, const tavrel::geometry::CPoint3d& pt,
                          tavrel::geometry::CPoint3d& out);
