#include "model/entity/dbtalker.h"

#include <algorithm>

#include "foundation/cexception.h"
#include "model/entity/entity.h"
#include "model/root/korvantamodel.h"

void CDBTalker::AddListener(CDBListener* pListener)
{
    // A null listener would be called on every broadcast, so it is refused instead of stored.
    KV_ASSERT(pListener);
    if (pListener == nullptr)
        return;
    m_listeners.push_back(pListener);
}

void CDBTalker::RemoveListener(CDBListener* pListener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), pListener), m_listeners.end());
}

bool CDBTalker::HasListener(CDBListener* pListener) const
{
    return std::find(m_listeners.begin(), m_listeners.end(), pListener) != m_listeners.end();
}

void CDBTalker::RemoveAllListeners()
{
    m_listeners.clear();
}

// Walks by position and reads the end again after each call: a listener that unregisters itself
// moves the next one into its place, and that one is not called for this event. Listeners added
// during the walk are not called for it.
template <typename Call> void CDBTalker::Broadcast(Call call)
{
    size_t nInitial = m_listeners.size();
    for (size_t i = 0; i < m_listeners.size() && i < nInitial; ++i)
        call(m_listeners[i]);
}

void CDBTalker::Notify(int kind, CObject* pSubject, IEntityContainer* pContainer)
{
    CEntity* pEntity = dynamic_cast<CEntity*>(pSubject);
    switch (kind)
    {
    case kDBEntityCreated:
        Broadcast([&](CDBListener* p) { p->OnEntityCreated(pEntity); });
        break;
    case kDBEntityChanged:
        Broadcast([&](CDBListener* p) { p->OnEntityChanged(pEntity); });
        break;
    case kDBEntityErased:
        Broadcast([&](CDBListener* p) { p->OnEntityErased(pEntity); });
        break;
    case kDBEntityAdded:
        Broadcast([&](CDBListener* p) { p->OnEntityAddedTo(pEntity, pContainer); });
        break;
    case kDBEntityRemoved:
        Broadcast([&](CDBListener* p) { p->OnEntityRemovedFrom(pEntity, pContainer); });
        break;
    case kDBModelEvent:
    {
        CKorvantaModel* pModel = DYNAMIC_DOWNCAST(CKorvantaModel, pSubject);
        Broadcast([&](CDBListener* p) { p->OnModelEvent(pModel); });
        break;
    }
    default:
        break;
    }
}

void CDBTalker::NotifyTransactionBegin(int kind, UINT nIDName)
{
    Broadcast([&](CDBListener* p) { p->OnTransactionBegin(kind, nIDName); });
}

void CDBTalker::NotifyTransactionEnd(int kind, UINT nIDName, UINT flags)
{
    Broadcast([&](CDBListener* p) { p->OnTransactionEnd(kind, nIDName, flags); });
}

void CDBTalker::NotifyUndoRecordEvent(CKorvantaModel* pModel, CComponentInstance* pInstance, bool bOpened)
{
    Broadcast([&](CDBListener* p) { p->OnUndoRecordEvent(pModel, pInstance, bOpened); });
}

void CDBTalker::NotifyModelDestroyed(CKorvantaModel* pModel)
{
    Broadcast([&](CDBListener* p) { p->OnModelDestroyed(pModel); });
}

void CTempEdgeListener::OnEntityErased(CEntity* pEntity)
{
    if (m_pEdges == nullptr || pEntity == nullptr || pEntity->GetEntityType() != KVR_Edge)
        return;
    for (CEdge*& pEdge : *m_pEdges)
    {
        if (static_cast<void*>(pEdge) == static_cast<void*>(pEntity))
        {
            pEdge = nullptr;
            return;
        }
    }
}
