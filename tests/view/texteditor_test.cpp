/*
 * Drives the text editor with key events, menu commands and a modal run loop, and checks how an
 * edit ends, which text it yields and where its window stands. Keys are sent to the editor's own
 * window, and a delegate counts the endings and keeps the text it saw. The tests of one fixture
 * reuse a single editor for several edits, so an edit left running is cancelled before the next
 * one starts. For a modal edit the keys have to be queued beforehand, because the call returns
 * only once the edit is over.
 */
#include "view/texteditor.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <string>
#include <vector>

#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/pasteboard/pasteboard.h"
#include "platform/views/event.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"

namespace
{

using platform::String;

// Hears how an edit finished.
class RecordingDelegate : public ITextEditorDelegate
{
public:
    void EditingEnded(TextEditor* sender) override
    {
        ++ended;
        // Read inside the callback, so this is the text at the moment of ending, whatever a later
        // edit puts into the editor.
        text = sender->string();
    }
    void EditingCancelled(TextEditor*) override { ++cancelled; }
    int ended = 0;
    int cancelled = 0;
    String text;
};

// A key as the window gets it: down, or up, or both.
enum class Stroke
{
    Press,
    DownOnly,
    UpOnly,
};

// Only the character has to be given: {u'x'} is a full press without modifiers.
struct Key
{
    char16_t character;
    Stroke stroke = Stroke::Press;
    unsigned flags = 0;
};

// Goes through the window's sendEvent instead of calling the text view, so the window's own
// dispatch to its first responder is tested as well.
void SendKey(platform::Window& window, const Key& key)
{
    const String characters(std::u16string(1, key.character));
    auto event = [&](platform::Event::Type type) {
        return platform::Event::keyEvent(type, {}, key.flags, 0.0, &window, characters, characters, false, 0);
    };
    // The two tests are negative so that Press passes both: down first, then up. DownOnly passes
    // the first alone, UpOnly the second alone.
    if (key.stroke != Stroke::UpOnly)
        window.sendEvent(event(platform::Event::Type::KeyDown));
    if (key.stroke != Stroke::DownOnly)
        window.sendEvent(event(platform::Event::Type::KeyUp));
}

// Turns each character into a full press without modifiers; u"a\rb" gives three presses, the
// middle one being Return.
std::vector<Key> Keys(std::u16string_view typed)
{
    std::vector<Key> keys;
    for (char16_t c : typed)
        keys.push_back({c});
    return keys;
}

// The type is declared before its data is set. The bytes go without a terminating null, so
// "two\nwords" puts nine bytes on the pasteboard.
void PutOnPasteboard(const std::string& text)
{
    platform::Pasteboard& pasteboard = platform::Pasteboard::general();
    pasteboard.declareTypes({platform::Pasteboard::kTypeString});
    pasteboard.setData(platform::Pasteboard::kTypeString,
                       std::vector<unsigned char>(text.begin(), text.end()));
}

class TextEditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The main run loop is shared by the whole process; the reset keeps delayed calls queued
        // earlier from firing in this test.
        platform::RunLoop::main().reset();
        font = platform::FindFont("DejaVu Sans", false, false, 14.0);
    }
    void TearDown() override
    {
        editor.cancelEditing();
        // The main menu is global too, so one set by a test must not stay for the next.
        platform::setMainMenu(nullptr);
    }

    TextEditor editor;
    RecordingDelegate delegate;
    std::shared_ptr<const platform::Font> font;
};

} // namespace

