// CInputPoint: what lies under the cursor and what it snaps to: a position in model coordinates with
// the inference that produced it (a vertex, a midpoint, a point on an edge or face, on an axis line,
// an intersection ...), the entity it refers to, the instances through which that entity was reached
// and the degrees of freedom the point keeps. The fifteen kinds below derive from it; the finder makes
// them and tools hold them through the counted CInputPointPtr. Points are transient: never stored,
// never freed while the program runs, but recycled through one free pool per kind, because the finder
// makes several of them on every mouse move.
//
// Positions, line directions and motion constraints of points inside instances are all in model
// coordinates: the entity's own geometry transformed once by the path's transformation.
#pragma once

#include <cstdint>

#include "foundation/CString.h"
#include "foundation/color.h"
#include "foundation/datatypes.h"
#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/unitvector3d.h"
#include "model/entity/instancepath.h"

class CArcCurve;
class CComponentInstance;
class CConstructionLine;
class CConstructionPoint;
class CDrawingElement;
class CEdge;
class CEntity;
class CFace;
class CInputPoint;
class CInputPointPtr;
class CMotionConstraint;
class CSectionPlane;
class CSketchCS;
class CVertex;
class ISketchView;
struct CPickRecord;

// Inference direction codes: the inference line a point was found on, and the colour of its guide line.
enum
{
    kInferenceNone = 0,
    kInferenceRedAxis = 1,
    kInferenceGreenAxis = 2,
    kInferenceBlueAxis = 3,
    kInferenceAlongEdge = 7,
    kInferencePerpendicular = 8
};

// Type codes of the kinds (CInputPoint::GetType).
enum
{
    kInputPointPosition = 1,
    kInputPointVertex = 2,
    kInputPointPoint = 3,
    kInputPointMidpoint = 4,
    kInputPointOnEdge = 5,
    kInputPointOnLine = 6,
    kInputPointOnFace = 7,
    kInputPointOnAxis = 8,
    kInputPointFromPoint = 9,
    kInputPointIntersection = 10,
    kInputPointOnSketchCS = 11,
    kInputPointAtDistance = 12,
    kInputPointConstrained = 13,
    kInputPointOnSectionPlane = 14,
    kInputPointCenter = 15
};

// Indices of the inference icons of the view's icon manager; 8..13 are the variants for points
// inside a nested instance.
enum
{
    kIconOnPoint = 0,
    kIconMidpoint = 1,
    kIconOnEdge = 2,
    kIconCenter = 3,
    kIconOrigin = 4,
    kIconIntersection = 5,
    kIconOnFace = 6,
    kIconFromPoint = 7
};

// The free objects of one kind, last released first reused. A 16-bit count and capacity: at most
// 65,535 objects; the capacity grows by count / 8 (4 at least, 1024 at most).
class CInputPointPool
{
public:
    static constexpr unsigned kMaxCount = 0xFFFF;

    explicit CInputPointPool(unsigned limit = kMaxCount);
    // Deletes every pooled object.
    ~CInputPointPool();
    CInputPointPool(const CInputPointPool&) = delete;
    CInputPointPool& operator=(const CInputPointPool&) = delete;

    // Takes the last object out; null when empty.
    CInputPoint* Take();
    // Appends, growing the array when full; false when the pool holds its limit already, and the
    // caller deletes the object.
    bool Put(CInputPoint* pPoint);

    unsigned GetCount() const { return m_count; }
    unsigned GetCapacity() const { return m_capacity; }
    // Below kMaxCount only in tests, to reach a full pool quickly.
    void SetLimit(unsigned limit);

private:
    std::uint16_t m_count;
    std::uint16_t m_capacity;
    unsigned m_limit;
    CInputPoint** m_pData;
};

class CInputPoint
{
public:
    CInputPoint();

