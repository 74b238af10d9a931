/*
 * Runs the one shared Model Info window, from making its pages to passing model events on to the
 * page shown. showPanel makes the controller, loads the nib, activates and shows; the nib builder
 * at the end must be registered before that load can succeed. Each change of page goes through
 * selectControllerAtIndex with its remember flag, which retires the old page, swaps the view in
 * the box and activates the new one. activate and suspend bracket the time in which notifications
 * and ended transactions reach the page.
 */
#include "app/modelinfo/modelpropertiescontroller.h"

#include <algorithm>
#include <cstdio>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/modelinfo/modelcreditscontroller.h"
#include "app/modelinfo/modelgeneralcontroller.h"
#include "appkit/nib.h"
#include "foundation/CString.h"
#include "model/root/korvantamodel.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/views/platformselectors.h"
#include "tools/toolsnotifications.h"
#include "view/document/dbobserver.h"
#include "view/document/kvrnotificationcenter.h"

const char* const ModelPropertiesController::kClassName = "ModelPropertiesController";
const char* const ModelPropertiesController::kNibName = "ModelPropertiesPanel";
// The value stored under this key is a page's class name, not its row, so it still finds the page
// when the list grows, shrinks or sorts differently.
const char* const ModelPropertiesController::kDefaultsKey = "DefaultModelInfoInspector";

namespace
{

// The window's pages, made by class name: a page class not registered yet is left out. Every page
// of the model is here, not only general, statistics and credits: the menu commands that open Model
// Info on the location or scene-transition page would otherwise find no page to show.
const char* const kMiWindowPages[] = {"ModelGeneralController",
                                      "ModelStatisticsController",
                                      "ModelCreditsController",
                                      "UnitsPropertiesController",
                                      "LocationPropertiesController",
                                      "TourguideSettingsController",
                                      "ComponentSettingsController",
                                      "ModelBehaviorController",
                                      "ModelColorsController",
                                      "TextStyleController",
                                      "DimStyleController"};

// Returns a reference to the pointer itself, so that controller and releaseSharedInstance can
// assign through it.
ModelPropertiesController*& MiSharedInstance()
{
    static ModelPropertiesController* shared = nullptr;
    return shared;
}

} // namespace

// ---- class operations

void ModelPropertiesController::showPanel(void* sender)
{
    ModelPropertiesController* controller = ModelPropertiesController::controller(true);
    controller->loadWindow();
    // A first load has already activated through windowDidLoad. This test is for a window opened
    // again after windowWillClose suspended it.
    if (controller->window() != nullptr && !controller->isActive())
        controller->activate();
    controller->showWindow(sender);
}

bool ModelPropertiesController::isPanelShown()
{
    // Reads the shared pointer directly, so that merely asking does not make a controller.
    ModelPropertiesController* controller = MiSharedInstance();
    return controller != nullptr && controller->window() != nullptr && controller->window()->isVisible();
}

void ModelPropertiesController::showPanelForClass(const std::string& className)
{
    // Showing comes first because it makes the controller and loads the browser. On a first load
    // awakeFromNib may pick the stored page, which the selection below then replaces.
    showPanel(nullptr);
    if (ModelPropertiesController* controller = MiSharedInstance())
        controller->selectInspectorForClass(className);
}

ModelPropertiesController* ModelPropertiesController::controller(bool create)
{
    if (MiSharedInstance() == nullptr && create)
        MiSharedInstance() = new ModelPropertiesController();
    return MiSharedInstance();
}

void ModelPropertiesController::releaseSharedInstance()
{
    // Deleting null does nothing, so a call before any window was made is harmless. With the
    // pointer cleared, a later controller(true) starts afresh.
    delete MiSharedInstance();
    MiSharedInstance() = nullptr;
}

// ---- creation

ModelPropertiesController::ModelPropertiesController()
{
    // Room for every name in kMiWindowPages. It is only a capacity: fewer registered classes give
    // a shorter list.
    m_propertiesControllers.reserve(11);
    for (const char* name : kMiWindowPages)
        if (std::unique_ptr<PropertiesController> page = MakePropertiesController(name))
            m_propertiesControllers.push_back(std::move(page));
    // Pages that compare equal keep their order from kMiWindowPages. Row 0, the fallback in
    // awakeFromNib, is therefore the first page after sorting, not the first name in that array.
    std::stable_sort(m_propertiesControllers.begin(), m_propertiesControllers.end(),
                     [](const std::unique_ptr<PropertiesController>& a,
                        const std::unique_ptr<PropertiesController>& b) { return a->compare(*b) < 0; });
}

