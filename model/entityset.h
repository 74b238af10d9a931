// Entity sets: CEntitySet, the one collection of distinct entity pointers (ordered by address, never
// owning), its iterator, and the iterator and container interfaces that every model container shares.
#pragma once

#include <set>
#include <vector>

class CEntity;

// Forward-only iterator over entities; whoever receives one deletes it.
class IEntityIterator
{
public:
    virtual ~IEntityIterator() = default;
    virtual void Reset() = 0;
    // The next entity; false with out set to null at the end.
    virtual bool Next(CEntity*& out) = 0;
};

// The interface through which model containers hand out and take in their contents.
class IEntityContainer
{
public:
    virtual ~IEntityContainer() = default;
    virtual int GetCount() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool Contains(CEntity* pEntity) const = 0;
    virtual void Add(CEntity* pEntity) = 0;
    virtual bool Remove(CEntity* pEntity) = 0;
    virtual void EraseAll() = 0;
    virtual CEntity* GetAt(int index) const = 0;
    virtual IEntityIterator* CreateIterator() const = 0;
};

class CEntitySet
{
public:
    using Container = std::set<CEntity*>;
    using const_iterator = Container::const_iterator;

    CEntitySet() = default;
    CEntitySet(const CEntitySet& other) = default;
    CEntitySet& operator=(const CEntitySet& other) = default;
    virtual ~CEntitySet() = default;

    // True when the entity was not in the set yet.
    bool Add(CEntity* pEntity);
    void Add(const CEntitySet& other);
    void Add(const std::vector<CEntity*>& entities);
    // True when the entity was there.
    bool Remove(CEntity* pEntity);
    void Remove(const CEntitySet& other);
    void Remove(const std::vector<CEntity*>& entities);
    bool Contains(CEntity* pEntity) const;

    // The entity with the lowest address, null when empty.
    CEntity* First() const;
    // The entity at a position in address order (linear time); null for an index out of range.
    CEntity* GetAt(int index) const;
    // Appends the entities in order to out (not cleared first); answers the set's size.
    int GetEntities(std::vector<CEntity*>& out) const;
    // A new iterator at the first entity; the caller deletes it.
    IEntityIterator* CreateIterator() const;

    int size() const { return static_cast<int>(m_entities.size()); }
    bool empty() const { return m_entities.empty(); }
    void clear() { m_entities.clear(); }
    const_iterator begin() const { return m_entities.begin(); }
    const_iterator end() const { return m_entities.end(); }

private:
    Container m_entities;
};

// Walks a set that must neither change nor die while the iterator is in use.
class CEntityIterator : public IEntityIterator
{
public:
    explicit CEntityIterator(const CEntitySet* pSet);
    void Reset() override;
    bool Next(CEntity*& out) override;

private:
    const CEntitySet* m_pSet;
    CEntitySet::const_iterator m_position;
};
