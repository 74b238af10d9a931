// KorvantaController: the window controller of a model window. It builds the window ("KorvantaDocument":
// the GL view above a status bar of the prompt and the measurements box), binds the GL view's model
// view to the document's model and tool manager, keeps the status panes, the measurements box and the
// progress indicator, routes the window's keys to the model view, and keeps the stack of active views
// through which the rest of the application reaches the window's view. Its window is a KorvantaWindow
// (app/modelview/korvantawindow.h).
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/modelview/documentwindowcontroller.h"
#include "app/modelview/korvantawindow.h"
#include "app/modelview/runcontext.h"
#include "foundation/CString.h"
#include "foundation/datatypes.h"
#include "platform/application/document.h"
#include "platform/base/geometry.h"
#include "platform/base/runloop.h"
#include "platform/colors/colors.h"
#include "platform/menus/toolbar.h"
#include "platform/pasteboard/dragging.h"
#include "platform/views/window.h"

class CFace;
class CKorvantaModel;
class CMacFeedbackManager;
class CMacKorvantaDoc;
class CMacKorvantaView;
class CToolManager;
class CViewDefinition;
class DisplayModeController;
class ISketchView;
class KorvantaDocument;
class KorvantaGLView;
class LayerComboBox;
class PageTabController;
class ShadowController;
namespace platform
{
class ImageView;
class Menu;
class MenuDelegate;
class MenuItem;
class OpenPanel;
class ProgressIndicator;
class SavePanel;
class SegmentedControl;
class TextField;
class Toolbar;
class ToolbarItem;
class View;
} // namespace platform