ModelPropertiesController::~ModelPropertiesController()
{
    // Goes first, while the active page still exists to be deactivated and before the observers
    // that hold this object are left pointing at freed memory.
    suspend();
    if (m_window != nullptr)
    {
        // The window must not call back into a controller that is being destroyed.
        m_window->setDelegate(nullptr);
        // The box shows a page's view, which the page owns: take it out before either goes.
        if (m_pInfoView != nullptr)
            for (platform::View* view : std::vector<platform::View*>(m_pInfoView->subviews()))
                view->removeFromSuperview();
        m_window.reset();
    }
    // This pointer does not own its page; it points into the list freed next.
    m_pActiveController = nullptr;
    m_propertiesControllers.clear();
}

bool ModelPropertiesController::loadWindow()
{
    if (m_window != nullptr)
        return true;
    // A failed load is not tried again by this object. The flag is set before the attempt, and a
    // successful load is caught by the window test above.
    if (m_bNibTried)
        return false;
    m_bNibTried = true;
    // The builder gets this object as owner and hands over the window, box and browser through the
    // setters, so a builder that succeeds without setting a window still counts as a failure.
    if (!appkit::loadNibNamed(kNibName, *this) || m_window == nullptr)
        return false;
    m_window->setFrameAutosaveName(platform::String::fromUTF8(kNibName));
    m_window->setDelegate(this);
    // awakeFromNib chooses the page before windowDidLoad activates, so the first onModelChanged
    // sent by activate already has a page to fill.
    awakeFromNib();
    windowDidLoad();
    return true;
}

void ModelPropertiesController::showWindow(void* sender)
{
    if (loadWindow())
        m_window->makeKeyAndOrderFront(sender);
}

void ModelPropertiesController::awakeFromNib()
{
    if (auto* panel = dynamic_cast<platform::Panel*>(m_window.get()))
        panel->setFloatingPanel(true);
    if (m_pTabBrowser != nullptr)
    {
        // The delegate supplies the row count and the cells, so it is set before the column is
        // loaded.
        m_pTabBrowser->setDelegate(this);
        m_pTabBrowser->setTarget(this);
        m_pTabBrowser->setAction(selector::kOnTabSelected);
        m_pTabBrowser->loadColumnZero();
    }
    const std::optional<std::string> stored = platform::UserDefaults::standard().stringForKey(kDefaultsKey);
    // A stored name whose class is not registered is passed over, and the first row is taken
    // instead.
    if (stored && PropertiesClassExists(*stored))
    {
        selectInspectorForClass(*stored);
        return;
    }
    // The highlighted row and the page shown are set by separate calls. Passing false leaves the
    // stored choice untouched, since the user chose nothing here.
    if (m_pTabBrowser != nullptr)
        m_pTabBrowser->selectRow(0, 0);
    selectControllerAtIndex(0, false);
}

void ModelPropertiesController::windowDidLoad()
{
    activate();
}

// ---- pages

void ModelPropertiesController::addPropertiesController(std::unique_ptr<PropertiesController> controller)
{
    if (controller == nullptr)
        return;
    // Appending keeps the rows and indices of the existing pages valid. Before the nib is loaded
    // there is no browser to refresh, and loadColumnZero will count the page later.
    m_propertiesControllers.push_back(std::move(controller));
    if (m_pTabBrowser != nullptr)
        m_pTabBrowser->reloadColumn(0);
}

PropertiesController* ModelPropertiesController::propertiesControllerAtIndex(int index) const
{
    // With 11 pages the indices 0 to 10 are valid, while -1 and 11 give null. Callers use null as
    // the sign that there is nothing to show.
    if (index < 0 || index >= propertiesControllerCount())
        return nullptr;
    return m_propertiesControllers[static_cast<size_t>(index)].get();
}

