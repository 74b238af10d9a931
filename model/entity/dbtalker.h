// Database listeners: CDBListener hears what happens to the model (transactions, entities created,
// changed, erased, added to and removed from containers, the model reset and destroyed); CDBTalker
// is the list that broadcasts each event to its listeners in registration order.
#pragma once

#include <vector>

#include "foundation/datatypes.h"

class CObject;
class CEntity;
class CEdge;
class CKorvantaModel;
class CComponentInstance;
class IEntityContainer;

class CDBListener
{
public:
    virtual ~CDBListener() = default;
    virtual void OnTransactionBegin(int kind, UINT nIDName) {}
    virtual void OnTransactionEnd(int kind, UINT nIDName, UINT flags) {}
    virtual void OnEntityCreated(CEntity* pEntity) {}
    virtual void OnEntityChanged(CEntity* pEntity) {}
    virtual void OnEntityErased(CEntity* pEntity) {}
    virtual void OnEntityAddedTo(CEntity* pEntity, IEntityContainer* pContainer) {}
    virtual void OnEntityRemovedFrom(CEntity* pEntity, IEntityContainer* pContainer) {}
    virtual void OnUndoRecordEvent(CKorvantaModel* pModel, CComponentInstance* pInstance, bool bOpened) {}
    virtual void OnModelEvent(CKorvantaModel* pModel) {}
    virtual void OnModelDestroyed(CKorvantaModel* pModel) {}
};

// Entity event kinds of CDBTalker::Notify.
enum
{
    kDBEntityCreated = 0,
    kDBEntityChanged = 1,
    kDBEntityErased = 2,
    kDBEntityAdded = 3,
    kDBEntityRemoved = 4,
    kDBModelEvent = 5
};

class CDBTalker
{
public:
    // The talker never owns its listeners; a listener registered twice hears every event twice.
    void AddListener(CDBListener* pListener);
    // Removes every registration of the listener, keeping the order of the others.
    void RemoveListener(CDBListener* pListener);
    bool HasListener(CDBListener* pListener) const;
    void RemoveAllListeners();
    int GetListenerCount() const { return static_cast<int>(m_listeners.size()); }

    // Kinds 0-4 carry an entity (and a container for 3 and 4); kind 5 a model, which listeners hear of
    // only when the subject really is a CKorvantaModel. Other kinds reach no listener.
    void Notify(int kind, CObject* pSubject, IEntityContainer* pContainer);
    void NotifyTransactionBegin(int kind, UINT nIDName);
    void NotifyTransactionEnd(int kind, UINT nIDName, UINT flags);
    void NotifyUndoRecordEvent(CKorvantaModel* pModel, CComponentInstance* pInstance, bool bOpened);
    void NotifyModelDestroyed(CKorvantaModel* pModel);

private:
    template <typename Call> void Broadcast(Call call);

    std::vector<CDBListener*> m_listeners;
};

// Keeps a caller's list of edges safe while edges are erased: an erased edge's first entry becomes null.
class CTempEdgeListener : public CDBListener
{
public:
    explicit CTempEdgeListener(std::vector<CEdge*>* pEdges) : m_pEdges(pEdges) {}
    void OnEntityErased(CEntity* pEntity) override;

private:
    std::vector<CEdge*>* m_pEdges;
};
