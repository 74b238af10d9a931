// CAutoFoldHelper and CStretchHelper: what the faces attached to moved geometry do about the move.
// The fold helper splits those faces beforehand into pieces that can each stay planar, refits them after
// the move (carrying glued instances and hole vertices along), hides fold edges whose faces ended in one
// plane and erases them at the end. The stretch helper never folds: it answers before a move whether the
// attached faces can follow it, and which motion the moved set allows.
#pragma once

#include <vector>

#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "model/entity/dbtalker.h"
#include "model/entity/entityset.h"

class CComponent;
class CComponentInstance;
class CCurve;
class CEdge;
class CEntity;
class CFace;
class CMotionConstraint;
class CUndoManager;
class CVertex;

// Why a stretch cannot follow a move (string ids of the messages).
constexpr int kStretchHoleSharesEdges = 20034;
constexpr int kStretchCannotTilt = 20036;
constexpr int kStretchTooFewFixedEdges = 20097;
constexpr int kStretchEdgesNotParallel = 20144;

class CAutoFoldHelper : public CDBListener
{
public:
    CAutoFoldHelper();
    ~CAutoFoldHelper() override;
    CAutoFoldHelper(const CAutoFoldHelper&) = delete;
    CAutoFoldHelper& operator=(const CAutoFoldHelper&) = delete;

    // Folded pieces that are erased during the operation are forgotten.
    void OnEntityErased(CEntity* pEntity) override;
    virtual void Reset();

    void AddEntity(CEntity* pEntity);
    void RemoveEntity(CEntity* pEntity);
    void AddEntities(const CEntitySet& set);

    // Before the move: the attached faces split into foldable pieces (not pSkip, not faces whose normal
    // is parallel to a given direction).
    void Fold(CComponent* pComponent, CFace* pSkip, const tavrel::geometry::CUnitVector3d* pDirection);
    // After the move: the attached faces refitted; a zero direction lets each face use its own normal.
    void Stretch(const tavrel::geometry::CUnitVector3d& direction);
    void HideCoplanarFoldEdges();
    // Erases the fold edges whose faces can merge again; then refits pFace when given.
    void Finish(CComponent* pComponent, CFace* pFace);

    bool CollectFoldFaces();
    bool CollectStretchEdges();
    void GetCreatedEntities(CEntitySet& set) const;
    void GetAffectedEntities(CEntitySet& set);

    const CEntitySet& GetEntities() const { return m_entities; }
    const CEntitySet& GetFoldFaces() const { return m_foldFaces; }
    const CEntitySet& GetStretchEdges() const { return m_stretchEdges; }
    const std::vector<CFace*>& GetNewFaces() const { return m_newFaces; }
    const std::vector<CEdge*>& GetNewEdges() const { return m_newEdges; }

protected:
    // The vertices of an entity: a face's, an edge's two ends, a vertex itself.
    static std::vector<CVertex*> GetEntityVertices(CEntity* pEntity);
    // In m_entities, or an edge of a face in m_entities.
    bool IsMovingEdge(CEdge* pEdge) const;

    CEntitySet m_entities;
    CEntitySet m_foldFaces;
    CEntitySet m_stretchEdges;
    std::vector<CFace*> m_newFaces;
    std::vector<CEdge*> m_newEdges;
    bool m_bNoFold;

private:
    // The undo manager heard from, the one active when the helper was made.
    CUndoManager* m_pUndoManager;
};

class CStretchHelper : public CAutoFoldHelper
{
public:
    CStretchHelper();
    ~CStretchHelper() override;

    void Reset() override;

    // 0 when every attached face can follow a move along the direction, else the message id.
    int CanMove(const tavrel::geometry::CVector3d& direction);
    // The motion the moved set allows (the caller deletes it), or null when it cannot move at all.
    CMotionConstraint* GetMotionConstraint();

    int GetNumEdges() const { return m_numEdges; }
    CEdge* GetEdge(int index) const;

private:
    int CheckVertex(CVertex* pVertex, const tavrel::geometry::CUnitVector3d& direction,
                    std::vector<CCurve*>& visitedCurves);
    int CheckFace(CFace* pFace, const tavrel::geometry::CUnitVector3d& direction);
    // The moved edges, for the arc rule of the motion constraint.
    void CollectMovedEdges();
    CMotionConstraint* AddVertexConstraint(CVertex* pVertex, CMotionConstraint* pConstraint);
    CMotionConstraint* AddFaceConstraint(CFace* pFace, CMotionConstraint* pConstraint);
    CMotionConstraint* AddInstanceConstraint(CComponentInstance* pInstance, CMotionConstraint* pConstraint);

    int m_numEdges;
    std::vector<CEdge*> m_pEdge;
};
