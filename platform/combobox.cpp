/*
 * Keeps the list of values and one selected index beside the text inherited from the text field.
 * Edits to the list adjust that index so it stays on the same value, and selecting copies the
 * value into the text. Arrow keys go through performClickOnItem() like a choice from the list, so
 * both send the action.
 */
#include "platform/combobox.h"

#include <cairo.h>

#include "platform/event.h"

namespace platform
{

ComboBox::ComboBox(Rect frame) : TextField(frame)
{
    setEditable(true);
    setDrawsBackground(true);
}

void ComboBox::addItemWithObjectValue(const String& value)
{
    m_items.push_back(value);
}

void ComboBox::addItemsWithObjectValues(const std::vector<String>& values)
{
    m_items.insert(m_items.end(), values.begin(), values.end());
}

void ComboBox::addItemWithFloatValue(double value)
{
    addItemWithObjectValue(String::fromUTF8(formatNumber(value)));
}

void ComboBox::insertItemWithObjectValue(const String& value, int index)
{
    // An index equal to the count is allowed and appends; others outside the list are ignored.
    if (index < 0 || index > numberOfItems())
        return;
    m_items.insert(m_items.begin() + index, value);
    // A value inserted at or before the selected one pushes it along: with 2 selected, inserting
    // at 2 makes it 3. No selection (-1) is below any accepted index and stays.
    if (m_selected >= index)
        ++m_selected;
}

void ComboBox::removeItemAtIndex(int index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    m_items.erase(m_items.begin() + index);
    // Removing the selected value clears the selection but leaves its text in the field. With 3
    // selected, removing 1 makes it 2.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
}

void ComboBox::removeAllItems()
{
    m_items.clear();
    m_selected = -1;
}

String ComboBox::itemObjectValueAtIndex(int index) const
{
    return index >= 0 && index < numberOfItems() ? m_items[static_cast<size_t>(index)] : String();
}

int ComboBox::indexOfItemWithObjectValue(const String& value) const
{
    // Among equal values the first one wins.
    for (int i = 0; i < numberOfItems(); ++i)
        if (m_items[static_cast<size_t>(i)] == value)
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
    setStringValue(m_items[static_cast<size_t>(index)]);
}

void ComboBox::deselectItemAtIndex(int index)
{
    if (index == m_selected)
        m_selected = -1;
}

String ComboBox::objectValueOfSelectedItem() const
{
    // With nothing selected the index is -1, which the range check there turns into the empty
    // text.
    return itemObjectValueAtIndex(m_selected);
}

bool ComboBox::performClickOnItem(int index)
{
    if (index < 0 || index >= numberOfItems())
        return false;
    // Selection and text are set first, so the action's receiver reads the new value.
    selectItemAtIndex(index);
    return sendAction();
}

void ComboBox::keyDown(const Event& event)
{
    const std::u16string& units = event.characters().units();
    // With an empty list the arrows fall through to the text field, which also keeps the clamping
    // below from producing index -1.
    if (units.size() == 1 && numberOfItems() > 0 &&
        (units[0] == kUpArrowFunctionKey || units[0] == kDownArrowFunctionKey))
    {
        const int step = units[0] == kUpArrowFunctionKey ? -1 : 1;
        // With nothing selected, down starts at the first value and up at the last. The result is
        // then clamped, not wrapped: with 5 values and 4 selected, down gives 5, then 4 again, and
        // the action is still sent.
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
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr)
        return;
    // The button is square up to 18 units: a field 14 high gets a 14 wide button, one 22 high gets
    // an 18 wide one.
    const double button = area.height < 18.0 ? area.height : 18.0;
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
    cairo_move_to(cairo, cx - 3.5, cy + 2.0);
    cairo_line_to(cairo, cx, cy - 2.0);
    cairo_line_to(cairo, cx + 3.5, cy + 2.0);
    cairo_set_source_rgb(cairo, 0.1, 0.1, 0.1);
    cairo_stroke(cairo);
    cairo_restore(cairo);
}

} // namespace platform
