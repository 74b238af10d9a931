/*
 * Checks the tool base class CTool and the edit string behind typed input through return values,
 * the shell state and the calls a recording view writes down. The ToolTest fixture resets the
 * shell state before a test and lends the view an edit string; the test then points a local tool
 * at that view. The label and dimension tests go further: they make a model active, open an edit
 * and send key events to the window of the shared text editor, then look at the entity's text and
 * the size of the undo stack.
 */
#include "view/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimensionlinear.h"
#include "model/text/text.h"
#include "model/undo/undomanager.h"
#include "platform/views/event.h"
#include "platform/views/window.h"
#include "tests/support/recordingview_helpers.h"
#include "view/document/shellservices.h"
#include "view/texteditor.h"
#include "view/textprovider.h"
#include "view/toolmanager.h"

namespace
{

// The edit string is declared before the view, so it is destroyed after it and the pointer placed
// in the view's answers stays valid as long as the view does.
class ToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The shell state is shared between tests, so panes, cursor and box state from an earlier
        // one must go first.
        GetShellState().Reset();
        view.answers.pEditString = &editString;
    }

    CEditString editString;
    kvtest::RecordingView view;
};

} // namespace

TEST(EditStringTest, KeysMoveTheCaretAndDeleteAsTheTableSays)
{
    // One key and the state expected after it. All rows act on the same edit string, so a row
    // starts from the text and caret the previous one left, and inserting a row shifts the meaning
    // of those below.
    struct Step
    {
        bool bChar;
        UINT code;
        // The expected return value, which tells whether the text changed. A mere caret move gives
        // false: the left arrow takes the caret from 1 to 0 and leaves "1" alone.
        bool changed;
        const char16_t* text;
        int caret;
    };
    // With "1" and the caret at 0, Backspace finds nothing to its left and the tab is refused. The
    // '0' then goes in at the caret, giving "01" with the caret at 1. At the end, position 2,
    // forward delete and the right arrow do nothing; after Home, forward delete takes the '0'
    // away. The last row sends 'x' as a key instead of a character, so nothing is inserted.
    const Step steps[] = {
        {true, u'1', true, u"1", 1},
        {true, u'2', true, u"12", 2},
        {false, kKeyBackspace, true, u"1", 1},
        {false, kKeyLeftArrow, false, u"1", 0},
        {false, kKeyBackspace, false, u"1", 0},
        {true, u'\t', false, u"1", 0},
        {true, u'0', true, u"01", 1},
        {false, kKeyEnd, false, u"01", 2},
        {false, kKeyForwardDelete, false, u"01", 2},
        {false, kKeyRightArrow, false, u"01", 2},
        {false, kKeyHome, false, u"01", 0},
        {false, kKeyForwardDelete, true, u"1", 0},
        {false, 'x', false, u"1", 0},
    };
    CEditString edit;
    for (const Step& step : steps)
    {
        const bool changed = step.bChar ? edit.InsertChar(static_cast<TCHAR>(step.code), 1, 0)
                                        : edit.HandleKey(step.code, 1, 0);
        EXPECT_EQ(changed, step.changed) << step.code;
        EXPECT_EQ(edit.GetText(), CString(step.text)) << step.code;
        EXPECT_EQ(edit.GetPosition(), step.caret) << step.code;
    }
    edit.Clear();
    EXPECT_TRUE(edit.IsEmpty());
    EXPECT_TRUE(edit.IsInsertMode());
}

TEST_F(ToolTest, SuspensionKeepsTheStateOfTheMeasurementsBox)
{
    // One suspended with the box disabled resumes with it disabled, one never suspended disables it.
    struct Case
    {
        bool bEditableAtSuspend;
        bool bSuspend;
        bool bEditableAfterResume;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}})
    {
        // A new tool per row keeps a remembered state from leaking into the next one; the box
        // itself is shared, so its state is set explicitly each time.
        CTool tool;
        tool.SetView(&view);
        SetVCBEditable(c.bEditableAtSuspend);
        if (c.bSuspend)
        {
            tool.OnSuspend();
            // Suspending disables the box whatever its state was, so the value seen after resuming
            // has to come from what the tool remembered.
            EXPECT_FALSE(IsVCBEditable());
        }
        tool.OnResume();
        EXPECT_EQ(IsVCBEditable(), c.bEditableAfterResume);
    }
}

