/*
 * Checks the menu titles built from an undo manager's two stacks, by taking one operation through
 * start, commit and undo. The operation moves from the undo title to the redo title.
 */
#include "app/documents/undomenutitles.h"

#include <gtest/gtest.h>

#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "tests/support/document_helpers.h"

namespace
{

class UndoMenuTitlesTest : public kvtest::DocumentTest
{
};

} // namespace

TEST_F(UndoMenuTitlesTest, TitlesNameTheOperationOnTopOfEachStack)
{
    // Without a manager the bare word comes back, with no trailing space.
    EXPECT_EQ(GetUndoMenuTitle(nullptr).ToUTF8(), "Undo");
    EXPECT_EQ(GetRedoMenuTitle(nullptr).ToUTF8(), "Redo");
    EXPECT_EQ(GetUndoOperationName(nullptr).ToUTF8(), "");

    CKorvantaModel model;
    CUndoManager* pUndo = model.GetUndoManager();
    ASSERT_NE(pUndo, nullptr);
    // An empty stack still gets the space after the word.
    EXPECT_EQ(GetUndoMenuTitle(pUndo).ToUTF8(), "Undo ");
    EXPECT_EQ(GetRedoMenuTitle(pUndo).ToUTF8(), "Redo ");

    // Nothing changes between start and commit, so this operation is empty, yet it must stay on
    // the stack to be named.
    pUndo->StartOperation(20150);
    pUndo->CommitOperation(kUndoKeepEmpty | 3);
    ASSERT_NE(pUndo->GetUndoOperation(), nullptr);
    EXPECT_EQ(GetUndoOperationName(pUndo->GetUndoOperation()).ToUTF8(), "Change Layer");
    EXPECT_EQ(GetUndoMenuTitle(pUndo).ToUTF8(), "Undo Change Layer");
    EXPECT_EQ(GetRedoMenuTitle(pUndo).ToUTF8(), "Redo ");

    pUndo->Undo();
    EXPECT_EQ(GetUndoMenuTitle(pUndo).ToUTF8(), "Undo ");
    EXPECT_EQ(GetRedoMenuTitle(pUndo).ToUTF8(), "Redo Change Layer");
}
