#include "platform/views/textfield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/application/backend.h"
#include "platform/menus/menu.h"
#include "platform/pasteboard/pasteboard.h"
#include "platform/qt/qtpeers.h"
#include "platform/text/fonts.h"
#include "platform/views/window.h"
#include "tests/support/control_helpers.h"

using namespace platform;

namespace
{

// Takes "entered:" and keeps the field's text at that moment.
struct Taker : kvtest::ActionTaker<TextField, std::string>
{
    Taker() : ActionTaker("entered:", [](TextField* field) { return field->stringValue().utf8(); }) {}
};

Event Key(const char16_t* characters, unsigned flags = 0)
{
    return kvtest::KeyDown(characters, flags);
}

// The pixel's red, green and blue (0..255) of a cairo image, rows from the top.
std::vector<int> PixelAt(cairo_surface_t* surface, int x, int y)
{
    cairo_surface_flush(surface);
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const uint32_t word = reinterpret_cast<const uint32_t*>(row)[x];
    return {int((word >> 16) & 0xff), int((word >> 8) & 0xff), int(word & 0xff)};
}

} // namespace

TEST(TextField, TypingEditsTheValueOnlyWhileEditableAndReturnSendsTheAction)
{
    struct Case
    {
        bool editable;
        std::vector<const char16_t*> keys;
        unsigned flags;
        const char* value;
        std::vector<std::string> sent;
    };
    const char16_t enter[] = {kEnterCharacter, 0};
    const char16_t ret[] = {kCarriageReturnCharacter, 0};
    const char16_t del[] = {kDeleteCharacter, 0};
    const char16_t left[] = {kLeftArrowFunctionKey, 0};
    const Case cases[] = {
        {true, {u"1", u"2", ret}, 0, "12", {"12"}},
        {true, {u"1", u"2", del, u"5", enter}, 0, "15", {"15"}}, // keypad Enter is Return too
        {true, {del, del}, 0, "", {}},                           // nothing to delete
        {true, {u"4", left, u"\x01"}, 0, "4", {}},               // function keys and controls are no text
        {true, {u"q"}, kCommandKeyMask, "", {}},                 // a shortcut is not typing
        {false, {u"1", ret}, 0, "", {}},                         // a label takes no keys
    };
    for (const Case& c : cases)
    {
        Taker taker;
        TextField field(Rect{0, 0, 80, 20});
        field.setEditable(c.editable);
        field.setTarget(&taker);
        field.setAction("entered:");
        for (const char16_t* key : c.keys)
            field.keyDown(Key(key, c.flags));
        EXPECT_EQ(field.stringValue().utf8(), c.value) << c.value;
        EXPECT_EQ(taker.values, c.sent) << c.value;
    }
}

