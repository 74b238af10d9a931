/*
 * Builds the menu titles from string resources on each call, so a title follows the undo stacks
 * without any cached state.
 */
#include "app/documents/undomenutitles.h"

#include "foundation/strres.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"

namespace
{

constexpr UINT kUndoWordId = 20037;
constexpr UINT kRedoWordId = 20038;

// A null manager gives the word alone. With a manager the space is added even for a null
// operation, so an empty stack gives "Undo " with a trailing space.
CString MenuTitle(UINT wordId, const CUndoManager* pManager, const CUndoOperation* pOperation)
{
    CString title(LoadNSString(wordId));
    if (pManager != nullptr)
    {
        title += u" ";
        title += GetUndoOperationName(pOperation);
    }
    return title;
}

} // namespace

CString GetUndoOperationName(const CUndoOperation* pOperation)
{
    // An operation keeps only the string resource of its name.
    return pOperation != nullptr ? CString(LoadNSString(pOperation->GetNameId())) : CString();
}

CString GetUndoMenuTitle(const CUndoManager* pManager)
{
    return MenuTitle(kUndoWordId, pManager, pManager != nullptr ? pManager->GetUndoOperation() : nullptr);
}

CString GetRedoMenuTitle(const CUndoManager* pManager)
{
    return MenuTitle(kRedoWordId, pManager, pManager != nullptr ? pManager->GetRedoOperation() : nullptr);
}
