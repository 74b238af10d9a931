#include "app/modelwindow/korvantacontroller.h"

#include <cmath>
#include <cstdio>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/documents/appservices.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/mainframesize.h"
#include "app/modelwindow/pagetabcontroller.h"
#include "app/modelwindow/toolpalettecontroller.h"
#include "appkit/inspectormanager.h"
#include "foundation/cexception.h"
#include "foundation/msgbox.h"
#include "model/draw/pickrecord.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/face.h"
#include "platform/base/bundle.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/notifications.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/menus/menu.h"
#include "platform/views/imageview.h"
#include "platform/views/progressindicator.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "tools/camera/cameratool.h"
#include "tools/camera/cameratools.h"
#include "tools/document/edittexturehelper.h"
#include "tools/twopointtool.h"
#include "view/commands/shortcutmanager.h"
#include "view/document/basedoc.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/document/shellservices.h"
#include "view/pickhelper.h"
#include "view/toolmanager.h"
#include "viewapi/isketchview.h"

namespace
{

const char kControllerSource[] = "app/korvantacontroller";
// What the window is registered for as a drop destination: colours, files and components.
const char* const kDraggedTypes[] = {"NSColorPboardType", "NSFilenamesPboardType", "KorvantaComponentDrag"};

// Modifier masks the key routing passes on.
constexpr unsigned kKeyFlagsMask = platform::kShiftKeyMask | platform::kControlKeyMask |
                                   platform::kAlternateKeyMask | platform::kCommandKeyMask |
                                   platform::kNumericPadKeyMask;
constexpr unsigned kModifierOrder[] = {platform::kShiftKeyMask, platform::kControlKeyMask,
                                       platform::kAlternateKeyMask, platform::kCommandKeyMask};

platform::ColorRef DarkGrey()
{
    return platform::Color::colorWithCalibratedWhite(1.0 / 3.0, 1.0);
}

platform::ColorRef Black()
{
    return platform::Color::colorWithCalibratedWhite(0.0, 1.0);
}

platform::ColorRef EditedColor()
{
    return platform::Color::colorWithDeviceRed(1.0, 1.0, 225.0 / 255.0, 1.0);
}

platform::ColorRef PlainColor()
{
    return platform::Color::colorWithDeviceRed(1.0, 1.0, 1.0, 1.0);
}

platform::String DefaultLabel()
{
    CString text;
    if (!text.LoadString(KorvantaController::kDefaultLabelId))
        text.Format(u"%u", KorvantaController::kDefaultLabelId);
    return platform::String(static_cast<LPCTSTR>(text));
}

platform::String ToString(const CString& text)
{
    return platform::String(static_cast<LPCTSTR>(text));
}

// Only the first model window of a run is nudged once it is loaded.
bool& FirstWindowPending()
{
    static bool s_bPending = true;
    return s_bPending;
}

KorvantaController* CurrentController()
{
    KorvantaDocument* pDocument = KorvantaDocumentController::shared().currentDocument();
    return pDocument != nullptr ? KorvantaController::controllerForDocument(*pDocument) : nullptr;
}

// Every window controller of the current document, in the document's order.
std::vector<KorvantaController*> CurrentControllers()
{
    std::vector<KorvantaController*> controllers;
    if (KorvantaDocument* pDocument = KorvantaDocumentController::shared().currentDocument())
        for (platform::WindowController* pController : pDocument->windowControllers())
            if (auto* pKorvanta = dynamic_cast<KorvantaController*>(pController))
                controllers.push_back(pKorvanta);
    return controllers;
}

// Pushes of views rendering off screen go to the current window's stack while there is one.
bool PushOnCurrentWindow(ISketchView* pView)
{
    KorvantaController* pController = CurrentController();
    if (pController == nullptr)
        return false;
    if (pView != nullptr)
        pController->pushActiveKorvantaView(pView);
    else
        pController->popActiveKorvantaView();
    return true;
}

// The prompt of the active tool; 0 for a tool that shows none.
UINT PromptIdOfActiveTool(const CToolManager* pTools)
{
    CTool* pTool = pTools != nullptr ? pTools->GetActiveTool() : nullptr;
    if (auto* pCamera = dynamic_cast<CCameraTool*>(pTool))
        return pCamera->GetStatusTextId();
    if (auto* pTwoPoint = dynamic_cast<CTwoPointTool*>(pTool))
        return static_cast<UINT>(pTwoPoint->GetPromptId());
    return 0;
}

} // namespace

// ---- the window's delegate: hears the model window for the controller

