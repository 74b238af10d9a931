// CPositionCameraTool: places the camera at a model point the user picks with inference. A click puts
// the eye above the picked point (raised by the eye height offset) looking level in the old
// direction; a drag from one point to another puts the eye at the first and aims it at the second.
// The move is animated, and then the turn tool takes over so the user can look around. The eye height
// offset can be typed into the measurements box at any time; it is shared by every such tool.
#pragma once

#include "tools/inference/inputpoint.h"
#include "view/tool.h"

class CPositionCameraTool : public CTool
{
public:
    static constexpr UINT kToolId = 21169;
    // Pixels the pointer may move with the button held before a click becomes a drag.
    static constexpr int kDragThreshold = 6;

    CPositionCameraTool();
    ~CPositionCameraTool() override;

    void OnLButtonDown(UINT flags, int x, int y, ISketchView* pView) override;
    void OnLButtonUp(UINT flags, int x, int y, ISketchView* pView) override;
    void OnMouseMove(UINT flags, int x, int y, ISketchView* pView) override;
    void OnUserText(const CString& text) override;
    void OnReturnKey() override;
    bool ShouldPopOnCancel() override { return true; }
    void OnActivate() override;
    void OnDeactivate() override;
    int GetRequiredLOD() override { return 3; }
    // The tool may be pushed while an undoable operation is open.
    bool CanBeSuspended() override { return false; }
    void Draw(ISketchView* pView) override;
    bool SupportsFastFeedback() override { return true; }
    void AddScreenExtents(ISketchView* pView, CScreenExtents& extents) override;

    // Model units (inches); 66 at start, kept for the whole run.
    static double GetEyeHeightOffset();
    static void SetEyeHeightOffset(double offset);

    // 0 picking the eye point, 1 dragging towards a target point.
    int GetPickState() const { return m_state; }
    const CInputPointPtr& GetEyePoint() const { return m_pEyePoint; }
    const CInputPointPtr& GetTargetPoint() const { return m_pTargetPoint; }

private:
    void SetToolCursor();
    void ShowEyeHeightOffset();
    CInputPointPtr FindPoint(ISketchView* pView, int x, int y, const CInputPointPtr& previous);
    void PositionCamera(ISketchView* pView);

    int m_state;
    int m_downX;
    int m_downY;
    bool m_bAddEyeHeight;
    CInputPointPtr m_pEyePoint;
    CInputPointPtr m_pTargetPoint;
};
