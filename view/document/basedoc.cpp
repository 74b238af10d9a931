/*
 * Keeps one document's derived data in step with its model by reacting to callbacks. The
 * constructor subscribes the document to the undo manager and to notifications, and the destructor
 * takes that back while the members still exist. A transaction runs through OnTransactionBegin,
 * which drops cached normals and opens a selection batch, and OnTransactionEnd, which works out
 * the touched components, invalidates what was computed from them, tidies the definitions and
 * closes the batch. Erase and removal callbacks take entities out of the selection. A list shared
 * by all documents lets FindDocumentForModel get from a model back to its document.
 */
#include "view/document/basedoc.h"

#include <algorithm>
#include <cstring>

#include "foundation/cexception.h"
#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/entity/drawingelement.h"
#include "model/entity/selectionset.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/activeview.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "view/viewnotifications.h"
#include "viewapi/isketchview.h"

namespace
{

// Operations that leave the edited component's smoothing alone (they touch no geometry).
constexpr UINT kKeepNormalsOperationA = 20536;
constexpr UINT kKeepNormalsOperationB = 20538;
constexpr UINT kColorByLayerToolId = 21255;

// Codes carried by RenderingOptionsChange. OnNotify compares them for equality, so they are not
// combined as bits, unlike the section flags below.
constexpr int kRenderModeChanged = 1;
constexpr int kEdgeDisplayChanged = 4;
constexpr int kColorByLayerChanged = 16;

// Bits of the section display flags: 3 means planes and cuts both show, 2 means cuts alone.
constexpr int kSectionPlanesShown = 1;
constexpr int kSectionCutsShown = 2;

const char* const kObservedNames[] = {notification::kRenderingOptionsChange, notification::kShadow,
                                      notification::kModelMipmapChanged};

// A local static is built at first use, so the list does not depend on the order in which source
// files initialise their globals.
std::vector<CBaseDoc*>& Documents()
{
    static std::vector<CBaseDoc*> s_documents;
    return s_documents;
}

// Asked at both ends of a transaction with the operation's id, so begin and end agree on whether
// the normals stay.
bool KeepsNormals(UINT nIDName)
{
    return nIDName == kKeepNormalsOperationA || nIDName == kKeepNormalsOperationB;
}

// Empties the calculator but leaves it attached to the component; a null component or one without
// a calculator is passed over.
void ClearNormals(CComponent* pComponent)
{
    if (pComponent == nullptr)
        return;
    if (CVertexNormalCalculator* pNormals = pComponent->GetVertexNormals())
        pNormals->Clear();
}

void DropShadowCaches(CShadowInfo* pShadowInfo)
{
    if (pShadowInfo == nullptr)
        return;
    pShadowInfo->DeleteModelDisplayList();
    pShadowInfo->DeleteShadowDisplayList();
    pShadowInfo->GetEdgeSegments().clear();
    pShadowInfo->ForgetKeptShadows();
}

// Makes one call on the component it is given and does not walk any children itself.
void ResetCacheRecursive(CComponent* pComponent)
{
    if (pComponent != nullptr)
        pComponent->ResetDisplayCache();
}

} // namespace

CBaseDoc::CBaseDoc()
{
    // The tool manager gets its model before it is registered as a listener, so no callback
    // reaches it without one.
    m_toolManager.SetModel(&m_model);
    if (CUndoManager* pUndo = m_model.GetUndoManager())
    {
        pUndo->AddListener(&m_toolManager);
        pUndo->AddListener(this);
    }
    m_model.GetSelectionSet().AddListener(&m_toolManager);
    for (const char* name : kObservedNames)
        CNotificationCenter::GetInstance()->AddObserver(name, this);
    // Listed last, so FindDocumentForModel cannot return a document whose wiring is still
    // incomplete.
    Documents().push_back(this);
}

CBaseDoc::~CBaseDoc()
{
    // Leaves the list first, so a lookup made during the teardown below no longer finds this
    // document.
    std::vector<CBaseDoc*>& documents = Documents();
    documents.erase(std::remove(documents.begin(), documents.end(), this), documents.end());
    // The class has two bases; the cast picks the IObserver part, which is the one the
    // notification centre deals with.
    CNotificationCenter::GetInstance()->RemoveObserver(static_cast<IObserver*>(this));
    if (CUndoManager* pUndo = m_model.GetUndoManager())
    {
        pUndo->RemoveListener(this);
        pUndo->RemoveListener(&m_toolManager);
    }
    m_model.GetSelectionSet().RemoveListener(&m_toolManager);
    // Runs after the listeners are detached but while the model still exists, since members are
    // destroyed only after this body.
    m_toolManager.Clear();
}

const std::vector<CBaseDoc*>& CBaseDoc::GetDocuments()
{
    return Documents();
}

CUndoManager* CBaseDoc::GetUndoManager() const
{
    return m_model.GetUndoManager();
}

bool CBaseDoc::IsEmpty() const
{
    CComponent* pRoot = m_model.GetRootComponent();
    return pRoot == nullptr || pRoot->IsEmpty();
}

