/*
 * Drives a combo box through its calls, key events and clicks, and checks its text, its selected
 * index and the actions it sends. The text and the selection are separate states: choosing an item
 * sets both, while typing changes the text alone. The list comes either from the box's own items
 * or from a data source, which must be reloaded after it changes. Where actions matter, a target
 * must be set before the events are sent, since it records text and index as each action arrives.
 */
#include "platform/views/combobox.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/views/window.h"
#include "tests/support/control_helpers.h"

using namespace platform;

namespace
{

// Notes the chosen text and its index.
struct Taker : kvtest::ActionTaker<ComboBox, std::string>
{
    // Text and index go into one string, so a record can show them disagreeing: "1.2@3" is typed
    // text with item 3 still selected.
    Taker()
        : ActionTaker(
              "weight:", [](ComboBox* combo)
              { return combo->stringValue().utf8() + "@" + std::to_string(combo->indexOfSelectedItem()); })
    {
    }
};

// The whole string travels in one key event, so u"1.2" is a single key down, not three.
Event Key(const char16_t* characters)
{
    return kvtest::KeyDown(characters);
}

// Gives indexes 0 to 7, which the tests rely on: 0.75 is item 2, 1.0 is item 3, 6.0 is the last
// and 8 is out of range.
void AddWeights(ComboBox& combo)
{
    for (double weight : {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 6.0})
        combo.addItemWithFloatValue(weight);
}

} // namespace

TEST(ComboBox, NumbersShowAsTheShortestTextThatReadsBack)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.25, "0.25"}, {1.0, "1"}, {6.0, "6"}, {0.1, "0.1"}, {1.2, "1.2"}, {-0.5, "-0.5"}, {1e-7, "1e-07"},
    };
    for (const Case& c : cases)
    {
        ComboBox combo;
        // The number is turned into text on two paths, as a list item and as the box's own value;
        // both must give the same string.
        combo.addItemWithFloatValue(c.value);
        EXPECT_EQ(combo.itemObjectValueAtIndex(0).utf8(), c.text);
        combo.setFloatValue(c.value);
        EXPECT_EQ(combo.stringValue().utf8(), c.text);
        EXPECT_EQ(combo.floatValue(), c.value);
    }
}

