// CFaceFinder: makes the planar faces that a new edge closes (splitting the faces it crosses, or
// walking the coplanar edge graph by the sharpest left turn), orients them against their neighbours
// and nests them among coplanar faces; also builds one face from an explicit set of edges.
#pragma once

#include <vector>

#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "model/entity/dbtalker.h"

class CComponent;
class CEdge;
class CEdgeUse;
class CEntity;
class CFace;
class CLoop;
class CVertex;
class IEntityIterator;

// Status codes of CFaceFinder::MakeFaceFromEdges.
enum
{
    kMakeFaceMade = 0,
    kMakeFaceNotPlanar = 1,
    kMakeFaceNotClosed = 2,
    kMakeFaceTooFewEdges = 3,
    kMakeFaceExists = 4
};

struct CAdjacentFace
{
    CEdgeUse* pEdgeUse;
    CEdgeUse* pPartnerUse;
    bool bCoplanar;
};

// The faces across the edges of one loop, each once, to orient a new face by.
class CAdjacentFaces
{
public:
    explicit CAdjacentFaces(CLoop* pLoop);
    ~CAdjacentFaces();
    CAdjacentFaces(const CAdjacentFaces&) = delete;
    CAdjacentFaces& operator=(const CAdjacentFaces&) = delete;

    int GetCount() const { return static_cast<int>(m_adjacentFaces.size()); }
    // Null outside the range.
    CAdjacentFace* GetAt(int nIndex) const;
    bool HasCoplanar() const { return m_bHasCoplanar; }

private:
    CLoop* m_pLoop;
    std::vector<CAdjacentFace*> m_adjacentFaces;
    bool m_bHasCoplanar;
};

class CFaceFinder : public CDBListener
{
public:
    // A null component means the active model's root component.
    explicit CFaceFinder(CComponent* pComponent);
    CFaceFinder(IEntityIterator* pEntities, std::vector<CEntity*>* pEdges);
    ~CFaceFinder() override;
    CFaceFinder(const CFaceFinder&) = delete;
    CFaceFinder& operator=(const CFaceFinder&) = delete;

    void OnEntityErased(CEntity* pEntity) override;

    // The faces the edge closes; with bInsideOnly a face made from a path is kept only when it lies
    // inside an existing face. The faces are recorded, not added to any component.
    bool FindFaces(CEdge* pEdge, bool bInsideOnly);
    // Only the split step; the recorded faces are added to the component when it succeeds.
    bool FindAndAddFaces(CEdge* pEdge);
    // A status code of kMakeFace...; the array is used as scratch.
    int MakeFaceFromEdges(int nEdges, CEdge** edges, CFace** ppFace, CComponent* pComponent);
    void AddFacesTo(CComponent* pComponent);
    int GetNumFaces() const { return static_cast<int>(m_faces.size()); }
    // Null for an index out of range.
    CFace* GetFace(int nIndex) const;
    void SetNestFaces(bool bNest) { m_bNestFaces = bNest; }
    bool GetNestFaces() const { return m_bNestFaces; }
    void Reset();

    // Nests a new face among the faces of the iterator: coplanar faces containing it get its outer
    // loop as a hole, faces inside it become its holes. Answers the number of faces that got the hole.
    static int NestNewFace(CFace* pFace, IEntityIterator* pEntities);
    static int NestNewFace(CFace* pFace, CComponent* pComponent);
    static void PruneNestingCandidates(CFace* pFace, std::vector<CFace*>& inside,
                                       std::vector<CFace*>& containing);
    // Turns a new face to agree with its neighbours (down on the ground when it has none).
    static void OrientNewFace(CFace* pFace);

private:
    struct PathNode
    {
        CEdge* pEdge;
        bool bReversed;
        CEdgeUse* pInsideUse;
        CEdgeUse* pOutsideUse;
        PathNode* pNext;
    };

    bool SplitFacesWithEdge(CEdge* pEdge);
    bool IsChainInsideFace(CVertex* vStart, CEdge* eStart, CVertex* vEnd, CEdge* eEnd, CFace* pFace);
    int FindNewFaces();
    int CollectPlanes(CVertex* pVertex, CEdge* pFrom, std::vector<tavrel::geometry::CPlane>& planes);
    int FindFacesInPlane(const tavrel::geometry::CPlane& plane);
    CFace* SearchPath(const tavrel::geometry::CPlane& plane, CEdge* pEdge, CVertex* pFrom, bool& bFound);
    CEdge* ChooseNextEdge(CEdge* pIn, CVertex* pVertex, const tavrel::geometry::CPlane& plane, int& idx);
    PathNode* AddPathNode(CEdge* pEdge, bool bReversed);
    int ExamineEdgeUses(PathNode* pNode, const tavrel::geometry::CPlane& plane);
    double ComputePathArea(const tavrel::geometry::CPlane& plane);
    CFace* SplitFaceAlongPath();
    CFace* CreateFaceFromPath(const tavrel::geometry::CPlane& plane);
    static void OrientAcrossEdge(CEdgeUse* pEdgeUse1, CEdgeUse* pEdgeUse2);
    int NestFace(CFace* pFace);
    void ClearSearchMarks();
    void TruncatePath(PathNode* pPathEnd);
    void ClearPath();
    void ResetSearch();
    void ReversePath();
    bool IsInPath(const CEdge* pEdge) const;
    static CVertex* NodeStart(const PathNode* pNode);
    static CVertex* NodeEnd(const PathNode* pNode);

    CEdge* m_pEdge;
    tavrel::geometry::CPoint3d m_startPos;
    tavrel::geometry::CPoint3d m_endPos;
    CVertex* m_pClosingVertex;
    std::vector<CFace*> m_faces;
    double m_angleSum;
    bool m_bAmbiguous;
    int m_nInsideUses;
    int m_nOutsideUses;
    PathNode* m_pPathHead;
    PathNode* m_pPathTail;
    int m_nPathLength;
    bool m_bNestFaces;
    bool m_bClosingUTurn;
    bool m_bInsideOnly;
    CComponent* m_pComponent;
    IEntityIterator* m_pEntities;
    std::vector<CEntity*>* m_pEdgeVector;
};
