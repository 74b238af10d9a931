/*
 * Ties an edge to a loop that runs along it, by keeping the object in two rings at once: the
 * loop's doubly linked ring of previous and next uses, and the edge's singly linked radial ring of
 * partners, whose entry the edge holds. Construction, SetEdge and Erase go through JoinRadialRing
 * and LeaveRadialRing, so the edge's entry and the partners stay in step. Reading rebuilds the
 * radial ring the same way, since partners are not stored. The validity check looks at a use
 * together with its two neighbours and its partner.
 */
#include "model/topology/edgeuse.h"

#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "model/entity/entityset.h"
#include "model/entity/validitypass.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelreadcounts.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/undo/versionmap.h"

IMPLEMENT_SERIAL(CEdgeUse, CEntity, VERSIONABLE_SCHEMA | 1)

// A model holds four a face: a member more makes each a size class of the model's blocks larger.
static_assert(sizeof(CEdgeUse) == 64);

bool CEnumEdgeUse::Next(CEdgeUse*& out, bool bTraverseForward)
{
    KV_ASSERT(bTraverseForward);
    return Next(out);
}

// A use on its own links to itself in both rings; Erase and LeaveRadialRing take a self-link to
// mean that no other use needs unlinking.
CEdgeUse::CEdgeUse()
    : m_pEdge(nullptr), m_pLoop(nullptr), m_pPrevious(this), m_pNext(this), m_pPartner(this), m_bReversed(0),
      m_normalIndex(0)
{
}

CEdgeUse::CEdgeUse(CEdge* pEdge, int bReversed, CEdgeUse* pAfter, CLoop* pLoop)
    : m_pEdge(pEdge), m_pLoop(pLoop), m_pPrevious(this), m_pNext(this), m_pPartner(this),
      m_bReversed(bReversed), m_normalIndex(0)
{
    // A use made by code while a model is read changes rings the reader vouched for.
    CValidityPass::SpoilReadProofs();
    if (pAfter != nullptr)
    {
        // The successor is read before pAfter's link is overwritten. In a ring A, B, inserting
        // after A gives A, this, B; if A is alone it becomes both neighbours.
        CEdgeUse* pNext = pAfter->m_pNext != nullptr ? pAfter->m_pNext : pAfter;
        m_pPrevious = pAfter;
        m_pNext = pNext;
        pAfter->SetNext(this);
        pNext->SetPrevious(this);
    }
    JoinRadialRing();
    // A loop that already has a first use keeps it; only an empty loop takes this one as its
    // entry.
    if (m_pLoop != nullptr && m_pLoop->GetFirstEdgeUse() == nullptr)
        m_pLoop->SetFirstEdgeUse(this);
}

// Copies the links without joining any ring: the neighbours, the edge and the loop go on pointing
// at the original.
CEdgeUse::CEdgeUse(const CEdgeUse& other)
    : CEntityInherit(other), m_pEdge(other.m_pEdge), m_pLoop(other.m_pLoop), m_pPrevious(other.m_pPrevious),
      m_pNext(other.m_pNext), m_pPartner(other.m_pPartner), m_bReversed(other.m_bReversed), m_normalIndex(0)
{
}

CEdgeUse::~CEdgeUse() = default;

void CEdgeUse::SwapOwn(CEdgeUse& other)
{
    std::swap(m_pEdge, other.m_pEdge);
    std::swap(m_bReversed, other.m_bReversed);
    std::swap(m_pLoop, other.m_pLoop);
    std::swap(m_pPrevious, other.m_pPrevious);
    std::swap(m_pNext, other.m_pNext);
    std::swap(m_pPartner, other.m_pPartner);
    m_normalIndex = 0;
}

// The use's own parent comes first, then the edge's, then the loop's; the result is null when none
// of them has one.
CEntity* CEdgeUse::GetParent() const
{
    if (CEntity* pParent = CEntity::GetParent())
        return pParent;
    if (m_pEdge != nullptr && m_pEdge->GetParent() != nullptr)
        return m_pEdge->GetParent();
    return m_pLoop != nullptr ? m_pLoop->GetParent() : nullptr;
}

CFace* CEdgeUse::GetFace() const
{
    return m_pLoop != nullptr ? m_pLoop->GetFace() : nullptr;
}

CVertex* CEdgeUse::GetStart() const
{
    if (m_pEdge == nullptr)
        return nullptr;
    // For an edge from a to b, a reversed use starts at b and ends at a.
    return m_bReversed ? m_pEdge->GetEnd() : m_pEdge->GetStart();
}

