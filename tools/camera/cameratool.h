// CCameraTool: the base of the tools that only move the camera of a view. It turns mouse drags into
// camera operations (orbit upright or as a trackball, pan, turn about the eye, walk, zoom, field of
// view), decides from the buttons and modifier keys which operation a drag performs and keeps the
// cursor in step with that choice, brackets every drag as one camera change of the view's history,
// and re-centres the view on a double-click. Camera changes are view state, never model edits.
#pragma once

#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "view/tool.h"

class CSketchView;

// Camera modes: the operation a drag performs.
enum ECameraMode : int
{
    kCameraOrbit = 0,
    kCameraPan = 1,
    kCameraTurn = 2,
    kCameraWalk = 3,
    kCameraZoom = 4,
    kCameraFieldOfView = 5,
    kCameraZoomWindow = 6
};

// The up vector that keeps a camera upright: perpendicular to the view direction and in the
// vertical plane through it, on the side of the reference; looking straight up or down the
// reference decides the side.
tavrel::geometry::CUnitVector3d ComputeUprightUp(const tavrel::geometry::CPoint3d& eye,
                                                 const tavrel::geometry::CPoint3d& target,
                                                 const tavrel::geometry::CVector3d& reference);

// Whether the active view shows a 2D camera; with bRequireDebugMenu, only while the debug menu shows.
bool IsViewCamera2d(bool bRequireDebugMenu);

class CCameraTool : public CTool
{
public:
    CCameraTool();
    explicit CCameraTool(int mode);
    ~CCameraTool() override;

    // ---- operations camera tools add
    virtual void ShowStatusText();
    virtual UINT GetStatusTextId() { return 0; }
    // After every camera step, and when an animation starts or stops on a view.
    virtual void OnCameraChanged(ISketchView* pView) {}
    // The kind the view history gets when a drag ends.
    virtual int GetCameraChangeKind() { return 0; }

    // ---- overrides
    void OnNotify(const char* name, void* data) override;
    void OnLButtonDown(UINT flags, int x, int y, ISketchView* pView) override;
    void OnLButtonUp(UINT flags, int x, int y, ISketchView* pView) override;
    void OnLButtonDblClk(UINT flags, int x, int y, ISketchView* pView) override;
    void OnMButtonDown(UINT flags, int x, int y, ISketchView* pView) override;
    void OnMButtonUp(UINT flags, int x, int y, ISketchView* pView) override;
    void OnMButtonDblClk(UINT flags, int x, int y, ISketchView* pView) override;
    void OnMouseMove(UINT flags, int x, int y, ISketchView* pView) override;
    // Leaving the view does not touch feedback.
    void OnMouseLeave(ISketchView* pView) override {}
    bool OnKeyDown(UINT key, UINT repeatCount, UINT flags, ISketchView* pView) override;
    bool OnKeyUp(UINT key, UINT repeatCount, UINT flags, ISketchView* pView) override;
    bool ShouldPopOnCancel() override { return false; }
    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override;
    void OnResume() override;
    int GetRequiredLOD() override;
    // A camera tool may be pushed while an undoable operation is open.
    bool CanBeSuspended() override { return false; }
    // Another camera tool replaces this one instead of stacking on it.
    bool IsSameToolFamily(CTool* pOther) override;
    // The camera tools' menu, unless the user turned it off.
    bool OnContextMenu(UINT flags, int x, int y, ISketchView* pView) override;

    // ---- the drag machinery
    static UINT GetModeCursor(int mode, UINT flags);
    int ChooseMode(UINT flags);
    void BeginDrag(UINT flags, int x, int y, ISketchView* pView);
    void EndDrag(UINT flags, int x, int y, ISketchView* pView);
    void CenterOnPoint(int x, int y, ISketchView* pView);

    // ---- camera operations of one drag step; each answers whether the camera changed
    void BeginOrbit(int x, int y, ISketchView* pView);
    bool OrbitUpright(int x, int y, ISketchView* pView);
    bool OrbitTrackball(int x, int y, ISketchView* pView);
    void BeginPan(int x, int y, ISketchView* pView);
    bool Pan(int x0, int y0, int x1, int y1, ISketchView* pView);
    bool Turn(int x, int y, ISketchView* pView);
    bool DragWalk(UINT flags, int x, int y, ISketchView* pView);
    bool DragFieldOfView(int x, int y, ISketchView* pView);
    bool SetFieldOfViewKeepingSize(double fov, ISketchView* pView);

    int GetMode() const { return m_mode; }
    int GetFixedMode() const { return m_fixedMode; }
    bool IsDragging() const { return m_bDragging; }
    const tavrel::geometry::CPoint3d& GetOrbitCenter() const { return m_orbitCenter; }
    double GetOrbitRadius() const { return m_orbitRadius; }
    const tavrel::geometry::CPoint3d& GetPanPoint() const { return m_panPoint; }

protected:
    // The event's view as the real view; null for another kind of view.
    static CSketchView* AsSketchView(ISketchView* pView);
    void ObserveAnimation(bool bObserve);
    // The cursor of the mode chosen with or without Shift, as the modifier keys show it.
    void ShowModeCursor(bool bShift);
    tavrel::geometry::CPoint3d ProjectToOrbitSphere(int x, int y, ISketchView* pView);

    POINT m_downPoint;
    POINT m_lastPoint;
    bool m_bDragging;
    bool m_bAllowChordPan;
    double m_orbitRadius;
    tavrel::geometry::CPoint3d m_orbitCenter;
    tavrel::geometry::CPoint3d m_panPoint;
    int m_fixedMode;
    int m_mode;
    bool m_bSwapOrbitAndDolly;
    bool m_bObservingAnimation;
    bool m_bTurnInsteadOfOrbit;
};
