// CFace: the planar polygon of the boundary representation: a plane and its loops, the first the
// outer boundary, the others holes. The front material is the drawing element's; the back is the
// face's own.
#pragma once

#include "common/geometry/boundingbox.h"
#include "common/geometry/plane.h"
#include "model/drawingelement.h"
#include "model/enumtopology.h"
#include "model/simplearray.h"

// Loop counts at or above this in a file are taken for corruption.
constexpr LONG kMaxStoredLoops = 100000;

class CFace : public CDrawingElement
{
    DECLARE_SERIAL(CFace)

public:
    CFace();
    // The outer loop from ordered edges.
    CFace(int count, CEdge** edges, const tavrel::geometry::CPlane& plane);
    // Adopts a loop; the plane turns round when the loop runs clockwise about it.
    CFace(const tavrel::geometry::CPlane& plane, CLoop* pOuter);
    CFace& operator=(const CFace&) = delete;
    ~CFace() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    bool CollectRelatedEntities(CEntitySet& set) override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    CEntity* Clone() const override;
    void Swap(CEntity& other) override;
    int GetEntityType() const override;
    void AddBounds(tavrel::geometry::CBoundingBox3d& box) override;
    void AddTransformedBounds(const tavrel::geometry::CTransformation& transform,
                              tavrel::geometry::CBoundingBox3d& box) override;
    bool PassesBoundsTest(const tavrel::geometry::IGeomFilter& test) override;
    tavrel::geometry::CBoundingBox3d GetBoundingBox() override;
    void CopyPropertiesFrom(const CDrawingElement* pOther) override;

    int CountLoops() const { return m_loops.GetSize(); }
    CLoop* GetLoop(int index) const;
    CLoop* GetOuterLoop() const { return m_loops.IsEmpty() ? nullptr : m_loops[0]; }
    bool HasLoop(const CLoop* pLoop) const;
    const CShortArray<CLoop*>& GetLoops() const { return m_loops; }
    int CountEdges() const;
    tavrel::geometry::CPoint3d GetFirstPoint() const;

    CEnumLoop* EnumLoops() const;
    CEnumEdgeUse* EnumEdgeUses() const;
    CEnumEdge* EnumEdges() const;
    CEnumVertex* EnumVertices() const;

    void AddLoop(CLoop* pLoop);
    void SetOuterLoop(CLoop* pLoop);
    void RemoveLoop(CLoop* pLoop, bool bErase);
    void RemoveInnerLoops();
    void ReversePlane();
    void Reverse();

    CMaterial* GetBackMaterial() const { return m_pBackMaterial; }
    void SetBackMaterial(CMaterial* pMaterial);
    const tavrel::geometry::CPlane& GetPlane() const { return m_plane; }
    tavrel::geometry::CUnitVector3d GetNormal() const;
    void SetPlane(const tavrel::geometry::CPlane& plane);
    const tavrel::geometry::CBoundingBox3d& GetCachedBoundingBox();
    void InvalidateBoundingBox() { m_box = tavrel::geometry::CBoundingBox3d(); }

protected:
    // The undo snapshot: the same loops, the back material without a reference.
    CFace(const CFace& other);

private:
    void AddOuterLoopPositions(tavrel::geometry::CBoundingBox3d& box,
                               const tavrel::geometry::CTransformation* pTransform) const;
    void ReadBackMaterial(CArchive& ar, UINT nSchema);

    tavrel::geometry::CPlane m_plane;
    CShortArray<CLoop*> m_loops;
    CMaterial* m_pBackMaterial;
    tavrel::geometry::CBoundingBox3d m_box;
};

class CEnumLoopArray : public CEnumLoop
{
public:
    explicit CEnumLoopArray(const CShortArray<CLoop*>* pLoops) : m_pLoops(pLoops) {}
    void Reset() override { m_index = 0; }
    bool Next(CLoop*& out) override;

private:
    const CShortArray<CLoop*>* m_pLoops;
    int m_index = 0;
};

// Every use of every loop: the outer loop first, each loop in ring order.
class CEnumEdgeUseFace : public CEnumEdgeUse
{
public:
    explicit CEnumEdgeUseFace(const CFace* pFace);
    ~CEnumEdgeUseFace() override;
    CEnumEdgeUseFace(const CEnumEdgeUseFace&) = delete;
    CEnumEdgeUseFace& operator=(const CEnumEdgeUseFace&) = delete;
    void Reset() override;
    bool Next(CEdgeUse*& out) override;

private:
    CEnumLoopArray* m_pLoops;
    CEnumEdgeUse* m_pCurrent = nullptr;
    bool m_bDone = false;
};