CVertex* CEdgeUse::GetEnd() const
{
    if (m_pEdge == nullptr)
        return nullptr;
    return m_bReversed ? m_pEdge->GetStart() : m_pEdge->GetEnd();
}

// Sets one side only: whoever relinks the loop ring must also call SetPrevious on the new
// neighbour.
void CEdgeUse::SetNext(CEdgeUse* pNext)
{
    RecordChange(true);
    m_pNext = pNext;
}

void CEdgeUse::SetPrevious(CEdgeUse* pPrevious)
{
    RecordChange(true);
    m_pPrevious = pPrevious;
}

void CEdgeUse::SetLoop(CLoop* pLoop)
{
    RecordChange(true);
    m_pLoop = pLoop;
}

void CEdgeUse::SetPartner(CEdgeUse* pPartner)
{
    RecordChange(true);
    m_pPartner = pPartner;
}

void CEdgeUse::SetReversed(int bReversed)
{
    RecordChange(true);
    m_bReversed = bReversed;
}

void CEdgeUse::SetEdge(CEdge* pEdge, int bReversed)
{
    // With the edge it already has, the call changes nothing, not even the direction; SetReversed
    // does that.
    if (pEdge == m_pEdge)
        return;
    RecordChange(true);
    // Leaving must come before m_pEdge changes, because LeaveRadialRing corrects the entry of the
    // edge that m_pEdge names.
    if (m_pEdge != nullptr)
        LeaveRadialRing();
    m_bReversed = bReversed;
    m_pEdge = pEdge;
    if (m_pEdge != nullptr)
        JoinRadialRing();
}

void CEdgeUse::JoinRadialRing()
{
    if (m_pEdge == nullptr)
        return;
    CEdgeUse* pEntry = m_pEdge->GetEdgeUse();
    if (pEntry == nullptr)
    {
        m_pPartner = this;
        m_pEdge->SetEdgeUse(this);
        return;
    }
    // The new use goes in at the end, so the edge's entry stays the same: A, B joined by C becomes
    // A, B, C and back to A. The walk also stops at a null or self-linked partner.
    CEdgeUse* pLast = pEntry;
    while (pLast->m_pPartner != nullptr && pLast->m_pPartner != pEntry && pLast->m_pPartner != pLast)
        pLast = pLast->m_pPartner;
    pLast->SetPartner(this);
    m_pPartner = pEntry;
}

void CEdgeUse::LeaveRadialRing()
{
    if (m_pEdge == nullptr)
        return;
    if (m_pPartner == nullptr || m_pPartner == this)
    {
        if (m_pEdge->GetEdgeUse() == this)
            m_pEdge->SetEdgeUse(nullptr);
    }
    else
    {
        // The ring has no backward link, so the use before this one is found by going all the way
        // round. When B leaves A, B, C, the walk runs from C to A, and A is then linked to C.
        CEdgeUse* pBefore = m_pPartner;
        while (pBefore->m_pPartner != this && pBefore->m_pPartner != nullptr &&
               pBefore->m_pPartner != pBefore)
            pBefore = pBefore->m_pPartner;
        if (pBefore->m_pPartner == this)
            pBefore->SetPartner(m_pPartner);
        if (m_pEdge->GetEdgeUse() == this)
            m_pEdge->SetEdgeUse(m_pPartner);
    }
    // Linked to itself again, the use can go through this method a second time without disturbing
    // the ring it left.
    m_pPartner = this;
}

void CEdgeUse::Erase()
{
    RecordChange(true);
    bool bAlone = m_pNext == nullptr || m_pNext == this;
    if (!bAlone)
    {
        m_pPrevious->SetNext(m_pNext);
        m_pNext->SetPrevious(m_pPrevious);
    }
    // The loop must not keep an erased use as its entry, so the previous one takes over, or null
    // when the ring is now empty. Erasing A from A, B, C makes C the first.
    if (m_pLoop != nullptr && m_pLoop->GetFirstEdgeUse() == this)
        m_pLoop->SetFirstEdgeUse(bAlone ? nullptr : m_pPrevious);
    LeaveRadialRing();
    CEntity::Erase();
}

bool CEdgeUse::CollectRelatedEntities(CEntitySet& set)
{
    // The recursion through m_pNext goes round the loop's ring and ends at the use that the base
    // reports as not added.
    bool bAdded = CEntity::CollectRelatedEntities(set);
    if (bAdded)
    {
        if (m_pEdge != nullptr)
            m_pEdge->CollectRelatedEntities(set);
        if (m_pNext != nullptr)
            m_pNext->CollectRelatedEntities(set);
    }
    return bAdded;
}