// One table of keys for every kind of edit: how it ends and with which text.
TEST_F(TextEditorTest, KeysEndOrCancelTheEditAsTheTableSays)
{
    // The outcome fixes three checks at once: the count of endings, the count of cancellations,
    // and whether the window is still visible, which it is only for kRunning.
    enum Outcome
    {
        kRunning,
        kEnded,
        kCancelled,
    };
    struct Case
    {
        const char* name;
        bool multiline;
        const char16_t* start;
        std::vector<Key> keys;
        const char* pasted; // pasted after the keys when not null
        Outcome outcome;
        const char16_t* text; // the editor's text afterwards
    };
    const std::vector<Case> cases = {
        {"single line: Return ends", false, u"Old", Keys(u"Door\r"), nullptr, kEnded, u"Door"},
        {"single line: typing replaces the selected text", false, u"Old", Keys(u"ab"), nullptr, kRunning,
         u"ab"},
        {"single line: pasted line feed joins and ends", false, u"", {}, "two\nwords", kEnded, u"twowords"},
        {"multi-line: Return starts a line", true, u"", Keys(u"a\rb"), nullptr, kRunning, u"a\nb"},
        {"multi-line: an empty line ends, no line feed kept", true, u"", Keys(u"a\rb\r\r"), nullptr, kEnded,
         u"a\nb"},
        {"single line: a line feed typed with Shift ends too",
         false,
         u"",
         {{u'x'}, {u'\r', Stroke::Press, platform::kShiftKeyMask}},
         nullptr,
         kEnded,
         u"x"},
        {"Escape going down does nothing",
         true,
         u"Keep",
         {{u'\x1b', Stroke::DownOnly}},
         nullptr,
         kRunning,
         u"Keep"},
        {"Escape coming up cancels", true, u"Keep", {{u'\x1b', Stroke::Press}}, nullptr, kCancelled, u"Keep"},
        {"Delete and the arrows edit", false, u"", Keys(u"abc\uF702\x7f\uF703d"), nullptr, kRunning, u"acd"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh delegate for each case, so its counts start at zero although the editor is
        // reused.
        RecordingDelegate heard;
        const String start(c.start);
        editor.startEditing(&start, {100.0, 100.0}, font, 0, 0, c.multiline, &heard);
        // Keys and the paste below depend on this focus. If it is missing the test stops here,
        // since later mismatches would say nothing about the editor's rules.
        ASSERT_TRUE(editor.window()->isKeyWindow());
        ASSERT_EQ(editor.window()->firstResponder(), editor.textView());
        for (const Key& key : c.keys)
            SendKey(*editor.window(), key);
        if (c.pasted != nullptr)
        {
            PutOnPasteboard(c.pasted);
            // No target is named, so the command has to find the text view through the responders.
            platform::sendAction("paste:", nullptr, nullptr);
        }
        EXPECT_EQ(heard.ended, c.outcome == kEnded ? 1 : 0);
        EXPECT_EQ(heard.cancelled, c.outcome == kCancelled ? 1 : 0);
        EXPECT_EQ(editor.window()->isVisible(), c.outcome == kRunning);
        // The delegate has a text only after an ending. A running or cancelled edit is read from
        // the editor, which keeps its text on cancelling.
        if (c.outcome == kEnded)
            EXPECT_EQ(heard.text, String(c.text));
        else
            EXPECT_EQ(editor.string(), String(c.text));
        // Has to come while heard is still alive, because a running edit still has it as its
        // delegate. The counts were checked before, so a cancellation here does not disturb them.
        editor.cancelEditing();
    }
}

// A modal edit ends on Return even when it takes several lines, and answers the text accepted; Escape
// answers nothing.
TEST_F(TextEditorTest, ModalEditsEndOnReturnAndAnswerTheAcceptedText)
{
    platform::RunLoop& loop = platform::RunLoop::main();
    auto typeWhileModal = [&](std::vector<Key> keys)
    {
        // Queued for the modal mode, so the keys are sent once runModalWithText runs the loop.
        // They are captured by value, because this lambda has returned by then.
        loop.performAfterDelay(
            0.0,
            [this, keys]
            {
                for (const Key& key : keys)
                    SendKey(*editor.window(), key);
            },
            platform::kModalPanelRunLoopMode);
        // Should the keys not end it, the edit is aborted rather than left hanging.
        loop.performAfterDelay(
            5.0, [] { platform::stopModalWithCode(platform::kModalResponseAbort); },
            platform::kModalPanelRunLoopMode);
    };
    EXPECT_FALSE(editor.wantsEnterKey());
    const String start(u"Label");
    typeWhileModal(Keys(u"Door\r"));
    // The multi-line flag is set here, yet the Return after "Door" ends the edit and leaves no
    // line feed in the answer. The typed text replaces "Label", which starts out selected.
    std::optional<String> answer = editor.runModalWithText(&start, {50.0, 50.0}, font, 0, 0, true);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, String(u"Door"));
    EXPECT_FALSE(editor.window()->isVisible());

    // Return at once accepts the selected text as it stands.
    typeWhileModal(Keys(u"\r"));
    answer = editor.runModalWithText(&start, {50.0, 50.0}, font, 0, 0, false);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, String(u"Label"));

    // A full press: Escape cancels on the key coming up, so the down stroke alone would leave the
    // edit to the abort.
    typeWhileModal({{u'\x1b'}});
    EXPECT_FALSE(editor.runModalWithText(&start, {50.0, 50.0}, font, 0, 0, false).has_value());
    // Drops the five-second aborts queued by the three runs, which could otherwise stop a modal
    // session started later.
    loop.reset();
}