class KorvantaController::WindowWatcher : public platform::WindowDelegate
{
public:
    explicit WindowWatcher(KorvantaController& controller) : m_controller(controller) {}
    void windowDidBecomeMain(platform::Window& window) override
    {
        // The document controller hears it first: the controller's own handling asks it for the current
        // document, to put this window's view in the active-view slot the inspectors read.
        platform::NotificationCenter::defaultCenter().postNotificationName(notification::kWindowDidBecomeMain,
                                                                           &window);
        m_controller.windowDidBecomeMain();
    }
    void windowDidResignMain(platform::Window& window) override
    {
        platform::NotificationCenter::defaultCenter().postNotificationName(notification::kWindowDidResignMain,
                                                                           &window);
    }
    void windowDidBecomeKey(platform::Window&) override { m_controller.windowDidBecomeKey(); }
    void windowWillMiniaturize(platform::Window&) override { m_controller.windowWillMiniaturize(); }
    void windowDidDeminiaturize(platform::Window&) override { m_controller.windowDidDeminiaturize(); }
    platform::Rect windowWillUseStandardFrame(platform::Window&, platform::Rect defaultFrame) override
    {
        return m_controller.windowWillUseStandardFrame(defaultFrame);
    }
    void windowDidResize(platform::Window& window) override
    {
        m_controller.windowDidResize();
        platform::NotificationCenter::defaultCenter().postNotificationName(notification::kWindowDidResize,
                                                                           &window);
    }
    bool windowShouldClose(platform::Window& window) override
    {
        // An edited document asks first; the window closes once the user let it.
        KorvantaDocument* pDocument = m_controller.korvantaDocument();
        if (pDocument == nullptr || !pDocument->isDocumentEdited())
            return true;
        platform::Window* pWindow = &window;
        pDocument->canCloseDocument(
            [pWindow](KorvantaDocument*, bool bShouldClose)
            {
                if (bShouldClose)
                    pWindow->close();
            });
        return false;
    }
    void windowWillClose(platform::Window&) override
    {
        m_controller.windowWillClose();
        // The document goes on the next turn: the window is still inside its own close now.
        KorvantaDocument* pDocument = m_controller.korvantaDocument();
        if (pDocument != nullptr)
            KorvantaDocumentController::shared().closeDocumentLater(pDocument);
    }
    // Keys nobody in the window took come to the controller.
    platform::Responder* delegateResponder() override { return &m_controller; }

private:
    KorvantaController& m_controller;
};

// ---- creation and destruction

KorvantaController::KorvantaController(const RunContext& run) : m_run(run), vcbTitleTextColor_(DarkGrey())
{
    vcbCharInputTimer_ = platform::RunLoop::main().addTimer(1.0, 1.0, [this] { vcbCharInputTimerFired(); });
}

KorvantaController::~KorvantaController()
{
    if (!m_activeViewStack.empty())
    {
        AfxAssertFailedLine(kControllerSource, __LINE__, "activeViewStack.empty()");
        forgetActiveViews();
    }
    if (vcbCharInputTimer_ != 0)
        platform::RunLoop::main().cancelTimer(vcbCharInputTimer_);
    stopIndicators();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The scene tabs' row leaves the window before the window goes.
    m_pPageTabController.reset();
    if (m_pWindow)
    {
        m_pWindow->setDelegate(nullptr);
        m_pWindow.reset();
    }
}

KorvantaController* KorvantaController::controllerForDocument(const KorvantaDocument& document)
{
    return dynamic_cast<KorvantaController*>(document.firstWindowController());
}

KorvantaController* KorvantaController::controllerForModel(CKorvantaModel* pModel)
{
    if (pModel == nullptr)
        return nullptr;
    for (platform::Document* pDocument : platform::DocumentController::shared().documents())
    {
        auto* pKorvanta = dynamic_cast<KorvantaDocument*>(pDocument);
        if (pKorvanta != nullptr && pKorvanta->GetModel() == pModel)
            return controllerForDocument(*pKorvanta);
    }
    return nullptr;
}

KorvantaController* KorvantaController::controllerForView(ISketchView* pView)
{
    if (pView == nullptr)
        return nullptr;
    return controllerForModel(pView->GetModel());
}

KorvantaDocument* KorvantaController::korvantaDocument() const
{
    return dynamic_cast<KorvantaDocument*>(document());
}

CMacKorvantaDoc* KorvantaController::getDocument() const
{
    KorvantaDocument* pDocument = korvantaDocument();
    return pDocument != nullptr ? pDocument->GetDoc() : nullptr;
}

CKorvantaModel* KorvantaController::getModel() const
{
    CMacKorvantaDoc* pDoc = getDocument();
    return pDoc != nullptr ? pDoc->GetModel() : nullptr;
}

void KorvantaController::incrementChangeCount()
{
    if (KorvantaDocument* pDocument = korvantaDocument())
        pDocument->updateChangeCount(platform::kChangeDone);
}

