/*
 * Shows the chosen item of a menu as a button, and opens the menu in a borderless child window
 * where the mouse or the keys choose another. openMenu builds and places that window, closeMenu
 * takes it down, and a choice ends in performClickOnItem, which selects the item and sends the
 * action. Keys and a drag begun on the button come to the button; presses in the menu go to its
 * view, which asks the button for rows and highlight. The menu holds the items, and the button
 * keeps a weak reference to the selected one, checked at each use.
 */
#include "platform/views/popupbutton.h"

#include <algorithm>

#include <cairo.h>

#include "platform/colors/colors.h"
#include "platform/menus/menu.h"
#include "platform/text/fonts.h"
#include "platform/views/event.h"
#include "platform/views/responder.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{
// The open menu's rows, its margin above and below them and its text, in points.
constexpr double kMenuRowHeight = 20.0;
constexpr double kMenuSeparatorHeight = 10.0;
constexpr double kMenuMargin = 4.0;
constexpr double kMenuTextInset = 18.0;
constexpr double kMenuFontSize = 13.0;

// A null item counts as an ordinary row.
double rowHeight(const MenuItem* item)
{
    return item != nullptr && item->isSeparatorItem() ? kMenuSeparatorHeight : kMenuRowHeight;
}

// The menu's window leaves the focus with the button's, so the keys keep coming to the button.
class PopUpMenuWindow : public Window
{
public:
    explicit PopUpMenuWindow(Rect frame) : Window(frame, kBorderlessWindowMask) {}
    bool canBecomeKeyWindow() const override { return false; }
    bool canBecomeMainWindow() const override { return false; }
};

// The open menu: its items from the top down, the highlighted one lit, a check beside the selected
// one; a press and its release on an item choose it.
class PopUpMenuView : public View
{
public:
    // The button owns the window that owns this view, so the reference holds as long as the view
    // does.
    PopUpMenuView(PopUpButton& button, Rect frame) : View(frame), m_button(button) {}

    // A press on a separator, a disabled item or the margin gives -1, which puts the highlight
    // out.
    void mouseDown(const Event& event) override { m_button.highlightItemAtIndex(usableAt(event)); }

    void mouseDragged(const Event& event) override { m_button.highlightItemAtIndex(usableAt(event)); }

    void mouseUp(const Event& event) override
    {
        const int index = usableAt(event);
        if (index >= 0 && m_button.isMenuOpen())
        {
            // Closing moves the window aside without destroying it, so this view and its m_button
            // are still there for the next line. The index was taken before, because the closed
            // menu has no rows to look it up in.
            m_button.closeMenu();
            m_button.performClickOnItem(index);
        }
    }

    void drawRect(Rect) override
    {
        cairo_t* cr = drawingContext();
        if (cr == nullptr)
            return;
        const Rect b = bounds();
        cairo_save(cr);
        cairo_set_source_rgb(cr, 0.98, 0.98, 0.98);
        cairo_rectangle(cr, b.x, b.y, b.width, b.height);
        cairo_fill(cr);
        const std::shared_ptr<const Font> font = systemFont(kMenuFontSize);
        for (int i = 0; i < m_button.numberOfItems(); ++i)
        {
            const MenuItem* item = m_button.itemAtIndex(i);
            // The same rectangles that indexOfItemAtMenuPoint tests, so a click lands on the row
            // that is seen there.
            const Rect row = m_button.rectOfItemInMenu(i);
            if (item->isSeparatorItem())
            {
                cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
                cairo_rectangle(cr, b.x + 1.0, row.y + row.height / 2.0, b.width - 2.0, 1.0);
                cairo_fill(cr);
                continue;
            }
            const bool lit = i == m_button.highlightedIndex();
            if (lit)
            {
                cairo_set_source_rgb(cr, 0.22, 0.46, 0.84);
                cairo_rectangle(cr, b.x, row.y, b.width, row.height);
                cairo_fill(cr);
            }
            // Disabled goes before lit: such a title is grey in either case, while a usable one is
            // white on the highlight and black elsewhere.
            const double grey = !item->isEnabled() ? 0.6 : (lit ? 1.0 : 0.0);
            cairo_set_source_rgb(cr, grey, grey, grey);
            // The check spans x 5 to 13, left of the titles, which start at 18. It takes the
            // title's colour, so it turns white on the lit row.
            if (i == m_button.indexOfSelectedItem())
            {
                // The check mark, the view being y-up.
                const double cy = row.y + row.height / 2.0;
                cairo_move_to(cr, 5.0, cy);
                cairo_line_to(cr, 8.0, cy - 4.0);
                cairo_line_to(cr, 13.0, cy + 4.0);
                cairo_set_line_width(cr, 1.5);
                cairo_stroke(cr);
            }
            if (font)
                drawStringInBox(cr, item->title().utf8(), *font, b.x + kMenuTextInset, row.y,
                                b.width - kMenuTextInset - 4.0, row.height, false);
        }
        // Drawn last, because a lit row is as wide as the view and would cover the line at the
        // sides.
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
        cairo_set_line_width(cr, 1.0);
        cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, b.width - 1.0, b.height - 1.0);
        cairo_stroke(cr);
        cairo_restore(cr);
    }

