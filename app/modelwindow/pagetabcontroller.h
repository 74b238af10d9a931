// The row of scene tabs above the model view of a model window: one tab per scene of the model, in
// page-list order. A click on a tab shows its scene; when the tabs do not fit the window's width the
// trailing ones are dropped and the last remaining tab becomes the menu tab, whose click pops up a
// menu of every scene. A context menu adds, deletes, moves and renames scenes. The row follows the
// model's "Page Notification": tabs come, go (with the poof), move and change their labels; without
// scenes the row leaves the window and the model view grows into its place.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/CString.h"
#include "platform/base/geometry.h"
#include "platform/base/string.h"
#include "platform/views/responder.h"
#include "platform/views/tabview.h"

class CKorvantaModel;
class CKorvantaPage;
class CMacKorvantaView;
class CViewPage;
class KorvantaController;
namespace platform
{
struct Font;
class Menu;
class MenuItem;
class View;
} // namespace platform

// The identifier of a scene tab: its scene and whether it is the menu tab.
class PageInfo
{
public:
    explicit PageInfo(CKorvantaPage* pPage) : m_pPage(pPage) {}
    static std::shared_ptr<PageInfo> pageInfoWithPage(CKorvantaPage* pPage);

    CKorvantaPage* page() const { return m_pPage; }
    void setPage(CKorvantaPage* pPage) { m_pPage = pPage; }
    bool shouldShowMenu() const { return m_bShouldShowMenu; }
    void setShouldShowMenu(bool bShow) { m_bShouldShowMenu = bShow; }
    // The tab's tool tip: "bad page" without a scene, string 58079 for the menu tab, else the scene's
    // description (its name while the description is empty).
    platform::String description() const;

private:
    CKorvantaPage* m_pPage; // not owned
    bool m_bShouldShowMenu = false;
};

class PageTabViewItem : public platform::TabViewItem, public platform::ToolTipOwner
{
public:
    explicit PageTabViewItem(std::shared_ptr<PageInfo> info);
    // The item's PageInfo; null for an item of another kind.
    static PageInfo* pageInfoOf(const platform::TabViewItem* pItem);

    // Where the label was drawn last (the tab view's coordinates); zero before the first drawing.
    platform::Rect labelRect() const { return m_labelRect; }
    void drawLabel(bool bShouldTruncate, platform::Rect labelRect) override;
    // Its PageInfo's description.
    platform::String stringForToolTip(platform::View& view, int tag, platform::Point point,
                                      void* userData) override;

private:
    platform::Rect m_labelRect{};
};

class PageTabView : public platform::TabView
{
public:
    explicit PageTabView(platform::Rect frame);

    void drawRect(platform::Rect dirtyRect) override;
    void mouseDown(const platform::Event& event) override;
    // The controller's menu for the tab under the click (the standard one over the empty row).
    std::shared_ptr<platform::Menu> menuForEvent(const platform::Event& event) override;
    // A second click on the selected tab shows its scene again (or pops the menu up again).
    void mouseUp(const platform::Event& event) override;
    // The last mouse-down, in the view's coordinates.
    platform::Point mouseDownPoint() const { return m_mouseDownPoint; }
    void setMouseDownPoint(platform::Point point) { m_mouseDownPoint = point; }
    // The tab under the last mouse-down when it is a scene tab; null otherwise.
    PageTabViewItem* contextMenuItem() const;

    // Removes a tab and, with it, every label's tool-tip rectangle (the items register theirs anew as
    // they draw): no rectangle outlives its item.
    void removePageTab(platform::TabViewItem* pItem);

private:
    platform::Point m_mouseDownPoint{};
    // Whether the tab under the last mouse-down was selected before it: only then is the click a
    // second one (the first click's selection already showed the scene).
    bool m_bDownOnSelected = false;
};

class PageTabController : public platform::Responder, public platform::TabViewDelegate
{
public:
    // The label of the menu tab.
    static const char16_t kMenuTabLabel[];
    static constexpr double kTabRowHeight = platform::TabView::kTabRowHeight;
    // Tags of the context menus' items: move left, move right, add.
    static constexpr int kMoveLeftTag = 21178;
    static constexpr int kMoveRightTag = 21177;
    static constexpr int kAddTag = 21180;

    // Observes "Page Notification" and "Model Imported"; builds the row and its two context menus.
    PageTabController();
    ~PageTabController() override;
    PageTabController(const PageTabController&) = delete;
    PageTabController& operator=(const PageTabController&) = delete;

    // The nib's outlets: the window controller, and through it the view below the row.
    void setController(KorvantaController* pController);
    KorvantaController* controller() const { return m_pController; }
    platform::View* mainView() const { return m_pMainView; }
    PageTabView* pageTabs() const { return m_pPageTabs.get(); }
    const std::shared_ptr<platform::Menu>& standardSceneMenu() const { return m_standardSceneMenu; }
    const std::shared_ptr<platform::Menu>& photoMatchMenu() const { return m_photoMatchMenu; }
    bool hasHiddenTabs() const { return m_bHasHiddenTabs; }
    CKorvantaModel* model() const { return m_pModel; }

