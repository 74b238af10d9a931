// CBackReferenceManager: per model, the entities that refer to each referred-to entity (texts and
// dimensions attached through point references), so that changes and erasures reach the referrers.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "model/entity/entityset.h"

class CEntity;
class IEntityMatch;

class CBackReferenceManager
{
public:
    struct Entry
    {
        int m_notifying = 0;               // the event being delivered, else 0
        std::vector<CEntity*> m_referrers; // registration order; NULL slots while notifying
    };
    // Keyed in the stable entity order, so walks over the referred-to entities do not vary between runs.
    using Map = std::map<CEntityKey, Entry, CEntityKeyOrder>;

    CBackReferenceManager();

    void AddReference(CEntity* pFrom, CEntity* pTo);
    void RemoveReference(CEntity* pFrom, CEntity* pTo);
    void RemoveEntity(CEntity* pFrom);
    bool HasReference(CEntity* pFrom, CEntity* pTo) const;
    // A new iterator over pFrom's referrers (the caller deletes it), or NULL when it has none.
    IEntityIterator* GetReferenceIterator(CEntity* pFrom) const;
    void Notify(CEntity* pFrom, int event, void* argument);
    bool CheckValidity();

    void Enable(bool bEnable) { m_bEnabled = bEnable; }
    bool IsEnabled() const { return m_bEnabled; }
    const Map& GetMap() const { return m_map; }

private:
    Map m_map;
    bool m_bEnabled;
};

class CBackReferenceIterator : public IEntityIterator
{
public:
    explicit CBackReferenceIterator(const std::vector<CEntity*>& referrers);
    void Reset() override;
    bool Next(CEntity*& out) override;

private:
    std::vector<CEntity*> m_referrers;
    size_t m_position;
};

// The referred-to entities of a manager, filtered by an optional match.
class CBackReferenceMatchIterator : public IEntityIterator
{
public:
    CBackReferenceMatchIterator(const CBackReferenceManager* pBRM, IEntityMatch* pMatch);
    void Reset() override;
    bool Next(CEntity*& out) override;

private:
    const CBackReferenceManager* m_pManager;
    CBackReferenceManager::Map::const_iterator m_position;
    IEntityMatch* m_pMatch;
};