private:
    int usableAt(const Event& event) const
    {
        // The view fills its window from the origin, so the window's point serves as the view's.
        // Outside the rows the index is -1, for which itemAtIndex has to answer null.
        const int index = m_button.indexOfItemAtMenuPoint(event.locationInWindow());
        const MenuItem* item = m_button.itemAtIndex(index);
        return item != nullptr && !item->isSeparatorItem() && item->isEnabled() ? index : -1;
    }

    PopUpButton& m_button;
};
} // namespace

PopUpButton::PopUpButton(Rect frame) : View(frame), m_menu(Menu::create()) {}

// The parent window holds the menu as a child and a callback that captures this button. Closing
// takes both back before the button is gone.
PopUpButton::~PopUpButton()
{
    closeMenu();
}

int PopUpButton::numberOfItems() const
{
    return m_menu->numberOfItems();
}

MenuItem* PopUpButton::itemAtIndex(int index) const
{
    return m_menu->itemAtIndex(index);
}

void PopUpButton::addItemWithTitle(const String& title)
{
    insertItemWithTitle(title, numberOfItems());
}

void PopUpButton::addItemsWithTitles(const std::vector<String>& titles)
{
    for (const String& title : titles)
        addItemWithTitle(title);
}

// Titles are unique here: inserting one that exists moves it. The moved item is a new object, so
// if the old one was selected, the selection is lost unless the new item is the only one.
void PopUpButton::insertItemWithTitle(const String& title, int index)
{
    const int existing = indexOfItemWithTitle(title);
    if (existing >= 0)
    {
        m_menu->removeItemAtIndex(existing);
        // The index was meant for the list before the removal. With A, B, C, inserting A at 3
        // removes it from 0 and lowers the index to 2, which gives B, C, A.
        if (existing < index)
            --index;
    }
    // An index out of range means the end.
    if (index < 0 || index > numberOfItems())
        index = numberOfItems();
    // Asked after the removal, so putting the only item in again selects it again. The first item
    // of an empty menu becomes the selected one without an action.
    const bool wasEmpty = numberOfItems() == 0;
    m_menu->insertItemWithTitle(title, std::string(), String(), index);
    if (wasEmpty)
        selectItemAtIndex(0);
    setNeedsDisplay(true);
}

// The selection needs no care here: if the selected item goes, selectedItem no longer finds it in
// the menu and answers null.
void PopUpButton::removeItemAtIndex(int index)
{
    m_menu->removeItemAtIndex(index);
    setNeedsDisplay(true);
}

void PopUpButton::removeAllItems()
{
    m_menu->removeAllItems();
    m_selected.reset();
    setNeedsDisplay(true);
}

int PopUpButton::indexOfItemWithTag(int tag) const
{
    return m_menu->indexOfItemWithTag(tag);
}

int PopUpButton::indexOfItemWithTitle(const String& title) const
{
    return m_menu->indexOfItemWithTitle(title);
}

int PopUpButton::indexOfItem(const MenuItem* item) const
{
    return item != nullptr ? m_menu->indexOfItem(item) : -1;
}

MenuItem* PopUpButton::selectedItem() const
{
    const std::shared_ptr<MenuItem> item = m_selected.lock();
    // The item may live on elsewhere after it has left the menu, so being alive is not enough. The
    // raw pointer returned is kept good by the menu, not by this local reference.
    return item && m_menu->indexOfItem(item.get()) >= 0 ? item.get() : nullptr;
}

int PopUpButton::indexOfSelectedItem() const
{
    return indexOfItem(selectedItem());
}

String PopUpButton::titleOfSelectedItem() const
{
    const MenuItem* item = selectedItem();
    return item != nullptr ? item->title() : String();
}