// ---- the window "KorvantaDocument": the GL view over a status bar of the prompt and the
// measurements box; the toolbar's outlets and those of later windows' parts stay null.

void KorvantaController::loadWindow()
{
    const double width = kViewWidth;
    const double height = kViewHeight + kStatusBarHeight;
    m_pWatcher = std::make_unique<WindowWatcher>(*this);
    m_pWindow = std::make_unique<KorvantaWindow>(this, platform::Rect{0, 0, width, height});
    m_pWindow->setMinSize(platform::Size{kMinimumWidth, kStatusBarHeight + 1.0});
    // Where the window first stands: the middle of the screen; later windows cascade from it.
    m_pWindow->center();
    platform::View* pContent = m_pWindow->contentView();

    auto glView = std::make_unique<KorvantaGLView>(platform::Rect{0, kStatusBarHeight, width, kViewHeight});
    mainView_ = glView.get();
    mainView_->setController(this);
    pContent->addSubview(std::move(glView));

    m_pStatusBar =
        pContent->addSubview(std::make_unique<platform::View>(platform::Rect{0, 0, width, kStatusBarHeight}));
    auto makeField = [this](bool bEditable)
    {
        m_fields.push_back(std::make_unique<platform::TextField>());
        platform::TextField* pField = m_fields.back().get();
        pField->setFontSize(11.0);
        pField->setEditable(bEditable);
        m_pStatusBar->addSubview(pField);
        return pField;
    };
    m_pPromptText = makeField(false);
    m_pVcbLabel = makeField(false);
    m_pVcbValue = makeField(false);
    m_pVcbValue->setDrawsBackground(true);
    m_pVcbValue->setBackgroundColor(PlainColor());
    m_pVcbValue->setTarget(this);
    m_pVcbValue->setAction("onVCBTextEntered:");
    layoutStatusBar();

    m_pWindow->setDelegate(m_pWatcher.get());
    awakeFromNib();
    windowDidLoad();
    // The toolbar and the indicators follow the model from here on.
    setUpToolbar();
    startIndicators();
    // Placed once its toolbar is in, so that the toolbar stays on the screen as well.
    cascadeWindow(*m_pWindow);
}

void KorvantaController::layoutStatusBar()
{
    if (m_pStatusBar == nullptr || m_pWindow == nullptr)
        return;
    const platform::Rect content = m_pWindow->contentView()->frame();
    constexpr double kLabelWidth = 110.0;
    constexpr double kValueWidth = 120.0;
    constexpr double kMargin = 4.0;
    constexpr double kFieldHeight = 17.0;
    const double y = (kStatusBarHeight - kFieldHeight) / 2.0;
    m_pStatusBar->setFrame(platform::Rect{0, 0, content.width, kStatusBarHeight});
    const double valueX = content.width - kMargin - kValueWidth;
    const double labelX = valueX - kMargin - kLabelWidth;
    m_pVcbValue->setFrame(platform::Rect{valueX, y, kValueWidth, kFieldHeight});
    m_pVcbLabel->setFrame(platform::Rect{labelX, y, kLabelWidth, kFieldHeight});
    m_pPromptText->setFrame(platform::Rect{kMargin, y, std::max(labelX - 2.0 * kMargin, 0.0), kFieldHeight});
    if (m_pProgressBar)
        m_pProgressBar->setFrame(platform::Rect{labelX, y, kLabelWidth + kValueWidth, kFieldHeight});
    if (mainView_ != nullptr)
    {
        // The scene tabs, while shown, keep the top row of the window.
        const bool bTabsShown = m_pPageTabController && m_pPageTabController->areTabsShown();
        const double tabs = bTabsShown ? kTabRowHeight : 0.0;
        mainView_->setFrame(platform::Rect{0, kStatusBarHeight, content.width,
                                           std::max(content.height - kStatusBarHeight - tabs, 1.0)});
    }
}

void KorvantaController::showWindow()
{
    if (!m_pWindow)
    {
        // A run without a display draws, if at all, on contexts of its own: it loads no window's GL
        // view, nor the graphics driver such a view would look at (the card list is read by the GL view
        // of the next run that shows a window).
        if (!m_run.buildsWindows())
            return;
        loadWindow();
    }
    if (platform::Document* pDocument = document())
        pDocument->showEditedMark();
    m_pWindow->makeKeyAndOrderFront(nullptr);
}

