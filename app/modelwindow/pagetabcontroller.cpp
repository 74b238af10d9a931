/*
 * Keeps a row of scene tabs in step with the model's page list, and turns clicks and menu commands
 * into calls on the view. Page notifications, imports and undo add, remove, move or relabel tabs,
 * and each scene tab carries a shared PageInfo pointing to its page. When the row is wider than
 * the window, tabs are dropped from the end and the last one left becomes a menu tab listing all
 * scenes; m_bHasHiddenTabs records that state. Changes the controller itself makes to the row run
 * under ignoringSelection, so they are not taken for clicks. setController comes before setView,
 * which needs the window and the main view.
 */
#include "app/modelwindow/pagetabcontroller.h"

#include <cstdio>
#include <optional>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/common/paneledit.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "foundation/strres.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/scenes/korvantapage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "platform/base/bundle.h"
#include "platform/base/notifications.h"
#include "platform/menus/menu.h"
#include "platform/views/effects.h"
#include "platform/views/event.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/texteditor.h"

namespace
{

constexpr UINT kMenuTabToolTipId = 58079;
// "Do you want to delete the scene "%s"?", as the scenes inspector asks.
constexpr UINT kDeleteSceneQuestionId = 20878;

// Gives null for a null model, so callers handle "no model" and "no list" with one test.
CPageList* TabPagesOf(const CKorvantaModel* pModel)
{
    return pModel != nullptr ? pModel->GetPages() : nullptr;
}

platform::String TabLabelOf(CKorvantaPage* pPage)
{
    return pPage != nullptr ? platform::String(pPage->GetTabLabel()) : platform::String();
}

std::shared_ptr<PageInfo> TabPageInfoHolder(const platform::TabViewItem* pItem)
{
    if (pItem == nullptr)
        return nullptr;
    // The pointer form of any_cast yields null instead of throwing when the identifier holds
    // another type. That is how a placeholder tab, made with an empty std::any, comes out as
    // having no page info.
    const std::shared_ptr<PageInfo>* pInfo = std::any_cast<std::shared_ptr<PageInfo>>(&pItem->identifier());
    return pInfo != nullptr ? *pInfo : nullptr;
}

std::optional<CString> RunPageNameEditor(const CString& name, platform::Point at,
                                         const std::shared_ptr<const platform::Font>& font)
{
    // An editor installed through PageNameEditor() takes the place of the modal text editor. In
    // both cases an empty optional means there is no new name, and renamePage then leaves the
    // scene alone.
    if (PageNameEditor())
        return PageNameEditor()(name, at, font);
    const platform::String text(static_cast<LPCTSTR>(name));
    const std::optional<platform::String> edited =
        TextEditor::sharedTextEditor()->runModalWithText(&text, at, font, 0, 0, false);
    if (!edited)
        return std::nullopt;
    return CString(*edited);
}

} // namespace

// Returns a reference to one shared function object, so a caller installs an editor by assigning
// to it. It starts empty, which RunPageNameEditor reads as "use the built-in editor".
PageNameEditorFunction& PageNameEditor()
{
    static PageNameEditorFunction editor;
    return editor;
}

// ---- PageInfo

std::shared_ptr<PageInfo> PageInfo::pageInfoWithPage(CKorvantaPage* pPage)
{
    return std::make_shared<PageInfo>(pPage);
}

platform::String PageInfo::description() const
{
    if (m_pPage == nullptr)
        return platform::String(u"bad page");
    // The menu tab still points to a page, but it stands for the whole list, so its tooltip
    // describes the menu and not that scene.
    if (m_bShouldShowMenu)
        return LoadNSString(kMenuTabToolTipId);
    return platform::String(m_pPage->GetTabDescription());
}

// ---- PageTabViewItem

PageTabViewItem::PageTabViewItem(std::shared_ptr<PageInfo> info)
    : platform::TabViewItem(std::any(std::move(info)))
{
}

PageInfo* PageTabViewItem::pageInfoOf(const platform::TabViewItem* pItem)
{
    return TabPageInfoHolder(pItem).get();
}

void PageTabViewItem::drawLabel(bool bShouldTruncate, platform::Rect labelRect)
{
    // Kept for later use outside drawing: showPoofForPage and renamePage place their effect and
    // editor by it. It holds the rectangle of the last draw.
    m_labelRect = labelRect;
    platform::TabViewItem::drawLabel(bShouldTruncate, labelRect);
    if (auto* pTabView = dynamic_cast<PageTabView*>(tabView()))
        pTabView->addToolTipRect(labelRect, this, nullptr);
}

platform::String PageTabViewItem::stringForToolTip(platform::View&, int, platform::Point, void*)
{
    // The text is worked out when the tooltip is asked for, so it follows a tab that has since
    // become the menu tab or gone back to a scene.
    PageInfo* pInfo = pageInfoOf(this);
    return pInfo != nullptr ? pInfo->description() : platform::String();
}

// ---- PageTabView

PageTabView::PageTabView(platform::Rect frame) : platform::TabView(frame) {}

void PageTabView::drawRect(platform::Rect dirtyRect)
{
    // The items register their label rectangles anew as they draw.
    removeAllToolTips();
    platform::TabView::drawRect(dirtyRect);
}

void PageTabView::mouseDown(const platform::Event& event)
{
    m_mouseDownPoint = convertPointFromView(event.locationInWindow(), nullptr);
    platform::TabViewItem* pDown = tabViewItemAtPoint(m_mouseDownPoint);
    // Must be read before the base class handles the press, since that may change the selection.
    // Read afterwards, a press on another tab could pass for a press on the one already selected.
    m_bDownOnSelected = pDown != nullptr && pDown == selectedTabViewItem();
    platform::TabView::mouseDown(event);
}