    // ---- the virtual protocol, in the order of its slots
    // Clears the kind's references so that a recycled object can be filled again.
    virtual void Reset() = 0;
    virtual ~CInputPoint();
    // m_pFace = null, then onto the kind's free pool.
    virtual void Recycle() = 0;
    virtual tavrel::geometry::CPoint3d GetPosition() = 0;
    // Kinds with freedom move the point; the base reports and changes nothing.
    virtual bool SetPosition(const tavrel::geometry::CPoint3d& point);
    virtual int GetDegreesOfFreedom();
    // New, owned by the caller; null when the point is held nowhere in particular.
    virtual CMotionConstraint* CreateMotionConstraint();
    virtual CDrawingElement* GetEntity();
    virtual int GetType() = 0;
    virtual bool IsPointSnap();
    virtual CVertex* GetVertex();
    virtual CEdge* GetEdge();
    virtual bool ProvidesLineDir();
    virtual tavrel::geometry::CUnitVector3d GetLineDir();
    virtual bool HasOwnNormal();
    virtual bool IsEqual(CInputPoint* pOther) = 0;
    virtual bool IsDisplayable() = 0;
    virtual void Draw(ISketchView* pView) = 0;
    virtual int GetTooltipId() = 0;
    virtual CString GetTooltipText();
    virtual void ShowTooltip();
    virtual void ShowTooltipAt(int x, int y);
    virtual bool SetLineColor(ISketchView* pView);
    virtual tavrel::geometry::CBoundingBox2d GetScreenExtents(ISketchView* pView);
    virtual tavrel::geometry::CBoundingBox3d GetBounds();
    virtual bool References(CEntity* pEntity);

    // ---- counting
    void AddRef() { ++m_refCount; }
    // The new count; at 0 the point goes back to its pool.
    unsigned Release();
    unsigned GetRefCount() const { return m_refCount; }

    // The record's path when it runs through at least one instance (depth above 1).
    void SetInstancePath(const CPickRecord* pRecord);
    const CInstancePath& GetInstancePath() const { return m_instancePath; }
    // 0 in the open component (or at top level with none open), 1 inside an instance nested in
    // it (the instance directly below goes to ppInstance), 2 outside the open component.
    int GetEditContext(CComponentInstance** ppInstance);
    int GetContextIcon(int index);
    tavrel::utils::CColor GetContextColor(tavrel::utils::CColor color, ISketchView* pView);
    tavrel::geometry::CPlane GetPlane();
    static tavrel::utils::CColor GetInferenceColor(int type, ISketchView* pView);
    CDrawingElement* GetFaceInContext(const CInstancePath& context);
    // A vertex point answers its vertex, which is an entity but no drawing element.
    CEntity* GetElementInContext(const CInstancePath& context);
    // The colour of the segment between two input points: the code of to, else the axis it runs along.
    static void SetInferenceLineColor(ISketchView* pView, const CInputPointPtr& from,
                                      const CInputPointPtr& to, tavrel::utils::CColor color);
    static void SetInferenceLineColor(ISketchView* pView, const CInputPointPtr& from,
                                      const CInputPointPtr& to);

    // Fields shared by every kind.
    CFace* m_pFace;
    tavrel::geometry::CUnitVector3d m_normal;
    CInstancePath m_instancePath;
    unsigned m_refCount;
    double m_distance;

protected:
    // The base part of Reset.
    void ResetBase();
    // Sets the view's colour to the code's axis colour; false for code 0.
    static bool SetCodeColor(ISketchView* pView, int code);
    // The instance-path transformation for positions (draw transformation when a view is given),
    // identity for a path of fewer than two elements.
    tavrel::geometry::CTransformation GetPathTransformation(ISketchView* pView);
    // Pushes onto the pool; a full pool deletes the object.
    void PutInto(CInputPointPool& pool);
};

// The counted handle to an input point. Storing a creation result takes over its one reference;
// copies add references, destruction releases one. Dereferencing a null handle is reported
// ("m_pInputPoint") and answers a neutral stand-in point at the origin.
class CInputPointPtr
{
public:
    CInputPointPtr() : m_pInputPoint(nullptr) {}
    // Takes over the one reference a creation operation hands out.
    CInputPointPtr(CInputPoint* pPoint) : m_pInputPoint(pPoint) {}
    CInputPointPtr(const CInputPointPtr& other);
    CInputPointPtr(CInputPointPtr&& other) noexcept : m_pInputPoint(other.m_pInputPoint)
    {
        other.m_pInputPoint = nullptr;
    }
    ~CInputPointPtr();
    CInputPointPtr& operator=(const CInputPointPtr& other);
    CInputPointPtr& operator=(CInputPointPtr&& other) noexcept;
    // Takes over the reference of a creation result.
    CInputPointPtr& operator=(CInputPoint* pPoint);

    CInputPoint* operator->() const;
    CInputPoint& operator*() const;
    CInputPoint* Get() const { return m_pInputPoint; }
    bool IsNull() const { return m_pInputPoint == nullptr; }
    explicit operator bool() const { return m_pInputPoint != nullptr; }
    void Clear();
    // The pointed point's normal; (0, 0, 0) for a null handle.
    tavrel::geometry::CUnitVector3d GetNormal() const;