void CBaseDoc::Activate()
{
    m_model.Activate();
    CToolManager::SetCurrent(&m_toolManager);
}

void CBaseDoc::OnNotify(const char* name, void* data)
{
    // Names are compared by content, not by address, so a null name has to be turned away before
    // strcmp.
    if (name == nullptr)
        return;
    if (std::strcmp(name, notification::kRenderingOptionsChange) == 0)
    {
        if (data != nullptr)
        {
            const int code = static_cast<const RenderingOptionsChange*>(data)->code;
            if (code == kRenderModeChanged || code == kEdgeDisplayChanged)
                InvalidateSectionSlices();
            else if (code == kColorByLayerChanged)
            {
                CRenderingOptions* pOptions = m_model.GetRenderingOptions();
                // The tool is popped only if colouring by layer has just been left on and the
                // matching tool is the active one.
                if (pOptions != nullptr && pOptions->GetDisplayColorByLayer() &&
                    CToolManager::GetActiveToolId(CToolManager::GetCurrent()) == kColorByLayerToolId)
                    m_toolManager.PopTool();
            }
        }
        // Done for every rendering options change, whatever its code and even when no data came
        // with it.
        DropShadowCaches(m_model.GetShadowInfo());
    }
    else if (std::strcmp(name, notification::kModelMipmapChanged) == 0)
    {
        m_model.ReleaseGLResources();
        InvalidateActiveView();
    }
}

void CBaseDoc::DeleteContents()
{
    // Goes from users to used: tools may work on the selection, and the selection points at
    // entities that the reset takes away.
    m_toolManager.PopAllTools(true, nullptr);
    m_model.GetSelectionSet().Clear(false);
    m_model.Reset();
}

void CBaseDoc::InvalidateSectionSlices()
{
    for (CSectionPlane* pPlane : m_model.GetActiveSectionPlanes())
        if (pPlane != nullptr)
            pPlane->InvalidateSlice();
}

void CBaseDoc::ToggleSectionPlanes()
{
    CRenderingOptions* pOptions = m_model.GetRenderingOptions();
    if (pOptions == nullptr)
        return;
    pOptions->ToggleSectionDisplayFlags(kSectionPlanesShown);
    // Tests the state after the toggle. Flags 3 become 2, so the planes are now hidden and must
    // not stay selected; flags 2 become 3 and the selection is left alone.
    if ((pOptions->GetSectionDisplayFlags() & kSectionPlanesShown) == 0)
    {
        CSelectionSet& selection = m_model.GetSelectionSet();
        std::vector<CEntity*> selected;
        // Works on a copied list, because Remove changes the selection while the loop runs.
        // Listeners are off meanwhile and must be enabled again afterwards.
        selection.GetEntities(selected);
        selection.DisableListeners();
        for (CEntity* pEntity : selected)
            if (dynamic_cast<CSectionPlane*>(pEntity) != nullptr)
                selection.Remove(pEntity, true);
        selection.EnableListeners(true);
    }
    UpdateViews();
}

void CBaseDoc::ToggleSectionCuts()
{
    CRenderingOptions* pOptions = m_model.GetRenderingOptions();
    if (pOptions == nullptr)
        return;
    pOptions->ToggleSectionDisplayFlags(kSectionCutsShown);
    // Slices are invalidated only when cuts come on, for example from 1 to 3; going from 3 to 1
    // leaves them as they are.
    if ((pOptions->GetSectionDisplayFlags() & kSectionCutsShown) != 0)
        InvalidateSectionSlices();
    UpdateViews();
}

void CBaseDoc::OnEntityErased(CEntity* pEntity)
{
    // The cast also yields null for a null entity, so that case falls through without effect.
    if (dynamic_cast<CDrawingElement*>(pEntity) != nullptr)
        m_model.GetSelectionSet().Remove(pEntity, true);
}

void CBaseDoc::OnEntityRemovedFrom(CEntity* pEntity, IEntityContainer* pContainer)
{
    CDrawingElement* pElement = dynamic_cast<CDrawingElement*>(pEntity);
    // Components record their contents through a container of their own.
    if (pElement == nullptr || CComponent::FromContainer(pContainer) == nullptr)
        return;
    // Happens for replayed removals too, unlike the release of attachments below, so undo and redo
    // cannot leave a removed element selected.
    m_model.GetSelectionSet().Remove(pElement, true);
    // Only a removal being recorded lets go of attachments: the release is recorded with it, so undo
    // brings it back; an undo or redo replaying a removal restores the recorded state itself.
    if (g_bUndoRecording && !CComponentInstance::IsMovingContents())
        pElement->OnRemovedFromComponent();
}

// Opening and closing are treated alike: the flag is ignored and the selection is emptied either
// way.
void CBaseDoc::OnUndoRecordEvent(CKorvantaModel*, CComponentInstance*, bool)
{
    m_model.GetSelectionSet().Clear(true);
    UpdateViews();
}

