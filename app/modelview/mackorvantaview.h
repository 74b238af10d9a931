// CMacKorvantaView: the model view of a model window, the CSketchView that draws the document's model
// into the window's KorvantaGLView. Redraws, buffer swaps, animation frames, cursors, tooltips and
// screen points go through the GL view; the input the GL view and the window controller deliver goes,
// by the rules of a model window, to the document's tool manager. It owns the view's inference objects,
// its fast-feedback manager and the entry points of the window's off-screen pictures.
#pragma once

#include <memory>
#include <vector>

#include "view/sketchview.h"

namespace platform
{
class BitmapImageRep;
class Cursor;
struct Point;
} // namespace platform

class CMacFeedbackManager;
class CRenderingOptions;
class CToolManager;
struct InferenceIconManager;
class KorvantaGLView;

class CMacKorvantaView : public CSketchView
{
public:
    // Command id of the orbit tool a middle-button press pushes over a tool that does not take it.
    static constexpr UINT kMiddleButtonOrbitId = 10508;

    explicit CMacKorvantaView(KorvantaGLView* pGLView);
    ~CMacKorvantaView() override;

    // ---- the view's services through the GL view
    bool IsAccelerated() override;
    // Dots per inch of the screen of the GL view's window.
    void GetScreenResolution(int& x, int& y);
    bool IsPrinting() const { return m_bPrinting; }
    void SetPrinting(bool bPrinting) { m_bPrinting = bPrinting; }
    void Invalidate(bool bNow) override;
    void WindowHook1(POINT& point) override {}
    void WindowHook2() override {}
    void ShowToolTip(const CString& text, int kind) override;
    void ShowToolTipAt(const POINT& point, const CString& text, int kind) override;
    void HideToolTip(int kind) override;
    bool IsToolTipShown() const { return m_bToolTipShown; }
    CInputPointFinder* GetInputPointFinder() override { return m_pInputPointFinder; }
    InferenceIconManager* GetInferenceIconManager() override { return m_pInferenceIconManager; }
    void SwapBuffers() override;
    void BeginFeedbackOverFrame() override;
    void EndFeedbackOverFrame() override;
    void ScheduleNextFrame() override;
    void CancelNextFrame() override;
    CToolManager* GetToolManager() override { return m_pToolManager; }
    void SetupBackground(CRenderingOptions& options) override;
    KorvantaGLView* GetPlatformView() override { return m_pGLView; }

    // ---- construction and attachment
    // Sets the model and its camera, and gives the view its own input-point finder and icons.
    void AttachModel(CKorvantaModel* pModel);
    // An owned tool manager is deleted when replaced and with the view.
    void SetToolManager(CToolManager* pToolManager, bool bOwns);
    bool OwnsToolManager() const { return m_bOwnsToolManager; }
    void ReleaseInputHelpers();
    // Icon textures belong to the view's context, which is made current first.
    void ReleaseGLObjects();
    // Made on first use.
    CMacFeedbackManager* GetFeedbackManager();

    // ---- drawing
    // The GL view's drawRect: the whole frame, fast feedback starting over.
    void Paint();
    bool IsTransparentBackground() const { return m_bTransparentBackground; }
    void SetTransparentBackground(bool bTransparent) { m_bTransparentBackground = bTransparent; }

    // ---- platform services
    void SetCursor(platform::Cursor* cursor);
    // A point of the view (pixels, origin top left) on the screen; (0, 0) without a GL view.
    platform::Point ScreenPoint(int x, int y);
    // The GL view's bounds in its backing's pixels: left and top its origin, right and bottom its width
    // and height.
    RECT GetClientRect();

    // ---- input: view coordinates with the origin at the top left, the GL view's flags word
    void OnLButtonDown(int x, int y, UINT flags);
    void OnLButtonUp(int x, int y, UINT flags);
    void OnLButtonDblClk(int x, int y, UINT flags);
    void OnLButtonDrag(int x, int y, UINT flags);
    void OnRButtonDown(int x, int y, UINT flags);
    void OnRButtonUp(int x, int y, UINT flags);
    void OnRButtonDblClk(int x, int y, UINT flags);
    void OnRButtonDrag(int x, int y, UINT flags);
    void OnMButtonDown(int x, int y, UINT flags);
    void OnMButtonUp(int x, int y, UINT flags);
    void OnMButtonDblClk(int x, int y, UINT flags);
    void OnMButtonDrag(int x, int y, UINT flags);
    void OnMouseMove(int x, int y, UINT flags);
    // delta: +1 a step up, -1 down, 0 none.
    void OnScrollWheel(int x, int y, UINT flags, double delta);
    void OnMouseEnter();
    void OnMouseLeave();
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    void OnKeyUp(UINT key, UINT repeatCount, UINT flags);
    void OnUserText(const CString& text);
    bool IsTypedTextEmpty() const { return m_editString.IsEmpty(); }

    // ---- off-screen pictures (mackorvantaviewbitmaps.cpp). Bitmaps have 8-bit samples, top row first.
    // kind: 0 screen images and thumbnails, 1 print bitmaps, 2 with an alpha channel.
    bool RenderToBuffer(int width, int height, int bytesPerPixel, int rowBytes, void* memory, int kind);
    std::unique_ptr<platform::BitmapImageRep> CreateBitmapRep(int width, int height, int kind);
    // RGB, the viewport's size.
    std::unique_ptr<platform::BitmapImageRep> GrabFrontBuffer();
    using CSketchView::RenderToImage;
    // The front buffer as a JPEG file.
    void RenderToImage(const unsigned short* path);
    // 128 by 128.
    std::unique_ptr<platform::BitmapImageRep> CreateThumbnail(int width, int height);
    // RGB, rendered in tiles in an off-screen context.
    std::unique_ptr<platform::BitmapImageRep> GetBitmapRepWithSize(int width, int height, int option);

private:
    // Keys up to 126 after the tool manager and the typed text had their turn.
    void OnTypedKey(UINT key, UINT repeatCount, UINT flags);
    // The GL view's cursor back to the default when the active tool sets none.
    void UpdateToolCursor();

    KorvantaGLView* m_pGLView;
    CInputPointFinder* m_pInputPointFinder;
    InferenceIconManager* m_pInferenceIconManager;
    bool m_bToolTipShown;
    CMacFeedbackManager* m_pFeedbackManager;
    int m_lastMouseX;
    int m_lastMouseY;
    bool m_bTransparentBackground;
    bool m_bPrinting;
    CToolManager* m_pToolManager;
    bool m_bOwnsToolManager;
    // The last frame the render surface drew, on its way to the window.
    std::vector<unsigned char> m_presented;
    // The frame under tool feedback, while the feedback is drawn into the buffer it was drawn in.
    std::vector<unsigned char> m_underFeedback;
};
