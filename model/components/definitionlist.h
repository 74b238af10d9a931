// CDefinitionList: every component definition of a model (components, groups and images). It keeps
// the names unique ignoring case, writes the definitions so that a nested one comes before every
// definition that holds one of its instances, erases and purges the unused ones, and is the container
// undo names when a definition enters or leaves the model.
#pragma once

#include <set>
#include <vector>

#include "foundation/CString.h"
#include "model/entity/entityinherit.h"
#include "model/entity/entityset.h"

class CComponent;
class CComponentDefinition;
class CComponentInstance;
class CGuid;
class CInstancePath;

class CDefinitionList
    : public CEntityInherit<CEntity, CDefinitionList, KVR_DefinitionList, EEntitySnapshot::None>,
      public IEntityContainer
{
    DECLARE_SERIAL(CDefinitionList)
    friend CEntityInherit;

public:
    CDefinitionList();
    // A list over the same definitions (for walks that erase); it owns nothing.
    CDefinitionList(const CDefinitionList& other);
    CDefinitionList& operator=(const CDefinitionList&) = delete;

    // Marks a component whose record is being read: a list read inside it may not take it, or a
    // broken file would make a definition own itself (directly or through its own definitions).
    class CComponentReading
    {
    public:
        explicit CComponentReading(const CEntity* pComponent);
        ~CComponentReading();
        CComponentReading(const CComponentReading&) = delete;
        CComponentReading& operator=(const CComponentReading&) = delete;
        static bool IsBeingRead(const CEntity* pEntity);
    };
    ~CDefinitionList() override;

    void Serialize(CArchive& ar) override;
    // Erases the definitions without instances, then the list.
    void Erase() override;

    // Plain container operations: nothing is recorded for undo.
    int GetCount() const override;
    bool IsEmpty() const override;
    bool Contains(CEntity* pEntity) const override;
    // Posts kind 0; a definition already listed is refused.
    void Add(CEntity* pEntity) override;
    // Posts kind 1 when the definition was listed.
    bool Remove(CEntity* pEntity) override;
    // Empties the list; nothing is erased, re-parented or announced.
    void EraseAll() override;
    virtual CEntity* GetEntityAt(int index) const;
    CEntity* GetAt(int index) const override { return GetEntityAt(index); }
    IEntityIterator* CreateIterator() const override;

    CComponentDefinition* GetDefinition(int nIndex) const;
    const std::vector<CComponentDefinition*>& GetDefinitions() const { return m_defVec; }

    // Recorded with the open undo operation while undo records.
    void AddDefinition(CComponentDefinition* pDefinition, bool bAddBackReferences);
    bool RemoveDefinition(CComponentDefinition* pDefinition);
    void InsertBefore(CComponentDefinition* pDefinition, CComponentDefinition* pBefore);
    void AdoptDefinitions();
    bool HasUnusedDefinitions() const;
    // Removes and erases definitions without instances until none is left; with bKeepComponents
    // only groups and images.
    void PurgeUnused(bool bKeepComponents);
    // Posts kind 1 for each, then erases those without instances, pass after pass.
    void EraseContents(bool bEmptyList);
    // Erases the definition's instances from their components, then the definition.
    void EraseDefinition(CComponentDefinition* pDefinition);
    // Erases the definitions that hold nothing, except those open on the path.
    void EraseEmptyDefinitions(const CInstancePath& path);
    void InvalidateAllBounds();

    bool IsNameUnused(const CString& name, CComponentDefinition* pIgnore) const;
    // The name, or the first free "base#n"; names compare ignoring case.
    CString GetUniqueName(const CString& name, bool bAlwaysNumber, CComponentDefinition* pIgnore) const;
    // As GetUniqueName against the name index that CheckValidity fills.
    CString GetUniqueNameFromIndex(const CString& name, bool bAlwaysNumber) const;
    CComponentDefinition* FindByName(const CString& name) const;
    CComponentDefinition* FindByGuid(const CGuid& guid) const;
    CComponentDefinition* FindByPath(const CString& path) const;
    bool HasPaths() const;

    // Orders the definitions so that each comes before every definition holding one of its
    // instances. Definitions it cannot place (held in no placed component, or in a cycle) follow the
    // placed ones in their list order, so that no definition is ever left out.
    static void SortByDependency(CComponent* pRoot, std::vector<CComponentDefinition*>& defs);
    void Sort();

    static bool AreEquivalent(CEntity* pFirst, CEntity* pSecond);
    static void CollectEntitiesWithVertices(CComponent* pComponent, std::vector<CEntity*>& out);
    // Takes over the definitions of another model's root, joining those of the same GUID with ours.
    void MergeDefinitions(CComponent* pSourceRoot, bool bUniqueNames);

    bool GetSortOnWrite() const { return m_bSortOnWrite; }
    void SetSortOnWrite(bool bSort) { m_bSortOnWrite = bSort; }

private:
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    bool IsRecording() const;
    static CComponentDefinition* AsDefinition(CEntity* pEntity);
    // Takes out, with a report, each instance through which a definition would contain itself.
    void BreakDefinitionCycles();
    void BuildNameIndex();
    void ClearNameIndex() { m_nameIndex.clear(); }
    template <class IsAvailable>
    static CString MakeUniqueName(const CString& name, bool bAlwaysNumber, IsAvailable isAvailable);

    std::vector<CComponentDefinition*> m_defVec;
    bool m_bSortOnWrite;
    std::set<CString> m_nameIndex;
    // Instances dropped on reading; the archive may still refer to them, so they live with the list.
    std::vector<CComponentInstance*> m_droppedInstances;
};

class CDefinitionIterator : public IEntityIterator
{
public:
    explicit CDefinitionIterator(const CDefinitionList* pList) : m_pList(pList), m_index(0) {}
    void Reset() override { m_index = 0; }
    bool Next(CEntity*& out) override;

private:
    const CDefinitionList* m_pList;
    int m_index;
};
