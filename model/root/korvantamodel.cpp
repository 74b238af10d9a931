/*
 * Owns one model: the root component, its option, style, font and scene parts, the undo history
 * and the path of component instances open for editing. The constructor calls Initialize to build
 * the parts, Reset empties them but keeps the objects, and DeleteContents erases them and leaves
 * null pointers behind. Work on a model usually makes it the active one through SetActiveModel,
 * suspends undo, and then puts the earlier model back. The component and section plane methods
 * start from the editing path and fall back to the root when nothing is open. Lifetime is by
 * reference count, and the last Release deletes the model.
 */
#include "model/root/korvantamodel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentcs.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/entity/dbtalker.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entity.h"
#include "model/entity/validitypass.h"
#include "model/options/namedoptions.h"
#include "model/options/optionsmanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/contributormanager.h"
#include "model/root/modelclasses.h"
#include "model/scenes/korvantapage.h"
#include "model/scenes/pagelist.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/watermarkmanager.h"
#include "model/text/dimensionstyle.h"
#include "model/text/fontmanager.h"
#include "model/text/textstyle.h"
#include "model/undo/undomanager.h"

#include "foundation/cexception.h"
#include "model/entity/backreferencemanager.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/picturereadscope.h"
#include "model/materials/texture.h"
#include "model/root/modelnotifications.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/viewpage.h"

// The schema number is stored with the class in an archive, and VERSIONABLE_SCHEMA lets the
// reading code see an older number instead of being refused. A change to the stored layout
// therefore needs a higher number and a branch for the old one.
IMPLEMENT_SERIAL(CKorvantaModel, CObject, VERSIONABLE_SCHEMA | 22)

CKorvantaModel* CKorvantaModel::s_pActiveModel = nullptr;
bool CKorvantaModel::s_bSuspendValidityChecks = true;
bool CKorvantaModel::s_bAlwaysFixValidityErrors = false;

// The count starts at 1, so whoever creates the model already holds a reference and gives it up
// with Release. bLoadingComponent marks a model that is only read to obtain a component; it gets
// no undo history and does not restart the entity id counter.
CKorvantaModel::CKorvantaModel(bool bLoadingComponent)
    : m_bDisableEntityChangedNotification(false), m_bLoadingComponent(bLoadingComponent), m_root(nullptr),
      m_pActiveSketchCS(nullptr), m_pBehavior(nullptr), m_pRenderingOptions(nullptr), m_pShadowInfo(nullptr),
      m_pOptionsManager(nullptr), m_pPages(nullptr), m_pUndoManager(nullptr), m_pBrm(nullptr),
      m_pWatermarkManager(nullptr), m_pStyleManager(nullptr), m_pAttributes(nullptr), m_contributors(nullptr),
      m_pFontManager(nullptr), m_pDimStyle(nullptr), m_pTextStyle(nullptr), m_refCount(1),
      m_bUseMipMaps(true), m_customColors{}, m_pThumbnail(nullptr), m_pPreviewThumbnail(nullptr),
      m_bRedefineThumbnailOnSave(true), m_eProductFamily(0), m_newImageReferenceState(0),
      m_pComponentCS(nullptr), m_serializeStatus(kSerializeRead), m_bAutoSaving(false), m_bSerializing(false),
      m_pBackground(nullptr)
{
    // Without the layer's registration the model would have no option sets and could read no file:
    // a program that forgot it stops here, naming the call, instead of writing files short of them.
    if (!AreModelClassesRegistered())
    {
        std::fprintf(stderr, "the model layer is not registered: RegisterModelClasses() was not called\n");
        std::fflush(stderr);
        std::abort();
    }
    // Only an ordinary model gets an undo manager. For a component model m_pUndoManager stays
    // null, which is why its users in this class test it first.
    if (!bLoadingComponent)
    {
        m_pUndoManager = new CUndoManager(this);
        if (g_pActiveUndoManager == nullptr)
            g_pActiveUndoManager = m_pUndoManager;
        m_selectionSet.EnableListeners(false);
    }
    // Runs after the undo manager exists, because Initialize makes this model active and
    // SetActiveModel then publishes that manager. It also creates m_root, which the next step uses
    // without a null test.
    Initialize();
    if (!bLoadingComponent && m_root->GetLayerManager() != nullptr)
        m_root->GetLayerManager()->SetNotify(true);
    // The contributor record counts the committed, undone and redone operations.
    if (m_pUndoManager != nullptr)
        m_pUndoManager->AddListener(m_contributors);
    SetDefaultCamera();
}

CKorvantaModel::~CKorvantaModel()
{
    // Sent while the contents are still whole, so an observer can still read the model. After
    // DeleteContents most of the part pointers are null.
    CNotificationCenter::GetInstance()->PostNotification(notification::kDeleteModel, this);
    if (m_pUndoManager != nullptr)
        m_pUndoManager->GetListeners()->NotifyModelDestroyed(this);
    DeleteContents();
    CPictureReadScope::KeepDroppedPictures(this, {});
    // Has to follow DeleteContents, which switches the active model and then restores the earlier
    // one. If this model was active, that restore makes it active again, and clearing the pointer
    // sooner would leave it set to a deleted object.
    if (s_pActiveModel == this)
        s_pActiveModel = nullptr;
    // The contributor record is a listener of the undo manager, so the link is cut before either
    // is deleted. Both outlive DeleteContents, which still calls the undo manager to drop its
    // operations.
    if (m_pUndoManager != nullptr)
        m_pUndoManager->RemoveListener(m_contributors);
    delete m_pUndoManager;
    delete m_contributors;
    delete m_pThumbnail;
    delete m_pPreviewThumbnail;
}