TEST_F(ToolTest, DisablingTheBoxEmptiesItAndFeedbackWithNothingDrawnDoesNothing)
{
    CTool tool;
    tool.SetView(&view);
    tool.SetVCBEnabled(true);
    tool.SetVCBValue(u"12mm");
    EXPECT_EQ(GetShellState().m_panes[2], CString(u"12mm"));
    tool.SetVCBEnabled(false);
    EXPECT_TRUE(GetShellState().m_panes[2].IsEmpty());

    // Compared with an earlier count instead of zero, because the calls above may have invalidated
    // the view too.
    const int before = view.Count("Invalidate");
    tool.EraseFeedback();
    EXPECT_EQ(view.Count("Invalidate"), before);
    EXPECT_FALSE(tool.IsFeedbackDrawn());
    EXPECT_TRUE(tool.GetExtents().IsEmpty());
}

TEST_F(ToolTest, TipsTakeTheirKindsAndAnEmptyTextHides)
{
    CTool tool;
    tool.SetView(&view);
    tool.ShowHint(CString(u"hint"));
    tool.ShowToolTip(CString(u"error"));
    // The flag changes the kind the view receives: 2 here against 0 for the plain tip above. A
    // hint goes out as 3, and the positioned tip with a false flag as 1.
    tool.ShowToolTip(CString(u"late"), true);
    tool.ShowToolTipAt(3, 4, CString(u"here"), false);
    tool.ShowHint(CString());
    tool.ShowToolTip(0u);
    const auto shown = view.log.CallsOf("ShowToolTip");
    const auto shownAt = view.log.CallsOf("ShowToolTipAt");
    const auto hidden = view.log.CallsOf("HideToolTip");
    // The sizes are asserted, not just expected, because the indexing below would run past the end
    // of a shorter list.
    ASSERT_EQ(shown.size(), 3u);
    ASSERT_EQ(shownAt.size(), 1u);
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_EQ(shown[0].args, "\"hint\", 3");
    EXPECT_EQ(shown[1].args, "\"error\", 0");
    EXPECT_EQ(shown[2].args, "\"late\", 2");
    EXPECT_EQ(shownAt[0].args, "(3, 4), \"here\", 1");
    EXPECT_EQ(hidden[0].args, "3");
    EXPECT_EQ(hidden[1].args, "0");
}

// The user types into the shared in-place editor through its window, as the keys arrive.
void PressKey(char16_t key)
{
    platform::Window* pWindow = TextEditor::sharedTextEditor()->window();
    // Parentheses are needed here: with braces, the 1 and the key would become two characters of
    // the string.
    const platform::String characters(std::u16string(1, key));
    pWindow->sendEvent(platform::Event::keyEvent(platform::Event::Type::KeyDown, {}, 0, 0.0, pWindow,
                                                 characters, characters, false, 0));
    // The release matters as much as the press, since Escape takes effect when the key comes up.
    pWindow->sendEvent(platform::Event::keyEvent(platform::Event::Type::KeyUp, {}, 0, 0.0, pWindow,
                                                 characters, characters, false, 0));
}

void TypeKeys(std::u16string_view keys)
{
    for (char16_t key : keys)
        PressKey(key);
}