std::shared_ptr<platform::Menu> PageTabView::menuForEvent(const platform::Event& event)
{
    // The point is stored so that contextMenuItem can find the tab again when a command is
    // validated or run. Clearing m_bDownOnSelected keeps a following mouse-up from counting as a
    // second click on the selected tab.
    m_mouseDownPoint = convertPointFromView(event.locationInWindow(), nullptr);
    m_bDownOnSelected = false;
    if (auto* pController = dynamic_cast<PageTabController*>(delegate()))
        return pController->menuForTabViewItem(tabViewItemAtPoint(m_mouseDownPoint));
    return platform::TabView::menuForEvent(event);
}

void PageTabView::mouseUp(const platform::Event& event)
{
    const platform::Point point = convertPointFromView(event.locationInWindow(), nullptr);
    platform::TabViewItem* pUp = tabViewItemAtPoint(point);
    // A click on the tab already selected changes no selection, so it is reported to the
    // controller here. Press and release must both fall on that same tab; dragging off it cancels
    // the click. Without this, a selected menu tab could not open its menu again.
    if (m_bDownOnSelected && pUp != nullptr && pUp == selectedTabViewItem() &&
        pUp == tabViewItemAtPoint(m_mouseDownPoint))
    {
        if (auto* pController = dynamic_cast<PageTabController*>(delegate()))
            pController->didReselectTabViewItem(pUp);
    }
    platform::TabView::mouseUp(event);
}

PageTabViewItem* PageTabView::contextMenuItem() const
{
    // Looks the tab up afresh from the stored point, so the answer reflects the row as it is now.
    // Empty space and a placeholder both give null.
    return dynamic_cast<PageTabViewItem*>(tabViewItemAtPoint(m_mouseDownPoint));
}

void PageTabView::removePageTab(platform::TabViewItem* pItem)
{
    // The tooltip rectangles name their items as owners, so they are cleared before an item leaves
    // the row. The redraw requested next registers those of the remaining tabs again.
    removeAllToolTips();
    setNeedsDisplay(true);
    removeTabViewItem(pItem);
}

// ---- PageTabController: set-up

const char16_t PageTabController::kMenuTabLabel[] = u"\u25BC";

PageTabController::PageTabController()
    : m_pPageTabs(std::make_unique<PageTabView>(
          platform::Rect{0.0, 0.0, KorvantaController::kViewWidth, kTabRowHeight}))
{
    m_pPageTabs->setDelegate(this);
    m_pPageTabs->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewMinYMargin);
    buildContextMenus();
    // These observers are named by selector, and actionTable maps each selector to its method.
    KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnPageNotification,
                                                        notification::kPage);
    KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnDwgImportedNotification,
                                                        notification::kModelImported);
    KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnUndoOrRedo, notification::kUndo);
}

PageTabController::~PageTabController()
{
    // The controller is registered with two centres: this one for model events, the platform's for
    // window resizing. Both must forget it, and the row must lose its delegate, before the object
    // is gone.
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_pPageTabs->setDelegate(nullptr);
    if (m_pPageTabs->superview() != nullptr)
        m_pPageTabs->removeFromSuperview();
}

void PageTabController::buildContextMenus()
{
    auto build = [this](bool bPhotoMatch)
    {
        std::shared_ptr<platform::Menu> menu = platform::Menu::create();
        auto add = [&](const char16_t* title, const char* action, int tag)
        {
            std::shared_ptr<platform::MenuItem> item =
                menu->addItemWithTitle(platform::String(title), action, platform::String());
            item->setTarget(this);
            // validateMenuItem chooses its rule by this tag, so a command that needs a rule of its
            // own needs a tag of its own.
            item->setTag(tag);
        };
        add(u"Add Scene", selector::kAddPage, kAddTag);
        add(u"Update Scene", selector::kUpdatePage, 0);
        add(u"Rename Scene", selector::kRenamePage, 0);
        add(u"Delete Scene", selector::kDeletePage, 0);
        menu->addItem(platform::MenuItem::separatorItem());
        add(u"Move Left", selector::kMovePageLeft, kMoveLeftTag);
        add(u"Move Right", selector::kMovePageRight, kMoveRightTag);
        if (bPhotoMatch)
        {
            menu->addItem(platform::MenuItem::separatorItem());
            add(u"Edit Matched Photo", selector::kEditPhotoMatchForTabPage, 0);
        }
        return menu;
    };
    // Both menus are built once and reused for every tab; menuForTabViewItem picks between them,
    // and the commands find their scene through contextMenuItem.
    m_standardSceneMenu = build(false);
    m_photoMatchMenu = build(true);
}

void PageTabController::setController(KorvantaController* pController)
{
    m_pController = pController;
    m_pMainView = pController != nullptr ? pController->mainView() : nullptr;
    // The row starts in the window, as the window's nib has it.
    showTabs();
}

