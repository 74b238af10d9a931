// Entity sets: CEntitySet, the one collection of distinct entity pointers (in the stable entity order,
// never owning), its iterator, and the iterator and container interfaces that every model container shares.
#pragma once

#include <compare>
#include <cstddef>
#include <iterator>
#include <set>
#include <vector>

class CEntity;

// The stable order of entities: by id without its sign (erasing for undo negates an id), the address
// only between equal ids, so that results do not change with where the allocator puts things. A key
// is taken once, while its entity is alive; ordered containers of keys never read their members again,
// so an entity that died while still listed cannot be touched through them.
struct CEntityKey
{
    explicit CEntityKey(const CEntity* pEntity);

    unsigned m_id;
    CEntity* m_pEntity;

    auto operator<=>(const CEntityKey& other) const
    {
        if (m_id != other.m_id)
            return m_id <=> other.m_id;
        return std::compare_three_way()(m_pEntity, other.m_pEntity);
    }
    bool operator==(const CEntityKey& other) const { return m_pEntity == other.m_pEntity; }
};

// The stable order for ordered containers of live entities (it reads both ids at every comparison).
struct CEntityOrder
{
    bool operator()(const CEntity* pLeft, const CEntity* pRight) const;
};

// Orders keys, and finds them by a live entity's pointer.
struct CEntityKeyOrder
{
    using is_transparent = void;
    bool operator()(const CEntityKey& left, const CEntityKey& right) const { return left < right; }
    bool operator()(const CEntityKey& left, const CEntity* pRight) const { return left < CEntityKey(pRight); }
    bool operator()(const CEntity* pLeft, const CEntityKey& right) const { return CEntityKey(pLeft) < right; }
};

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
    using Container = std::set<CEntityKey, CEntityKeyOrder>;

    // Walks the set in order and yields the entity pointers.
    class const_iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = CEntity*;
        using difference_type = std::ptrdiff_t;
        using pointer = CEntity* const*;
        using reference = CEntity* const&;

        const_iterator() = default;
        explicit const_iterator(Container::const_iterator it) : m_it(it) {}
        reference operator*() const { return m_it->m_pEntity; }
        const_iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++m_it;
            return old;
        }
        const_iterator& operator--()
        {
            --m_it;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator old = *this;
            --m_it;
            return old;
        }
        bool operator==(const const_iterator& other) const { return m_it == other.m_it; }

    private:
        Container::const_iterator m_it;
    };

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

    // The first entity in the stable order, null when empty.
    CEntity* First() const;
    // The entity at a position in the stable order (linear time); null for an index out of range.
    CEntity* GetAt(int index) const;
    // Appends the entities in order to out (not cleared first); answers the set's size.
    int GetEntities(std::vector<CEntity*>& out) const;
    // A new iterator at the first entity; the caller deletes it.
    IEntityIterator* CreateIterator() const;

    int size() const { return static_cast<int>(m_entities.size()); }
    bool empty() const { return m_entities.empty(); }
    void clear() { m_entities.clear(); }
    const_iterator begin() const { return const_iterator(m_entities.begin()); }
    const_iterator end() const { return const_iterator(m_entities.end()); }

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