int CKorvantaModel::GetEntityType() const
{
    return 34;
}

// Creates only the parts whose pointer is null and leaves the others alone, so it can also refill
// a model after DeleteContents. Attributes, the back reference manager and the background image
// are not made here: the first two appear on demand, and the image only when one is set.
void CKorvantaModel::Initialize()
{
    CKorvantaModel* pPrevious = SetActiveModel(this);
    {
        // Building the parts of a model is no undoable step.
        CUndoSuspend suspend(true);
        if (m_root == nullptr)
        {
            // The root comes first and learns its model at once, before the parts that are built
            // with this model as their argument.
            m_root = new CComponent;
            m_root->m_pModel = this;
        }
        if (m_pBehavior == nullptr)
            m_pBehavior = new CComponentBehavior(this);
        if (m_pActiveSketchCS == nullptr)
            m_pActiveSketchCS = new CSketchCS;
        // Zero pixels long: the axes draw nothing until a component is opened.
        if (m_pComponentCS == nullptr)
            m_pComponentCS = new CComponentCS(1.0 / 15.0, 0, false, true, false);
        if (m_pRenderingOptions == nullptr)
        {
            m_pRenderingOptions = new CRenderingOptions;
            m_pRenderingOptions->SetOwner(this);
        }
        if (m_pShadowInfo == nullptr)
        {
            m_pShadowInfo = new CShadowInfo;
            m_pShadowInfo->SetModel(this);
        }
        if (m_pOptionsManager == nullptr)
            m_pOptionsManager = COptionsManager::Create();
        if (m_pPages == nullptr)
            m_pPages = new CPageList(this);
        if (m_pWatermarkManager == nullptr)
            m_pWatermarkManager = new CWatermarkManager(this);
        // After the screen images and the settings: its first styles are made from them.
        if (m_pStyleManager == nullptr)
            m_pStyleManager = new CKvrStyleManager(this);
        if (m_contributors == nullptr)
            m_contributors = new CContributorManager(this);
        if (m_pFontManager == nullptr)
            m_pFontManager = new CFontManager(this);
        if (m_pDimStyle == nullptr)
            m_pDimStyle = new CDimensionStyle(this);
        if (m_pTextStyle == nullptr)
            m_pTextStyle = new CTextStyle(this);
    }
    // The earlier model may be null, and then no model is active once the parts are built.
    SetActiveModel(pPrevious);
}

// Checks the parts in a fixed order and returns the worst result: 0 for no finding, up to 3 for
// fatal. A missing required part returns 3 at once, and 4 means components were left marked as
// under check. With layers giving 1, materials 2 and the rest 0 the result is 2, or 0 when mode is
// 2.
int CKorvantaModel::CheckValidity(int mode, bool bUseResultMap)
{
    // Repairs erase entities only when the whole run is over, so no walk meets a deleted one.
    CValidityPass pass;
    // Emptied before the walk, so that entries found after it come from this run and not from an
    // earlier one that stopped halfway.
    CComponent::ClearComponentsUnderCheck();
    CValidityStatusMap statuses;
    // With the map, the parts share one record of statuses for the whole run. Without it they get
    // null.
    CValidityStatusMap* pStatuses = bUseResultMap ? &statuses : nullptr;
    int status = 0;
    const auto merge = [&status](int result)
    {
        // Keeps the highest result so far: 1, 3, 2 in turn leaves 3. A value outside 1 to 3 does
        // not change the status.
        if (result >= 1 && result <= 3 && result > status)
            status = result;
    };

    // A part the model cannot do without ends the check as fatal.
    CLayerManager* pLayers = m_root != nullptr ? m_root->GetLayerManager() : nullptr;
    if (pLayers == nullptr)
    {
        AppendToMessageLog(21889u);
        return 3;
    }
    merge(pLayers->CheckValidity(mode, pStatuses));
    CMaterialManager* pMaterials = m_root->GetMaterialManager();
    if (pMaterials == nullptr)
    {
        AppendToMessageLog(21890u);
        return 3;
    }
    merge(pMaterials->CheckValidity(mode, pStatuses));
    if (m_pFontManager == nullptr)
    {
        KV_ASSERT(m_pFontManager);
        AppendToMessageLog(21905u);
        return 3;
    }
    merge(m_pFontManager->CheckValidity(mode, pStatuses));
    if (m_pRenderingOptions == nullptr)
    {
        AppendToMessageLog(21892u);
        return 3;
    }
    merge(m_pRenderingOptions->CheckValidity(mode, pStatuses));
    if (m_pShadowInfo == nullptr)
    {
        AppendToMessageLog(21893u);
        return 3;
    }
    merge(m_pShadowInfo->CheckValidity(mode, pStatuses));
    if (m_pActiveSketchCS == nullptr)
    {
        AppendToMessageLog(21894u);
        return 3;
    }
    merge(m_pActiveSketchCS->CheckValidity(mode, pStatuses));
    CDefinitionList* pDefinitions = m_root->GetDefinitions();
    if (pDefinitions == nullptr)
        return 3;
    merge(pDefinitions->CheckValidity(mode, pStatuses));
    merge(m_root->CheckValidity(mode, pStatuses));
    // Both the definitions and the root have been walked by now, so a component still listed here
    // was entered and not left. That ends the check with its own code, before the scenes are
    // looked at and whatever the mode.
    if (!CComponent::GetComponentsUnderCheck().empty())
        return 4;
    CPageList* pPages = GetPages();
    if (pPages == nullptr)
        return 3;
    merge(pPages->CheckValidity(mode, pStatuses));
    // The watermark manager and the background image are optional here: a null pointer is passed
    // over, not reported as fatal.
    if (m_pWatermarkManager != nullptr)
        merge(m_pWatermarkManager->CheckValidity(mode, pStatuses));
    if (m_pBackground != nullptr)
        merge(m_pBackground->CheckValidity(mode, pStatuses));
    // Mode 2 reports only a fatal result; 1 and 2 are folded into 0.
    if (mode == 2)
        return status == 3 ? 3 : 0;
    return status;
}

