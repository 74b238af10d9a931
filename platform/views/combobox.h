// A combo box: a text field with a list of values to choose from. Typing edits the text as in a text
// field (Return sends the action); choosing a value from the list (performClickOnItem, or the arrow
// keys) selects it, shows it as the text and sends the action. The list comes from the box's own items
// or, when it uses a data source, from the data source. A press on the button at the right end opens
// the list below the box in a window of its own (a child of the box's window); a click in it chooses.
// Drawn with cairo like every plain view.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/string.h"
#include "platform/views/textfield.h"

namespace platform
{

class ComboBox;
class Window;

// Where a combo box that uses a data source takes its list from.
class ComboBoxDataSource
{
public:
    virtual ~ComboBoxDataSource() = default;
    virtual int numberOfItemsInComboBox(ComboBox& comboBox) = 0;
    virtual String comboBoxObjectValueForItemAtIndex(ComboBox& comboBox, int index) = 0;
};

// A combo box's delegate (set with setDelegate) hears of typing as a text field's does and, when it
// is one of these, of the user's choices from the list.
class ComboBoxDelegate : public ControlTextDelegate
{
public:
    virtual void comboBoxSelectionDidChange(ComboBox& comboBox) {}
};

class ComboBox : public TextField
{
public:
    // Editable, with its background drawn.
    explicit ComboBox(Rect frame = {});
    ~ComboBox() override;

    // Off by default. With a data source the item operations below that change the list do nothing,
    // and the list is read from the data source each time it is asked.
    bool usesDataSource() const { return m_bUsesDataSource; }
    void setUsesDataSource(bool uses);
    // Not owned; null for none (an empty list).
    ComboBoxDataSource* dataSource() const { return m_pDataSource; }
    void setDataSource(ComboBoxDataSource* source) { m_pDataSource = source; }
    // The data source's list changed: a selection beyond its end goes, an open list is redrawn.
    void reloadData();
    void noteNumberOfItemsChanged() { reloadData(); }

    int numberOfItems() const;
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
    // The first item the list shows; scrolling an item into view moves it just enough (ignored
    // outside the list).
    int indexOfTopVisibleItem() const { return m_topItem; }
    void scrollItemAtIndexToVisible(int index);

    // The list below the box: open while its window is shown (a child of the box's window). Opening
    // needs a window and at least one item.
    bool isListOpen() const { return m_listWindow != nullptr; }
    void openList();
    void closeList();
    Window* listWindow() const { return m_listWindow.get(); }
    // The button at the right end that opens and closes the list.
    Rect buttonRect() const;

    // A user's choice from the list: selects, shows, tells the delegate, closes the list and sends the
    // action; false when nothing took it or the index is outside the list.
    bool performClickOnItem(int index);

    // A press on the button opens or closes the list; elsewhere the box takes focus.
    void mouseDown(const Event& event) override;
    // Up and down arrows choose the value before and after the selected one; Escape closes an open
    // list; other keys type.
    void keyDown(const Event& event) override;
    void drawRect(Rect dirtyRect) override;

private:
    std::vector<String> m_items;
    std::unique_ptr<Window> m_listWindow;
    std::unique_ptr<Window> m_retiredList;
    ComboBoxDataSource* m_pDataSource = nullptr;
    int m_selected = -1;
    int m_visibleItems = 5;
    int m_topItem = 0;
    bool m_bUsesDataSource = false;
};

} // namespace platform

using NSComboBox = platform::ComboBox;