TEST(ComboBox, TextReadsAsANumberTheWayCocoaReadsIt)
{
    // Leading spaces are skipped and text after the number is ignored. A number too large for a
    // double reads as 0. The integer drops the fraction towards zero, -3.75 giving -3, and stops
    // at the limits of int, 1e12 giving INT_MAX.
    struct Case
    {
        const char* text;
        double value;
        int integer;
    };
    const Case cases[] = {
        {"1.5", 1.5, 1},      {"  2.25pt", 2.25, 2}, {"abc", 0.0, 0},         {"", 0.0, 0},
        {"-3.75", -3.75, -3}, {"1e400", 0.0, 0},     {"1e12", 1e12, INT_MAX}, {"-1e12", -1e12, INT_MIN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TextField field;
        field.setStringValue(String::fromUTF8(c.text));
        EXPECT_EQ(field.floatValue(), c.value);
        EXPECT_EQ(field.intValue(), c.integer);
    }
}

TEST(ComboBox, ChoosingAValueShowsItAndTypingKeepsTheSelection)
{
    Taker taker;
    ComboBox combo(Rect{0, 0, 80, 22});
    AddWeights(combo);
    combo.setTarget(&taker);
    combo.setAction("weight:");
    EXPECT_EQ(combo.indexOfSelectedItem(), -1);
    EXPECT_EQ(combo.objectValueOfSelectedItem().utf8(), "");
    EXPECT_TRUE(combo.performClickOnItem(3));
    EXPECT_EQ(combo.floatValue(), 1.0);
    // Typing 1.2 after choosing 1: the text changes, the selection stays for the action to judge.
    combo.setStringValue(String());
    // Typed characters are added to the text already there, so it was emptied first; otherwise
    // this would give "11.2". Return then sends the action.
    combo.keyDown(Key(u"1.2"));
    combo.keyDown(Key(u"\r"));
    EXPECT_EQ(combo.objectValueOfSelectedItem().utf8(), "1");
    combo.deselectItemAtIndex(combo.indexOfSelectedItem());
    EXPECT_EQ(combo.indexOfSelectedItem(), -1);
    // Arrows step through the list from the ends.
    combo.keyDown(Key(u"\xF701")); // down from none: the first
    combo.keyDown(Key(u"\xF700")); // up from the first stays there
    // Selecting by call sends no action, so nothing is recorded here. An arrow held at either end
    // still sends one, which is why "0.25@0" is expected twice and "6@7" comes from the key below.
    combo.selectItemAtIndex(7);
    combo.keyDown(Key(u"\xF701")); // down from the last stays there
    EXPECT_FALSE(combo.performClickOnItem(8));
    EXPECT_EQ(taker.values, (std::vector<std::string>{"1@3", "1.2@3", "0.25@0", "0.25@0", "6@7"}));
}

TEST(ComboBox, TheSelectionFollowsItsValueAsTheListChanges)
{
    ComboBox combo(Rect{0, 0, 80, 22});
    AddWeights(combo);
    combo.selectItemAtIndex(2);
    // Inserting before the selection moves its index from 2 to 3, and removing that item moves it
    // back to 2. Removing the selected item itself clears the selection instead of passing it to
    // the next item.
    combo.insertItemWithObjectValue(String(u"0.1"), 0);
    EXPECT_EQ(combo.objectValueOfSelectedItem().utf8(), "0.75");
    combo.removeItemAtIndex(0);
    EXPECT_EQ(combo.indexOfSelectedItem(), 2);
    combo.removeItemAtIndex(2);
    EXPECT_EQ(combo.indexOfSelectedItem(), -1);
    EXPECT_EQ(combo.stringValue().utf8(), "0.75"); // the text stays
    // Seven weights are left after the removal, so "6" has moved from index 7 to 6.
    EXPECT_EQ(combo.indexOfItemWithObjectValue(String(u"6")), 6);
    EXPECT_EQ(combo.itemObjectValueAtIndex(-1).utf8(), "");
    combo.selectItemAtIndex(99);
    EXPECT_EQ(combo.indexOfSelectedItem(), -1);
    combo.removeAllItems();
    EXPECT_EQ(combo.numberOfItems(), 0);
}

namespace
{

// Countries as a data source, and a delegate that notes what it hears.
class CountryList : public ComboBoxDataSource, public ComboBoxDelegate
{
public:
    int numberOfItemsInComboBox(ComboBox&) override { return static_cast<int>(names.size()); }
    String comboBoxObjectValueForItemAtIndex(ComboBox&, int index) override
    {
        // The index is used unchecked, so the combo box must compare it with the row count before
        // asking.
        return String::fromUTF8(names[static_cast<size_t>(index)]);
    }
    void controlTextDidChange(TextField& field) override
    {
        // Both callbacks write to one list, so the test checks their order as well as their
        // content.
        heard.push_back("text:" + field.stringValue().utf8());
    }
    void comboBoxSelectionDidChange(ComboBox& combo) override
    {
        heard.push_back("chose:" + std::to_string(combo.indexOfSelectedItem()));
    }
    std::vector<std::string> names{"Austria", "Brazil", "Chile", "France", "Japan", "Kenya", "Peru"};
    std::vector<std::string> heard;
};

} // namespace

TEST(ComboBox, ADataSourceGivesTheListAndTheDelegateHearsChoices)
{
    ComboBox combo(Rect{0, 0, 120, 22});
    CountryList countries;
    combo.addItemWithObjectValue(String(u"own"));
    combo.setUsesDataSource(true);
    // The box's own item no longer counts once a data source is in use, and with no source set yet
    // the list is empty.
    EXPECT_EQ(combo.numberOfItems(), 0);
    combo.setDataSource(&countries);
    combo.setDelegate(&countries);
    EXPECT_EQ(combo.numberOfItems(), 7);
    EXPECT_EQ(combo.itemObjectValueAtIndex(3).utf8(), "France");
    EXPECT_EQ(combo.indexOfItemWithObjectValue(String(u"Kenya")), 5);
    // The list belongs to the data source: item edits do nothing.
    combo.addItemWithObjectValue(String(u"Atlantis"));
    combo.removeAllItems();
    EXPECT_EQ(combo.numberOfItems(), 7);

    // The result tells whether an action was sent, not whether the choice worked: the text, the
    // selection and the delegate all still change.
    EXPECT_FALSE(combo.performClickOnItem(6)); // no action to send
    EXPECT_EQ(combo.stringValue().utf8(), "Peru");
    // Five of the seven rows show at once, so bringing row 6 into view puts row 7 - 5 = 2 at the
    // top.
    EXPECT_EQ(combo.indexOfTopVisibleItem(), 2);
    combo.scrollItemAtIndexToVisible(0);
    EXPECT_EQ(combo.indexOfTopVisibleItem(), 0);
    // An index beyond the list leaves the scroll position alone.
    combo.scrollItemAtIndexToVisible(99);
    EXPECT_EQ(combo.indexOfTopVisibleItem(), 0);
    combo.keyDown(Key(u"x"));
    EXPECT_EQ(countries.heard, (std::vector<std::string>{"chose:6", "text:Perux"}));
    // The source shrank: the selection beyond its end goes.
    countries.names.resize(3);
    // The box learns of the shorter list through this call. Index 6 is then past the three names
    // left, so the selection is dropped.
    combo.reloadData();
    EXPECT_EQ(combo.indexOfSelectedItem(), -1);
    EXPECT_EQ(combo.itemObjectValueAtIndex(5).utf8(), "");
}

TEST(ComboBox, TheButtonOpensTheListBelowAndAClickInItChooses)
{
    Window window(Rect{100, 100, 200, 60}, kTitledWindowMask);
    auto* combo = static_cast<ComboBox*>(
        window.contentView()->addSubview(std::make_unique<ComboBox>(Rect{10, 30, 120, 22})));
    Taker taker;
    combo->setTarget(&taker);
    combo->setAction("weight:");
    AddWeights(*combo);
    window.makeKeyAndOrderFront(nullptr);
    const auto click = [&window](Point at)
    {
        window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseDown, at, 0, 0, &window, 1, 0));
        window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseUp, at, 0, 0, &window, 1, 0));
    };
    // A click on the text opens nothing.
    click(Point{40, 40});
    EXPECT_FALSE(combo->isListOpen());
    // The box spans x from 10 to 130 in the window, so 125 falls on the button at its right end,
    // while 40 above was in the text.
    click(Point{125, 40});
    ASSERT_TRUE(combo->isListOpen());
    Window* list = combo->listWindow();
    // Five rows of 18 points right under the box, the box's width, a child of its window.
    EXPECT_EQ(list->frame(), (Rect{110, 40, 120, 90}));
    EXPECT_EQ(list->parentWindow(), &window);
    window.setFrameOrigin(Point{120, 100});
    EXPECT_EQ(list->frame().x, 130);
    // The third row from the top.
    list->sendEvent(
        Event::mouseEvent(Event::Type::LeftMouseDown, Point{30, 90 - 2 * 18 - 9}, 0, 0, list, 1, 0));
    // The point is in the list window's own coordinates, with y up: 90 - 36 - 9 = 45 is the middle
    // of the third row, item 2, "0.75".
    list->sendEvent(
        Event::mouseEvent(Event::Type::LeftMouseUp, Point{30, 90 - 2 * 18 - 9}, 0, 0, list, 1, 0));
    EXPECT_FALSE(combo->isListOpen());
    EXPECT_EQ(taker.values, (std::vector<std::string>{"0.75@2"}));
    EXPECT_TRUE(window.childWindows().empty());
    // Open again, Escape closes it; an empty box opens no list.
    click(Point{125, 40});
    EXPECT_TRUE(combo->isListOpen());
    // The key is sent to the window, which passes it to its first responder, so the combo box must
    // hold that place for Escape to reach it.
    window.makeFirstResponder(combo);
    window.sendEvent(Key(u"\x1b"));
    EXPECT_FALSE(combo->isListOpen());
    combo->removeAllItems();
    click(Point{125, 40});
    EXPECT_FALSE(combo->isListOpen());
}
