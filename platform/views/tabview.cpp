/*
 * Draws a centred row of labelled tabs along the high-y edge of the view and keeps track of the
 * selected one. Items are shared with their callers, but each points back to the one view that
 * holds it, and that pointer lets a label change reach the layout. A selection moves to an item
 * only in setSelection, where the delegate hears of it. Tab widths are a cache: changing the
 * labels or the list marks it stale, and the next geometry call measures again, so drawing and hit
 * testing work from the same rectangles.
 */
#include "platform/views/tabview.h"

#include <algorithm>

#include <cairo.h>

#include "platform/menus/menu.h"
#include "platform/text/fonts.h"

namespace platform
{

// ---- items

TabViewItem::TabViewItem(std::any identifier) : m_identifier(std::move(identifier)) {}

TabViewItem::~TabViewItem() = default;

void TabViewItem::setLabel(const String& label)
{
    if (label == m_label)
        return;
    m_label = label;
    // An item in no view has no layout to refresh; inserting it later marks the widths stale
    // anyway.
    if (m_pTabView != nullptr)
        m_pTabView->tabLabelsChanged();
}

bool TabViewItem::isSelected() const
{
    return m_pTabView != nullptr && m_pTabView->selectedTabViewItem() == this;
}

// Uses the font of the view, or the system font while the item is in none. Without a font the size
// is empty, so layoutIfNeeded leaves the tab only its padding.
Size TabViewItem::sizeOfLabel(bool) const
{
    std::shared_ptr<const Font> font =
        m_pTabView != nullptr ? m_pTabView->font() : systemFont(TabView::kLabelFontSize);
    if (!font)
        return {};
    const TextExtent extent = measureText(m_label.utf8(), *font);
    return {extent.width, extent.height};
}

void TabViewItem::drawLabel(bool, Rect labelRect)
{
    cairo_t* cr = View::drawingContext();
    std::shared_ptr<const Font> font =
        m_pTabView != nullptr ? m_pTabView->font() : systemFont(TabView::kLabelFontSize);
    if (cr == nullptr || !font)
        return;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    drawStringInBox(cr, m_label.utf8(), *font, labelRect.x, labelRect.y, labelRect.width, labelRect.height,
                    false);
    cairo_restore(cr);
}

// ---- the view

TabView::TabView(Rect frame) : View(frame), m_font(systemFont(kLabelFontSize)) {}

// Items can outlive the view through other owners. Clearing the pointer keeps setLabel from
// calling a destroyed view and lets the item be inserted elsewhere.
TabView::~TabView()
{
    for (const std::shared_ptr<TabViewItem>& item : m_items)
        item->m_pTabView = nullptr;
}

TabViewItem* TabView::tabViewItemAtIndex(int index) const
{
    if (index < 0 || index >= numberOfTabViewItems())
        return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}

// Compares addresses only and never reads through the pointer, so setSelection can ask about an
// item that the delegate has just removed.
int TabView::indexOfTabViewItem(const TabViewItem* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        if (m_items[i].get() == item)
            return static_cast<int>(i);
    }
    return -1;
}

void TabView::addTabViewItem(std::shared_ptr<TabViewItem> item)
{
    insertTabViewItem(std::move(item), numberOfTabViewItems());
}

void TabView::insertTabViewItem(std::shared_ptr<TabViewItem> item, int index)
{
    // An item already held, even by this view, is refused, so none appears twice.
    if (!item || item->m_pTabView != nullptr)
        return;
    // With three tabs, index 9 becomes 3 and appends, and -2 becomes 0.
    index = std::clamp(index, 0, numberOfTabViewItems());
    item->m_pTabView = this;
    // Taken before the move below empties the shared pointer.
    TabViewItem* added = item.get();
    m_items.insert(m_items.begin() + index, std::move(item));
    tabLabelsChanged();
    // Applies to the first item, and also to one inserted after clearSelection. The delegate is
    // told but cannot refuse.
    if (m_pSelected == nullptr)
        setSelection(added, false);
    if (m_pDelegate != nullptr)
        m_pDelegate->tabViewDidChangeNumberOfTabViewItems(*this);
}

void TabView::removeTabViewItem(TabViewItem* item)
{
    const int index = indexOfTabViewItem(item);
    if (index < 0)
        return;
    // The item may belong to nobody else: keep it alive until the delegate has heard of it.
    std::shared_ptr<TabViewItem> keep = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    keep->m_pTabView = nullptr;
    tabLabelsChanged();
    if (m_pSelected == item)
    {
        // Cleared before the delegate is called again, so that it never sees the removed item as
        // selected.
        m_pSelected = nullptr;
        // After the erase this index holds the right-hand neighbour. Removing the last of three
        // tabs finds nothing at 2 and takes 1; removing the only tab finds neither and leaves no
        // selection.
        TabViewItem* next = tabViewItemAtIndex(index);
        if (next == nullptr)
            next = tabViewItemAtIndex(index - 1);
        if (next != nullptr)
            setSelection(next, false);
    }
    if (m_pDelegate != nullptr)
        m_pDelegate->tabViewDidChangeNumberOfTabViewItems(*this);
}

void TabView::selectTabViewItem(TabViewItem* item)
{
    if (item == nullptr || item == m_pSelected || indexOfTabViewItem(item) < 0)
        return;
    setSelection(item, false);
}

// The delegate is not told.
void TabView::clearSelection()
{
    if (m_pSelected == nullptr)
        return;
    m_pSelected = nullptr;
    setNeedsDisplay(true);
}

void TabView::selectTabViewItemAtIndex(int index)
{
    selectTabViewItem(tabViewItemAtIndex(index));
}