// Checks only text and dimensions, in mode 1 and without a status map. The walk goes on after a
// failure so that the remaining annotations are visited too. A null component counts as valid.
bool CheckTextAndDimensionValidity(CComponent* pComponent)
{
    if (pComponent == nullptr)
        return true;
    bool bValid = true;
    // A repair may take an element out of the component, so the walk runs over a copy.
    const std::vector<CDrawingElement*> elements = pComponent->GetElements();
    for (CDrawingElement* pElement : elements)
    {
        if (pElement == nullptr)
            continue;
        const int type = pElement->GetEntityType();
        const bool bAnnotation = type == KVR_Text || type == KVR_Dimension || type == KVR_DimensionLinear ||
                                 type == KVR_DimensionRadial;
        if (bAnnotation && pElement->CheckValidity(1, nullptr) != 0)
            bValid = false;
    }
    return bValid;
}

// Joins two checks, annotations and back references, and runs both even when the first fails.
bool CKorvantaModel::CheckReferences()
{
    bool bAnnotations = CheckTextAndDimensionValidity(m_root);
    if (CDefinitionList* pDefinitions = m_root != nullptr ? m_root->GetDefinitions() : nullptr)
    {
        // The call stands to the left of the && on purpose: the other way round, the first failure
        // would short-circuit the check of the definitions after it.
        for (CComponentDefinition* pDefinition : pDefinitions->GetDefinitions())
            bAnnotations = CheckTextAndDimensionValidity(pDefinition) && bAnnotations;
    }
    const bool bReferences = GetBackReferenceManager()->CheckValidity();
    return bAnnotations && bReferences;
}

// Erases the parts in order of dependence and leaves their pointers null; Initialize can build
// them again. The undo manager object, the contributor record and the thumbnails stay, and the
// destructor deletes them. Each part erased here has its member cleared before Erase, so code
// reached from within Erase finds null and not a half-destroyed object.
void CKorvantaModel::DeleteContents()
{
    // Reset advances this count as well, so a value noted earlier no longer matches once the
    // contents have been replaced.
    ++m_contentsGeneration;
    CKorvantaModel* pPrevious = SetActiveModel(this);
    {
        CUndoSuspend suspend(true);
        // Undo operations may still hold entities of this model: they go first.
        if (m_pUndoManager != nullptr)
            m_pUndoManager->Reset();
        // The path refers to instances inside the model, so it is emptied while they still exist,
        // before the root is erased.
        while (m_activeComponentEditingPath.GetDepth() > 0)
            PopEditingPath();
        if (CPageList* pPages = m_pPages)
        {
            m_pPages = nullptr;
            // A model read for a component has no scenes of its own to announce.
            const bool bWasSuppressed = m_bLoadingComponent ? CKorvantaPage::SuppressNotifications(true)
                                                            : CKorvantaPage::AreNotificationsSuppressed();
            pPages->Erase();
            // For an ordinary model this writes back the value just read and changes nothing. For
            // a component model it ends the suppression unless it was already on before.
            CKorvantaPage::SuppressNotifications(bWasSuppressed);
        }
        if (CSketchCS* pAxes = m_pActiveSketchCS)
        {
            m_pActiveSketchCS = nullptr;
            pAxes->Erase();
        }
        if (CComponentCS* pAxes = m_pComponentCS)
        {
            m_pComponentCS = nullptr;
            pAxes->Erase();
        }
        if (CComponentBehavior* pBehavior = m_pBehavior)
        {
            m_pBehavior = nullptr;
            pBehavior->Erase();
        }
        // The styles let go of their fonts first, so the font table is left with what the model uses.
        if (CDimensionStyle* pDimStyle = m_pDimStyle)
        {
            m_pDimStyle = nullptr;
            pDimStyle->SetFont(nullptr, true);
            pDimStyle->Erase();
        }
        if (CTextStyle* pTextStyle = m_pTextStyle)
        {
            m_pTextStyle = nullptr;
            pTextStyle->SetLeaderFont(nullptr, true);
            pTextStyle->SetScreenFont(nullptr, true);
            pTextStyle->Erase();
        }
        if (m_root != nullptr)
        {
            CComponent* pRoot = m_root;
            m_root = nullptr;
            pRoot->Erase();
        }
        if (m_pShadowInfo != nullptr)
        {
            CShadowInfo* pShadowInfo = m_pShadowInfo;
            m_pShadowInfo = nullptr;
            pShadowInfo->Erase();
        }
        // The font table goes after the styles, which have dropped their fonts, and after the root
        // with its contents.
        if (CFontManager* pFonts = m_pFontManager)
        {
            m_pFontManager = nullptr;
            pFonts->Erase();
        }
        if (m_pRenderingOptions != nullptr)
        {
            CRenderingOptions* pOptions = m_pRenderingOptions;
            m_pRenderingOptions = nullptr;
            pOptions->Erase();
        }
        // The manager leaves its styles alone when erased: they go with it here, after the scenes
        // that used them.
        if (CKvrStyleManager* pStyles = m_pStyleManager)
        {
            m_pStyleManager = nullptr;
            pStyles->RemoveAllStyles();
            pStyles->Erase();
        }
        if (m_pWatermarkManager != nullptr)
        {
            CWatermarkManager* pManager = m_pWatermarkManager;
            m_pWatermarkManager = nullptr;
            pManager->Erase();
        }
        delete m_pOptionsManager;
        m_pOptionsManager = nullptr;
        if (CAttributeContainer* pAttributes = m_pAttributes)
        {
            m_pAttributes = nullptr;
            pAttributes->Erase();
        }
        // Goes after the entities have been erased. Initialize does not make a new one;
        // GetBackReferenceManager does on its next call.
        delete m_pBrm;
        m_pBrm = nullptr;
        SetBackgroundImage(nullptr);
    }
    SetActiveModel(pPrevious);
}

