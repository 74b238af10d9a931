/*
 * Holds a cloned copy of an entity and swaps its state with the live one, so undo and redo are the
 * same exchange run alternately.
 */
#include "model/undo/undorecord.h"

#include "foundation/cexception.h"
#include "model/entity/entity.h"

CUndoRecord::CUndoRecord(CEntity* pEntity, bool bSnapshot) : m_pEntity(pEntity), m_pSnapshot(nullptr)
{
    if (bSnapshot)
        TakeSnapshot();
}

CUndoRecord::~CUndoRecord()
{
    delete m_pSnapshot;
}

void CUndoRecord::TakeSnapshot()
{
    // The first snapshot stays; a later one would hold values already changed.
    if (m_pSnapshot != nullptr)
        return;
    KV_ASSERT(m_pEntity);
    if (m_pEntity != nullptr)
        m_pSnapshot = m_pEntity->Clone();
}

void CUndoRecord::Undo()
{
    if (m_pEntity != nullptr && m_pSnapshot != nullptr)
        m_pEntity->Swap(*m_pSnapshot);
}

void CUndoRecord::Redo()
{
    Undo();
}
