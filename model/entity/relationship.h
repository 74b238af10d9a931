// Relationships tie a driven entity to a driving one (an instance glued to a face); every component
// keeps those among its entities in its relationship map.
#pragma once

#include <vector>

#include "model/entity/entityinherit.h"
#include "model/entity/entityset.h"

class CRelationship : public CEntityInherit<CEntity, CRelationship, KVR_Relationship>
{
    DECLARE_SERIAL(CRelationship)
    friend CEntityInherit;

public:
    CRelationship();
    ~CRelationship() override;
    CRelationship& operator=(const CRelationship&) = delete;

    void Serialize(CArchive& ar) override;

    CEntity* GetDriving() const { return m_pDriving; }
    CEntity* GetDriven() const { return m_pDriven; }
    // Both record the relationship for undo before they change it.
    void SetDriving(CEntity* pEntity);
    void SetDriven(CEntity* pEntity);

protected:
    // The undo snapshot: the same two sides.
    CRelationship(const CRelationship& other);

private:
    void SwapOwn(CRelationship& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    CEntity* m_pDriving;
    CEntity* m_pDriven;
};

// A component's relationships in insertion order. The map refers to them; they end through their
// own Erase.
class CRelationshipMap
    : public CEntityInherit<CEntity, CRelationshipMap, KVR_RelationshipMap, EEntitySnapshot::None>,
      public IEntityContainer
{
    DECLARE_SERIAL(CRelationshipMap)
    friend CEntityInherit;

public:
    CRelationshipMap();
    ~CRelationshipMap() override;
    CRelationshipMap(const CRelationshipMap&) = delete;
    CRelationshipMap& operator=(const CRelationshipMap&) = delete;

    void Serialize(CArchive& ar) override;
    // Erases every relationship (the list keeps its pointers), then the map itself.
    void Erase() override;

    // Plain container operations: nothing is recorded for undo.
    int GetCount() const override;
    bool IsEmpty() const override;
    bool Contains(CEntity* pEntity) const override;
    void Add(CEntity* pEntity) override;
    bool Remove(CEntity* pEntity) override;
    // Empties the list without erasing or re-parenting anything.
    void EraseAll() override;
    virtual CEntity* GetEntityAt(int index) const;
    CEntity* GetAt(int index) const override { return GetEntityAt(index); }
    IEntityIterator* CreateIterator() const override;

    // Recorded with the open undo operation while undo records. A pair already in the map is refused.
    void AddRelationship(CRelationship* pRelationship);
    bool RemoveRelationship(CRelationship* pRelationship);
    // Removes and erases every relationship in which the entity drives or is driven.
    void RemoveRelationshipsOf(CEntity* pEntity);

    // Append in map order and answer how many were appended.
    int GetDrivingRelationships(const CEntity* pEntity, std::vector<CRelationship*>& out) const;
    int GetDrivenRelationships(const CEntity* pEntity, std::vector<CRelationship*>& out) const;
    // Puts pNew in place of pOld on both sides of every relationship (each change recorded).
    void ReplaceEntity(CEntity* pOld, CEntity* pNew);
    // Erases every relationship; with the flag the list is emptied afterwards.
    void EraseContents(bool bEmptyList);

    const std::vector<CRelationship*>& GetRelationships() const { return m_relationships; }

private:
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    bool IsRecording() const;
    static bool IsRelationship(CEntity* pEntity);

    std::vector<CRelationship*> m_relationships;
    // Read from a file but left out (both sides the same entity); the archive may still refer to
    // them, so they live as long as the map.
    std::vector<CRelationship*> m_dropped;
};

class CRelationshipIterator : public IEntityIterator
{
public:
    explicit CRelationshipIterator(const CRelationshipMap* pMap) : m_pMap(pMap), m_index(0) {}
    void Reset() override { m_index = 0; }
    bool Next(CEntity*& out) override;

private:
    const CRelationshipMap* m_pMap;
    int m_index;
};
