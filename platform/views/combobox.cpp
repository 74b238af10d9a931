/*
 * Keeps a selectable list of values beside a text field and shows it in a borderless child window.
 * Items come from the box's own vector or from a data source, and both are read through
 * numberOfItems and itemObjectValueAtIndex. Clicks in the list and arrow keys meet in
 * performClickOnItem, which updates selection and text, tells the delegate, closes the list and
 * sends the action. The list view holds no state of its own: it reads selection, top item and
 * values from the box at each drawing.
 */
#include "platform/views/combobox.h"

#include <algorithm>

#include <cairo.h>

#include "platform/text/fonts.h"
#include "platform/views/event.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{
// The list's row height and the button's width at most, in points.
constexpr double kComboListRowHeight = 18.0;
// An upper limit: a box lower than this gets a square button as wide as the box is high.
constexpr double kComboButtonWidth = 18.0;

// The open list: rows from the top item down; a click chooses the row under it.
class ComboBoxListView : public View
{
public:
    // The view keeps a plain reference to the box. The box owns the list window, which in turn
    // owns this view.
    ComboBoxListView(ComboBox& box, Rect frame) : View(frame), m_box(box) {}

    // Since y grows upwards, the distance is measured from the top edge. In a view 90 high, y = 80
    // is row 0 and y = 10 is row 4; the top visible item's index is then added. Positions past the
    // last item give -1.
    int rowAtPoint(Point point) const
    {
        const int row = static_cast<int>((bounds().height - point.y) / kComboListRowHeight);
        const int index = m_box.indexOfTopVisibleItem() + row;
        return point.y < 0.0 || row < 0 || index >= m_box.numberOfItems() ? -1 : index;
    }

    void mouseDown(const Event& event) override
    {
        const int index = rowAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
        if (index >= 0)
            m_box.performClickOnItem(index);
    }

    void drawRect(Rect) override
    {
        cairo_t* cr = drawingContext();
        if (cr == nullptr)
            return;
        const Rect b = bounds();
        cairo_save(cr);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_rectangle(cr, b.x, b.y, b.width, b.height);
        cairo_fill(cr);
        const std::shared_ptr<const Font> font = systemFont(m_box.fontSize());
        const int count = m_box.numberOfItems();
        // Without a font no row is drawn, but background and border still are.
        for (int row = 0; font && m_box.indexOfTopVisibleItem() + row < count; ++row)
        {
            const int index = m_box.indexOfTopVisibleItem() + row;
            const double y = b.height - (row + 1) * kComboListRowHeight;
            // Stops at the first row wholly below the view: at height 90, row 4 has y = 0 and is
            // drawn, row 5 has y = -18 and ends the loop.
            if (y + kComboListRowHeight <= 0.0)
                break;
            // Both branches set the text colour, because the previous row may have left white or
            // black as the source.
            if (index == m_box.indexOfSelectedItem())
            {
                cairo_set_source_rgb(cr, 0.22, 0.46, 0.84);
                cairo_rectangle(cr, b.x, y, b.width, kComboListRowHeight);
                cairo_fill(cr);
                cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
            }
            else
                cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
            drawStringInBox(cr, m_box.itemObjectValueAtIndex(index).utf8(), *font, b.x + 4.0, y,
                            b.width - 4.0, kComboListRowHeight, false);
        }
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
        cairo_set_line_width(cr, 1.0);
        // Drawn last so that the rows' highlight does not cover the border.
        cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, b.width - 1.0, b.height - 1.0);
        cairo_stroke(cr);
        cairo_restore(cr);
    }

private:
    ComboBox& m_box;
};
} // namespace

ComboBox::ComboBox(Rect frame) : TextField(frame)
{
    setEditable(true);
    setDrawsBackground(true);
}

ComboBox::~ComboBox()
{
    // Detaches an open list from its parent window before the members that own it are destroyed.
    closeList();
}

int ComboBox::numberOfItems() const
{
    if (!m_bUsesDataSource)
        return static_cast<int>(m_items.size());
    if (m_pDataSource == nullptr)
        return 0;
    // A negative count is treated as an empty list. The cast is there because the data source
    // interface takes a non-const box.
    return std::max(0, m_pDataSource->numberOfItemsInComboBox(const_cast<ComboBox&>(*this)));
}

void ComboBox::setUsesDataSource(bool uses)
{
    m_bUsesDataSource = uses;
    // The indices referred to the former list, so they are checked against the new one's length.
    reloadData();
}

