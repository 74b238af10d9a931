/*
 * Remembers the camera and background photo from before each view change, so that a view can step
 * back and forth through them. BeginCameraChange takes the snapshot; EndCameraChange pushes it,
 * folds it into the newest record or drops it. UndoView and RedoView swap a record with the
 * present view. Selection, transaction and rendering option events set the newest record's kind to
 * 0, which ends a merging series.
 */
#include "view/viewinfo.h"

#include <cstring>

#include "foundation/cexception.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "platform/base/clock.h"
#include "view/sketchview.h"

namespace
{

constexpr const char* kViewInfoSource = "baseapp/viewinfo";
// Changes of one kind closer together than this form one step.
constexpr double kMergeSpan = 2.0;

} // namespace

// ---- CViewInfo

CViewInfo::CViewInfo() : m_kind(0), m_time(0.0), m_camera(), m_pPhoto(nullptr) {}

CViewInfo::CViewInfo(CSketchView* pView, int kind)
    : m_kind(kind), m_time(platform::wallTime()), m_pPhoto(nullptr)
{
    // A view without a model still has a camera; it simply has no photo.
    if (pView == nullptr)
        return;
    m_camera = pView->GetViewDefinition()->GetCamera();
    if (CKorvantaModel* pModel = pView->GetModel())
        m_pPhoto = pModel->GetBackgroundImage();
}

void CViewInfo::Clear()
{
    m_kind = 0;
    m_time = 0.0;
    m_camera = CCamera();
    m_pPhoto = nullptr;
}

// ---- CViewHistory

CViewHistory::CViewHistory() : m_capacity(kCapacity), m_cursor(-1) {}

void CViewHistory::Reset()
{
    m_capacity = kCapacity;
    m_cursor = -1;
    m_records.clear();
}

// A new step discards the records after the cursor: with three records and the cursor at 0,
// records 1 and 2 go and the new one lands at index 1. Beyond the capacity the oldest records fall
// off the front, so the cursor is taken from the final size.
void CViewHistory::Push(const CViewInfo& record)
{
    if (m_cursor + 1 < static_cast<int>(m_records.size()))
        m_records.erase(m_records.begin() + (m_cursor + 1), m_records.end());
    m_records.push_back(record);
    while (static_cast<int>(m_records.size()) > m_capacity)
        m_records.pop_front();
    m_cursor = static_cast<int>(m_records.size()) - 1;
}

void CViewHistory::Restore(CSketchView* pView, int index)
{
    if (pView == nullptr || index < 0 || index >= static_cast<int>(m_records.size()))
        return;
    const CViewInfo saved = m_records[static_cast<size_t>(index)];
    // Must be captured before the photo and camera are replaced below, since it is what the
    // opposite step will bring back.
    const CViewInfo present(pView, 0);
    {
        CUndoSuspend suspend(true);
        if (CKorvantaModel* pModel = pView->GetModel())
            pModel->SetBackgroundImage(saved.m_pPhoto);
        pView->AnimateToCamera(saved.m_camera, 0.0);
        // The model keeps the camera on screen, which its file stores: a step back from two-point
        // perspective must not be saved as two-point.
        pView->StoreCameraInModel();
    }
    // The slot now holds the view just left, so restoring the same index again reverses the step.
    m_records[static_cast<size_t>(index)] = present;
}

void CViewHistory::SetLastKind(int kind)
{
    if (!m_records.empty())
        m_records.back().m_kind = kind;
}

// Records hold bare pointers to photos, so a photo that goes away has to be cleared from them or a
// later Restore would hand it to the model.
void CViewHistory::ForgetBackgroundImage(const CBackgroundImage* pPhoto)
{
    for (CViewInfo& record : m_records)
        if (record.m_pPhoto == pPhoto)
            record.m_pPhoto = nullptr;
}

void CViewHistory::UndoView(CSketchView* pView)
{
    if (m_records.empty())
        return;
    // Restores first and moves afterwards, the mirror of RedoView. With three records and the
    // cursor at 2, undo swaps record 2 and leaves the cursor at 1; redo moves back to 2 and swaps
    // the same record again. Past either end the cursor wraps round.
    Restore(pView, m_cursor);
    m_cursor -= 1;
    if (m_cursor < 0)
        m_cursor = static_cast<int>(m_records.size()) - 1;
}

void CViewHistory::RedoView(CSketchView* pView)
{
    if (m_records.empty())
        return;
    m_cursor += 1;
    if (m_cursor >= static_cast<int>(m_records.size()))
        m_cursor = 0;
    Restore(pView, m_cursor);
}

// ---- CSketchViewDelegate