void ModelPropertiesController::selectControllerAtIndex(int index, bool remember)
{
    PropertiesController* page = propertiesControllerAtIndex(index);
    // This return comes before the write to the defaults, so choosing the page already shown
    // stores nothing.
    if (page == nullptr || page == m_pActiveController)
        return;
    if (remember)
        platform::UserDefaults::standard().setString(kDefaultsKey, page->className());
    // The old page is deactivated while its view is still in the box; the new one is activated
    // only once it is the active page and its view has been put in place.
    if (m_pActiveController != nullptr)
        m_pActiveController->deactivate();
    m_pActiveController = page;
    showPageView(page);
    page->activate();
}

// Swaps the box's content for the page's view and places it by its height. In a box 360 high, a
// view 300 high gets y = 60; one 400 high gets 0 rather than -40.
void ModelPropertiesController::showPageView(PropertiesController* controller)
{
    platform::View* view = controller->view();
    if (m_pInfoView == nullptr)
        return;
    // Walks a copy of the list, because removing a view changes the box's own list during the
    // loop.
    for (platform::View* shown : std::vector<platform::View*>(m_pInfoView->subviews()))
        if (shown != view)
            shown->removeFromSuperview();
    // A page without a view leaves the box empty, as the others were removed above. A view already
    // in the box keeps its place.
    if (view == nullptr || view->superview() == m_pInfoView)
        return;
    // Pages are of different heights: each stands at the top of the box, beside the list's first row.
    view->setFrameOrigin({0.0, std::max(0.0, m_pInfoView->bounds().height - view->frame().height)});
    m_pInfoView->addSubview(view);
}

void ModelPropertiesController::selectControllerAtIndex(int index)
{
    // The cast turns a negative index into a very large number, so -1 fails the same comparison as
    // an index past the end.
    if (m_pTabBrowser != nullptr && static_cast<unsigned>(index) < m_propertiesControllers.size())
        m_pTabBrowser->selectRow(index, 0);
}

void ModelPropertiesController::selectInspectorForClass(const std::string& className)
{
    // Stays -1 when no page matches; selectControllerAtIndex then finds no page and returns. When
    // several pages match, the one earliest in the list wins.
    int index = -1;
    for (int i = 0; i < propertiesControllerCount(); ++i)
        if (m_propertiesControllers[static_cast<size_t>(i)]->isKindOfClass(className))
        {
            index = i;
            break;
        }
    if (m_pTabBrowser != nullptr)
        m_pTabBrowser->selectRow(index, 0);
    selectControllerAtIndex(index, false);
}

bool ModelPropertiesController::performActionOnSelectedController(const std::string& selector, void* object)
{
    // Asking first keeps a selector the page does not know from being sent, and lets the caller
    // tell that case by the false result.
    if (m_pActiveController == nullptr || !m_pActiveController->respondsToSelector(selector))
        return false;
    return m_pActiveController->performSelector(selector, object);
}

std::vector<platform::String> ModelPropertiesController::propertiesControllersLabels() const
{
    std::vector<platform::String> labels;
    labels.reserve(m_propertiesControllers.size());
    // Labels follow the list's order, so label i belongs to row i of the browser.
    for (const auto& page : m_propertiesControllers)
        labels.push_back(page->label());
    return labels;
}

// ---- following the model

void ModelPropertiesController::activate()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // A second activation without a suspension would deliver every notification twice.
    if (m_bIsActive)
        suspend();
    // Both blocks capture this object and are registered under it, so the single
    // removeObserver(this) in suspend takes them both away.
    center.addObserver(
        this, [this](const platform::Notification& note) { onModelChanged(&note); },
        notification::kModelChanged);
    // A revert is handled exactly as a change of model.
    center.addObserver(
        this, [this](const platform::Notification& note) { onModelChanged(&note); },
        notification::kModelDidRevert);
    KVRNotificationCenter* kvr = KVRNotificationCenter::defaultCenter();
    // This centre delivers by selector, and actionTable ties these selectors to their methods. A
    // change of name arrives at onModelSaved.
    kvr->addObserver(this, selector::kOnModelSaved, notification::kModelNameChanged);
    kvr->addObserver(this, selector::kOnNorthToolFInished, notification::kNorthToolFinished);
    m_bIsActive = true;
    // suspend frees the observer, so each activation after one makes a new one.
    if (m_pDBObserver == nullptr)
        m_pDBObserver = std::make_unique<CDBObserver>();
    m_pDBObserver->SetModel(CKorvantaModel::GetActiveModel());
    m_pDBObserver->SetTransactionEndTarget(this, selector::kOnTransactionEnd);
    // Brings the title and page up to date at once instead of waiting for the next notification.
    // The handler does not read its argument, so null will do.
    onModelChanged(nullptr);
}