class KorvantaController : public DocumentWindowController,
                           public platform::ToolbarDelegate,
                           public platform::DraggingDestination
{
public:
    // Sizes of the window the builder makes: the GL view and the status bar under it.
    static constexpr double kViewWidth = 640.0;
    static constexpr double kViewHeight = 480.0;
    static constexpr double kStatusBarHeight = 22.0;
    // The row of scene tabs above the GL view, while the model has scenes.
    static constexpr double kTabRowHeight = 25.0;
    // The window never gets narrower than this.
    static constexpr double kMinimumWidth = 365.0;
    // Command id of the orbit tool selected when a window becomes main with no tool active.
    static constexpr UINT kOrbitToolId = 10508;
    // String resource of the measurements box's default label.
    static constexpr UINT kDefaultLabelId = 58033;

    // Schedules the highlight timer (one second, for the life of the window). The run is the one its
    // document was made in.
    explicit KorvantaController(const RunContext& run = {});
    ~KorvantaController() override;

    // The transformers of the indicators' bindings ("RUVOImageTransformer", "PAImageTransformer");
    // registered as the program starts.
    static void registerValueTransformers();

    // ---- lookups
    // The controller of the document's model window; null before it has one.
    static KorvantaController* controllerForDocument(const KorvantaDocument& document);
    // The first controller of the first open document whose model it is; null for none.
    static KorvantaController* controllerForModel(CKorvantaModel* pModel);
    // controllerForModel of the view's model.
    static KorvantaController* controllerForView(ISketchView* pView);
    // The names of the globe viewer's two layers.
    static const char16_t* OrviniaTerrainLayer() { return u"Orvinia Terrain"; }
    static const char16_t* OrviniaSnapshotLayer() { return u"Orvinia Snapshot"; }
    KorvantaDocument* korvantaDocument() const;
    CMacKorvantaDoc* getDocument() const;
    CKorvantaModel* getModel() const override;
    void incrementChangeCount();

    // ---- the window
    // Builds the window (once: then awakeFromNib and windowDidLoad) and puts it in front; nothing in
    // a run that builds no windows (RunContext::buildsWindows).
    void showWindow() override;
    // The run the controller's document was made in.
    const RunContext& runContext() const { return m_run; }
    // The view definition of the GL view of a window built now for the model: its saved camera in the
    // view's first size, the window's (or its saved frame's) less the status bar and, while the
    // model has scenes, the row of scene tabs. What a document without a window prints.
    static CViewDefinition firstViewDefinition(const CKorvantaModel* pModel);
    // The window; null until built.
    platform::Window* window() const override { return m_pWindow.get(); }
    KorvantaGLView* mainView() const { return mainView_; }
    platform::TextField* promptText() const { return m_pPromptText; }
    platform::TextField* vcbLabel() const { return m_pVcbLabel; }
    platform::TextField* vcbValue() const { return m_pVcbValue; }
    // Moves the window off the tool palette when the palette stands at its screen's left edge, then
    // fits it into the room the docked inspectors leave; false (the frame untouched) when the palette
    // did not move it.
    bool adjustFrame() override;
    // Types the window is registered for as a drop destination while it is open (it takes no drop).
    const std::vector<std::string>& registeredDraggedTypes() const { return m_draggedTypes; }
    // The snapshot that stands in for the GL view while the window is miniaturised; null otherwise.
    platform::ImageView* imageView() const { return m_pImageView.get(); }

    // ---- the active views: the top is the window's view
    ISketchView* GetView() const override
    {
        return m_activeViewStack.empty() ? nullptr : m_activeViewStack.back();
    }
    // The view as the model view of a model window; null when it is none.
    CMacKorvantaView* GetMacView() const override;
    // A null view is ignored.
    void pushActiveKorvantaView(ISketchView* pView);
    // Null when the stack is empty.
    ISketchView* popActiveKorvantaView();
    const std::vector<ISketchView*>& activeViewStack() const { return m_activeViewStack; }
    // The window's own view without a built window (tests, headless runs): the stack holds only it.
    void setView(ISketchView* pView);
    ISketchView* view() const { return GetView(); }
    // The tool manager the window's view works with: the document's until it closes.
    CToolManager* toolManager() const { return m_pToolManager; }
    void setToolManager(CToolManager* pManager) override;

    void invalidateView() override;
    // Ending the measurements box's editing this way never submits its text.
    void makeViewFirstResponder(platform::View* pView);
    // A point of the window's base coordinates as the model view takes it (pixels, origin top left).
    POINT pointFromPoint(platform::Point point) const;
    // The face under a point of the window's base coordinates (the nearest the pick found); null for
    // none.
    CFace* pickFaceAtPoint(platform::Point point) const;
    void mouseMoved(const platform::Event& event) override;

    // ---- window delegate
    void windowDidBecomeMain();
    void windowDidBecomeKey();
    void windowWillClose() override;
    // Lets go of the view's engine objects and render surface; the application calls it for every
    // window still open before it shuts the render engine down.
    void releaseRenderResources();
    void windowDidResize();
    // The width stays at kMinimumWidth or more; the height as asked.
    platform::Size windowWillResize(platform::Size proposed) const;
    // Zoom fills the default frame less the room of the tool palette and the docked inspectors.
    platform::Rect windowWillUseStandardFrame(platform::Rect defaultFrame) const;
    // The GL view's last picture stands in its place while the window is miniaturised, and the view
    // leaves the stack of active views until the window is back.
    void windowWillMiniaturize();
    void windowDidDeminiaturize();
    // The model is going: the window stops hearing the model's notifications.
    void onModelDeleted(CKorvantaModel* pModel);
    // "<name> - <application name>".
    platform::String windowTitleForDocumentDisplayName(const platform::String& displayName) const override;

    // ---- keys of the window
    void keyDown(const platform::Event& event) override;
    void keyUp(const platform::Event& event) override;
    void flagsChanged(const platform::Event& event) override;
    // The union of the area tables below and the window's own key actions.
    const platform::ActionTable* actionTable() const override;

    // ==== the model window's menu and toolbar actions. Each takes its sender (a menu item, a toolbar
    // item, a control, or null) and does nothing without the view, model or document it needs. The
    // setters read the state of their sender, which is a menu item or null.

    // ---- view and camera
    void viewTop(void* sender);
    void viewBottom(void* sender);
    void viewFront(void* sender);
    void viewBack(void* sender);
    void viewLeft(void* sender);
    void viewRight(void* sender);
    void viewIso(void* sender);
    void alignViewWithFace(void* sender);
    void alignViewWithAxes(void* sender);
    void viewZoomExtents(void* sender);
    void viewZoomToSelection(void* sender);
    void viewZoomImage(void* sender);
    void viewUndo(void* sender);
    void viewRedo(void* sender);
    void viewParallelProjection(void* sender);
    void viewPerspective(void* sender);
    void viewTwoPointPerspective(void* sender);
    void selectAll(void* sender);
    void deselectAll(void* sender);
    // Camera tools: without a document each beeps.
    void selectOrbitTool(void* sender);
    void selectZoomTool(void* sender);
    void selectWalkTool(void* sender);
    void selectDollyTool(void* sender);
    void selectTurnTool(void* sender);
    void selectZoomWindowTool(void* sender);
    void selectFieldOfViewTool(void* sender);
    // A second selection cancels the tool the first one selected.
    void selectPositionCameraTool(void* sender);

    // ---- render modes
    void renderWireframe(void* sender);
    void renderHiddenLine(void* sender);
    void renderShaded(void* sender);
    void renderTextures(void* sender);
    void renderMonochrome(void* sender);

    // ---- display toggles and setters
    void toggleGlobalTransparency(void* sender);
    void setGlobalTransparency(platform::MenuItem* sender);
    void toggleMaterialTransparency(void* sender);
    void setMaterialTransparency(platform::MenuItem* sender);
    void toggleColorByLayer(void* sender);
    void setColorByLayer(platform::MenuItem* sender);
    void toggleJitter(void* sender);
    void setJitter(platform::MenuItem* sender);
    void toggleExtensions(void* sender);
    void setExtensions(platform::MenuItem* sender);
    void toggleDisplayComponentAxes(void* sender);
    void setDisplayComponentAxes(platform::MenuItem* sender);
    void toggleProfiles(void* sender);
    void setProfiles(platform::MenuItem* sender);
    void toggleDisplayEdges(void* sender);
    void setDisplayEdges(platform::MenuItem* sender);
    void toggleDepthQue(void* sender);
    void toggleLineEnd(void* sender);
    void toggleFog(void* sender);
    void viewShowHidden(void* sender);
    void viewShowGuides(void* sender);
    void viewShowAxes(void* sender);
    void toggleHideRestOfModel(void* sender);
    void toggleHideSimilarComponents(void* sender);
    void toggleUseSolarOrientation(void* sender);
    void setUseSolarOrientation(platform::MenuItem* sender);
    void toggleShadows(void* sender);
    void shadowDisplayChanged(void* sender);
    void toggleTerrain(void* sender);
    bool terrainFlag() const { return m_terrainFlag; }
    // The layer named by the layer combo box becomes current (made when missing).
    void layerChangeCurrent(void* sender);
    void toggleSmoothNormals(void* sender);
    void toggleSoftEdges(void* sender);
    void sectionToggleDisplay(void* sender);
    void sectionToggleActivation(void* sender);
    void selectAllOnLayer(void* sender);
    void selectAllMatchingMaterial(void* sender);
    void selectAllConnected(void* sender);
    void selectAdjacentFaces(void* sender);
    void selectBoundingEdges(void* sender);
    // The last word on enabling an action's menu and toolbar items.
    bool isActionEnabled(const std::string& action) const;

    // ---- scenes and slideshow
    void pageAdd(void* sender);
    void pageUpdate(void* sender);
    void pageDelete(void* sender);
    void pagePrevious(void* sender);
    void pageNext(void* sender);
    void pageUp(void* sender);
    void pageDown(void* sender);
    void togglePageTabsDsiplay(void* sender);
    void pageOptions(void* sender);
    void slideshowStart(void* sender);
    void slideshowPause(void* sender);
    void slideshowResume(void* sender);
    void slideshowStop(void* sender);

    // ---- validation: sets the item's check mark (and some titles), answers whether it is enabled
    bool validateMenuItem(platform::MenuItem& item) override;
    // Exporters of the window are never enabled.
    bool validateMenuItemForExporting(platform::MenuItem& item, CKorvantaModel* pModel);
    // A null item answers YES.
    bool validateToolbarItem(platform::ToolbarItem* item);
    bool validateToolbarItem(platform::ToolbarItem& item) override { return validateToolbarItem(&item); }

    // ---- toolbar (the controller is the toolbar's delegate: platform/menus/toolbar.h)
    std::shared_ptr<platform::ToolbarItem> toolbarItemForItemIdentifier(platform::Toolbar& toolbar,
                                                                        const std::string& identifier,
                                                                        bool bWillBeInserted) override;
    std::vector<std::string> toolbarAllowedItemIdentifiers(platform::Toolbar& toolbar) override;
    std::vector<std::string> toolbarDefaultItemIdentifiers(platform::Toolbar& toolbar) override;
    std::vector<std::string> toolbarSelectableItemIdentifiers(platform::Toolbar& toolbar) override;
    void toolbarWillAddItem(platform::Toolbar& toolbar, platform::ToolbarItem& item) override;
    void toolbarDidRemoveItem(platform::Toolbar& toolbar, platform::ToolbarItem& item) override;
    // The first item of the window's toolbar with that action; null for none.
    platform::ToolbarItem* toolbarItemForSelector(const std::string& action) const;
    void setImageForToolbarItem(const std::string& imageName, platform::ToolbarItem* item);
    void setToggleShadowsToolbarItemStateImage(bool bOn);
    void setToggleGlobalTransparencyToolbarItemStateImage(bool bOn);
    void setToggleTerrainToolbarItemStateImage(bool bOn);
    void setToggleSectionDisplayToolbarItemStateImage(bool bOn);
    void setToggleSectionCutsToolbarItemStateImage(bool bOn);
    void updateToggleShadowsToolbarItem();
    void updateToggleTransparencyToolbarItem();
    bool modelShadows() const;
    bool renderingOptionsTransparency() const;
    bool isWireframe() const;
    platform::SegmentedControl* standardViewsView();
    platform::SegmentedControl* renderingOptionsView();
    void tbStdViewPicked(void* sender);
    void tbRenderingOptionPicked(void* sender);
    void onToolChange(void* data);

    // ---- indicators of location, credits and sign-in
    // Names of the images.
    std::string geoImage() const;
    platform::String geoToolTip() const;
    platform::String contributorToolTip() const;
    bool persistentAttributionState() const { return persistentAttributionState_; }
    void setPersistentAttributionState(bool bState);
    void showGeoLocation(void* sender);
    void showPersistentAttribution(void* sender);
    void showRUVOLogin(void* sender);
    void onShadowChange(void* data);
    void onUIChange(void* data);
    void onContributorChange(void* data);
    void onComponentsChanged(void* data);
    void onComponentChangedDelayed();
    // Bindings learn of a key's change in pairs: before (false) and after (true).
    using KeyObserver = std::function<void(const std::string& key, bool bDidChange)>;
    void setKeyObserver(KeyObserver observer) { m_keyObserver = std::move(observer); }
    void willChangeValueForKey(const std::string& key);
    void didChangeValueForKey(const std::string& key);

    // ---- saving a copy, inserting a component, document setup
    void saveCopy(void* sender);
    void doSaveCopy(platform::SavePanel* panel, int code, void* info);
    void insertComponent(void* sender);
    void doInsertComponent(platform::OpenPanel* panel, int code, void* info);
    void runDocumentSetup(void* sender);
    void saveAsTemplate(void* sender);

    // ---- controls of the toolbar (null until made)
    LayerComboBox* layerCombo() const { return m_pLayerCombo; }
    void setLayerCombo(LayerComboBox* pCombo) { m_pLayerCombo = pCombo; }
    DisplayModeController* displayModeController() const { return m_pDisplayModeController; }
    void setDisplayModeController(DisplayModeController* pController)
    {
        m_pDisplayModeController = pController;
    }
    // The scene tabs and the toolbar's shadow controls, made once per window on first use.
    PageTabController* pageTabController() const;
    ShadowController* shadowController() const;

    // ---- status panes (0 prompt, 1 measurements label, 2 measurements value; others ignored)
    void setStatusPaneString(int pane, const platform::String& text, bool bUpdate);
    void setStatusPaneText(int pane, const CString& text, bool bUpdate);
    // Id 0 clears; an id without a string shows its number.
    void setStatusPaneId(int pane, UINT nID, bool bUpdate);
    void setStatusPaneFromTextInput(int pane, const CString& text, bool bUpdate);
    void setVCBColorEdited(bool bEdited);
    void vcbCharInputTimerFired();
    void setVCBEditable(bool bEditable);
    // The measurements box's action: the text goes to the active tool.
    void onVCBTextEntered(platform::TextField* pSender);
    void showProgressBar(bool bShow);
    void showPercentDone(double percent);

    // What the window's two places of the measurements box show.
    const platform::String& vcbLabelText() const { return vcbLabel_; }
    const platform::String& vcbValueText() const { return vcbValue_; }
    const platform::ColorRef& vcbTitleTextColor() const { return vcbTitleTextColor_; }
    bool isVCBEditable() const { return vcbEditable_; }
    bool isVCBColorEdited() const { return m_bVcbEdited; }
    platform::ProgressIndicator* progressBar() const { return m_pProgressBar.get(); }
    bool isIgnoringTextFromVCB() const { return ignoreTextFromVCB; }
    platform::RunLoop::Id vcbCharInputTimer() const { return vcbCharInputTimer_; }

private:
    // The area tables that actionTable() joins.
    static void addWindowActions(platform::ActionTable& table);
    static void addToolbarActions(platform::ActionTable& table);
    static void addFileActions(platform::ActionTable& table);

    // ---- the toolbar and the indicators: set up as the window loads, stopped as it closes
    void setUpToolbar();
    void startIndicators();
    void stopIndicators();
    void announceKeys(std::initializer_list<const char*> keys);
    // The credits' state from the model, with a core document.
    void updateAttributionState();
    // The prompt takes (or gives back) the room of the status bar's measurements box.
    void resizePromptBy(double delta);
    // The views of the "Slideshow" and "Measurements" items, made once.
    platform::View* slideshowView();
    platform::View* measurementsView();
    // The text forms of the custom items, shown where the toolbar has no room for them; by tag.
    platform::Menu* tbMenus();
    // A layer chosen in the layers' text form becomes current, as if typed into the combo box.
    void tbLayerPicked(void* sender);
    std::shared_ptr<platform::Menu> m_pTbMenus;
    std::unique_ptr<platform::MenuDelegate> m_pLayerFormFiller;
    // The toolbar's place of the measurements box (null until the item is made).
    platform::TextField* vcbToolbarItemTitle_ = nullptr;
    platform::TextField* vcbToolbarItemValue_ = nullptr;
    platform::RunLoop::Id m_componentChangeRequest = 0;
    // Views of the custom toolbar items the controller makes (null until made).
    std::unique_ptr<platform::View> tbShadowsView;
    std::unique_ptr<platform::View> tbLayersView;
    std::unique_ptr<platform::View> tbSlideshowView;
    std::unique_ptr<platform::View> tbDisplayStyleView;
    std::unique_ptr<platform::View> vcbToolbarItemView_;
    // The face-style buttons' controller the toolbar made, when no other was set.
    std::shared_ptr<DisplayModeController> m_pOwnedDisplayModeController;

    class WindowWatcher;
    void loadWindow();
    void awakeFromNib();
    void windowDidLoad();
    void layoutStatusBar();
    // The core's slot of the active view follows the current document's window.
    void syncActiveViewSlot() const;
    // Empties the stack; the active view is none when it was one of them.
    void forgetActiveViews();
    void setVCBLabelText(const platform::String& text, const platform::ColorRef& color);
    void setVCBValueText(const platform::String& text);

    RunContext m_run;
    unsigned m_lastFlags = 0;
    KorvantaGLView* mainView_ = nullptr;
    platform::TextField* m_pPromptText = nullptr;
    platform::TextField* m_pVcbLabel = nullptr;
    platform::TextField* m_pVcbValue = nullptr;
    platform::View* m_pStatusBar = nullptr;
    bool ignoreTextFromVCB = false;
    std::unique_ptr<platform::ProgressIndicator> m_pProgressBar;
    std::unique_ptr<platform::ImageView> m_pImageView;
    std::vector<std::string> m_draggedTypes;
    std::vector<ISketchView*> m_activeViewStack;
    CToolManager* m_pToolManager = nullptr;
    platform::String vcbLabel_;
    platform::String vcbValue_;
    double vcbPromptDelta_ = 0.0;
    bool vcbEditable_ = false;
    bool m_bVcbEdited = false;
    bool hideDocumentVCB_ = false;
    platform::RunLoop::Id vcbCharInputTimer_ = 0;
    std::optional<double> vcbCharInputDate_;
    platform::ColorRef vcbTitleTextColor_;
    std::unique_ptr<WindowWatcher> m_pWatcher;
    std::unique_ptr<platform::Window> m_pWindow;
    // The status bar's fields stay the controller's: the measurements box leaves the bar while the
    // progress indicator stands in its place. They go first, leaving the window.
    std::vector<std::unique_ptr<platform::TextField>> m_fields;

    // ---- state of the menu and toolbar actions
    bool m_terrainFlag = false;
    bool persistentAttributionState_ = false;
    KeyObserver m_keyObserver;
    LayerComboBox* m_pLayerCombo = nullptr;
    DisplayModeController* m_pDisplayModeController = nullptr;
    mutable std::shared_ptr<PageTabController> m_pPageTabController;
    mutable std::shared_ptr<ShadowController> m_pShadowController;
    // Toolbar items made so far, by identifier.
    std::map<std::string, std::shared_ptr<platform::ToolbarItem>> toolbarItems;
    std::shared_ptr<platform::SegmentedControl> tbROPView;
    std::shared_ptr<platform::SegmentedControl> tbStdViewsView;
};

// The tooltip of a command: the second line of its string, or the whole when it has one line.
platform::String CommandToolTip(UINT nID);

// ---- the application's services of the current view (the current document's first controller's)
ISketchView* GetCurrentView();
// The current view's fast-feedback manager, made on first request; null without a current view.
CMacFeedbackManager* GetActiveFeedbackManager();
// ---- what the model windows answer for the view's host (app/shell/applicationhost.h)
// For the window that shows the view; without one, for every window of the current document.
void SetStatusPaneInModelWindows(int pane, const CString& text, bool bUpdate, ISketchView* pView);
void SetStatusPaneFromTextInputInModelWindows(int pane, const CString& text, ISketchView* pView);
// For every window of the current document.
void SetVCBEditableInModelWindows(bool bEditable);
// A push (or, for null, a pop) of a view rendering off screen goes to the current window's stack of
// views, which feeds the active view; false while no window is current.
bool PushActiveViewOnCurrentWindow(ISketchView* pView);