// Empties the model but keeps its part objects, so pointers to the options, the page list or the
// root stay valid, unlike after DeleteContents. The order matters: history first, then contents,
// then camera and contributor counts.
void CKorvantaModel::Reset()
{
    ++m_contentsGeneration;
    CKorvantaModel* pPrevious = SetActiveModel(this);
    if (m_pUndoManager != nullptr)
    {
        // Listeners hear of the event before the history is emptied and while the old contents are
        // still there.
        m_pUndoManager->NotifyListeners(kDBModelEvent, this, nullptr);
        m_pUndoManager->Reset();
    }
    // Crediting is off while the contents are cleared, so the clearing is not put down to a
    // contributor. The earlier setting is kept and put back at the end; without a contributor
    // record it is simply false.
    const bool bCredits = m_contributors != nullptr && m_contributors->SetEnabled(false);
    ClearEditingPath();
    // The id counter belongs to the CEntity class and not to one model. Restarting it for a
    // component model would disturb the numbering for other models that are open.
    if (!m_bLoadingComponent)
        CEntity::ResetIdCounter();
    {
        // The undo history was just emptied: nothing of this is a step to undo.
        CUndoSuspend suspend(true);
        if (m_pPages != nullptr)
            m_pPages->RemoveAllPages();
        if (m_pStyleManager != nullptr)
            m_pStyleManager->RemoveAllStyles();
        if (m_pWatermarkManager != nullptr)
            m_pWatermarkManager->Reset();
        if (m_pShadowInfo != nullptr)
            m_pShadowInfo->SetDefaults();
        if (m_pRenderingOptions != nullptr)
            m_pRenderingOptions->SetDefaults();
        if (m_pComponentCS != nullptr)
            m_pComponentCS->Reset();
        if (m_pActiveSketchCS != nullptr)
            m_pActiveSketchCS->Reset();
        if (m_pBehavior != nullptr)
            m_pBehavior->Reset();
        // The styles were removed above and are made anew only now, because they are built from
        // the settings. Made before the shadow, rendering and watermark resets, they would carry
        // over values of the old contents.
        if (m_pStyleManager != nullptr)
            m_pStyleManager->CreateStylesFromSettings();
        if (m_root != nullptr)
            m_root->DeleteContents();
        m_guid = CGuid();
        std::fill(std::begin(m_customColors), std::end(m_customColors), 0u);
        if (m_pAttributes != nullptr)
            m_pAttributes->ReleaseAll();
        SetThumbnail(nullptr);
        SetPreviewThumbnail(nullptr);
        delete m_pBrm;
        m_pBrm = nullptr;
        SetBackgroundImage(nullptr);
    }
    SetDefaultCamera();
    if (m_contributors != nullptr)
    {
        // Done after the clearing, so the record starts from zero, and before crediting is turned
        // back on.
        m_contributors->ClearLastModifiedBy(false);
        m_contributors->ResetModifiedCount();
        m_contributors->SetEnabled(bCredits);
    }
    SetActiveModel(pPrevious);
}

// The model takes ownership: the old picture is deleted, and null just clears it. Setting the
// picture already held has to do nothing, since deleting it first would leave the member pointing
// at freed memory.
void CKorvantaModel::SetThumbnail(CDib* pDib)
{
    if (pDib == m_pThumbnail)
        return;
    delete m_pThumbnail;
    m_pThumbnail = pDib;
}

