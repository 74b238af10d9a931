// The camera tools the user picks: orbit, pan (CCameraDollyTool), turn (CCameraPanTool), zoom, field
// of view and zoom window, and the eye-height tool below the turn and walk tools. Each is a camera
// tool with a fixed mode; what they add is their prompt, their cursor, the typed values of the
// measurements box (the field of view in degrees or as a focal length in millimetres, the eye height
// as a length) and the zoom window's rectangle.
#pragma once

#include "tools/camera/cameratool.h"

class CCameraOrbitTool : public CCameraTool
{
public:
    // bTurnInsteadOfOrbit: pushed over the walk tool, an orbit drag turns about the eye.
    explicit CCameraOrbitTool(bool bTurnInsteadOfOrbit = false);
    UINT GetStatusTextId() override { return 10003; }
    int GetCameraChangeKind() override { return 1; }
};

class CCameraDollyTool : public CCameraTool
{
public:
    CCameraDollyTool();
    UINT GetStatusTextId() override { return 10005; }
    int GetCameraChangeKind() override { return 2; }
};

class CCameraZoomWindowTool : public CCameraTool
{
public:
    CCameraZoomWindowTool();
    UINT GetStatusTextId() override { return 10007; }
    void OnLButtonDown(UINT flags, int x, int y, ISketchView* pView) override;
    void OnLButtonUp(UINT flags, int x, int y, ISketchView* pView) override;
    void OnMouseMove(UINT flags, int x, int y, ISketchView* pView) override;
};

class CCameraZoomTool : public CCameraTool
{
public:
    CCameraZoomTool();
    // Keeps the display unit for later zoom tools.
    ~CCameraZoomTool() override;
    UINT GetStatusTextId() override { return 10008; }
    int GetCameraChangeKind() override { return 3; }
    void OnUserText(const CString& text) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnResume() override;
    void OnCameraChanged(ISketchView* pView) override { UpdateFieldOfViewDisplay(pView); }
    // A lens change: the eye stays.
    virtual void SetFieldOfView(double fov, ISketchView* pView);
    void UpdateFieldOfViewDisplay(ISketchView* pView);

    // 0 degrees, 1 millimetres of focal length.
    int GetFovDisplayMode() const { return m_fovDisplayMode; }

protected:
    bool m_bRefreshDisplay;
    int m_fovDisplayMode;
    double m_lastShownFov;
};

class CCameraFOVTool : public CCameraZoomTool
{
public:
    CCameraFOVTool();
    UINT GetStatusTextId() override { return 10585; }
    int GetCameraChangeKind() override { return 5; }
    // A dolly zoom: what the view's centre shows keeps its size.
    void SetFieldOfView(double fov, ISketchView* pView) override;
};

class CCameraEyeHeightTool : public CCameraTool
{
public:
    explicit CCameraEyeHeightTool(int mode);
    void OnUserText(const CString& text) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnResume() override;
    void OnCameraChanged(ISketchView* pView) override { UpdateEyeHeightDisplay(pView); }
    void UpdateEyeHeightDisplay(ISketchView* pView);

protected:
    bool m_bRefreshDisplay;
    double m_lastShownEyeHeight;
};

class CCameraPanTool : public CCameraEyeHeightTool
{
public:
    CCameraPanTool();
    UINT GetStatusTextId() override { return 10004; }
    int GetCameraChangeKind() override { return 7; }
};
