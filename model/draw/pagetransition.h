// CPageTransition: the animation that carries a view from its present state to a scene. The camera
// flies along a camera path, the sun time runs from the present time to the scene's (forward by the
// shorter way round midnight), section planes glide, the display settings blend and the screen images
// cross-fade. Paced by the wall clock so that it ends on time at any frame rate, or stepped at a fixed frame
// rate for an animation export.
#pragma once

#include <vector>

#include "model/options/shadowinfo.h"
#include "model/scenes/camera.h"
#include "model/scenes/sunpositionfinder.h"
#include "viewapi/ianimation.h"

class CCameraPath;
class CRenderingOptionsTransition;
class CSectionPlaneTransition;
class CViewPage;
class CWatermarkTransition;
class ISketchView;

class CPageTransition : public IAnimation
{
public:
    // pPageFrom may be null (no scene being left).
    CPageTransition(IModelView* pViewFrom, CViewPage* pPageFrom, CViewPage* pPageTo, double duration);
    ~CPageTransition() override;
    CPageTransition(const CPageTransition&) = delete;
    CPageTransition& operator=(const CPageTransition&) = delete;

    // One step; false once the end step has run.
    bool NextFrame(IModelView* pView) override;
    // Marks it done, finishes the section fades and lets the cross-faded screen images go.
    void Finish() override;
    // Paused time does not count against the duration.
    void Pause(bool bPause) override;
    void Release() override;

    // How many frames the whole transition takes at the fixed rate or at the view's pace.
    int GetTotalFrames(IModelView* pView) const;
    // Draws the cross-fading screen images of one layer; true while the view should leave its own
    // screen images of that layer out.
    bool DrawWatermarks(ISketchView* pView, bool bBackground);

    // 0 paces by the wall clock; otherwise frames per second of an export.
    void SetFrameRate(double framesPerSecond) { m_frameRate = framesPerSecond; }
    double GetFrameRate() const { return m_frameRate; }
    // In fixed-rate mode: whether each step asks the view for its next frame without delay.
    void SetSetDelay(bool bSet) { m_bSetDelay = bSet; }
    double GetWeight() const { return m_weight; }
    int GetFrame() const { return m_nFrame; }
    bool IsDone() const { return m_bDone; }
    bool AnimatesCamera() const { return m_bCamera; }
    bool AnimatesShadows() const { return m_bShadows; }
    int GetSecondDelta() const { return m_secondDelta; }
    int GetDayDelta() const { return m_dayDelta; }

private:
    void Start();
    void Apply(double weight);
    void End();

    IModelView* m_pView;
    CViewPage* m_pFromPage;
    CViewPage* m_pToPage;
    bool m_bStarted;
    CShadowInfo m_fromShadowInfo;
    CShadowInfo m_toShadowInfo;
    bool m_bCamera;
    bool m_bShadows;
    double m_duration;
    double m_startTime;
    double m_pauseStart;
    double m_pausedTime;
    bool m_bPaused;
    int m_nFrame;
    bool m_bDone;
    double m_weight;
    CCameraPath* m_pPath;
    CCamera m_toCamera;
    CLocalTime m_fromShadowTime;
    int m_secondDelta;
    int m_dayDelta;
    std::vector<CSectionPlaneTransition*> m_sectionTransitions;
    double m_frameRate;
    bool m_bSetDelay;
    CRenderingOptionsTransition* m_pRenderingOptionsTransition;
    CWatermarkTransition* m_pWatermarkTransition;
};