void CKorvantaModel::SetPreviewThumbnail(CDib* pDib)
{
    if (pDib == m_pPreviewThumbnail)
        return;
    delete m_pPreviewThumbnail;
    m_pPreviewThumbnail = pDib;
}

// The model holds a counted reference here, unlike the thumbnails, which it owns outright, so the
// caller keeps its own reference. Passing the current image with a count of 1 takes it to 2 and
// back to 1; releasing first would reach 0. Null removes the image.
void CKorvantaModel::SetBackgroundImage(CBackgroundImage* pBackground)
{
    // The new one is held first: passing the current image must not let it go.
    if (pBackground != nullptr)
        pBackground->AddReference();
    CBackgroundImage* pOld = m_pBackground;
    m_pBackground = pBackground;
    if (pOld != nullptr)
        pOld->Release();
}

void CKorvantaModel::SetComponentCSTransformation(const tavrel::geometry::CTransformation& transform)
{
    CUndoSuspend suspend(true);
    if (m_pComponentCS != nullptr)
        m_pComponentCS->SetTransformation(transform);
}

// Drops textures, font resources, display lists and caches but keeps the model data they were
// built from. OpenGL objects can only be deleted with their context current, so call this before
// the context goes away.
void CKorvantaModel::ReleaseGLResources()
{
    if (m_root != nullptr)
    {
        if (CMaterialManager* pMaterials = m_root->GetMaterialManager())
            pMaterials->ReleaseGLResources();
        if (CLayerManager* pLayers = m_root->GetLayerManager())
            pLayers->ReleaseLayerTextures();
    }
    if (m_pStyleManager != nullptr)
        m_pStyleManager->ReleaseGLResources();
    if (CFontManager* pFonts = GetFontManager())
        pFonts->ReleaseGLResources();
    // Throwing away cached drawing data is not an edit, so it must leave no undo step.
    CUndoSuspend suspend(true);
    if (m_root != nullptr)
        m_root->ResetDisplayCache();
    if (m_pShadowInfo != nullptr)
        m_pShadowInfo->DeleteDisplayLists();
    if (m_pWatermarkManager != nullptr)
        m_pWatermarkManager->ReleaseGLResources();
    if (m_pBackground != nullptr)
        m_pBackground->ReleaseTexture();
    // A view page may have a background image of its own, separate from the model's, so its
    // texture is released page by page.
    if (m_pPages != nullptr)
        for (int i = 0; i < m_pPages->GetCount(); ++i)
            if (auto* pPage = dynamic_cast<CViewPage*>(m_pPages->GetAt(i));
                pPage != nullptr && pPage->GetBackgroundImage())
                pPage->GetBackgroundImage()->ReleaseTexture();
}

unsigned CKorvantaModel::Release()
{
    if (m_refCount == 0)
    {
        std::printf("CKorvantaModel::Release called with reference count == 0\n");
        return 0;
    }
    // Copied to a local because m_refCount no longer exists after the delete, while the return
    // value is still needed.
    const unsigned nCount = --m_refCount;
    if (nCount == 0)
    {
        // Undo stays suspended through the whole destructor, including the steps outside the scope
        // that DeleteContents suspends for itself.
        CUndoSuspend suspend(true);
        delete this;
    }
    return nCount;
}

// Returns the earlier model so that a caller can switch for a while and then restore it, as
// Initialize, Reset and DeleteContents do. Every return path of such a caller has to restore it.
CKorvantaModel* CKorvantaModel::SetActiveModel(CKorvantaModel* pModel)
{
    CKorvantaModel* pPrevious = s_pActiveModel;
    s_pActiveModel = pModel;
    // The global undo manager follows the active model only if that model has one. Activating null
    // or a component model leaves the global pointer as it was.
    if (pModel != nullptr && pModel->m_pUndoManager != nullptr)
        g_pActiveUndoManager = pModel->m_pUndoManager;
    return pPrevious;
}

// Beyond SetActiveModel this also makes the model's option providers current, which the short
// switches elsewhere in the class do not do.
void CKorvantaModel::Activate()
{
    SetActiveModel(this);
    if (m_pOptionsManager != nullptr)
        m_pOptionsManager->MakeProvidersCurrent();
}

// Shared by the constructor and Reset, so a new model and an emptied one start with the same view.
// The field of view, 2D and aspect settings are written too, since after a Reset they could still
// hold values from the old contents.
void CKorvantaModel::SetDefaultCamera()
{
    using tavrel::geometry::CPoint3d;
    m_camera.Set(CPoint3d(0, 0, 500), CPoint3d(0, 0, 0), tavrel::geometry::CUnitVector3d(0, 1, 0), 1.0,
                 1000.0, true, 30.0, 133.0);
    m_camera.SetFixedFOV(false);
    m_camera.Set2d(false, 1.0, 0, 0);
    m_camera.SetAspectRatio(0.0);
}

// The assertion only reports: a null pointer is still returned, for instance after DeleteContents,
// so callers that can run then have to test it, as CheckValidity does.
CPageList* CKorvantaModel::GetPages() const
{
    if (m_pPages == nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "m_pPages");
    return m_pPages;
}