CViewDefinition KorvantaController::firstViewDefinition(const CKorvantaModel* pModel)
{
    // What loadWindow, awakeFromNib and windowDidLoad do to the GL view's view definition, in their
    // order: the GL view's frame, the model's camera, the saved frame, the scene tabs' row. A size
    // the view cannot take (none high) leaves the one it has, as the view's own resize does.
    CViewDefinition definition;
    // In points, as on a plain screen: what a document prints does not follow the screen's density.
    const auto resize = [&definition](double width, double height)
    {
        const int w = platform::View::backingPixels(width, 1.0);
        const int h = platform::View::backingPixels(height, 1.0);
        if (w > 0 && h > 0)
            definition.SetViewport(0, 0, w, h);
    };
    resize(kViewWidth, kViewHeight);
    if (pModel != nullptr)
        definition.SetCamera(pModel->GetCamera());
    platform::Size content{kViewWidth, kViewHeight + kStatusBarHeight};
    const std::optional<std::string> frameText =
        platform::UserDefaults::standard().stringForKey("Korvanta.MainFrameSize");
    if (frameText && !frameText->empty())
        if (const std::optional<platform::Rect> frame = MainFrameFromString(*frameText))
            content = platform::Size{std::max(frame->width, kMinimumWidth),
                                     std::max(frame->height, kStatusBarHeight + 1.0)};
    const double viewHeight = std::max(content.height - kStatusBarHeight, 1.0);
    resize(content.width, viewHeight);
    const CPageList* pPages = pModel != nullptr ? pModel->GetPages() : nullptr;
    if (pPages != nullptr && pPages->GetCount() > 0)
        resize(content.width, viewHeight - kTabRowHeight);
    return definition;
}

void KorvantaController::awakeFromNib()
{
    if (mainView_ != nullptr)
        pushActiveKorvantaView(mainView_->GetView());
    CMacKorvantaView* pView = GetMacView();
    CMacKorvantaDoc* pDoc = getDocument();
    if (pDoc != nullptr && pView != nullptr)
    {
        pView->AttachModel(pDoc->GetModel());
        pView->SetToolManager(pDoc->GetToolManager(), false);
    }
    if (pDoc != nullptr)
        m_pToolManager = pDoc->GetToolManager();
    if (KorvantaDocument* pDocument = korvantaDocument())
        m_pWindow->setTitle(windowTitleForDocumentDisplayName(pDocument->title()));
    setShouldCascadeWindows(!platform::UserDefaults::standard().boolForKey("FixedWindowPosition"));
    const std::optional<std::string> frameText =
        platform::UserDefaults::standard().stringForKey("Korvanta.MainFrameSize");
    if (frameText && !frameText->empty())
    {
        if (const std::optional<platform::Rect> frame = MainFrameFromString(*frameText))
            m_pWindow->setFrame(*frame, false);
    }
    if (KorvantaDocument* pDocument = korvantaDocument())
        platform::NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const platform::Notification&)
            {
                CMacKorvantaDoc* pDoc = getDocument();
                ISketchView* pView = GetView();
                if (pDoc == nullptr || pView == nullptr)
                    return;
                pView->ResetFrameTimes();
                if (CKorvantaModel* pModel = pDoc->GetModel())
                    pView->AnimateToCamera(pModel->GetCamera(), 0.0);
                pDoc->Activate();
                // The camera may be the one shown already: the model read anew is drawn all the same.
                pView->Invalidate(false);
            },
            notification::kModelDidRevert, pDocument);
    setStatusPaneString(0, platform::String(), false);
    setStatusPaneString(1, platform::String(), false);
    setStatusPaneString(2, platform::String(), false);
    ignoreTextFromVCB = false;
    vcbPromptDelta_ = m_pVcbValue->frame().maxX() - m_pPromptText->frame().maxX();
    KVRNotificationCenter::defaultCenter()->addObserver(this, "onModelDeleted:", notification::kDeleteModel);
}

void KorvantaController::windowDidLoad()
{
    // The scene tabs take the row above the view, or leave it to the view for a model without scenes.
    PageTabController* pTabs = pageTabController();
    pTabs->setController(this);
    pTabs->setView(GetMacView());
    if (FirstWindowPending())
    {
        FirstWindowPending() = false;
        // The first window of the run is nudged once so that its window surface is realised.
        const platform::Point origin = m_pWindow->frame().origin();
        m_pWindow->setFrameOrigin(platform::Point{origin.x + 1.0, origin.y});
        m_pWindow->setFrameOrigin(origin);
    }
    m_draggedTypes.assign(std::begin(kDraggedTypes), std::end(kDraggedTypes));
}

bool KorvantaController::adjustFrame()
{
    if (!m_pWindow)
        return false;
    platform::Rect frame = m_pWindow->frame();
    const bool bAdjusted = ToolPaletteController::adjustFrame(&frame, m_pWindow.get());
    if (bAdjusted)
        m_pWindow->setFrame(
            appkit::RKInspectorManager::sharedInspectorManager().adjustFrame(frame, *m_pWindow), false);
    return bAdjusted;
}

