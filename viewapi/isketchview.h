// ISketchView: the view as tools, panels, commands and animations use it. On top of what entities
// draw through (IModelView) it pushes the pick volumes, runs the camera commands and their history,
// requests redraws, shows tool tips and typed text, keeps the one running animation, sets up the
// projection, renders images and brackets drawing outside the normal walk with the edit context.
// Notifications that carry a view carry this interface.
#pragma once

#include "viewapi/imodelview.h"

class CEditString;
class CInputPointFinder;
class IAnimation;
class IEntityIterator;
class KorvantaGLView;
struct InferenceIconManager;

class ISketchView : public virtual IModelView
{
public:
    ~ISketchView() override = default;

    // ---- pick volumes, from window rectangles (y counted from the top); the filter stack owns them
    virtual void PushWindowFilter(double x1, double x2, double y1, double y2) = 0;
    virtual void PushCrossingFilter(double x1, double x2, double y1, double y2) = 0;
    virtual void PushApertureFilter(const POINT& point, int size) = 0;
    virtual void PushSelectAllFilter() = 0;

    // ---- camera commands
    virtual void ZoomAboutTarget(double factor, POINT point) = 0;
    virtual bool ZoomByFactor(double factor) = 0;
    virtual void ZoomWindow(const POINT& p1, const POINT& p2) = 0;
    // Null fits the model's top level.
    virtual void ZoomExtents(IEntityIterator* pEntities) = 0;
    virtual void ChangeProjection(bool bPerspective) = 0;
    // Bracket a camera change for the view history; changes of one non-zero kind close in time merge.
    virtual void BeginCameraChange() = 0;
    virtual void EndCameraChange(int kind) = 0;
    virtual void ResetCameraHistory() = 0;
    virtual void SetSelectionDisplayMode(int mode) = 0;
    virtual void EmptyHook1() = 0;
    virtual void EmptyHook2() = 0;
    // Answers the previous value.
    virtual bool EnableAutopan(bool bEnable) = 0;

    // ---- window services
    virtual void Invalidate(bool bNow) = 0;
    // Before ShowToolTipAt, with the tool-tip position, which the hook may move.
    virtual void WindowHook1(POINT& point) = 0;
    virtual void WindowHook2() = 0;
    // When a mouse press starts a drag or a camera operation.
    virtual void WindowHook3() = 0;
    // (-1, -1) stands for the viewport centre; false when the view was not in its 2D state.
    virtual bool LeaveTwoDimensionalView(int x, int y) = 0;
    virtual void ShowToolTip(const CString& text, int kind) = 0;
    virtual void ShowToolTipAt(const POINT& point, const CString& text, int kind) = 0;
    virtual void HideToolTip(int kind) = 0;
    // Sets the typed text of the measurements box, caret at the end.
    virtual CEditString& SetEditText(const CString& text) = 0;
    // A full redraw is too slow for tool feedback: tools draw over a saved image instead.
    virtual bool NeedsFastFeedback() = 0;
    virtual void ResetFrameTimes() = 0;
    virtual void EmptyHook3() = 0;
    virtual void ReleaseFrameResources() = 0;
    virtual CInputPointFinder* GetInputPointFinder() = 0;
    virtual bool GetUserFlag() = 0;
    virtual void SetUserFlag(bool bFlag) = 0;
    // The pointer is inside the view: set by its mouse-enter event, cleared by its mouse-leave event.
    virtual bool IsMouseInView() = 0;
    virtual void SetMouseInView(bool bInside) = 0;

    // ---- the one running animation
    // Stops and releases the running one; null only stops.
    virtual void SetAnimation(IAnimation* pAnimation) = 0;
    virtual bool IsAnimating() = 0;
    virtual IAnimation* GetCurrentAnimationObject() = 0;
    virtual void SetAnimationSuspended(bool bSuspended) = 0;
    virtual bool IsAnimationSuspended() = 0;

    // ---- camera, projection and images
    virtual void StoreCameraInModel() = 0;
    virtual void SetupProjection() = 0;
    virtual void UpdateDepthRange() = 0;
    virtual void RenderToDib(int size) = 0;
    virtual bool SkipsToolDrawing() = 0;
    virtual bool RenderToImage(const unsigned short* path, int width, int height, int mode, int jpegQuality,
                               bool bThickLines, bool bSupersample) = 0;
    virtual bool RenderImage(const unsigned short* path, int jpegQuality) = 0;

    // ---- drawing outside the model walk (feedback), in the component-edit context
    virtual void PushInstanceLayer(bool bSkipPath) = 0;
    virtual void PopInstanceLayer(bool bSkipPath) = 0;

    virtual KorvantaGLView* GetPlatformView() = 0;
    virtual InferenceIconManager* GetInferenceIconManager() = 0;

    // ---- what the tool manager asks before a tool draws
    // The style thumbnail's view draws no tool.
    virtual bool IsThumbnailView() = 0;
    // The fast-feedback state 0, 1 or 2; in state 1 only tools with feedback draw.
    virtual int GetFeedbackState() = 0;
};