CSketchViewDelegate::CSketchViewDelegate(CSketchView* pView)
    : m_pView(pView), m_history(), m_pending(), m_bPending(false), m_bResetLevelOfDetail(false),
      m_pAttachedModel(nullptr)
{
}

CSketchViewDelegate::~CSketchViewDelegate()
{
    DetachFromModel();
}

void CSketchViewDelegate::AttachToModel()
{
    // Attaching twice would make every event arrive twice.
    DetachFromModel();
    CKorvantaModel* pModel = m_pView != nullptr ? m_pView->GetModel() : nullptr;
    if (pModel != nullptr)
    {
        if (CUndoManager* pUndo = pModel->GetUndoManager())
            pUndo->AddListener(this);
        pModel->GetSelectionSet().AddListener(this);
        m_pAttachedModel = pModel;
    }
    CNotificationCenter* pCenter = CNotificationCenter::GetInstance();
    pCenter->AddObserver(notification::kRenderingOptionsChange, this);
    pCenter->AddObserver(notification::kUndo, this);
}

void CSketchViewDelegate::DetachFromModel()
{
    // Uses the model remembered at attaching, as the view may show another one by now.
    if (m_pAttachedModel != nullptr)
    {
        if (CUndoManager* pUndo = m_pAttachedModel->GetUndoManager())
            pUndo->RemoveListener(this);
        m_pAttachedModel->GetSelectionSet().RemoveListener(this);
        m_pAttachedModel = nullptr;
    }
    // Runs even without an attached model, because AttachToModel registers with the notification
    // center in that case too.
    CNotificationCenter::GetInstance()->RemoveObserver(static_cast<IObserver*>(this));
}

void CSketchViewDelegate::OnNotify(const char* name, void* data)
{
    if (name == nullptr)
        return;
    if (std::strcmp(name, notification::kRenderingOptionsChange) == 0)
    {
        // The last notification of a bulk copy carries code 0 and changes nothing by itself.
        if (data != nullptr && *static_cast<const int*>(data) != 0)
        {
            m_bResetLevelOfDetail = true;
            m_history.SetLastKind(0);
        }
    }
    else if (std::strcmp(name, notification::kUndo) == 0)
        m_bResetLevelOfDetail = true;
}

void CSketchViewDelegate::OnSelectionChanged(CSelectionSet*, int, CEntity*)
{
    m_history.SetLastKind(0);
}

// An edit between two camera moves keeps them apart: kind 0 on the newest record matches no later
// kind that could merge.
void CSketchViewDelegate::OnTransactionBegin(int, UINT)
{
    m_history.SetLastKind(0);
}

void CSketchViewDelegate::BeginCameraChange()
{
    m_pending = CViewInfo(m_pView, 0);
    m_bPending = true;
}

// Records nothing without a preceding BeginCameraChange, or when camera and photo are both
// unchanged.
void CSketchViewDelegate::EndCameraChange(int kind)
{
    const CViewInfo now(m_pView, kind);
    if (m_bPending && (!m_pending.m_camera.IsEqual(now.m_camera) || m_pending.m_pPhoto != now.m_pPhoto))
    {
        CViewInfo* pLast = m_history.GetNewest();
        m_pending.m_kind = kind;
        bool bMerged = false;
        if (pLast != nullptr && kind != 0 && kind == pLast->m_kind)
        {
            // Measured from the end of the last change to the start of this one. If the last ended
            // at 10.0 and this one starts at 11.5, the span of 1.5 merges them; the record's time
            // then moves to this change's end, so a long series can go on merging.
            const double span = m_pending.m_time - pLast->m_time;
            if (span < 0)
                AfxAssertFailedLine(kViewInfoSource, 340, "span >= 0");
            if (span <= kMergeSpan)
            {
                // The step keeps the camera from before the whole series.
                pLast->m_time = now.m_time;
                bMerged = true;
            }
        }
        if (!bMerged)
        {
            // The snapshot keeps the old camera but takes the time of the change's end, from which
            // the next span is measured.
            m_pending.m_time = now.m_time;
            m_history.Push(m_pending);
        }
    }
    m_pending.Clear();
    m_bPending = false;
}

void CSketchViewDelegate::ResetCameraHistory()
{
    m_history.Reset();
    m_pending.Clear();
    m_bPending = false;
}

void CSketchViewDelegate::UndoView()
{
    m_history.UndoView(m_pView);
}

void CSketchViewDelegate::RedoView()
{
    m_history.RedoView(m_pView);
}

void CSketchViewDelegate::ForgetBackgroundImage(const CBackgroundImage* pPhoto)
{
    m_history.ForgetBackgroundImage(pPhoto);
}
