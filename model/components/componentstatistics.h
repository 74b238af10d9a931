// CComponentStatistics: what a component holds, counted for the Model Info statistics page: entities by
// kind, directly in the component and inside its components and groups, and the component definitions
// met with their instances, sorted by name; for a whole model also its definitions, layers, materials
// and styles.
#pragma once

#include <vector>

#include "foundation/CString.h"

class CComponent;
class CEntitySet;

class CComponentStatistics
{
public:
    // One component definition met: instances found directly in the counted component, and inside
    // other components or groups.
    struct NameCount
    {
        CString name;
        int count = 0;
        int nestedCount = 0;
    };

    // Rows of the entity table; the last four only for a whole model.
    enum
    {
        kEdgeRow = 0,
        kFaceRow,
        kInstanceRow,
        kConstructionLineRow,
        kConstructionPointRow,
        kGroupRow,
        kImageRow,
        kPolylineRow,
        kSectionPlaneRow,
        kDimensionRow,
        kTextRow,
        kDefinitionRow,
        kLayerRow,
        kMaterialRow,
        kStyleRow,
        kRowCount
    };

    CComponentStatistics();
    virtual ~CComponentStatistics();
    CComponentStatistics(const CComponentStatistics&) = delete;
    CComponentStatistics& operator=(const CComponentStatistics&) = delete;

    // Stores both and recomputes.
    void SetComponent(CComponent* pComponent, bool bModel);
    CComponent* GetComponent() const { return m_pComponent; }
    bool IsModel() const { return m_bModel; }

    // Counts the component from scratch.
    void Recompute();
    // Adds the component's contents, recursively; top counts into the top-level column, else nested.
    void CountEntities(CComponent* pComponent, bool bTop);
    // Counts, as top level, the definition contents of every instance in the set.
    void CountSelection(const CEntitySet& entities);
    void ClearDefinitions();

    int GetTypeRowCount() const;
    // Empty for a row outside the table.
    CString GetTypeRowName(int row) const;
    // The top-level count, plus the nested one when asked; 0 outside the table.
    int GetTypeCount(int row, bool bNested) const;

    int GetDefinitionCount() const;
    // Empty out of range.
    CString GetDefinitionName(int index) const;
    // 0 out of range.
    int GetDefinitionInstanceCount(int index, bool bNested) const;

private:
    void ClearCounts();
    // The entry of the name, inserted where the list stays sorted when there is none.
    NameCount& EntryFor(const CString& name);
    void CountNested(CComponent* pDefinition);

    CComponent* m_pComponent;
    bool m_bModel;
    std::vector<NameCount> m_definitions;
    // Per object, so that two counts (a page and a selection) never disturb each other.
    int m_topCounts[kRowCount];
    int m_nestedCounts[kRowCount];
    // The definitions on the walk's path: a definition that holds itself (only a broken file makes
    // one) ends there instead of recursing without end.
    std::vector<const CComponent*> m_path;
};
