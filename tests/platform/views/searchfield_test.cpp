#include "platform/views/searchfield.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/views/event.h"
#include "platform/views/window.h"

using namespace platform;

namespace
{

// Takes "search:" and hears the delegate's news: both note the field's text.
class SearchListener : public Responder, public ControlTextDelegate
{
public:
    const ActionTable* actionTable() const override
    {
        static const ActionTable table = {
            {"search:",
             [](Responder& r, void* sender)
             {
                 static_cast<SearchListener&>(r).log.push_back(
                     "a:" + static_cast<SearchField*>(sender)->stringValue().utf8());
             }},
        };
        return &table;
    }
    void controlTextDidChange(TextField& field) override { log.push_back("d:" + field.stringValue().utf8()); }
    std::vector<std::string> log;
};

Event SearchKey(const std::u16string& text)
{
    return Event::keyEvent(Event::Type::KeyDown, Point{}, 0, 0.0, nullptr, String(text), String(text), false,
                           0);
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
    EXPECT_EQ(f.listener.log, (std::vector<std::string>{"d:o", "a:o", "d:or", "a:or", "d:o", "a:o"}));
    // Text set in code tells nobody.
    f.listener.log.clear();
    f.field->setStringValue(String(u"orbit"));
    EXPECT_TRUE(f.listener.log.empty());
    // Return sends again.
    f.window.sendEvent(SearchKey(u"\r"));
    EXPECT_EQ(f.listener.log, (std::vector<std::string>{"a:orbit"}));
}

TEST(SearchField, TheCancelButtonAndEscapeClearTheText)
{
    SearchInWindow f;
    EXPECT_TRUE(f.field->cancelButtonRect().isEmpty());
    f.field->setStringValue(String(u"zoom"));
    const Rect cancel = f.field->cancelButtonRect();
    ASSERT_FALSE(cancel.isEmpty());
    EXPECT_EQ(cancel.maxX(), 150);
    // A click on the text is no cancel.
    f.Click(60);
    EXPECT_EQ(f.field->stringValue().utf8(), "zoom");
    f.Click(10 + cancel.x + cancel.width / 2);
    EXPECT_EQ(f.field->stringValue().utf8(), "");
    EXPECT_EQ(f.listener.log, (std::vector<std::string>{"d:", "a:"}));
    EXPECT_TRUE(f.field->cancelButtonRect().isEmpty());
    // Cancelling an empty field does nothing; Escape clears as the button does.
    f.field->cancelSearch();
    f.window.sendEvent(SearchKey(u"p"));
    f.window.sendEvent(SearchKey(std::u16string(1, kEscapeCharacter)));
    EXPECT_EQ(f.listener.log, (std::vector<std::string>{"d:", "a:", "d:p", "a:p", "d:", "a:"}));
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