void ComboBox::reloadData()
{
    const int count = numberOfItems();
    if (m_selected >= count)
        m_selected = -1;
    // For an empty list this gives 0, not -1, so the top index stays usable as a base for rows.
    if (m_topItem >= count)
        m_topItem = std::max(0, count - 1);
    if (m_listWindow && m_listWindow->contentView() != nullptr)
        m_listWindow->contentView()->setNeedsDisplay(true);
}

void ComboBox::scrollItemAtIndexToVisible(int index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    // Moves just far enough: with 5 visible rows and top 0, index 7 makes the top 3, showing items
    // 3 to 7.
    if (index < m_topItem)
        m_topItem = index;
    else if (index >= m_topItem + m_visibleItems)
        m_topItem = index - m_visibleItems + 1;
    if (m_listWindow && m_listWindow->contentView() != nullptr)
        m_listWindow->contentView()->setNeedsDisplay(true);
}

Rect ComboBox::buttonRect() const
{
    const Rect area = bounds();
    const double button = std::min(area.height, kComboButtonWidth);
    return {area.maxX() - button, area.y, button, area.height};
}

void ComboBox::openList()
{
    Window* parent = window();
    if (m_listWindow || parent == nullptr || numberOfItems() <= 0)
        return;
    // A short list gets a window with just its own rows: 3 items with 5 visible rows make it 54
    // points high.
    const int rows = std::min(numberOfItems(), m_visibleItems);
    // Bounds go to window coordinates first (null stands for the window), then to the screen,
    // which the frame of a separate window needs.
    const Rect onScreen = parent->convertRectToScreen(convertRectToView(bounds(), nullptr));
    const double height = rows * kComboListRowHeight;
    // The list's top edge meets the box's bottom edge: a box at y = 300 with five rows gives a
    // height of 90 and y = 210.
    const Rect frame{onScreen.x, onScreen.y - height, onScreen.width, height};
    // Done before the window exists, so the first drawing already shows the selected item.
    if (m_selected >= 0)
        scrollItemAtIndexToVisible(m_selected);
    m_listWindow = std::make_unique<Window>(frame, kBorderlessWindowMask);
    m_listWindow->setContentView(
        std::make_unique<ComboBoxListView>(*this, Rect{0.0, 0.0, frame.width, frame.height}));
    parent->addChildWindow(m_listWindow.get());
    m_listWindow->orderFront(nullptr);
}

void ComboBox::closeList()
{
    if (!m_listWindow)
        return;
    // A click in the list closes it while the list's window is still delivering that click: the
    // window is kept, hidden, until the list opens again or the box goes.
    m_retiredList = std::move(m_listWindow);
    // From the move on isListOpen is false. The move also destroys the window retired by an
    // earlier close, if there was one.
    m_retiredList->orderOut(nullptr);
    // The list window is asked for its parent rather than the box for its window, since the box
    // may have been moved elsewhere while the list was open.
    if (Window* parent = m_retiredList->parentWindow())
        parent->removeChildWindow(m_retiredList.get());
}

void ComboBox::addItemWithObjectValue(const String& value)
{
    if (m_bUsesDataSource)
        return;
    m_items.push_back(value);
}

void ComboBox::addItemsWithObjectValues(const std::vector<String>& values)
{
    if (m_bUsesDataSource)
        return;
    m_items.insert(m_items.end(), values.begin(), values.end());
}

void ComboBox::addItemWithFloatValue(double value)
{
    addItemWithObjectValue(String::fromUTF8(formatNumber(value)));
}

void ComboBox::insertItemWithObjectValue(const String& value, int index)
{
    // An index equal to the count is allowed and appends.
    if (m_bUsesDataSource || index < 0 || index > numberOfItems())
        return;
    m_items.insert(m_items.begin() + index, value);
    // Keeps the selection on the same value: with item 2 selected, inserting at 1 or 2 makes it 3.
    // No selection (-1) is never shifted.
    if (m_selected >= index)
        ++m_selected;
}

void ComboBox::removeItemAtIndex(int index)
{
    if (m_bUsesDataSource || index < 0 || index >= numberOfItems())
        return;
    m_items.erase(m_items.begin() + index);
    // Removing the selected item clears the selection but leaves the text. Removing an earlier one
    // shifts the index down, so 3 becomes 2.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
}

void ComboBox::removeAllItems()
{
    if (m_bUsesDataSource)
        return;
    m_items.clear();
    m_selected = -1;
}

