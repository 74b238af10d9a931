// Whole-model operations on the contents: erasing elements, bringing layers into one layer manager,
// new definitions, purge questions, resources gathered for contents that came from another model,
// contents handed over to another model, the model's dimension style on every dimension, and scenes
// matched to a photograph.
#include <cmath>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "foundation/fileutils.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/components/sketchcs.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entityset.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/camera.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/text/dimension.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"

// Works on the element tree below the model's root component and on the managers that hang off it
// for layers, materials and definitions. Layer reconciliation walks that tree recursively and
// passes each element to one helper, while the font helper looks at one component at a time and
// relies on its caller to name each definition. Contents move between models in two separate
// steps: one model gathers what its root now uses, and the other drops its lists and has the
// receiver's managers adopt theirs. Photo matching stands apart and builds a background image, a
// camera and a scene with undo suspended.
bool CKorvantaModel::EraseElement(CDrawingElement* pElement)
{
    if (pElement == nullptr)
    {
        KV_ASSERT(pElement);
        return false;
    }
    // The qualified call runs CEntity's own GetParent, bypassing any override in a derived class.
    // An element whose parent is not a component is refused, because EraseFrom needs the component
    // that holds it.
    auto* pParent = dynamic_cast<CComponent*>(pElement->CEntity::GetParent());
    if (pParent == nullptr)
    {
        KV_ASSERT(pParent);
        return false;
    }
    return pElement->EraseFrom(pParent);
}

// Erases an edge only when it has exactly two uses and FindMergeableFaces accepts the pair of
// faces beside it. Any other element or edge is left alone without a report to the caller. The two
// face pointers only receive the answer and are not used afterwards.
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
    CFace* pFirst = nullptr;
    CFace* pSecond = nullptr;
    if (!pEdge->FindMergeableFaces(&pFirst, &pSecond, false))
        return;
    if (auto* pParent = dynamic_cast<CComponent*>(pEdge->CEntity::GetParent()))
        pEdge->EraseFrom(pParent);
}

void AdoptElementLayer(CDrawingElement* pElement, CLayerManager* pLayerManager)
{
    if (pElement == nullptr || pLayerManager == nullptr)
        return;
    CLayer* pLayer = pElement->GetLayer();
    // A layer already in the manager needs no work, which is also the usual way out for later
    // elements once their layer has been added below.
    if (pLayer == nullptr || pLayerManager->Contains(pLayer))
        return;
    // Matching by name avoids two layers of the same name: an element on a foreign "Walls" moves
    // to the manager's own "Walls", and only when there is none does the foreign layer object
    // itself join the manager.
    if (CLayer* pSameName = pLayerManager->FindLayer(static_cast<LPCTSTR>(pLayer->GetName())))
        pElement->SetLayer(pSameName);
    else
        pLayerManager->Add(pLayer);
}

void CKorvantaModel::ReconcileLayers(CLayerManager* pLayerManager, CComponent* pComponent)
{
    // Both null defaults are resolved at the outermost call. The recursive calls below pass a real
    // manager and component, so the root and its axes are handled once.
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
        AdoptElementLayer(m_root, pLayerManager);
        AdoptElementLayer(m_pActiveSketchCS, pLayerManager);
    }
    // The loop runs over a copy of the element list, so a change to the component's own list
    // during the recursion cannot invalidate the iteration.
    for (CDrawingElement* pElement : std::vector<CDrawingElement*>(pComponent->GetElements()))
    {
        if (pElement == nullptr)
            continue;
        if (!CLayer::IsDefault(pElement->GetLayer()))
            AdoptElementLayer(pElement, pLayerManager);
        // Elements that are themselves components are entered even when their own layer is a
        // default one, since what they hold may lie on other layers.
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
        // The definition's layer is adopted before it is cleared below, so a layer that only the
        // definition referred to still reaches the manager.
        AdoptElementLayer(pDefinition, pLayerManager);
        ReconcileLayers(pLayerManager, pDefinition);
        // Definitions carry no layer.
        if (pDefinition->GetLayer() != nullptr)
            pDefinition->SetLayer(nullptr);
    }
}

CComponentDefinition* CKorvantaModel::CreateDefinition(LPCTSTR name)
{
    if (m_root == nullptr)
        return nullptr;
    CDefinitionList* pDefinitions = m_root->GetDefinitions();
    // A null name is treated as empty text. The name is made unique before the definition is
    // created, so the definition enters the list with its final name.
    const CString unique = pDefinitions->GetUniqueName(CString(name != nullptr ? name : u""), false, nullptr);
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&unique, 0);
    pDefinitions->AddDefinition(pDefinition, false);
    return pDefinition;
}

