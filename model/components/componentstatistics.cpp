/*
 * Walks a component's element tree and tallies it into a top-level and a nested array indexed by
 * row, plus a name-sorted list of the component definitions met. Setting the component runs the
 * walk at once; the getters then only read the stored tallies, so later changes to the model show
 * only after another recompute. The walk recurses through the definitions of groups and instances,
 * passing down whether it is still at the top level. A selection count replaces the same tallies
 * but leaves the stored component and model flag alone.
 */
#include "model/components/componentstatistics.h"

#include <algorithm>

#include "foundation/tchar.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/entity/entity.h"
#include "model/entity/entityset.h"
#include "model/entity/layermanager.h"
#include "model/materials/materialmanager.h"
#include "model/styles/kvrstylemanager.h"

namespace
{

// The label string resource of each row.
constexpr UINT kStatisticsRowLabels[CComponentStatistics::kRowCount] = {
    20252, 20253, 20255, 20256, 20257, 21186, 21196, 21187, 21338, 20108, 21430, 20254, 20258, 20259, 57861};

// The row an entity type adds one to by itself, or -1 (groups and instances count apart).
int StatisticsRowOfType(int type)
{
    // A type that falls to -1 is either handled by the caller's group and instance branches or not
    // counted at all.
    switch (type)
    {
    case KVR_Edge:
        return CComponentStatistics::kEdgeRow;
    case KVR_Face:
        return CComponentStatistics::kFaceRow;
    case KVR_ConstructionLine:
        return CComponentStatistics::kConstructionLineRow;
    case KVR_ConstructionPoint:
        return CComponentStatistics::kConstructionPointRow;
    case KVR_Image:
        return CComponentStatistics::kImageRow;
    case KVR_Polyline3d:
        return CComponentStatistics::kPolylineRow;
    case KVR_SectionPlane:
        return CComponentStatistics::kSectionPlaneRow;
    case KVR_Dimension:
    case KVR_DimensionLinear:
    case KVR_DimensionRadial:
        return CComponentStatistics::kDimensionRow;
    case KVR_Text:
        return CComponentStatistics::kTextRow;
    default:
        return -1;
    }
}

// The order is by character code, so "Beam" sorts before "arm". The equality test in EntryFor uses
// the same comparison and has to stay in step with it.
bool StatisticsNameLess(const CComponentStatistics::NameCount& entry, const CString& name)
{
    return _tcscmp(entry.name, name) < 0;
}

} // namespace

CComponentStatistics::CComponentStatistics() : m_pComponent(nullptr), m_bModel(false)
{
    // The arrays have no initialisers of their own, so the getters would read indeterminate values
    // without this.
    ClearCounts();
}

CComponentStatistics::~CComponentStatistics()
{
    ClearDefinitions();
}

void CComponentStatistics::SetComponent(CComponent* pComponent, bool bModel)
{
    m_pComponent = pComponent;
    m_bModel = bModel;
    Recompute();
}

void CComponentStatistics::ClearCounts()
{
    std::fill(std::begin(m_topCounts), std::end(m_topCounts), 0);
    std::fill(std::begin(m_nestedCounts), std::end(m_nestedCounts), 0);
}

void CComponentStatistics::ClearDefinitions()
{
    m_definitions.clear();
}

void CComponentStatistics::Recompute()
{
    // Clearing comes before the null test, so a null component leaves an empty table instead of
    // the previous one's numbers.
    ClearDefinitions();
    ClearCounts();
    if (m_pComponent == nullptr)
        return;
    CountEntities(m_pComponent, true);
    if (!m_bModel)
        return;

    if (const CDefinitionList* pList = m_pComponent->GetDefinitions())
    {
        int components = 0;
        for (const CComponentDefinition* pDefinition : pList->GetDefinitions())
        {
            if (pDefinition != nullptr && pDefinition->GetType() == CComponentDefinition::kComponent)
                ++components;
        }
        // Only the top array is written for the model-wide rows; their nested counts stay 0, so
        // asking for nested counts does not change them.
        m_topCounts[kDefinitionRow] = components;
    }
    if (const CLayerManager* pLayers = m_pComponent->GetLayerManager())
        m_topCounts[kLayerRow] = pLayers->GetCount();
    if (const CMaterialManager* pMaterials = m_pComponent->GetMaterialManager())
        m_topCounts[kMaterialRow] = pMaterials->GetCount();
    if (const CKvrStyleManager* pStyles = GetActiveStyleManager())
        m_topCounts[kStyleRow] = pStyles->GetCount();
}

