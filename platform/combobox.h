// A combo box: a text field with a list of values to choose from. Typing edits the text as in a text
// field (Return sends the action); choosing a value from the list (performClickOnItem, or the arrow
// keys) selects it, shows it as the text and sends the action. Drawn with cairo like every plain view.
#pragma once

#include <vector>

#include "platform/string.h"
#include "platform/textfield.h"

namespace platform
{

class ComboBox : public TextField
{
public:
    // Editable, with its background drawn.
    explicit ComboBox(Rect frame = {});

    int numberOfItems() const { return static_cast<int>(m_items.size()); }
    void addItemWithObjectValue(const String& value);
    void addItemsWithObjectValues(const std::vector<String>& values);
    // A number as the list shows it: the shortest text that reads back as the value ("0.25", "1").
    void addItemWithFloatValue(double value);
    void insertItemWithObjectValue(const String& value, int index);
    void removeItemAtIndex(int index);
    void removeAllItems();
    // The empty text outside 0 .. count - 1.
    String itemObjectValueAtIndex(int index) const;
    // -1 when no value is equal.
    int indexOfItemWithObjectValue(const String& value) const;

    // -1 when none is selected. Selecting shows the value as the text; an index outside the list
    // clears the selection and keeps the text.
    int indexOfSelectedItem() const { return m_selected; }
    void selectItemAtIndex(int index);
    void deselectItemAtIndex(int index);
    // The selected value; the empty text when none is selected.
    String objectValueOfSelectedItem() const;
    // Typing or setting the text keeps the selection; callers that compare clear it.
    int numberOfVisibleItems() const { return m_visibleItems; }
    void setNumberOfVisibleItems(int count) { m_visibleItems = count < 1 ? 1 : count; }

    // A user's choice from the list: selects, shows and sends the action; false when nothing took it
    // or the index is outside the list.
    bool performClickOnItem(int index);

    // Up and down arrows choose the value before and after the selected one; other keys type.
    void keyDown(const Event& event) override;
    void drawRect(Rect dirtyRect) override;

private:
    std::vector<String> m_items;
    int m_selected = -1;
    int m_visibleItems = 5;
};

} // namespace platform

using NSComboBox = platform::ComboBox;
