// CHiddenEntities: what the document's latest hide operations hid. It is an entity container like the
// model's own, so hide operations record its entries with the undo manager and undo and redo replay
// them; as a database listener it lets go of an element that leaves its component.
#pragma once

#include <vector>

#include "model/entity/dbtalker.h"
#include "model/entity/entityset.h"

class CDrawingElement;

class CHiddenEntities : public IEntityContainer, public CDBListener
{
public:
    CHiddenEntities() = default;
    ~CHiddenEntities() override = default;
    CHiddenEntities(const CHiddenEntities&) = delete;
    CHiddenEntities& operator=(const CHiddenEntities&) = delete;

    // ---- the container; entities that are not drawing elements are refused silently
    int GetCount() const override { return static_cast<int>(m_elements.size()); }
    bool IsEmpty() const override { return m_elements.empty(); }
    bool Contains(CEntity* pEntity) const override;
    // Appends without looking for an entry already there.
    void Add(CEntity* pEntity) override;
    // Removes the first entry of the element.
    bool Remove(CEntity* pEntity) override;
    void EraseAll() override { m_elements.clear(); }
    CEntity* GetAt(int index) const override;
    IEntityIterator* CreateIterator() const override;
    virtual void OnEntityRemovedFrom(CEntity* pEntity, IEntityContainer* pContainer) override;

    // ---- changes recorded in the open undo operation, when recording is on
    // False when the element is listed already.
    bool AddWithUndo(CEntity* pEntity);
    bool RemoveWithUndo(CEntity* pEntity);
    void RemoveAllWithUndo();

private:
    friend class CHiddenEntityIterator;
    std::vector<CDrawingElement*> m_elements;
};

class CHiddenEntityIterator : public IEntityIterator
{
public:
    explicit CHiddenEntityIterator(const CHiddenEntities* pList) : m_pList(pList) {}
    void Reset() override { m_index = 0; }
    bool Next(CEntity*& out) override;

private:
    const CHiddenEntities* m_pList;
    size_t m_index = 0;
};