void PageTabController::setView(CMacKorvantaView* pView)
{
    m_pView = pView;
    m_pModel = pView != nullptr ? pView->GetModel() : nullptr;
    m_bHasHiddenTabs = false;
    if (m_pModel != nullptr)
    {
        CPageList* pPages = TabPagesOf(m_pModel);
        const int count = pPages != nullptr ? pPages->GetCount() : 0;
        if (count > 0)
        {
            // Passes false so that the row is not measured after each tab; sizeToFitInWindow does
            // it once when all are in.
            for (int i = 0; i < count; ++i)
                addTabForPage(pPages->GetPage(i), i, false);
            sizeToFitInWindow();
        }
        else
            hideTabs();
    }
    platform::Window* pWindow = m_pController != nullptr ? m_pController->window() : nullptr;
    // The flag keeps a second setView from registering the resize observer twice.
    if (pWindow != nullptr && !m_bObservingResize)
    {
        m_bObservingResize = true;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, [this](const platform::Notification&) { onWindowDidResize(); },
            notification::kWindowDidResize, pWindow);
    }
    selectInitialPageTab();
}

void PageTabController::selectInitialPageTab()
{
    CPageList* pPages = TabPagesOf(m_pModel);
    // With no list or no selected scene this passes null, which clears the highlight.
    selectTabForPage(pPages != nullptr ? pPages->GetSelectedPage() : nullptr);
}

template <class Function> void PageTabController::ignoringSelection(Function function)
{
    // The old value is restored instead of false, because calls nest. onPageMoved, for example,
    // calls addTabForPage, which calls selectTabForPage: when the inner ones finish, the flag is
    // still true for the rest of the outer one.
    const bool bWas = m_bIgnoreSelectionChanges;
    m_bIgnoreSelectionChanges = true;
    function();
    m_bIgnoreSelectionChanges = bWas;
}

// ---- tabs

int PageTabController::tabCount() const
{
    // Counts a placeholder as well, so 1 does not prove that a scene has a tab. While tabs are
    // left out it is lower than pageCount.
    return m_pPageTabs->numberOfTabViewItems();
}

int PageTabController::pageCount() const
{
    CPageList* pPages = TabPagesOf(m_pModel);
    return pPages != nullptr ? pPages->GetCount() : 0;
}

PageTabViewItem* PageTabController::findTabForPage(CKorvantaPage* pPage) const
{
    // Searches by page pointer. A null result is normal for a scene whose tab was dropped for lack
    // of room, so callers must test for it.
    for (int i = 0; i < tabCount(); ++i)
    {
        platform::TabViewItem* pItem = m_pPageTabs->tabViewItemAtIndex(i);
        PageInfo* pInfo = pageInfoForTabViewItem(pItem);
        if (pInfo != nullptr && pInfo->page() == pPage)
            return dynamic_cast<PageTabViewItem*>(pItem);
    }
    return nullptr;
}

std::shared_ptr<PageTabViewItem> PageTabController::createTabForPage(CKorvantaPage* pPage) const
{
    auto item = std::make_shared<PageTabViewItem>(PageInfo::pageInfoWithPage(pPage));
    item->setLabel(TabLabelOf(pPage));
    return item;
}

// Inserts a tab at the index, or appends it when the index is outside the row: with three tabs, 1
// inserts before the second and 3 appends. bCheckSize is false when the caller adds several tabs
// or does the fitting itself. The pointer returned is not an owning one; the row holds the item.
PageTabViewItem* PageTabController::addTabForPage(CKorvantaPage* pPage, int index, bool bCheckSize)
{
    PageTabViewItem* pAdded = nullptr;
    ignoringSelection(
        [&]
        {
            // The row never empties: a plain placeholder stands in while it is out of the window.
            platform::TabViewItem* pPlaceholder = nullptr;
            // A placeholder is recognised as a lone item that is not a PageTabViewItem.
            if (tabCount() == 1 &&
                dynamic_cast<PageTabViewItem*>(m_pPageTabs->tabViewItemAtIndex(0)) == nullptr)
                pPlaceholder = m_pPageTabs->tabViewItemAtIndex(0);
            std::shared_ptr<PageTabViewItem> item = createTabForPage(pPage);
            pAdded = item.get();
            // The menu tab has to be the last one, so it gets its scene label back before another
            // tab joins the row. sizeToFitInWindow makes a new menu tab if one is still needed.
            if (m_bHasHiddenTabs)
                makeTabAtIndex(tabCount() - 1, false);
            if (pPlaceholder != nullptr)
            {
                // The new tab goes in before the placeholder comes out, so the row has an item at
                // every moment.
                m_pPageTabs->addTabViewItem(item);
                m_pPageTabs->removePageTab(pPlaceholder);
            }
            else if (index >= 0 && index < tabCount())
                m_pPageTabs->insertTabViewItem(item, index);
            else
                m_pPageTabs->addTabViewItem(item);
            showTabs();
        });
    if (bCheckSize)
        sizeToFitInWindow();
    // The row selects a tab of its own accord (the first one added, the placeholder's neighbour): the
    // highlight is put back on the scene shown, or on none.
    selectInitialPageTab();
    return pAdded;
}

// Has to run before the tab is removed, since the position comes from the tab's own label
// rectangle. A scene with no tab gets no effect.
void PageTabController::showPoofForPage(CKorvantaPage* pPage)
{
    PageTabViewItem* pItem = findTabForPage(pPage);
    if (pItem == nullptr)
        return;
    const platform::Rect label = pItem->labelRect();
    platform::Point point{label.x + label.width, label.y + label.height};
    // Goes from row to window to screen coordinates, because the effect is placed on the screen.
    point = m_pPageTabs->convertPointToView(point, nullptr);
    if (platform::Window* pWindow = m_pPageTabs->window())
        point = pWindow->convertBaseToScreen(point);
    platform::ShowAnimationEffect(platform::kPoof, point, platform::Size{0.0, 0.0});
}

