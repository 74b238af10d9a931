/*
 * Sends key and mouse events through a Window to a search field and checks which notices come out.
 * The fixture puts the field in the window and makes it first responder, so keys sent to the
 * window reach it. One listener is both action target and delegate and writes to a single list,
 * with "d:" for the delegate and "a:" for the action. Comparing that list therefore checks the
 * order of the two as well as their texts.
 */
#include "platform/views/searchfield.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/views/event.h"
#include "platform/views/window.h"
#include "tests/support/control_helpers.h"

using namespace platform;

namespace
{

// Takes "search:" and hears the delegate's news: both note the field's text.
struct SearchListener : kvtest::ActionTaker<SearchField, std::string>, ControlTextDelegate
{
    SearchListener()
        : ActionTaker("search:", [](SearchField* field) { return "a:" + field->stringValue().utf8(); })
    {
    }
    void controlTextDidChange(TextField& field) override
    {
        values.push_back("d:" + field.stringValue().utf8());
    }
};

Event SearchKey(const std::u16string& text)
{
    return kvtest::KeyDown(text);
}

// A search field 150 wide at (10, 10): its cancel button is the square at its right end.
struct SearchInWindow
{
    SearchInWindow()
    {
        field = static_cast<SearchField*>(
            window.contentView()->addSubview(std::make_unique<SearchField>(Rect{10, 10, 150, 22})));
        field->setTarget(&listener);
        field->setAction("search:");
        field->setDelegate(&listener);
        window.makeKeyAndOrderFront(nullptr);
        window.makeFirstResponder(field);
    }
    // Takes x in window coordinates; y 20 lies inside the field, which spans 10 to 32.
    void Click(double x)
    {
        window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseDown, Point{x, 20}, 0, 0, &window, 1, 0));
        window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseUp, Point{x, 20}, 0, 0, &window, 1, 0));
    }

    Window window{Rect{0, 0, 200, 40}, kTitledWindowMask};
    SearchField* field = nullptr;
    SearchListener listener;
};

} // namespace

TEST(SearchField, EachChangeOfTheTextSendsTheAction)
{
    SearchInWindow f;
    f.window.sendEvent(SearchKey(u"o"));
    f.window.sendEvent(SearchKey(u"r"));
    f.window.sendEvent(SearchKey(std::u16string(1, kDeleteCharacter)));
    EXPECT_EQ(f.listener.values, (std::vector<std::string>{"d:o", "a:o", "d:or", "a:or", "d:o", "a:o"}));
    // Text set in code tells nobody.
    f.listener.values.clear();
    f.field->setStringValue(String(u"orbit"));
    EXPECT_TRUE(f.listener.values.empty());
    // Return sends again.
    f.window.sendEvent(SearchKey(u"\r"));
    // Only the action appears: Return leaves the text as it was, so the delegate has no change to
    // hear of.
    EXPECT_EQ(f.listener.values, (std::vector<std::string>{"a:orbit"}));
}

TEST(SearchField, TheCancelButtonAndEscapeClearTheText)
{
    SearchInWindow f;
    EXPECT_TRUE(f.field->cancelButtonRect().isEmpty());
    f.field->setStringValue(String(u"zoom"));
    const Rect cancel = f.field->cancelButtonRect();
    ASSERT_FALSE(cancel.isEmpty());
    // The rectangle is in the field's own coordinates, so its right end is the width 150, not the
    // window's 160.
    EXPECT_EQ(cancel.maxX(), 150);
    // A click on the text is no cancel.
    f.Click(60);
    EXPECT_EQ(f.field->stringValue().utf8(), "zoom");
    // Adding the field's x of 10 turns the button's centre into a window coordinate.
    f.Click(10 + cancel.x + cancel.width / 2);
    EXPECT_EQ(f.field->stringValue().utf8(), "");
    EXPECT_EQ(f.listener.values, (std::vector<std::string>{"d:", "a:"}));
    EXPECT_TRUE(f.field->cancelButtonRect().isEmpty());
    // Cancelling an empty field does nothing; Escape clears as the button does.
    f.field->cancelSearch();
    f.window.sendEvent(SearchKey(u"p"));
    f.window.sendEvent(SearchKey(std::u16string(1, kEscapeCharacter)));
    // The first pair is still the click's; cancelSearch on the empty field added nothing between
    // it and "d:p".
    EXPECT_EQ(f.listener.values, (std::vector<std::string>{"d:", "a:", "d:p", "a:p", "d:", "a:"}));
}

TEST(SearchField, DrawsWithAndWithoutText)
{
    SearchInWindow f;
    f.field->setPlaceholderString(String(u"Filter"));
    f.window.display();
    f.field->setStringValue(String(u"pan"));
    f.window.display();
    EXPECT_EQ(f.field->placeholderString().utf8(), "Filter");
}