// Select All, Tab, Shift+Tab and leaving a field, in a window with two editable fields, a label and
// a third editable field: Select All selects the whole text, which typing or Delete then replaces;
// Tab and Shift+Tab go to the next and the previous editable field (round at the ends, past the label)
// with its text selected; leaving a field typed into sends its action, leaving it untouched does not.
TEST(TextField, SelectAllTabAndLeavingActAsTheDesktopsFieldsDo)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char16_t*, unsigned>> keys; // a null key is "selectAll:"
        const char* first;
        std::vector<std::string> sent;
        int focused; // 0, 1 or 3: the field with the keyboard afterwards
    };
    const char16_t tab[] = {kTabCharacter, 0};
    const char16_t backTab[] = {kBackTabCharacter, 0};
    const char16_t del[] = {kDeleteCharacter, 0};
    const Case cases[] = {
        {"typing appends", {{u"5", 0}}, "1.55", {}, 0},
        {"Select All then typing replaces", {{nullptr, 0}, {u"3", 0}}, "3", {}, 0},
        {"Select All then Delete empties", {{nullptr, 0}, {del, 0}}, "", {}, 0},
        {"typed, then Tab leaves and sends", {{u"0", 0}, {tab, 0}}, "1.50", {"1.50"}, 1},
        {"untouched, Tab sends nothing", {{tab, 0}}, "1.5", {}, 1},
        {"Shift+Tab goes round to the last field", {{u"9", 0}, {tab, kShiftKeyMask}}, "1.59", {"1.59"}, 3},
        {"Backtab does the same", {{backTab, 0}}, "1.5", {}, 3},
        {"Tab twice passes the label", {{tab, 0}, {tab, 0}}, "1.5", {}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Taker taker;
        Window window(Rect{0, 0, 200, 120}, kTitledWindowMask);
        std::vector<TextField*> fields;
        for (int i = 0; i < 4; ++i)
        {
            auto field = std::make_unique<TextField>(Rect{10, 90.0 - 25 * i, 120, 20});
            field->setEditable(i != 2);
            field->setStringValue(i == 0 ? u"1.5" : u"x");
            field->setTarget(&taker);
            field->setAction("entered:");
            fields.push_back(field.get());
            window.contentView()->addSubview(std::move(field));
        }
        ASSERT_TRUE(window.makeFirstResponder(fields[0]));
        for (const auto& [key, flags] : c.keys)
        {
            Responder* first = window.firstResponder();
            if (key == nullptr)
                ASSERT_TRUE(first->performSelector("selectAll:", nullptr));
            else
                first->keyDown(Key(key, flags));
        }
        EXPECT_EQ(fields[0]->stringValue().utf8(), c.first);
        EXPECT_EQ(taker.values, c.sent);
        EXPECT_EQ(window.firstResponder(), fields[static_cast<size_t>(c.focused)]);
        if (c.focused != 0)
        {
            EXPECT_TRUE(fields[static_cast<size_t>(c.focused)]->isTextSelected());
        }
    }
}

// Copy, Cut and Paste of a field go through the general pasteboard; the menu offers each only when it
// can act: Copy and Cut with the text selected, Paste while the pasteboard holds text.
TEST(TextField, CopyCutAndPasteWorkOnTheSelectedText)
{
    Window window(Rect{0, 0, 200, 60}, kTitledWindowMask);
    auto owned = std::make_unique<TextField>(Rect{10, 20, 120, 20});
    TextField& field = *owned;
    window.contentView()->addSubview(std::move(owned));
    field.setEditable(true);
    field.setStringValue(u"42 mm");
    ASSERT_TRUE(window.makeFirstResponder(&field));
    auto offered = [&field](const char* action)
    {
        MenuItem item(String(u"x"), action, String());
        return field.validateMenuItem(item);
    };
    EXPECT_FALSE(offered("copy:"));
    EXPECT_FALSE(offered("cut:"));
    EXPECT_TRUE(offered("selectAll:"));
    field.selectText();
    EXPECT_TRUE(offered("copy:"));
    ASSERT_TRUE(field.performSelector("cut:", nullptr));
    EXPECT_EQ(field.stringValue().utf8(), "");
    EXPECT_TRUE(Pasteboard::general().hasType(Pasteboard::kTypeString));
    EXPECT_TRUE(offered("paste:"));
    // Pasted twice: the second time the insertion point is after the first.
    ASSERT_TRUE(field.performSelector("paste:", nullptr));
    ASSERT_TRUE(field.performSelector("paste:", nullptr));
    EXPECT_EQ(field.stringValue().utf8(), "42 mm42 mm");
    // Another field's commands are not this one's: a field without the keyboard leaves them.
    window.makeFirstResponder(nullptr);
    EXPECT_FALSE(field.respondsToSelector("copy:"));
}

TEST(TextField, ALabelIsNoResponderAndAnEditableFieldIs)
{
    TextField field;
    EXPECT_FALSE(field.acceptsFirstResponder());
    field.setSelectable(true);
    EXPECT_TRUE(field.acceptsFirstResponder());
    field.setSelectable(false);
    field.setEditable(true);
    EXPECT_TRUE(field.isSelectable());
    EXPECT_TRUE(field.acceptsFirstResponder());
    // Without a target the action goes along the chain from the first responder: nobody takes it.
    field.setAction("entered:");
    EXPECT_FALSE(field.sendAction());
    field.setFontSize(0.0);
    EXPECT_EQ(field.fontSize(), 13.0);
    field.setFontSize(11.0);
    EXPECT_EQ(field.fontSize(), 11.0);
}