void PageTabController::removeTabForPage(CKorvantaPage* pPage)
{
    PageTabViewItem* pItem = findTabForPage(pPage);
    if (pItem == nullptr)
        return;
    ignoringSelection(
        [&]
        {
            // For the last tab, a plain placeholder is added first and the row leaves the window;
            // addTabForPage later swaps the placeholder for a real tab and shows the row again.
            if (tabCount() == 1)
            {
                m_pPageTabs->addTabViewItem(std::make_shared<platform::TabViewItem>(std::any()));
                hideTabs();
            }
            // The pointer does not own its item, so it is cleared before the item goes. Otherwise
            // editPhotoMatchForTabPage could select a tab that no longer exists.
            if (m_pCmTabViewItem == pItem)
                m_pCmTabViewItem = nullptr;
            m_pPageTabs->removePageTab(pItem);
        });
}

void PageTabController::removeAllTabs()
{
    ignoringSelection(
        [&]
        {
            m_pCmTabViewItem = nullptr;
            // Removes from the end until nothing is left, a placeholder included, and adds none. A
            // caller that ends with no scenes has to supply one, as onUndoOrRedo does.
            while (tabCount() > 0)
                m_pPageTabs->removePageTab(m_pPageTabs->tabViewItemAtIndex(tabCount() - 1));
        });
}

void PageTabController::selectTabForPage(CKorvantaPage* pPage)
{
    // Under ignoringSelection, moving the highlight does not send the view to the scene again. A
    // selected placeholder is left as it is, since it stands for no scene.
    ignoringSelection(
        [&]
        {
            // The highlight says which scene the view shows: none while it shows a camera of no
            // scene's (a model saved with no scene selected), whichever tab the row selected first.
            if (PageTabViewItem* pItem = pPage != nullptr ? findTabForPage(pPage) : nullptr)
                m_pPageTabs->selectTabViewItem(pItem);
            else if (dynamic_cast<PageTabViewItem*>(m_pPageTabs->selectedTabViewItem()) != nullptr)
                m_pPageTabs->clearSelection();
        });
}

// ---- showing and hiding the row

bool PageTabController::areTabsShown() const
{
    // Being in a window is itself the shown state, so there is no separate flag to keep in step.
    return m_pPageTabs->window() != nullptr;
}

void PageTabController::hideTabs()
{
    if (!areTabsShown())
        return;
    m_pPageTabs->removeFromSuperview();
    if (m_pMainView == nullptr || m_pMainView->superview() == nullptr)
        return;
    platform::Rect frame = m_pMainView->frame();
    const platform::Rect super = m_pMainView->superview()->bounds();
    // Stretches the main view up to the far edge of its superview. If the superview runs from 0 to
    // 600 and the view ends at 575, the height grows by 25.
    frame.height += (super.y + super.height) - (frame.y + frame.height);
    m_pMainView->setFrame(frame);
    m_pMainView->setNeedsDisplay(true);
    if (platform::Window* pWindow = m_pMainView->window())
        pWindow->setAcceptsMouseMovedEvents(true);
}

void PageTabController::showTabs()
{
    // Returning early when the row is already shown lets addTabForPage call this for every tab;
    // otherwise the main view would shrink by a row height each time. Before setController has
    // supplied a main view in a window, nothing happens.
    if (areTabsShown() || m_pMainView == nullptr || m_pMainView->window() == nullptr)
        return;
    platform::View* pContent = m_pMainView->window()->contentView();
    if (pContent == nullptr)
        return;
    pContent->addSubviewBelowOthers(m_pPageTabs.get());
    const platform::Rect content = pContent->bounds();
    // Puts the row at the high end of y and across the full width: in content 600 high, a row of
    // 25 starts at 575. It keeps its own height.
    m_pPageTabs->setFrame(platform::Rect{content.x, content.y + content.height - m_pPageTabs->frame().height,
                                         content.width, m_pPageTabs->frame().height});
    platform::Rect frame = m_pMainView->frame();
    frame.height -= kTabRowHeight;
    m_pMainView->setFrame(frame);
    m_pMainView->setNeedsDisplay(true);
    m_pMainView->window()->setAcceptsMouseMovedEvents(true);
}

// ---- model events

void PageTabController::onPageNotification(void* data)
{
    const auto* pRecord = static_cast<const PageNotificationData*>(data);
    // The centre is shared, so events for the pages of other models arrive here too and are
    // dropped. The data must be a PageNotificationData, since the cast cannot check it.
    if (pRecord == nullptr || pRecord->pPage == nullptr || pRecord->pPage->GetModel() != m_pModel)
        return;
    CKorvantaPage* pPage = pRecord->pPage;
    switch (pRecord->event)
    {
    case kPageInserted:
        onAddedPage(pPage);
        break;
    case kPageRemoved:
        onRemovedPage(pPage);
        break;
    case kPageMoved:
        onPageMoved(pPage);
        break;
    case kPageSelected:
        selectTabForPage(pPage);
        break;
    case kPageChanged:
        onPageRenamed(pPage);
        break;
    case kPagesRemovingAll:
        removeAllTabs();
        break;
    default:
        break;
    }
}