void CKorvantaModel::SetRenderingOptions(const CRenderingOptions& options)
{
    if (m_pRenderingOptions != nullptr)
        *m_pRenderingOptions = options;
}

// Copies through CopyShadowSettings, whereas SetShadowInfoAndLocation assigns the whole object.
// Both drop the display lists, which belong to the old settings, and notify last so that listeners
// read the new values.
void CKorvantaModel::SetShadowInfo(const CShadowInfo& shadowInfo)
{
    if (m_pShadowInfo == nullptr)
        return;
    m_pShadowInfo->DeleteDisplayLists();
    m_pShadowInfo->CopyShadowSettings(shadowInfo);
    CShadowInfo::PostNotification(kShadowAllChanged, m_pShadowInfo);
}

void CKorvantaModel::SetShadowInfoAndLocation(const CShadowInfo& shadowInfo)
{
    if (m_pShadowInfo == nullptr)
        return;
    m_pShadowInfo->DeleteDisplayLists();
    *m_pShadowInfo = shadowInfo;
    CShadowInfo::PostNotification(kShadowAllChanged, m_pShadowInfo);
}

void CKorvantaModel::SetUseMipMaps(bool bUse)
{
    // Setting the same value again sends no notification, which spares observers needless work.
    if (bUse == m_bUseMipMaps)
        return;
    m_bUseMipMaps = bUse;
    CNotificationCenter::GetInstance()->PostNotification(notification::kModelMipmapChanged, this);
}

CFontManager* CKorvantaModel::GetFontManager() const
{
    KV_ASSERT(m_pFontManager);
    return m_pFontManager;
}

CDimensionStyle* CKorvantaModel::GetDimensionStyle() const
{
    KV_ASSERT(m_pDimStyle);
    return m_pDimStyle;
}

CTextStyle* CKorvantaModel::GetTextStyle() const
{
    KV_ASSERT(m_pTextStyle);
    return m_pTextStyle;
}

void CKorvantaModel::EnsureTextStyleFont()
{
    CUndoSuspend suspend(true);
    if (m_pTextStyle != nullptr)
        m_pTextStyle->EnsureFont();
}

// Creates the manager on first use, so the result is not null even right after Reset or
// DeleteContents has dropped the old one.
CBackReferenceManager* CKorvantaModel::GetBackReferenceManager()
{
    if (m_pBrm == nullptr)
        m_pBrm = new CBackReferenceManager;
    return m_pBrm;
}

// Returns null for an empty path or a file that cannot be loaded. With bShare the result may be a
// picture that already existed, so the caller cannot take it for a fresh one of its own.
CDib* CKorvantaModel::LoadDib(const CString& path, bool bShare)
{
    if (path.IsEmpty())
        return nullptr;
    auto* pDib = new CDib;
    if (!pDib->LoadFromFile(path))
    {
        delete pDib;
        return nullptr;
    }
    if (bShare)
    {
        CDib* pShared = FindSharedDib(pDib);
        // The search may find nothing or return the new picture itself. Only a different one
        // replaces it; deleting in the equal case would hand back freed memory.
        if (pShared != nullptr && pShared != pDib)
        {
            delete pDib;
            return pShared;
        }
    }
    return pDib;
}

void CKorvantaModel::CopySketchCS(const CSketchCS& axes)
{
    if (m_pActiveSketchCS != nullptr)
        m_pActiveSketchCS->CopyFrom(axes);
}

// ---- the component editing path

void CKorvantaModel::PushEditingPath(CComponentInstance* pInstance)
{
    m_activeComponentEditingPath.Push(pInstance);
}

void CKorvantaModel::PopEditingPath()
{
    KV_ASSERT(m_activeComponentEditingPath.GetDepth() > 0);
    m_activeComponentEditingPath.Pop();
}

void CKorvantaModel::ClearEditingPath()
{
    while (m_activeComponentEditingPath.GetDepth() > 0)
        PopEditingPath();
}

bool CKorvantaModel::IsActiveEditingPath(const CInstancePath& path) const
{
    // Comparing addresses first settles the common case, the model's own path, without comparing
    // the instances.
    return &path == &m_activeComponentEditingPath || path == m_activeComponentEditingPath;
}

CComponentInstance* CKorvantaModel::GetActiveComponentInstance() const
{
    const int depth = m_activeComponentEditingPath.GetDepth();
    // The innermost instance is the last entry: at depth 3 it has index 2. An empty path gives
    // null.
    return depth > 0 ? m_activeComponentEditingPath.GetInstance(depth - 1) : nullptr;
}

// The component that edits go into: the definition of the innermost open instance, or the root
// when nothing is open or that instance has no definition. It can still be null once
// DeleteContents has cleared the root.
CComponent* CKorvantaModel::GetActiveComponent() const
{
    CComponentInstance* pInstance = GetActiveComponentInstance();
    if (pInstance != nullptr && pInstance->GetDefinition() != nullptr)
        return pInstance->GetDefinition();
    return m_root;
}