// An index out of range clears the selection, so selectItem and selectItemWithTitle deselect when
// their search gives -1. Keeping the item, not its index, lets the selection stay right when items
// are inserted before it. No action is sent.
void PopUpButton::selectItemAtIndex(int index)
{
    if (index < 0 || index >= numberOfItems())
        m_selected.reset();
    else
        m_selected = m_menu->itemArray()[static_cast<size_t>(index)];
    setNeedsDisplay(true);
}

void PopUpButton::selectItem(const MenuItem* item)
{
    selectItemAtIndex(indexOfItem(item));
}

void PopUpButton::selectItemWithTitle(const String& title)
{
    selectItemAtIndex(indexOfItemWithTitle(title));
}

int PopUpButton::tagOfSelectedItem() const
{
    const MenuItem* item = selectedItem();
    // Without a selection the answer is 0, which can be an item's tag as well; selectedItem tells
    // the two apart.
    return item != nullptr ? item->tag() : 0;
}

bool PopUpButton::selectItemWithTag(int tag)
{
    const int index = indexOfItemWithTag(tag);
    // An unknown tag leaves the selection as it was, unlike an unknown title.
    if (index < 0)
        return false;
    selectItemAtIndex(index);
    return true;
}

bool PopUpButton::performClickOnItem(int index)
{
    const MenuItem* item = itemAtIndex(index);
    if (!m_bEnabled || item == nullptr || item->isSeparatorItem() || !item->isEnabled())
        return false;
    // Selected before the action goes out, so the handler reads the new item. The selection stays
    // changed even when the result is false because there is no action or sending it failed.
    selectItemAtIndex(index);
    return !m_action.empty() && sendAction(m_action, m_pTarget, this);
}

// Walks from the index, in steps of 1 or -1, to the first item that can be chosen, and gives -1
// past either end. The step must not be 0, or an unusable item would hold the loop for ever. The
// result equals the index just when that item itself is usable.
int PopUpButton::usableFrom(int index, int step) const
{
    for (; index >= 0 && index < numberOfItems(); index += step)
    {
        const MenuItem* item = itemAtIndex(index);
        if (item != nullptr && !item->isSeparatorItem() && item->isEnabled())
            return index;
    }
    return -1;
}

void PopUpButton::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
    if (!enabled)
        closeMenu();
    setNeedsDisplay(true);
}

// The menu's view is y-up, so the rows are counted down from the top. With three ordinary items
// the window is 68 high and the first row starts at 64; item 1 lies from 24 to 44. While the menu
// is closed the rectangle is empty.
Rect PopUpButton::rectOfItemInMenu(int index) const
{
    if (!m_menuWindow || index < 0 || index >= numberOfItems())
        return {};
    const double width = m_menuWindow->frame().width;
    double top = m_menuWindow->frame().height - kMenuMargin;
    for (int i = 0; i < index; ++i)
        top -= rowHeight(itemAtIndex(i));
    const double height = rowHeight(itemAtIndex(index));
    return {0.0, top - height, width, height};
}

int PopUpButton::indexOfItemAtMenuPoint(Point point) const
{
    if (!m_menuWindow || point.x < 0.0 || point.x >= m_menuWindow->frame().width)
        return -1;
    for (int i = 0; i < numberOfItems(); ++i)
    {
        const Rect row = rectOfItemInMenu(i);
        // Neighbouring rows share an edge, and the half-open test gives it to one of them: with
        // the rows 44 to 64 and 24 to 44, y 44 is the upper item's. The margins belong to none.
        if (point.y >= row.y && point.y < row.maxY())
            return i;
    }
    return -1;
}

int PopUpButton::indexUnderWindowPoint(Point locationInWindow) const
{
    const Window* own = window();
    if (!m_menuWindow || own == nullptr)
        return -1;
    // A drag begun on the button is reported in the coordinates of the button's window, so the
    // point goes by way of the screen to the menu's window.
    const Point screen = own->convertBaseToScreen(locationInWindow);
    return indexOfItemAtMenuPoint(m_menuWindow->convertScreenToBase(screen));
}

// Checks the range only; whether the item can be chosen is the caller's to test.
void PopUpButton::highlightItemAtIndex(int index)
{
    m_highlighted = index >= 0 && index < numberOfItems() ? index : -1;
    if (m_menuWindow && m_menuWindow->contentView() != nullptr)
        m_menuWindow->contentView()->setNeedsDisplay(true);
}