String ComboBox::itemObjectValueAtIndex(int index) const
{
    // Also covers a missing data source: the count is then 0, so the pointer is not used below.
    if (index < 0 || index >= numberOfItems())
        return String();
    if (m_bUsesDataSource)
        return m_pDataSource->comboBoxObjectValueForItemAtIndex(const_cast<ComboBox&>(*this), index);
    return m_items[static_cast<size_t>(index)];
}

int ComboBox::indexOfItemWithObjectValue(const String& value) const
{
    // Searches from the start, so the first of several equal values is found. With a data source
    // the values are fetched one by one.
    const int count = numberOfItems();
    for (int i = 0; i < count; ++i)
        if (itemObjectValueAtIndex(i) == value)
            return i;
    return -1;
}

void ComboBox::selectItemAtIndex(int index)
{
    if (index < 0 || index >= numberOfItems())
    {
        m_selected = -1;
        return;
    }
    m_selected = index;
    setStringValue(itemObjectValueAtIndex(index));
}

void ComboBox::deselectItemAtIndex(int index)
{
    if (index == m_selected)
        m_selected = -1;
}

String ComboBox::objectValueOfSelectedItem() const
{
    // With nothing selected the index is -1, which yields the empty text.
    return itemObjectValueAtIndex(m_selected);
}

bool ComboBox::performClickOnItem(int index)
{
    if (index < 0 || index >= numberOfItems())
        return false;
    selectItemAtIndex(index);
    scrollItemAtIndexToVisible(index);
    // The delegate may be a plain text delegate or absent; the cast then gives null and the call
    // is skipped. Selection and text are already updated, so the listener can read the new choice.
    if (auto* listener = dynamic_cast<ComboBoxDelegate*>(delegate()))
        listener->comboBoxSelectionDidChange(*this);
    // Closed before the action goes out, so the receiver finds the list shut.
    closeList();
    return sendAction();
}

void ComboBox::mouseDown(const Event& event)
{
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    // On a disabled box a press on the button is left to the text field like a press elsewhere.
    if (isEnabled() && buttonRect().contains(point))
    {
        if (isListOpen())
            closeList();
        else
            openList();
        return;
    }
    TextField::mouseDown(event);
}

void ComboBox::keyDown(const Event& event)
{
    const std::u16string& units = event.characters().units();
    if (units.size() == 1 && units[0] == kEscapeCharacter && isListOpen())
    {
        closeList();
        return;
    }
    if (units.size() == 1 && numberOfItems() > 0 &&
        (units[0] == kUpArrowFunctionKey || units[0] == kDownArrowFunctionKey))
    {
        const int step = units[0] == kUpArrowFunctionKey ? -1 : 1;
        // With nothing selected, Down starts at the first item and Up at the last. The clamping
        // below holds the ends: Up on item 0 chooses item 0 again and sends the action again.
        int index = m_selected < 0 ? (step > 0 ? 0 : numberOfItems() - 1) : m_selected + step;
        if (index < 0)
            index = 0;
        if (index >= numberOfItems())
            index = numberOfItems() - 1;
        performClickOnItem(index);
        return;
    }
    TextField::keyDown(event);
}

void ComboBox::drawRect(Rect dirtyRect)
{
    const Rect area = bounds();
    // The text stays clear of the list's button at the right end.
    TextField::drawRect(dirtyRect);
    // The text field has painted by now, so the button and the border lie over it.
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr)
        return;
    const double button = buttonRect().width;
    cairo_save(cairo);
    cairo_rectangle(cairo, area.maxX() - button, area.y, button, area.height);
    cairo_set_source_rgb(cairo, 0.92, 0.92, 0.92);
    cairo_fill_preserve(cairo);
    cairo_set_source_rgb(cairo, 0.55, 0.55, 0.55);
    cairo_set_line_width(cairo, 1.0);
    cairo_stroke(cairo);
    cairo_rectangle(cairo, area.x + 0.5, area.y + 0.5, area.width - 1.0, area.height - 1.0);
    cairo_stroke(cairo);
    const double cx = area.maxX() - button / 2.0;
    const double cy = area.y + area.height / 2.0;
    // With y upwards the middle point is the lowest, so the chevron points down.
    cairo_move_to(cairo, cx - 3.5, cy + 2.0);
    cairo_line_to(cairo, cx, cy - 2.0);
    cairo_line_to(cairo, cx + 3.5, cy + 2.0);
    cairo_set_source_rgb(cairo, 0.1, 0.1, 0.1);
    cairo_stroke(cairo);
    cairo_restore(cairo);
}

} // namespace platform