void PageTabController::onAddedPage(CKorvantaPage* pPage)
{
    if (m_pModel == nullptr)
    {
        std::printf("model not set for page tab controller\n");
        return;
    }
    CPageList* pPages = TabPagesOf(m_pModel);
    if (pPage == nullptr || pPage->GetModel() != m_pModel || pPages == nullptr)
        return;
    // The list already holds the new scene, so its index there gives the tab's position. A
    // negative index means that it is not in the list, and no tab is made.
    const int index = pPages->GetIndex(pPage);
    if (index >= 0)
        addTabForPage(pPage, index, true);
    selectInitialPageTab();
}

void PageTabController::onRemovedPage(CKorvantaPage* pPage)
{
    // The effect needs the tab's rectangle, so it comes before the removal.
    showPoofForPage(pPage);
    removeTabForPage(pPage);
    // The removal may have made room for a tab that was left out.
    if (m_bHasHiddenTabs)
        sizeToFitInWindow();
    selectInitialPageTab();
}

void PageTabController::onPageMoved(CKorvantaPage* pPage)
{
    PageTabViewItem* pItem = findTabForPage(pPage);
    if (pItem == nullptr)
        return;
    ignoringSelection(
        [&]
        {
            CPageList* pPages = TabPagesOf(m_pModel);
            // The list is already in its new order, so the tab is taken out and added again at the
            // scene's present index.
            const int index = pPages != nullptr ? pPages->GetIndex(pPage) : -1;
            if (m_pCmTabViewItem == pItem)
                m_pCmTabViewItem = nullptr;
            m_pPageTabs->removePageTab(pItem);
            if (index >= 0)
                addTabForPage(pPage, index, true);
            selectInitialPageTab();
        });
}

void PageTabController::onPageRenamed(CKorvantaPage* pPage)
{
    PageTabViewItem* pItem = findTabForPage(pPage);
    PageInfo* pInfo = pageInfoForTabViewItem(pItem);
    // The menu tab keeps its triangle. No rename is lost, because makeTabAtIndex reads the label
    // from the page when it turns the tab back.
    if (pItem == nullptr || (pInfo != nullptr && pInfo->shouldShowMenu()))
        return;
    pItem->setLabel(TabLabelOf(pPage));
}

void PageTabController::onDwgImportedNotification(void*)
{
    CPageList* pPages = TabPagesOf(m_pModel);
    // Read before the row is rebuilt, so that the highlight can be put back on this scene at the
    // end.
    CKorvantaPage* pSelected = pPages != nullptr ? pPages->GetSelectedPage() : nullptr;
    removeAllTabs();
    for (int i = 0; pPages != nullptr && i < pPages->GetCount(); ++i)
        addTabForPage(pPages->GetPage(i), i, true);
    selectTabForPage(pSelected);
}

void PageTabController::onUndoOrRedo(void* data)
{
    // An undo or redo puts the scene list back as it was, without telling each scene that came or
    // went: the row follows when it no longer shows the list (of this window's model or another's).
    CPageList* pPages = TabPagesOf(m_pModel);
    if (!IsUndoOrRedoNotification(data) || pPages == nullptr || m_pView == nullptr)
        return;
    const int scenes = pPages->GetCount();
    // Fewer tabs than scenes can still be right, as some may be left out; more tabs than scenes
    // cannot. With no scenes the row must be out of the window.
    bool bShown = scenes == 0 ? !areTabsShown() : areTabsShown() && tabCount() <= scenes;
    for (int i = 0; bShown && i < tabCount(); ++i)
    {
        PageInfo* pInfo = pageInfoForTabAtIndex(i);
        CKorvantaPage* pPage = pPages->GetPage(i);
        // The tabs must match the first scenes of the list, in order and by label. The menu tab's
        // label is skipped, since it shows the triangle; a placeholder has no info and so fails
        // the test.
        bShown =
            pInfo != nullptr && pInfo->page() == pPage &&
            (pInfo->shouldShowMenu() || m_pPageTabs->tabViewItemAtIndex(i)->label() == TabLabelOf(pPage));
    }
    // Take five scenes and three tabs, the third being the menu tab: the pages match and
    // m_bHasHiddenTabs is set, so the row stays. With the flag clear, the same three tabs would
    // mean two are missing, and the row is rebuilt.
    if (bShown && (tabCount() == scenes || m_bHasHiddenTabs))
        return;
    CKorvantaPage* pSelected = pPages->GetSelectedPage();
    removeAllTabs();
    // The rebuild starts as a row with nothing left out; sizeToFitInWindow decides that anew after
    // the tabs are in.
    m_bHasHiddenTabs = false;
    if (scenes == 0)
    {
        // The row never stands empty: a plain tab holds its place while it is out of the window.
        ignoringSelection(
            [&] { m_pPageTabs->addTabViewItem(std::make_shared<platform::TabViewItem>(std::any())); });
        hideTabs();
        return;
    }
    for (int i = 0; i < scenes; ++i)
        addTabForPage(pPages->GetPage(i), i, false);
    sizeToFitInWindow();
    selectTabForPage(pSelected);
}

// ---- fitting the tabs to the window

double PageTabController::windowWidth() const
{
    platform::Window* pWindow = m_pController != nullptr ? m_pController->window() : nullptr;
    if (pWindow == nullptr && m_pMainView != nullptr)
        pWindow = m_pMainView->window();
    // Without any window to measure, the row's own width stands in.
    return pWindow != nullptr ? pWindow->frame().width : m_pPageTabs->frame().width;
}

double PageTabController::minimumTabWidth() const
{
    return m_pPageTabs->minimumSize().width;
}

platform::TabViewItem* PageTabController::lastTabViewItem() const
{
    return tabCount() > 0 ? m_pPageTabs->tabViewItemAtIndex(tabCount() - 1) : nullptr;
}

