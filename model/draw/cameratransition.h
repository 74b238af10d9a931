// CCameraTransition: the view animation that flies the view's camera along a camera path over a
// duration.
#pragma once

#include "model/scenes/camera.h"
#include "viewapi/ianimation.h"

class CCameraPath;

// Flies the view's camera from one camera to another over a duration, in whole frames paced to at
// most 16 a second.
class CCameraTransition : public IAnimation
{
public:
    CCameraTransition(const CCamera& from, const CCamera& to, double duration);
    ~CCameraTransition() override;
    CCameraTransition(const CCameraTransition&) = delete;
    CCameraTransition& operator=(const CCameraTransition&) = delete;

    bool NextFrame(IModelView* pView) override;
    // The next frame ends the animation.
    void Finish() override;
    void Pause(bool bPause) override;
    void Release() override;

    int GetFrameCount() const { return m_nFrames; }
    int GetFrame() const { return m_nFrame; }

private:
    CCamera m_from;
    CCamera m_to;
    double m_duration;
    int m_nFrames;
    int m_nFrame;
    CCameraPath* m_pPath;
};
