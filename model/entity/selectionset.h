// CSelectionSet: the model's selection, an entity set with listeners. Changes made while the
// listeners are off or inside a selection transaction are told once, as one "changed" event, when
// notification resumes.
#pragma once

#include <vector>

#include "model/entity/entityset.h"

class CLayer;
class CSelectionSet;

class ISSListener
{
public:
    // Codes of OnSelectionChanged.
    enum
    {
        kAdded = 0,
        kRemoved = 1,
        kCleared = 2,
        kChanged = 3
    };
    virtual ~ISSListener() = default;
    virtual void OnSelectionChanged(CSelectionSet* pSet, int code, CEntity* pEntity) = 0;
};

class CSelectionSet : public CEntitySet
{
public:
    CSelectionSet();
    // Entities and flags; the copy has no listeners.
    CSelectionSet(const CSelectionSet& other);
    CSelectionSet& operator=(const CSelectionSet&) = delete;
    ~CSelectionSet() override;

    void AddListener(ISSListener* pListener);
    void RemoveListener(ISSListener* pListener);
    void RemoveAllListeners();
    void DisableListeners() { m_bListenersEnabled = false; }
    bool AreListenersDisabled() const { return !m_bListenersEnabled; }
    // A change made while off is told as one kChanged when bNotify is set, else dropped.
    void EnableListeners(bool bNotify);
    void BeginTransaction() { m_bInTransaction = true; }
    void EndTransaction();

    // The selected flag is set (or cleared) when asked, whether or not the membership changed.
    bool Add(CEntity* pEntity, bool bMarkSelected);
    bool Remove(CEntity* pEntity, bool bClearSelected);
    // True when the entity was added.
    bool Toggle(CEntity* pEntity, bool bSetFlag);
    // 1 adds, -1 removes, 0 toggles.
    bool Modify(CEntity* pEntity, int mode, bool bFlag);
    void Clear(bool bClearSelectedFlags);
    // Takes out the first entity; answers it when it is a drawing element, else null.
    CEntity* PopFirst();
    void SetSelectedFlags(bool bSelected);
    // Drops the selected elements on the layer with one kChanged event.
    void RemoveElementsOnLayer(CLayer* pLayer);

    CEntitySet& GetUnlockedEntities(CEntitySet& out) const;
    CEntitySet& GetLockedElements(CEntitySet& out) const;
    bool IsAnyLocked();
    bool IsAllLocked();

    // One curve (kind 1), one smooth surface (kind 2) or a single entity (kind 0), with any
    // vertices of it.
    bool IsSingleObject(int* pKind) const;
    // The entity type code common to the selection: 1 arc, 9 curve, 51 surface, 12 mixed dimensions.
    bool GetSelectionType(int* pType) const;

private:
    void NotifyListeners(int code, CEntity* pEntity);
    void TellChanged();
    void UpdateLockState();
    void ForgetLockState() { m_bAnyLocked = m_bAnyUnlocked = false; }

    std::vector<ISSListener*> m_listeners;
    bool m_bListenersEnabled;
    bool m_bModified;
    bool m_bInTransaction;
    bool m_bAnyLocked;
    bool m_bAnyUnlocked;
};
