// CEdgeUse: one traversal of one edge by one loop, in one direction. A use sits in two rings at once:
// its loop's ring (previous and next) and its edge's radial ring (partner).
#pragma once

#include "model/entity/entityinherit.h"
#include "model/topology/enumtopology.h"

class CEdgeUse : public CEntityInherit<CEntity, CEdgeUse, KVR_EdgeUse>
{
    DECLARE_SERIAL(CEdgeUse)
    friend CEntityInherit;

public:
    CEdgeUse();
    // Inserted behind pAfter in its loop ring (a ring of one without it), then into the edge's ring.
    CEdgeUse(CEdge* pEdge, int bReversed, CEdgeUse* pAfter, CLoop* pLoop);
    CEdgeUse& operator=(const CEdgeUse&) = delete;
    ~CEdgeUse() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    bool CollectRelatedEntities(CEntitySet& set) override;
    CEntity* GetParent() const override;
    // Met from its loop, its edge and three neighbours, a use answers what the run settled already
    // before the common opening.
    int CheckValidity(int mode, CValidityStatusMap* pStatuses) override;

    CEdge* GetEdge() const { return m_pEdge; }
    bool IsReversed() const { return m_bReversed != 0; }
    CLoop* GetLoop() const { return m_pLoop; }
    CEdgeUse* GetPrevious() const { return m_pPrevious; }
    CEdgeUse* GetNext() const { return m_pNext; }
    CEdgeUse* GetPartner() const { return m_pPartner; }
    int GetNormalIndex() const { return m_normalIndex; }
    void SetNormalIndex(int index) { m_normalIndex = index; }
    CFace* GetFace() const;
    CVertex* GetStart() const;
    CVertex* GetEnd() const;

    // These keep no ring in order: the caller does.
    void SetNext(CEdgeUse* pNext);
    void SetPrevious(CEdgeUse* pPrevious);
    void SetLoop(CLoop* pLoop);
    void SetPartner(CEdgeUse* pPartner);
    void SetReversed(int bReversed);
    void SetEdge(CEdge* pEdge, int bReversed);

    CEnumEdgeUse* EnumPartners();
    CEdgeUse* AddSplitEdgeUse(CEdge* pNewEdge);
    // The run of consecutive edges two loops share around one edge; the ends go to the references.
    int CountSharedRun(CEdgeUse*& rpA, CEdgeUse*& rpB, CEdgeUse*& rpAOut, CEdgeUse*& rpBOut);

protected:
    // The undo snapshot.
    CEdgeUse(const CEdgeUse& other);

private:
    void SwapOwn(CEdgeUse& other);

    // The check itself, once the run has not settled this use already.
    int CheckUse(int mode, CValidityStatusMap* pStatuses);
    void JoinRadialRing();
    void LeaveRadialRing();

    // The two ints side by side: a model holds four uses a face, and each use is then a size class
    // of the model's blocks smaller.
    CEdge* m_pEdge;
    CLoop* m_pLoop;
    CEdgeUse* m_pPrevious;
    CEdgeUse* m_pNext;
    CEdgeUse* m_pPartner;
    int m_bReversed;
    int m_normalIndex;
};

// Walks the radial ring from a use; the start use itself is not yielded.
class CEnumEdgeUsePartners : public CEnumEdgeUse
{
public:
    explicit CEnumEdgeUsePartners(CEdgeUse* pStart) : m_pStart(pStart) { CEnumEdgeUsePartners::Reset(); }
    void Reset() override;
    // The backward walk of the base stays callable beside the forward one overridden here.
    using CEnumEdgeUse::Next;
    bool Next(CEdgeUse*& out) override;

private:
    CEdgeUse* m_pStart;
    CEdgeUse* m_pCurrent = nullptr;
};
