/*
 * Links a driving entity to a driven one and keeps such links, in insertion order, in a map that
 * handles lookup, storage, validity and undo. AddRelationship and RemoveRelationship wrap the
 * plain Add and Remove with undo recording, while Add and Remove keep the list and each
 * relationship's parent in step and notify the driving element. The map holds plain pointers: a
 * listed relationship ends through its own Erase, whereas one read from an archive with equal
 * sides goes to a second list that the map deletes. Loading fills both lists directly, past the
 * recording and notifying paths.
 */
#include "model/entity/relationship.h"

#include <algorithm>
#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "model/entity/drawingelement.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"

IMPLEMENT_SERIAL(CRelationship, CEntity, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CRelationshipMap, CEntity, VERSIONABLE_SCHEMA | 0)

namespace
{

// The operation that records a change now, or null while undo does not record.
CUndoOperation* OpenOperation(const CEntity* pEntity)
{
    return g_bUndoRecording ? pEntity->GetUndoOperation() : nullptr;
}

// Tells the driving side of a relationship that what it drives changed.
void TellDriving(CRelationship* pRelationship)
{
    // The cast yields null for an empty driving side and for an entity that is no drawing element,
    // so both are passed over silently.
    if (auto* pElement = dynamic_cast<CDrawingElement*>(pRelationship->GetDriving()))
        pElement->OnDrivenElementChanged(pRelationship->GetDriven());
}

} // namespace

// ---- CRelationship

CRelationship::CRelationship() : m_pDriving(nullptr), m_pDriven(nullptr) {}

CRelationship::CRelationship(const CRelationship& other)
    : CEntityInherit(other), m_pDriving(other.m_pDriving), m_pDriven(other.m_pDriven)
{
}

CRelationship::~CRelationship() = default;

void CRelationship::Serialize(CArchive& ar)
{
    // Entity part, driving, driven: both branches must keep this order, or the sides change places
    // on loading. Loading assigns the members directly, because the setters would record a change.
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteObject(m_pDriving);
        ar.WriteObject(m_pDriven);
        return;
    }
    ar >> m_pDriving;
    ar >> m_pDriven;
}

// Swapping instead of copying keeps both states: the other object ends up with the sides this one
// had, so a second swap reverses the first.
void CRelationship::SwapOwn(CRelationship& other)
{
    std::swap(m_pDriving, other.m_pDriving);
    std::swap(m_pDriven, other.m_pDriven);
}

void CRelationship::SetDriving(CEntity* pEntity)
{
    // This has to precede the assignment; a snapshot taken afterwards would already hold the new
    // side.
    RecordChange(true);
    m_pDriving = pEntity;
}

void CRelationship::SetDriven(CEntity* pEntity)
{
    RecordChange(true);
    m_pDriven = pEntity;
}

int CRelationship::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    // The driving side is tested first and the first bad side ends the check, so a relationship
    // with two null sides logs 21805 and not 21806.
    const std::pair<CEntity*, UINT> sides[] = {{m_pDriving, 21805u}, {m_pDriven, 21806u}};
    for (const auto& [pSide, nMessage] : sides)
    {
        if (pSide == nullptr || !pSide->IsKindOf(RUNTIME_CLASS(CEntity)))
        {
            AppendToMessageLog(nMessage, static_cast<LPCTSTR>(GetEntityDescription(this)));
            StoreStatus(pSide, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
    }
    return 0;
}

// ---- CRelationshipMap

CRelationshipMap::CRelationshipMap() = default;

// Listed relationships are not deleted here. Those in m_dropped are on no list that Erase walks,
// so this is where they end.
CRelationshipMap::~CRelationshipMap()
{
    for (CRelationship* pRelationship : m_dropped)
        delete pRelationship;
}

bool CRelationshipMap::IsRelationship(CEntity* pEntity)
{
    // The type code decides, and Add and Remove rely on it for their static_cast.
    return pEntity != nullptr && pEntity->GetEntityType() == KVR_Relationship;
}

bool CRelationshipMap::IsRecording() const
{
    return OpenOperation(this) != nullptr;
}

int CRelationshipMap::GetCount() const
{
    return static_cast<int>(m_relationships.size());
}

bool CRelationshipMap::IsEmpty() const
{
    return m_relationships.empty();
}

bool CRelationshipMap::Contains(CEntity* pEntity) const
{
    if (!IsRelationship(pEntity))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pRel");
        return false;
    }
    return std::find(m_relationships.begin(), m_relationships.end(), pEntity) != m_relationships.end();
}

