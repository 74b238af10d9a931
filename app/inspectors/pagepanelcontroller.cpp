/*
 * Shows the active model's scenes in a table and edits the selected ones through fields, check
 * boxes and two sheets. A builder lays out the views in code and hands the controller raw pointers
 * to them; clicks come back as selector names that actionTable maps to methods. Edits go to the
 * active view or the scene itself, and notifications lead through invalidatePageList to
 * setSelectedPage, which reloads the controls. pageToSelect lets a caller name the scene the next
 * refresh selects. The model's page list and the view are looked up anew when needed, and
 * notifications are observed only between expand and collapse.
 */
#include "app/inspectors/pagepanelcontroller.h"

#include <algorithm>
#include <cstdio>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/common/paneledit.h"
#include "app/documents/appservices.h"
#include "app/modelview/mackorvantaview.h"
#include "appkit/inspectorpanel.h"
#include "appkit/nib.h"
#include "appkit/rktableview.h"
#include "foundation/CString.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/scenes/korvantapage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/undo/undomanager.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/notifications.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/event.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "view/document/kvrnotificationcenter.h"

namespace
{

constexpr UINT kDeleteSeveralScenesString = 717;
constexpr UINT kDeleteSceneString = 20878;

// The table of scenes: a click selects (with Shift or Command it adds to the selection) and sends
// the table's action; a double click sends its double action.
class ScenesTableView : public appkit::RKTableView
{
public:
    using RKTableView::RKTableView;
    void setTarget(platform::Responder* target) { m_pTarget = target; }
    void setAction(std::string action) { m_action = std::move(action); }
    void setDoubleAction(std::string action) { m_doubleAction = std::move(action); }

    // The selection changes before the action goes out, because the controller's handlers read the
    // selected row rather than the sender. A click below the last row takes the base class's path
    // even with a modifier held, and still sends the action.
    void mouseDown(const platform::Event& event) override
    {
        const platform::Point point = convertPointFromView(event.locationInWindow(), nullptr);
        const int row = rowAtPoint(point);
        if (row >= 0 && (event.modifierFlags() & (platform::kShiftKeyMask | platform::kCommandKeyMask)) != 0)
            selectRow(row, true);
        else
            RKTableView::mouseDown(event);
        // A double click falls back to the single action while no double action is set;
        // awakeFromNib sets one for the scenes table.
        const std::string& action =
            event.clickCount() >= 2 && !m_doubleAction.empty() ? m_doubleAction : m_action;
        if (!action.empty())
            platform::sendAction(action, m_pTarget, this);
    }

private:
    // Not owned: the controller is the target, and it holds the pointer to this table in its
    // outlets.
    platform::Responder* m_pTarget = nullptr;
    std::string m_action;
    std::string m_doubleAction;
};

// The literals in the builder are keys into the main bundle's strings, so changing one also
// changes which translation is found.
platform::String PanelText(const char16_t* key)
{
    return platform::Bundle::main().localizedString(platform::String(key));
}

CSketchView* ActiveView()
{
    return GetActiveMacView();
}

// Null when no model is active. The list is fetched for each use instead of being kept, so a
// switch to another model needs no update here.
CPageList* ActivePages()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetPages() : nullptr;
}

// A missing outlet reads as empty text, so callers need no null check of their own.
CString FieldText(const platform::TextField* pField)
{
    return pField != nullptr ? CString(pField->stringValue()) : CString();
}

void SetFieldText(platform::TextField* pField, const platform::String& text, bool bEnabled)
{
    if (pField == nullptr)
        return;
    pField->setStringValue(text);
    pField->setEnabled(bEnabled);
}

void EnableButton(platform::Button* pButton, bool bEnabled)
{
    if (pButton != nullptr)
        pButton->setEnabled(bEnabled);
}

// Only the plain on state counts: a mixed box and a missing one both read as off. That is why the
// click handlers call MixedBecomesOn first.
bool IsOn(const platform::Button* pButton)
{
    return pButton != nullptr && pButton->state() == platform::kOnState;
}

// A click on a mixed box makes it on, whatever the control did with the click.
void MixedBecomesOn(platform::Button* pButton)
{
    if (pButton != nullptr && pButton->state() == platform::kMixedState)
        pButton->setState(platform::kOnState);
}

// A null action leaves the box silent. The update sheet uses this: its boxes are read together
// when the sheet ends, while the boxes in the panel act on each click.
std::unique_ptr<platform::Button> MakeCheckBox(platform::Rect frame, const char16_t* title,
                                               PagePanelController* pTarget, const char* action)
{
    auto box = std::make_unique<platform::Button>(frame);
    box->setButtonType(platform::kSwitchButton);
    box->setTitle(PanelText(title).utf8());
    box->setTarget(pTarget);
    if (action != nullptr)
        box->setAction(action);
    return box;
}

// The tag matters for the update sheet, where closeSheet passes it on as the return code: 0
// cancels and 1 updates.
std::unique_ptr<platform::Button> MakeButton(platform::Rect frame, const char16_t* title,
                                             PagePanelController* pTarget, const char* action, int tag = 0)
{
    auto button = std::make_unique<platform::Button>(frame);
    button->setTitle(PanelText(title).utf8());
    button->setTarget(pTarget);
    button->setAction(action);
    button->setTag(tag);
    return button;
}

std::unique_ptr<platform::TextField> MakeLabel(platform::Rect frame, const char16_t* text)
{
    auto label = std::make_unique<platform::TextField>(frame);
    label->setStringValue(PanelText(text));
    label->setEditable(false);
    return label;
}

