// The view's delegate: it listens to the model and the application for the view (an undo or a change
// of the display settings restarts the level-of-detail adaptation, a selection change or a new model
// transaction closes the current camera-history step) and keeps the camera history that undo-view and
// redo-view step through. Each record holds the state from before a change, stamped with the time the
// change ended; a burst of changes of one non-zero kind less than 2 s apart merges into one record.
#pragma once

#include <deque>

#include "foundation/notificationcenter.h"
#include "model/entity/dbtalker.h"
#include "model/entity/selectionset.h"
#include "model/scenes/camera.h"

class CBackgroundImage;
class CSketchView;

// One recorded view state.
class CViewInfo
{
public:
    // Cleared: kind 0, time 0, the default camera, no photo.
    CViewInfo();
    // The view's current camera and matched photo, the kind and the time now.
    CViewInfo(CSketchView* pView, int kind);

    void Clear();

    int m_kind;
    // Seconds of wall time on the platform clock.
    double m_time;
    CCamera m_camera;
    // The model's matched photo when recorded; not owned.
    CBackgroundImage* m_pPhoto;
};

class CViewHistory
{
public:
    static constexpr int kCapacity = 5;

    CViewHistory();

    void Reset();
    // Drops the redo part, appends, keeps the newest five; the cursor moves to the newest.
    void Push(const CViewInfo& record);
    // Exchanges the record at index with the view's present state.
    void Restore(CSketchView* pView, int index);
    bool CanStep() const { return !m_records.empty(); }
    // The newest record's kind; 0 keeps the next change from merging into it.
    void SetLastKind(int kind);
    void ForgetBackgroundImage(const CBackgroundImage* pPhoto);

    int GetCursor() const { return m_cursor; }
    int GetCount() const { return static_cast<int>(m_records.size()); }
    CViewInfo* GetNewest() { return m_records.empty() ? nullptr : &m_records.back(); }
    const CViewInfo& GetRecord(int index) const { return m_records[static_cast<size_t>(index)]; }

    void UndoView(CSketchView* pView);
    void RedoView(CSketchView* pView);

private:
    int m_capacity;
    int m_cursor;
    std::deque<CViewInfo> m_records;
};

class CSketchViewDelegate : public IObserver, public ISSListener, public CDBListener
{
public:
    explicit CSketchViewDelegate(CSketchView* pView);
    ~CSketchViewDelegate() override;
    CSketchViewDelegate(const CSketchViewDelegate&) = delete;
    CSketchViewDelegate& operator=(const CSketchViewDelegate&) = delete;

    // Listens to the view's model (when it has one) and to the application's notifications.
    void AttachToModel();
    void DetachFromModel();

    void OnNotify(const char* name, void* data) override;
    void OnSelectionChanged(CSelectionSet* pSet, int code, CEntity* pEntity) override;
    void OnTransactionBegin(int kind, UINT nIDName) override;

    void BeginCameraChange();
    void EndCameraChange(int kind);
    void ResetCameraHistory();
    void UndoView();
    void RedoView();
    void ForgetBackgroundImage(const CBackgroundImage* pPhoto);

    // Read and cleared by the frame.
    bool NeedsLevelOfDetailReset() const { return m_bResetLevelOfDetail; }
    void ClearLevelOfDetailReset() { m_bResetLevelOfDetail = false; }
    bool IsCameraChangeOpen() const { return m_bPending; }
    const CViewHistory& GetHistory() const { return m_history; }

private:
    CSketchView* m_pView;
    CViewHistory m_history;
    CViewInfo m_pending;
    bool m_bPending;
    bool m_bResetLevelOfDetail;
    // The model the listeners were added to, so that they leave the same one.
    CKorvantaModel* m_pAttachedModel;
};
