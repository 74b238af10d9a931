// The geometry finder (the vertices, edges and faces at a point or on a plane, and the nested
// elements under a point) and the edge-use utilities (loop spikes, common faces of edges).
#pragma once

#include <vector>

#include "geometry/plane.h"
#include "geometry/point3d.h"

class CComponent;
class CComponentInstance;
class CEdge;
class CEntitySet;
class CEntity;
class CFace;
class CInstancePath;
class CVertex;
class IEntityIterator;

class CGeometryFinder
{
public:
    virtual ~CGeometryFinder() = default;

    // On the face's plane and inside or on the boundary of the face (holes excluded).
    static bool IsPointOnFace(const tavrel::geometry::CPoint3d& p, CFace* pFace);
    // 1 with the path extended to the edge or face under the point, else 0 with the path unchanged.
    static int FindPathToPoint(const tavrel::geometry::CPoint3d& p, CEntity* pEntity, CInstancePath& path);
    static void FindPathsToPoint(const tavrel::geometry::CPoint3d& p, IEntityIterator* pEntities,
                                 std::vector<CInstancePath>& paths);
    static void FindPathsToPoint(const tavrel::geometry::CPoint3d& p, CComponent* pComponent,
                                 std::vector<CInstancePath>& paths);
    // A null vector means that result is not wanted; results are appended.
    static void CollectOnPlane(CComponent* pComponent, const tavrel::geometry::CPlane& plane,
                               std::vector<CVertex*>* pVertices, std::vector<CEdge*>* pEdges,
                               std::vector<CFace*>* pFaces);
    static void CollectAtPoint(const tavrel::geometry::CPoint3d& p, IEntityIterator* pEntities,
                               std::vector<CVertex*>* pVertices, std::vector<CEdge*>* pEdges,
                               std::vector<CFace*>* pFaces);
    static void CollectAtPoint(const tavrel::geometry::CPoint3d& p, CComponent* pComponent,
                               std::vector<CVertex*>* pVertices, std::vector<CEdge*>* pEdges,
                               std::vector<CFace*>* pFaces);
    static void CollectAtPointOnEdge(const tavrel::geometry::CPoint3d& p, CEdge* pEdge,
                                     std::vector<CVertex*>* pVertices, std::vector<CEdge*>* pEdges);
};

// Removes uses of the outer loop that run straight back along the previous one. True when the outer
// loop still has more than two edges; false when the face has no outer loop.
bool RemoveLoopSpikes(CFace* pFace, CComponent* pComponent);
// The centre (bCenter) or minimum corner of the definition's bounds, on its base (z 0), placed by the
// instance.
tavrel::geometry::CPoint3d GetInstanceBasePoint(CComponentInstance* pInstance, bool bCenter);
// The face under the instance's base point that lies in the instance's base plane (or the instance
// holding such a face), skipping paths that start at an excluded entity; null for none.
CEntity* FindGlueFace(CComponent* pComponent, CComponentInstance* pInstance, CEntitySet* pExclude,
                      bool bCenter);
// The faces that every edge uses; answers their number (0 for no edges, faces left alone then).
int FindCommonFaces(int nEdges, CEdge** edges, std::vector<CFace*>& faces);
