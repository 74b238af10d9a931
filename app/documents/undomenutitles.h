// Titles of the Undo and Redo menu items: the word, then the name of the operation they would undo
// or redo.
#pragma once

#include "foundation/CString.h"

class CUndoManager;
class CUndoOperation;

// The empty text for none.
CString GetUndoOperationName(const CUndoOperation* pOperation);
// "Undo" alone without an undo manager; with one, followed by a space and the name of the operation
// on top of its undo stack (empty when there is none).
CString GetUndoMenuTitle(const CUndoManager* pManager);
CString GetRedoMenuTitle(const CUndoManager* pManager);
