/*
 * Records what one operation does to the model and replays it backwards or forwards. While it is
 * open, the Record methods gather changed entities, container memberships, created and erased
 * entities, opened components and options, and cancel pairs that undo each other. The lists are
 * named for what the next replay must do, so an entity created now goes into the list to erase.
 * Replay works through them in a fixed order and then swaps them, which makes the same code serve
 * undo and redo. Undo and Redo must therefore alternate, beginning with Undo.
 */
#include "model/undo/undooperation.h"

#include <algorithm>
#include <cstdint>

#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/optionsprovider.h"
#include "model/components/component.h"
#include "model/entity/dbtalker.h"
#include "model/entity/entity.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "model/undo/undorecord.h"

namespace
{

// Shared by all operations and counted from 1, which leaves 0 free for the manager to answer when
// there is no operation.
UINT s_nNextSerial = 1;

bool IsComponent(const CEntity* pEntity)
{
    return pEntity != nullptr && pEntity->GetEntityType() == KVR_Component;
}

// The container view of an entity that is a container, else null.
IEntityContainer* ContainerOf(CEntity* pEntity)
{
    if (auto* pComponent = dynamic_cast<CComponent*>(pEntity))
        return pComponent->GetContainer();
    return dynamic_cast<IEntityContainer*>(pEntity);
}

} // namespace

CUndoOperation::CUndoOperation(UINT nIDName, CUndoManager* pManager, bool bLinkToNext)
    : m_nNameId(nIDName), m_nSerial(s_nNextSerial++), m_pManager(pManager), m_bIsUndo(true),
      m_bLinkToNext(bLinkToNext), m_nFlags(0)
{
}

CUndoOperation::~CUndoOperation()
{
    // The live entities of the records may be gone by now: only the records and their snapshots go.
    for (auto& entry : m_records)
        delete entry.second;
    // Out of the model and held only here: the erased entities on the undo stack, the created ones
    // on the redo stack.
    for (CEntity* pEntity : m_entitiesToRestore)
        delete pEntity;
}

void CUndoOperation::Notify(int kind, CEntity* pEntity, IEntityContainer* pContainer)
{
    if (m_pManager != nullptr)
        m_pManager->NotifyListeners(kind, pEntity, pContainer);
}

void CUndoOperation::RecordCreate(CEntity* pEntity)
{
    // An entity made where one this operation destroyed lay is alive, whatever its address says.
    m_destroyed.erase(pEntity);
    Notify(kDBEntityCreated, pEntity, nullptr);
    m_entitiesToErase.push_back(pEntity);
}

void CUndoOperation::RecordDelete(CEntity* pEntity)
{
    Notify(kDBEntityErased, pEntity, nullptr);
    auto created = std::find(m_entitiesToErase.begin(), m_entitiesToErase.end(), pEntity);
    // An entity that existed before the operation is kept for undo. It now belongs to this
    // operation, and its negated id marks it as out of the model until Replay negates it again.
    if (created == m_entitiesToErase.end())
    {
        m_entitiesToRestore.push_back(pEntity);
        pEntity->NegateId();
        return;
    }
    // An entity created and deleted in the same operation leaves nothing to undo, so its traces go
    // and it is deleted at once. The traces must go first, since removing them still reads the
    // entity.
    m_entitiesToErase.erase(created);
    auto record = m_records.find(pEntity);
    if (record != m_records.end())
    {
        delete record->second;
        m_records.erase(record);
    }
    RemovePairsOf(m_pairsToRemove, pEntity);
    RemovePairsOf(m_pairsToAdd, pEntity);
    if (IsComponent(pEntity))
        m_components.Remove(pEntity);
    // Only the address is kept, for IsDeleted to compare.
    m_destroyed.insert(pEntity);
    delete pEntity;
}

void CUndoOperation::RemovePairsOf(std::vector<EntityPair>& pairs, CEntity* pEntity)
{
    IEntityContainer* pAsContainer = ContainerOf(pEntity);
    // Walks backwards, so erasing a pair does not shift those still to be visited.
    for (size_t i = pairs.size(); i-- > 0;)
    {
        EntityPair& pair = pairs[i];
        bool bRemove = false;
        if (pAsContainer != nullptr && pair.second == pAsContainer)
        {
            // A surviving member must not keep a parent pointer to the container about to be
            // deleted.
            if (pair.first != nullptr && pair.first->GetParent() == pEntity)
                pair.first->SetParent(nullptr);
            bRemove = true;
        }
        else if (pair.first == pEntity)
        {
            bRemove = true;
        }
        if (bRemove)
        {
            pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
            // For an entity that is no container the search ends with the first match; a container
            // can appear in the pairs of many members, so its search goes through the whole list.
            if (pAsContainer == nullptr)
                return;
        }
    }
}