    void setView(CMacKorvantaView* pView);
    void selectInitialPageTab();
    PageTabViewItem* findTabForPage(CKorvantaPage* pPage) const;
    std::shared_ptr<PageTabViewItem> createTabForPage(CKorvantaPage* pPage) const;
    PageTabViewItem* addTabForPage(CKorvantaPage* pPage, int index, bool bCheckSize);
    void showPoofForPage(CKorvantaPage* pPage);
    void removeTabForPage(CKorvantaPage* pPage);
    void selectTabForPage(CKorvantaPage* pPage);
    bool areTabsShown() const;
    void hideTabs();
    void showTabs();

    // ---- notifications (data: the record or model the notification carries)
    void onPageNotification(void* data);
    void onDwgImportedNotification(void* data);
    // The data is the code of "Undo Notification": after an undo or redo the row is made again when
    // it no longer shows the model's scenes.
    void onUndoOrRedo(void* data);
    void onAddedPage(CKorvantaPage* pPage);
    void onRemovedPage(CKorvantaPage* pPage);
    void onPageMoved(CKorvantaPage* pPage);
    void onPageRenamed(CKorvantaPage* pPage);

    // ---- the tab view's delegate
    void tabViewDidSelectTabViewItem(platform::TabView& tabView, platform::TabViewItem* pItem) override;
    void didReselectTabViewItem(platform::TabViewItem* pItem);
    std::shared_ptr<platform::Menu> menuForTabViewItem(platform::TabViewItem* pItem);

    // ---- the context menus' actions
    void addPage(void* sender);
    // Asks first, as the scenes inspector does; the deletion is an undoable step.
    void deletePage(void* sender);
    void movePageLeft(void* sender);
    void movePageRight(void* sender);
    void renamePage(void* sender);
    void updatePage(void* sender);
    void editPhotoMatchForTabPage(void* sender);
    bool validateMenuItem(platform::MenuItem& item) override;
    const platform::ActionTable* actionTable() const override;

    // ---- the scenes' menu of the menu tab
    void showPageMenu(void* sender);
    void pickPageFromMenu(platform::MenuItem* pItem);
    // The menu showPageMenu built last; null once an item was picked from it.
    const std::shared_ptr<platform::Menu>& pageMenu() const { return m_pageMenu; }

    // ---- the window's resize
    void onWindowDidResize();
    void sizeToFitInWindow();

    // ---- private category, open to tests
    PageInfo* pageInfoForTabAtIndex(int index) const;
    static PageInfo* pageInfoForTabViewItem(const platform::TabViewItem* pItem);
    CViewPage* getPageForTab(const platform::TabViewItem* pItem) const;
    CViewPage* getPageAtIndex(int index) const;
    CViewPage* getPageForContextMenu() const;
    void markDocumentModified();
    void removeAllTabs();
    platform::TabViewItem* lastTabViewItem() const;
    bool makeTabAtIndex(int index, bool bShowMenu);

private:
    // Runs with m_bIgnoreSelectionChanges set, restoring its earlier value.
    template <class Function> void ignoringSelection(Function function);
    void buildContextMenus();
    int tabCount() const;
    double windowWidth() const;
    double minimumTabWidth() const;
    int pageCount() const;
    // The deletion the question of deletePage was answered with, while the scene is still there.
    void deleteTabPage(CViewPage* pPage);

    std::unique_ptr<PageTabView> m_pPageTabs;
    platform::View* m_pMainView = nullptr;
    KorvantaController* m_pController = nullptr;
    CKorvantaModel* m_pModel = nullptr;
    CMacKorvantaView* m_pView = nullptr;
    bool m_bIgnoreSelectionChanges = false;
    bool m_bHasHiddenTabs = false;
    bool m_bObservingResize = false;
    std::shared_ptr<platform::Menu> m_standardSceneMenu;
    std::shared_ptr<platform::Menu> m_photoMatchMenu;
    std::shared_ptr<platform::Menu> m_pageMenu;
    platform::TabViewItem* m_pCmTabViewItem = nullptr;
    // Held while the controller lives: an answer that comes later finds it gone.
    std::shared_ptr<int> m_pLifetime = std::make_shared<int>(0);
};

// The editor a rename runs in place of the shared text editor (tests); empty: the shared one, modal
// and single-line, with the scene's name at a screen point in the row's font. Nothing when the user
// cancels.
using PageNameEditorFunction = std::function<std::optional<CString>(
    const CString& name, platform::Point at, const std::shared_ptr<const platform::Font>& font)>;
PageNameEditorFunction& PageNameEditor();
