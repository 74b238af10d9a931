/*
 * Draws a model off screen at a requested size, tile by tile. The constructor creates the context,
 * asks it for its largest tile and takes model, camera and view definition from the source view
 * when there is one. RenderToBitmap then sets the scales, settles the tile size, fits the
 * context's drawable or the render surface to it and lets the tile renderer draw into the buffer
 * or the output file. The tile renderer exists only while a render runs: the screen and device
 * conversions depend on it, and EndRender deletes it on success and failure alike.
 */
#include "view/renderbitmapview.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/tolerance.h"
#include "model/draw/displayoverride.h"
#include "model/draw/iglcontext.h"
#include "model/draw/offscreenglcontext.h"
#include "model/options/renderingoptions.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "render/renderengine.h"
#include "view/document/preferences.h"
#include "view/tilerenderer.h"

using tavrel::geometry::CPoint2d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

constexpr const char* kBitmapViewSource = "baseapp/renderbitmapview";

// The platform's fixed off-screen limit until the context answers.
constexpr int kInitialTileSize = 1024;
// The drawable of a context whose pictures the render surface draws (a width the context keeps as asked).
constexpr int kIdleDrawableSize = 4;

} // namespace

// 24 colour bits and 8 alpha bits make 4 bytes per pixel, 24 and 0 make 3. The tile limits start
// at 1024 because the context must be created before it can be asked for its real ones.
CRenderBitmapView::CRenderBitmapView(IModelView* pSource, bool bAccelerated, int colorBits, int alphaBits)
    : m_bytesPerPixel((colorBits + alphaBits) / 8), m_bTransparentBackground(false), m_bStoreFrustum(true),
      m_storedWidth(0), m_storedHeight(0), m_storedFrustum{0.0, 0.0, 0.0, 0.0}, m_sourceWidth(0),
      m_sourceHeight(0), m_bHasSourceSize(false), m_bScaleToSource(true), m_bTileMargin(true),
      m_maxTileWidth(kInitialTileSize), m_maxTileHeight(kInitialTileSize), m_glFormat(GL_RGB),
      m_tileRenderer(nullptr), m_bOutputFlag(false)
{
    // Bitmaps are looked at closely: strokes test their visibility at every pixel.
    m_bFastStrokeSampling = false;
    if (pSource != nullptr)
        pSource->ResetOpenGL();
    // Depth 32 is asked as at least 24, the deepest buffer these contexts have. Pictures through the
    // scene draw into a drawable of their own.
    const bool bOwnDrawableDrawn = !CRenderBitmapView::UsesSceneGraph();
    m_pContext = CreateOffscreenGLContext(
        0, 0, bAccelerated, bOwnDrawableDrawn ? m_maxTileWidth : kIdleDrawableSize,
        bOwnDrawableDrawn ? m_maxTileHeight : kIdleDrawableSize, colorBits, alphaBits, 8, 32, 0);
    if (m_pContext != nullptr)
        m_pContext->GetMaxViewportSize(m_maxTileWidth, m_maxTileHeight);
    // Without a source there is no size to fit to, so renders scale by dpi alone, and the model
    // has to come through SetModel.
    if (pSource == nullptr)
        return;
    // Fitted in the source's points: a picture of a view on a denser screen comes out as the same
    // view's picture on a plain one.
    pSource->GetViewDefinition()->GetViewportSizeInPoints(pSource->GetPixelScale(), m_sourceWidth,
                                                          m_sourceHeight);
    // A source without an area gives no size to fit to.
    m_bHasSourceSize = m_sourceWidth > 0 && m_sourceHeight > 0;
    // The model comes first because the camera is read from it; the source's own view definition
    // is copied after that camera has been applied.
    CSketchView::SetModel(pSource->GetModel());
    if (m_pModel != nullptr)
        AnimateToCamera(m_pModel->GetCamera(), 0.0);
    CopyViewDefinition(*pSource->GetViewDefinition());
    // A render that is a piece of a larger picture (a page of a print of several) places the screen
    // images in that picture, as the source would.
    if (const auto* pSketchSource = dynamic_cast<const CSketchView*>(pSource))
        SetPicture(pSketchSource->GetPicture());
}

CRenderBitmapView::~CRenderBitmapView()
{
    // EndRender clears the pointer at the end of each render, so a tile renderer found here means
    // that a render never reached it.
    if (m_tileRenderer != nullptr)
    {
        AfxAssertFailedLine(kBitmapViewSource, __LINE__, "m_tileRenderer == NULL");
        delete m_tileRenderer;
        m_tileRenderer = nullptr;
    }
    // Resetting GL state needs this view's context to be current; without a context or a model the
    // reset is skipped, but the resources are still released.
    if (m_pModel != nullptr && m_pContext != nullptr)
    {
        MakeCurrent();
        ResetOpenGL();
    }
    ReleaseGLResources();
}

void CRenderBitmapView::SetModel(CKorvantaModel* pModel)
{
    CSketchView::SetModel(pModel);
    if (m_pModel != nullptr)
        AnimateToCamera(m_pModel->GetCamera(), 0.0);
}

