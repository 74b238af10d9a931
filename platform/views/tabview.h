// A tab view as a row of tabs: each tab (TabViewItem) has an identifier and a label; one is selected.
// The tabs sit side by side along the top of the view, centred, each as wide as its label (13-point
// system font, measured by FreeType) plus 20 points, the row 25 points high. A click on a tab selects
// it, asking the delegate first; a right click asks menuForEvent for a menu to pop up. Subclasses
// draw labels (TabViewItem::drawLabel) and choose context menus (TabView::menuForEvent) themselves.
// Drawn with cairo like every plain view.
#pragma once

#include <any>
#include <memory>
#include <vector>

#include "platform/base/string.h"
#include "platform/views/view.h"

namespace platform
{

struct Font;
class Menu;
class TabView;

class TabViewItem
{
public:
    explicit TabViewItem(std::any identifier = {});
    virtual ~TabViewItem();
    TabViewItem(const TabViewItem&) = delete;
    TabViewItem& operator=(const TabViewItem&) = delete;

    // Any value the owner puts there (often a pointer to its own object).
    const std::any& identifier() const { return m_identifier; }
    void setIdentifier(std::any identifier) { m_identifier = std::move(identifier); }
    const String& label() const { return m_label; }
    // The tab view lays its tabs out again.
    void setLabel(const String& label);
    const String& toolTip() const { return m_toolTip; }
    void setToolTip(const String& toolTip) { m_toolTip = toolTip; }
    // The tab view holding the item; null while in none.
    TabView* tabView() const { return m_pTabView; }
    bool isSelected() const;

    // The label's size in the tab view's font (13-point system font without a tab view).
    virtual Size sizeOfLabel(bool shouldTruncate) const;
    // Draws the label into the drawing context (View::drawingContext) inside the rectangle, in the tab
    // view's coordinates.
    virtual void drawLabel(bool shouldTruncate, Rect labelRect);

private:
    friend class TabView;
    std::any m_identifier;
    String m_label;
    String m_toolTip;
    TabView* m_pTabView = nullptr;
};

// Told about selection changes, in the order should, will, did. Not owned by the tab view.
class TabViewDelegate
{
public:
    virtual ~TabViewDelegate() = default;
    virtual bool tabViewShouldSelectTabViewItem(TabView& tabView, TabViewItem* item) { return true; }
    virtual void tabViewWillSelectTabViewItem(TabView& tabView, TabViewItem* item) {}
    virtual void tabViewDidSelectTabViewItem(TabView& tabView, TabViewItem* item) {}
    virtual void tabViewDidChangeNumberOfTabViewItems(TabView& tabView) {}
};

class TabView : public View
{
public:
    // The height of the tab row and the room the tabs need besides their labels.
    static constexpr double kTabRowHeight = 25.0;
    static constexpr double kTabLabelPadding = 20.0;
    static constexpr double kTabRowMargin = 14.0;
    static constexpr double kLabelFontSize = 13.0;

    explicit TabView(Rect frame = {});
    ~TabView() override;

    int numberOfTabViewItems() const { return static_cast<int>(m_items.size()); }
    const std::vector<std::shared_ptr<TabViewItem>>& tabViewItems() const { return m_items; }
    // Null outside 0 .. count - 1.
    TabViewItem* tabViewItemAtIndex(int index) const;
    // -1 when the item is not here.
    int indexOfTabViewItem(const TabViewItem* item) const;

    // The first tab added is selected (without asking the delegate). An item already in a tab view is
    // refused; an index past the end appends.
    void addTabViewItem(std::shared_ptr<TabViewItem> item);
    void insertTabViewItem(std::shared_ptr<TabViewItem> item, int index);
    // Removing the selected tab selects its neighbour (the one after, else before); the delegate is
    // not asked but told didSelect.
    void removeTabViewItem(TabViewItem* item);

    TabViewItem* selectedTabViewItem() const { return m_pSelected; }
    // Program selection: the delegate hears will and did (not should); nothing for an item not here or
    // already selected.
    void selectTabViewItem(TabViewItem* item);
    void selectTabViewItemAtIndex(int index);
    // No tab selected, for a row none of whose tabs stands for what is shown; the delegate is not
    // told. The next tab added is selected again, as the first one is.
    void clearSelection();
    // What a click does: the delegate may refuse (should), then hears will and did. True when the tab
    // is selected afterwards.
    bool userSelectTabViewItem(TabViewItem* item);

    TabViewDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(TabViewDelegate* delegate) { m_pDelegate = delegate; }

    // The 13-point system font the labels use.
    const std::shared_ptr<const Font>& font() const { return m_font; }
    // 14 + the sum over the tabs of (label width + 20) wide, one row (25) high.
    Size minimumSize() const;
    // Each tab's rectangle and its label's, in the view's coordinates.
    Rect rectOfTabViewItem(int index) const;
    Rect labelRectOfTabViewItem(int index) const;
    // The tab under a point of the view; null when none.
    TabViewItem* tabViewItemAtPoint(Point point) const;

    // A press on a tab selects it (through the delegate).
    void mouseDown(const Event& event) override;
    void mouseUp(const Event& event) override {}
    // Pops up menuForEvent's menu at the pointer; without a menu the event goes up the chain.
    void rightMouseDown(const Event& event) override;
    // The menu of a right click: the view's own menu (null by default).
    virtual std::shared_ptr<Menu> menuForEvent(const Event& event);
    const std::shared_ptr<Menu>& menu() const { return m_menu; }
    void setMenu(std::shared_ptr<Menu> menu) { m_menu = std::move(menu); }

    bool isFlipped() const override { return false; }
    // The tabs, the selected one raised, each label through its item's drawLabel.
    void drawRect(Rect dirtyRect) override;

    // Items call this as their labels change.
    void tabLabelsChanged();

private:
    void layoutIfNeeded() const;
    void setSelection(TabViewItem* item, bool askDelegate);

    std::vector<std::shared_ptr<TabViewItem>> m_items;
    TabViewItem* m_pSelected = nullptr;
    TabViewDelegate* m_pDelegate = nullptr;
    std::shared_ptr<const Font> m_font;
    std::shared_ptr<Menu> m_menu;
    mutable std::vector<double> m_tabWidths;
    mutable bool m_bLayoutValid = false;
};

} // namespace platform

using NSTabView = platform::TabView;
using NSTabViewItem = platform::TabViewItem;