    CInputPoint* m_pInputPoint;
};

// ---- the fifteen kinds

// The pool, creation and recycling of one kind T, which derives from CPooledInputPoint<T>. A kind
// that holds more than the base clears it for a recycled object in its own ResetKind.
template <class T> class CPooledInputPoint : public CInputPoint
{
public:
    void Reset() final
    {
        ResetBase();
        static_cast<T*>(this)->ResetKind();
    }
    void Recycle() final
    {
        m_pFace = nullptr;
        PutInto(GetPool());
    }

    // The free objects of the kind.
    static CInputPointPool& GetPool()
    {
        static CInputPointPool s_pool;
        return s_pool;
    }

protected:
    // Takes a recycled object of the kind or makes one; reference count 1.
    static T* Obtain()
    {
        T* pPoint = static_cast<T*>(GetPool().Take());
        if (pPoint == nullptr)
            return new T();
        pPoint->Reset();
        pPoint->m_refCount = 1;
        return pPoint;
    }
    void ResetKind() {}
};

class CInputPointPosition : public CPooledInputPoint<CInputPointPosition>
{
public:
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point);

    tavrel::geometry::CPoint3d GetPosition() override { return m_position; }
    bool SetPosition(const tavrel::geometry::CPoint3d& point) override;
    CMotionConstraint* CreateMotionConstraint() override;
    int GetType() override { return kInputPointPosition; }
    bool IsEqual(CInputPoint* pOther) override;
    // Only while the model has a background image.
    bool IsDisplayable() override;
    // Dashed guide lines from the axes to the position.
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override { return 0; }

    tavrel::geometry::CPoint3d m_position;
};

class CInputPointVertex : public CPooledInputPoint<CInputPointVertex>
{
public:
    static CInputPoint* Create(CVertex* pVertex, ISketchView* pView);

    void ResetKind();
    tavrel::geometry::CPoint3d GetPosition() override;
    int GetDegreesOfFreedom() override { return 0; }
    int GetType() override { return kInputPointVertex; }
    bool IsPointSnap() override { return true; }
    CVertex* GetVertex() override { return m_pVertex; }
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override { return 20022; }
    bool References(CEntity* pEntity) override;

    CVertex* m_pVertex = nullptr;
    ISketchView* m_pView = nullptr;
};

class CInputPointPoint : public CPooledInputPoint<CInputPointPoint>
{
public:
    static CInputPoint* Create(CConstructionPoint* pPoint, ISketchView* pView);

    void ResetKind();
    tavrel::geometry::CPoint3d GetPosition() override;
    int GetDegreesOfFreedom() override { return 0; }
    CDrawingElement* GetEntity() override;
    int GetType() override { return kInputPointPoint; }
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override { return 20031; }
    bool References(CEntity* pEntity) override;

    CConstructionPoint* m_pPoint = nullptr;
    ISketchView* m_pView = nullptr;
};

class CInputPointMidpoint : public CPooledInputPoint<CInputPointMidpoint>
{
public:
    static CInputPoint* Create(CEdge* pEdge, ISketchView* pView);

    void ResetKind();
    // The middle of the edge, or of its open arc.
    tavrel::geometry::CPoint3d GetPosition() override;
    int GetDegreesOfFreedom() override { return 0; }
    CDrawingElement* GetEntity() override;
    int GetType() override { return kInputPointMidpoint; }
    bool IsPointSnap() override { return true; }
    CEdge* GetEdge() override { return m_pEdge; }
    bool ProvidesLineDir() override { return true; }
    tavrel::geometry::CUnitVector3d GetLineDir() override;
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override { return 20023; }
    bool References(CEntity* pEntity) override;

    CEdge* m_pEdge = nullptr;
    ISketchView* m_pView = nullptr;
};

