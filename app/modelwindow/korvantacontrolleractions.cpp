// The model window's own actions: view, camera, display, scenes, and the validation of its menu items.
#include "app/modelwindow/korvantacontroller.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/actions/applicationselectors.h"
#include "app/common/paneledit.h"
#include "app/documents/documentglue.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/documents/orvinia.h"
#include "app/inspectors/shadowcontroller.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelinfo/tourguidesettingscontroller.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/layercombobox.h"
#include "app/modelwindow/pagetabcontroller.h"
#include "foundation/notificationcenter.h"
#include "foundation/strres.h"
#include "foundation/supportfolders.h"
#include "model/components/component.h"
#include "model/components/componentinstance.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/selectioncommands.h"
#include "model/entity/selectionset.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewdefinition.h"
#include "model/scenes/viewpage.h"
#include "model/topology/edge.h"
#include "model/undo/undomanager.h"
#include "platform/application/sound.h"
#include "platform/menus/menu.h"
#include "platform/views/platformselectors.h"
#include "tools/camera/cameratools.h"
#include "tools/camera/camerawalktool.h"
#include "tools/camera/positioncameratool.h"
#include "view/document/shellservices.h"
#include "view/toolmanager.h"

namespace
{

using Controller = KorvantaController;
using BoolGetter = bool (CRenderingOptions::*)() const;
using BoolSetter = void (CRenderingOptions::*)(bool);

// Command ids of the camera tools.
constexpr UINT kOrbitId = 10508;
constexpr UINT kZoomId = 10509;
// This id and the field-of-view id below also stand as literal tags in validateMenuItem, which
// enables the two items only for a perspective camera. An item whose tag equals a tool's id is
// also checked while that tool is active, so an id and its menu tag have to change together.
constexpr UINT kWalkId = 10520;
constexpr UINT kDollyId = 10523;
constexpr UINT kTurnId = 10525;
constexpr UINT kZoomWindowId = 10526;
constexpr UINT kFieldOfViewId = 21494;
constexpr UINT kPositionCameraId = 21169;

// Undo names of the terrain switch and of a change of the current layer.
constexpr UINT kTerrainOperationId = 20037;
constexpr UINT kChangeLayerOperationId = 20150;
// Commit flags of both.
constexpr UINT kCommitFlags = 3;

// Titles of the soften and smooth item, and the suffix of a missing drawing application.
constexpr UINT kUnsoftenTitleId = 21385;
constexpr UINT kSoftenTitleId = 21402;
constexpr UINT kFolivoMissingSuffixId = 58100;
constexpr UINT kFolivoTitleId = 58101;

// Properties a scene stores when there is no selected scene to copy them from.
constexpr int kAllPageProperties = 0xFFF;

// Cancelling from the menu, not from the Escape key.
constexpr int kCancelFromMenu = 1;

// A nil sender counts as off.
bool SenderState(const platform::MenuItem* pSender)
{
    // The state is taken as it stands, not inverted, so the setters copy what the item shows.
    return pSender != nullptr && pSender->state() == platform::kOnState;
}

// A missing view yields missing options, so callers test only the options: when those are there,
// the view is there too, and calling Invalidate on it needs no test of its own.
CRenderingOptions* OptionsOf(CMacKorvantaView* pView)
{
    return pView != nullptr ? pView->GetRenderingOptions() : nullptr;
}

// Sets one switch of the view's options: the inverse of its value, or the given one; then redraws.
void SetViewOption(Controller& controller, BoolGetter get, BoolSetter set, std::optional<bool> value)
{
    CMacKorvantaView* pView = controller.GetMacView();
    CRenderingOptions* pOptions = OptionsOf(pView);
    // This one test covers both a window without a model view and a view without options. Past it,
    // value_or picks the new value: with no value given and the switch on, the setter gets false;
    // with true given it gets true, even if the switch was on already, and the view is redrawn all
    // the same.
    if (pOptions == nullptr)
        return;
    (pOptions->*set)(value.value_or(!(pOptions->*get)()));
    pView->Invalidate(false);
}

CShadowInfo* ShadowInfoOf(const Controller& controller)
{
    // The shadow settings are reached through the controller's model and not through the view, so
    // a null view has no bearing on the result.
    CKorvantaModel* pModel = controller.getModel();
    return pModel != nullptr ? pModel->GetShadowInfo() : nullptr;
}

CLayerManager* LayerManagerOf(CKorvantaModel* pModel)
{
    // Layers hang from the root component. A null at any step of the chain comes out as a null
    // manager, so callers may pass the result of getModel untested.
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    return pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
}

CPageList* PagesOf(CKorvantaModel* pModel)
{
    // Accepts a null model on purpose: PageCount and SelectedViewPage build on it and hand on
    // whatever the controller returned.
    return pModel != nullptr ? pModel->GetPages() : nullptr;
}

int PageCount(CKorvantaModel* pModel)
{
    // No model and a model without a page list both count as zero scenes, which the paging
    // commands and the menu validation treat alike.
    CPageList* pPages = PagesOf(pModel);
    return pPages != nullptr ? pPages->GetCount() : 0;
}

CViewPage* SelectedViewPage(CKorvantaModel* pModel)
{
    CPageList* pPages = PagesOf(pModel);
    // A selected page of another type counts as no selection. A non-null result also proves that
    // the model and its page list exist; pageAdd relies on this when it uses the page list without
    // a test, and pageUpdate and pageDelete when they test the page but not the model.
    return pPages != nullptr ? dynamic_cast<CViewPage*>(pPages->GetSelectedPage()) : nullptr;
}

// The first edge of the selection in its order; null when it holds none.
CEdge* FirstSelectedEdge(CKorvantaModel* pModel)
{
    if (pModel == nullptr)
        return nullptr;
    // The edge found here stands for the whole selection: SetSoftSmooth takes its direction from
    // it and validateMenuItem takes the soften item's title from it. Both must keep using the same
    // edge, or the title would announce the opposite of what the command does.
    for (CEntity* pEntity : pModel->GetSelectionSet())
        if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
            return pEdge;
    return nullptr;
}

// Builds a camera tool from the extra arguments and pushes it under its command id. The tool is
// created only once a document is found, so the path that beeps allocates nothing.
template <typename Tool, typename... Args> void PushCameraTool(Controller& controller, UINT id, Args... args)
{
    CMacKorvantaDoc* pDoc = controller.getDocument();
    if (pDoc == nullptr)
    {
        platform::beep();
        return;
    }
    pDoc->GetToolManager()->PushTool(new Tool(args...), id, true);
}

// The view's camera looks in perspective; no without a view.
bool IsPerspective(CMacKorvantaView* pView)
{
    // A true answer proves that the view exists. validateMenuItem uses this to call the view for
    // two-point perspective without testing it again.
    return pView != nullptr && pView->GetViewDefinition()->GetCamera().GetPerspective();
}

// Opens an undo operation under the name when the model records undo and none is open; true when
// it did, so that only the opener commits.
bool OpenOperation(CKorvantaModel* pModel, UINT nameId, bool bOnlyWhenNoneOpen)
{
    // A null manager means that the model records no undo. With bOnlyWhenNoneOpen set, an
    // operation that is already open is joined: the answer is false, the caller's changes fall
    // into that operation, and whoever opened it commits it.
    CUndoManager* pUndo = pModel->GetUndoManager();
    if (pUndo == nullptr || (bOnlyWhenNoneOpen && pUndo->GetCurrentOperation() != nullptr))
        return false;
    // A refused start also answers false, so the caller never commits an operation it did not get.
    return pUndo->StartOperation(nameId) != nullptr;
}

// Pairs with OpenOperation and must be given its result. True means that the undo manager was
// there when the operation was opened, which is why it is used here without a test.
void CommitOperation(CKorvantaModel* pModel, bool bOpened)
{
    if (bOpened)
        pModel->GetUndoManager()->CommitOperation(kCommitFlags);
}

bool EndsWith(const std::u16string& text, const std::u16string& suffix)
{
    // The length test has to come first: the sizes are unsigned, so a text of 3 with a suffix of 5
    // would wrap to a huge start position and compare would throw. For "Send (x)" and " (x)" the
    // comparison starts at 8 - 4 = 4. An empty suffix matches every text.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The state an item shows for each section toggle's toolbar image: each use shows this one and
// inverts it for the next.
bool g_bSectionDisplayImage = true;
bool g_bSectionCutsImage = true;

// Hears whether the model's own display settings or shadow settings changed while it lives.
class StoredSettingsWatch : public IObserver
{
public:
    // Listening starts at construction, so the watch has to be built before the action whose
    // changes it should hear. The model is only pointed to, not owned; with a null model each
    // notification is dropped and changed() stays false.
    explicit StoredSettingsWatch(CKorvantaModel* pModel) : m_pModel(pModel)
    {
        CNotificationCenter::GetInstance()->AddObserver(notification::kRenderingOptionsChange, this);
        CNotificationCenter::GetInstance()->AddObserver(notification::kShadow, this);
    }
    // The watch is a local variable of WithoutUndo. A registration left behind would point into a
    // stack frame that is gone, and the next notification would call through it.
    ~StoredSettingsWatch() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    // The notification center knows an observer by its address, so a copy would hear nothing
    // itself, and its destructor would ask for the removal of an observer that was never added.
    StoredSettingsWatch(const StoredSettingsWatch&) = delete;
    StoredSettingsWatch& operator=(const StoredSettingsWatch&) = delete;
    // The name decides which type the data pointer is cast to, so each name must stay paired with
    // its own change structure.
    void OnNotify(const char* name, void* data) override
    {
        if (m_pModel == nullptr || name == nullptr || data == nullptr)
            return;
        // Changes of other models arrive here as well; comparing the settings object with this
        // model's own filters them out. The result is or-ed in, so a later notification about
        // another model does not erase an earlier hit.
        if (std::strcmp(name, notification::kRenderingOptionsChange) == 0)
            m_bChanged |=
                static_cast<const RenderingOptionsChange*>(data)->pOptions == m_pModel->GetRenderingOptions();
        else if (std::strcmp(name, notification::kShadow) == 0)
            m_bChanged |=
                static_cast<const ShadowInfoChange*>(data)->pShadowInfo == m_pModel->GetShadowInfo();
    }
    bool changed() const { return m_bChanged; }

private:
    CKorvantaModel* m_pModel;
    // Goes from false to true and is not reset; a watch serves one action.
    bool m_bChanged = false;
};

// Display settings are how this window shows the model, not edits of it: they are made with undo
// recording off, so that no undo operation needs to be open and none is left to undo them. The model
// file stores them all the same: a change marks the document edited, so that closing asks.
template <auto Method> void WithoutUndo(Controller& controller, void* sender)
{
    // The watch stands outside the inner block and before it, so it is listening for the whole
    // action and can still be asked after undo recording has been resumed.
    StoredSettingsWatch watch(controller.getModel());
    {
        // Lives only for the inner block. Recording is back on before the document is marked
        // below.
        CUndoSuspend suspend;
        // The action adapter turns the untyped sender into the parameter that the method declares,
        // which lets one wrapper serve both the toggles taking any sender and the setters taking a
        // menu item.
        platform::Action<Method>(controller, sender);
    }
    // The document is looked up only when a setting of this model did change; otherwise, or when
    // there is no document, the change count stays as it was.
    if (KorvantaDocument* pDocument = watch.changed() ? controller.korvantaDocument() : nullptr)
        pDocument->updateChangeCount(platform::kChangeDone);
}

} // namespace

// Fills the table through which menu and toolbar items reach the methods below. Display settings
// go through WithoutUndo; the others are entered directly. The wrapping belongs to the table and
// not to the methods, so code that calls, say, toggleShadows directly gets neither the suspended
// undo recording nor the edited mark on the document.
void KorvantaController::addWindowActions(platform::ActionTable& table)
{
    table[selector::kViewTop] = platform::Action<&Controller::viewTop>;
    table[selector::kViewBottom] = platform::Action<&Controller::viewBottom>;
    table[selector::kViewFront] = platform::Action<&Controller::viewFront>;
    table[selector::kViewBack] = platform::Action<&Controller::viewBack>;
    table[selector::kViewLeft] = platform::Action<&Controller::viewLeft>;
    table[selector::kViewRight] = platform::Action<&Controller::viewRight>;
    table[selector::kViewIso] = platform::Action<&Controller::viewIso>;
    table[selector::kAlignViewWithFace] = platform::Action<&Controller::alignViewWithFace>;
    table[selector::kAlignViewWithAxes] = platform::Action<&Controller::alignViewWithAxes>;
    table[selector::kViewZoomExtents] = platform::Action<&Controller::viewZoomExtents>;
    table[selector::kViewZoomToSelection] = platform::Action<&Controller::viewZoomToSelection>;
    table[selector::kViewZoomImage] = platform::Action<&Controller::viewZoomImage>;
    table[selector::kViewUndo] = platform::Action<&Controller::viewUndo>;
    table[selector::kViewRedo] = platform::Action<&Controller::viewRedo>;
    table[selector::kViewParallelProjection] = platform::Action<&Controller::viewParallelProjection>;
    table[selector::kViewPerspective] = platform::Action<&Controller::viewPerspective>;
    table[selector::kViewTwoPointPerspective] = platform::Action<&Controller::viewTwoPointPerspective>;
    table[platform::selector::kSelectAll] = platform::Action<&Controller::selectAll>;
    table[selector::kDeselectAll] = platform::Action<&Controller::deselectAll>;
    table[selector::kSelectOrbitTool] = platform::Action<&Controller::selectOrbitTool>;
    table[selector::kSelectZoomTool] = platform::Action<&Controller::selectZoomTool>;
    table[selector::kSelectWalkTool] = platform::Action<&Controller::selectWalkTool>;
    table[selector::kSelectDollyTool] = platform::Action<&Controller::selectDollyTool>;
    table[selector::kSelectTurnTool] = platform::Action<&Controller::selectTurnTool>;
    table[selector::kSelectZoomWindowTool] = platform::Action<&Controller::selectZoomWindowTool>;
    table[selector::kSelectFieldOfViewTool] = platform::Action<&Controller::selectFieldOfViewTool>;
    table[selector::kSelectPositionCameraTool] = platform::Action<&Controller::selectPositionCameraTool>;
    // The first of the wrapped rows. The outer Action fits the wrapper to the table's signature,
    // and the wrapper then runs the method through an Action of its own. A new display setting
    // needs the same double form.
    table[selector::kRenderWireframe] = platform::Action<&WithoutUndo<&Controller::renderWireframe>>;
    table[selector::kRenderHiddenLine] = platform::Action<&WithoutUndo<&Controller::renderHiddenLine>>;
    table[selector::kRenderShaded] = platform::Action<&WithoutUndo<&Controller::renderShaded>>;
    table[selector::kRenderTextures] = platform::Action<&WithoutUndo<&Controller::renderTextures>>;
    table[selector::kRenderMonochrome] = platform::Action<&WithoutUndo<&Controller::renderMonochrome>>;
    table[selector::kToggleGlobalTransparency] =
        platform::Action<&WithoutUndo<&Controller::toggleGlobalTransparency>>;
    table[selector::kSetGlobalTransparency] =
        platform::Action<&WithoutUndo<&Controller::setGlobalTransparency>>;
    table[selector::kToggleMaterialTransparency] =
        platform::Action<&WithoutUndo<&Controller::toggleMaterialTransparency>>;
    table[selector::kSetMaterialTransparency] =
        platform::Action<&WithoutUndo<&Controller::setMaterialTransparency>>;
    table[selector::kToggleColorByLayer] = platform::Action<&WithoutUndo<&Controller::toggleColorByLayer>>;
    table[selector::kSetColorByLayer] = platform::Action<&WithoutUndo<&Controller::setColorByLayer>>;
    table[selector::kToggleJitter] = platform::Action<&WithoutUndo<&Controller::toggleJitter>>;
    table[selector::kSetJitter] = platform::Action<&WithoutUndo<&Controller::setJitter>>;
    table[selector::kToggleExtensions] = platform::Action<&WithoutUndo<&Controller::toggleExtensions>>;
    table[selector::kSetExtensions] = platform::Action<&WithoutUndo<&Controller::setExtensions>>;
    table[selector::kToggleDisplayComponentAxes] =
        platform::Action<&WithoutUndo<&Controller::toggleDisplayComponentAxes>>;
    table[selector::kSetDisplayComponentAxes] =
        platform::Action<&WithoutUndo<&Controller::setDisplayComponentAxes>>;
    table[selector::kToggleProfiles] = platform::Action<&WithoutUndo<&Controller::toggleProfiles>>;
    table[selector::kSetProfiles] = platform::Action<&WithoutUndo<&Controller::setProfiles>>;
    table[selector::kToggleDisplayEdges] = platform::Action<&WithoutUndo<&Controller::toggleDisplayEdges>>;
    table[selector::kSetDisplayEdges] = platform::Action<&WithoutUndo<&Controller::setDisplayEdges>>;
    table[selector::kToggleDepthQue] = platform::Action<&WithoutUndo<&Controller::toggleDepthQue>>;
    table[selector::kToggleLineEnd] = platform::Action<&WithoutUndo<&Controller::toggleLineEnd>>;
    table[selector::kToggleFog] = platform::Action<&WithoutUndo<&Controller::toggleFog>>;
    table[selector::kViewShowHidden] = platform::Action<&WithoutUndo<&Controller::viewShowHidden>>;
    table[selector::kViewShowGuides] = platform::Action<&WithoutUndo<&Controller::viewShowGuides>>;
    table[selector::kViewShowAxes] = platform::Action<&WithoutUndo<&Controller::viewShowAxes>>;
    table[selector::kToggleHideRestOfModel] =
        platform::Action<&WithoutUndo<&Controller::toggleHideRestOfModel>>;
    table[selector::kToggleHideSimilarComponents] =
        platform::Action<&WithoutUndo<&Controller::toggleHideSimilarComponents>>;
    table[selector::kToggleUseSolarOrientation] =
        platform::Action<&WithoutUndo<&Controller::toggleUseSolarOrientation>>;
    table[selector::kSetUseSolarOrientation] =
        platform::Action<&WithoutUndo<&Controller::setUseSolarOrientation>>;
    table[selector::kToggleShadows] = platform::Action<&WithoutUndo<&Controller::toggleShadows>>;
    table[selector::kShadowDisplayChanged] = platform::Action<&Controller::shadowDisplayChanged>;
    // This row and the next stay unwrapped because their methods open undo operations of their
    // own, which need recording to be on.
    table[selector::kToggleTerrain] = platform::Action<&Controller::toggleTerrain>;
    table[selector::kLayerChangeCurrent] = platform::Action<&Controller::layerChangeCurrent>;
    table[selector::kToggleSmoothNormals] = platform::Action<&Controller::toggleSmoothNormals>;
    table[selector::kToggleSoftEdges] = platform::Action<&Controller::toggleSoftEdges>;
    // The document changes these as display settings itself, whoever asks it.
    table[selector::kSectionToggleDisplay] = platform::Action<&Controller::sectionToggleDisplay>;
    table[selector::kSectionToggleActivation] = platform::Action<&Controller::sectionToggleActivation>;
    table[selector::kSelectAllOnLayer] = platform::Action<&Controller::selectAllOnLayer>;
    table[selector::kSelectAllMatchingMaterial] = platform::Action<&Controller::selectAllMatchingMaterial>;
    table[selector::kSelectAllConnected] = platform::Action<&Controller::selectAllConnected>;
    table[selector::kSelectAdjacentFaces] = platform::Action<&Controller::selectAdjacentFaces>;
    table[selector::kSelectBoundingEdges] = platform::Action<&Controller::selectBoundingEdges>;
    table[selector::kPageAdd] = platform::Action<&Controller::pageAdd>;
    table[selector::kPageUpdate] = platform::Action<&Controller::pageUpdate>;
    table[selector::kPageDelete] = platform::Action<&Controller::pageDelete>;
    table[selector::kPagePrevious] = platform::Action<&Controller::pagePrevious>;
    table[selector::kPageNext] = platform::Action<&Controller::pageNext>;
    table[selector::kPageUp] = platform::Action<&Controller::pageUp>;
    table[selector::kPageDown] = platform::Action<&Controller::pageDown>;
    table[selector::kTogglePageTabsDsiplay] = platform::Action<&Controller::togglePageTabsDsiplay>;
    table[selector::kPageOptions] = platform::Action<&Controller::pageOptions>;
    table[selector::kSlideshowStart] = platform::Action<&Controller::slideshowStart>;
    table[selector::kSlideshowPause] = platform::Action<&Controller::slideshowPause>;
    table[selector::kSlideshowResume] = platform::Action<&Controller::slideshowResume>;
    table[selector::kSlideshowStop] = platform::Action<&Controller::slideshowStop>;
}

// ---- view and camera

void KorvantaController::viewTop(void*)
{
    // GetMacView looks at the top of the stack of active views, so this and the commands like it
    // act on the view that is active now. With an empty stack, or a top that is not a model view,
    // they do nothing.
    if (CMacKorvantaView* pView = GetMacView())
        pView->ViewTop();
}

void KorvantaController::viewBottom(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->ViewBottom();
}

void KorvantaController::viewFront(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->ViewFront();
}

void KorvantaController::viewBack(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->ViewBack();
}

void KorvantaController::viewLeft(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->ViewLeft();
}

void KorvantaController::viewRight(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->ViewRight();
}

void KorvantaController::viewIso(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->ViewIso();
}

void KorvantaController::alignViewWithFace(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->AlignViewWithFace();
}

void KorvantaController::alignViewWithAxes(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->AlignViewWithAxes();
}

void KorvantaController::viewZoomExtents(void*)
{
    // No entities are named here; viewZoomToSelection makes the same call with an iterator over
    // the selection.
    if (CMacKorvantaView* pView = GetMacView())
        pView->ZoomExtents(nullptr);
}

void KorvantaController::viewZoomToSelection(void*)
{
    CMacKorvantaView* pView = GetMacView();
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    if (pModel == nullptr)
        return;
    // The iterator belongs to this method and is freed when it returns; the view only borrows it
    // for the call. An empty selection is not filtered out: the view then gets an iterator without
    // entities.
    std::unique_ptr<IEntityIterator> pEntities(pModel->GetSelectionSet().CreateIterator());
    pView->ZoomExtents(pEntities.get());
}

void KorvantaController::viewZoomImage(void*)
{
    // Fits a two-dimensional view to the model's background image.
    CMacKorvantaView* pView = GetMacView();
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    CBackgroundImage* pImage = pModel != nullptr ? pModel->GetBackgroundImage() : nullptr;
    if (pImage == nullptr)
        return;
    int width = 0;
    int height = 0;
    pView->GetViewportSize(width, height);
    // The height is a divisor just below, and a view without an area has no aspect ratio to fit
    // the image to.
    if (width <= 0 || height <= 0)
        return;
    double scale = 0.0;
    double xCenter = 0.0;
    double yCenter = 0.0;
    // The width is converted before the division, so a view of 800 by 600 gives about 1.33 and not
    // the integer quotient 1. The mapping fills in the scale and the center, which go unchanged
    // into the view definition.
    pImage->GetViewportMapping(static_cast<double>(width) / height, &scale, &xCenter, &yCenter);
    pView->GetViewDefinition()->Set2d(true, scale, xCenter, yCenter);
    pView->Invalidate(false);
}

void KorvantaController::viewUndo(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
    {
        // This steps through the view's own history and not through the model's undo operations.
        // Unlike the projection commands below, it does not raise the document's change count
        // here.
        pView->UndoView();
        pView->Invalidate(false);
    }
}

void KorvantaController::viewRedo(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
    {
        pView->RedoView();
        pView->Invalidate(false);
    }
}

void KorvantaController::viewParallelProjection(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
    {
        // The projection commands are entered in the action table without the WithoutUndo wrapper,
        // so they mark the document edited themselves. The count goes up for each use with a view,
        // also when the camera had this projection before.
        pView->SetParallelProjection();
        incrementChangeCount();
    }
}

void KorvantaController::viewPerspective(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
    {
        pView->SetPerspective();
        incrementChangeCount();
    }
}

void KorvantaController::viewTwoPointPerspective(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
    {
        pView->SetTwoPointPerspective();
        incrementChangeCount();
    }
}

void KorvantaController::selectAll(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->SelectAll();
}

void KorvantaController::deselectAll(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->DeselectAll();
}

void KorvantaController::selectOrbitTool(void*)
{
    PushCameraTool<CCameraOrbitTool>(*this, kOrbitId, false);
}

void KorvantaController::selectZoomTool(void*)
{
    PushCameraTool<CCameraZoomTool>(*this, kZoomId);
}

void KorvantaController::selectWalkTool(void*)
{
    PushCameraTool<CCameraWalkTool>(*this, kWalkId);
}

void KorvantaController::selectDollyTool(void*)
{
    PushCameraTool<CCameraDollyTool>(*this, kDollyId);
}

void KorvantaController::selectTurnTool(void*)
{
    PushCameraTool<CCameraPanTool>(*this, kTurnId);
}

void KorvantaController::selectZoomWindowTool(void*)
{
    PushCameraTool<CCameraZoomWindowTool>(*this, kZoomWindowId);
}

void KorvantaController::selectFieldOfViewTool(void*)
{
    PushCameraTool<CCameraFOVTool>(*this, kFieldOfViewId);
}

void KorvantaController::selectPositionCameraTool(void*)
{
    CMacKorvantaDoc* pDoc = getDocument();
    if (pDoc == nullptr)
    {
        platform::beep();
        return;
    }
    CToolManager* pTools = pDoc->GetToolManager();
    // Three cases: the active tool is cancelled, one lying under other tools is returned to, and
    // otherwise a new one is selected. Choose the command, push the orbit tool on top and choose
    // it again: the position tool is back; a third choice cancels it. The test for the active tool
    // comes first because such a tool may also pass the second test, and would then not be
    // cancelled.
    if (pTools->IsActiveTool(kPositionCameraId))
        pTools->CancelActiveTool(kCancelFromMenu, nullptr);
    else if (pTools->HasToolWithId(kPositionCameraId))
        pTools->PopToTool(kPositionCameraId);
    else
        pTools->SelectTool(new CPositionCameraTool, kPositionCameraId);
}

// ---- render modes

void KorvantaController::renderWireframe(void*)
{
    // The mode numbers set by these commands (0 wireframe, 1 hidden line, 2 shaded with or without
    // textures, 5 monochrome) are the ones validateMenuItem compares for its check marks. Both
    // places must agree.
    if (CMacKorvantaView* pView = GetMacView())
        pView->SetRenderMode(0);
}

void KorvantaController::renderHiddenLine(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->SetRenderMode(1);
}

void KorvantaController::renderShaded(void*)
{
    CMacKorvantaView* pView = GetMacView();
    CRenderingOptions* pOptions = OptionsOf(pView);
    if (pOptions == nullptr)
        return;
    // Shaded and textured share mode 2 and differ only in this flag. It is read before the mode is
    // set, so the decision below does not depend on what setting the mode does to the options.
    const bool bTexture = pOptions->GetTexture();
    pView->SetRenderMode(2);
    if (bTexture)
    {
        // Only a view that showed textures needs the flag cleared and this extra redraw; otherwise
        // setting the mode is all there is to do.
        pOptions->SetTexture(false);
        pView->Invalidate(false);
    }
}

void KorvantaController::renderTextures(void*)
{
    CMacKorvantaView* pView = GetMacView();
    CRenderingOptions* pOptions = OptionsOf(pView);
    if (pOptions == nullptr)
        return;
    // Mode 2 alone would leave the flag as it was, so the texture switch is set as well. From
    // wireframe with textures off, the result is mode 2 with textures on.
    pView->SetRenderMode(2);
    pOptions->SetTexture(true);
    pView->Invalidate(false);
}

void KorvantaController::renderMonochrome(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->SetRenderMode(5);
}

// ---- display toggles and setters

void KorvantaController::toggleGlobalTransparency(void*)
{
    // Kept so that the new value can be read after the toggle for the toolbar image. SetViewOption
    // looks up the same options again by itself.
    CRenderingOptions* pOptions = OptionsOf(GetMacView());
    if (pOptions == nullptr)
        return;
    SetViewOption(*this, &CRenderingOptions::GetModelTransparency, &CRenderingOptions::SetModelTransparency,
                  std::nullopt);
    // Has to follow the toggle: the image shows the value now in force.
    setToggleGlobalTransparencyToolbarItemStateImage(pOptions->GetModelTransparency());
}

void KorvantaController::setGlobalTransparency(platform::MenuItem* sender)
{
    // The setters pass a definite value, on or off, where the toggles pass none. A null sender
    // therefore switches the setting off and does not invert it.
    SetViewOption(*this, &CRenderingOptions::GetModelTransparency, &CRenderingOptions::SetModelTransparency,
                  SenderState(sender));
}

void KorvantaController::toggleMaterialTransparency(void*)
{
    SetViewOption(*this, &CRenderingOptions::GetMaterialTransparency,
                  &CRenderingOptions::SetMaterialTransparency, std::nullopt);
}

void KorvantaController::setMaterialTransparency(platform::MenuItem* sender)
{
    SetViewOption(*this, &CRenderingOptions::GetMaterialTransparency,
                  &CRenderingOptions::SetMaterialTransparency, SenderState(sender));
}

void KorvantaController::toggleColorByLayer(void*)
{
    SetViewOption(*this, &CRenderingOptions::GetDisplayColorByLayer,
                  &CRenderingOptions::SetDisplayColorByLayer, std::nullopt);
}

void KorvantaController::setColorByLayer(platform::MenuItem* sender)
{
    SetViewOption(*this, &CRenderingOptions::GetDisplayColorByLayer,
                  &CRenderingOptions::SetDisplayColorByLayer, SenderState(sender));
}

void KorvantaController::toggleJitter(void*)
{
    SetViewOption(*this, &CRenderingOptions::GetJitterEdges, &CRenderingOptions::SetJitterEdges,
                  std::nullopt);
}

void KorvantaController::setJitter(platform::MenuItem* sender)
{
    SetViewOption(*this, &CRenderingOptions::GetJitterEdges, &CRenderingOptions::SetJitterEdges,
                  SenderState(sender));
}

void KorvantaController::toggleExtensions(void*)
{
    SetViewOption(*this, &CRenderingOptions::GetExtendLines, &CRenderingOptions::SetExtendLines,
                  std::nullopt);
}

void KorvantaController::setExtensions(platform::MenuItem* sender)
{
    SetViewOption(*this, &CRenderingOptions::GetExtendLines, &CRenderingOptions::SetExtendLines,
                  SenderState(sender));
}

void KorvantaController::toggleDisplayComponentAxes(void*)
{
    SetViewOption(*this, &CRenderingOptions::GetDisplayInstanceAxes,
                  &CRenderingOptions::SetDisplayInstanceAxes, std::nullopt);
}

void KorvantaController::setDisplayComponentAxes(platform::MenuItem* sender)
{
    SetViewOption(*this, &CRenderingOptions::GetDisplayInstanceAxes,
                  &CRenderingOptions::SetDisplayInstanceAxes, SenderState(sender));
}

namespace
{

// Profiles drawn one pixel wide would not stand out from the edges.
void SetProfiles(Controller& controller, std::optional<bool> value)
{
    CMacKorvantaView* pView = controller.GetMacView();
    CRenderingOptions* pOptions = OptionsOf(pView);
    if (pOptions == nullptr)
        return;
    // The new value is settled once, because both the switch and the width rule below depend on
    // it.
    const bool bOn = value.value_or(!pOptions->GetDrawSilhouettes());
    pOptions->SetDrawSilhouettes(bOn);
    // Only switching on touches the width, and only to raise it: a width of 1 becomes 2, a width
    // of 3 stays. Switching off again does not bring the old width back.
    if (bOn && pOptions->GetSilhouetteWidth() < 2)
        pOptions->SetSilhouetteWidth(2);
    pView->Invalidate(false);
}

} // namespace

void KorvantaController::toggleProfiles(void*)
{
    SetProfiles(*this, std::nullopt);
}

void KorvantaController::setProfiles(platform::MenuItem* sender)
{
    SetProfiles(*this, SenderState(sender));
}

void KorvantaController::toggleDisplayEdges(void*)
{
    CMacKorvantaView* pView = GetMacView();
    CRenderingOptions* pOptions = OptionsOf(pView);
    if (pOptions == nullptr)
        return;
    // The edge display is a number and not a switch. Every nonzero mode counts as on and goes to
    // 0, and 0 goes to 1, so repeated use from mode 3 runs through 0, 1, 0.
    pOptions->SetEdgeDisplayMode(pOptions->GetEdgeDisplayMode() != 0 ? 0 : 1);
    pView->Invalidate(false);
}

void KorvantaController::setDisplayEdges(platform::MenuItem* sender)
{
    CMacKorvantaView* pView = GetMacView();
    CRenderingOptions* pOptions = OptionsOf(pView);
    if (pOptions == nullptr)
        return;
    const bool bOn = SenderState(sender);
    // When the edges are already on or off as asked, nothing is written. This keeps a nonzero mode
    // other than 1: asking for on while the mode is 3 leaves 3 and does not replace it with 1. It
    // also saves a redraw.
    if (bOn == (pOptions->GetEdgeDisplayMode() != 0))
        return;
    pOptions->SetEdgeDisplayMode(bOn ? 1 : 0);
    pView->Invalidate(false);
}

void KorvantaController::toggleDepthQue(void*)
{
    SetViewOption(*this, &CRenderingOptions::GetDrawDepthQue, &CRenderingOptions::SetDrawDepthQue,
                  std::nullopt);
}

void KorvantaController::toggleLineEnd(void*)
{
    SetViewOption(*this, &CRenderingOptions::GetDrawLineEnds, &CRenderingOptions::SetDrawLineEnds,
                  std::nullopt);
}

void KorvantaController::toggleFog(void*)
{
    // Fog is changed in its settings panel; the menu item only redraws.
    CMacKorvantaView* pView = GetMacView();
    if (OptionsOf(pView) != nullptr)
        pView->Invalidate(false);
}

void KorvantaController::viewShowHidden(void*)
{
    SetViewOption(*this, &CRenderingOptions::GetDrawHidden, &CRenderingOptions::SetDrawHidden, std::nullopt);
}

void KorvantaController::viewShowGuides(void*)
{
    // The stored switch says that guides are hidden, while the command speaks of showing them.
    // Inverting it serves either way, but the check mark in validateMenuItem (tag 21980) has to
    // negate it.
    SetViewOption(*this, &CRenderingOptions::GetHideConstructionGeometry,
                  &CRenderingOptions::SetHideConstructionGeometry, std::nullopt);
}

void KorvantaController::viewShowAxes(void*)
{
    CMacKorvantaDoc* pDoc = getDocument();
    // Unlike most display toggles, this one takes the options from the document's model and not
    // from the active view, so it needs no model view to change the setting.
    CRenderingOptions* pOptions = pDoc != nullptr ? pDoc->GetModel()->GetRenderingOptions() : nullptr;
    if (pOptions == nullptr)
        return;
    pOptions->SetDisplaySketchAxes(!pOptions->GetDisplaySketchAxes());
    invalidateView();
}

namespace
{

// Hiding the rest of the model or similar components shows only while a component is edited.
void ToggleWhileEditing(Controller& controller, BoolGetter get, BoolSetter set)
{
    // The switch is changed and kept whether or not a component is being edited; only the redraw
    // depends on that. A change made outside editing is therefore already in force when editing
    // starts.
    CMacKorvantaView* pView = controller.GetMacView();
    CRenderingOptions* pOptions = OptionsOf(pView);
    if (pOptions == nullptr)
        return;
    (pOptions->*set)(!(pOptions->*get)());
    CKorvantaModel* pModel = controller.getModel();
    if (pModel != nullptr && pModel->GetActiveComponentInstance() != nullptr)
        pView->Invalidate(false);
}

void SetUseSolarOrientation(Controller& controller, std::optional<bool> value)
{
    CShadowInfo* pShadows = ShadowInfoOf(controller);
    if (pShadows == nullptr)
        return;
    // This setting lies in the shadow settings and not in the rendering options, which is why
    // StoredSettingsWatch also listens for the shadow notification.
    pShadows->SetUseSunForAllShading(value.value_or(!pShadows->GetUseSunForAllShading()));
    controller.invalidateView();
}

} // namespace

void KorvantaController::toggleHideRestOfModel(void*)
{
    ToggleWhileEditing(*this, &CRenderingOptions::GetInactiveHidden, &CRenderingOptions::SetInactiveHidden);
}

void KorvantaController::toggleHideSimilarComponents(void*)
{
    ToggleWhileEditing(*this, &CRenderingOptions::GetInstanceHidden, &CRenderingOptions::SetInstanceHidden);
}

void KorvantaController::toggleUseSolarOrientation(void*)
{
    SetUseSolarOrientation(*this, std::nullopt);
}

void KorvantaController::setUseSolarOrientation(platform::MenuItem* sender)
{
    SetUseSolarOrientation(*this, SenderState(sender));
}

void KorvantaController::toggleShadows(void*)
{
    CMacKorvantaView* pView = GetMacView();
    CShadowInfo* pShadows = ShadowInfoOf(*this);
    if (getDocument() == nullptr || pView == nullptr || pShadows == nullptr)
        return;
    // The old value is kept because each later step depends on it. With shadows off and neither
    // the ground nor the faces receiving them, one use shows shadows and turns the ground on; if
    // the faces already receive them, the ground stays as it was. Switching off leaves both
    // receivers alone.
    const bool bWasShown = pShadows->AreShadowsDisplayed();
    pShadows->SetDisplayShadows(!bWasShown);
    // Shadows turned on that fall nowhere would show nothing.
    if (!bWasShown && !pShadows->GetDisplayOnGroundPlane() && !pShadows->GetDisplayOnAllFaces())
        pShadows->SetDisplayOnGroundPlane(true);
    setToggleShadowsToolbarItemStateImage(!bWasShown);
    pView->Invalidate(false);
}

void KorvantaController::shadowDisplayChanged(void*) {}

void KorvantaController::toggleTerrain(void*)
{
    CKorvantaModel* pModel = getModel();
    CLayerManager* pLayers = LayerManagerOf(pModel);
    if (pLayers == nullptr)
        return;
    CLayer* pTerrain = pLayers->FindLayer(OrviniaTerrainLayer());
    CLayer* pSnapshot = pLayers->FindLayer(OrviniaSnapshotLayer());
    // Returning before the operation is opened keeps the undo list free of an empty step when the
    // model has neither layer.
    if (pTerrain == nullptr && pSnapshot == nullptr)
        return;
    // The false asks for an operation of its own even while another one is open, unlike in
    // layerChangeCurrent.
    const bool bOpened = OpenOperation(pModel, kTerrainOperationId, false);
    // The layers take turns. Starting with both hidden, successive uses give snapshot only,
    // terrain only, snapshot only. A model with just the snapshot layer gets it shown on every
    // use, and the flag and toolbar image stay as they are. A model with just the terrain has it
    // hidden and shown in turn.
    if (pTerrain == nullptr)
        pLayers->SetLayerHidden(pSnapshot, false);
    else if (!pTerrain->IsHidden())
    {
        pLayers->SetLayerHidden(pTerrain, true);
        if (pSnapshot != nullptr)
            pLayers->SetLayerHidden(pSnapshot, false);
        m_terrainFlag = false;
        setToggleTerrainToolbarItemStateImage(false);
    }
    else if (pSnapshot == nullptr || !pSnapshot->IsHidden())
    {
        pLayers->SetLayerHidden(pTerrain, false);
        if (pSnapshot != nullptr)
            pLayers->SetLayerHidden(pSnapshot, true);
        m_terrainFlag = true;
        setToggleTerrainToolbarItemStateImage(true);
    }
    else
    {
        // Both hidden: the snapshot comes back, the terrain stays away.
        pLayers->SetLayerHidden(pSnapshot, false);
        m_terrainFlag = false;
        setToggleTerrainToolbarItemStateImage(false);
    }
    // Every branch above has to arrive here, or an opened operation would stay open. Do not return
    // early from within them.
    CommitOperation(pModel, bOpened);
}

void KorvantaController::layerChangeCurrent(void*)
{
    CKorvantaModel* pModel = getModel();
    CLayerManager* pLayers = LayerManagerOf(pModel);
    // The combo box is the only source of the layer's name, so without it there is nothing to make
    // current.
    if (pLayers == nullptr || m_pLayerCombo == nullptr)
        return;
    const CString name(m_pLayerCombo->stringValue());
    // An empty name names no layer, and a layer is not made without one.
    if (name.IsEmpty())
        return;
    if (CLayer* pLayer = pLayers->FindLayer(static_cast<LPCTSTR>(name)))
    {
        // A layer with this name exists and is used as it is; no second one is made. The branch
        // returns before the code that adds a layer.
        pLayers->SetCurrentLayer(pLayer);
        if (pLayer->IsHidden())
        {
            // The true joins an operation that is already open. Only if none was open is one
            // started here and committed again two lines below. A layer that is already visible
            // opens none.
            const bool bOpened = OpenOperation(pModel, kChangeLayerOperationId, true);
            pLayers->SetLayerHidden(pLayer, false);
            CommitOperation(pModel, bOpened);
            InvalidateModelViews(pModel);
        }
        return;
    }
    // No layer has this name. If the layer cannot be added, the current one stays current, and the
    // operation is still committed so that it does not remain open.
    const bool bOpened = OpenOperation(pModel, kChangeLayerOperationId, true);
    if (CLayer* pLayer = pLayers->AddLayer(static_cast<LPCTSTR>(name)))
        pLayers->SetCurrentLayer(pLayer);
    CommitOperation(pModel, bOpened);
}

namespace
{

void SetSoftSmooth(Controller& controller, bool bSmooth)
{
    CKorvantaModel* pModel = controller.getModel();
    // Without a selection there is nothing to soften, and the document is not called.
    if (pModel == nullptr || pModel->GetSelectionSet().empty())
        return;
    const CEdge* pEdge = FirstSelectedEdge(pModel);
    // The first selected edge decides for all: if it already has the property, the command takes
    // it away, otherwise it sets it. A selection without any edge, such as faces alone, counts as
    // not having it, so the property is set.
    const bool bOn = pEdge == nullptr || !(bSmooth ? pEdge->IsSmooth() : pEdge->IsSoft());
    // The two arguments are the new soft and smooth values. The smooth command on a sharp edge
    // passes true and true, and on a smooth one false and false. The soft command on a hard edge
    // passes true and false, and on a soft one false and false. Smooth is thus never passed as set
    // without soft.
    if (CMacKorvantaDoc* pDoc = controller.getDocument())
        pDoc->SetSoftSmooth(bOn, bSmooth && bOn);
}

} // namespace

void KorvantaController::toggleSmoothNormals(void*)
{
    SetSoftSmooth(*this, true);
}

void KorvantaController::toggleSoftEdges(void*)
{
    SetSoftSmooth(*this, false);
}

void KorvantaController::sectionToggleDisplay(void*)
{
    KorvantaDocument* pDocument = korvantaDocument();
    if (pDocument == nullptr)
        return;
    pDocument->sectionToggleDisplay();
    setToggleSectionDisplayToolbarItemStateImage(g_bSectionDisplayImage);
    g_bSectionDisplayImage = !g_bSectionDisplayImage;
}

void KorvantaController::sectionToggleActivation(void*)
{
    KorvantaDocument* pDocument = korvantaDocument();
    if (pDocument == nullptr)
        return;
    pDocument->sectionToggleActivation();
    setToggleSectionCutsToolbarItemStateImage(g_bSectionCutsImage);
    g_bSectionCutsImage = !g_bSectionCutsImage;
}

void KorvantaController::selectAllOnLayer(void*)
{
    // The selection command returns a count, and the view is redrawn only when it is above zero.
    // The other selection commands below follow the same rule.
    if (CKorvantaModel* pModel = getModel(); pModel != nullptr && SelectAllOnLayer(pModel) > 0)
        invalidateView();
}

void KorvantaController::selectAllMatchingMaterial(void*)
{
    CKorvantaModel* pModel = getModel();
    // Matching by material needs a view besides the model. Any active view will do here, not just
    // a model view, hence GetView and not GetMacView.
    ISketchView* pView = GetView();
    if (pModel != nullptr && pView != nullptr && SelectAllMatchingMaterial(pModel, pView) > 0)
        invalidateView();
}

void KorvantaController::selectAllConnected(void*)
{
    if (CKorvantaModel* pModel = getModel();
        pModel != nullptr && SelectAllConnected(pModel->GetSelectionSet()) > 0)
        invalidateView();
}

void KorvantaController::selectAdjacentFaces(void*)
{
    if (CKorvantaModel* pModel = getModel();
        pModel != nullptr && SelectAdjacentFaces(pModel->GetSelectionSet()) > 0)
        invalidateView();
}

void KorvantaController::selectBoundingEdges(void*)
{
    if (CKorvantaModel* pModel = getModel();
        pModel != nullptr && SelectBoundingEdges(pModel->GetSelectionSet()) > 0)
        invalidateView();
}

bool KorvantaController::isActionEnabled(const std::string& action) const
{
    CKorvantaModel* pModel = getModel();
    if (action == selector::kToggleTerrain)
    {
        // Without a model the item stays enabled; toggleTerrain then finds no layers and does
        // nothing.
        if (pModel == nullptr)
            return true;
        std::vector<CLayer*> layers;
        pModel->GetOrviniaLayers(layers);
        return !layers.empty();
    }
    // Export passes two tests, the application being installed here and the model having content
    // below. Sharing needs only the second, so this one must name export alone.
    if (action == selector::kExportToOrvinia && !IsOrviniaInstalled())
        return false;
    if (action == selector::kExportToOrvinia || action == selector::kShareWithOrviniaCommunity)
        return ModelHasNonSnapshotContent(pModel) == TRUE;
    if (action == selector::kImportFromOrvinia)
        return IsOrviniaRunning() != FALSE;
    if (action == selector::kMakeComponent)
        return false;
    if (action == selector::kUploadSelectedComponent)
    {
        if (pModel == nullptr)
            return false;
        const CSelectionSet& selection = pModel->GetSelectionSet();
        // The size is tested first, so the first element is read only from a selection that has
        // exactly one.
        return selection.size() == 1 && dynamic_cast<CComponentInstance*>(*selection.begin()) != nullptr;
    }
    // Actions not named above are allowed, so a new one needs an entry here only when it has a
    // condition.
    return true;
}

// ---- scenes and slideshow

void KorvantaController::pageAdd(void*)
{
    CKorvantaModel* pModel = getModel();
    CMacKorvantaView* pView = GetMacView();
    if (pModel == nullptr || pView == nullptr)
        return;
    // These values hold when no scene is selected: all properties are stored, and -1 stands for no
    // scene to follow.
    int flags = kAllPageProperties;
    int index = -1;
    // The new scene stores what the selected one stores, after it.
    if (CViewPage* pSelected = SelectedViewPage(pModel))
    {
        flags = static_cast<int>(pSelected->GetFlags());
        index = PagesOf(pModel)->GetIndex(pSelected);
    }
    // An undoable step of the model, whose commit marks the document edited.
    PanelEdit edit(kAddSceneEdit, pModel);
    // Happens while the edit object above is alive, so adding the scene falls into that undo step.
    // The object is made only after the null tests, so a refused command leaves no step behind.
    pView->AddPage(index, flags, true);
}

void KorvantaController::pageUpdate(void*)
{
    CKorvantaModel* pModel = getModel();
    CMacKorvantaView* pView = GetMacView();
    CViewPage* pPage = SelectedViewPage(pModel);
    if (pView == nullptr || pPage == nullptr)
        return;
    pView->UpdatePage(pPage, 0, true);
    // No edit object is used here, unlike in pageAdd and pageDelete, so the change of the scene
    // has to be counted explicitly.
    incrementChangeCount();
}

void KorvantaController::pageDelete(void*)
{
    CKorvantaModel* pModel = getModel();
    CMacKorvantaView* pView = GetMacView();
    CViewPage* pPage = SelectedViewPage(pModel);
    if (pView == nullptr || pPage == nullptr)
        return;
    // Must be made before the deletion, for the deletion to belong to the undo step. The page
    // pointer is not used once DeletePage has been called.
    PanelEdit edit(kDeleteSceneEdit, pModel);
    pView->DeletePage(pPage);
}

void KorvantaController::pagePrevious(void*)
{
    // Stepping needs a second scene to go to, so with none or one it beeps. The menu items with
    // tags 10535, 10536 and 10552 are disabled at the same limit, so a change of it belongs in
    // validateMenuItem too.
    if (getDocument() == nullptr || PageCount(getModel()) <= 1)
    {
        platform::beep();
        return;
    }
    if (CMacKorvantaView* pView = GetMacView())
        pView->GoToPreviousPage();
}

void KorvantaController::pageNext(void*)
{
    if (getDocument() == nullptr || PageCount(getModel()) <= 1)
    {
        platform::beep();
        return;
    }
    if (CMacKorvantaView* pView = GetMacView())
        pView->GoToNextPage();
}

void KorvantaController::pageUp(void* sender)
{
    pagePrevious(sender);
}

void KorvantaController::pageDown(void* sender)
{
    pageNext(sender);
}

void KorvantaController::togglePageTabsDsiplay(void*)
{
    // One scene is enough for the tabs, whereas stepping through scenes takes two. The test also
    // keeps the tab controller from being made for a model without scenes.
    if (getDocument() == nullptr || PageCount(getModel()) < 1)
        return;
    PageTabController* pTabs = pageTabController();
    if (pTabs->areTabsShown())
        pTabs->hideTabs();
    else
        pTabs->showTabs();
}

void KorvantaController::pageOptions(void*)
{
    ModelPropertiesController::showPanelForClass(TourguideSettingsController::kClassName);
}

void KorvantaController::slideshowStart(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->StartSlideshow(true);
}

void KorvantaController::slideshowPause(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->PauseSlideshow();
}

void KorvantaController::slideshowResume(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->ResumeSlideshow();
}

void KorvantaController::slideshowStop(void*)
{
    if (CMacKorvantaView* pView = GetMacView())
        pView->StopSlideshow();
}

PageTabController* KorvantaController::pageTabController() const
{
    // The member is mutable so that this const method can make the controller on first use. Later
    // calls return the same object, which stays owned by this window controller; callers only
    // borrow the pointer.
    if (!m_pPageTabController)
        m_pPageTabController = std::make_shared<PageTabController>();
    return m_pPageTabController.get();
}

ShadowController* KorvantaController::shadowController() const
{
    if (!m_pShadowController)
        m_pShadowController = std::make_shared<ShadowController>();
    return m_pShadowController.get();
}

// ---- menu validation

bool KorvantaController::validateMenuItemForExporting(platform::MenuItem&, CKorvantaModel*)
{
    return false;
}

bool KorvantaController::validateMenuItem(platform::MenuItem& item)
{
    CMacKorvantaDoc* pDoc = getDocument();
    // Without a document the item is disabled and its check mark and title are left as they were.
    if (pDoc == nullptr)
        return false;
    CKorvantaModel* pModel = pDoc->GetModel();
    // Exporters answer before any state is worked out, so their check mark is not touched either.
    if (item.action() == selector::kRunExporter)
        return validateMenuItemForExporting(item, pModel);

    const int tag = item.tag();
    bool bEnabled = true;
    // Tag 0 marks an untagged item and matches no tool. For the rest the mark starts as whether
    // the tagged tool is active, and each case below may replace it. A case that sets only
    // bEnabled keeps it: the walk item (10520) is checked while its tool is active and enabled
    // only in perspective.
    bool bMark = tag != 0 && pDoc->GetToolManager()->IsActiveTool(static_cast<UINT>(tag));

    CRenderingOptions* pOptions = pModel->GetRenderingOptions();
    CMacKorvantaView* pView = GetMacView();
    // Without options the mode counts as 0, so validation then treats the view as wireframe.
    const int mode = pOptions != nullptr ? pOptions->GetRenderMode() : 0;
    const bool bTexture = pOptions != nullptr && pOptions->GetTexture();
    // Reads one switch of the options, with missing options counting as off.
    auto option = [pOptions](BoolGetter get) { return pOptions != nullptr && (pOptions->*get)(); };
    const int pageCount = PageCount(pModel);

    switch (tag)
    {
    case 236:
        bMark = option(&CRenderingOptions::GetDrawSilhouettes);
        break;
    case 237:
        bMark = option(&CRenderingOptions::GetExtendLines);
        break;
    case 238:
        bMark = option(&CRenderingOptions::GetJitterEdges);
        break;
    case 239:
        bMark = option(&CRenderingOptions::GetDrawDepthQue);
        break;
    case 240:
        bMark = option(&CRenderingOptions::GetDrawLineEnds);
        break;
    case 241:
        bMark = pOptions != nullptr && pOptions->GetEdgeDisplayMode() != 0;
        break;
    case 10510:
        bMark = mode == 0;
        break;
    case 10511:
        bMark = mode == 1;
        break;
    case 10512:
        bMark = mode > 1 && !bTexture;
        break;
    case 10513:
        // Transparency does not apply to wireframe. An item whose action is the toggle itself does
        // not end with this result: it is answered on its own further down.
        bEnabled = mode != 0;
        bMark = option(&CRenderingOptions::GetModelTransparency);
        break;
    case 10519:
        bMark = IsPerspective(pView);
        break;
    case 10520:
    case 21494:
        bEnabled = IsPerspective(pView);
        break;
    case 10522:
        bMark = option(&CRenderingOptions::GetDisplaySketchAxes);
        break;
    case 10534:
        bEnabled = pageCount >= 1;
        // The count is tested first, so validating the menu of a model without scenes does not
        // create the tab controller.
        bMark = pageCount >= 1 && pageTabController()->areTabsShown();
        break;
    case 10535:
    case 10536:
    case 10552:
        bEnabled = pageCount > 1;
        break;
    case 10539:
        // Monochrome is excluded by number because renderMonochrome does not clear the texture
        // flag: mode 5 with the flag set is not checked here, mode 2 with the flag set is.
        bMark = mode > 1 && mode != 5 && bTexture;
        break;
    case 10545:
        bMark = pModel->GetShadowInfo() != nullptr && pModel->GetShadowInfo()->AreShadowsDisplayed();
        break;
    case 10593:
        bMark = mode == 5;
        break;
    case 10618:
        bMark = option(&CRenderingOptions::GetDisplayFog);
        break;
    case 21068:
    case 21078:
        bEnabled = PagesOf(pModel) != nullptr && PagesOf(pModel)->GetSelectedPage() != nullptr;
        break;
    case 21083:
        bEnabled = false;
        break;
    case 21101:
        bEnabled = !pDoc->IsEmpty();
        break;
    case 21102:
        bEnabled = !pModel->GetSelectionSet().empty();
        break;
    case 21154:
        bMark = pView != nullptr && option(&CRenderingOptions::GetDrawHidden);
        break;
    case 21347:
        // Planes and cuts are separate bits of the same flags, so this item and the next can be
        // checked independently, both at once included.
        bMark = pOptions != nullptr && (pOptions->GetSectionDisplayFlags() & kSectionDisplayPlanes) != 0;
        break;
    case 21348:
        bMark = pOptions != nullptr && (pOptions->GetSectionDisplayFlags() & kSectionDisplayCuts) != 0;
        break;
    case 21382:
    {
        // The title is set whether or not the item is enabled. It offers to unsoften exactly when
        // the first selected edge is soft, the same test by which toggleSoftEdges chooses its
        // direction.
        bEnabled = pDoc->CanSoftenSelection();
        const CEdge* pEdge = FirstSelectedEdge(pModel);
        item.setTitle(LoadNSString(pEdge != nullptr && pEdge->IsSoft() ? kUnsoftenTitleId : kSoftenTitleId));
        break;
    }
    case 21980:
        bMark = !option(&CRenderingOptions::GetHideConstructionGeometry);
        break;
    default:
        break;
    }

    const std::string& action = item.action();
    // The three projections: the one the camera has is checked, two-point perspective apart from the
    // plain one.
    if (action == selector::kViewParallelProjection || action == selector::kViewPerspective ||
        action == selector::kViewTwoPointPerspective)
    {
        // Two-point perspective is asked for only after perspective is known, which also proves
        // that the view exists. Exactly one of the three items is checked: a two-point camera
        // gives false for parallel, false for plain perspective and true for two-point. Without a
        // view, parallel is checked.
        const bool bPerspective = IsPerspective(pView);
        const bool bTwoPoint = bPerspective && pView->IsTwoPointPerspective();
        bMark = action == selector::kViewParallelProjection ? !bPerspective
                : action == selector::kViewPerspective      ? bPerspective && !bTwoPoint
                                                            : bTwoPoint;
    }
    // This replaces whatever the tag decided: stopping is possible only while the view has an
    // animation object.
    if (action == selector::kSlideshowStop)
        bEnabled = pView != nullptr && pView->GetCurrentAnimationObject() != nullptr;
    if (action == selector::kToggleGlobalTransparency)
    {
        // The item is shown unchecked in wireframe even when the option is on, since it has no
        // effect there. This action and the next set their state and return at once, past the
        // common end of the method.
        item.setState(option(&CRenderingOptions::GetModelTransparency) && mode != 0 ? platform::kOnState
                                                                                    : platform::kOffState);
        return mode != 0;
    }
    if (action == selector::kRenderMonochrome)
    {
        item.setState(mode == 5 ? platform::kOnState : platform::kOffState);
        return true;
    }
    if (action == selector::kSendToFolivo)
    {
        // The suffix on the title shows that the application was not found. Validation runs
        // repeatedly on the same item, so the title may already carry the suffix from an earlier
        // run; both branches check for it before changing anything.
        const std::u16string suffix = LoadNSString(kFolivoMissingSuffixId).units();
        const std::u16string title = item.title().units();
        if (!GetFolivoAppPath().empty())
        {
            // The application has been found since the suffix was added, so the plain title is put
            // back. A title without the suffix is left alone.
            if (EndsWith(title, suffix))
                item.setTitle(LoadNSString(kFolivoTitleId));
        }
        else
        {
            // However often the menu is shown, the suffix is added once.
            if (!EndsWith(title, suffix))
                item.setTitle(platform::String(title + suffix));
            bEnabled = false;
        }
    }
    // The common end for the items that did not return earlier. The item is enabled only if both
    // the tag's rule and isActionEnabled agree; the check mark is set even on a disabled item.
    item.setState(bMark ? platform::kOnState : platform::kOffState);
    return bEnabled && isActionEnabled(action);
}
