/*
 * Drives an editable text view the way a user would and checks its text and selection after each
 * step. The first two tests put a stack-allocated view into a window and make it first responder,
 * because key events sent to the window and actions sent without a target reach it that way. They
 * detach the view at the end, before it is destroyed. The last test needs no window and only
 * measures layout.
 */
#include "platform/views/textview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pasteboard/pasteboard.h"
#include "platform/views/event.h"
#include "platform/views/window.h"

namespace
{

using platform::String;

class ChangeCounter : public platform::TextViewDelegate
{
public:
    void textDidChange(platform::TextView&) override { ++changes; }
    int changes = 0;
};

// Sends one key-down through the window, so the first responder must be set beforehand. Arrow and
// delete keys are char16_t codes too, and take the same path as letters.
void Press(platform::Window& window, char16_t key, unsigned flags = 0)
{
    const String characters(std::u16string(1, key));
    window.sendEvent(platform::Event::keyEvent(platform::Event::Type::KeyDown, {}, flags, 0.0, &window,
                                               characters, characters, false, 0));
}

} // namespace

// Keys typed into an editable view: each step's text and insertion point.
TEST(TextViewTest, KeysInsertDeleteAndMoveAsTheTableSays)
{
    platform::Window window({100, 100, 300, 100}, platform::kTitledWindowMask);
    platform::TextView view({0, 0, 300, 100});
    window.contentView()->addSubview(&view);
    view.setEditable(true);
    ChangeCounter counter;
    view.setDelegate(&counter);
    window.makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(window.makeFirstResponder(&view));
    struct Step
    {
        char16_t key;
        const char16_t* text;
        size_t at;
    };
    // The steps build on each other: each starts from the text and insertion point the previous
    // one left. Up from 2 in "a\nb" lands on 0, so the forward delete then removes the "a".
    // Repeated keys at either end check that nothing moves or is deleted there.
    const std::vector<Step> steps = {
        {u'a', u"a", 1},
        {u'b', u"ab", 2},
        {platform::kLeftArrowFunctionKey, u"ab", 1},
        {u'\r', u"a\nb", 2},
        {platform::kUpArrowFunctionKey, u"a\nb", 0},
        {platform::kDeleteFunctionKey, u"\nb", 0},
        {platform::kDownArrowFunctionKey, u"\nb", 1},
        {platform::kRightArrowFunctionKey, u"\nb", 2},
        {platform::kRightArrowFunctionKey, u"\nb", 2},
        {platform::kDeleteCharacter, u"\n", 1},
        {platform::kDeleteCharacter, u"", 0},
        {platform::kDeleteCharacter, u"", 0},
        {u'\x01', u"", 0}, // a control character is no text
    };
    int expectedChanges = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(static_cast<int>(step.key));
        const String before = view.string();
        Press(window, step.key);
        EXPECT_EQ(view.string(), String(step.text));
        EXPECT_EQ(view.selectedRange(), (platform::TextRange{step.at, 0}));
        // Only a real difference in text counts, so moves and deletes without effect must not
        // notify the delegate. This table gives 6.
        if (view.string() != before)
            ++expectedChanges;
    }
    EXPECT_EQ(counter.changes, expectedChanges);
    // A shortcut is no typing.
    Press(window, u'x', platform::kCommandKeyMask);
    // The table left the text empty, so an inserted "x" would show here.
    EXPECT_EQ(view.string(), String());
    view.removeFromSuperview();
}

// Select all, copy and paste through the responder chain; a view that is not editable takes no paste.
TEST(TextViewTest, SelectAllCopyAndPasteGoThroughThePasteboard)
{
    platform::Window window({100, 100, 300, 100}, platform::kTitledWindowMask);
    platform::TextView view({0, 0, 300, 100});
    window.contentView()->addSubview(&view);
    view.setEditable(true);
    window.makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(window.makeFirstResponder(&view));
    view.setString(String(u"one two"));
    EXPECT_EQ(view.selectedRange(), (platform::TextRange{7, 0}));
    ASSERT_TRUE(platform::sendAction("selectAll:", nullptr, nullptr));
    EXPECT_EQ(view.selectedRange(), (platform::TextRange{0, 7}));
    // A range past the end is cut to the text: from 4, only 7 - 4 = 3 characters remain.
    view.setSelectedRange({4, 100});
    EXPECT_EQ(view.selectedRange(), (platform::TextRange{4, 3}));
    ASSERT_TRUE(platform::sendAction("copy:", nullptr, nullptr));
    view.setSelectedRange({0, 3});
    ASSERT_TRUE(platform::sendAction("paste:", nullptr, nullptr));
    // The copied "two" replaces the selected "one", and the insertion point ends up behind it, at
    // 3.
    EXPECT_EQ(view.string(), String(u"two two"));
    EXPECT_EQ(view.selectedRange(), (platform::TextRange{3, 0}));
    view.setEditable(false);
    // With everything selected, an accepted paste would leave just "two", so the unchanged text
    // proves the refusal.
    view.selectAll();
    platform::sendAction("paste:", &view, nullptr);
    EXPECT_EQ(view.string(), String(u"two two"));
    view.removeFromSuperview();
}

// The laid-out size: the widest line and one line height per line, a trailing line feed making one more.
TEST(TextViewTest, TheUsedSizeCountsTheLines)
{
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    platform::TextView view({0, 0, 300, 100});
    view.setFont(platform::FindFont("DejaVu Sans", false, false, 20.0));
    const double line = view.defaultLineHeight();
    EXPECT_GT(line, 20.0);
    // Empty text still takes up one line, with no width.
    EXPECT_EQ(view.usedSize().height, line);
    EXPECT_EQ(view.usedSize().width, 0.0);
    view.setString(String(u"ab\nabcd"));
    const double wide = view.usedSize().width;
    EXPECT_EQ(view.usedSize().height, 2 * line);
    view.setString(String(u"abcd\n"));
    // "abcd" is the widest line in both strings, so the line feed must add height but no width.
    EXPECT_EQ(view.usedSize().width, wide);
    EXPECT_EQ(view.usedSize().height, 2 * line);
}