bool CKorvantaModel::HasUnusedItems() const
{
    if (m_root == nullptr)
        return false;
    // Only materials and definitions are asked; unused layers do not affect the answer. An unused
    // material settles it without looking at the definitions.
    if (m_root->GetMaterialManager() != nullptr && m_root->GetMaterialManager()->HasUnusedMaterials())
        return true;
    const CDefinitionList* pDefinitions = m_root->GetDefinitions();
    return pDefinitions != nullptr && pDefinitions->HasUnusedDefinitions();
}

void AddUsedFonts(CFontManager* pFontManager, CComponent* pComponent)
{
    if (pFontManager == nullptr || pComponent == nullptr)
        return;
    // Only the component's direct elements are examined, with no descent into nested components,
    // and elements without a font are skipped.
    for (CDrawingElement* pElement : pComponent->GetElements())
    {
        CKvFont* pFont = nullptr;
        if (auto* pText = dynamic_cast<CText*>(pElement))
            pFont = pText->GetFont();
        else if (auto* pDimension = dynamic_cast<CDimension*>(pElement))
            pFont = pDimension->GetFont();
        if (pFont != nullptr)
            pFontManager->AddFont(pFont);
    }
}

void CKorvantaModel::ApplyDimensionStyle()
{
    if (m_root == nullptr)
        return;
    // The style reaches dimensions lying directly in the component passed in. Those inside
    // definitions are covered by the loop over the root's list, not by recursion.
    const auto apply = [this](CComponent* pComponent)
    {
        for (CDrawingElement* pElement : pComponent->GetElements())
            if (auto* pDimension = dynamic_cast<CDimension*>(pElement))
                pDimension->ApplyStyle(m_pDimStyle);
    };
    apply(m_root);
    CDefinitionList* pDefinitions = m_root->GetDefinitions();
    if (pDefinitions == nullptr)
        return;
    for (int i = 0; i < pDefinitions->GetCount(); ++i)
        if (auto* pDefinition = dynamic_cast<CComponentDefinition*>(pDefinitions->GetAt(i)))
            apply(pDefinition);
}

void CKorvantaModel::CollectResourcesFrom(CKorvantaModel* pSource)
{
    if (m_root == nullptr || pSource == nullptr || pSource->m_root == nullptr)
        return;
    // Definitions come first, gathered from what the root's contents refer to and then listed in
    // the root. They are also kept in a vector, because the font step at the end must visit each
    // of them.
    CEntitySet definitions;
    m_root->CollectDefinitions(definitions, true);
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
    pLayers->EnsureDefaultLayer();
    if (CLayerManager* pSourceLayers = pSource->m_root->GetLayerManager())
    {
        for (int i = 0; i < pSourceLayers->GetCount(); ++i)
        {
            CLayer* pLayer = pSourceLayers->GetLayer(i);
            // Only layers that this root's contents use are taken. The source's default layer is
            // left out because this manager has just ensured its own.
            if (pLayer != nullptr && !CLayer::IsDefault(pLayer) && CLayerManager::IsLayerUsed(pLayer, m_root))
                pLayers->Add(pLayer);
        }
        CLayer* pDefault = pLayers->GetDefaultLayer();
        CLayer* pSourceDefault = pSourceLayers->GetDefaultLayer();
        // Assigning through the pointers copies the material's value, so this default layer keeps
        // its own material object and shares nothing by pointer with the source.
        if (pDefault != nullptr && pSourceDefault != nullptr && pDefault->GetMaterial() != nullptr &&
            pSourceDefault->GetMaterial() != nullptr)
            *pDefault->GetMaterial() = *pSourceDefault->GetMaterial();
    }
    AddUsedFonts(m_pFontManager, m_root);
    for (CComponentDefinition* pDefinition : collected)
        AddUsedFonts(m_pFontManager, pDefinition);
}

// The first half empties this model's managers and detaches the root's contents; the second makes
// the other model's managers the owners of what they list. The other model must therefore already
// list the layers, materials, definitions and fonts, as nothing is added to it here.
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
    // The pointer is dropped without deleting the behaviour, so this model no longer refers to it.
    m_pBehavior = nullptr;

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
    for (CKvFont* pFont : other.m_pFontManager->GetFonts())
        if (pFont != nullptr)
            pFont->SetParent(other.m_pFontManager);
}

CViewPage* CKorvantaModel::AddPhotoMatchPage(const CString& path, const CCamera* pCamera, LPCTSTR name,
                                             double x, double y, double focal, int units)
{
    // The value -1 selects the model's reference state for new images.
    return AddPhotoMatchPage(path, pCamera, name, -1, x, y, focal, units);
}

