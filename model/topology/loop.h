// CLoop: one closed boundary of a face, a ring of edge uses. The face owns one outer loop (counter-
// clockwise about its normal) and any number of inner loops (clockwise).
#pragma once

#include "geometry/lineutils.h"
#include <vector>

#include "geometry/point3d.h"
#include "model/entity/entityinherit.h"
#include "model/topology/enumtopology.h"

namespace tavrel::geometry
{
class CPlane;
class CPolygon2d;
class CUnitVector3d;
class CVector3d;
} // namespace tavrel::geometry

class CLoop : public CEntityInherit<CEntity, CLoop, KVR_Loop>
{
    DECLARE_SERIAL(CLoop)
    friend CEntityInherit;
    friend class CFaceReadLater;

public:
    CLoop();
    // A ring over ordered, closed edges, counter-clockwise about the face's normal.
    CLoop(int count, CEdge** edges, CFace* pFace);
    // The same ring clockwise about the normal, the form of an inner loop; no face.
    CLoop(int count, CEdge** edges, const tavrel::geometry::CVector3d& normal);
    // The ring over ordered, closed edges the way they run; no face.
    CLoop(int count, CEdge** edges);
    // New uses of the same edges in the same directions; no face, not outer.
    explicit CLoop(const CLoop* pSource);
    // Adopts an existing ring.
    CLoop(CEdgeUse* pEntry, CFace* pFace);
    CLoop& operator=(const CLoop&) = delete;
    ~CLoop() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    bool CollectRelatedEntities(CEntitySet& set) override;
    CEntity* GetParent() const override;

    CFace* GetFace() const { return m_pFace; }
    CEdgeUse* GetFirstEdgeUse() const { return m_pFirstEdgeUse; }
    bool IsOuter() const { return HasLoopFlag(kOuterFlag); }
    bool IsConvex() const { return HasLoopFlag(kConvexFlag); }
    // Whether the loop is reading its ring from a file now: uses are stored within their loop's ring.
    bool IsReadingRing() const { return HasLoopFlag(kReadingRingFlag); }
    // Whether the run after the read would find the loop sound as it is now, from what the read proved
    // of its uses and edges; the face and its component must be known. An edge that no component
    // lists yet counts as listed by the face's: the component that lists it must check that.
    bool IsSoundAsRead() const;
    void SetFace(CFace* pFace);
    void SetOuter(bool bOuter);
    void ClearConvex();
    // Puts back a convex flag saved before a convexity test (recorded).
    void SetConvex(bool bConvex);
    void SetFirstEdgeUse(CEdgeUse* pEdgeUse);
    void SetStart(CEdgeUse* pStart);

    int CountEdges() const;
    // The bound of CountEdges: the element count of the owning component, at least 10000.
    int GetEdgeBound() const;
    bool UsesEdge(const CEdge* pEdge) const;
    CEdge* FindCommonEdge(const CLoop* pOther) const;
    CEdge* FindRepeatedEdge() const;
    bool FindSharedEdgeUseInFace(CEdgeUse*& rpUse, CEdgeUse*& rpOther) const;
    CFace* FindCoplanarFace() const;
    // 1 when the loops share an edge, 2 when they share only a vertex, else 0.
    int Touches(const CLoop* pOther) const;
    double ComputeArea(const tavrel::geometry::CUnitVector3d& normal,
                       const tavrel::geometry::CTransformation* pTransform) const;
    bool HasArea(const tavrel::geometry::CUnitVector3d& normal, double* pArea) const;
    bool IsCounterClockwise(const tavrel::geometry::CUnitVector3d& normal) const;
    bool IsOrientedWith(const tavrel::geometry::CUnitVector3d& normal) const
    {
        return IsCounterClockwise(normal);
    }
    bool ComputeConvexity(const tavrel::geometry::CUnitVector3d& normal, bool bAllowStraight);
    // kPointInside, kPointOnEdge, kPointOnVertex or kPointOutside of the kernel.
    int ClassifyPoint(const tavrel::geometry::CPoint3d& point, double tolerance, int axis,
                      const tavrel::geometry::CTransformation* pTransform) const;
    void ProjectToPolygon(const tavrel::geometry::CPlane& plane, tavrel::geometry::CPolygon2d& polygon,
                          const tavrel::geometry::CTransformation* pTransform) const;
    void GetVertexPositions(tavrel::geometry::CPoint3d* points) const;

    CEnumEdgeUse* EnumEdgeUses() const;
    CEnumVertex* EnumVertices() const;
    CEnumEdge* EnumEdges() const;
    void ForEachVertexPosition(CPointProc& proc) const;
    void ForEachEdge(CEdgeProc& proc) const;
    void ForEachEdgeUse(CEdgeUseProc& proc) const;