// Read anew on each call. RenderToBitmap compares the context's present size with the one the
// current answer calls for, so a preference changed between renders leads to a resized drawable.
bool CRenderBitmapView::UsesSceneGraph()
{
    return Preferences::GetGfxUseSceneGraphOffScreen();
}

void CRenderBitmapView::SetStoredViewportSize(int width, int height)
{
    m_storedWidth = width;
    m_storedHeight = height;
}

void CRenderBitmapView::GetStoredViewportSize(int& width, int& height)
{
    width = m_storedWidth;
    height = m_storedHeight;
}

// Adds the origin of the current tile: with the origin at (1000, 500), tile point (10, 20) becomes
// image point (1010, 520). Outside a render it asserts and returns the point unchanged.
CPoint2d CRenderBitmapView::ScreenToDevice(const CPoint2d& point)
{
    if (m_tileRenderer == nullptr)
    {
        AfxAssertFailedLine(kBitmapViewSource, __LINE__, "m_tileRenderer != NULL");
        return point;
    }
    const CPoint2d origin = m_tileRenderer->GetTileOrigin();
    return CPoint2d(point.X() + origin.X(), point.Y() + origin.Y());
}

// The inverse of ScreenToDevice: with the same origin, (1010, 520) goes back to (10, 20).
CPoint2d CRenderBitmapView::DeviceToScreen(const CPoint2d& point)
{
    if (m_tileRenderer == nullptr)
    {
        AfxAssertFailedLine(kBitmapViewSource, __LINE__, "m_tileRenderer != NULL");
        return point;
    }
    const CPoint2d origin = m_tileRenderer->GetTileOrigin();
    return CPoint2d(point.X() - origin.X(), point.Y() - origin.Y());
}

void CRenderBitmapView::SetStoredFrustum(double left, double right, double bottom, double top)
{
    m_storedFrustum[0] = left;
    m_storedFrustum[1] = right;
    m_storedFrustum[2] = bottom;
    m_storedFrustum[3] = top;
}

bool CRenderBitmapView::GetStoredFrustum(double* left, double* right, double* bottom, double* top)
{
    *left = m_storedFrustum[0];
    *right = m_storedFrustum[1];
    *bottom = m_storedFrustum[2];
    *top = m_storedFrustum[3];
    // True even before anything has been stored, when the four values are still 0.
    return true;
}

void CRenderBitmapView::SetupBackground(CRenderingOptions& options)
{
    // Alpha 0 in the clear colour leaves undrawn pixels transparent; the base class's background
    // is skipped altogether.
    if (m_bTransparentBackground)
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    else
        CSketchView::SetupBackground(options);
}

void CRenderBitmapView::EndRender(bool bLineScaleSet, double savedLineScale, bool bPixelScaleSet,
                                  double savedPixelScale)
{
    // A scale is put back only if the render changed it, which the two flags record.
    if (bLineScaleSet)
        SetLineWidthScale(savedLineScale);
    if (bPixelScaleSet)
        SetPixelScale(savedPixelScale);
    PushActiveView(nullptr);
    delete m_tileRenderer;
    // Null tells the conversions and the destructor that no render is under way.
    m_tileRenderer = nullptr;
}