// Titles, actions, box slots and propertyFlag share one index, so a new order here must be
// followed in all of them. Entry 2, for example, is the shadow box, shown from flag 1 << 2 = 4.
const char16_t* const kPropertyTitles[PagePanelController::kPropertyCount] = {
    u"Camera Location", u"Display Settings", u"Shadow Settings",      u"Axes Location",
    u"Hidden Geometry", u"Visible Layers",   u"Active Section Planes"};
const char* const kPropertyActions[PagePanelController::kPropertyCount] = {
    selector::kSaveCameraOrientationClicked,
    selector::kSaveDisplayOptionsClicked,
    selector::kSaveShadowInfoClicked,
    selector::kSaveAxesDisplayClicked,
    selector::kSaveHiddenClicked,
    selector::kSaveLayersClicked,
    selector::kSaveActiveSectionClicked};

// The nib "PagePanel": the inspector's window, the sheet of properties to update and the delete
// confirmation.
bool BuildPagePanelNib(platform::Object& owner)
{
    // Any other owner is refused before a view is built, since every target and outlet below
    // belongs to this controller class.
    auto* controller = dynamic_cast<PagePanelController*>(&owner);
    if (controller == nullptr)
        return false;
    // The outlets hold plain pointers taken with get() before each view moves into its parent. The
    // parent view owns the view from then on.
    PagePanelController::Outlets outlets;

    auto window =
        std::make_unique<platform::Panel>(platform::Rect{0, 0, 260, 456}, platform::kTitledWindowMask);
    window->setTitle(PanelText(u"Scenes"));
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, 260, 456});

    // The table gets its single action here; the double action follows in awakeFromNib. The
    // controller is both its data source and its target.
    auto table = std::make_unique<ScenesTableView>(platform::Rect{10, 296, 240, 150});
    table->addTableColumn(std::make_unique<platform::TableColumn>("name", 240.0));
    table->setDataSource(controller);
    table->setTarget(controller);
    table->setAction(selector::kPageSelected);
    outlets.pageList = table.get();
    content->addSubview(std::move(table));

    // Buttons under the table in two rows, each wide enough for its title: the list's own, then going
    // through the scenes.
    struct ButtonSpec
    {
        const char16_t* title;
        const char* action;
        platform::Button** outlet;
        double width;
        bool bNewRow;
    };
    // Buttons without an outlet are never enabled or disabled by the controller, so null is given
    // for them.
    const ButtonSpec buttons[] = {
        {u"+", selector::kAddPage, nullptr, 26, false},
        {u"-", selector::kRemovePage, &outlets.deleteButton, 26, false},
        {u"Update", selector::kUpdatePage, &outlets.updateButton, 64, false},
        {u"Up", selector::kMoveUp, &outlets.moveUpButton, 40, false},
        {u"Down", selector::kMoveDown, &outlets.moveDownButton, 56, false},
        {u"<", selector::kPreviousPage, nullptr, 26, true},
        {u">", selector::kNextPage, nullptr, 26, false},
        {u"Show", selector::kActivatePage, nullptr, 56, false},
        {u"Play", selector::kSlideshow, nullptr, 50, false},
    };
    // Each button starts one unit after the one before: the first row begins at 10, 37, 64, 129
    // and 170 and ends at 226, inside the width of 260. A new row returns to 10 and goes down 26,
    // from 270 to 244.
    double x = 10.0;
    double y = 270.0;
    for (const ButtonSpec& spec : buttons)
    {
        if (spec.bNewRow)
        {
            x = 10.0;
            y -= 26.0;
        }
        auto button = MakeButton({x, y, spec.width, 22}, spec.title, controller, spec.action);
        if (spec.outlet != nullptr)
            *spec.outlet = button.get();
        content->addSubview(std::move(button));
        x += spec.width + 1.0;
    }

    content->addSubview(MakeLabel({10, 220, 80, 18}, u"Name:"));
    // The text is not tied to the scene: the field's action runs pageNameChanged, which stores it.
    // addPage also reads this field for the name of a new scene.
    auto name = std::make_unique<platform::TextField>(platform::Rect{90, 218, 160, 22});
    name->setEditable(true);
    name->setDrawsBackground(true);
    name->setTarget(controller);
    name->setAction(selector::kPageNameChanged);
    outlets.pageName = name.get();
    content->addSubview(std::move(name));
    content->addSubview(MakeLabel({10, 194, 80, 18}, u"Description:"));
    auto description = std::make_unique<platform::TextField>(platform::Rect{90, 192, 160, 22});
    description->setEditable(true);
    description->setDrawsBackground(true);
    description->setTarget(controller);
    description->setAction(selector::kPageDescriptionChanged);
    outlets.pageDescription = description.get();
    content->addSubview(std::move(description));

    auto slideshow = MakeCheckBox({10, 168, 240, 18}, u"Include in animation", controller,
                                  selector::kDisplayInSlideshowClicked);
    outlets.displayInSlideshow = slideshow.get();
    content->addSubview(std::move(slideshow));
    content->addSubview(MakeLabel({10, 146, 240, 18}, u"Properties to save:"));
    // The boxes go down in steps of 18, from 126 for index 0 to 126 - 18 * 6 = 18 for index 6, so
    // an eighth would reach the panel's bottom edge at 0.
    for (int i = 0; i < PagePanelController::kPropertyCount; ++i)
    {
        auto box = MakeCheckBox({20, 126.0 - 18.0 * i, 230, 18}, kPropertyTitles[i], controller,
                                kPropertyActions[i]);
        *outlets.saveBoxSlots()[i] = box.get();
        content->addSubview(std::move(box));
    }

    // The sheet that asks which properties an update takes from the view.
    auto updateSheet =
        std::make_unique<platform::Panel>(platform::Rect{0, 0, 280, 220}, platform::kTitledWindowMask);
    auto updateContent = std::make_unique<platform::View>(platform::Rect{0, 0, 280, 220});
    updateContent->addSubview(MakeLabel({20, 190, 240, 18}, u"Properties to update:"));
    // These boxes mirror the panel's own by index but have no action. updatePage presets them and
    // updateSheetDidEnd reads them.
    for (int i = 0; i < PagePanelController::kPropertyCount; ++i)
    {
        auto box = MakeCheckBox({30, 168.0 - 18.0 * i, 230, 18}, kPropertyTitles[i], controller, nullptr);
        *outlets.updateBoxSlots()[i] = box.get();
        updateContent->addSubview(std::move(box));
    }
    // Both buttons send the same selector and differ only in their tag, which becomes the sheet's
    // return code.
    updateContent->addSubview(MakeButton({100, 12, 80, 24}, u"Cancel", controller, selector::kCloseSheet, 0));
    updateContent->addSubview(MakeButton({190, 12, 80, 24}, u"Update", controller, selector::kCloseSheet, 1));
    updateSheet->setContentView(std::move(updateContent));

    // The delete confirmation.
    // No wider than the inspector it hangs from: an inspector at the screen's edge keeps it whole.
    auto deleteSheet =
        std::make_unique<platform::Panel>(platform::Rect{0, 0, 250, 110}, platform::kTitledWindowMask);
    auto deleteContent = std::make_unique<platform::View>(platform::Rect{0, 0, 250, 110});
    auto message = std::make_unique<platform::TextField>(platform::Rect{15, 50, 220, 44});
    message->setEditable(false);
    // Two lines: the question with a long scene name is wider than the sheet.
    message->setWraps(true);
    outlets.deletePanelTextField = message.get();
    deleteContent->addSubview(std::move(message));
    // Unlike the update sheet, each button here has a selector of its own, so the return code
    // decides nothing and the delete runs from continueDelete.
    deleteContent->addSubview(MakeButton({70, 12, 80, 24}, u"Cancel", controller, selector::kCancelDelete));
    deleteContent->addSubview(
        MakeButton({160, 12, 80, 24}, u"Delete", controller, selector::kContinueDelete, 1));
    deleteSheet->setContentView(std::move(deleteContent));

    // The sheets are not subviews of the inspector's window, so the controller takes ownership of
    // them separately from the window and its content.
    controller->setOutlets(outlets, std::move(updateSheet), std::move(deleteSheet));
    controller->setWindowOutlet(std::move(window), std::move(content));
    return true;
}

} // namespace