    void Reverse();
    bool Orient(const tavrel::geometry::CUnitVector3d& normal, bool bCounterClockwise);

    // Ring editing: each records this loop (and the loops it touches) first.
    bool FindEdgeUsesAtVertex(const CVertex* pVertex, CEdgeUse*& rpIncoming, CEdgeUse*& rpOutgoing) const;
    CEdgeUse* AppendEdgeUses(CEdgeUse* pAfter, int count, CEdge** edges);
    CEdgeUse* AppendEdgeUsesReversed(CEdgeUse* pAfter, int count, CEdge** edges);
    CEdgeUse* AppendEdgeChain(CEdgeUse* pAfter, CVertex* pStart, CEdge* pFirst, CEdge* pLast);
    // Erases back-and-forth pairs of uses around the use; answers the number of pairs.
    int RemoveSpurs(CEdgeUse* pEdgeUse);
    // Puts the reversed copy of another ring's run (new start back to new end) in place of a run here.
    bool ReplaceChain(CEdgeUse* pOldStart, CEdgeUse* pOldEnd, CEdgeUse* pNewStart, CEdgeUse* pNewEnd);
    // Absorbs the other loop across the run of edges both share around the edge; the other loop is
    // left without uses. False when nothing could be joined.
    bool Merge(CLoop* pOther, CEdge* pEdge);
    CLoop* SplitAtRepeatedEdge(CEdge* pEdge);
    void RemoveDegenerateEdges();
    bool Bridge(CVertex* pVertex, CEdge* pFirst, CVertex* pOtherVertex, CEdge* pLast, CLoop* pOther);
    // Cuts the ring along a chain of edges whose two ends lie on it; the new loop has no face yet.
    CLoop* Split(int count, CEdge** edges);
    void SwapEdgeUses(CLoop* pOther);

protected:
    // The undo snapshot shares the ring.
    CLoop(const CLoop& other);

private:
    void SwapOwn(CLoop& other);
    // ComputeConvexity without recording the change, into the caller's buffer for the corners: what
    // a thread other than the model's may run over loops of its own.
    bool WorkOutConvexity(const tavrel::geometry::CUnitVector3d& normal, bool bAllowStraight,
                          std::vector<tavrel::geometry::CPoint3d>& corners);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    void BuildRing(int count, CEdge** edges);
    // Refuses (archive error) a ring read from a file that does not hold together; count is the number
    // of uses read, 0 when the uses carried their own links.
    void CheckReadRing(int count);
    tavrel::geometry::CUnitVector3d GetFaceNormal() const;
    void InsertEdgeUses(CEdgeUse*& rpAfter, CEdge* pEdge);

    // The loop's flags are bits of the entity's word: a model holds a loop a face, and each is then a
    // size class of the model's blocks smaller.
    enum : unsigned int
    {
        kOuterFlag = 1u,
        kConvexFlag = 2u,
        kReadingRingFlag = 4u
    };
    bool HasLoopFlag(unsigned int flag) const { return (m_nSubclassBits & flag) != 0; }
    void SetLoopFlag(unsigned int flag, bool bOn)
    {
        m_nSubclassBits =
            (bOn ? m_nSubclassBits | flag : m_nSubclassBits & ~flag) & ((1u << kSubclassBits) - 1u);
    }
    void SetLoopFlags(bool bOuter, bool bConvex)
    {
        SetLoopFlag(kOuterFlag, bOuter);
        SetLoopFlag(kConvexFlag, bConvex);
    }
    bool StoreConvex(bool bConvex)
    {
        SetLoopFlag(kConvexFlag, bConvex);
        return bConvex;
    }

    CFace* m_pFace;
    CEdgeUse* m_pFirstEdgeUse;
};

class CEnumEdgeUseLoop : public CEnumEdgeUse
{
public:
    explicit CEnumEdgeUseLoop(const CLoop* pLoop);
    void Reset() override { m_pCurrent = nullptr; }
    bool Next(CEdgeUse*& out) override { return Next(out, true); }
    bool Next(CEdgeUse*& out, bool bTraverseForward) override;

private:
    CEdgeUse* m_pFirst;
    CEdgeUse* m_pCurrent = nullptr;
};

class CEnumVertexLoop : public CEnumVertex
{
public:
    explicit CEnumVertexLoop(const CLoop* pLoop) : m_uses(pLoop) {}
    void Reset() override { m_uses.Reset(); }
    bool Next(CVertex*& out) override;

private:
    CEnumEdgeUseLoop m_uses;
};

class CEnumEdgeLoop : public CEnumEdge
{
public:
    explicit CEnumEdgeLoop(const CLoop* pLoop) : m_uses(pLoop) {}
    void Reset() override { m_uses.Reset(); }
    bool Next(CEdge*& out) override;

private:
    CEnumEdgeUseLoop m_uses;
};