// Looks at every open level, not just the innermost. With an instance of A open and one of B open
// inside it, both A and B count as being edited, though only B is the active component.
bool CKorvantaModel::IsDefinitionBeingEdited(CComponentDefinition* pDefinition) const
{
    for (int depth = m_activeComponentEditingPath.GetDepth() - 1; depth >= 0; --depth)
    {
        CComponentInstance* pInstance = m_activeComponentEditingPath.GetInstance(depth);
        if (pInstance == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "pInst");
            continue;
        }
        if (pInstance->GetDefinition() == pDefinition)
            return true;
    }
    return false;
}

const tavrel::geometry::CTransformation& CKorvantaModel::GetActiveComponentTransform() const
{
    // Static because the method returns a reference, which has to outlive the call.
    static const tavrel::geometry::CTransformation identity;
    CComponent* pActive = GetActiveComponent();
    return pActive != nullptr ? pActive->GetEditTransform() : identity;
}

// A null result without an active component means the entity was not touched and stays with the
// caller.
CEntity* CKorvantaModel::AddToActiveComponent(CEntity* pEntity)
{
    CComponent* pActive = GetActiveComponent();
    return pActive != nullptr ? pActive->AddEntity(pEntity) : nullptr;
}

void CKorvantaModel::AddEntitiesToActiveComponent(std::vector<CEntity*>& entities)
{
    if (CComponent* pActive = GetActiveComponent())
        pActive->AddEntities(entities);
}

bool CKorvantaModel::RemoveFromActiveComponent(CEntity* pEntity)
{
    CComponent* pActive = GetActiveComponent();
    return pActive != nullptr && pActive->RemoveEntity(pEntity);
}

// ---- active section planes

CSectionPlane* CKorvantaModel::GetActiveSectionPlane() const
{
    CComponent* pActive = GetActiveComponent();
    return pActive != nullptr ? pActive->GetActiveSectionPlane() : nullptr;
}

// Both the plane being replaced and the new one lose their stored slice, so neither shows a cut
// from before the switch. Null leaves the component without an active plane.
void CKorvantaModel::SetActiveSectionPlane(CSectionPlane* pPlane)
{
    CComponent* pActive = GetActiveComponent();
    if (pActive == nullptr)
        return;
    if (CSectionPlane* pOld = pActive->GetActiveSectionPlane())
        pOld->InvalidateSlice();
    if (pPlane != nullptr)
        pPlane->InvalidateSlice();
    pActive->SetActiveSectionPlane(pPlane);
    if (pPlane != nullptr && pPlane->GetParent() != pActive)
        AfxAssertFailedLine(__FILE__, __LINE__,
                            "!pNewPlane || pNewPlane->GetParent() == GetActiveComponent()");
}

// Each component can have its own active plane, so the result lists the root's first and then
// those of the definitions. A definition not used under the root is skipped, because its plane
// cuts nothing in the model.
std::vector<CSectionPlane*> CKorvantaModel::GetActiveSectionPlanes() const
{
    std::vector<CSectionPlane*> planes;
    if (m_root == nullptr)
        return planes;
    if (CSectionPlane* pPlane = m_root->GetActiveSectionPlane())
        planes.push_back(pPlane);
    const CDefinitionList* pList = m_root->GetDefinitions();
    if (pList == nullptr)
        return planes;
    for (CComponentDefinition* pDefinition : pList->GetDefinitions())
    {
        if (pDefinition == nullptr)
            continue;
        CSectionPlane* pPlane = pDefinition->GetActiveSectionPlane();
        if (pPlane != nullptr && pDefinition->IsUsedIn(m_root, true))
            planes.push_back(pPlane);
    }
    return planes;
}

// Takes a list such as GetActiveSectionPlanes returns: current planes are turned off first, then
// the given ones are set on their parents. An empty list just turns them off. If two planes share
// a parent, the later one wins.
void CKorvantaModel::SetActiveSectionPlanes(const std::vector<CSectionPlane*>& planes)
{
    const auto parentOf = [](CSectionPlane* pPlane) -> CComponent*
    {
        auto* pParent = dynamic_cast<CComponent*>(pPlane->GetParent());
        if (pParent == nullptr)
            KV_ASSERT(0);
        return pParent;
    };
    for (CSectionPlane* pPlane : GetActiveSectionPlanes())
        if (CComponent* pParent = parentOf(pPlane))
            pParent->SetActiveSectionPlane(nullptr);
    for (CSectionPlane* pPlane : planes)
        if (pPlane != nullptr)
            if (CComponent* pParent = parentOf(pPlane))
                pParent->SetActiveSectionPlane(pPlane);
}

// Gathers the active planes of the components around the one being edited, from the outside in.
// With path I1, I2, depth 0 gives the root and depth 1 the definition of I1; the definition of I2
// is the active component and is added only with bIncludeActive. The list is empty when the
// display of cuts is off.
std::vector<CSectionPlane*> CKorvantaModel::CollectPushedSectionPlanes(bool bIncludeActive) const
{
    std::vector<CSectionPlane*> planes;
    if (m_pRenderingOptions == nullptr ||
        (m_pRenderingOptions->GetSectionDisplayFlags() & kSectionDisplayCuts) == 0)
        return planes;
    for (int depth = 0; depth < m_activeComponentEditingPath.GetDepth(); ++depth)
    {
        CComponent* pParent = m_root;
        if (depth > 0)
        {
            CComponentInstance* pOuter = m_activeComponentEditingPath.GetInstance(depth - 1);
            pParent = pOuter != nullptr ? pOuter->GetDefinition() : nullptr;
        }
        if (pParent == nullptr)
            continue;
        if (CSectionPlane* pPlane = pParent->GetActiveSectionPlane())
            planes.push_back(pPlane);
    }
    if (bIncludeActive)
        if (CSectionPlane* pPlane = GetActiveSectionPlane())
            planes.push_back(pPlane);
    return planes;
}