void PopUpButton::openMenu()
{
    Window* parent = window();
    if (m_menuWindow || parent == nullptr || !m_bEnabled || numberOfItems() == 0)
        return;
    // Destroys the window kept since the last closing. closeMenu cannot do it, because a handler
    // of that window may be the one calling it.
    m_retiredMenu.reset();
    const int selected = indexOfSelectedItem();
    // Without a selection the keys start from the first usable item; if there is none, nothing is
    // lit.
    m_highlighted = selected >= 0 ? selected : usableFrom(0, 1);
    // As wide as the button at least, wide enough for every title.
    double width = bounds().width;
    double height = 2.0 * kMenuMargin;
    double above = kMenuMargin;
    const std::shared_ptr<const Font> font = systemFont(kMenuFontSize);
    for (int i = 0; i < numberOfItems(); ++i)
    {
        const MenuItem* item = itemAtIndex(i);
        if (font && !item->isSeparatorItem())
            width = std::max(width, measureText(item->title().utf8(), *font).width + kMenuTextInset + 12.0);
        // Adds up the margin and the rows before the selected one. With no selection the first row
        // takes its part, here and in rowMiddle below.
        if (i < std::max(selected, 0))
            above += rowHeight(item);
        height += rowHeight(item);
    }
    // The selected item lies over the button, as the button showed it; the menu stays on the screen.
    const Rect onScreen = parent->convertRectToScreen(convertRectToView(bounds(), nullptr));
    const double middle = onScreen.y + onScreen.height / 2.0;
    const double rowMiddle = above + rowHeight(itemAtIndex(std::max(selected, 0))) / 2.0;
    // The frame's y is its bottom edge. With three ordinary items, the second selected and the
    // button's middle at 500, above is 24, rowMiddle 34 and the height 68, so y is 466: the top is
    // at 534, and the row's middle 34 below it, at 500.
    Rect frame{onScreen.x, middle + rowMiddle - height, width, height};
    if (const Screen* screen = parent->screen())
    {
        const Rect visible = screen->visibleFrame();
        // clamp needs a lower bound that is not above the upper one. The inner max sees to that
        // when the menu is larger than the visible frame, and the menu then starts at its left or
        // bottom edge.
        frame.x = std::clamp(frame.x, visible.x, std::max(visible.x, visible.maxX() - frame.width));
        frame.y = std::clamp(frame.y, visible.y, std::max(visible.y, visible.maxY() - frame.height));
    }
    m_menuWindow = std::make_unique<PopUpMenuWindow>(frame);
    m_menuWindow->setContentView(
        std::make_unique<PopUpMenuView>(*this, Rect{0.0, 0.0, frame.width, frame.height}));
    // The parent gets a bare pointer while m_menuWindow stays the owner, so closeMenu has to
    // remove the child before the window can go.
    parent->addChildWindow(m_menuWindow.get());
    m_menuWindow->orderFront(nullptr);
    parent->setTransientView(this, [this] { closeMenu(); });
}

void PopUpButton::closeMenu()
{
    m_bTracking = false;
    if (!m_menuWindow)
        return;
    // The move empties m_menuWindow first, so a closeMenu that comes back during the calls below
    // returns at once. The window lives on until the next opening, since its own view's mouseUp
    // may still be running.
    m_retiredMenu = std::move(m_menuWindow);
    m_retiredMenu->orderOut(nullptr);
    if (Window* parent = m_retiredMenu->parentWindow())
    {
        parent->removeChildWindow(m_retiredMenu.get());
        parent->forgetTransientView(this);
    }
    m_highlighted = -1;
}

// The index has to come by value: keyDown passes m_highlighted, which closeMenu sets to -1 before
// the click.
void PopUpButton::chooseFromMenu(int index)
{
    closeMenu();
    performClickOnItem(index);
}

bool PopUpButton::resignFirstResponder()
{
    closeMenu();
    return true;
}

void PopUpButton::viewWillMoveToWindow(Window* newWindow)
{
    // The menu is a child of the old window, so it closes before the button moves to another or to
    // none.
    if (newWindow != window())
        closeMenu();
}

void PopUpButton::mouseDown(const Event&)
{
    m_bDragged = false;
    if (isMenuOpen())
    {
        closeMenu();
        return;
    }
    openMenu();
    // openMenu does nothing when the button is disabled, empty or in no window, and then there is
    // nothing to track.
    m_bTracking = isMenuOpen();
}

