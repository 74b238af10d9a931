// Whole-model operations on the contents: erasing elements, bringing layers into one layer manager,
// new definitions, purge questions, resources gathered for contents that came from another model, and
// contents handed over to another model.
#include <vector>

#include "macwin/cexception.h"
#include "model/component.h"
#include "model/componentdefinition.h"
#include "model/definitionlist.h"
#include "model/drawingelement.h"
#include "model/edge.h"
#include "model/entityset.h"
#include "model/face.h"
#include "model/font.h"
#include "model/fontmanager.h"
#include "model/korvantamodel.h"
#include "model/layer.h"
#include "model/layermanager.h"
#include "model/material.h"
#include "model/materialmanager.h"
#include "model/sketchcs.h"
#include "model/text.h"
#include "model/undomanager.h"

// Walks the component tree under m_root and keeps the root's definitions, materials and layers,
// and the model's font manager, in step with what the elements use. ReconcileLayers recurses
// through components and their definitions and hands layers to AdoptElementLayer.
// CollectResourcesFrom expects the contents to be in m_root already and fills the lists from them.
// HandOverContents goes the other way: it empties this model's lists first and then lets the other
// model's lists claim their entries.
bool CKorvantaModel::EraseElement(CDrawingElement* pElement)
{
    if (pElement == nullptr)
    {
        KV_ASSERT(pElement);
        return false;
    }
    // The qualified call takes CEntity's own GetParent, whatever a derived class declares. An
    // element whose parent is not a component cannot be erased here.
    auto* pParent = dynamic_cast<CComponent*>(pElement->CEntity::GetParent());
    if (pParent == nullptr)
    {
        KV_ASSERT(pParent);
        return false;
    }
    return pElement->EraseFrom(pParent);
}

// Erases an edge only when it has exactly two uses and FindMergeableFaces accepts the faces beside
// it. An edge with one use or three stays, as does an element that is no edge.
void CKorvantaModel::EraseCoplanarEdge(CDrawingElement* pElement)
{
    if (pElement == nullptr)
    {
        KV_ASSERT(pElement);
        return;
    }
    auto* pEdge = dynamic_cast<CEdge*>(pElement);
    if (pEdge == nullptr || pEdge->CountEdgeUses() != 2)
        return;
    // Only the yes or no of the search matters here; the two faces are not used afterwards.
    CFace* pFirst = nullptr;
    CFace* pSecond = nullptr;
    if (!pEdge->FindMergeableFaces(&pFirst, &pSecond, false))
        return;
    if (auto* pParent = dynamic_cast<CComponent*>(pEdge->CEntity::GetParent()))
        pEdge->EraseFrom(pParent);
}

// Makes sure the element's layer is one the manager holds. With a foreign layer "Walls", the
// element moves to the manager's own "Walls" if there is one; otherwise the foreign layer itself
// is added, and the next element on it returns early at the Contains test.
void AdoptElementLayer(CDrawingElement* pElement, CLayerManager* pLayerManager)
{
    if (pElement == nullptr || pLayerManager == nullptr)
        return;
    CLayer* pLayer = pElement->GetLayer();
    if (pLayer == nullptr || pLayerManager->Contains(pLayer))
        return;
    if (CLayer* pSameName = pLayerManager->FindLayer(static_cast<LPCTSTR>(pLayer->GetName())))
        pElement->SetLayer(pSameName);
    else
        pLayerManager->Add(pLayer);
}

// Null arguments stand for the root's layer manager and the root component. The recursive calls
// pass both, so one manager serves the whole walk.
void CKorvantaModel::ReconcileLayers(CLayerManager* pLayerManager, CComponent* pComponent)
{
    if (pLayerManager == nullptr)
    {
        pLayerManager = m_root != nullptr ? m_root->GetLayerManager() : nullptr;
        if (pLayerManager == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "pLM");
            return;
        }
    }
    if (pComponent == nullptr)
    {
        pComponent = m_root;
        if (pComponent == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "pComp");
            return;
        }
        // Only the call that starts at the root by default gets here; the loop below covers what a
        // component contains, not the component it starts from.
        AdoptElementLayer(m_root, pLayerManager);
        AdoptElementLayer(m_pActiveSketchCS, pLayerManager);
    }
    // The loop runs over a copy of the list, so a change to the list made by the calls inside
    // cannot invalidate its iterators.
    for (CDrawingElement* pElement : std::vector<CDrawingElement*>(pComponent->GetElements()))
    {
        if (pElement == nullptr)
            continue;
        // Elements on a default layer keep it and are not matched by name.
        if (!CLayer::IsDefault(pElement->GetLayer()))
            AdoptElementLayer(pElement, pLayerManager);
        if (auto* pInner = dynamic_cast<CComponent*>(pElement))
            ReconcileLayers(pLayerManager, pInner);
    }
    CDefinitionList* pDefinitions = pComponent->GetDefinitions();
    if (pDefinitions == nullptr)
        return;
    for (CComponentDefinition* pDefinition :
         std::vector<CComponentDefinition*>(pDefinitions->GetDefinitions()))
    {
        if (pDefinition == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "pDef");
            continue;
        }
        // The definition's layer is adopted before it is cleared below, so the manager can gain a
        // layer that only the definition referred to.
        AdoptElementLayer(pDefinition, pLayerManager);
        ReconcileLayers(pLayerManager, pDefinition);
        // Definitions carry no layer.
        if (pDefinition->GetLayer() != nullptr)
            pDefinition->SetLayer(nullptr);
    }
}