platform::Rect KorvantaController::windowWillUseStandardFrame(platform::Rect defaultFrame) const
{
    if (!m_pWindow)
        return defaultFrame;
    ToolPaletteController::adjustFrame(&defaultFrame, m_pWindow.get());
    return appkit::RKInspectorManager::sharedInspectorManager().adjustFrame(defaultFrame, *m_pWindow);
}

void KorvantaController::windowWillMiniaturize()
{
    if (mainView_ == nullptr || m_pImageView || m_pWindow == nullptr)
        return;
    std::shared_ptr<const platform::BitmapImageRep> snapshot = mainView_->imageWithTIFFInsideRect({});
    if (!snapshot)
        return;
    m_pImageView = std::make_unique<platform::ImageView>(mainView_->frame());
    m_pImageView->setImage(std::move(snapshot));
    m_pImageView->setEditable(false);
    m_pImageView->setImageAlignment(platform::kImageAlignCenter);
    m_pWindow->contentView()->addSubview(m_pImageView.get());
    m_pWindow->display();
    // The GL view keeps its place (and its owner) hidden under the picture and draws nothing meanwhile:
    // no draw of it needs blocking (a block left standing would eat its first frame back).
    mainView_->setHidden(true);
    popActiveKorvantaView();
}

void KorvantaController::windowDidDeminiaturize()
{
    if (m_pImageView)
    {
        mainView_->setFrame(m_pImageView->frame());
        m_pImageView->removeFromSuperview();
        m_pImageView.reset();
        mainView_->setHidden(false);
        pushActiveKorvantaView(mainView_->GetView());
    }
    if (mainView_ != nullptr)
    {
        mainView_->resetSurface();
        makeViewFirstResponder(mainView_);
    }
}

void KorvantaController::onModelDeleted(CKorvantaModel* pModel)
{
    if (pModel != nullptr && pModel == getModel())
        KVRNotificationCenter::defaultCenter()->removeObserver(this);
}

// ---- the active views

CMacKorvantaView* KorvantaController::GetMacView() const
{
    return dynamic_cast<CMacKorvantaView*>(GetView());
}

void KorvantaController::syncActiveViewSlot() const
{
    if (CurrentController() == this)
        SetActiveView(GetView());
}

void KorvantaController::pushActiveKorvantaView(ISketchView* pView)
{
    if (pView == nullptr)
        return;
    m_activeViewStack.push_back(pView);
    syncActiveViewSlot();
}

ISketchView* KorvantaController::popActiveKorvantaView()
{
    if (m_activeViewStack.empty())
        return nullptr;
    ISketchView* pTop = m_activeViewStack.back();
    m_activeViewStack.pop_back();
    syncActiveViewSlot();
    return pTop;
}

void KorvantaController::forgetActiveViews()
{
    // The core's slot never keeps a view of this window once the window lets go of it, whichever
    // document is current by then.
    for (ISketchView* pView : m_activeViewStack)
        if (GetActiveView() == pView)
            SetActiveView(nullptr);
    m_activeViewStack.clear();
}

void KorvantaController::setView(ISketchView* pView)
{
    forgetActiveViews();
    pushActiveKorvantaView(pView);
    if (pView == nullptr)
        syncActiveViewSlot();
}

void KorvantaController::setToolManager(CToolManager* pManager)
{
    m_pToolManager = pManager;
    if (CMacKorvantaView* pView = GetMacView())
        pView->SetToolManager(pManager, false);
}

void KorvantaController::invalidateView()
{
    if (ISketchView* pView = GetView())
        pView->Invalidate(false);
}

void KorvantaController::makeViewFirstResponder(platform::View* pView)
{
    if (m_pWindow == nullptr)
        return;
    ignoreTextFromVCB = true;
    // A view that takes no keys leaves them to the window, and so to this controller.
    if (!m_pWindow->makeFirstResponder(pView))
        m_pWindow->makeFirstResponder(nullptr);
    ignoreTextFromVCB = false;
}

POINT KorvantaController::pointFromPoint(platform::Point point) const
{
    if (mainView_ == nullptr)
        return POINT{static_cast<int>(point.x), 0};
    int x = 0, y = 0;
    mainView_->modelViewPoint(point, x, y);
    return POINT{x, y};
}

CFace* KorvantaController::pickFaceAtPoint(platform::Point point) const
{
    ISketchView* pView = GetView();
    if (pView == nullptr)
        return nullptr;
    CPickHelper helper(pView, pointFromPoint(point), 0);
    const int count = helper.Pick(nullptr, nullptr);
    // The records come nearest first.
    for (int i = 0; i < count; ++i)
        if (CPickRecord* pRecord = helper.GetPickRecord(i))
            if (auto* pFace = dynamic_cast<CFace*>(pRecord->GetLeaf()))
                return pFace;
    return nullptr;
}