// Copy, paste and the font panel from the main menu leave the edit running; any other main-menu
// command accepts the text first; a menu outside the main menu changes nothing.
TEST_F(TextEditorTest, MainMenuCommandsOtherThanCopyAndPasteAcceptTheEditFirst)
{
    std::shared_ptr<platform::Menu> main = platform::Menu::create(String(u"Main"));
    std::shared_ptr<platform::MenuItem> editItem = main->addItemWithTitle(String(u"Edit"), "", String());
    std::shared_ptr<platform::Menu> editMenu = platform::Menu::create(String(u"Edit"));
    // Being a submenu of the main menu is what makes the Edit commands main-menu commands; the
    // context menu below is not attached to it.
    main->setSubmenu(editMenu, editItem.get());
    std::shared_ptr<platform::MenuItem> copy =
        editMenu->addItemWithTitle(String(u"Copy"), "copy:", String(u"c"));
    std::shared_ptr<platform::MenuItem> paste =
        editMenu->addItemWithTitle(String(u"Paste"), "paste:", String(u"v"));
    std::shared_ptr<platform::MenuItem> fonts =
        editMenu->addItemWithTitle(String(u"Fonts"), "orderFrontFontPanel:", String());
    std::shared_ptr<platform::MenuItem> other =
        editMenu->addItemWithTitle(String(u"Hide"), "hideOthers:", String());
    platform::setMainMenu(main);
    std::shared_ptr<platform::Menu> context = platform::Menu::create(String(u"Context"));
    std::shared_ptr<platform::MenuItem> outside =
        context->addItemWithTitle(String(u"Erase"), "erase:", String());

    // Chosen as the user chooses: the menu posts its notice, then sends the action.
    auto choose = [](const std::shared_ptr<platform::MenuItem>& item)
    {
        platform::Menu* menu = item->menu();
        menu->performActionForItemAtIndex(menu->indexOfItem(item.get()));
    };
    const String start(u"Door");
    editor.startEditing(&start, {10.0, 10.0}, font, 0, 0, true, &delegate);
    // The edit has to survive all four in a row, so the checks come after the loop.
    for (const auto& item : {copy, paste, fonts, outside})
        choose(item);
    EXPECT_EQ(delegate.ended, 0);
    EXPECT_TRUE(editor.window()->isVisible());
    // Stands for the commands that are not exempt: the text is accepted before the command is
    // carried out.
    choose(other);
    EXPECT_EQ(delegate.ended, 1);
    EXPECT_EQ(delegate.text, String(u"Door"));
    // Ended, the editor no longer listens.
    editor.startEditing(&start, {10.0, 10.0}, font, 0, 0, true, nullptr);
    editor.cancelEditing();
    choose(other);
    EXPECT_EQ(delegate.ended, 1);
}

// The window sits around the base point by the anchor code, half a line down for 9 and 10, and never
// below the screens' bottom.
TEST_F(TextEditorTest, TheAnchorCodePlacesTheWindowAroundTheBasePoint)
{
    // Prepared once just to have the font set in the text view, whose line height the expected
    // origins need.
    ASSERT_TRUE(editor.prepareToEdit(nullptr, {100.0, 200.0}, font, 0, 0, false));
    // Half a line without its fraction: a line height of 17 would give 8.5 and so 8.
    const double t = std::trunc(static_cast<float>(editor.textView()->defaultLineHeight()) / 2.0f);
    ASSERT_GT(t, 0.0);
    const double w = 40.0, h = 20.0;
    // The y axis points up and a frame's origin is its lower-left corner. Codes 0 to 8 go in
    // threes, with the base point at the left, centre and right (x 100, 80, 60); the groups have
    // it at the bottom, middle and top (y 200, 190, 180). For 9 and 10 the top edge lies t above
    // the base point: with t at 8, y is 188.
    const platform::Point origins[11] = {
        {100, 200},         {100 - w / 2, 200},     {100 - w, 200},
        {100, 200 - h / 2}, {100 - w / 2, 190},     {100 - w, 190},
        {100, 180},         {100 - w / 2, 180},     {100 - w, 180},
        {100, 200 - h + t}, {100 - w, 200 - h + t},
    };
    for (int code = 0; code <= 10; ++code)
    {
        SCOPED_TRACE(code);
        ASSERT_TRUE(editor.prepareToEdit(nullptr, {100.0, 200.0}, font, code, 0, false));
        const platform::Rect frame = editor.computeFrameForSize({w, h});
        EXPECT_EQ(frame.x, origins[code].x);
        EXPECT_EQ(frame.y, origins[code].y);
        EXPECT_EQ(frame.width, w);
        EXPECT_EQ(frame.height, h);
    }
    // Code 8 hangs the window below the base point: 5 - 20 would be -15, which is raised to 0.
    ASSERT_TRUE(editor.prepareToEdit(nullptr, {100.0, 5.0}, font, 8, 0, false));
    EXPECT_EQ(editor.computeFrameForSize({w, h}).y, 0.0);
}