void CComponentStatistics::CountEntities(CComponent* pComponent, bool bTop)
{
    // Only the current path is searched, not everything visited: a definition placed three times
    // with 4 edges is walked three times and adds 12 edges.
    if (pComponent == nullptr || std::find(m_path.begin(), m_path.end(), pComponent) != m_path.end())
        return;
    m_path.push_back(pComponent);
    int* counts = bTop ? m_topCounts : m_nestedCounts;
    // The component's own iterator walks this list, and its entries are drawing elements by type:
    // reading it directly spares two calls an element in a walk that meets every face of the model.
    for (CDrawingElement* pElement : pComponent->GetElements())
    {
        if (pElement == nullptr)
            continue;
        const int type = pElement->GetEntityType();
        const int row = StatisticsRowOfType(type);
        if (row >= 0)
        {
            ++counts[row];
        }
        else if (type == KVR_Group)
        {
            // A group adds to its row but gets no entry in the definition list.
            ++counts[kGroupRow];
            CountNested(static_cast<CComponentInstance*>(pElement)->GetDefinition());
        }
        else if (type == KVR_ComponentInstance)
        {
            // An instance without a definition still counts in this row, though it gets no named
            // entry.
            ++counts[kInstanceRow];
            CComponentDefinition* pDefinition = static_cast<CComponentInstance*>(pElement)->GetDefinition();
            if (pDefinition == nullptr)
                continue;
            NameCount& entry = EntryFor(pDefinition->GetName());
            // The entry must be updated before the recursion below, which may insert into the
            // vector and invalidate the reference.
            ++(bTop ? entry.count : entry.nestedCount);
            CountNested(pDefinition);
        }
    }
    // Removing the component lets a sibling placement of the same definition be counted again.
    m_path.pop_back();
}

void CComponentStatistics::CountNested(CComponent* pDefinition)
{
    if (pDefinition != nullptr)
        CountEntities(pDefinition, false);
}

// Definitions with equal names share one entry. The returned reference holds only until the next
// insertion.
CComponentStatistics::NameCount& CComponentStatistics::EntryFor(const CString& name)
{
    // The list is sorted, so the first entry not below the name is the one or where it goes.
    auto it = std::lower_bound(m_definitions.begin(), m_definitions.end(), name, StatisticsNameLess);
    if (it != m_definitions.end() && _tcscmp(it->name, name) == 0)
        return *it;
    NameCount entry;
    entry.name = name;
    return *m_definitions.insert(it, entry);
}

void CComponentStatistics::CountSelection(const CEntitySet& entities)
{
    ClearDefinitions();
    ClearCounts();
    for (CEntity* pEntity : entities)
    {
        // Groups pass this cast too, since CGroup derives from CComponentInstance. The selected
        // instances themselves are not counted, only what their definitions hold.
        auto* pInstance = dynamic_cast<CComponentInstance*>(pEntity);
        if (pInstance != nullptr && pInstance->GetDefinition() != nullptr)
            CountEntities(pInstance->GetDefinition(), true);
    }
}

int CComponentStatistics::GetTypeRowCount() const
{
    // Rows start at 0, so the first model-only row, 11, doubles as the number of rows before it; a
    // model shows 15.
    return m_bModel ? kRowCount : kDefinitionRow;
}

CString CComponentStatistics::GetTypeRowName(int row) const
{
    CString name;
    if (row >= 0 && row < GetTypeRowCount())
        name.LoadString(kStatisticsRowLabels[row]);
    return name;
}

int CComponentStatistics::GetTypeCount(int row, bool bNested) const
{
    if (row < 0 || row >= GetTypeRowCount())
        return 0;
    // With 4 edges at the top and 12 nested, the result is 16 with bNested and 4 without.
    return m_topCounts[row] + (bNested ? m_nestedCounts[row] : 0);
}

int CComponentStatistics::GetDefinitionCount() const
{
    return static_cast<int>(m_definitions.size());
}

CString CComponentStatistics::GetDefinitionName(int index) const
{
    if (index < 0 || index >= GetDefinitionCount())
        return CString();
    return m_definitions[static_cast<size_t>(index)].name;
}

int CComponentStatistics::GetDefinitionInstanceCount(int index, bool bNested) const
{
    if (index < 0 || index >= GetDefinitionCount())
        return 0;
    const NameCount& entry = m_definitions[static_cast<size_t>(index)];
    return entry.count + (bNested ? entry.nestedCount : 0);
}