class CInputPointOnEdge : public CPooledInputPoint<CInputPointOnEdge>
{
public:
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point, CEdge* pEdge);
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point, CEdge* pEdge, int code,
                               const tavrel::geometry::CPoint3d& anchor);

    void ResetKind();
    tavrel::geometry::CPoint3d GetPosition() override { return m_position; }
    bool SetPosition(const tavrel::geometry::CPoint3d& point) override;
    int GetDegreesOfFreedom() override { return m_directionCode == 0 ? 1 : 0; }
    CMotionConstraint* CreateMotionConstraint() override;
    CDrawingElement* GetEntity() override;
    int GetType() override { return kInputPointOnEdge; }
    CEdge* GetEdge() override { return m_pEdge; }
    bool ProvidesLineDir() override { return true; }
    tavrel::geometry::CUnitVector3d GetLineDir() override;
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override { return 20024; }
    bool SetLineColor(ISketchView* pView) override { return SetCodeColor(pView, m_directionCode); }
    bool References(CEntity* pEntity) override;

    tavrel::geometry::CPoint3d m_position;
    CEdge* m_pEdge = nullptr;
    int m_directionCode = 0;
    tavrel::geometry::CPoint3d m_directionAnchor;
};

class CInputPointOnLine : public CPooledInputPoint<CInputPointOnLine>
{
public:
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point, const tavrel::geometry::CRay3d& ray,
                               CConstructionLine* pLine);
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point, const tavrel::geometry::CRay3d& ray,
                               int code, const tavrel::geometry::CPoint3d& anchor, CConstructionLine* pLine);

    void ResetKind();
    tavrel::geometry::CPoint3d GetPosition() override { return m_position; }
    bool SetPosition(const tavrel::geometry::CPoint3d& point) override;
    int GetDegreesOfFreedom() override { return m_directionCode == 0 ? 1 : 0; }
    CMotionConstraint* CreateMotionConstraint() override;
    CDrawingElement* GetEntity() override;
    int GetType() override { return kInputPointOnLine; }
    bool ProvidesLineDir() override { return true; }
    tavrel::geometry::CUnitVector3d GetLineDir() override { return m_ray.GetDirection(); }
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override { return 20028; }
    bool SetLineColor(ISketchView* pView) override { return SetCodeColor(pView, m_directionCode); }

    tavrel::geometry::CPoint3d m_position;
    tavrel::geometry::CRay3d m_ray;
    int m_directionCode = 0;
    tavrel::geometry::CPoint3d m_directionAnchor;
    CConstructionLine* m_pLine = nullptr;
};

class CInputPointOnFace : public CPooledInputPoint<CInputPointOnFace>
{
public:
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point, CFace* pFace);
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point, CFace* pFace, int code,
                               const tavrel::geometry::CPoint3d& anchor);
    // Refills this object as the short creation does.
    void Set(const tavrel::geometry::CPoint3d& point, CFace* pFace);

    void ResetKind();
    tavrel::geometry::CPoint3d GetPosition() override { return m_position; }
    bool SetPosition(const tavrel::geometry::CPoint3d& point) override;
    int GetDegreesOfFreedom() override { return m_directionCode == 0 ? 2 : 0; }
    CMotionConstraint* CreateMotionConstraint() override;
    CDrawingElement* GetEntity() override;
    int GetType() override { return kInputPointOnFace; }
    bool HasOwnNormal() override { return m_instancePath.IsEmpty(); }
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override { return 20026; }
    bool SetLineColor(ISketchView* pView) override { return SetCodeColor(pView, m_directionCode); }

    tavrel::geometry::CPoint3d m_position;
    int m_directionCode = 0;
    tavrel::geometry::CPoint3d m_directionAnchor;
};

class CInputPointOnAxis : public CPooledInputPoint<CInputPointOnAxis>
{
public:
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point, int code,
                               const tavrel::geometry::CRay3d& axisRay);

    void ResetKind();
    tavrel::geometry::CPoint3d GetPosition() override { return m_position; }
    bool SetPosition(const tavrel::geometry::CPoint3d& point) override;
    int GetDegreesOfFreedom() override { return 1; }
    CMotionConstraint* CreateMotionConstraint() override;
    int GetType() override { return kInputPointOnAxis; }
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return false; }
    void Draw(ISketchView* pView) override {}
    int GetTooltipId() override;
    bool SetLineColor(ISketchView* pView) override { return SetCodeColor(pView, m_directionCode); }

    tavrel::geometry::CPoint3d m_position;
    int m_directionCode = 0;
    tavrel::geometry::CRay3d m_axisRay;
};

