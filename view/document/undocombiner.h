// Folds a series of edits of one model (a settings panel's slider, say) into one undo step: each
// Begin/End pair is complete in itself, yet successive pairs reopen the operation this combiner
// committed last, as long as nothing else has reached the undo stack since.
#pragma once

#include "foundation/datatypes.h"

class CKorvantaModel;
class CUndoOperation;

class CUndoCombiner
{
public:
    explicit CUndoCombiner(UINT nIDName);
    // An operation left open stays open.
    ~CUndoCombiner() = default;

    // The operation the edit goes into; null without an active model with an undo manager (the
    // caller then edits nothing). An operation already open is joined.
    CUndoOperation* Begin();
    // Closes what Begin opened, committing with the flags (3 by default); a joined operation stays
    // open for its owner.
    void End();
    void End(UINT flags);
    // The next Begin starts a new operation.
    void Reset() { m_nLastOperationId = 0; }

    UINT m_nIDName;
    CKorvantaModel* m_pModel; // of the last commit; compared, never used
    UINT m_nLastOperationId;  // serial of that commit; 0 when none
    int m_nNest;              // Begins that joined an open operation and have not ended
};
