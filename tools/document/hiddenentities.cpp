/*
 * Keeps hidden drawing elements as raw pointers in the order they were added and mirrors changes
 * into the open undo operation. The plain container methods change the list without recording, so
 * undo and redo can replay through them without producing new records; the WithUndo methods and
 * the removal callback add the recording.
 */
#include "tools/document/hiddenentities.h"

#include <algorithm>

#include "foundation/cexception.h"
#include "model/entity/drawingelement.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"

namespace
{

// The operation that records list changes: only while recording is on and one is open.
CUndoOperation* RecordingOperation()
{
    // A null result makes callers change the list without a record.
    if (!g_bUndoRecording || g_pActiveUndoManager == nullptr)
        return nullptr;
    return g_pActiveUndoManager->GetCurrentOperation();
}

} // namespace

bool CHiddenEntities::Contains(CEntity* pEntity) const
{
    CDrawingElement* pElement = dynamic_cast<CDrawingElement*>(pEntity);
    return pElement != nullptr &&
           std::find(m_elements.begin(), m_elements.end(), pElement) != m_elements.end();
}

void CHiddenEntities::Add(CEntity* pEntity)
{
    if (CDrawingElement* pElement = dynamic_cast<CDrawingElement*>(pEntity))
        m_elements.push_back(pElement);
}

bool CHiddenEntities::Remove(CEntity* pEntity)
{
    CDrawingElement* pElement = dynamic_cast<CDrawingElement*>(pEntity);
    if (pElement == nullptr)
        return false;
    auto found = std::find(m_elements.begin(), m_elements.end(), pElement);
    if (found == m_elements.end())
        return false;
    m_elements.erase(found);
    return true;
}

CEntity* CHiddenEntities::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
    {
        KV_ASSERT(0);
        return nullptr;
    }
    return m_elements[static_cast<size_t>(index)];
}

IEntityIterator* CHiddenEntities::CreateIterator() const
{
    // The list keeps no hold on the iterator, which in turn points at the list and must not
    // outlive it.
    return new CHiddenEntityIterator(this);
}

void CHiddenEntities::OnEntityRemovedFrom(CEntity* pEntity, IEntityContainer* pContainer)
{
    // A removal reported for this list itself has already been handled and must not be recorded
    // twice.
    if (m_elements.empty() || pContainer == this)
        return;
    // Recorded only if the element was listed, so undo puts back nothing that was not here.
    if (Remove(pEntity))
        if (CUndoOperation* pOperation = RecordingOperation())
            pOperation->RecordRemove(pEntity, this);
}

bool CHiddenEntities::AddWithUndo(CEntity* pEntity)
{
    if (dynamic_cast<CDrawingElement*>(pEntity) == nullptr || Contains(pEntity))
        return false;
    if (CUndoOperation* pOperation = RecordingOperation())
        pOperation->RecordAdd(pEntity, this);
    Add(pEntity);
    return true;
}

bool CHiddenEntities::RemoveWithUndo(CEntity* pEntity)
{
    if (!Remove(pEntity))
        return false;
    if (CUndoOperation* pOperation = RecordingOperation())
        pOperation->RecordRemove(pEntity, this);
    return true;
}

void CHiddenEntities::RemoveAllWithUndo()
{
    // Records are made before the clear, while the list can still be read.
    if (CUndoOperation* pOperation = RecordingOperation())
        for (CDrawingElement* pElement : m_elements)
            pOperation->RecordRemove(pElement, this);
    m_elements.clear();
}

bool CHiddenEntityIterator::Next(CEntity*& out)
{
    if (m_index >= m_pList->m_elements.size())
    {
        out = nullptr;
        return false;
    }
    out = m_pList->m_elements[m_index++];
    return true;
}