CViewPage* CKorvantaModel::AddPhotoMatchPage(const CString& path, const CCamera* pCamera, LPCTSTR name,
                                             int referenceState, double x, double y, double focal, int units)
{
    // Recording stays suspended until this object goes out of scope, so it covers every return
    // path.
    CUndoSuspend suspend(true);
    CFileStatus status;
    if (path.IsEmpty() || !CFile::GetStatus(path, status))
    {
        KV_ASSERT(0);
        return nullptr;
    }
    CDib* pDib = LoadDib(path, true);
    if (pDib == nullptr)
    {
        KV_ASSERT(0);
        return nullptr;
    }
    auto* pBackground = new CBackgroundImage;
    pBackground->SetImage(path, pDib, referenceState == -1 ? m_newImageReferenceState : referenceState);
    // The photograph's own measures: image heights, or widths over heights.
    const int height = pBackground->GetHeight();
    // Offsets and focal length are brought to multiples of the image height. For a 1500 by 1000
    // image, units 0 turns a focal length of 1200 into 1.2, and units 2 turns 0.8 into 0.8 * 1.5 =
    // 1.2. Other units, or a height of 0, leave the values as given.
    if (units == 0 && height != 0)
    {
        x /= height;
        y /= height;
        focal /= height;
    }
    else if (units == 2 && height != 0)
    {
        // The cast keeps the division from truncating: 1500 / 1000 as integers would give 1, not
        // 1.5.
        const double aspect = static_cast<double>(pBackground->GetWidth()) / height;
        x *= aspect;
        y *= aspect;
        focal *= aspect;
    }
    if (x != 0.0 || y != 0.0)
        pBackground->SetDelta(x, y);
    double fov = 0.0;
    // Half the image height is 0.5 in these units, and the vertical offset widens the angle so
    // that the shifted image still fits. With y 0.1 and focal 1.2 this is 2 * atan(0.6 / 1.2),
    // about 53.13 degrees. A focal length of 0 leaves fov at 0, meaning not given.
    if (focal != 0.0)
        fov = 2.0 * std::atan2(std::fabs(y) + 0.5, focal) * 57.29577951308232;
    CFileStatus imageStatus;
    CTime fileTime(0);
    if (CFile::GetStatus(pBackground->GetFilePath(), imageStatus))
        fileTime = imageStatus.m_mtime;
    else
        KV_ASSERT(0);
    // Both times get the same value, so the image starts out with no difference between them; 0
    // stands in when the file's status cannot be read.
    pBackground->SetFileTime(fileTime);
    pBackground->SetCurrentFileTime(fileTime);
    pBackground->SetOpacity(0.8);

    // The file name without folder and extension names the scene unless a name is given; taken names
    // are numbered from 2.
    CString base = name != nullptr ? CString(name) : CString();
    if (base.IsEmpty())
        base = CString(tavrel::utils::GetFileName(ustring(LPCTSTR(path)), false).c_str());
    CString sceneName = base;
    // The number is always appended to the base, not to the previous try: with "House" and
    // "House#2" taken, the result is "House#3".
    for (int n = 2; m_pPages->FindPage(sceneName) != nullptr; ++n)
        sceneName.Format(u"%s#%d", LPCTSTR(base), n);

    // Starting from a copy leaves the model's camera untouched here and supplies every setting the
    // given camera does not override. Only its eye, target, up and field of view are taken.
    CCamera camera(m_camera);
    if (pCamera != nullptr)
    {
        camera.SetEyeTargetUp(pCamera->GetEye(), pCamera->GetTarget(), pCamera->GetUp());
        camera.SetFOV(pCamera->GetFOV());
    }
    // This comes after the given camera's field of view so that an angle worked out from the focal
    // length wins.
    if (fov != 0.0)
        camera.SetFOV(fov);
    camera.SetAspectRatio(pBackground->GetAspectRatio());
    camera.SetPerspective(true);
    camera.Set2d(true, 1.0, 0.0, 0.0);

    constexpr UINT kPhotoMatchParts = kPageCamera | kPageRenderingOptions | kPageAxes;
    // The same mask goes to the constructor and to the update, so the parts the scene is created
    // with are the ones filled from the model.
    auto* pPage = new CViewPage(sceneName, u"", kPhotoMatchParts);
    pPage->UpdateFromModel(this, &camera, nullptr, kPhotoMatchParts, false);
    pPage->SetBackgroundImage(pBackground);
    // These setters act on the model's live display settings, after the scene has been updated
    // from the model.
    m_pRenderingOptions->SetDisplaySketchAxes(true);
    m_pRenderingOptions->SetDrawGround(false);
    m_pRenderingOptions->SetDrawHorizon(false);
    m_pRenderingOptions->SetDisplayFog(false);
    // The scene joins the list before it is selected. Both failure returns lie above the creation
    // of the image and the scene, so a failed call adds no scene.
    m_pPages->InsertPage(pPage, -1);
    m_pPages->SetSelectedPage(pPage);
    return pPage;
}
