// CRenderBitmapView: a view of its own on an off-screen GL context that draws the model of another
// view (the source) into memory or a raw tile file at any size: thumbnails, image files, copies and
// printed pictures. It copies the source's model, camera and view definition, and renders through a
// CTileRenderer in tiles no larger than its context allows. One view serves one request:
//
//     CRenderBitmapView bitmap(&view, view.IsAccelerated(), 24, 0);
//     bitmap.RenderToBitmap(2000, 1500, 3, 6000, 0, GL_RGB, GL_UNSIGNED_BYTE, 0, 72.0, pixels, 0, 1.0);
#pragma once

#include <GL/gl.h>

#include "foundation/ustring.h"
#include "view/sketchview.h"

class CTileRenderer;

class CRenderBitmapView : public CSketchView
{
public:
    // The failure code of RenderToBitmap.
    static constexpr int kRenderFailed = static_cast<int>(0x80000008u);

    // source: the asking view, or null. alphaBits 8 for images with alpha, else 0.
    CRenderBitmapView(IModelView* pSource, bool bAccelerated, int colorBits, int alphaBits);
    ~CRenderBitmapView() override;

    // Renders width x height pixels into buffer (rows rowBytes apart, top row first unless option
    // asks bottom-up) or, without a buffer, into the raw tile file at the output path. mode 1: the
    // application's default colours; mode 2: a transparent background. drawFlags strip the display
    // settings as CDisplayOverride does; lineScale multiplies line widths. 0 or kRenderFailed.
    int RenderToBitmap(int width, int height, int bytesPerPixel, int rowBytes, int mode, GLenum format,
                       GLenum type, int option, double dpi, void* buffer, int drawFlags, double lineScale);

    void SetOutputPath(const ustring& path) { m_outputPath = path; }
    const ustring& GetOutputPath() const { return m_outputPath; }
    void SetStoreFrustum(bool bStore) { m_bStoreFrustum = bStore; }
    void SetScaleToSource(bool bScale) { m_bScaleToSource = bScale; }
    void SetTileMargin(bool bMargin) { m_bTileMargin = bMargin; }
    int GetBytesPerPixel() const { return m_bytesPerPixel; }
    int GetMaxTileWidth() const { return m_maxTileWidth; }
    int GetMaxTileHeight() const { return m_maxTileHeight; }
    bool HasTransparentBackground() const { return m_bTransparentBackground; }
    // The tile renderer of the render under way, else null.
    CTileRenderer* GetTileRenderer() const { return m_tileRenderer; }

    // ---- the view's operations as a bitmap renders them
    void SetModel(CKorvantaModel* pModel) override;
    bool UsesSceneGraph() override;
    bool IsLevelOfDetailEnabled() override { return false; }
    bool GetOutputFlag() override { return m_bOutputFlag; }
    void SetOutputFlag(bool bFlag) override { m_bOutputFlag = bFlag; }
    void SetStoredViewportSize(int width, int height) override;
    void GetStoredViewportSize(int& width, int& height) override;
    // Between the tile being drawn and the whole image.
    tavrel::geometry::CPoint2d ScreenToDevice(const tavrel::geometry::CPoint2d& point) override;
    tavrel::geometry::CPoint2d DeviceToScreen(const tavrel::geometry::CPoint2d& point) override;
    void SetStoredFrustum(double left, double right, double bottom, double top) override;
    bool GetStoredFrustum(double* left, double* right, double* bottom, double* top) override;
    void Invalidate(bool) override {}
    void WindowHook1(POINT&) override {}
    void WindowHook2() override {}
    void WindowHook3() override {}
    void SwapBuffers() override {}
    void ScheduleNextFrame() override {}
    void CancelNextFrame() override {}
    void SetupBackground(CRenderingOptions& options) override;

private:
    // Puts back what the render changed (scales, active view, tile renderer).
    void EndRender(bool bLineScaleSet, double savedLineScale, bool bPixelScaleSet, double savedPixelScale);

    int m_bytesPerPixel;
    bool m_bTransparentBackground;
    bool m_bStoreFrustum;
    int m_storedWidth;
    int m_storedHeight;
    double m_storedFrustum[4];
    int m_sourceWidth;
    int m_sourceHeight;
    bool m_bHasSourceSize;
    bool m_bScaleToSource;
    bool m_bTileMargin;
    int m_maxTileWidth;
    int m_maxTileHeight;
    GLenum m_glFormat;
    CTileRenderer* m_tileRenderer;
    // The tile size the render surface was made at (0 for none yet).
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    ustring m_outputPath;
    bool m_bOutputFlag;
};