CEnumEdgeUse* CEdgeUse::EnumPartners()
{
    return new CEnumEdgeUsePartners(this);
}

CEdgeUse* CEdgeUse::AddSplitEdgeUse(CEdge* pNewEdge)
{
    RecordChange(true);
    // The old edge keeps the half from its start to the split vertex and the new edge has the
    // other half. A forward use meets the new half after its own; a reversed one meets it first,
    // so the new use goes in behind m_pPrevious.
    CEdgeUse* pAfter = m_bReversed ? m_pPrevious : this;
    auto* pUse = new CEdgeUse(pNewEdge, m_bReversed, pAfter, m_pLoop);
    if (m_pLoop != nullptr && m_pLoop->GetFace() != nullptr)
        m_pLoop->ComputeConvexity(m_pLoop->GetFace()->GetNormal(), false);
    return pUse;
}

// Extends the shared edge in both directions while the two loops go on using the same edges. On
// return rpA and rpB stand at the run's back end, seen along A's loop, and rpAOut and rpBOut at
// its front end. Starting from the middle of three shared edges, each walk adds one and the result
// is 3.
int CEdgeUse::CountSharedRun(CEdgeUse*& rpA, CEdgeUse*& rpB, CEdgeUse*& rpAOut, CEdgeUse*& rpBOut)
{
    KV_ASSERT(rpA != rpB);
    KV_ASSERT(rpA->GetEdge() == rpB->GetEdge());
    rpAOut = rpA;
    rpBOut = rpB;
    bool bSame = rpA->IsReversed() == rpB->IsReversed();
    // When the uses run in opposite directions, a step back along A is a step forward along B, so
    // B's direction flips.
    auto stepB = [bSame](CEdgeUse* p, bool bBackwards)
    { return (bBackwards != bSame) ? p->m_pNext : p->m_pPrevious; };
    int count = 1;
    // A walk never takes more steps than the ring has uses, so a fully shared ring ends too.
    int limit = rpA->m_pLoop != nullptr ? rpA->m_pLoop->CountEdges() : 1;
    while (count < limit)
    {
        CEdgeUse* pA = rpA->m_pPrevious;
        CEdgeUse* pB = stepB(rpB, true);
        if (pA == rpAOut || pB == rpBOut || pA->GetEdge() != pB->GetEdge())
            break;
        rpA = pA;
        rpB = pB;
        ++count;
    }
    while (count < limit)
    {
        CEdgeUse* pA = rpAOut->m_pNext;
        CEdgeUse* pB = stepB(rpBOut, false);
        if (pA == rpA || pB == rpB || pA->GetEdge() != pB->GetEdge())
            break;
        rpAOut = pA;
        rpBOut = pB;
        ++count;
    }
    return count;
}

void CEdgeUse::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteObject(m_pEdge);
        ar << (m_bReversed != 0);
        ar.WriteObject(m_pLoop);
        return;
    }
    UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CEdgeUse));
    bool bReversed = false;
    ar >> m_pEdge;
    ar >> bReversed;
    m_bReversed = bReversed ? 1 : 0;
    ar >> m_pLoop;
    // A use read outside its loop's ring would be held by no ring, and so by nothing that frees it.
    if (m_pLoop != nullptr && !m_pLoop->IsReadingRing())
        AfxThrowArchiveException(CArchiveException::generic);
    // Nor does a ring's read prove it: its neighbours' checks count on nothing of it.
    if (m_pLoop == nullptr)
        CValidityPass::SpoilReadProofs();
    // Records of schema 0 also hold the loop neighbours; with later ones these links are left
    // alone here.
    if (nSchema == 0)
    {
        ar >> m_pPrevious;
        ar >> m_pNext;
    }
    {
        // The partners take the order in which the uses are read. The join follows the loop test
        // above, so a use refused there never enters the edge's ring.
        const CModelReadLinks links;
        JoinRadialRing();
    }
    // An edge read earlier must not keep a use that a failed read frees in its ring.
    ar.AddReadRollback([](void* pUse) { static_cast<CEdgeUse*>(pUse)->LeaveRadialRing(); }, this);
}

// Without a status map the check is shallow and covers the use's own links; with one it also runs
// the shallow checks of its neighbours and partner.
int CEdgeUse::CheckValidity(int mode, CValidityStatusMap* pStatuses)
{
    // Each use is met from its loop, its edge and three neighbours: what the run settled already
    // answers without the check's setting up.
    if (pStatuses == nullptr ? IsKnownShallowSound() : IsKnownSound())
        return 0;
    return CheckUse(mode, pStatuses);
}