const char* const PagePanelController::kClassName = "PagePanelController";
const char* const PagePanelController::kNibName = "PagePanel";
// Shared by all instances and kept while the program runs: the properties last chosen for an
// update of several scenes. At 0 the sheet first opens with its boxes off.
UINT PagePanelController::s_multiPageUpdateFlags = 0;

// Turns a box index into its bit: 0 gives 1, 3 gives 8 and 6 gives 64. The kPage constants used in
// actionTable must name the same bits in the same order, or a click would change another property
// than the box shows.
UINT PagePanelController::propertyFlag(int index)
{
    return 1u << index;
}

PagePanelController::PagePanelController() : pageToSelect(nullptr) {}

// The sheets end first, while the controller and its outlets are still whole, because ending the
// update sheet can run updateSheetDidEnd. Code 0 makes that return before it touches a scene.
PagePanelController::~PagePanelController()
{
    // A sheet still open ends as cancelled before the panel goes.
    endSheet(m_propertiesToUpdateSheet.get(), 0);
    endSheet(m_deletePanel.get(), 0);
    unregisterNotificationObservers();
    // The table asks its data source while it goes.
    if (m_outlets.pageList != nullptr)
        m_outlets.pageList->setDataSource(nullptr);
}

// Must run before awakeFromNib, which configures the views through these pointers. The panel owns
// the two sheets from here on; the outlets stay plain pointers.
void PagePanelController::setOutlets(const Outlets& outlets,
                                     std::unique_ptr<platform::Window> propertiesToUpdateSheet,
                                     std::unique_ptr<platform::Window> deletePanel)
{
    m_outlets = outlets;
    m_propertiesToUpdateSheet = std::move(propertiesToUpdateSheet);
    m_deletePanel = std::move(deletePanel);
}

// The save boxes and the animation box have to allow the mixed state because several selected
// scenes may disagree. The update sheet's boxes are left out, as updatePage sets them only on or
// off.
void PagePanelController::awakeFromNib()
{
    for (platform::Button* box : m_outlets.saveBoxes())
        if (box != nullptr)
            box->setAllowsMixedState(true);
    if (m_outlets.displayInSlideshow != nullptr)
        m_outlets.displayInSlideshow->setAllowsMixedState(true);
    // The outlet has the base table's type, and the double action exists only on the table class
    // above, hence the cast.
    if (auto* table = dynamic_cast<ScenesTableView*>(m_outlets.pageList))
        table->setDoubleAction(selector::kOnDoubleClickPage);
    SettingsPanelController::awakeFromNib();
}