void ModelPropertiesController::suspend()
{
    // The active pointer is kept, so a window opened again still has its page. The destructor can
    // run this again after a close, so a page's deactivate must bear being called twice.
    if (m_pActiveController != nullptr)
        m_pActiveController->deactivate();
    // onModelChanged tests for this null observer.
    m_pDBObserver.reset();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
    m_bIsActive = false;
}

void ModelPropertiesController::updateControls()
{
    CKorvantaModel* model = CKorvantaModel::GetActiveModel();
    // With no active model the title stays as it was; the page has already heard of the change
    // through its own onModelChanged.
    if (model == nullptr)
        return;
    if (m_window != nullptr)
    {
        const CString& loaded = model->m_loadedPathname;
        const std::u16string path(static_cast<LPCTSTR>(loaded), static_cast<size_t>(loaded.GetLength()));
        platform::String title;
        if (!path.empty())
        {
            // Only the part after the last slash is used: "/models/house" gives "house" and, with
            // the untranslated format, the title "house Info". A path without a slash is used
            // whole.
            const size_t slash = path.find_last_of(u'/');
            const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
            std::u16string format =
                platform::Bundle::main().localizedString(platform::String(u"%@ Info")).units();
            // A translation may put the name anywhere in the text. The first "%@", two characters
            // long, is replaced; a translation without one becomes the title unchanged.
            const size_t at = format.find(u"%@");
            if (at != std::u16string::npos)
                format.replace(at, 2, name);
            title = platform::String(format);
        }
        else
            title = PropertiesResourceString(21600);
        m_window->setTitle(title);
    }
    if (m_pActiveController != nullptr)
        m_pActiveController->updateControls();
}

// ---- handlers

void ModelPropertiesController::onModelChanged(const platform::Notification*)
{
    // The observer moves to the model now active before the page is told, so that later
    // transactions are heard from the right database.
    if (m_pDBObserver != nullptr)
        m_pDBObserver->SetModel(CKorvantaModel::GetActiveModel());
    if (m_pActiveController != nullptr)
        m_pActiveController->onModelChanged();
    updateControls();
}

void ModelPropertiesController::onModelSaved(void*)
{
    // The active model is still the same one here, so the observer is left alone; the title below
    // picks up the new name.
    if (m_pActiveController != nullptr)
        m_pActiveController->onModelChanged();
    updateControls();
}

// Only a page that answers to kOnEndTransaction is told. Selectors carry a plain void pointer, so
// const is cast away for the trip, and the page must treat the data as read-only.
void ModelPropertiesController::onTransactionEnd(const DBTransactionNotification* pNotification)
{
    // The page hears which kind of transaction ended: an undo or redo puts back what a page shows.
    if (m_pActiveController != nullptr &&
        m_pActiveController->respondsToSelector(selector::kOnEndTransaction))
        m_pActiveController->performSelector(selector::kOnEndTransaction,
                                             const_cast<DBTransactionNotification*>(pNotification));
}

void ModelPropertiesController::onNorthToolFInished(void*)
{
    // Finishing the north tool brings an open window forward but never opens a closed one.
    if (m_window != nullptr && m_window->isVisible())
        m_window->orderFront(nullptr);
}

void ModelPropertiesController::changeFont(void* sender)
{
    performActionOnSelectedController(platform::selector::kChangeFont, sender);
}

void ModelPropertiesController::onTabSelected(void* sender)
{
    // Null is tested first, because a null sender would equal a browser that was never set, and
    // the code below reads the browser.
    if (sender == nullptr || sender != static_cast<void*>(m_pTabBrowser))
    {
        char line[64];
        std::snprintf(line, sizeof line, "onTabSelected called from %p\n", sender);
        platform::logLine(line);
        return;
    }
    // A row that names no page is ignored by selectControllerAtIndex.
    selectControllerAtIndex(m_pTabBrowser->selectedRowInColumn(0), true);
}