void CBaseDoc::OnTransactionBegin(int kind, UINT nIDName)
{
    if (!KeepsNormals(nIDName))
        ClearNormals(m_model.GetActiveComponent());
    m_model.GetSelectionSet().BeginTransaction();
}

// Bits in flags: 1 invalidates bounds, 2 redraws, 4 skips the edited mark and new GUIDs, 8 keeps
// empty definitions, 16 keeps unused definitions and image materials, 32 resets the root's display
// cache, 64 invalidates thumbnails, 128 posts the loaded-components notification. With kind 0 and
// flags 18 (2 + 16), empty definitions are erased, nothing unused is purged, definitions are
// marked edited and the views redraw.
void CBaseDoc::OnTransactionEnd(int kind, UINT nIDName, UINT flags)
{
    CEntitySet affected;
    CUndoOperation* pOperation =
        g_pActiveUndoManager != nullptr ? g_pActiveUndoManager->GetCurrentOperation() : nullptr;
    KV_ASSERT(pOperation);
    // Without an operation both sets stay empty, so the component work is skipped while slices,
    // selection and shadows are still brought up to date.
    if (pOperation != nullptr)
        pOperation->GetAffectedComponents(affected);
    // Parents are added to a copy because the loop walks the first set. If A changes and B
    // contains it, affected is {A} and widened is {A, B}: A alone loses its display cache and
    // normals, while both lose their perimeter finder.
    CEntitySet widened = affected;
    for (CEntity* pEntity : affected)
        if (CComponentDefinition* pDefinition = dynamic_cast<CComponentDefinition*>(pEntity))
            pDefinition->GetParentComponents(widened, true);

    if (!widened.empty())
    {
        if (flags & 64)
            for (CEntity* pEntity : widened)
                if (CComponentDefinition* pDefinition = dynamic_cast<CComponentDefinition*>(pEntity))
                    pDefinition->InvalidateThumbnail();
        for (CEntity* pEntity : affected)
            if (CComponent* pComponent = dynamic_cast<CComponent*>(pEntity))
            {
                pComponent->ResetDisplayCache();
                ClearNormals(pComponent);
            }
        for (CEntity* pEntity : widened)
            if (CComponentDefinition* pDefinition = dynamic_cast<CComponentDefinition*>(pEntity))
                pDefinition->ClearPerimeterFinder();
        // Any kind other than 0 invalidates bounds even without bit 1.
        if ((flags & 1) || kind != 0)
            for (CEntity* pEntity : widened)
                if (CComponent* pComponent = dynamic_cast<CComponent*>(pEntity))
                    pComponent->InvalidateBounds();
    }

    CComponent* pRoot = m_model.GetRootComponent();
    if (kind == 0 && !widened.empty() && pRoot != nullptr)
    {
        CDefinitionList* pDefinitions = pRoot->GetDefinitions();
        if (!(flags & 8) && pDefinitions != nullptr)
            pDefinitions->EraseEmptyDefinitions(m_model.GetEditingPath());
        if (!(flags & 16))
        {
            // Definitions go before materials, so image materials used only by a purged definition
            // can go in the same pass.
            if (pDefinitions != nullptr)
                pDefinitions->PurgeUnused(true);
            if (CMaterialManager* pMaterials = pRoot->GetMaterialManager())
                pMaterials->PurgeUnusedImageMaterials();
        }
        if (!(flags & 4))
            for (CEntity* pEntity : widened)
                if (CComponentDefinition* pDefinition = dynamic_cast<CComponentDefinition*>(pEntity))
                {
                    pDefinition->SetEdited(true);
                    pDefinition->GenerateGuid();
                }
    }

    InvalidateSectionSlices();
    if (flags & 32)
        ResetCacheRecursive(pRoot);
    if (!KeepsNormals(nIDName))
    {
        // Cleared again although the begin callback did so, since normals may have been computed,
        // or another component made active, in between.
        CComponent* pActive = m_model.GetActiveComponent();
        KV_ASSERT(pActive);
        ClearNormals(pActive);
    }
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (kind == 1)
        selection.SetSelectedFlags(true);
    if (flags & 2)
        UpdateViews();
    if (flags & 128)
        CNotificationCenter::GetInstance()->PostNotification(notification::kLoadedComponentsChanged,
                                                             &m_model);
    if (kind != 1 && kind != 4)
        CNotificationCenter::GetInstance()->PostNotification(notification::kLoadedComponentsChanged,
                                                             &m_model);
    // Closes the batch opened in OnTransactionBegin, after the selection flags and component
    // caches have been updated.
    selection.EndTransaction();
    DropShadowCaches(m_model.GetShadowInfo());
}

CBaseDoc* FindDocumentForModel(CKorvantaModel* pModel)
{
    if (pModel == nullptr)
        pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr)
        return nullptr;
    // Matches by address, so an equal but separate model is not found.
    for (CBaseDoc* pDocument : Documents())
        if (pDocument->GetModel() == pModel)
            return pDocument;
    return nullptr;
}

void InvalidateActiveView()
{
    if (ISketchView* pView = GetActiveView())
        pView->Invalidate(false);
}