// Nothing is delivered while the panel is collapsed, so the list is refreshed at once to catch up
// with changes made in the meantime.
void PagePanelController::onExpand()
{
    registerNotificationObservers();
    invalidatePageList();
}

void PagePanelController::onCollapse()
{
    unregisterNotificationObservers();
}

void PagePanelController::registerNotificationObservers()
{
    // Expanding twice without a collapse between must not deliver every notification twice.
    unregisterNotificationObservers();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, [this](const platform::Notification&) { onModelChanged(); }, notification::kModelChanged);
    // The two selectors observed here need their entries in actionTable, which maps them to
    // onPageNotification and onUndoOrRedo.
    KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnPageNotification,
                                                        notification::kPage);
    KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnUndoOrRedo, notification::kUndo);
    m_bObserving = true;
}

// The flag makes a second call do nothing, so collapsing and then destroying the panel removes the
// observers once.
void PagePanelController::unregisterNotificationObservers()
{
    if (!m_bObserving)
        return;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
    m_bObserving = false;
}

// ---- the table's data

std::optional<platform::String>
PagePanelController::objectValueForTableColumn(platform::TableView&, const platform::TableColumn&, int row)
{
    CKorvantaPage* pPage = pageAtRow(row);
    if (pPage == nullptr)
        return platform::String();
    return CString(pPage->GetTabLabel()).GetNSString();
}

int PagePanelController::numberOfPages() const
{
    CPageList* pPages = ActivePages();
    return pPages != nullptr ? pPages->GetCount() : 0;
}

// A negative row, as with nothing selected, and a missing model both give null, so callers check
// only the result.
CKorvantaPage* PagePanelController::pageAtRow(int row) const
{
    CPageList* pPages = ActivePages();
    if (row < 0 || pPages == nullptr)
        return nullptr;
    return pPages->GetPage(row);
}

// Gives null for a page of another kind. Flags, updates and the animation setting go through this
// cast, while deleting and moving work on any page.
CViewPage* PagePanelController::viewPageAtRow(int row) const
{
    return dynamic_cast<CViewPage*>(pageAtRow(row));
}

CKorvantaPage* PagePanelController::selectedPage() const
{
    return m_outlets.pageList != nullptr ? pageAtRow(m_outlets.pageList->selectedRow()) : nullptr;
}

std::vector<int> PagePanelController::selectedRows() const
{
    return m_outlets.pageList != nullptr ? m_outlets.pageList->selectedRows() : std::vector<int>{};
}

// The result is a list of scenes, not rows, so a caller can go on through it while the table's
// selection changes under it.
std::vector<CViewPage*> PagePanelController::selectedViewPages() const
{
    std::vector<CViewPage*> pages;
    for (int row : selectedRows())
        if (CViewPage* pPage = viewPageAtRow(row))
            pages.push_back(pPage);
    return pages;
}

// Folds the selected scenes into three values: the flags all of them have, the flags at least one
// has, and the animation state. setCheckBox then tells on, mixed and off from the two flag sets.
CommonPageProperties PagePanelController::getCommonProperties() const
{
    CommonPageProperties common;
    for (CViewPage* pPage : selectedViewPages())
    {
        common.allFlags &= pPage->GetFlags();
        common.anyFlags |= pPage->GetFlags();
        // State 1 means included and 2 left out; 0 means no scene seen yet. Scenes with 1, 2, 1
        // give 1, then -1, and it stays -1, because neither state equals it.
        const int state = pPage->IsIncludedInAnimation() ? 1 : 2;
        if (common.slideshow == 0)
            common.slideshow = state;
        else if (common.slideshow != state)
            common.slideshow = -1;
    }
    return common;
}

// Leaves an existing selection alone and does nothing for a model without scenes, so row 0 is
// selected only when it exists.
void PagePanelController::selectFirstPageIfNeeded()
{
    if (m_outlets.pageList != nullptr && m_outlets.pageList->numberOfSelectedRows() == 0 &&
        numberOfPages() > 0)
        m_outlets.pageList->selectRow(0);
}

// ---- refreshing

void PagePanelController::invalidatePageList()
{
    if (m_outlets.pageList != nullptr)
    {
        // Rows past the end of a shorter list are no longer rows.
        const int count = numberOfPages();
        // The check relies on the rows being in ascending order, with the largest last. With rows
        // 1 and 4 selected and 4 scenes left, 4 >= 4 clears the whole selection, row 1 included;
        // setSelectedPage then chooses anew.
        const std::vector<int> rows = m_outlets.pageList->selectedRows();
        if (!rows.empty() && rows.back() >= count)
            m_outlets.pageList->deselectAll();
        m_outlets.pageList->setNeedsDisplay(true);
    }
    // Runs even without a table outlet, because the fields and buttons still have to be cleared
    // when the model or its scenes are gone.
    setSelectedPage();
}

// Brings the table's selection in line with the scene named in pageToSelect or, without one, the
// page list's own selected page, and then reloads the controls. With no such scene the controls
// are cleared.
void PagePanelController::setSelectedPage()
{
    CPageList* pPages = ActivePages();
    if (pPages == nullptr)
    {
        clearPageProperties();
        return;
    }
    if (ActiveView() == nullptr)
        return;
    // The request counts for one refresh only. It is cleared before the checks below, so that a
    // scene removed later cannot be looked up through a stale pointer.
    CKorvantaPage* pPage = pageToSelect != nullptr ? pageToSelect : pPages->GetSelectedPage();
    pageToSelect = nullptr;
    if (pPage == nullptr)
    {
        clearPageProperties();
        return;
    }
    const int row = pPages->GetIndex(pPage);
    if (row < 0)
    {
        // The scene is no longer the model's (an undone add): its name and buttons would act on it.
        if (m_outlets.pageList != nullptr)
            m_outlets.pageList->deselectAll();
        clearPageProperties();
        return;
    }
    if (m_outlets.pageList != nullptr)
    {
        // The row must be selected first, since updatePageProperties reads the scene back from the
        // table.
        m_outlets.pageList->selectRow(row);
        updatePageProperties();
    }
}