void PopUpButton::mouseDragged(const Event& event)
{
    if (!m_bTracking)
        return;
    m_bDragged = true;
    const int index = indexUnderWindowPoint(event.locationInWindow());
    // A separator or a disabled item gives a later index or -1, not its own, and so puts the
    // highlight out.
    highlightItemAtIndex(index >= 0 ? usableFrom(index, 1) == index ? index : -1 : -1);
}

void PopUpButton::mouseUp(const Event& event)
{
    if (!m_bTracking)
        return;
    m_bTracking = false;
    const int index = indexUnderWindowPoint(event.locationInWindow());
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    // The menu opens over the button, so a plain click is released over a row as well. It counts
    // as a choice only after a drag or outside the button. A release on an unusable row leaves the
    // menu open.
    if (index >= 0 && usableFrom(index, 1) == index && (m_bDragged || !bounds().contains(point)))
        chooseFromMenu(index);
    else if (index < 0 && !bounds().contains(point))
        closeMenu();
    // A click on the button leaves the menu open for a click on an item or the keys.
}

void PopUpButton::keyDown(const Event& event)
{
    const std::u16string& units = event.characters().units();
    // Only a single character is looked at; longer input, and keys that no branch takes, go on to
    // View.
    if (m_bEnabled && numberOfItems() > 0 && units.size() == 1)
    {
        const char16_t key = units[0];
        if (!isMenuOpen())
        {
            if (key == u' ' || key == kUpArrowFunctionKey || key == kDownArrowFunctionKey)
            {
                openMenu();
                return;
            }
        }
        else if (key == kUpArrowFunctionKey || key == kDownArrowFunctionKey)
        {
            // The highlight stops at the first and the last usable item.
            const int step = key == kUpArrowFunctionKey ? -1 : 1;
            // With nothing lit, down starts at the first item and up at the last; otherwise the
            // search starts at the neighbour. If item 2 is a separator, down from item 1 lights
            // item 3.
            const int from = m_highlighted < 0 ? (step > 0 ? 0 : numberOfItems() - 1) : m_highlighted + step;
            const int next = usableFrom(from, step);
            if (next >= 0)
                highlightItemAtIndex(next);
            return;
        }
        else if (key == kCarriageReturnCharacter || key == kEnterCharacter || key == u' ')
        {
            // With no item lit, the key closes the menu without choosing.
            if (m_highlighted >= 0)
                chooseFromMenu(m_highlighted);
            else
                closeMenu();
            return;
        }
        else if (key == kEscapeCharacter)
        {
            closeMenu();
            return;
        }
    }
    View::keyDown(event);
}

void PopUpButton::drawRect(Rect)
{
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr)
        return;
    const Rect area = bounds();
    cairo_save(cairo);
    cairo_rectangle(cairo, area.x + 0.5, area.y + 0.5, area.width - 1.0, area.height - 1.0);
    cairo_set_source_rgb(cairo, 0.97, 0.97, 0.97);
    cairo_fill_preserve(cairo);
    cairo_set_source_rgb(cairo, 0.55, 0.55, 0.55);
    cairo_set_line_width(cairo, 1.0);
    cairo_stroke(cairo);
    // The arrows at the right end say a menu is behind the button (the view is y-up).
    const double cx = area.maxX() - 9.0;
    const double cy = area.y + area.height / 2.0;
    cairo_move_to(cairo, cx - 3.0, cy + 1.5);
    cairo_line_to(cairo, cx, cy + 4.5);
    cairo_line_to(cairo, cx + 3.0, cy + 1.5);
    // This move starts a second sub path, so one stroke draws both arrows and no line joins them.
    cairo_move_to(cairo, cx - 3.0, cy - 1.5);
    cairo_line_to(cairo, cx, cy - 4.5);
    cairo_line_to(cairo, cx + 3.0, cy - 1.5);
    const double grey = m_bEnabled ? 0.1 : 0.6;
    cairo_set_source_rgb(cairo, grey, grey, grey);
    cairo_stroke(cairo);
    const std::shared_ptr<const Font> font = systemFont(13.0);
    const String title = titleOfSelectedItem();
    // The title starts 6 points in and ends 18 before the right edge; the arrows start 12 before
    // it, so long titles are cut before they reach them.
    if (font && !title.empty())
        drawStringInBox(cairo, title.utf8(), *font, area.x + 6.0, area.y, area.width - 24.0, area.height,
                        false);
    cairo_restore(cairo);
}

} // namespace platform