void KorvantaController::mouseMoved(const platform::Event& event)
{
    if (mainView_ == nullptr || mainView_->superview() == nullptr)
        return;
    const platform::Point inSuperview =
        mainView_->superview()->convertPointFromView(event.locationInWindow(), nullptr);
    if (mainView_->hitTest(inSuperview) == mainView_)
        mainView_->mouseMoved(event);
}

// ---- window delegate

void KorvantaController::windowDidBecomeMain()
{
    CKorvantaModel* pPrevious = CKorvantaModel::GetActiveModel();
    CKorvantaModel* pNew = nullptr;
    KorvantaDocument* pDocument = korvantaDocument();
    platform::DocumentController::shared().setCurrentDocument(pDocument);
    if (CMacKorvantaDoc* pDoc = getDocument())
    {
        if (pPrevious != pDoc->GetModel())
            pDoc->Activate();
        pNew = pDoc->GetModel();
        CToolManager* pTools = pDoc->GetToolManager();
        if (pTools != nullptr && pTools->GetActiveTool() == nullptr)
            pTools->SelectTool(new CCameraOrbitTool(false), kOrbitToolId);
        // The tool may have taken over before this window showed (File > Open), its prompt going to
        // the window in front then: this window says it now.
        if (const UINT prompt = PromptIdOfActiveTool(pTools); prompt != 0)
            setStatusPaneId(0, prompt, true);
        // The box shows what this document's tool takes, whatever changed while it was behind.
        if (vcbEditable_ != IsVCBEditable())
            setVCBEditable(IsVCBEditable());
        // Back from the image editor: pictures edited meanwhile come into their materials.
        CheckTextureFileChanges(pDoc->GetEditTextureMonitor(false));
    }
    else
    {
        CKorvantaModel::SetActiveModel(nullptr);
    }
    syncActiveViewSlot();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName(notification::kViewChanged, this);
    ModelChangeNotification change{pPrevious, pNew};
    center.postNotificationName(notification::kModelChanged, &change);
}

void KorvantaController::windowDidBecomeKey()
{
    platform::NotificationCenter::defaultCenter().postNotificationName(notification::kKeyWindowChanged,
                                                                       nullptr);
}

void KorvantaController::releaseRenderResources()
{
    // The drawing objects go while the render engine still runs: the window itself may go only after
    // the application has shut the engine down.
    if (auto* pSketch = dynamic_cast<CSketchView*>(GetView()))
        pSketch->ReleaseDrawingObjects();
}

void KorvantaController::windowWillClose()
{
    if (vcbCharInputTimer_ != 0)
    {
        platform::RunLoop::main().cancelTimer(vcbCharInputTimer_);
        vcbCharInputTimer_ = 0;
    }
    if (mainView_ != nullptr)
        mainView_->cancelNextFrame();
    if (ISketchView* pView = GetView())
    {
        releaseRenderResources();
        if (CMacKorvantaView* pMac = GetMacView())
            pMac->ReleaseGLObjects();
        pView->SetModel(nullptr);
    }
    forgetActiveViews();
    // A window closed while miniaturised lets go of its snapshot.
    if (m_pImageView)
    {
        m_pImageView->removeFromSuperview();
        m_pImageView.reset();
    }
    stopIndicators();
    if (m_pPageTabController)
        m_pPageTabController->setView(nullptr);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_draggedTypes.clear();
}

void KorvantaController::windowDidResize()
{
    layoutStatusBar();
}

platform::Size KorvantaController::windowWillResize(platform::Size proposed) const
{
    return platform::Size{std::max(proposed.width, kMinimumWidth), proposed.height};
}

platform::String
KorvantaController::windowTitleForDocumentDisplayName(const platform::String& displayName) const
{
    const platform::String name = platform::Bundle::main().localizedString(platform::String(u"CFBundleName"),
                                                                           platform::String(kProductName));
    return platform::String(displayName.units() + u" - " + name.units());
}

// ---- keys

const platform::ActionTable* KorvantaController::actionTable() const
{
    static const platform::ActionTable table = []
    {
        platform::ActionTable all = {
            {selector::kKeyDown, platform::Action<&KorvantaController::keyDown>},
            {selector::kKeyUp, platform::Action<&KorvantaController::keyUp>},
            {selector::kOnVCBTextEntered, platform::Action<&KorvantaController::onVCBTextEntered>},
            {selector::kOnModelDeleted, platform::Action<&KorvantaController::onModelDeleted>},
        };
        addWindowActions(all);
        addToolbarActions(all);
        addFileActions(all);
        return all;
    }();
    return &table;
}