void PagePanelController::onModelChanged()
{
    invalidatePageList();
}

// Changes to the list or to a scene refresh everything; a selection made elsewhere only moves the
// selected row. Other events are ignored.
void PagePanelController::onPageNotification(const PageNotificationData* pData)
{
    if (pData == nullptr)
        return;
    switch (pData->event)
    {
    case kPageInserted:
    case kPageRemoved:
    case kPageMoved:
    case kPageChanged:
    case kPagesRemovingAll:
        invalidatePageList();
        break;
    case kPageSelected:
        // A pending request would win over the page list's selection in setSelectedPage, so it is
        // dropped here to follow the scene just selected.
        pageToSelect = nullptr;
        setSelectedPage();
        break;
    default:
        break;
    }
}

void PagePanelController::onUndoOrRedo(void* data)
{
    // An undo or redo puts scenes back without telling each of them.
    if (IsUndoOrRedoNotification(data))
        invalidatePageList();
}

// The fields stay enabled and the boxes go on because addPage reads them when no scene is
// selected: a new scene then starts with every property and in the animation. Only the buttons
// that need a selected scene are disabled.
void PagePanelController::clearPageProperties()
{
    SetFieldText(m_outlets.pageName, platform::String(), true);
    SetFieldText(m_outlets.pageDescription, platform::String(), true);
    for (platform::Button* box : m_outlets.saveBoxes())
        if (box != nullptr)
            box->setState(platform::kOnState);
    if (m_outlets.displayInSlideshow != nullptr)
        m_outlets.displayInSlideshow->setState(platform::kOnState);
    EnableButton(m_outlets.deleteButton, false);
    EnableButton(m_outlets.moveUpButton, false);
    EnableButton(m_outlets.moveDownButton, false);
    EnableButton(m_outlets.updateButton, false);
}

// The order of the tests matters, since a flag that all scenes have is also one that some have.
// With allFlags 5 and anyFlags 7, flag 4 is on, flag 2 mixed and flag 8 off.
void PagePanelController::setCheckBox(platform::Button* box, UINT flag, const CommonPageProperties& common)
{
    if (box == nullptr)
        return;
    if ((common.allFlags & flag) != 0)
        box->setState(platform::kOnState);
    else if ((common.anyFlags & flag) != 0)
        box->setState(platform::kMixedState);
    else
        box->setState(platform::kOffState);
}

// Loads the controls from the table's selection, not from the page list's selected page, so the
// panel can show a scene the view has not gone to.
void PagePanelController::updatePageProperties()
{
    const std::vector<int> rows = selectedRows();
    CKorvantaPage* pPage = selectedPage();
    if (rows.empty() || pPage == nullptr)
    {
        clearPageProperties();
        return;
    }
    // Name and description belong to one scene. With several selected the fields are emptied and
    // disabled, so that one text cannot be entered for all of them.
    const bool bSingle = rows.size() == 1;
    SetFieldText(m_outlets.pageName, bSingle ? pPage->GetName().GetNSString() : platform::String(), bSingle);
    SetFieldText(m_outlets.pageDescription,
                 bSingle ? pPage->GetDescription().GetNSString() : platform::String(), bSingle);
    // The first test is on the page that selectedPage gives; if it is not a view page, the boxes
    // keep their last state.
    if (dynamic_cast<CViewPage*>(pPage) != nullptr)
    {
        const CommonPageProperties common = getCommonProperties();
        for (int i = 0; i < kPropertyCount; ++i)
            setCheckBox(m_outlets.saveBoxes()[i], propertyFlag(i), common);
        if (m_outlets.displayInSlideshow != nullptr)
            m_outlets.displayInSlideshow->setState(common.slideshow == 1   ? platform::kOnState
                                                   : common.slideshow == 2 ? platform::kOffState
                                                                           : platform::kMixedState);
    }
    EnableButton(m_outlets.deleteButton, true);
    EnableButton(m_outlets.updateButton, true);
    // A scene moves only where there is room: not up from the top, nor down from the bottom.
    const int row = bSingle ? rows.front() : -1;
    // With several rows selected, row is -1 and both buttons are off. With 3 scenes and row 2
    // selected, up is on and down is off, because 2 < 2 fails.
    EnableButton(m_outlets.moveUpButton, bSingle && row > 0);
    EnableButton(m_outlets.moveDownButton, bSingle && row < numberOfPages() - 1);
}

// ---- actions

void PagePanelController::pageSelected(void*)
{
    if (selectedPage() == nullptr)
    {
        std::printf("no page selected\n");
        std::fflush(stdout);
        return;
    }
    updatePageProperties();
}

void PagePanelController::onDoubleClickPage(void* sender)
{
    activatePage(sender);
}

// This is where the view goes to the selected scene; a single click and the previous and next
// buttons only change what the panel shows.
void PagePanelController::activatePage(void*)
{
    CKorvantaPage* pPage = selectedPage();
    CSketchView* pView = ActiveView();
    if (pPage != nullptr && pView != nullptr)
        pView->GoToPage(pPage);
}