TEST(TextField, AFieldThatStopsTakingTypingGivesTheKeyboardBack)
{
    Window window(Rect{0, 0, 200, 100}, kTitledWindowMask);
    auto* field = static_cast<TextField*>(
        window.contentView()->addSubview(std::make_unique<TextField>(Rect{0, 0, 80, 20})));
    field->setEditable(true);
    ASSERT_TRUE(window.makeFirstResponder(field));
    field->setEditable(false);
    EXPECT_NE(window.firstResponder(), field);
}

TEST(TextField, ADisabledFieldTakesNeitherFocusNorTyping)
{
    Window window(Rect{0, 0, 200, 100}, kTitledWindowMask);
    auto* field = static_cast<TextField*>(
        window.contentView()->addSubview(std::make_unique<TextField>(Rect{0, 0, 80, 20})));
    field->setEditable(true);
    ASSERT_TRUE(window.makeFirstResponder(field));
    field->setEnabled(false);
    EXPECT_FALSE(field->isEnabled());
    EXPECT_NE(window.firstResponder(), field);
    EXPECT_FALSE(field->acceptsFirstResponder());
    field->keyDown(Key(u"7"));
    EXPECT_EQ(field->stringValue().utf8(), "");
    field->setEnabled(true);
    field->keyDown(Key(u"7"));
    EXPECT_EQ(field->stringValue().utf8(), "7");
    EXPECT_TRUE(window.makeFirstResponder(field));
}

TEST(TextField, DrawsItsBackgroundAndTextInTheirColours)
{
    TextField field(Rect{0, 0, 60, 20});
    field.setDrawsBackground(true);
    field.setBackgroundColor(Color::colorWithDeviceRed(1.0, 1.0, 225.0 / 255.0, 1.0));
    field.setTextColor(Color::colorWithDeviceRed(1.0, 0.0, 0.0, 1.0));
    field.setFontSize(18.0);
    field.setStringValue(String::fromUTF8("\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88")); // full blocks
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 20);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 0, 20);
    cairo_scale(cr, 1, -1);
    field.drawHierarchy(cr, field.bounds());
    cairo_destroy(cr);
    // The far right is background, pale yellow.
    EXPECT_EQ(PixelAt(surface, 58, 1), (std::vector<int>{255, 255, 225}));
    // Somewhere along the middle row the text is red.
    bool bRed = false;
    for (int x = 0; x < 40 && !bRed; ++x)
        bRed = PixelAt(surface, x, 10) == std::vector<int>{255, 0, 0};
    EXPECT_TRUE(bRed);
    cairo_surface_destroy(surface);
}

// A wrapping field draws its text in lines at spaces, each no wider than the field (a word wider than it
// alone on its line), its own line breaks kept; a field that does not wrap draws the text as it is.
TEST(TextField, AWrappingFieldBreaksItsTextIntoLinesAsWideAsItIs)
{
    std::vector<std::string> drawn;
    setTextBoxObserver([&](const std::string& text, double, double) { drawn.push_back(text); });
    const std::string question = "Do you want to delete the scene \xe2\x80\x9c"
                                 "Courtyard from the gate\xe2\x80\x9d?";
    const struct
    {
        const char* text;
        bool bWraps;
    } rows[] = {{question.c_str(), true},
                {question.c_str(), false},
                {"One\nTwo three", true},
                {"Unbreakablewordwiderthanthefield ok", true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        TextField field(Rect{0, 0, 120, 60});
        field.setWraps(row.bWraps);
        field.setStringValue(String::fromUTF8(row.text));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 60);
        cairo_t* cr = cairo_create(surface);
        drawn.clear();
        field.drawHierarchy(cr, field.bounds());
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        ASSERT_EQ(drawn.size(), 1u);
        if (!row.bWraps)
        {
            EXPECT_EQ(drawn[0], row.text);
            continue;
        }
        std::string words = drawn[0];
        std::replace(words.begin(), words.end(), '\n', ' ');
        std::string original = row.text;
        std::replace(original.begin(), original.end(), '\n', ' ');
        EXPECT_EQ(words, original) << "words lost or moved";
        const std::shared_ptr<const Font> font = systemFont(field.fontSize());
        ASSERT_TRUE(font);
        size_t start = 0;
        int lines = 0;
        while (start <= drawn[0].size())
        {
            const size_t end = std::min(drawn[0].find('\n', start), drawn[0].size());
            const std::string line = drawn[0].substr(start, end - start);
            ++lines;
            if (line.find(' ') != std::string::npos)
            {
                EXPECT_LE(measureText(line, *font).width, 116.0) << line;
            }
            start = end + 1;
        }
        EXPECT_GE(lines, 2);
    }
    setTextBoxObserver({});
}