// ---- model properties and contributors

CAttributeNamed* CKorvantaModel::FindModelProperties() const
{
    // Only looks, creating neither the container nor the dictionary, so it can stay const.
    // GetModelProperties is the call that makes them.
    if (m_pAttributes == nullptr)
        return nullptr;
    return dynamic_cast<CAttributeNamed*>(
        m_pAttributes->FindAttribute(KVR_AttributeNamed, CString(u"ModelProperties")));
}

CAttributeNamed* CKorvantaModel::GetModelProperties()
{
    // Creating the dictionary on first access must not show up as an undo step, since the caller
    // may only want to read.
    CUndoSuspend suspend(true);
    if (m_pAttributes == nullptr)
        m_pAttributes = new CAttributeContainer;
    CAttributeNamed* pProperties = FindModelProperties();
    if (pProperties == nullptr)
    {
        pProperties = new CAttributeNamed(u"ModelProperties");
        m_pAttributes->AddAttribute(pProperties);
    }
    return pProperties;
}

CAttributeNamed* CKorvantaModel::GetGeoReferenceDictionary() const
{
    // The geographic data hangs on the root component's attributes, not on the model's own
    // m_pAttributes.
    if (m_root == nullptr || m_root->GetAttributeContainer() == nullptr)
        return nullptr;
    return m_root->GetAttributeContainer()->FindGeoReference();
}

bool CKorvantaModel::UsesGeoReferencing() const
{
    CAttributeNamed* pGeoReference = GetGeoReferenceDictionary();
    bool bUses = false;
    // True only if the dictionary exists, the value reads as a boolean and that boolean is true. A
    // missing or unreadable value counts as false.
    return pGeoReference != nullptr &&
           pGeoReference->GetValue(CString(u"UsesGeoReferencing")).GetBool(bUses) && bUses;
}

bool CKorvantaModel::IsLocationManual() const
{
    CAttributeNamed* pGeoReference = GetGeoReferenceDictionary();
    // A model without the dictionary has no recorded source, so its location counts as manual.
    if (pGeoReference == nullptr)
        return true;
    CString source;
    pGeoReference->GetValue(CString(u"LocationSource")).GetString(source);
    return source.CompareNoCase(u"Manual") == 0;
}

// Fills gaps in an existing dictionary and does not create one. Values already present are kept: a
// stored UsesGeoReferencing of false stays false, while a missing one becomes true.
void CKorvantaModel::CompleteGeoReference()
{
    CAttributeNamed* pGeoReference = GetGeoReferenceDictionary();
    if (pGeoReference == nullptr)
        return;
    CUndoSuspend suspend(true);
    auto fill = [pGeoReference](const char16_t* pszKey, const tavrel::utils::CTypedValue& value)
    {
        const CString key(pszKey);
        if (pGeoReference->GetValue(key).GetType() == tavrel::utils::kVtEmpty)
            pGeoReference->SetValue(key, value);
    };
    fill(u"UsesGeoReferencing", tavrel::utils::CTypedValue(true));
    fill(u"LocationSource", tavrel::utils::CTypedValue(u"Orvinia"));
    // The coordinates come from the shadow settings, so both places agree; the default constants
    // serve only when there are no shadow settings.
    fill(u"Longitude",
         tavrel::utils::CTypedValue(GetShadowInfo() != nullptr ? GetShadowInfo()->GetLongitude()
                                                               : CShadowInfo::kDefaultLongitude));
    fill(u"Latitude", tavrel::utils::CTypedValue(GetShadowInfo() != nullptr ? GetShadowInfo()->GetLatitude()
                                                                            : CShadowInfo::kDefaultLatitude));
}

bool CKorvantaModel::AddModelContributor(const CString& userId, const CString& nickname)
{
    if (m_contributors == nullptr)
    {
        KV_ASSERT(m_contributors != NULL);
        return false;
    }
    return m_contributors->AddModelContributor(userId, nickname);
}

bool CKorvantaModel::AddComponentContributor(const CString& userId, const CString& nickname,
                                             CComponent* pComponent)
{
    if (m_contributors == nullptr)
    {
        KV_ASSERT(m_contributors != NULL);
        return false;
    }
    // Credit is given only to a component of this model; null or a component of another model is
    // refused before it reaches the record.
    if (pComponent == nullptr || pComponent->GetModel() != this)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "component->GetModel() == this");
        return false;
    }
    return m_contributors->AddComponentContributor(userId, nickname, pComponent);
}

// Null if there is no options manager, no provider under that name, or one of a different class.
CNamedOptions* CKorvantaModel::GetNamedOptions() const
{
    if (m_pOptionsManager == nullptr)
        return nullptr;
    return dynamic_cast<CNamedOptions*>(m_pOptionsManager->GetProviderByName(CNamedOptions::kName));
}