// Answers whether the item ends up selected: true at once if it already was, false if the delegate
// refuses.
bool TabView::userSelectTabViewItem(TabViewItem* item)
{
    if (item == nullptr || indexOfTabViewItem(item) < 0)
        return false;
    if (item == m_pSelected)
        return true;
    setSelection(item, true);
    return m_pSelected == item;
}

// The order is should, will, did. Only a user's choice asks the first question; selection from
// code skips it.
void TabView::setSelection(TabViewItem* item, bool askDelegate)
{
    if (askDelegate && m_pDelegate != nullptr && !m_pDelegate->tabViewShouldSelectTabViewItem(*this, item))
        return;
    if (m_pDelegate != nullptr)
        m_pDelegate->tabViewWillSelectTabViewItem(*this, item);
    // The delegate may have removed the item meanwhile.
    if (indexOfTabViewItem(item) < 0)
        return;
    m_pSelected = item;
    setNeedsDisplay(true);
    if (m_pDelegate != nullptr)
        m_pDelegate->tabViewDidSelectTabViewItem(*this, item);
}

void TabView::tabLabelsChanged()
{
    m_bLayoutValid = false;
    setNeedsDisplay(true);
}

// Keeps one width per item, in item order. The other methods index the widths by tab, so every
// change to the list must go through tabLabelsChanged first.
void TabView::layoutIfNeeded() const
{
    if (m_bLayoutValid)
        return;
    m_tabWidths.clear();
    for (const std::shared_ptr<TabViewItem>& item : m_items)
        m_tabWidths.push_back(item->sizeOfLabel(false).width + kTabLabelPadding);
    m_bLayoutValid = true;
}

Size TabView::minimumSize() const
{
    layoutIfNeeded();
    double width = kTabRowMargin;
    for (double w : m_tabWidths)
        width += w;
    return {width, kTabRowHeight};
}

// With bounds 300 wide and tabs of 60 and 80, the row starts at (300 - 140) / 2 = 80 and the
// second tab at 140, provided half the margin is no larger than 80.
Rect TabView::rectOfTabViewItem(int index) const
{
    if (index < 0 || index >= numberOfTabViewItems())
        return {};
    layoutIfNeeded();
    double total = 0.0;
    for (double w : m_tabWidths)
        total += w;
    const Rect b = bounds();
    // The tabs are centred, keeping half the margin at the left when they do not fit.
    double x = std::max((b.width - total) / 2.0, kTabRowMargin / 2.0);
    for (int i = 0; i < index; ++i)
        x += m_tabWidths[static_cast<size_t>(i)];
    return {x, b.height - kTabRowHeight, m_tabWidths[static_cast<size_t>(index)], kTabRowHeight};
}

Rect TabView::labelRectOfTabViewItem(int index) const
{
    const Rect tab = rectOfTabViewItem(index);
    if (tab.width <= 0.0)
        return {};
    // The height comes from a fixed sample rather than the label, so all labels sit at the same
    // level whatever their letters.
    const double labelHeight = m_font ? std::max(measureText("Ag", *m_font).height, 1.0) : kLabelFontSize;
    return {tab.x + kTabLabelPadding / 2.0, tab.y + (tab.height - labelHeight) / 2.0,
            tab.width - kTabLabelPadding, labelHeight};
}

TabViewItem* TabView::tabViewItemAtPoint(Point point) const
{
    for (int i = 0; i < numberOfTabViewItems(); ++i)
    {
        if (rectOfTabViewItem(i).contains(point))
            return tabViewItemAtIndex(i);
    }
    return nullptr;
}

void TabView::mouseDown(const Event& event)
{
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    if (TabViewItem* item = tabViewItemAtPoint(point))
        userSelectTabViewItem(item);
}

void TabView::rightMouseDown(const Event& event)
{
    // The local pointer keeps the menu alive while it is up, even if the view's own is replaced.
    std::shared_ptr<Menu> shown = menuForEvent(event);
    if (!shown || !popUpContextMenu(shown, this))
        View::rightMouseDown(event);
}

std::shared_ptr<Menu> TabView::menuForEvent(const Event&)
{
    return m_menu;
}

void TabView::drawRect(Rect)
{
    cairo_t* cr = drawingContext();
    if (cr == nullptr)
        return;
    const Rect b = bounds();
    cairo_save(cr);
    // The row's base line under the tabs.
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 1.0);
    // The half unit centres the one-wide line on a pixel row at unit scale, instead of blurring it
    // over two.
    cairo_move_to(cr, b.x, b.height - kTabRowHeight + 0.5);
    cairo_line_to(cr, b.x + b.width, b.height - kTabRowHeight + 0.5);
    cairo_stroke(cr);
    for (int i = 0; i < numberOfTabViewItems(); ++i)
    {
        const Rect tab = rectOfTabViewItem(i);
        TabViewItem* item = tabViewItemAtIndex(i);
        const bool selected = item == m_pSelected;
        // Inset by half the line width so the outline stays within the tab: one 80 wide is stroked
        // from 0.5 to 79.5.
        cairo_rectangle(cr, tab.x + 0.5, tab.y + 0.5, tab.width - 1.0, tab.height - 2.0);
        const double fill = selected ? 0.98 : 0.84;
        cairo_set_source_rgb(cr, fill, fill, selected ? 1.0 : fill);
        // Keeps the path, which the stroke below reuses for the outline.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
        cairo_stroke(cr);
        cairo_save(cr);
        item->drawLabel(false, labelRectOfTabViewItem(i));
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

} // namespace platform