void CRelationshipMap::Add(CEntity* pEntity)
{
    // Anything else in the list would be read as a relationship later, so it is refused.
    if (!IsRelationship(pEntity))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "IsCRelationship(pEntity)");
        return;
    }
    auto* pRelationship = static_cast<CRelationship*>(pEntity);
    // No search for duplicates happens here; AddRelationship does that before it calls in.
    m_relationships.push_back(pRelationship);
    pRelationship->SetParent(this);
    TellDriving(pRelationship);
}

bool CRelationshipMap::Remove(CEntity* pEntity)
{
    if (!IsRelationship(pEntity))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "IsCRelationship(pEntity)");
        return false;
    }
    auto* pRelationship = static_cast<CRelationship*>(pEntity);
    auto it = std::find(m_relationships.begin(), m_relationships.end(), pRelationship);
    const bool bFound = it != m_relationships.end();
    if (bFound)
    {
        m_relationships.erase(it);
        pRelationship->SetParent(nullptr);
    }
    // Without an open undo operation the driving side hears nothing of the removal, and neither
    // does it when that operation already counts the relationship as deleted.
    CUndoOperation* pOperation = OpenOperation(this);
    if (pOperation != nullptr && !pOperation->IsDeleted(pRelationship))
        TellDriving(pRelationship);
    return bFound;
}

void CRelationshipMap::EraseAll()
{
    m_relationships.clear();
}

CEntity* CRelationshipMap::GetEntityAt(int index) const
{
    // The cast turns a negative index into a huge one (-1 becomes 4294967295), so a single
    // comparison rejects both ends of the range.
    if (static_cast<unsigned>(index) >= m_relationships.size())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return nullptr;
    }
    return m_relationships[static_cast<size_t>(index)];
}

// The caller owns the returned iterator. It points back to this map, so it must not outlive it.
IEntityIterator* CRelationshipMap::CreateIterator() const
{
    return new CRelationshipIterator(this);
}

void CRelationshipMap::AddRelationship(CRelationship* pRelationship)
{
    if (pRelationship == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "IsCRelationship(pEntity)");
        return;
    }
    // Direction counts: with A driving B in the map, B driving A is still accepted, but a second A
    // driving B is refused. A refused relationship gets no parent and stays with the caller.
    for (CRelationship* pExisting : m_relationships)
    {
        if (pExisting->GetDriving() == pRelationship->GetDriving() &&
            pExisting->GetDriven() == pRelationship->GetDriven())
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "0");
            return;
        }
    }
    // Recorded ahead of Add, because Add notifies the driving element, and whatever that does
    // should follow the record.
    if (CUndoOperation* pOperation = OpenOperation(this))
        pOperation->RecordAdd(pRelationship, this);
    Add(pRelationship);
}

bool CRelationshipMap::RemoveRelationship(CRelationship* pRelationship)
{
    // Null or an unlisted relationship makes Remove answer false, so nothing is recorded for it.
    const bool bRemoved = Remove(pRelationship);
    if (bRemoved)
    {
        if (CUndoOperation* pOperation = OpenOperation(this))
            pOperation->RecordRemove(pRelationship, this);
    }
    return bRemoved;
}

void CRelationshipMap::RemoveRelationshipsOf(CEntity* pEntity)
{
    // The matches are gathered first because RemoveRelationship shortens the list that the two
    // queries walk.
    std::vector<CRelationship*> listed;
    GetDrivingRelationships(pEntity, listed);
    GetDrivenRelationships(pEntity, listed);
    for (size_t i = 0; i < listed.size(); ++i)
    {
        CRelationship* pRelationship = listed[i];
        // An entity driving itself would be listed twice; it goes once.
        if (std::find(listed.begin(), listed.begin() + static_cast<long>(i), pRelationship) !=
            listed.begin() + static_cast<long>(i))
            continue;
        // Taken off the list before Erase, which may delete it; the other order could leave a
        // dangling pointer in the map.
        RemoveRelationship(pRelationship);
        pRelationship->Erase();
    }
}

int CRelationshipMap::GetDrivingRelationships(const CEntity* pEntity, std::vector<CRelationship*>& out) const
{
    int count = 0;
    for (CRelationship* pRelationship : m_relationships)
    {
        if (pRelationship->GetDriving() == pEntity)
        {
            out.push_back(pRelationship);
            ++count;
        }
    }
    return count;
}