void KorvantaController::keyDown(const platform::Event& event)
{
    unsigned flags = event.modifierFlags() & kKeyFlagsMask;
    const bool bRepeat = event.isARepeat();
    if (event.characters().empty())
        return;
    UINT key = event.characters().units()[0];
    CMacKorvantaView* pView = GetMacView();
    if (pView == nullptr)
        return;
    // A key with Command (Linux Ctrl) belongs to the menus: one whose item is disabled (Ctrl+Z with
    // nothing to undo) must not run the plain key's shortcut.
    if (!bRepeat && pView->IsTypedTextEmpty() && (flags & platform::kCommandKeyMask) == 0)
    {
        CBaseShortcutManager* pShortcuts = GetCurrentShortcutManager();
        const platform::String& plain = event.charactersIgnoringModifiers();
        if (pShortcuts != nullptr && !plain.empty() &&
            pShortcuts->HandleKey(
                (flags & platform::kControlKeyMask) != 0, (flags & platform::kAlternateKeyMask) != 0,
                (flags & platform::kShiftKeyMask) != 0, static_cast<TCHAR>(plain.units()[0])))
            return;
    }
    if (key == platform::kEnterCharacter)
    {
        key = platform::kCarriageReturnCharacter;
        flags &= ~static_cast<unsigned>(platform::kNumericPadKeyMask);
    }
    pView->OnKeyDown(key, bRepeat ? 2 : 1, flags);
}

void KorvantaController::keyUp(const platform::Event& event)
{
    if (event.characters().empty())
        return;
    if (CMacKorvantaView* pView = GetMacView())
        pView->OnKeyUp(event.characters().units()[0], 1, event.modifierFlags());
}

void KorvantaController::flagsChanged(const platform::Event& event)
{
    const unsigned flags = event.modifierFlags();
    const unsigned changed = flags ^ m_lastFlags;
    for (unsigned mask : kModifierOrder)
    {
        if ((changed & mask) == 0)
            continue;
        if (CMacKorvantaView* pView = GetMacView())
        {
            if ((flags & mask) != 0)
                pView->OnKeyDown(mask, 1, flags);
            else
                pView->OnKeyUp(mask, 1, flags);
        }
        break;
    }
    m_lastFlags = flags;
}

// ---- status panes and the measurements box

void KorvantaController::setVCBLabelText(const platform::String& text, const platform::ColorRef& color)
{
    vcbLabel_ = text;
    vcbTitleTextColor_ = color;
    // Both places of the box show the same label and value.
    for (platform::TextField* pLabel : {m_pVcbLabel, vcbToolbarItemTitle_})
        if (pLabel != nullptr)
        {
            pLabel->setStringValue(text);
            pLabel->setTextColor(color);
        }
}

void KorvantaController::setVCBValueText(const platform::String& text)
{
    vcbValue_ = text;
    for (platform::TextField* pValue : {m_pVcbValue, vcbToolbarItemValue_})
        if (pValue != nullptr)
            pValue->setStringValue(text);
}

void KorvantaController::setStatusPaneString(int pane, const platform::String& text, bool)
{
    switch (pane)
    {
    case 0:
        // Tools say their prompt again on every pointer move; drawing the field at once is for a new
        // prompt only, or each frame of a drag would wait for the status bar's paint and its flush.
        if (m_pPromptText != nullptr && m_pPromptText->stringValue() != text)
        {
            m_pPromptText->setStringValue(text);
            m_pPromptText->setNeedsDisplay(true);
            m_pPromptText->display();
        }
        break;
    case 1:
        if (text.empty())
            setVCBLabelText(DefaultLabel(), DarkGrey());
        else
            setVCBLabelText(text, Black());
        break;
    case 2:
        setVCBValueText(text);
        break;
    default:
        break;
    }
}

void KorvantaController::setStatusPaneText(int pane, const CString& text, bool bUpdate)
{
    setStatusPaneString(pane, ToString(text), bUpdate);
}

void KorvantaController::setStatusPaneId(int pane, UINT nID, bool bUpdate)
{
    if (nID == 0)
    {
        setStatusPaneString(pane, platform::String(), bUpdate);
        return;
    }
    char key[16];
    std::snprintf(key, sizeof key, "%u", nID);
    const platform::String keyText = platform::String::fromUTF8(key);
    CString text;
    // A string the table lacks shows as its number.
    setStatusPaneString(pane, text.LoadString(nID) ? ToString(text) : keyText, bUpdate);
}

void KorvantaController::setStatusPaneFromTextInput(int pane, const CString& text, bool bUpdate)
{
    vcbCharInputDate_ = platform::monotonicTime();
    setStatusPaneText(pane, text, bUpdate);
    setVCBColorEdited(true);
}

