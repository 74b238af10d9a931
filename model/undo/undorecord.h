// CUndoRecord: the saved state of one changed entity within an undo operation.
#pragma once

class CEntity;

class CUndoRecord
{
public:
    CUndoRecord(CEntity* pEntity, bool bSnapshot);
    virtual ~CUndoRecord();
    CUndoRecord(const CUndoRecord&) = delete;
    CUndoRecord& operator=(const CUndoRecord&) = delete;

    void TakeSnapshot();
    // Both exchange the live entity's state with the snapshot, so either restores the other.
    void Undo();
    void Redo();

    CEntity* GetEntity() const { return m_pEntity; }
    CEntity* GetSnapshot() const { return m_pSnapshot; }

private:
    CEntity* m_pEntity;
    CEntity* m_pSnapshot;
};
