// CCameraWalkTool: moves the camera through the model like a pedestrian. The arrow keys or a drag
// walk forwards and backwards and turn, Shift slides sideways and up or down, Option runs four times
// faster. While a key or the button is held the tool runs as the view's animation and takes one step
// per frame, at speeds per second of real frame time. Walking level it keeps the eye at its height
// above whatever lies beneath, climbs or descends at most a third of that height per frame and stops
// before obstacles.
#pragma once

#include "tools/camera/cameratools.h"
#include "viewapi/ianimation.h"

class CCameraWalkTool : public CCameraEyeHeightTool, public IAnimation
{
public:
    // Arrow keys held, in m_arrowKeys.
    enum : UINT
    {
        kArrowLeft = 1,
        kArrowRight = 2,
        kArrowUp = 4,
        kArrowDown = 8
    };

    CCameraWalkTool();
    ~CCameraWalkTool() override;

    UINT GetStatusTextId() override { return 10006; }
    int GetCameraChangeKind() override { return 6; }
    void OnLButtonDown(UINT flags, int x, int y, ISketchView* pView) override;
    void OnLButtonUp(UINT flags, int x, int y, ISketchView* pView) override;
    void OnMouseMove(UINT flags, int x, int y, ISketchView* pView) override;
    bool OnKeyDown(UINT key, UINT repeatCount, UINT flags, ISketchView* pView) override;
    bool OnKeyUp(UINT key, UINT repeatCount, UINT flags, ISketchView* pView) override;
    void OnUserText(const CString& text) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override;
    void Draw(ISketchView* pView) override;
    bool OnContextMenu(UINT flags, int x, int y, ISketchView* pView) override;
    void OnCameraChanged(ISketchView* pView) override { UpdateHeightDisplay(); }

    // ---- the animation the view runs while walking
    bool NextFrame(IModelView* pView) override;
    void Finish() override {}
    void Pause(bool bPause) override {}
    // The view let go of the tool; the tool manager still owns it.
    void Release() override { m_bWalking = false; }

    void StartWalking();
    void StopWalking();
    void UpdateHeightDisplay();
    // Per-frame factors: forward, turn and sideways, up and down.
    double GetForwardSpeed();
    double GetTurnSpeed();
    double GetVerticalSpeed();

    bool IsWalking() const { return m_bWalking; }
    double GetEyeHeight() const { return m_eyeHeight; }
    int GetFrameCount() const { return m_frameCount; }

private:
    void TurnStep(ISketchView* pView);
    void ForwardStep(ISketchView* pView);
    void SlideStep(ISketchView* pView);
    // The steps per second the frame time allows.
    double GetRate(ISketchView* pView);
    // The drag factor of an offset u of the viewport: gentle near the press, steep at the edge.
    double DragFactor(double offset, int size) const;
    // The height above what lies straight below the eye, else the eye's height.
    double MeasureEyeHeight(const tavrel::geometry::CPoint3d& eye);
    void FollowGround(const tavrel::geometry::CPoint3d& eye, tavrel::geometry::CVector3d& move, double step);

    int m_frameCount;
    UINT m_walkFlags;
    UINT m_arrowKeys;
    bool m_bFast;
    bool m_bWalking;
    double m_frameStartTime;
    double m_frameInterval;
    bool m_bCrossDrawn;
    double m_eyeHeight;
    double m_lastShownHeight;
    // Where the eye was when its height was last measured: a view changed by anything else (a
    // standard view, a scene) is measured again as it is drawn.
    tavrel::geometry::CPoint3d m_measuredEye;
    bool m_bEyeMeasured = false;
    // The view the walk animation is installed on.
    ISketchView* m_pWalkView;
};