void CUndoOperation::RecordChange(CEntity* pEntity, bool bSnapshot)
{
    // There is one record per entity however often it changes; a later call can only ask that
    // record for a snapshot.
    auto it = m_records.find(pEntity);
    if (it == m_records.end())
    {
        m_records.emplace(pEntity, new CUndoRecord(pEntity, bSnapshot));
        if (IsComponent(pEntity->GetParent()))
            m_components.Add(pEntity->GetParent());
        return;
    }
    if (bSnapshot)
        it->second->TakeSnapshot();
}

void CUndoOperation::RecordAdd(CEntity* pEntity, IEntityContainer* pContainer)
{
    Notify(kDBEntityAdded, pEntity, pContainer);
    EntityPair pair(pEntity, pContainer);
    // Adding back what this operation removed from the same container cancels out, and neither
    // list keeps the pair. Without this, a replay would add and remove it for nothing.
    auto match = std::find(m_pairsToAdd.begin(), m_pairsToAdd.end(), pair);
    if (match != m_pairsToAdd.end())
        m_pairsToAdd.erase(match);
    else
        m_pairsToRemove.push_back(pair);
    if (CComponent* pComponent = CComponent::FromContainer(pContainer))
        m_components.Add(pComponent);
}

void CUndoOperation::RecordRemove(CEntity* pEntity, IEntityContainer* pContainer)
{
    Notify(kDBEntityRemoved, pEntity, pContainer);
    EntityPair pair(pEntity, pContainer);
    auto match = std::find(m_pairsToRemove.begin(), m_pairsToRemove.end(), pair);
    if (match != m_pairsToRemove.end())
        m_pairsToRemove.erase(match);
    else
        m_pairsToAdd.push_back(pair);
    // The component counts as affected even if the pair was cancelled.
    if (CComponent* pComponent = CComponent::FromContainer(pContainer))
        m_components.Add(pComponent);
}

void CUndoOperation::RecordOpenComponent(CKorvantaModel* pModel, CComponentInstance* pInstance)
{
    m_openClose.emplace_back(pModel, pInstance, true);
    if (m_pManager != nullptr)
        m_pManager->GetListeners()->NotifyUndoRecordEvent(pModel, pInstance, true);
}

void CUndoOperation::RecordCloseComponent(CKorvantaModel* pModel, CComponentInstance* pInstance)
{
    m_openClose.emplace_back(pModel, pInstance, false);
    if (m_pManager != nullptr)
        m_pManager->GetListeners()->NotifyUndoRecordEvent(pModel, pInstance, false);
}

void CUndoOperation::RecordOptions(CKorvantaModel* pModel, const COptionsProvider& provider)
{
    const CString name = provider.GetName();
    // The first record for a provider name stays, so a second call in the same operation does not
    // replace the state that undo returns to.
    for (const CUndoOptions& record : m_options)
        if (record.GetProviderName() == name)
            return;
    m_options.emplace_back(pModel, provider);
}

// Takes an entity out of the records, the created list, the pairs it is a member of and the
// affected components. The entity itself is not deleted.
void CUndoOperation::ForgetEntity(CEntity* pEntity)
{
    auto record = m_records.find(pEntity);
    if (record != m_records.end())
    {
        delete record->second;
        m_records.erase(record);
    }
    m_entitiesToErase.erase(std::remove(m_entitiesToErase.begin(), m_entitiesToErase.end(), pEntity),
                            m_entitiesToErase.end());
    auto involves = [pEntity](const EntityPair& pair) { return pair.first == pEntity; };
    m_pairsToRemove.erase(std::remove_if(m_pairsToRemove.begin(), m_pairsToRemove.end(), involves),
                          m_pairsToRemove.end());
    m_pairsToAdd.erase(std::remove_if(m_pairsToAdd.begin(), m_pairsToAdd.end(), involves),
                       m_pairsToAdd.end());
    m_components.Remove(pEntity);
}

bool CUndoOperation::IsEmpty() const
{
    // Affected components and destroyed addresses do not count: an operation that just created an
    // entity and deleted it again is empty. Options count only if their values differ.
    return m_records.empty() && m_pairsToRemove.empty() && m_pairsToAdd.empty() &&
           m_entitiesToErase.empty() && m_entitiesToRestore.empty() && m_openClose.empty() &&
           std::none_of(m_options.begin(), m_options.end(),
                        [](const CUndoOptions& record) { return record.HasChanged(); });
}

bool CUndoOperation::IsDeleted(CEntity* pEntity) const
{
    return m_destroyed.count(pEntity) != 0;
}

void CUndoOperation::GetAffectedComponents(CEntitySet& out) const
{
    out = m_components;
    // Components that this operation created or erased are left out, so the answer holds those
    // that exist on both sides of it.
    out.Remove(m_entitiesToErase);
    out.Remove(m_entitiesToRestore);
}

void CUndoOperation::NotifyChanged(UINT flags)
{
    if (flags & kUndoNoChangeEvents)
        return;
    for (CUndoRecord* pRecord : RecordsInOrder())
        Notify(kDBEntityChanged, pRecord->GetEntity(), nullptr);
}