// Turns a tab into the menu tab or back into its scene's tab. True means that the label changed,
// so the width may have changed as well and the caller should measure again. False covers a bad
// index, a placeholder, a missing page and a label that was already right.
bool PageTabController::makeTabAtIndex(int index, bool bShowMenu)
{
    if (index < 0 || index >= tabCount())
        return false;
    platform::TabViewItem* pItem = m_pPageTabs->tabViewItemAtIndex(index);
    PageInfo* pInfo = pageInfoForTabViewItem(pItem);
    if (pInfo == nullptr)
        return false;
    pInfo->setShouldShowMenu(bShowMenu);
    platform::String label;
    if (bShowMenu)
        label = platform::String(kMenuTabLabel);
    else if (pInfo->page() != nullptr)
        label = TabLabelOf(pInfo->page());
    else
        return false;
    if (label == pItem->label())
        return false;
    pItem->setLabel(label);
    // Reached only when the label changed, so a call that changes nothing leaves the row's state
    // as it was.
    m_bHasHiddenTabs = bShowMenu;
    return true;
}

// Suppose W is 500 and five tabs take 120 each, 600 in all. Turning the fifth into a menu tab of
// 60 gives 540, still too wide, so it is removed and 480 fits. Four tabs for five scenes is too
// few, so the last line turns the fourth into the menu tab, and the row ends at 420.
void PageTabController::sizeToFitInWindow()
{
    CPageList* pPages = TabPagesOf(m_pModel);
    const int scenes = pPages != nullptr ? pPages->GetCount() : 0;
    if (scenes == 0)
        return;
    const double W = windowWidth();
    double w = minimumTabWidth();
    // The average tab, measured once: widening brings tabs back while a whole one fits.
    const double a = tabCount() > 0 ? w / tabCount() : w;
    // Measures anew at each call, so it sees every change of tab or label; w is only a snapshot.
    auto fits = [&] { return W >= minimumTabWidth(); };
    auto removeLast = [this]
    {
        ignoringSelection(
            [this]
            {
                platform::TabViewItem* pLast = lastTabViewItem();
                if (m_pCmTabViewItem == pLast)
                    m_pCmTabViewItem = nullptr;
                m_pPageTabs->removePageTab(pLast);
            });
    };
    if (w > W && tabCount() > 0)
    {
        // Too wide: from the last tab on, each becomes the menu tab, or goes when that is not enough.
        while (tabCount() > 0)
        {
            if (makeTabAtIndex(tabCount() - 1, true) && fits())
                return;
            removeLast();
            if (fits())
                break;
        }
    }
    else if (m_bHasHiddenTabs)
    {
        // Continuing that example, W grows to 700 with w at 420 and a at 105. The gap of 280
        // exceeds 105, so the menu tab regains its label (480) and the fifth scene's tab is added
        // (600). The gap is now 100, the loop ends, and all five scenes have tabs.
        while (W - w > a)
        {
            const int last = tabCount() - 1;
            // If the scene's full label is too wide where the triangle was not, the menu tab is
            // put back and the row stays as before.
            if (makeTabAtIndex(last, false) && !fits())
            {
                makeTabAtIndex(last, true);
                return;
            }
            if (tabCount() >= scenes)
                break;
            // The tabs stand for the first scenes of the list, so the tab count is also the index
            // of the next scene to bring back. Passing false keeps addTabForPage from calling this
            // method again.
            addTabForPage(pPages->GetPage(tabCount()), tabCount(), false);
            w = minimumTabWidth();
        }
        // The tab brought back last may not fit.
        if (!fits() && tabCount() > 0)
        {
            if (makeTabAtIndex(tabCount() - 1, true) && fits())
                return;
            removeLast();
        }
    }
    // Once every scene has a tab the flag is cleared; otherwise the last tab must be the menu tab,
    // the way to reach the scenes left out.
    if (tabCount() >= scenes)
        m_bHasHiddenTabs = false;
    else
        makeTabAtIndex(tabCount() - 1, true);
}

void PageTabController::onWindowDidResize()
{
    sizeToFitInWindow();
    selectInitialPageTab();
}

// ---- selection and clicks

void PageTabController::tabViewDidSelectTabViewItem(platform::TabView&, platform::TabViewItem* pItem)
{
    // A new selection and a click on the selected tab share one path, so the menu tab opens its
    // menu in both cases.
    didReselectTabViewItem(pItem);
}

void PageTabController::didReselectTabViewItem(platform::TabViewItem* pItem)
{
    PageInfo* pInfo = pageInfoForTabViewItem(pItem);
    // Stops selections made by the controller's own changes to the row, and items without page
    // info such as the placeholder.
    if (m_bIgnoreSelectionChanges || pInfo == nullptr)
        return;
    // The menu tab still holds a page, so this test comes first; otherwise a click would go to
    // that scene instead of opening the menu.
    if (pInfo->shouldShowMenu())
    {
        showPageMenu(nullptr);
        return;
    }
    if (m_pView != nullptr)
        if (CViewPage* pPage = getPageForTab(pItem))
            m_pView->GoToPage(pPage);
}

