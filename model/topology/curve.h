// CCurve: a chain of edges that the model treats as one line (an arc, a circle, a polyline). The curve
// holds no geometry; its edges own it jointly through a reference count and it goes when the last
// one lets go.
#pragma once

#include <set>
#include <vector>

#include "geometry/plane.h"
#include "geometry/unitvector3d.h"
#include "model/entity/entityinherit.h"
#include "model/entity/entityset.h"

class CArcCurve;
class CComponent;
class CEdge;
class CVertex;

class CCurve : public CEntityInherit<CEntity, CCurve, KVR_Curve>
{
    DECLARE_SERIAL(CCurve)
    friend CEntityInherit;

public:
    CCurve();
    CCurve& operator=(const CCurve&) = delete;
    ~CCurve() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    bool CollectRelatedEntities(CEntitySet& set) override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;

    // 1 the edge runs with the curve, 2 against it, 0 unknown.
    virtual int GetEdgeDirection(CEdge* pEdge);
    // With false: closed without a seam (never for a plain curve); with true: the ends coincide.
    virtual bool IsClosed(bool bWithSeam);
    virtual bool GetQuadrantPoints(tavrel::geometry::CPoint3d& p1, tavrel::geometry::CPoint3d& p2,
                                   tavrel::geometry::CPoint3d& p3, tavrel::geometry::CPoint3d& p4);
    virtual bool AreFacesParallel();
    virtual bool IsReservedKind() const;
    virtual void UpdateFromVertices(bool bAllowSeamless, bool bFollowStartRadius);
    virtual void SetBulgePoint(const tavrel::geometry::CPoint3d& point);
    virtual void ResizeToPoint(const tavrel::geometry::CPoint3d& direction,
                               const tavrel::geometry::CPoint3d& target);
    // Stretches the curve about its far end so that the vertex lands on its new position.
    virtual void MoveVertex(CVertex* pVertex, const tavrel::geometry::CPoint3d& oldPosition,
                            const tavrel::geometry::CPoint3d& newPosition);
    virtual double GetLength();
    virtual bool GetMidPoint(tavrel::geometry::CPoint3d& point);
    virtual bool IsPointOnCurve(const tavrel::geometry::CPoint3d& point);
    virtual bool IsArcCurve() const;
    virtual tavrel::geometry::CPlane GetPlane() const;
    virtual tavrel::geometry::CUnitVector3d GetNormal();
    virtual CCurve* CreateEmptyCopy() const;

    // An arc curve whose arc is circular.
    bool IsTrueArc() const;
    static CArcCurve* AsTrueArc(CCurve* pCurve);
    bool IsMidOrQuadrantPoint(const tavrel::geometry::CPoint3d& point);

    CEdge* GetFirstEdge() const { return m_pFirstEdge; }
    CEdge* GetLastEdge() const { return m_pLastEdge; }
    void SetFirstEdge(CEdge* pEdge) { m_pFirstEdge = pEdge; }
    void SetLastEdge(CEdge* pEdge) { m_pLastEdge = pEdge; }
    int GetReferenceCount() const { return m_referenceCount; }
    void SetReferenceCount(int count) { m_referenceCount = count; }
    bool IsFaceted() const { return m_bFaceted; }
    void SetFaceted(bool bFaceted);

    CVertex* GetStartVertex();
    CVertex* GetEndVertex();
    int GetEdges(std::vector<CEdge*>& edges);
    int GetVertices(std::vector<CVertex*>& vertices);
    CEdge* GetOtherEdgeAt(CEdge* pEdge, CVertex* pVertex) const;
    CEdge* GetNextEdgeAt(CEdge* pEdge, CVertex* pVertex) const;
    int CountChainEdges();

    void AddReference();
    void Release();

    // After the chain changed around an edge: first and last edge found again from it.
    void RecomputeEnds(CEdge* pEdge);
    // A third edge is about to meet the curve at an inner vertex between two of its edges.
    void SplitAtVertex(CVertex* pVertex, CEdge* pEdge1, CEdge* pEdge2);
    // As SplitAtVertex when other edges meet there too: the two edges are split off on a private vertex.
    void SplitAtSharedVertex(CVertex* pVertex, CEdge* pEdge1, CEdge* pEdge2);
    int CollectEdges(CVertex* pVertex, std::set<CEdge*, CEntityOrder>& edges) const;
    // Cuts the curve into plain curves at every branch; true when it had to (new curves appended).
    bool RegroupIntoChains(std::vector<CCurve*>& newCurves);
    bool IsBranchVertex(CVertex* pVertex);
    // Every edge of the container that names this curve becomes a plain edge; the curve goes.
    void Dissolve();
    // An arc curve through the same edges when they lie on one circle, else this curve.
    CCurve* ConvertToArc();

protected:
    // The undo snapshot.
    CCurve(const CCurve& other);
    // The curve's own checks; rbGone is set when a repair erased the curve.
    int CheckCurve(int mode, CValidityStatusMap* pStatuses, bool& rbGone);

private:
    void SwapOwn(CCurve& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    // Moves edges from this curve to another one, starting at pEdge and walking away from pFrom.
    void MoveChainTo(CCurve* pTarget, CEdge* pEdge, CVertex* pFrom);
    void DetachEdgesIn(CComponent* pComponent, std::set<CComponent*>& visited);

    CEdge* m_pFirstEdge;
    CEdge* m_pLastEdge;
    int m_referenceCount;
    bool m_bFaceted;
};
