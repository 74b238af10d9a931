/*
 * Moves a view's camera one step along a path per NextFrame call, until the call returns false.
 * The first call fixes the number of frames from the duration and the view's average frame time,
 * and later calls keep it. Release deletes the object, so it has to live on the heap.
 */
#include "model/draw/cameratransition.h"

#include <algorithm>
#include <climits>

#include "model/scenes/camerapath.h"
#include "viewapi/imodelview.h"

namespace
{

// Frames are paced to at most 16 a second.
constexpr double kMinFrameTime = 0.0625;

} // namespace

CCameraTransition::CCameraTransition(const CCamera& from, const CCamera& to, double duration)
    : m_from(from), m_to(to), m_duration(duration), m_nFrames(0), m_nFrame(0),
      m_pPath(CCameraPath::Create(from, to))
{
}

CCameraTransition::~CCameraTransition()
{
    delete m_pPath;
}

bool CCameraTransition::NextFrame(IModelView* pView)
{
    if (pView == nullptr)
        return false;
    if (m_nFrames == 0)
    {
        const double frameTime = std::max(pView->GetAverageFrameTime(), kMinFrameTime);
        // A duration that is no number of frames (or a huge one) still ends.
        const double frames = m_duration / frameTime;
        // A duration of 2 at 0.03 a frame gives 2 / 0.0625 = 32 frames; a duration of 0 gives one,
        // which goes straight to m_to.
        m_nFrames = frames >= 1.0 ? static_cast<int>(std::min(frames, static_cast<double>(INT_MAX / 2))) : 1;
    }
    ++m_nFrame;
    if (m_nFrame > m_nFrames)
        return false;
    if (m_nFrame == m_nFrames)
    {
        pView->AnimateToCamera(m_to, 0.0);
    }
    else
    {
        CCamera camera;
        m_pPath->GetCamera(static_cast<double>(m_nFrame) / m_nFrames, camera);
        pView->AnimateToCamera(camera, 0.0);
    }
    // A last frame of 0.02 asks for a delay of 0.0425; the first frame asks for none.
    const double lastFrame = pView->GetLevelOfDetailTime();
    pView->SetFrameDelay(m_nFrame > 1 && lastFrame < kMinFrameTime ? kMinFrameTime - lastFrame : 0.0);
    return true;
}

void CCameraTransition::Finish()
{
    m_nFrame = m_nFrames;
}

void CCameraTransition::Pause(bool) {}

void CCameraTransition::Release()
{
    delete this;
}