int CEdgeUse::CheckUse(int mode, CValidityStatusMap* pStatuses)
{
    // A neighbour's look earlier in the run found this use's class and own links sound: the full
    // check goes on from its neighbours. An attribute container may hide more from that look, and
    // a link gone since is looked at again rather than followed.
    const bool bLinksKnown = IsKnownShallowSound() && !HasAttributeContainer() && m_pPrevious != nullptr &&
                             m_pNext != nullptr && m_pPartner != nullptr;
    if (bLinksKnown)
    {
        // This path bypasses IsCheckSettled, so the suspend switch and a status already in the map
        // are looked at here.
        if (CKorvantaModel::s_bSuspendValidityChecks)
            return 0;
        if (pStatuses != nullptr && !pStatuses->empty())
        {
            auto it = pStatuses->find(this);
            if (it != pStatuses->end())
                return it->second;
        }
    }
    else
    {
        int settled = 0;
        if (IsCheckSettled(pStatuses, settled))
            return settled;
    }
    try
    {
        if (!bLinksKnown)
        {
            const int status = IsPlainSound(mode) ? 0 : CEntity::CheckValidity(mode, pStatuses);
            if (status != 0)
                return SetValidityStatus(this, status, pStatuses);
        }
        const CLazyEntityDescription description(this);
        auto corrupt = [&](UINT nID, const void* pPart)
        {
            AppendToMessageLog(nID, static_cast<LPCTSTR>(description));
            StoreStatus(pPart, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        };
        if (!bLinksKnown)
        {
            if (m_pEdge == nullptr || !m_pEdge->IsKindOf(RUNTIME_CLASS(CEdge)))
                return corrupt(21769u, m_pEdge);
            if (m_pLoop == nullptr || !m_pLoop->IsKindOf(RUNTIME_CLASS(CLoop)))
                return corrupt(21770u, m_pLoop);
        }
        bool bProblem = false;
        // A neighbour's own check: 2 or 3 ends this check, 1 is remembered.
        auto checkNeighbour = [&](CEdgeUse* pUse)
        {
            // A shallow check goes no further than this use. Neighbours are called with a null
            // map, so the check cannot run on around the rings.
            if (pStatuses == nullptr)
                return 0;
            // What the neighbour's own check answers first, without the call.
            int nStatus = pUse->IsSettledSound(true) ? 0 : pUse->CheckValidity(mode, nullptr);
            if (nStatus >= 2)
                return nStatus;
            if (nStatus == 1)
                bProblem = true;
            return 0;
        };
        // Both neighbours are tested for null and class before either one's own check is called.
        for (CEdgeUse* pUse : {m_pPrevious, m_pNext})
        {
            if (!bLinksKnown && (pUse == nullptr || !pUse->IsKindOf(RUNTIME_CLASS(CEdgeUse))))
                return corrupt(21771u, pUse);
        }
        for (CEdgeUse* pUse : {m_pPrevious, m_pNext})
        {
            if (int nStatus = checkNeighbour(pUse))
                return SetValidityStatus(this, nStatus, pStatuses);
        }
        if (!bLinksKnown && (m_pPartner == nullptr || !m_pPartner->IsKindOf(RUNTIME_CLASS(CEdgeUse))))
            return corrupt(21772u, m_pPartner);
        if (int nStatus = checkNeighbour(m_pPartner))
            return SetValidityStatus(this, nStatus, pStatuses);
        // Reported only after all three have been looked at, so that a 2 or 3 from a later one
        // takes precedence over a remembered 1.
        if (bProblem)
            return SetValidityStatus(this, 1, pStatuses);
        return pStatuses != nullptr ? SettleSound(mode, pStatuses, RUNTIME_CLASS(CEdgeUse))
                                    : SettleShallowSound(mode, RUNTIME_CLASS(CEdgeUse));
    }
    catch (CException* e)
    {
        // An exception during the check counts as status 3 and does not reach the caller.
        e->Delete();
        AppendToMessageLog(21714u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 3, pStatuses);
    }
}

void CEnumEdgeUsePartners::Reset()
{
    // The walk begins after the starting use, which is itself never returned; a use alone in its
    // ring yields nothing.
    m_pCurrent = m_pStart != nullptr ? m_pStart->GetPartner() : nullptr;
}

bool CEnumEdgeUsePartners::Next(CEdgeUse*& out)
{
    if (m_pCurrent == nullptr || m_pCurrent == m_pStart)
        return false;
    out = m_pCurrent;
    // The step is taken before the use is handed out, so the caller may unlink that use without
    // cutting the walk short.
    m_pCurrent = m_pCurrent->GetPartner();
    return true;
}