void PageTabController::showPageMenu(void*)
{
    CPageList* pPages = TabPagesOf(m_pModel);
    if (pPages == nullptr || pPages->GetCount() == 0 || tabCount() == 0)
        return;
    std::shared_ptr<platform::Menu> menu = platform::Menu::create(
        platform::Bundle::main().localizedString(platform::String(u"Pages"), platform::String(u"Pages")));
    for (int i = 0; i < pPages->GetCount(); ++i)
    {
        CKorvantaPage* pPage = pPages->GetPage(i);
        std::shared_ptr<platform::MenuItem> item =
            menu->addItemWithTitle(TabLabelOf(pPage), selector::kPickPageFromMenu, platform::String());
        item->setTag(i);
        item->setTarget(this);
        // Each item carries its own PageInfo, which pickPageFromMenu reads back, so a pick does
        // not depend on a tab existing for that scene.
        item->setRepresentedObject(PageInfo::pageInfoWithPage(pPage));
        item->setState(pPage == pPages->GetSelectedPage() ? platform::kOnState : platform::kOffState);
    }
    // Holding the menu in a member keeps it alive after this method returns, until a pick has been
    // handled.
    m_pageMenu = menu;
    platform::popUpContextMenu(menu, m_pPageTabs.get());
}

void PageTabController::pickPageFromMenu(platform::MenuItem* pItem)
{
    if (pItem != nullptr)
    {
        // The static cast relies on showPageMenu having stored a PageInfo; an item from another
        // menu must not be sent here.
        auto info = std::static_pointer_cast<PageInfo>(pItem->representedObject());
        auto* pPage = info != nullptr ? dynamic_cast<CViewPage*>(info->page()) : nullptr;
        if (pPage != nullptr && m_pView != nullptr)
            m_pView->GoToPage(pPage);
    }
    // The menu lives from its making until a pick; the item may be one of its own.
    std::shared_ptr<platform::Menu> keep = std::move(m_pageMenu);
    m_pageMenu.reset();
    if (keep)
        platform::RunLoop::main().performAfterDelay(0.0, [keep] {});
}

// ---- context menu

std::shared_ptr<platform::Menu> PageTabController::menuForTabViewItem(platform::TabViewItem* pItem)
{
    // Remembered for editPhotoMatchForTabPage, which has to select this tab. The code that removes
    // a tab clears it when it names that tab.
    m_pCmTabViewItem = pItem;
    CViewPage* pPage = getPageForTab(pItem);
    return pPage != nullptr && pPage->GetBackgroundImage() != nullptr ? m_photoMatchMenu
                                                                      : m_standardSceneMenu;
}

bool PageTabController::validateMenuItem(platform::MenuItem& item)
{
    CViewPage* pPage = getPageForContextMenu();
    CPageList* pPages = TabPagesOf(m_pModel);
    // With three scenes, index 0 cannot move left and index 2 cannot move right. Off any tab there
    // is no page, and just the add command stays enabled.
    const int index = pPage != nullptr && pPages != nullptr ? pPages->GetIndex(pPage) : -1;
    switch (item.tag())
    {
    case kMoveLeftTag:
        return pPage != nullptr && index != 0;
    case kMoveRightTag:
        return pPage != nullptr && pPages != nullptr && index != pPages->GetCount() - 1;
    case kAddTag:
        return true;
    default:
        return pPage != nullptr;
    }
}

void PageTabController::addPage(void*)
{
    platform::TabViewItem* pReference = m_pPageTabs->contextMenuItem();
    bool bFirst = false;
    if (pReference == nullptr)
    {
        const platform::Rect frame = m_pPageTabs->frame();
        // The mouse-down is in the row's own coordinates: its middle is half its width.
        if (m_pPageTabs->mouseDownPoint().x < frame.width * 0.5)
        {
            pReference = tabCount() > 0 ? m_pPageTabs->tabViewItemAtIndex(0) : nullptr;
            bFirst = true;
        }
        else
            pReference = lastTabViewItem();
    }
    CViewPage* pPage = getPageForTab(pReference);
    if (pPage == nullptr || m_pView == nullptr)
        return;
    // The reference scene supplies both the index and the flags for the new one. The left half of
    // empty space passes -1 in place of an index.
    const int index = bFirst ? -1 : CKorvantaPage::GetIndex(pPage);
    // An undoable step of the model, whose commit marks the document edited.
    PanelEdit edit(kAddSceneEdit, m_pModel);
    m_pView->AddPage(index, static_cast<int>(pPage->GetFlags()), true);
}

void PageTabController::deletePage(void*)
{
    CViewPage* pPage = getPageForContextMenu();
    if (pPage == nullptr || m_pView == nullptr)
        return;
    // Asked first, as the scenes inspector asks; the answer comes later, from the run loop, when the
    // scene may be gone already.
    platform::AlertRequest question;
    CString message;
    message.Format(kDeleteSceneQuestionId, static_cast<LPCTSTR>(pPage->GetName()));
    question.message = message.GetNSString();
    question.defaultButton = platform::Bundle::main().localizedString(platform::String(u"Delete"));
    question.alternateButton = platform::Bundle::main().localizedString(platform::String(u"Cancel"));
    question.cancelAnswer = platform::AlertAlternate;
    // The block may run after this controller is gone, so it holds a weak pointer to m_pLifetime
    // and tests that before touching this. Just the default button deletes; Cancel is the answer
    // given for a cancelled sheet.
    platform::runAlertSheet(m_pPageTabs->window(), question,
                            [this, alive = std::weak_ptr<int>(m_pLifetime), pPage](int answer)
                            {
                                if (answer == platform::AlertDefault && !alive.expired())
                                    deleteTabPage(pPage);
                            });
}