class CInputPointFromPoint : public CPooledInputPoint<CInputPointFromPoint>
{
public:
    static constexpr int kNoOtherType = 9;

    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point,
                               const tavrel::geometry::CPoint3d& reference,
                               const tavrel::geometry::CPoint3d& secondReference);
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point,
                               const tavrel::geometry::CPoint3d& reference, int code, int otherType,
                               CEdge* pEdge);

    void ResetKind();
    tavrel::geometry::CPoint3d GetPosition() override { return m_position; }
    bool SetPosition(const tavrel::geometry::CPoint3d& point) override;
    int GetDegreesOfFreedom() override { return m_nReferences == 1 ? 1 : 0; }
    int GetType() override { return kInputPointFromPoint; }
    CEdge* GetEdge() override { return m_pEdge; }
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override;
    bool SetLineColor(ISketchView* pView) override { return SetCodeColor(pView, m_directionCode); }
    tavrel::geometry::CBoundingBox2d GetScreenExtents(ISketchView* pView) override;
    tavrel::geometry::CBoundingBox3d GetBounds() override;
    bool References(CEntity* pEntity) override;

    // The drawing axis (0..2) the point lies on, measured from the axes origin; -1 otherwise.
    int GetAxisIndex();

    tavrel::geometry::CPoint3d m_position;
    tavrel::geometry::CPoint3d m_reference;
    tavrel::geometry::CPoint3d m_secondReference;
    int m_nReferences = 1;
    int m_directionCode = 0;
    int m_otherType = kNoOtherType;
    CEdge* m_pEdge = nullptr;
};

class CInputPointIntersection : public CPooledInputPoint<CInputPointIntersection>
{
public:
    // pRecord2 must not be null.
    static CInputPoint* Create(const CPickRecord* pRecord1, const CPickRecord* pRecord2,
                               const tavrel::geometry::CPoint3d& point, int dof);
    static CInputPoint* Create(CDrawingElement* pEntity1, CDrawingElement* pEntity2,
                               const tavrel::geometry::CPoint3d& point);
    void SetSecondPath(const CPickRecord* pRecord);

    void ResetKind();
    tavrel::geometry::CPoint3d GetPosition() override { return m_position; }
    int GetDegreesOfFreedom() override { return m_dof; }
    CDrawingElement* GetEntity() override { return m_pEntity1; }
    int GetType() override { return kInputPointIntersection; }
    CEdge* GetEdge() override;
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override { return 20021; }
    bool References(CEntity* pEntity) override;

    tavrel::geometry::CPoint3d m_position;
    CDrawingElement* m_pEntity1 = nullptr;
    CDrawingElement* m_pEntity2 = nullptr;
    CInstancePath m_secondPath;
    int m_dof = 0;
};

class CInputPointOnSketchCS : public CPooledInputPoint<CInputPointOnSketchCS>
{
public:
    // Axis index -1 is the origin, 0..2 the axes.
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point, int axisIndex, CSketchCS* pSketchCS);

    void ResetKind();
    tavrel::geometry::CPoint3d GetPosition() override { return m_position; }
    bool SetPosition(const tavrel::geometry::CPoint3d& point) override;
    int GetDegreesOfFreedom() override { return m_axisIndex >= 0 ? 1 : 0; }
    CMotionConstraint* CreateMotionConstraint() override;
    int GetType() override { return kInputPointOnSketchCS; }
    bool IsPointSnap() override { return m_axisIndex < 0; }
    bool ProvidesLineDir() override { return m_axisIndex >= 0; }
    tavrel::geometry::CUnitVector3d GetLineDir() override;
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override;

    tavrel::geometry::CPoint3d m_position;
    int m_axisIndex = -1;
    tavrel::geometry::CPoint3d m_origin;
    tavrel::geometry::CUnitVector3d m_axisDir;
};

class CInputPointAtDistance : public CPooledInputPoint<CInputPointAtDistance>
{
public:
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point,
                               const tavrel::geometry::CPoint3d& reference,
                               const tavrel::geometry::CUnitVector3d& direction, double length);

    tavrel::geometry::CPoint3d GetPosition() override { return m_position; }
    int GetDegreesOfFreedom() override { return 0; }
    int GetType() override { return kInputPointAtDistance; }
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override { return 20130; }

    tavrel::geometry::CPoint3d m_position;
    tavrel::geometry::CPoint3d m_reference;
    tavrel::geometry::CUnitVector3d m_direction;
    double m_length = 0.0;
};