int ModelPropertiesController::browserNumberOfRowsInColumn(platform::Browser&, int)
{
    return propertiesControllerCount();
}

void ModelPropertiesController::browserWillDisplayCell(platform::Browser&, platform::BrowserCell& cell,
                                                       int row, int)
{
    // The cell is left as it was for a row that has no page.
    if (row < 0 || row >= propertiesControllerCount())
    {
        std::printf("row %d is out of range %d\n", row, propertiesControllerCount());
        return;
    }
    cell.setStringValue(m_propertiesControllers[static_cast<size_t>(row)]->label());
    // A leaf leads to no further column, which keeps the list to one column.
    cell.setLeaf(true);
}

void ModelPropertiesController::windowWillClose(platform::Window&)
{
    // Closing only stops the observers. The controller and its window stay, and showPanel
    // activates them again.
    suspend();
}

void ModelPropertiesController::windowDidBecomeKey(platform::Window& window)
{
    // showPanel activates before it orders the window front, so the page does hear of the first
    // key change; after a suspension nothing is passed on.
    if (m_bIsActive && m_pActiveController != nullptr)
        m_pActiveController->windowDidBecomeKey(&window);
}

void ModelPropertiesController::windowDidResignKey(platform::Window& window)
{
    if (m_bIsActive && m_pActiveController != nullptr)
        m_pActiveController->windowDidResignKey(&window);
}

const platform::ActionTable* ModelPropertiesController::actionTable() const
{
    // Built once and shared by all calls. A handler reached by selector, such as those named in
    // activate and awakeFromNib, needs its entry here.
    static const platform::ActionTable table = {
        {selector::kOnTabSelected, platform::Action<&ModelPropertiesController::onTabSelected>},
        {selector::kOnModelSaved, platform::Action<&ModelPropertiesController::onModelSaved>},
        {selector::kOnNorthToolFInished, platform::Action<&ModelPropertiesController::onNorthToolFInished>},
        {selector::kOnTransactionEnd, platform::Action<&ModelPropertiesController::onTransactionEnd>},
        {platform::selector::kChangeFont, platform::Action<&ModelPropertiesController::changeFont>},
    };
    return &table;
}

// ---- registration

namespace
{

// The window: the browser of pages on the left, the box that shows a page on the right.
bool BuildModelPropertiesPanel(platform::Object& owner)
{
    // Any other owner makes the load fail, which loadWindow reports as false.
    auto* controller = dynamic_cast<ModelPropertiesController*>(&owner);
    if (controller == nullptr)
        return false;
    // The box is as wide as the widest page (location) and as high as the highest.
    auto window = std::make_unique<platform::Panel>(
        platform::Rect{120.0, 200.0, 590.0, 380.0},
        platform::kTitledWindowMask | platform::kClosableWindowMask | platform::kUtilityWindowMask);
    // Margins are 10 throughout: the browser ends at 150, the box runs from 160 to 580 of 590, and
    // both are 360 high within 380. When the window grows, only the box takes the extra width.
    auto content = std::make_unique<platform::View>(platform::Rect{0.0, 0.0, 590.0, 380.0});
    auto browser = std::make_unique<platform::Browser>(platform::Rect{10.0, 10.0, 140.0, 360.0});
    browser->setAutoresizingMask(platform::kViewHeightSizable);
    auto box = std::make_unique<platform::View>(platform::Rect{160.0, 10.0, 420.0, 360.0});
    box->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewHeightSizable);
    // The content view takes ownership and returns a plain pointer, so the browser and box outlets
    // are good only as long as the window that holds them.
    controller->setTabBrowser(static_cast<platform::Browser*>(content->addSubview(std::move(browser))));
    controller->setInfoView(content->addSubview(std::move(box)));
    window->setContentView(std::move(content));
    controller->setWindowOutlet(std::move(window));
    return true;
}

} // namespace

void RegisterModelInfoPanels()
{
    // Must run before the controller is made, since its constructor looks up each page class just
    // once. A class registered later appears only through addPropertiesController.
    RegisterModelGeneralController();
    RegisterModelCreditsController();
    appkit::registerNib(ModelPropertiesController::kNibName, BuildModelPropertiesPanel);
    RegisterPropertiesClass(ModelPropertiesController::kClassName);
}