void PageTabController::deleteTabPage(CViewPage* pPage)
{
    CPageList* pPages = TabPagesOf(m_pModel);
    // The scene may have gone while the question was open, so the pointer is looked up in the
    // current list before it is used for anything else.
    if (pPages == nullptr || m_pView == nullptr || pPages->GetIndex(pPage) < 0)
        return;
    PanelEdit edit(kDeleteSceneEdit, m_pModel);
    m_pView->DeletePage(pPage);
}

void PageTabController::movePageLeft(void*)
{
    CViewPage* pPage = getPageForContextMenu();
    if (pPage == nullptr || m_pView == nullptr)
        return;
    // The edit object lives to the end of the method, so the move falls within its span.
    PanelEdit edit(kMoveSceneEdit, m_pModel);
    m_pView->MovePageLeft(pPage);
}

void PageTabController::movePageRight(void*)
{
    CViewPage* pPage = getPageForContextMenu();
    if (pPage == nullptr || m_pView == nullptr)
        return;
    PanelEdit edit(kMoveSceneEdit, m_pModel);
    m_pView->MovePageRight(pPage);
}

void PageTabController::renamePage(void*)
{
    CViewPage* pPage = getPageForContextMenu();
    PageTabViewItem* pItem = m_pPageTabs->contextMenuItem();
    if (pPage == nullptr || pItem == nullptr || m_pView == nullptr)
        return;
    // Stays in force to the end of the method, so it covers both the modal editing and the change
    // of name.
    CUndoSuspend suspend(true);
    const platform::Rect label = pItem->labelRect();
    platform::Point origin = m_pPageTabs->convertPointToView(label.origin(), nullptr);
    if (platform::Window* pWindow = m_pPageTabs->window())
        origin = pWindow->convertBaseToScreen(origin);
    // The label's origin is in screen coordinates by now, and the editor is placed one label
    // height lower in y.
    const std::optional<CString> text = RunPageNameEditor(
        pPage->GetName(), platform::Point{origin.x, origin.y - label.height}, m_pPageTabs->font());
    if (!text)
        return;
    pPage->SetName(*text);
    // The tab is not relabelled here: the notification reaches onPageRenamed, which does it and
    // leaves a menu tab alone.
    CKorvantaPage::PostNotification(pPage, kPageChanged);
    // There is no PanelEdit in a rename, so the document's change count is raised directly.
    markDocumentModified();
}

void PageTabController::updatePage(void*)
{
    getPageForContextMenu();
}

void PageTabController::editPhotoMatchForTabPage(void* sender)
{
    // This selection is deliberately outside ignoringSelection: the delegate callback can then
    // take the view to the scene before the action is sent on with no fixed target.
    if (m_pCmTabViewItem != nullptr)
        m_pPageTabs->selectTabViewItem(m_pCmTabViewItem);
    platform::sendAction(selector::kEditPhotoMatchForPage, nullptr, sender);
}

// ---- private category

PageInfo* PageTabController::pageInfoForTabAtIndex(int index) const
{
    if (index < 0 || index >= tabCount())
        return nullptr;
    return pageInfoForTabViewItem(m_pPageTabs->tabViewItemAtIndex(index));
}

PageInfo* PageTabController::pageInfoForTabViewItem(const platform::TabViewItem* pItem)
{
    return PageTabViewItem::pageInfoOf(pItem);
}

CViewPage* PageTabController::getPageForTab(const platform::TabViewItem* pItem) const
{
    PageInfo* pInfo = pageInfoForTabViewItem(pItem);
    // Null stands for no item, a placeholder, or a page that is not a CViewPage; the commands
    // treat all three as nothing to act on.
    return pInfo != nullptr ? dynamic_cast<CViewPage*>(pInfo->page()) : nullptr;
}

CViewPage* PageTabController::getPageAtIndex(int index) const
{
    PageInfo* pInfo = pageInfoForTabAtIndex(index);
    return pInfo != nullptr ? dynamic_cast<CViewPage*>(pInfo->page()) : nullptr;
}

CViewPage* PageTabController::getPageForContextMenu() const
{
    return getPageForTab(m_pPageTabs->contextMenuItem());
}

void PageTabController::markDocumentModified()
{
    if (m_pController != nullptr)
        m_pController->incrementChangeCount();
}

// ---- selectors

const platform::ActionTable* PageTabController::actionTable() const
{
    using C = PageTabController;
    // One table serves all instances. A selector used for a menu item or an observer above needs
    // its row here to reach its method.
    static const platform::ActionTable table = {
        {selector::kOnPageNotification, platform::Action<&C::onPageNotification>},
        {selector::kOnDwgImportedNotification, platform::Action<&C::onDwgImportedNotification>},
        {selector::kOnUndoOrRedo, platform::Action<&C::onUndoOrRedo>},
        {selector::kAddPage, platform::Action<&C::addPage>},
        {selector::kDeletePage, platform::Action<&C::deletePage>},
        {selector::kMovePageLeft, platform::Action<&C::movePageLeft>},
        {selector::kMovePageRight, platform::Action<&C::movePageRight>},
        {selector::kRenamePage, platform::Action<&C::renamePage>},
        {selector::kUpdatePage, platform::Action<&C::updatePage>},
        {selector::kEditPhotoMatchForTabPage, platform::Action<&C::editPhotoMatchForTabPage>},
        {selector::kShowPageMenu, platform::Action<&C::showPageMenu>},
        {selector::kPickPageFromMenu, platform::Action<&C::pickPageFromMenu>},
    };
    return &table;
}