// Returns null without a root. A null name is treated as an empty one, and the list turns either
// into a unique name before the definition is created and added.
CComponentDefinition* CKorvantaModel::CreateDefinition(LPCTSTR name)
{
    if (m_root == nullptr)
        return nullptr;
    CDefinitionList* pDefinitions = m_root->GetDefinitions();
    const CString unique = pDefinitions->GetUniqueName(CString(name != nullptr ? name : u""), false, nullptr);
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&unique, 0);
    pDefinitions->AddDefinition(pDefinition, false);
    return pDefinition;
}

// Definitions are asked only when no material is unused. A missing manager or list counts as
// having nothing unused, and layers are not considered.
bool CKorvantaModel::HasUnusedItems() const
{
    if (m_root == nullptr)
        return false;
    if (m_root->GetMaterialManager() != nullptr && m_root->GetMaterialManager()->HasUnusedMaterials())
        return true;
    const CDefinitionList* pDefinitions = m_root->GetDefinitions();
    return pDefinitions != nullptr && pDefinitions->HasUnusedDefinitions();
}

// Looks only at the component's direct elements and does not descend, which is why
// CollectResourcesFrom calls it for the root and again for each collected definition.
void AddUsedFonts(CFontManager* pFontManager, CComponent* pComponent)
{
    if (pFontManager == nullptr || pComponent == nullptr)
        return;
    for (CDrawingElement* pElement : pComponent->GetElements())
    {
        auto* pText = dynamic_cast<CText*>(pElement);
        if (pText != nullptr && pText->GetFont() != nullptr)
            pFontManager->AddFont(pText->GetFont());
    }
}

void CKorvantaModel::CollectResourcesFrom(CKorvantaModel* pSource)
{
    if (m_root == nullptr || pSource == nullptr || pSource->m_root == nullptr)
        return;
    CEntitySet definitions;
    m_root->CollectDefinitions(definitions, true);
    // Remembers the definitions in a typed list, because the font step at the end needs them
    // again.
    std::vector<CComponentDefinition*> collected;
    for (CEntity* pEntity : definitions)
    {
        auto* pDefinition = dynamic_cast<CComponentDefinition*>(pEntity);
        if (pDefinition == nullptr)
            continue;
        collected.push_back(pDefinition);
        m_root->GetDefinitions()->AddDefinition(pDefinition, false);
    }
    std::vector<CMaterial*> materials;
    m_root->CollectMaterials(materials);
    for (CMaterial* pMaterial : materials)
        if (pMaterial != nullptr)
            m_root->GetMaterialManager()->Add(pMaterial);
    CLayerManager* pLayers = m_root->GetLayerManager();
    // Comes before the layer loop, which skips default layers, and before the default layer's
    // material is copied.
    pLayers->EnsureDefaultLayer();
    if (CLayerManager* pSourceLayers = pSource->m_root->GetLayerManager())
    {
        for (int i = 0; i < pSourceLayers->GetCount(); ++i)
        {
            CLayer* pLayer = pSourceLayers->GetLayer(i);
            // Takes over only layers that something under m_root uses: if the source has its
            // default layer, a used "Walls" and an unused "Old", just "Walls" is added.
            if (pLayer != nullptr && !CLayer::IsDefault(pLayer) && CLayerManager::IsLayerUsed(pLayer, m_root))
                pLayers->Add(pLayer);
        }
        CLayer* pDefault = pLayers->GetDefaultLayer();
        CLayer* pSourceDefault = pSourceLayers->GetDefaultLayer();
        // The default layer is not taken from the source; its material is assigned by value into
        // this model's own. Both layers must have a material, otherwise nothing is copied.
        if (pDefault != nullptr && pSourceDefault != nullptr && pDefault->GetMaterial() != nullptr &&
            pSourceDefault->GetMaterial() != nullptr)
            *pDefault->GetMaterial() = *pSourceDefault->GetMaterial();
    }
    AddUsedFonts(m_pFontManager, m_root);
    for (CComponentDefinition* pDefinition : collected)
        AddUsedFonts(m_pFontManager, pDefinition);
}

// Strips this model of its fonts, layers past the first, materials, definitions and root contents,
// then makes the other model the owner of what its own lists hold. The other model's lists must
// therefore be filled before the call.
void CKorvantaModel::HandOverContents(CKorvantaModel& other)
{
    if (m_pFontManager == nullptr)
        KV_ASSERT(m_pFontManager);
    else
        m_pFontManager->RemoveAllFonts();
    if (m_root != nullptr)
    {
        if (CLayerManager* pLayers = m_root->GetLayerManager())
            pLayers->TruncateToFirst();
        if (CMaterialManager* pMaterials = m_root->GetMaterialManager())
            pMaterials->Reset();
        if (CDefinitionList* pDefinitions = m_root->GetDefinitions())
            pDefinitions->EraseAll();
        m_root->DetachContents(false);
    }
    m_pBehavior = nullptr;

    // Runs after this model's lists have been emptied, so that their clearing does not come after
    // the other model's lists have claimed their entries.
    if (other.m_root != nullptr)
    {
        if (CLayerManager* pLayers = other.m_root->GetLayerManager())
            pLayers->ReparentLayers();
        if (CMaterialManager* pMaterials = other.m_root->GetMaterialManager())
            pMaterials->AdoptMaterials();
        if (CDefinitionList* pDefinitions = other.m_root->GetDefinitions())
            pDefinitions->AdoptDefinitions();
    }
    if (other.m_pFontManager == nullptr)
    {
        KV_ASSERT(m_pFontManager);
        return;
    }
    // Fonts are given their new parent one by one here, while the layers, materials and
    // definitions are handled by their own lists.
    for (CKvFont* pFont : other.m_pFontManager->GetFonts())
        if (pFont != nullptr)
            pFont->SetParent(other.m_pFontManager);
}
