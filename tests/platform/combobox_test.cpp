/*
 * Drives a combo box without a window, through its item list, its text and key events, and a plain
 * text field for reading numbers. The box keeps its text and its selected index as separate
 * states: typing changes the text alone, while choosing an item sets both. A responder records
 * both at each action, so one list of strings shows the order, number and content of the actions.
 */
#include "platform/combobox.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/window.h"

using namespace platform;

namespace
{

class Taker : public Responder
{
public:
    const ActionTable* actionTable() const override
    {
        // One static table serves all takers, so the handler captures nothing and gets its taker
        // as the Responder argument.
        static const ActionTable table = {
            {"weight:",
             [](Responder& r, void* sender)
             {
                 auto* combo = static_cast<ComboBox*>(sender);
                 // An entry joins text and index: "1.2@3" means the text 1.2 while item 3 is still
                 // selected.
                 static_cast<Taker&>(r).seen.push_back(combo->stringValue().utf8() + "@" +
                                                       std::to_string(combo->indexOfSelectedItem()));
             }},
        };
        return &table;
    }
    std::vector<std::string> seen;
};

Event Key(const char16_t* characters)
{
    return Event::keyEvent(Event::Type::KeyDown, Point{}, 0, 0.0, nullptr, String(characters),
                           String(characters), false, 0);
}

void AddWeights(ComboBox& combo)
{
    // These take indices 0 to 7: 0.75 is item 2, 1.0 item 3 and 6.0 item 7.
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
        combo.addItemWithFloatValue(c.value);
        EXPECT_EQ(combo.itemObjectValueAtIndex(0).utf8(), c.text);
        combo.setFloatValue(c.value);
        EXPECT_EQ(combo.stringValue().utf8(), c.text);
        // The comparison is exact: the shortest text must still parse back to the same double.
        EXPECT_EQ(combo.floatValue(), c.value);
    }
}

TEST(ComboBox, TextReadsAsANumberTheWayCocoaReadsIt)
{
    struct Case
    {
        const char* text;
        double value;
        int integer;
    };
    // Leading blanks and trailing text are ignored, and 1e400, too large for a double, reads as 0.
    // Integers truncate toward zero, -3.75 to -3, and clamp at the limits of int.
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
    combo.keyDown(Key(u"1.2"));
    combo.keyDown(Key(u"\r"));
    EXPECT_EQ(combo.objectValueOfSelectedItem().utf8(), "1");
    combo.deselectItemAtIndex(combo.indexOfSelectedItem());
    EXPECT_EQ(combo.indexOfSelectedItem(), -1);
    // Arrows step through the list from the ends.
    combo.keyDown(Key(u"\xF701")); // down from none: the first
    combo.keyDown(Key(u"\xF700")); // up from the first stays there
    combo.selectItemAtIndex(7);
    combo.keyDown(Key(u"\xF701")); // down from the last stays there
    // Index 8 is one past the last item, so the click is refused and adds no action.
    EXPECT_FALSE(combo.performClickOnItem(8));
    EXPECT_EQ(taker.seen, (std::vector<std::string>{"1@3", "1.2@3", "0.25@0", "0.25@0", "6@7"}));
}

TEST(ComboBox, TheSelectionFollowsItsValueAsTheListChanges)
{
    ComboBox combo(Rect{0, 0, 80, 22});
    AddWeights(combo);
    combo.selectItemAtIndex(2);
    combo.insertItemWithObjectValue(String(u"0.1"), 0);
    // The insertion moved 0.75 from index 2 to 3, and the selection went with it.
    EXPECT_EQ(combo.objectValueOfSelectedItem().utf8(), "0.75");
    combo.removeItemAtIndex(0);
    EXPECT_EQ(combo.indexOfSelectedItem(), 2);
    combo.removeItemAtIndex(2);
    EXPECT_EQ(combo.indexOfSelectedItem(), -1);
    EXPECT_EQ(combo.stringValue().utf8(), "0.75"); // the text stays
    // With 0.75 gone seven items remain, so "6" has moved from index 7 to 6.
    EXPECT_EQ(combo.indexOfItemWithObjectValue(String(u"6")), 6);
    EXPECT_EQ(combo.itemObjectValueAtIndex(-1).utf8(), "");
    combo.selectItemAtIndex(99);
    EXPECT_EQ(combo.indexOfSelectedItem(), -1);
    combo.removeAllItems();
    EXPECT_EQ(combo.numberOfItems(), 0);
}