std::vector<CUndoRecord*> CUndoOperation::RecordsInOrder() const
{
    std::vector<CUndoRecord*> records;
    records.reserve(m_records.size());
    for (const auto& entry : m_records)
        records.push_back(entry.second);
    // The records are keyed by pointer, so their own order would depend on where entities lie in
    // memory. Sorting by id makes the order of events repeatable, and the sign is ignored because
    // erased entities have negated ids: 5, -3, 8 come out as -3, 5, 8. The address settles equal
    // ids.
    const auto key = [](const CUndoRecord* pRecord)
    {
        const CEntity* pEntity = pRecord->GetEntity();
        const long long id = pEntity->GetId();
        return std::make_pair(static_cast<unsigned long long>(id < 0 ? -id : id),
                              reinterpret_cast<uintptr_t>(pEntity));
    };
    std::sort(records.begin(), records.end(),
              [&key](const CUndoRecord* a, const CUndoRecord* b) { return key(a) < key(b); });
    return records;
}

void CUndoOperation::Undo()
{
    Replay(true);
}

void CUndoOperation::Redo()
{
    Replay(false);
}

void CUndoOperation::Replay(bool bUndo)
{
    KV_ASSERT(bUndo == m_bIsUndo);
    CDBTalker* pListeners = m_pManager != nullptr ? m_pManager->GetListeners() : nullptr;
    // Redo opens and closes again in recording order before the other changes; undo reverts the
    // other changes first and then the records, last first.
    if (!bUndo)
    {
        for (const CUndoOpenClose& record : m_openClose)
        {
            record.Redo();
            if (pListeners != nullptr)
                pListeners->NotifyUndoRecordEvent(record.m_pModel, record.m_pInstance, record.m_bOpened);
        }
    }
    // Erased entities come back first, so that they have their proper ids before records are
    // applied and containers take them in again.
    for (CEntity* pEntity : m_entitiesToRestore)
    {
        pEntity->NegateId();
        Notify(kDBEntityCreated, pEntity, nullptr);
        pEntity->UpdateBackReferences(1);
    }
    for (CUndoRecord* pRecord : RecordsInOrder())
    {
        CEntity* pEntity = pRecord->GetEntity();
        if (bUndo)
            pRecord->Undo();
        else
            pRecord->Redo();
        Notify(kDBEntityChanged, pEntity, nullptr);
        pEntity->NotifyChanged();
    }
    // Memberships are removed before others are added, so an entity that changed containers leaves
    // the old one before it enters the new one.
    for (const EntityPair& pair : m_pairsToRemove)
    {
        pair.second->Remove(pair.first);
        Notify(kDBEntityRemoved, pair.first, pair.second);
    }
    for (const EntityPair& pair : m_pairsToAdd)
    {
        pair.second->Add(pair.first);
        Notify(kDBEntityAdded, pair.first, pair.second);
    }
    // Entities leave the model last, after the pairs above have taken them out of their
    // containers. They are not deleted, because the opposite replay brings them back.
    for (CEntity* pEntity : m_entitiesToErase)
    {
        pEntity->NegateId();
        Notify(kDBEntityErased, pEntity, nullptr);
        pEntity->UpdateBackReferences(2);
    }
    for (CUndoOptions& record : m_options)
        record.Exchange();
    if (bUndo)
    {
        for (auto it = m_openClose.rbegin(); it != m_openClose.rend(); ++it)
        {
            it->Undo();
            // Undoing an opening is a closing, so the event carries the opposite of the recorded
            // value.
            if (pListeners != nullptr)
                pListeners->NotifyUndoRecordEvent(it->m_pModel, it->m_pInstance, !it->m_bOpened);
        }
    }
    // For a created face F added to container K, undo removes the pair and erases F. After the
    // swap both stand in the opposite lists, so redo restores F and adds it to K, and the
    // destructor deletes F if redo never comes.
    std::swap(m_pairsToRemove, m_pairsToAdd);
    std::swap(m_entitiesToErase, m_entitiesToRestore);
    m_bIsUndo = !m_bIsUndo;
}

bool CUndoOperation::CheckModelValidity()
{
    // Emptied first, so the log shown holds just the messages of this check.
    ClearMessageLog();
    CKorvantaModel* pModel = m_pManager != nullptr ? m_pManager->GetModel() : nullptr;
    if (pModel == nullptr)
        return true;
    // Status 0 means valid. Any other result is shown to the user, but nothing is rolled back
    // here.
    const int status = pModel->CheckValidity(0, true);
    if (status == 0)
        return true;
    ShowMessageLog(u"The operation has resulted in some invalid geometry.\n"
                   u"Please undo the last operation and save the model.\n"
                   u"Then record what you were trying to do and contact technical\n"
                   u"support at https://support.korvanta.example/request\n"
                   u"with the model and the description of what you were doing.\n"
                   u"\n"
                   u"If you just did an import, please let us know which importer.\n"
                   u"Most likely, your model is just fine.");
    return false;
}
