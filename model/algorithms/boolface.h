// CBoolFace: intersection, union and difference of two coplanar faces, or their split into the
// pieces they form together, worked on the faces' own topology: coincident vertices merged, edges
// split where the boundaries cross, every edge classed against the other face and the wanted edges
// walked into loops of a scratch result face. CEnumFaceBool hands out the result loops as faces,
// each outer loop with the holes it contains.
#pragma once

#include <vector>

#include "model/topology/enumtopology.h"

class CComponent;
class CEdge;
class CEdgeUse;
class CEntitySet;
class CFace;
class CLoop;
class CVertex;
class CEnumFaceBool;

class CBoolFace
{
public:
    // Combination modes; Combine also takes kSplit.
    enum EMode
    {
        kIntersect = 0,
        kUnite = 1,
        kSubtract = 2,
        kSplit = 3
    };
    // Status codes, also the operations' results.
    enum EStatus
    {
        kSuccess = 0,
        kOpenLoop = 1,
        kNoOverlap = 2,
        kNotCoplanar = 3
    };
    // Relations of the two faces.
    enum ERelation
    {
        kDisjoint = 1,
        kTouching = 2,
        kOverlapping = 4,
        kSameBoundary = 8,
        kFirstUnusable = 0x10,
        kSecondUnusable = 0x20
    };

    CBoolFace() = default;
    // Erases the result face when this object owns it.
    ~CBoolFace();
    CBoolFace(const CBoolFace&) = delete;
    CBoolFace& operator=(const CBoolFace&) = delete;

    // ---- operations that start a new result (the object must hold none)
    int Intersect(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked);
    int Unite(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked);
    int Subtract(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked);
    int Split(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked);
    int Combine(CFace* pFirst, CFace* pSecond, int operation, CEntitySet* pTracked);

    // ---- operations on the current result face as the first face
    int Intersect(CFace* pSecond, CEntitySet* pTracked);
    int Unite(CFace* pSecond, CEntitySet* pTracked);
    int Subtract(CFace* pSecond, CEntitySet* pTracked);
    int Split(CFace* pSecond, CEntitySet* pTracked);

    CFace* GetResultFace() const { return m_pFace; }
    // Hands the object a face to work on in place; with bOwns it erases it when done with it.
    void SetResultFace(CFace* pFace, bool bOwns)
    {
        m_pFace = pFace;
        m_bOwnsFace = bOwns;
    }
    bool OwnsResultFace() const { return m_bOwnsFace; }
    int GetStatus() const { return m_status; }
    int GetRelation() const { return m_relation; }

    // ---- the result as faces
    // A new enumerator over the result faces; the caller deletes it.
    CEnumFaceBool* GetResultFaces(bool bOwnsFaces);
    // Adds every result face to the container (none without one).
    void AddResultFacesTo(CComponent* pContainer);
    // The number of faces the result would make, building none.
    int CountResultFaces();
    // Makes the result faces, appends them and answers how many.
    int BuildResultFaces(std::vector<CFace*>& faces);
    // Cuts one loop into simple loops and answers how many are outer loops; with an array they are
    // appended to it, without one they are deleted.
    int SplitLoop(CLoop* pLoop, std::vector<CLoop*>* pLoops);

private:
    using StartFn = int (CBoolFace::*)(CFace*, CFace*, CEntitySet*);
    int Start(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked, StartFn run);
    int InPlace(CFace* pSecond, CEntitySet* pTracked, StartFn run);
    int RunIntersect(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked);
    int RunUnite(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked);
    int RunSubtract(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked);
    int RunSplit(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked);
    CFace* NewResultFace(CFace* pPropertiesOf);
    void DropResultFace();
    // One combination step; bFirst classifies, later steps reuse the edge classes.
    int CombineStep(CFace* pA, CFace* pB, int mode, CEntitySet* pTracked, bool bFirst);
    int CopyLoopsOf(CFace* pFace);
    CEdgeUse* FindNextEdgeUse(CVertex* pVertex, CFace* pA, CFace* pB) const;

    CFace* m_pFace = nullptr;
    bool m_bOwnsFace = false;
    int m_status = 0;
    bool m_bKeepSecondDirection = true;
    int m_relation = 0;
};

class CEnumFaceBool : public CEnumFace
{
public:
    CEnumFaceBool(CBoolFace* pBoolFace, bool bOwnsFaces);
    // An owning enumerator erases the faces that nobody adopted.
    ~CEnumFaceBool() override;
    CEnumFaceBool(const CEnumFaceBool&) = delete;
    CEnumFaceBool& operator=(const CEnumFaceBool&) = delete;

    void Reset() override { m_next = 0; }
    bool Next(CFace*& out) override;
    int GetCount() const { return m_count; }

private:
    std::vector<CFace*> m_faces;
    int m_count = 0;
    int m_next = 0;
    bool m_bOwnsFaces;
};

// A loop of edge uses over the edges in array order, each running from where the one before it ends.
CLoop* MakeLoopFromEdges(int count, CEdge** edges);
