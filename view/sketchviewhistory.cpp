// The view's camera history (kept by its delegate) and the move to a camera that the history and the
// scene transitions use.
#include "model/draw/cameratransition.h"
#include "view/sketchview.h"
#include "view/viewinfo.h"

namespace
{

// A move this short is no animation: the camera is simply set.
constexpr double kImmediateMove = 0.1;

} // namespace

void CSketchView::BeginCameraChange()
{
    m_pDelegate->BeginCameraChange();
}

void CSketchView::EndCameraChange(int kind)
{
    m_pDelegate->EndCameraChange(kind);
}

void CSketchView::ResetCameraHistory()
{
    m_pDelegate->ResetCameraHistory();
}

void CSketchView::UndoView()
{
    m_pDelegate->UndoView();
}

void CSketchView::RedoView()
{
    m_pDelegate->RedoView();
}

void CSketchView::AnimateToCamera(const CCamera& camera, double seconds)
{
    if (seconds <= kImmediateMove)
    {
        // The caller asks for the redraw.
        m_viewDefinition.SetCamera(camera);
        return;
    }
    auto* pTransition = new CCameraTransition(m_viewDefinition.GetCamera(), camera, seconds);
    SetAnimation(pTransition);
    pTransition->NextFrame(this);
}
