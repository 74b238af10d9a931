// CFaceIntersector: cuts selected faces and edges against other geometry and adds the cutting lines
// as new edges to a component, welded in by the merge controller. It works on world-coordinate
// snapshots of what was selected.
#pragma once

#include <set>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/transformation.h"

class CComponent;
class CDrawingElement;
class CEdge;
class CEntity;
class CEntitySet;
class CFace;
class CLoop;
class IEntityIterator;

// Parameters along a line, kept unique: a value within the tolerance of one present is not added.
class CTolerantDoubleSet
{
public:
    explicit CTolerantDoubleSet(double tolerance);
    // False when a value within the tolerance is there already.
    bool Insert(double value);
    const std::set<double>& GetValues() const { return m_values; }

private:
    double m_tolerance;
    std::set<double> m_values;
};

class CLoopSnapshot
{
public:
    // Edge bits (soft, hidden, continuous) only when asked for.
    CLoopSnapshot(const CLoop* pLoop, const tavrel::geometry::CTransformation* pXform, bool bEdgeData);

    tavrel::geometry::CBoundingBox3d m_bounds;
    std::vector<tavrel::geometry::CPoint3d> m_points;
    std::vector<bool> m_soft;
    std::vector<bool> m_hidden;
    std::vector<bool> m_continuous;
};

class CFaceSnapshot
{
public:
    CFaceSnapshot(CFace* pFace, const tavrel::geometry::CTransformation* pXform, bool bEdgeData);
    CFaceSnapshot(const CFaceSnapshot& other);
    CFaceSnapshot& operator=(const CFaceSnapshot&) = delete;
    ~CFaceSnapshot();

    // New loop snapshots from the face as it is now, untransformed and without edge bits; bounds and
    // plane stay those of construction.
    void Rebuild();
    // On the plane, inside the bounds, inside the outer loop and outside every hole.
    bool Contains(const tavrel::geometry::CPoint3d& point) const;
    // Consecutive pairs of the answer bound the parts of the line inside the face.
    std::set<double> GetIntervals(const tavrel::geometry::CRay3d& line) const;

    tavrel::geometry::CBoundingBox3d m_bounds;
    tavrel::geometry::CPlane m_plane;
    std::vector<CLoopSnapshot*> m_loops;
    CFace* m_pFace;
};

class CEdgeSnapshot
{
public:
    CEdgeSnapshot(CEdge* pEdge, const tavrel::geometry::CTransformation* pXform);

    tavrel::geometry::CPoint3d m_start;
    tavrel::geometry::CPoint3d m_end;
    tavrel::geometry::CBoundingBox3d m_bounds;
    CEdge* m_pEdge;
};

// A face's edges loop by loop (outer first), one entry per edge use, without geometry.
class CLoopEdgeList : public std::vector<CEdge*>
{
public:
    explicit CLoopEdgeList(const CLoop* pLoop);
};

class CFaceEdgeList
{
public:
    explicit CFaceEdgeList(CFace* pFace);
    CFaceEdgeList(const CFaceEdgeList& other);
    CFaceEdgeList& operator=(const CFaceEdgeList&) = delete;
    ~CFaceEdgeList();

    std::vector<CLoopEdgeList*> m_loops;
    CFace* m_pFace;
};

// Orders snapshots by the entity they show (its id without the sign), so runs never depend on addresses.
struct CSnapshotLess
{
    bool operator()(const CFaceSnapshot* pA, const CFaceSnapshot* pB) const;
    bool operator()(const CEdgeSnapshot* pA, const CEdgeSnapshot* pB) const;
};

class CFaceIntersector
{
public:
    CFaceIntersector(CComponent* pTarget, CEntitySet* pResults, bool bIncludeHidden,
                     const tavrel::geometry::CTransformation* pXform);
    ~CFaceIntersector();
    CFaceIntersector(const CFaceIntersector&) = delete;
    CFaceIntersector& operator=(const CFaceIntersector&) = delete;

    // The whole command; null others mean the model's root component.
    bool Run(CEntitySet& selection, IEntityIterator* pOthers, const tavrel::geometry::CTransformation* pXform,
             bool bRecurse);
    void Collect(CEntity* pEntity, const tavrel::geometry::CTransformation* pXform);
    bool IntersectEntities(IEntityIterator* pOthers, const tavrel::geometry::CTransformation* pXform,
                           bool bRecurse);
    bool IntersectFaceFace(CFaceSnapshot* pA, CFaceSnapshot* pB);
    bool IntersectFaceEdge(CFaceSnapshot* pA, CEdgeSnapshot* pEdge);
    bool IntersectEdgeInFace(CEdgeSnapshot* pEdge, CFaceSnapshot* pA);
    bool AddOverlapEdges(const tavrel::geometry::CRay3d& line, const std::set<double>& a,
                         const std::set<double>& b);
    // A proper crossing of the two edges makes a new vertex in the results.
    bool IntersectEdgeEdge(const CEdgeSnapshot* pA, const CEdgeSnapshot* pB);
    static bool GetPlanesLine(const CFaceSnapshot* pA, const CFaceSnapshot* pB,
                              tavrel::geometry::CRay3d& line);
    void CrossNewEdges();
    static void RemoveRedundantMarkedEdges(IEntityIterator* pEntities, CComponent* pComponent,
                                           CEntitySet* pResults);

    const std::vector<CDrawingElement*>& GetNewEdges() const { return m_newEdges; }
    int CountFaceSnapshots() const { return static_cast<int>(m_faces.size()); }
    int CountEdgeSnapshots() const { return static_cast<int>(m_edges.size()); }

private:
    bool IsSkipped(CEntity* pEntity) const;
    void DeleteSnapshots();

    CComponent* m_pTarget;
    CEntitySet* m_pResults;
    bool m_bIncludeHidden;
    std::set<CFaceSnapshot*, CSnapshotLess> m_faces;
    std::set<CEdgeSnapshot*, CSnapshotLess> m_edges;
    std::vector<CDrawingElement*> m_newEdges;
    tavrel::geometry::CBoundingBox3d m_bounds;
    tavrel::geometry::CTransformation m_back;
};