void PagePanelController::previousPage(void*)
{
    const int count = numberOfPages();
    if (count < 2 || m_outlets.pageList == nullptr)
    {
        platform::beep();
        return;
    }
    const int row = m_outlets.pageList->selectedRow();
    // Wraps round at the top: with 4 scenes, row 2 goes to 1 and row 0 to 3. With nothing
    // selected, row -1 also gives the last scene.
    m_outlets.pageList->selectRow(row <= 0 ? count - 1 : row - 1);
    // Selecting a row from code does not send the table's action, so the controls are reloaded
    // here.
    updatePageProperties();
}

void PagePanelController::nextPage(void*)
{
    const int count = numberOfPages();
    if (count < 2 || m_outlets.pageList == nullptr)
    {
        platform::beep();
        return;
    }
    const int row = m_outlets.pageList->selectedRow();
    // The remainder wraps the last row to the first: with 4 scenes, row 3 gives 4 % 4 = 0.
    m_outlets.pageList->selectRow(row < 0 ? 1 % count : (row + 1) % count);
    updatePageProperties();
}

void PagePanelController::slideshow(void*)
{
    if (CSketchView* pView = ActiveView())
        pView->StartSlideshow(true);
}

void PagePanelController::addPage(void*)
{
    CPageList* pPages = ActivePages();
    if (pPages == nullptr)
        return;
    CKorvantaPage* pSelected = selectedPage();
    // The new scene gets the index of the selected one or, with none selected, the count, which is
    // the place after the last scene.
    const int index = pSelected != nullptr ? pPages->GetIndex(pSelected) : pPages->GetCount();
    const bool bInSlideshow = IsOn(m_outlets.displayInSlideshow);
    // A selected view page passes its own flags on to the new scene; otherwise the flags are put
    // together from the panel's boxes. Boxes 0 and 2 on, for example, give 1 | 4 = 5.
    UINT flags = 0;
    if (auto* pViewPage = dynamic_cast<CViewPage*>(pSelected))
        flags = pViewPage->GetFlags();
    else
        for (int i = 0; i < kPropertyCount; ++i)
            if (IsOn(m_outlets.saveBoxes()[i]))
                flags |= propertyFlag(i);
    // Checked before the edit is opened, so that no undo step is started when there is no view to
    // insert into.
    CSketchView* pView = ActiveView();
    if (pView == nullptr)
        return;
    // An undoable step of the model, whose commit marks the document changed.
    PanelEdit edit(kAddSceneEdit);
    pView->InsertPage(index, static_cast<int>(flags), FieldText(m_outlets.pageName),
                      FieldText(m_outlets.pageDescription), bInSlideshow);
}

// Only prepares and opens the sheet. The update itself happens in updateSheetDidEnd, after the
// user has chosen.
void PagePanelController::updatePage(void*)
{
    const std::vector<int> rows = selectedRows();
    platform::Window* pWindow = window();
    if (rows.empty() || pWindow == nullptr || !m_propertiesToUpdateSheet)
        return;
    CViewPage* pSingle = rows.size() == 1 ? viewPageAtRow(rows.front()) : nullptr;
    // One scene offers the properties it already keeps; several offer the last choice made for
    // several. Flags of 5 switch on boxes 0 and 2.
    const UINT preset = pSingle != nullptr ? pSingle->GetFlags() : s_multiPageUpdateFlags;
    for (int i = 0; i < kPropertyCount; ++i)
        if (platform::Button* box = m_outlets.updateBoxes()[i])
            box->setState((preset & propertyFlag(i)) != 0 ? platform::kOnState : platform::kOffState);
    pWindow->beginSheet(m_propertiesToUpdateSheet.get(),
                        [this](int returnCode) { updateSheetDidEnd(returnCode); });
}

// Ending through the parent window hands the return code to the handler given to beginSheet. A
// sheet that is not attached has no parent and is only taken off the screen.
void PagePanelController::endSheet(platform::Window* sheet, int returnCode)
{
    if (sheet == nullptr)
        return;
    if (platform::Window* pParent = sheet->sheetParent())
        pParent->endSheet(sheet, returnCode);
    sheet->orderOut(nullptr);
}

// A null sender counts as tag 0, so whatever is not one of the sheet's buttons cancels.
void PagePanelController::closeSheet(platform::View* sender)
{
    endSheet(m_propertiesToUpdateSheet.get(), sender != nullptr ? sender->tag() : 0);
}

void PagePanelController::updateSheetDidEnd(int returnCode)
{
    if (m_propertiesToUpdateSheet)
        m_propertiesToUpdateSheet->orderOut(nullptr);
    // A sheet that ended without one of its buttons (its window closed or went) is cancelled too.
    if (returnCode == 0 || returnCode == platform::kModalResponseAbort ||
        returnCode == platform::kModalResponseStop)
        return;
    // The boxes still hold the user's choice after the sheet has gone, and no other place sets
    // them before the next updatePage.
    UINT flags = 0;
    for (int i = 0; i < kPropertyCount; ++i)
        if (IsOn(m_outlets.updateBoxes()[i]))
            flags |= propertyFlag(i);
    // Remembered before the test for an empty choice, so switching every box off for several
    // scenes is kept for the next time too.
    if (selectedRows().size() > 1)
        s_multiPageUpdateFlags = flags;
    if (flags == 0)
        return;
    CSketchView* pView = ActiveView();
    if (pView == nullptr)
        return;
    // Each update refreshes the table: the scenes are gathered first.
    for (CViewPage* pPage : selectedViewPages())
        pView->UpdatePage(pPage, static_cast<int>(flags), true);
    SetCurrentDocumentModified();
}