void KorvantaController::setVCBColorEdited(bool bEdited)
{
    m_bVcbEdited = bEdited;
    for (platform::TextField* pValue : {m_pVcbValue, vcbToolbarItemValue_})
        if (pValue != nullptr)
            pValue->setBackgroundColor(bEdited ? EditedColor() : PlainColor());
}

void KorvantaController::vcbCharInputTimerFired()
{
    if (!vcbCharInputDate_ || platform::monotonicTime() - *vcbCharInputDate_ > 5.0)
        setVCBColorEdited(false);
}

void KorvantaController::setVCBEditable(bool bEditable)
{
    vcbEditable_ = bEditable;
    for (platform::TextField* pValue : {m_pVcbValue, vcbToolbarItemValue_})
        if (pValue != nullptr)
            pValue->setEditable(bEditable);
    makeViewFirstResponder(mainView_);
    if (!bEditable)
    {
        vcbCharInputDate_.reset();
        setVCBColorEdited(false);
    }
}

void KorvantaController::onVCBTextEntered(platform::TextField* pSender)
{
    if (ignoreTextFromVCB || pSender == nullptr)
        return;
    CMacKorvantaView* pView = GetMacView();
    if (pView == nullptr)
        return;
    pView->OnUserText(CString(pSender->stringValue().c_str()));
    // The keyboard goes back to the model view on the next turn.
    platform::RunLoop::main().performAfterDelay(0.0, [this] { makeViewFirstResponder(mainView_); });
}

void KorvantaController::showProgressBar(bool bShow)
{
    if (bShow && !m_pProgressBar)
    {
        if (m_pVcbLabel == nullptr || m_pVcbValue == nullptr || m_pVcbLabel->superview() == nullptr)
            return;
        platform::View* pBar = m_pVcbLabel->superview();
        const platform::Rect label = m_pVcbLabel->frame();
        m_pProgressBar = std::make_unique<platform::ProgressIndicator>(
            platform::Rect{label.x, label.y, label.width + m_pVcbValue->frame().width, label.height});
        m_pProgressBar->setIndeterminate(true);
        m_pProgressBar->setUsesThreadedAnimation(true);
        // The box's fields stay alive, out of the bar, while the indicator stands in their place.
        m_pVcbLabel->removeFromSuperview();
        m_pVcbValue->removeFromSuperview();
        pBar->addSubview(m_pProgressBar.get());
        m_pProgressBar->startAnimation(nullptr);
        return;
    }
    if (!m_pProgressBar)
        return;
    platform::View* pBar = m_pProgressBar->superview();
    m_pProgressBar->stopAnimation(nullptr);
    m_pProgressBar->removeFromSuperview();
    m_pProgressBar.reset();
    if (pBar != nullptr)
    {
        pBar->addSubview(m_pVcbLabel);
        pBar->addSubview(m_pVcbValue);
    }
}

void KorvantaController::showPercentDone(double percent)
{
    if (!m_pProgressBar)
        return;
    if (m_pProgressBar->isIndeterminate())
    {
        m_pProgressBar->stopAnimation(nullptr);
        m_pProgressBar->setIndeterminate(false);
        m_pProgressBar->setMinValue(0.0);
        m_pProgressBar->setMaxValue(100.0);
    }
    m_pProgressBar->setDoubleValue(std::clamp(percent, 0.0, 100.0));
    m_pProgressBar->display();
}

// ---- lookups and services of the current view

CMacFeedbackManager* GetActiveFeedbackManager()
{
    CMacKorvantaView* pView = GetActiveMacView();
    return pView != nullptr ? pView->GetFeedbackManager() : nullptr;
}

// ---- the model windows' part of the view's host

void SetStatusPaneInModelWindows(int pane, const CString& text, bool bUpdate, ISketchView* pView)
{
    if (KorvantaController* pController = KorvantaController::controllerForView(pView))
    {
        pController->setStatusPaneText(pane, text, bUpdate);
        return;
    }
    for (KorvantaController* pController : CurrentControllers())
        pController->setStatusPaneText(pane, text, bUpdate);
}

void SetStatusPaneFromTextInputInModelWindows(int pane, const CString& text, ISketchView* pView)
{
    if (KorvantaController* pController = KorvantaController::controllerForView(pView))
    {
        pController->setStatusPaneFromTextInput(pane, text, true);
        return;
    }
    for (KorvantaController* pController : CurrentControllers())
        pController->setStatusPaneFromTextInput(pane, text, true);
}

void SetVCBEditableInModelWindows(bool bEditable)
{
    for (KorvantaController* pController : CurrentControllers())
        pController->setVCBEditable(bEditable);
}

bool PushActiveViewOnCurrentWindow(ISketchView* pView)
{
    return PushOnCurrentWindow(pView);
}