TEST(TextField, IsShownThroughItsWindowsPeerWhereThereIsOne)
{
    Window window(Rect{0, 0, 100, 40}, kTitledWindowMask);
    auto* field = static_cast<TextField*>(
        window.contentView()->addSubview(std::make_unique<TextField>(Rect{0, 0, 100, 40})));
    field->setDrawsBackground(true);
    field->setBackgroundColor(Color::colorWithDeviceRed(0.0, 0.0, 1.0, 1.0));
    window.orderFront(nullptr);
    if (isHeadless())
    {
        EXPECT_EQ(field->peer(), nullptr);
        return;
    }
    ASSERT_NE(field->peer(), nullptr);
    QWidget* content = qt::widgetOfWindowPeer(window.peer());
    ASSERT_NE(content, nullptr);
    const QImage shown = content->grab().toImage();
    EXPECT_EQ(shown.pixelColor(90, 5), QColor(0, 0, 255));
}

namespace
{

// Shows numbers as "<n> mm" and reads them back; refuses anything else.
class MillimetreFormatter : public Formatter
{
public:
    std::optional<String> stringForObjectValue(double value) const override
    {
        if (value < 0)
            return std::nullopt;
        return String::fromUTF8(TextField::formatNumber(value) + " mm");
    }
    std::optional<double> getObjectValue(const String& text, String& error) const override
    {
        const std::string s = text.utf8();
        if (s.size() > 3 && s.compare(s.size() - 3, 3, " mm") == 0)
            return std::stod(s.substr(0, s.size() - 3));
        error = String(u"not a length");
        return std::nullopt;
    }
};

class TypingHeard : public ControlTextDelegate
{
public:
    void controlTextDidChange(TextField& field) override { texts.push_back(field.stringValue().utf8()); }
    std::vector<std::string> texts;
};

} // namespace

TEST(TextField, ANumberShowsAsTheShortestTextThatReadsBackAsIt)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {50, "50"},      {0.5, "0.5"},    {100000, "100000"}, {-1, "-1"},
        {1.2, "1.2"},    {0, "0"},        {-0.0, "0"},        {0.1 + 0.2, "0.30000000000000004"},
        {1e20, "1e+20"}, {1e-7, "1e-07"}, {std::nan(""), "0"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(TextField::formatNumber(c.value), c.text) << c.value;
        if (std::isfinite(c.value))
        {
            EXPECT_EQ(std::strtod(TextField::formatNumber(c.value).c_str(), nullptr), c.value) << c.value;
        }
    }
}

TEST(TextField, AFormatterShowsAndReadsTheValue)
{
    TextField field(Rect{0, 0, 100, 20});
    field.setFormatter(std::make_shared<MillimetreFormatter>());
    field.setFloatValue(2.5);
    EXPECT_EQ(field.stringValue().utf8(), "2.5 mm");
    EXPECT_EQ(field.floatValue(), 2.5);
    // A value the formatter has no text for shows as the plain number; a text it refuses reads as 0.
    field.setFloatValue(-1);
    EXPECT_EQ(field.stringValue().utf8(), "-1");
    EXPECT_EQ(field.floatValue(), 0.0);
    field.setFormatter(nullptr);
    EXPECT_EQ(field.floatValue(), -1.0);
}

TEST(TextField, TheDelegateHearsTypingButNotTextSetInCode)
{
    TextField field(Rect{0, 0, 100, 20});
    field.setEditable(true);
    TypingHeard heard;
    field.setDelegate(&heard);
    field.setStringValue(String(u"a"));
    field.keyDown(Key(u"b"));
    field.keyDown(Key(u"\x7f"));
    field.keyDown(Key(u"\r"));
    EXPECT_EQ(heard.texts, (std::vector<std::string>{"ab", "a"}));
}