// Asks first and deletes nothing itself: the selection is read again in deleteSelectedPages once
// the user confirms.
void PagePanelController::removePage(void*)
{
    const std::vector<int> rows = selectedRows();
    platform::Window* pWindow = window();
    if (rows.empty() || pWindow == nullptr || !m_deletePanel)
        return;
    CString message;
    if (rows.size() > 1)
        message.LoadString(kDeleteSeveralScenesString);
    else if (CKorvantaPage* pPage = selectedPage())
        message.Format(kDeleteSceneString, static_cast<LPCTSTR>(pPage->GetName()));
    if (m_outlets.deletePanelTextField != nullptr)
        m_outlets.deletePanelTextField->setStringValue(message.GetNSString());
    // No handler is given, because the sheet's two buttons act through cancelDelete and
    // continueDelete.
    pWindow->beginSheet(m_deletePanel.get(), nullptr);
}

void PagePanelController::cancelDelete(void*)
{
    endSheet(m_deletePanel.get(), 0);
}

// The sheet is closed before the scenes go, so the refreshes caused by the delete do not run under
// an open question.
void PagePanelController::continueDelete(void*)
{
    endSheet(m_deletePanel.get(), 1);
    deleteSelectedPages();
}

void PagePanelController::deleteSelectedPages()
{
    // Scenes are gathered before the first goes, because each delete shifts the rows after it:
    // with rows 2 and 3 selected, deleting row 2 turns the old row 3 into row 2.
    std::vector<CKorvantaPage*> pages;
    for (int row : selectedRows())
        if (CKorvantaPage* pPage = pageAtRow(row))
            pages.push_back(pPage);
    if (CSketchView* pView = ActiveView(); pView != nullptr && !pages.empty())
    {
        // The scenes go in one undoable step, whose commit marks the document changed.
        PanelEdit edit(kDeleteSceneEdit);
        for (CKorvantaPage* pPage : pages)
            pView->DeletePage(pPage);
    }
    else
    {
        SetCurrentDocumentModified();
    }
    // The refresh may find no scene to select or leave the selection as it is, so the controls are
    // then loaded once more from what the table has.
    invalidatePageList();
    updatePageProperties();
}

void PagePanelController::moveUp(void*)
{
    CKorvantaPage* pPage = selectedPage();
    CSketchView* pView = ActiveView();
    if (pPage == nullptr || pView == nullptr || m_outlets.pageList == nullptr)
        return;
    // The row is read before the move, since the notification of a moved scene refreshes the table
    // and may change the selection.
    const int row = m_outlets.pageList->selectedRow();
    {
        // The inner block ends the edit before the table is touched, so the new row is selected
        // after the move is complete.
        PanelEdit edit(kMoveSceneEdit);
        pView->MovePageLeft(pPage);
    }
    // The selection follows the scene: from row 3 to row 2. The lower limit keeps row 0 at 0.
    m_outlets.pageList->selectRow(std::max(row - 1, 0));
    updatePageProperties();
}

void PagePanelController::moveDown(void*)
{
    CKorvantaPage* pPage = selectedPage();
    CSketchView* pView = ActiveView();
    if (pPage == nullptr || pView == nullptr || m_outlets.pageList == nullptr)
        return;
    // As in moveUp, the row has to be known before the move refreshes the table.
    const int row = m_outlets.pageList->selectedRow();
    {
        PanelEdit edit(kMoveSceneEdit);
        pView->MovePageRight(pPage);
    }
    // The limit keeps the last row in place: with 4 scenes, row 3 stays at 3 instead of becoming
    // 4.
    m_outlets.pageList->selectRow(std::min(row + 1, numberOfPages() - 1));
    updatePageProperties();
}

// Does nothing when the text equals the stored name, so leaving the field without a change does
// not mark the document changed.
void PagePanelController::pageNameChanged(void*)
{
    auto* pPage = dynamic_cast<CViewPage*>(selectedPage());
    const CString name = FieldText(m_outlets.pageName);
    if (pPage == nullptr || name == pPage->GetName())
        return;
    {
        // Undo is suspended only for the inner block, so recording is back before the observers
        // hear of the change.
        CUndoSuspend suspend(true);
        pPage->SetName(name);
    }
    // No undo step, but a change the file keeps.
    SetCurrentDocumentModified();
    // The notification comes back to this panel and refreshes it. Without the request the refresh
    // would select the page list's own selected page instead of the one being renamed.
    pageToSelect = pPage;
    CKorvantaPage::PostNotification(pPage, kPageChanged);
    // Cleared again in case the notification was not taken up, for example without an active view,
    // so that no later refresh uses it.
    pageToSelect = nullptr;
}

// Works like pageNameChanged but posts no notification, as the table does not show the
// description.
void PagePanelController::pageDescriptionChanged(void*)
{
    auto* pPage = dynamic_cast<CViewPage*>(selectedPage());
    const CString description = FieldText(m_outlets.pageDescription);
    if (pPage == nullptr || description == pPage->GetDescription())
        return;
    {
        CUndoSuspend suspend(true);
        pPage->SetDescription(description);
    }
    SetCurrentDocumentModified();
}

// The mixed state has to be settled first: IsOn reads mixed as off, and the property would be
// taken from the scenes instead of given to all of them.
void PagePanelController::propertyClicked(platform::Button* sender, UINT flag)
{
    MixedBecomesOn(sender);
    setProperty(flag, IsOn(sender));
}

