// CMergeController heals the topology of one component after an edit: coincident vertices become one,
// crossing edges are cut, vertices on edges split them, degenerate and duplicate edges go, curves
// split at branches, overlapping coplanar faces are resolved and the faces new edges close are made.
// It also offers stand-alone clean-ups: coplanar edges, face orientation, shared topology.
#pragma once

#include <cstdlib>
#include <set>
#include <vector>

#include "geometry/boundingbox.h"
#include "model/entity/dbtalker.h"
#include "model/entity/entity.h"
#include "model/entity/entityset.h"

class CComponent;
class CComponentInstance;
class CDrawingElement;
class CEdge;
class CEdgeUse;
class CFace;
class CLoop;
class CVertex;

// Orders entities by their id without its sign (erasing negates it), the address only breaking ties,
// so that walks over these sets do not depend on where the allocator put the entities.
struct CStableEntityLess
{
    bool operator()(const CEntity* a, const CEntity* b) const
    {
        const int ka = a != nullptr ? std::abs(a->GetId()) : 0;
        const int kb = b != nullptr ? std::abs(b->GetId()) : 0;
        if (ka != kb)
            return ka < kb;
        return std::less<const CEntity*>()(a, b);
    }
};
template <class T> using CStableSet = std::set<T*, CStableEntityLess>;

// Walks a vector of drawing elements that may grow during the walk; null entries are skipped.
class CSubmodelIterator : public IEntityIterator
{
public:
    explicit CSubmodelIterator(std::vector<CDrawingElement*>* pElements) : m_pElements(pElements), m_index(0)
    {
    }
    void Reset() override { m_index = 0; }
    bool Next(CEntity*& out) override;

private:
    std::vector<CDrawingElement*>* m_pElements;
    int m_index;
};

class CMergeController : public CDBListener
{
public:
    CMergeController(CComponent* pComponent, CEntitySet* pEntities);
    ~CMergeController() override;
    CMergeController(const CMergeController&) = delete;
    CMergeController& operator=(const CMergeController&) = delete;

    // True when faces were made or nested, vertices merged or split edges, or an instance was glued.
    bool Merge(bool bGlueInstances, bool bKeepOutsideFaces, bool bIntersectEdges, CEntity* pExcluded);
    bool MergeVerticesOnly();
    void SplitCurvesAtBranches();
    void ResolveOverlapsAtMergedVertices();

    void OnEntityCreated(CEntity* pEntity) override;
    void OnEntityErased(CEntity* pEntity) override;
    void OnModelEvent(CKorvantaModel* pModel) override;

    // The "IntersectEdges" preference: on until the preferences loader reads another value.
    static bool s_bIntersectEdges;

    // ---- face repair
    void CleanUpDegenerateLoops(std::vector<CLoop*>& loops);
    void RefitPlanesAtMergedVertices();
    void ResolveOverlapsAtEdge(CEdge* pEdge);
    bool ResolveOverlappingPair(CEdgeUse*& pEdgeUse1, CEdgeUse*& pEdgeUse2);
    void CleanUpInnerLoops();
    bool FindFaces(bool bKeepOutsideFaces);

    // ---- stand-alone clean-ups
    static void EraseCoplanarEdges(CComponent* pComponent, CEntitySet& edges);
    static void EraseCoplanarEdgesIn(CComponent* pComponent);
    static void OrientFaces(CEntitySet& faces);
    static void OrientFacesIn(CComponent* pComponent);
    static bool SeparateSharedTopology(CComponent* pComponent);
    static bool SeparateAllSharedTopology(UINT nOperationName);

    const std::vector<CDrawingElement*>& GetNearby() const { return m_nearby; }
    const CStableSet<CVertex>& GetMergedVertices() const { return m_mergedVertices; }

private:
    void CollectBounds(bool bWithFaceEdges);
    // Glues each aligning instance not glued yet to the face under its base; true when one was.
    bool GlueInstances(const std::vector<CComponentInstance*>& instances, CEntity* pExcluded);
    void CollectNearby();
    bool IntersectEdges();
    bool MergeVertices(bool bSnap);
    bool MergeControlledVertices();
    void HealEdges();
    void CollectMergedVertexEdges();
    bool IsErased(const CEntity* pEntity) const { return m_erased.count(pEntity) != 0; }
    void ClearNearbyEntry(const CEntity* pEntity);

    CComponent* m_pComponent;
    CEntitySet* m_pEntities;
    tavrel::geometry::CBoundingBox3d m_bounds;
    std::vector<CDrawingElement*> m_nearby;
    tavrel::geometry::CBoundingBox3d m_nearbyBounds;
    CStableSet<CVertex> m_mergedVertices;
    CStableSet<CEdge> m_mergedVertexEdges;
    std::vector<CEdge*> m_attachedEdgeVector;
    std::vector<CLoop*>* m_pLoopsInProgress;
    std::vector<CFace*>* m_pFacesInProgress;
    // What was erased while the controller listened: local walks skip it. Only addresses are kept,
    // as an erased entity made in this operation is deleted at once; the allocator may hand its
    // address to an entity made later in the merge, whose creation takes the address off again.
    std::set<const CEntity*> m_erased;
    bool m_bListening;
};

// An entity set of edges that forgets each edge as soon as it is erased, so that erasing one edge
// may take others with it.
class CEdgeEraseSet : public CEntitySet, public CDBListener
{
public:
    explicit CEdgeEraseSet(CComponent* pComponent);
    ~CEdgeEraseSet() override;
    CEdgeEraseSet(const CEdgeEraseSet&) = delete;
    CEdgeEraseSet& operator=(const CEdgeEraseSet&) = delete;

    void OnEntityErased(CEntity* pEntity) override;
    // Erases edge after edge whose two faces can become one.
    void EraseMergeableEdges();

private:
    CComponent* m_pComponent;
    bool m_bListening;
};
