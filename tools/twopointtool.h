// CTwoPointTool: the base of the tools that ask the user for two points in the model. The first press
// fixes a first point that inference finds under the cursor; while the second point is sought it
// follows the cursor with live feedback; a second press (or the release of a drag, as the user's
// click style has it) or a typed point completes, and both points go to the derived tool at once.
// Shift locks the current inference, the arrow keys (when a derived tool allows them) lock an axis,
// and a point typed as "[x, y, z]" or "<dx, dy, dz>" is read in the active drawing axes.
#pragma once

#include "foundation/color.h"
#include "geometry/point3d.h"
#include "tools/inference/inputpoint.h"
#include "view/tool.h"

class CInputPointFinder;
class IDistanceSnapper;
class IEntityContainer;
class IPickFilter;

class CTwoPointTool : public CTool
{
public:
    // A press held this long (seconds) starts to count as a drag in the automatic click style ...
    static const double kDragDelay;
    // ... once the pointer is this many pixels away; the radius shrinks to 0 at twice the delay.
    static const double kDragRadius;

    CTwoPointTool();
    ~CTwoPointTool() override;

    // ---- CTool
    void OnLButtonDown(UINT flags, int x, int y, ISketchView* pView) override;
    void OnLButtonUp(UINT flags, int x, int y, ISketchView* pView) override;
    void OnLButtonDblClk(UINT flags, int x, int y, ISketchView* pView) override {}
    void OnMouseMove(UINT flags, int x, int y, ISketchView* pView) override;
    bool OnKeyDown(UINT key, UINT repeatCount, UINT flags, ISketchView* pView) override;
    bool OnKeyUp(UINT key, UINT repeatCount, UINT flags, ISketchView* pView) override;
    void OnUserText(const CString& text) override;
    void SetInferenceDistance(double distance) override;
    double GetInferenceDistance() override;
    void OnCancel(int reason) override;
    void OnEntityEvent(int kind, CEntity* pEntity) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override;
    void OnResume() override;
    void Draw(ISketchView* pView) override;
    bool SupportsFastFeedback() override { return false; }
    int GetState() override { return m_state; }
    tavrel::geometry::CBoundingBox3d GetExtents() override;

    // ---- what derived tools supply
    // True when something was drawn.
    virtual bool DrawToolFeedback(ISketchView* pView) { return false; }
    virtual void OnStateChanged();
    virtual void OnFirstPointMoved(UINT flags, int x, int y, ISketchView* pView, bool bChanged);
    virtual void OnSecondPointMoved(UINT flags, int x, int y, ISketchView* pView, bool bChanged) {}
    virtual void OnFirstPointPicked(UINT flags, int x, int y, ISketchView* pView) {}
    // Both points are there; text is what the user typed, or null for a pick. True keeps the first
    // point and goes on picking second points.
    virtual bool OnPointsPicked(CKorvantaModel* pModel, const CString* pText) { return false; }
    virtual void OnAfterComplete(CInputPointFinder* pFinder) {}
    virtual void UpdateValueText();
    virtual void UpdateInferenceText();
    // String ids; 0 for none.
    virtual int GetValueLabelId() { return 0; }
    virtual CString GetValueText() { return GetDistanceText(); }
    virtual int GetPromptId() { return 0; }
    virtual bool ParseTypedPoint(const CString& text, tavrel::geometry::CPoint3d& point);
    // Typed text that made no second point.
    virtual void OnUnusedText(const CString& text) {}
    // A second point may be picked without moving the mouse (and may equal the first).
    virtual bool AcceptsClickInPlace() { return false; }
    virtual bool DrawInputPoints(ISketchView* pView);
    virtual void UpdatePrompt();
    // Seconds.
    virtual double GetDragDelay() { return kDragDelay; }

    // ---- services
    void PickFirstPoint(UINT flags, int x, int y, ISketchView* pView);
    void PickSecondPoint(UINT flags, int x, int y, ISketchView* pView, bool bAllowChain);
    // "[x,y,z]" (the closing bracket may be left out) is a point in the drawing axes, "<dx,dy,dz>" an
    // offset along them from base; the numbers are lengths separated by the user's list separator.
    bool ParseCoordinateText(const CString& text, const tavrel::geometry::CPoint3d& base,
                             tavrel::geometry::CPoint3d& point);
    // The distance between the two points as a length; empty without both.
    CString GetDistanceText();
    // The segment between the two points, clipped at the camera; colour 0 takes the inference colour of
    // the pair, stipple 0 draws it solid. A dotted extension runs on to GetExtensionPoint's point.
    bool DrawSegment(ISketchView* pView, tavrel::utils::CColor color, unsigned short stipple);
    virtual bool GetExtensionPoint(ISketchView* pView, const tavrel::geometry::CPoint3d& first,
                                   const tavrel::geometry::CPoint3d& second,
                                   tavrel::geometry::CPoint3d& third)
    {
        return false;
    }

    // ---- state a derived tool or a test reads
    const CInputPointPtr& GetFirstPoint() const { return m_firstPoint; }
    const CInputPointPtr& GetSecondPoint() const { return m_secondPoint; }
    const tavrel::geometry::CPoint3d& GetFirstPosition() const { return m_firstPosition; }
    bool IsDragDetected() const { return m_bDragDetected; }
    bool IsInferenceLocked() const { return m_bInferenceLocked; }
    bool IsAxisLocked() const { return m_bAxisLocked; }
    int GetLockedAxis() const { return m_lockedAxis; }
    bool IsCompleting() const { return m_bCompleting; }

protected:
    // The finder of the view (the tool's view when null); null without one.
    CInputPointFinder* GetFinder(ISketchView* pView);
    CInputPointPtr FindFirstPoint(CInputPointFinder* pFinder, int x, int y);
    CInputPointPtr FindSecondPoint(CInputPointFinder* pFinder, int x, int y);
    void ForgetRememberedIfAsked(CInputPointFinder* pFinder);
    void ReleasePoints();
    // False once the tool has left its manager's stack (a derived tool may pop itself while it
    // completes): it then leaves the status panes to the tool that took over.
    bool IsActiveTool();

    POINT m_pressPoint;
    POINT m_previousPoint;
    POINT m_currentPoint;
    POINT m_shiftPoint;
    bool m_bDragDetected;
    POINT m_cursorPoint;
    int m_state;
    bool m_bCompleting;
    CInputPointPtr m_firstPoint;
    tavrel::geometry::CPoint3d m_firstPosition;
    CInputPointPtr m_secondPoint;
    bool m_bWantFace;
    int m_pickMode;
    bool m_bIncludeAxes;
    IPickFilter* m_pFirstFilter;
    IPickFilter* m_pSecondFilter;
    IEntityContainer* m_pFirstContainer;
    IEntityContainer* m_pSecondContainer;
    bool m_bAlwaysRefresh;
    bool m_bForgetRemembered;
    IDistanceSnapper* m_pSecondSnapper;
    bool m_bVCBOnSecondPoint;
    bool m_bInferenceLocked;
    double m_pressTime;
    double m_eventTime;
    bool m_bAxisLocked;
    bool m_bArrowKeysEnabled;
    int m_lockedAxis;

    // The two-point tools' own typed distance, kept apart from the distance every tool shares.
    static double s_typedDistance;
};