// Applies one property to every selected view page. Switching it on also stores the view's present
// state for that property; switching it off only clears the flag.
void PagePanelController::setProperty(UINT flag, bool bOn)
{
    CUndoSuspend suspend(true);
    CSketchView* pView = ActiveView();
    // Storing a property refreshes the table: the scenes are gathered first.
    for (CViewPage* pPage : selectedViewPages())
    {
        pPage->SetFlags(flag, bOn);
        // Only the clicked property's flag is passed, so the other properties the scene keeps are
        // not taken from the view again.
        if (bOn && pView != nullptr)
            pView->UpdatePage(pPage, static_cast<int>(flag), true);
    }
    SetCurrentDocumentModified();
}

// Gives all selected view pages the same setting, so a mixed selection becomes uniform with the
// first click.
void PagePanelController::displayInSlideshowClicked(platform::Button* sender)
{
    MixedBecomesOn(sender);
    const bool bOn = IsOn(sender);
    bool bChanged = false;
    for (CViewPage* pPage : selectedViewPages())
    {
        // The comparison must come before the assignment below. One scene that differed is enough
        // to mark the document changed; a click that changes none leaves it unmarked.
        bChanged = bChanged || pPage->m_bIncludeInAnimation != bOn;
        pPage->m_bIncludeInAnimation = bOn;
        // Each scene is named before its own notification, for the same reason as in
        // pageNameChanged.
        pageToSelect = pPage;
        CKorvantaPage::PostNotification(pPage, kPageChanged);
        pageToSelect = nullptr;
    }
    // No undo step, but a change the file keeps.
    if (bChanged)
        SetCurrentDocumentModified();
}

namespace
{

// Only the sheet's own buttons carry a tag to end it with.
void CloseSheet(PagePanelController& controller, void* sender)
{
    // The sender is only compared by address and never used through its untyped pointer. Without a
    // match the button stays null, which closeSheet turns into a cancel.
    platform::View* pButton = nullptr;
    if (platform::Window* pSheet = controller.propertiesToUpdateSheet())
        for (platform::View* pView : pSheet->contentView()->subviews())
            if (pView == sender)
                pButton = pView;
    controller.closeSheet(pButton);
}

// The check box of one of the properties a page keeps.
template <UINT Flag> void PropertyClicked(PagePanelController& controller, void* sender)
{
    // The flag is fixed at compile time for each table entry, so one template serves all seven
    // boxes and the sender gives only the new state.
    controller.propertyClicked(controller.buttonFromSender(sender), Flag);
}

} // namespace

// Connects selector names with code, for controls and notifications alike. A selector given to a
// control in the builder needs an entry here or in the base class's actions to have an effect.
const platform::ActionTable* PagePanelController::actionTable() const
{
    using C = PagePanelController;
    using platform::Action;
    // Built at the first call and shared by all instances, so it must hold nothing that belongs to
    // one controller; the returned pointer stays valid afterwards.
    static const platform::ActionTable table = withBaseActions({
        {selector::kPageSelected, Action<&C::pageSelected>},
        {selector::kOnDoubleClickPage, Action<&C::onDoubleClickPage>},
        {selector::kActivatePage, Action<&C::activatePage>},
        {selector::kPreviousPage, Action<&C::previousPage>},
        {selector::kNextPage, Action<&C::nextPage>},
        {selector::kSlideshow, Action<&C::slideshow>},
        {selector::kAddPage, Action<&C::addPage>},
        {selector::kRemovePage, Action<&C::removePage>},
        {selector::kContinueDelete, Action<&C::continueDelete>},
        {selector::kCancelDelete, Action<&C::cancelDelete>},
        {selector::kUpdatePage, Action<&C::updatePage>},
        {selector::kMoveUp, Action<&C::moveUp>},
        {selector::kMoveDown, Action<&C::moveDown>},
        {selector::kPageNameChanged, Action<&C::pageNameChanged>},
        {selector::kPageDescriptionChanged, Action<&C::pageDescriptionChanged>},
        {selector::kCloseSheet, Action<&CloseSheet>},
        {selector::kOnPageNotification, Action<&C::onPageNotification>},
        {selector::kOnUndoOrRedo, Action<&C::onUndoOrRedo>},
        {selector::kSaveCameraOrientationClicked, Action<&PropertyClicked<kPageCamera>>},
        {selector::kSaveDisplayOptionsClicked, Action<&PropertyClicked<kPageRenderingOptions>>},
        {selector::kSaveShadowInfoClicked, Action<&PropertyClicked<kPageShadows>>},
        {selector::kSaveAxesDisplayClicked, Action<&PropertyClicked<kPageAxes>>},
        {selector::kSaveHiddenClicked, Action<&PropertyClicked<kPageHiddenGeometry>>},
        {selector::kSaveLayersClicked, Action<&PropertyClicked<kPageLayers>>},
        {selector::kSaveActiveSectionClicked, Action<&PropertyClicked<kPageSectionPlanes>>},
        {selector::kDisplayInSlideshowClicked, Action<&FromOwnControl<&C::displayInSlideshowClicked>>},
    });
    return &table;
}

// The builder is registered under the same name the controller class carries as its nib name,
// which is how a panel finds its layout.
void RegisterScenesPanels()
{
    appkit::registerNib(PagePanelController::kNibName, &BuildPagePanelNib);
    RegisterSettingsPanelClass<PagePanelController>(PagePanelController::kClassName);
}