TEST_F(ToolTest, EndingAnEditOfAnEmptyLabelWithNothingWritesNothing)
{
    auto* pModel = new CKorvantaModel();
    CKorvantaModel::SetActiveModel(pModel);
    view.answers.pModel = pModel;
    CTool tool;
    tool.SetView(&view);
    CUndoManager* pUndo = pModel->GetUndoManager();
    pUndo->StartOperation(20001);
    auto* pText = new CText;
    pUndo->CommitOperation(0);
    // Counted after the commit, so that whatever creating the label put on the stack is not
    // mistaken for the result of an edit.
    const int operations = pUndo->GetUndoStackSize();
    TextEditor* pEditor = TextEditor::sharedTextEditor();

    // An empty label opens as "Text", all of it selected: Delete empties it, an empty line ends it.
    tool.EditText(pText, &view, 0);
    ASSERT_TRUE(tool.IsEditingText());
    ASSERT_NE(pEditor->delegate(), nullptr);
    EXPECT_TRUE(pEditor->window()->isVisible());
    EXPECT_EQ(pEditor->window()->level(), platform::kStatusWindowLevel);
    EXPECT_EQ(pEditor->string(), platform::String(u"Text"));
    // The range is a start and a length: from 0, the four letters of "Text".
    EXPECT_EQ(pEditor->textView()->selectedRange(), (platform::TextRange{0, 4}));
    TypeKeys(u"\x7f\r\r");
    EXPECT_FALSE(tool.IsEditingText());
    EXPECT_FALSE(pEditor->window()->isVisible());
    EXPECT_TRUE(pText->GetText().IsEmpty());

    // Texts take several lines: one Return starts a line, a second one ends the edit.
    tool.EditText(pText, &view, 0);
    TypeKeys(u"Door\r");
    EXPECT_TRUE(tool.IsEditingText());
    TypeKeys(u"Left\r\r");
    EXPECT_FALSE(tool.IsEditingText());
    // The Return between the words is stored as a single line feed, and the two that ended the
    // edit leave no trailing line.
    EXPECT_EQ(pText->GetText(), CString(u"Door\nLeft"));

    // Escape cancels as it comes up; nothing is written.
    tool.EditText(pText, &view, 0);
    TypeKeys(u"Window\x1b");
    EXPECT_FALSE(tool.IsEditingText());
    EXPECT_EQ(pText->GetText(), CString(u"Door\nLeft"));
    // Only the one label that changed made an undoable operation, named for texts.
    EXPECT_EQ(pUndo->GetUndoStackSize(), operations + 1);
    EXPECT_EQ(pUndo->GetUndoNameId(), 20095u);
    // The label was never added to the model's entities, so the test deletes it itself, while the
    // model still exists.
    delete pText;
    // Cleared before the release, so that the active model does not point at one this test has
    // given up.
    CKorvantaModel::SetActiveModel(nullptr);
    pModel->Release();
}

// Dimensions are edited on one line: Return ends the edit, and a changed text is one step named for
// dimensions.
TEST_F(ToolTest, ADimensionIsEditedOnOneLine)
{
    auto* pModel = new CKorvantaModel();
    CKorvantaModel::SetActiveModel(pModel);
    view.answers.pModel = pModel;
    CTool tool;
    tool.SetView(&view);
    CDimensionLinear* pDimension = nullptr;
    {
        // The guard lasts until the closing brace: adding the dimension is kept off the undo
        // stack, and recording is back on before the edit, which must add one step.
        CUndoSuspend suspend(true);
        pDimension = static_cast<CDimensionLinear*>(pModel->GetRootComponent()->AddEntity(
            new CDimensionLinear(CPointRef(tavrel::geometry::CPoint3d(0, 0, 0)),
                                 CPointRef(tavrel::geometry::CPoint3d(10, 0, 0)))));
    }
    CUndoManager* pUndo = pModel->GetUndoManager();
    const int operations = pUndo->GetUndoStackSize();
    tool.EditDimensionText(pDimension, &view, 0);
    ASSERT_TRUE(tool.IsEditingText());
    EXPECT_FALSE(TextEditor::sharedTextEditor()->wantsEnterKey());
    TypeKeys(u"Span\r");
    EXPECT_FALSE(tool.IsEditingText());
    EXPECT_EQ(pDimension->GetText(), CString(u"Span"));
    EXPECT_EQ(pUndo->GetUndoStackSize(), operations + 1);
    EXPECT_EQ(pUndo->GetUndoNameId(), 21439u);
    CKorvantaModel::SetActiveModel(nullptr);
    pModel->Release();
}

TEST_F(ToolTest, TheIdTextAndTheCursorOfTheTool)
{
    CTool tool;
    tool.SetId(10508);
    EXPECT_EQ(tool.GetIdText(), CString(u"10508"));
    // Before a cursor has been set there is nothing to show and the answer is false; SetCursor
    // below then succeeds and its id is kept.
    EXPECT_FALSE(tool.UpdateCursor());
    EXPECT_TRUE(tool.SetCursor(419));
    EXPECT_EQ(tool.GetShownCursorId(), 419u);
    EXPECT_NE(GetShellState().m_pViewCursor, nullptr);
}
