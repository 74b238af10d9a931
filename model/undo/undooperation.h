// CUndoOperation: one undoable step of the model, everything its entities reported while it was open,
// replayed backwards by undo and forwards by redo.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/datatypes.h"
#include "model/entity/entityset.h"
#include "model/undo/undoopenclose.h"
#include "model/undo/undooptions.h"

class CEntity;
class CKorvantaModel;
class CComponentInstance;
class COptionsProvider;
class CUndoManager;
class CUndoRecord;

class CUndoOperation
{
public:
    using EntityPair = std::pair<CEntity*, IEntityContainer*>;

    CUndoOperation(UINT nIDName, CUndoManager* pManager, bool bLinkToNext);
    virtual ~CUndoOperation();
    CUndoOperation(const CUndoOperation&) = delete;
    CUndoOperation& operator=(const CUndoOperation&) = delete;

    static UINT GetId(const CUndoOperation* pOperation) { return pOperation ? pOperation->m_nSerial : 0; }
    UINT GetId() const { return m_nSerial; }
    UINT GetNameId() const { return m_nNameId; }
    UINT GetFlags() const { return m_nFlags; }
    void SetFlags(UINT flags) { m_nFlags = flags; }
    bool IsLinkedToNext() const { return m_bLinkToNext; }
    void SetLinkToNext(bool bLink) { m_bLinkToNext = bLink; }
    bool IsUndo() const { return m_bIsUndo; }

    void RecordCreate(CEntity* pEntity);
    // Takes the entity over (negating its id), or destroys it when the operation created it.
    void RecordDelete(CEntity* pEntity);
    void RecordChange(CEntity* pEntity, bool bSnapshot);
    void RecordAdd(CEntity* pEntity, IEntityContainer* pContainer);
    void RecordRemove(CEntity* pEntity, IEntityContainer* pContainer);
    void RecordOpenComponent(CKorvantaModel* pModel, CComponentInstance* pInstance);
    void RecordCloseComponent(CKorvantaModel* pModel, CComponentInstance* pInstance);
    // Keeps the values of one of the model's option providers before they change; once per provider
    // and operation, so the first values are the ones undo brings back.
    void RecordOptions(CKorvantaModel* pModel, const COptionsProvider& provider);

    // Drops every trace of an entity that is being destroyed outside undo (an object deleted by a
    // failed archive read), so that no record points at freed memory.
    void ForgetEntity(CEntity* pEntity);

    bool IsEmpty() const;
    bool IsDeleted(CEntity* pEntity) const;
    bool HasRecord(CEntity* pEntity) const { return m_records.count(pEntity) != 0; }
    void GetAffectedComponents(CEntitySet& out) const;

    void Undo();
    void Redo();
    // Checks the whole model after this operation was committed; on a problem the message log is
    // shown under a warning. Answers whether the model was valid.
    bool CheckModelValidity();
    void NotifyChanged(UINT flags);

private:
    void Replay(bool bUndo);
    // The change records in the order of their entities (id without its sign, address only between
    // equal ids), so that replays and events do not follow where the entities happen to live.
    std::vector<CUndoRecord*> RecordsInOrder() const;
    void Notify(int kind, CEntity* pEntity, IEntityContainer* pContainer);
    void RemovePairsOf(std::vector<EntityPair>& pairs, CEntity* pEntity);

    UINT m_nNameId;
    UINT m_nSerial;
    CUndoManager* m_pManager;
    std::unordered_map<CEntity*, CUndoRecord*> m_records;
    std::vector<EntityPair> m_pairsToRemove;
    std::vector<EntityPair> m_pairsToAdd;
    std::vector<CEntity*> m_entitiesToErase;
    std::vector<CEntity*> m_entitiesToRestore;
    // The addresses of entities made and destroyed within the operation; a later entity made at one
    // of them takes it out again.
    std::unordered_set<CEntity*> m_destroyed;
    std::vector<CUndoOpenClose> m_openClose;
    std::vector<CUndoOptions> m_options;
    bool m_bIsUndo;
    bool m_bLinkToNext;
    UINT m_nFlags;
    CEntitySet m_components;
};