int CRelationshipMap::GetDrivenRelationships(const CEntity* pEntity, std::vector<CRelationship*>& out) const
{
    int count = 0;
    for (CRelationship* pRelationship : m_relationships)
    {
        if (pRelationship->GetDriven() == pEntity)
        {
            out.push_back(pRelationship);
            ++count;
        }
    }
    return count;
}

void CRelationshipMap::ReplaceEntity(CEntity* pOld, CEntity* pNew)
{
    for (CRelationship* pRelationship : m_relationships)
    {
        if (pRelationship->GetDriving() == pOld)
            pRelationship->SetDriving(pNew);
        if (pRelationship->GetDriven() == pOld)
            pRelationship->SetDriven(pNew);
    }
}

void CRelationshipMap::EraseContents(bool bEmptyList)
{
    // Erasing may delete each relationship at once, so the walk runs over a copy of the list.
    const std::vector<CRelationship*> relationships = m_relationships;
    // The list is emptied before the first Erase, so code reached from an Erase finds the map
    // already empty.
    if (bEmptyList)
        m_relationships.clear();
    for (CRelationship* pRelationship : relationships)
        pRelationship->Erase();
}

void CRelationshipMap::Erase()
{
    EraseContents(false);
    CEntity::Erase();
}

// The map's record is its count and its relationships alone: unlike a relationship, it carries no
// entity part (other writers' files of 4000 and later have none).
void CRelationshipMap::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << static_cast<LONG>(m_relationships.size());
        for (CRelationship* pRelationship : m_relationships)
            ar.WriteObject(pRelationship);
        return;
    }
    // Example: the entries R1 (A to B), R1 again, R2 (C to C) and null leave R1 in m_relationships
    // and R2 in m_dropped. A negative count reads no entries.
    LONG count = 0;
    ar >> count;
    m_relationships.clear();
    // Each entry takes at least its tag, so a lying count ends in the archive's end-of-file error.
    for (LONG i = 0; i < count; ++i)
    {
        CRelationship* pRelationship = nullptr;
        ar >> pRelationship;
        // A relationship listed a second time, here or in another map, would be erased twice: only
        // its first listing takes it.
        if (pRelationship == nullptr || pRelationship->GetParent() != nullptr)
            continue;
        // Set before the sides are compared, so that a dropped relationship counts as taken too.
        // Otherwise a second listing would put it in m_dropped twice and the destructor would
        // delete it twice.
        pRelationship->SetParent(this);
        // Two null sides are equal as well, so such a relationship is also left out.
        if (pRelationship->GetDriving() == pRelationship->GetDriven())
            m_dropped.push_back(pRelationship);
        else
            m_relationships.push_back(pRelationship);
    }
}

int CRelationshipMap::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int pending = 0;
    // Walks from last to first; the decrement inside the condition lets an unsigned index stop
    // after 0, so three entries give 2, 1, 0.
    for (size_t i = m_relationships.size(); i-- > 0;)
    {
        CRelationship* pRelationship = m_relationships[i];
        if (!IsRelationship(pRelationship) || !pRelationship->IsKindOf(RUNTIME_CLASS(CRelationship)))
        {
            AppendToMessageLog(21807u, static_cast<int>(i), static_cast<LPCTSTR>(GetEntityDescription(this)));
            StoreStatus(pRelationship, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        // Without a status map the entries have just their type checked, not their sides.
        if (pStatuses == nullptr)
            continue;
        const int entryStatus = pRelationship->CheckValidity(mode, nullptr);
        if (entryStatus >= 2)
        {
            StoreStatus(pRelationship, entryStatus, pStatuses);
            return SetValidityStatus(this, entryStatus, pStatuses);
        }
        // A 1 does not end the walk, since an earlier entry may be worse: 1 at index 2 and 3 at
        // index 0 report 3.
        if (entryStatus == 1)
            pending = 1;
    }
    if (pending != 0)
        return SetValidityStatus(this, pending, pStatuses);
    return 0;
}

bool CRelationshipIterator::Next(CEntity*& out)
{
    // The count is read anew on each call. Changing the list during a walk shifts positions: if A
    // is removed from A, B, C after it was handed out, the next call gives C.
    if (m_index >= m_pMap->GetCount())
    {
        out = nullptr;
        return false;
    }
    out = m_pMap->GetRelationships()[static_cast<size_t>(m_index++)];
    return true;
}