class CInputPointConstrained : public CPooledInputPoint<CInputPointConstrained>
{
public:
    // Lock modes.
    enum
    {
        kLockLine = 1,
        kLockPlane = 2,
        kLockNone = 3
    };

    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point,
                               const tavrel::geometry::CPoint3d& lockPoint,
                               const tavrel::geometry::CUnitVector3d& lockDirection, int lockMode,
                               int lockType, const tavrel::geometry::CPoint3d& sourcePoint, int sourceDof,
                               int sourceType, int code);

    void ResetKind();
    tavrel::geometry::CPoint3d GetPosition() override { return m_position; }
    bool SetPosition(const tavrel::geometry::CPoint3d& point) override;
    int GetDegreesOfFreedom() override { return 0; }
    int GetType() override { return kInputPointConstrained; }
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override { return 20433; }
    CString GetTooltipText() override;
    bool SetLineColor(ISketchView* pView) override { return SetCodeColor(pView, m_directionCode); }
    tavrel::geometry::CBoundingBox2d GetScreenExtents(ISketchView* pView) override;
    tavrel::geometry::CBoundingBox3d GetBounds() override;

    tavrel::geometry::CPoint3d m_position;
    tavrel::geometry::CPoint3d m_lockPoint;
    tavrel::geometry::CUnitVector3d m_lockDirection;
    int m_lockMode = kLockNone;
    int m_lockType = 0;
    tavrel::geometry::CPoint3d m_sourcePoint;
    int m_sourceDof = 0;
    int m_sourceType = 0;
    int m_directionCode = 0;
};

class CInputPointOnSectionPlane : public CPooledInputPoint<CInputPointOnSectionPlane>
{
public:
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point, CSectionPlane* pPlane);
    static CInputPoint* Create(const tavrel::geometry::CPoint3d& point, CSectionPlane* pPlane, int code,
                               const tavrel::geometry::CPoint3d& anchor);
    // Refills this object as the short creation does.
    void Set(const tavrel::geometry::CPoint3d& point, CSectionPlane* pPlane);

    void ResetKind();
    tavrel::geometry::CPoint3d GetPosition() override { return m_position; }
    bool SetPosition(const tavrel::geometry::CPoint3d& point) override;
    int GetDegreesOfFreedom() override { return m_directionCode == 0 ? 2 : 0; }
    CMotionConstraint* CreateMotionConstraint() override;
    CDrawingElement* GetEntity() override;
    int GetType() override { return kInputPointOnSectionPlane; }
    bool HasOwnNormal() override { return m_instancePath.IsEmpty(); }
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override { return 21349; }
    bool SetLineColor(ISketchView* pView) override { return SetCodeColor(pView, m_directionCode); }
    bool References(CEntity* pEntity) override;

    tavrel::geometry::CPoint3d m_position;
    int m_directionCode = 0;
    tavrel::geometry::CPoint3d m_directionAnchor;
    CSectionPlane* m_pPlane = nullptr;
};

class CInputPointCenter : public CPooledInputPoint<CInputPointCenter>
{
public:
    static CInputPoint* Create(CArcCurve* pArc);

    tavrel::geometry::CPoint3d GetPosition() override;
    int GetDegreesOfFreedom() override { return 0; }
    int GetType() override { return kInputPointCenter; }
    bool IsPointSnap() override { return true; }
    bool IsEqual(CInputPoint* pOther) override;
    bool IsDisplayable() override { return true; }
    void Draw(ISketchView* pView) override;
    int GetTooltipId() override { return 20637; }
    bool References(CEntity* pEntity) override;

    CArcCurve* m_pArc = nullptr;
};

// ---- marker drawing shared by the kinds

// The axis colour when from->to runs along a drawing axis, else colour (else the foreground colour).
void SetAxisLineColor(ISketchView* pView, const tavrel::geometry::CPoint3d& from,
                      const tavrel::geometry::CPoint3d& to, tavrel::utils::CColor color);
void SetAxisLineColor(ISketchView* pView, const tavrel::geometry::CPoint3d& from,
                      const tavrel::geometry::CPoint3d& to);
// The 6 x 6 pixel square around the point's projection; nothing behind the eye.
void AddPointToScreenExtents(ISketchView* pView, const tavrel::geometry::CPoint3d& point,
                             tavrel::geometry::CBoundingBox2d& box);
void AddSegmentToScreenExtents(ISketchView* pView, const tavrel::geometry::CPoint3d& a,
                               const tavrel::geometry::CPoint3d& b, tavrel::geometry::CBoundingBox2d& box);
// Shows the inference text in the active view (at the point when given); no text hides it.
void ShowInferenceTooltip(const POINT* pPoint, const CString* pText);