int CRenderBitmapView::RenderToBitmap(int width, int height, int bytesPerPixel, int rowBytes, int mode,
                                      GLenum format, GLenum type, int option, double dpi, void* buffer,
                                      int drawFlags, double lineScale)
{
    m_glFormat = format;
    if (m_pContext == nullptr)
        AfxAssertFailedLine(kBitmapViewSource, __LINE__, "m_pContext");
    if (m_pModel == nullptr)
        AfxAssertFailedLine(kBitmapViewSource, __LINE__, "m_pModel");
    // Nothing has been changed yet, so this return needs no EndRender; the returns further down
    // do.
    if (m_pContext == nullptr)
        return kRenderFailed;

    PushActiveView(this);
    m_pContext->MakeCurrent();

    // Line widths count in points of 1/72 inch: a lineScale of 1 at 144 dpi gives 2, at 72 dpi it
    // stays 1.
    double effectiveLineScale = lineScale / 72.0 * dpi;
    const double savedLineScale = GetLineWidthScale();
    const double savedPixelScale = GetPixelScale();
    bool bPixelScaleSet = false;
    if (m_bScaleToSource)
    {
        double fit = dpi / 72.0;
        if (m_bHasSourceSize)
        {
            // The tighter direction decides, so the whole source view fits. For an 800 x 600
            // source and a 2000 x 1000 picture, 1.33 is below 2, so the height rules and fit is
            // 1000 / 600, about 1.67.
            const double sourceAspect = static_cast<double>(m_sourceWidth) / m_sourceHeight;
            const double outputAspect = height > 0 ? static_cast<double>(width) / height : sourceAspect;
            fit = sourceAspect > outputAspect ? static_cast<double>(width) / m_sourceWidth
                                              : static_cast<double>(height) / m_sourceHeight;
            // Lines are thinned only when the picture is narrower than the source: 800 points
            // drawn into 400 pixels halve them, while an enlargement leaves their width to dpi and
            // lineScale.
            if (m_sourceWidth > width)
                effectiveLineScale *= fit;
        }
        SetPixelScale(fit);
        bPixelScaleSet = true;
    }
    bool bLineScaleSet = false;
    if (std::fabs(effectiveLineScale - 1.0) >= g_lengthTolerance)
    {
        SetLineWidthScale(effectiveLineScale);
        bLineScaleSet = true;
    }

    // The context is asked again now that it is current; the answer can only lower the limits
    // found at construction.
    int limitWidth = m_maxTileWidth, limitHeight = m_maxTileHeight;
    if (int w = 0, h = 0; m_pContext->GetMaxViewportSize(w, h))
    {
        limitWidth = std::min(w, m_maxTileWidth);
        limitHeight = std::min(h, m_maxTileHeight);
    }

    if (m_tileRenderer != nullptr)
    {
        AfxAssertFailedLine(kBitmapViewSource, __LINE__, "m_tileRenderer == NULL");
        delete m_tileRenderer;
    }
    m_tileRenderer = new CTileRenderer(this, width, height, limitWidth, limitHeight, m_bTileMargin);
    if (buffer == nullptr)
        m_tileRenderer->SetOutputFile(m_outputPath, static_cast<int>(dpi));
    bool bOk = m_tileRenderer->IsValid();

    const bool bScene = UsesSceneGraph();
    if (bOk)
    {
        const int tileWidth = m_tileRenderer->GetTileWidth(), tileHeight = m_tileRenderer->GetTileHeight();
        // Through the scene the tiles draw into the render surface's own drawable, and the context's
        // drawable would be a second pair of tile-sized colour and depth buffers that nothing draws
        // into: it keeps the smallest one.
        const int contextWantWidth = bScene ? kIdleDrawableSize : tileWidth;
        const int contextWantHeight = bScene ? kIdleDrawableSize : tileHeight;
        int contextWidth = 0, contextHeight = 0;
        m_pContext->GetSize(contextWidth, contextHeight);
        // A surface is kept between renders and reused while the tile size stays the same.
        const bool bSurfaceStale =
            GetRenderSurface() != nullptr && (tileWidth != m_surfaceWidth || tileHeight != m_surfaceHeight);
        if (contextWantWidth != contextWidth || contextWantHeight != contextHeight || bSurfaceStale)
        {
            // The surface goes before the context is resized; in scene mode the null pointer also
            // makes the next block create a new one.
            SetRenderSurface(nullptr);
            ResetOpenGL();
            bOk = m_pContext->SetViewport(contextWantWidth, contextWantHeight);
        }
    }
    if (bOk && bScene && GetRenderSurface() == nullptr)
    {
        korvanta::graphics::RenderSurface::Description description;
        description.width = m_tileRenderer->GetTileWidth();
        description.height = m_tileRenderer->GetTileHeight();
        description.view = m_pContext->GetNativeWindow();
        description.window = m_pContext->GetNativeDevice();
        description.gl_context = m_pContext->GetNativeContext();
        description.keep_larger_drawable = true;
        auto surface = std::make_unique<korvanta::graphics::RenderSurface>();
        bOk = surface->Create(description);
        if (bOk)
        {
            // The view takes the surface over only after Create succeeded; a failed one is deleted
            // with the unique_ptr. The size is noted here too, so the staleness test describes a
            // surface that exists.
            SetRenderSurface(surface.release());
            m_surfaceWidth = description.width;
            m_surfaceHeight = description.height;
        }
    }
    if (!bOk)
    {
        // The scales, the active view and the tile renderer have already been changed, so a
        // failure must undo them as well.
        EndRender(bLineScaleSet, savedLineScale, bPixelScaleSet, savedPixelScale);
        return kRenderFailed;
    }

    InitializeGLState();
    {
        // This and the display override last until the block closes, so both still hold while the
        // tiles are drawn and while EndRender runs.
        CUndoSuspend suspend(true);
        // Must be added before the override is constructed, since that is where the flags are
        // handed over.
        if (mode == 1)
            drawFlags |= CDisplayOverride::kWhiteBackground;
        CDisplayOverride override(this, drawFlags);
        // SetupBackground reads this when the background is set up.
        if (mode == 2)
            m_bTransparentBackground = true;

        // The size of the whole picture, not of a tile. It has to be set before GetFrustum below,
        // so that the stored frustum belongs to the full image.
        m_viewDefinition.SetViewportSize(width, height);
        SetSurfaceSizeHeld(true);
        SetupLights(AreShadowsDisplayed(true));
        SetSurfaceSizeHeld(false);
        if (m_bStoreFrustum)
        {
            m_storedWidth = width;
            m_storedHeight = height;
            m_viewDefinition.GetFrustum(m_storedFrustum[0], m_storedFrustum[1], m_storedFrustum[2],
                                        m_storedFrustum[3]);
        }
        bOk =
            m_tileRenderer->Render(bytesPerPixel, rowBytes, buffer, mode, format, type, GL_BACK, option != 0);
        EndRender(bLineScaleSet, savedLineScale, bPixelScaleSet, savedPixelScale);
    }
    return bOk ? 0 : kRenderFailed;
}