// The window grows with the text: its width is the widest line plus one, its height the lines';
// empty, it is a square of the point size.
TEST_F(TextEditorTest, TheWindowFitsTheText)
{
    const String start(u"Door");
    editor.startEditing(&start, {100.0, 100.0}, font, 0, 0, true, &delegate);
    const double line = editor.textView()->defaultLineHeight();
    const double narrow = editor.window()->frame().width;
    EXPECT_EQ(editor.window()->frame().height, line);
    EXPECT_EQ(editor.textView()->frame().width, narrow);
    // The right arrow drops the selection and leaves the caret at the end, so the s makes "Doors";
    // without it the s would replace "Door".
    SendKey(*editor.window(), {u'\uF703'});
    for (const Key& key : Keys(u"s\rand windows"))
        SendKey(*editor.window(), key);
    EXPECT_GT(editor.window()->frame().width, narrow);
    EXPECT_EQ(editor.window()->frame().height, 2 * line);
    EXPECT_EQ(editor.textView()->frame().height, 2 * line);
    platform::sendAction("selectAll:", nullptr, nullptr);
    // Deleting the selected whole leaves no line to measure, so both sides fall back to 14, the
    // point size of the fixture's font.
    SendKey(*editor.window(), {u'\x7f'});
    EXPECT_EQ(editor.window()->frame().width, 14.0);
    EXPECT_EQ(editor.window()->frame().height, 14.0);
}

// The application's responder hears which editor is active while a modeless edit runs.
TEST_F(TextEditorTest, TheApplicationHearsWhichEditorIsActive)
{
    class Application : public platform::Responder
    {
    public:
        const platform::ActionTable* actionTable() const override
        {
            // One table serves the whole class, so the handler captures nothing and gets the
            // object as its first argument; the second carries the editor, or null when editing is
            // over.
            static const platform::ActionTable table = {
                {"setTextEditor:from:", [](platform::Responder& r, void* editor)
                 { static_cast<Application&>(r).heard.push_back(static_cast<TextEditor*>(editor)); }}};
            return &table;
        }
        std::vector<TextEditor*> heard;
    } application;
    platform::Responder* before = platform::applicationResponder();
    platform::setApplicationResponder(&application);
    const String start(u"Door");
    editor.startEditing(&start, {10.0, 10.0}, font, 0, 0, false, &delegate);
    editor.endEditing();
    // Put back before the check and before the local application object goes out of scope, so no
    // pointer to it remains registered.
    platform::setApplicationResponder(before);
    EXPECT_EQ(application.heard, (std::vector<TextEditor*>{&editor, nullptr}));
}

// The text without its trailing line feeds; line feeds only are an empty text.
TEST_F(TextEditorTest, TheTextDropsTrailingLineFeeds)
{
    for (const auto& [shown, text] : std::vector<std::pair<const char16_t*, const char16_t*>>{
             {u"a\n\n", u"a"}, {u"\n\n", u""}, {u"a\nb", u"a\nb"}, {u"", u""}})
    {
        // Set directly in the text view with no edit running, so string() alone is tested: it
        // strips at the end and keeps a line feed between letters.
        editor.textView()->setString(String(shown));
        EXPECT_EQ(editor.string(), String(text));
    }
}
