// One frame of a view. Refresh wraps it (the active model, the level-of-detail clock, the frame
// statistics, the full-detail timer and the frame's notification); DrawFrame states the frame's passes
// (view/viewframe.h) and draws the picture by them: the background, sky and ground, the model, the
// component-edit context and the overlays.
//
// The render Scene's road (building the Scene on first need and drawing through it, with the stroked
// edges, texts and dimensions it leaves to the model) lives in sketchviewscene.cpp.
#include <GL/gl.h>

#include <cmath>
#include <optional>

#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "geometry/line3d.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/componentcs.h"
#include "model/components/sketchcs.h"
#include "model/draw/glimage.h"
#include "model/draw/npredgesettings.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/backgroundimage.h"
#include "model/text/font.h"
#include "render/scene.h"
#include "view/groundskyhelper.h"
#include "view/levelofdetailhelper.h"
#include "view/sketchview.h"
#include "view/toolmanager.h"
#include "view/viewinfo.h"
#include "view/viewnotifications.h"

using tavrel::geometry::CLine3d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CColor;

namespace
{

constexpr const char* kFrameSource = "baseapp/sketchview";

// Window pixels for the life of the scope (origin bottom left, depth 0..1); both matrices come back.
class PixelSpace
{
public:
    PixelSpace(int width, int height)
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, width, 0, height, 0, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~PixelSpace()
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    PixelSpace(const PixelSpace&) = delete;
    PixelSpace& operator=(const PixelSpace&) = delete;
};

// The view's transparency of the frame (Passes::transparency) from its start to the end of the
// translucent pass; 0 again however the frame ends.
class TransparencyOfFrame
{
public:
    TransparencyOfFrame(int& field, int transparency) : m_field(field) { m_field = transparency; }
    ~TransparencyOfFrame() { End(); }
    TransparencyOfFrame(const TransparencyOfFrame&) = delete;
    TransparencyOfFrame& operator=(const TransparencyOfFrame&) = delete;
    void End() { m_field = 0; }

private:
    int& m_field;
};

// The default layer of the model's layer manager, which the frame's walk starts on.
CLayer* DefaultLayer(CKorvantaModel* pModel)
{
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    CLayerManager* pLayers = pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
    return pLayers != nullptr ? pLayers->GetDefaultLayer() : nullptr;
}

} // namespace

// ---- Refresh

void CSketchView::Refresh(int nIgnored, bool bSwap)
{
    CKorvantaModel* pModel = GetModel();
    if (pModel == nullptr)
        return;
    {
        CViewFrame::ActiveModel active(pModel);

        CreateSceneIfNeeded();
        StopFullDetailTimer();
        if (m_pDelegate->NeedsLevelOfDetailReset())
        {
            m_pLevelOfDetail->Reset();
            m_pDelegate->ClearLevelOfDetailReset();
        }

        // Required detail: the view's own request, else the active tool's.
        CTool* pTool = CToolManager::GetActiveTool(GetToolManager());
        bool bPushed = false;
        if (m_requiredLOD != 0)
        {
            PushRequiredLevelOfDetail(m_requiredLOD);
            bPushed = true;
        }
        else if (pTool != nullptr)
        {
            PushRequiredLevelOfDetail(static_cast<unsigned>(pTool->GetRequiredLOD()));
            bPushed = true;
        }

        m_pLevelOfDetail->BeginFrame();
        if (NeedsItemBuffer() && !m_bItemBufferHeld)
            PrepareItemBuffer();

        // Stated once, at this frame's detail and draw mode, for the frame and what follows it.
        const CViewFrame::Stated stated = StateFrame();
        try
        {
            DrawFrame(nIgnored, bSwap);
        }
        catch (...)
        {
            // A frame that ends by an exception still ends its detail frame and gives back the detail
            // it asked for: the next frame would find this one open and skip its own adjustment.
            m_pLevelOfDetail->EndFrame();
            if (bPushed)
                PopRequiredLevelOfDetail();
            throw;
        }

        if (!m_bItemBufferHeld)
            m_drawMode = kDrawNormal;
        m_nextItemColor = 0;

        m_pLevelOfDetail->EndFrame();
        const double frameTime = m_pLevelOfDetail->GetLastFrameTime();
        m_frameCount += 1;
        m_totalFrameTime += frameTime;
        if (m_pLevelOfDetail->IsFullDetail())
        {
            m_lastFullDetailFrameTime = frameTime;
            // Fast feedback: the tool asks again whether the view now draws slowly.
            if (CTool* pActive = CToolManager::GetActiveTool(GetToolManager()))
                pActive->CheckViewSpeed();
        }
        // The tool draws over the shown frame when, with the frame's speed now known, it gives fast
        // feedback.
        if (m_frame.GetPasses().bToolOverFrame && CToolManager::ActiveToolUsesFastFeedback(GetToolManager()))
            CToolManager::DrawActiveToolFeedback(GetToolManager(), this);

        if (bPushed)
            PopRequiredLevelOfDetail();
        StartFullDetailTimer();
        m_requiredLOD = 0;

        CNotificationCenter::GetInstance()->PostNotification(notification::kViewRefresh,
                                                             static_cast<ISketchView*>(this));
    }
}

// ---- DrawFrame

void CSketchView::DrawFrame(int nIgnored, bool bSwap)
{
    if (m_frame.IsHeldForFeedback())
        return;
    const CCamera& camera = m_viewDefinition.GetCamera();
    PushLocalView(camera.GetEye(), camera.GetDirection());
    ResetDrawState();
    if (m_pScene != nullptr)
        m_pScene->BeginFrame();
    if (GetGLMaterial() != nullptr)
        AfxAssertFailedLine(kFrameSource, 2578, "NULL == GetGLMaterial()");
    CComponent* pRoot = m_pModel != nullptr ? m_pModel->GetRootComponent() : nullptr;
    if (pRoot == nullptr)
        return;

    CNotificationSuspender suspender;
    CLayer* pDefaultLayer = DefaultLayer(m_pModel);
    PushLayer(pDefaultLayer);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    CRenderingOptions* pOptions = GetRenderingOptions();
    CShadowInfo* pShadowInfo = GetShadowInfo();
    SetupLights(AreShadowsDisplayed(true));
    SetupBackgroundAndFog();

    const CViewFrame::Passes& passes = m_frame.GetPasses();
    const bool bItemBuffer = passes.bItemBuffer;
    // The frame's transparency lasts to the end of its translucent pass; a frame that ends early
    // leaves none behind either.
    TransparencyOfFrame transparency(m_transparencyMode, passes.transparency);
    if (passes.bStencilShadows)
    {
        const int bits = GetStencilBits();
        glClearStencil((1 << (bits - 1)) - 1);
        glStencilMask(static_cast<GLuint>((1u << bits) - 1));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    else
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (pOptions != nullptr && pOptions->GetDrawHorizon())
        DrawSkyAndGround(true);
    if (passes.bWatermarksUnder)
        DrawWatermarks(true);
    if (pOptions != nullptr && pOptions->GetDrawGround())
        DrawSkyAndGround(false);
    DrawMatchedPhoto();

    // Lives to the end of the frame.
    tavrel::NPREdgeSettings edgeSettings(this);
    if (pOptions != nullptr && pOptions->GetDisplaySketchAxes() && m_pModel->GetActiveSketchCS() != nullptr)
        m_pModel->GetActiveSketchCS()->Draw(this);

    if (m_bDrawModel)
    {
        if (IsNorthDisplayed() && pShadowInfo != nullptr)
            DrawNorthLine(pShadowInfo->GetNorthDirection());
        if (GetGeomFilter() != nullptr)
            ClearGeomFilters();
        // What lies outside the view is not drawn.
        PushFrustumFilter();
        const bool bComponentContext = pOptions == nullptr || pOptions->GetComponentContext();
        if (bComponentContext)
            BeginComponentContext(m_pModel);
        // Sun shadows: flattened onto the ground, and the stencil pass in place of the plain model.
        if (passes.bPlanarShadows)
            DrawPlanarShadows(m_transparencyMode == 1);
        {
            // A transparent frame draws its opaque pass first.
            std::optional<CViewFrame::TransparencyPass> opaque;
            if (m_transparencyMode != 0)
                opaque.emplace(m_frame, 1);
            if (passes.bShadowVolumes)
                DrawShadowVolumes(m_transparencyMode == 1);
            else
                DrawModel();
            if (IsFullDetail())
            {
                ResetDrawState();
                DrawGroundPlane(false, m_bGroundFlag, m_groundParameter, this);
                ResetDrawState();
            }
            DrawComponentEditContext();
        }
        if (m_transparencyMode != 0 && !bItemBuffer)
        {
            {
                const CViewFrame::TransparencyPass translucent(m_frame, 2);
                DrawModel();
                End();
            }
            m_transparencyMode = 0;
        }
        if (bComponentContext)
        {
            EndComponentContext();
            if (CComponentCS* pAxes = m_pModel->GetComponentCS())
                pAxes->Draw(this);
        }
        ClearGeomFilters();
        DrawAspectRatioBands();
    }
    transparency.End();

    ResetDrawState();
    if (ShowsViewName())
        DrawViewName();
    SetupFog(false);
    // Tool drawing: into this frame, unless the tool draws over the presented frame instead.
    if (passes.bToolInFrame)
        CToolManager::DrawActiveTool(GetToolManager(), this);
    tavrel::NPREdgeSettings::EndDraw();
    if (passes.bWatermarksOver)
        DrawWatermarks(false);
    if (bSwap)
        SwapBuffers();
    if (m_pAnimation != nullptr && !m_bAnimationSuspended)
        ScheduleNextFrame();
    PopLayer();
    if (GetGLMaterial() != nullptr)
        AfxAssertFailedLine(kFrameSource, 2846, "GetGLMaterial() == NULL");
    if (!m_polygonOffsetStack.empty())
        AfxAssertFailedLine(kFrameSource, 1731, "m_polygonOffsetStack.empty()");
}

CViewFrame::Passes CSketchView::StateFramePasses()
{
    CViewFrame::Passes passes;
    CRenderingOptions* pOptions = GetRenderingOptions();
    CShadowInfo* pShadowInfo = GetShadowInfo();
    passes.bItemBuffer = GetDrawMode() == kDrawItemBuffer;
    if (!passes.bItemBuffer && pOptions != nullptr && pOptions->GetRenderMode() != 0)
        passes.transparency = pOptions->GetModelTransparency()      ? 1
                              : pOptions->GetMaterialTransparency() ? 2
                                                                    : 0;
    const bool bShadows = AreShadowsDisplayed(false);
    passes.bStencilShadows = !passes.bItemBuffer && pOptions != nullptr && bShadows && CanUseStencil() &&
                             pShadowInfo != nullptr && pShadowInfo->GetDisplayOnAllFaces() &&
                             passes.transparency != 1;
    passes.bPlanarShadows = bShadows && !passes.bItemBuffer && (GetLevelOfDetail() & LOD_GROUND_SHADOWS) != 0;
    passes.bShadowVolumes = passes.bStencilShadows && (GetLevelOfDetail() & LOD_FACE_SHADOWS) != 0;

    // The opaque pass runs as pass 1 when a translucent pass follows.
    passes.faces =
        SceneCanDrawFaces(passes.transparency != 0 ? 1 : 0) ? EFrameRoad::Scene : EFrameRoad::Model;
    if (passes.transparency != 0 && !passes.bItemBuffer)
        passes.translucentFaces = SceneCanDrawFaces(2) ? EFrameRoad::Scene : EFrameRoad::Model;
    const bool bSceneFaces =
        passes.faces == EFrameRoad::Scene || passes.translucentFaces == EFrameRoad::Scene;
    passes.strokes = bSceneFaces && UseStrokeEdges() ? EFrameRoad::Model : EFrameRoad::None;
    passes.text = bSceneFaces && !passes.bItemBuffer ? EFrameRoad::Model : EFrameRoad::None;

    const bool bWatermarks = !passes.bItemBuffer && pOptions != nullptr && pOptions->GetDisplayWatermarks();
    passes.bWatermarksUnder = bWatermarks && !pOptions->GetDisplayFog();
    passes.bWatermarksOver = bWatermarks;
    const bool bTool = !SkipsToolDrawing() && (pOptions == nullptr || pOptions->GetToolDrawing());
    passes.bToolInFrame = bTool && !CToolManager::ActiveToolUsesFastFeedback(GetToolManager());
    passes.bToolOverFrame = bTool;
    passes.bTile = m_tilePlacement.bActive && !passes.bItemBuffer;
    return passes;
}

void CSketchView::DrawModel()
{
    m_nextItemColor = 128;
    if (DrawsThroughScene())
    {
        DrawModelThroughScene();
        return;
    }
    CComponent* pRoot = m_pModel != nullptr ? m_pModel->GetRootComponent() : nullptr;
    if (pRoot == nullptr)
        return;
    // stroke edges: the root draws its edges as strokes, or their identities in the item buffer.
    if (UseStrokeEdges())
    {
        pRoot->DrawWithNprEdges(this);
        return;
    }
    int tileViewport[4];
    double tileProjection[16];
    const bool bPlaced = PlaceTileInPicture(tileViewport, tileProjection);
    pRoot->Draw(this);
    if (bPlaced)
        RestoreTile(tileViewport, tileProjection);
}

// ---- the frame's settings

void CSketchView::SetupBackgroundAndFog()
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (pOptions == nullptr)
        return;
    SetupBackground(*pOptions);
    SetupFog(pOptions->GetDisplayFog() && GetDrawMode() != kDrawItemBuffer);
}

void CSketchView::DrawSkyAndGround(bool bSky)
{
    if (GetDrawMode() == kDrawItemBuffer)
        return;
    ResetDrawState();
    if (!bSky && !IsGroundDrawn())
        return;
    ::DrawSkyAndGround(bSky, !bSky, m_bGroundFlag, m_groundParameter, this);
    ResetDrawState();
}

bool CSketchView::IsGroundDrawn()
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    return pOptions != nullptr && pOptions->GetDrawGround();
}

void CSketchView::DrawMatchedPhoto()
{
    if (GetDrawMode() == kDrawItemBuffer || m_pModel == nullptr)
        return;
    if (CBackgroundImage* pPhoto = m_pModel->GetBackgroundImage())
        pPhoto->Draw(this);
}

int CSketchView::GetShadowTechnique()
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    CShadowInfo* pShadowInfo = GetShadowInfo();
    if (AreShadowsDisplayed(false) && pShadowInfo != nullptr && pShadowInfo->GetDisplayOnAllFaces() &&
        pOptions != nullptr && !pOptions->GetModelTransparency() && !pOptions->GetMaterialTransparency())
        return 16;
    return 32;
}

bool CSketchView::IsNorthDisplayed()
{
    CShadowInfo* pShadowInfo = GetShadowInfo();
    return pShadowInfo != nullptr && pShadowInfo->GetDisplayNorth();
}

bool CSketchView::ShowsViewName()
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    return pOptions == nullptr || pOptions->GetShowViewName();
}

CColor CSketchView::GetViewBackgroundColor()
{
    return GetBackgroundColor();
}

// ---- the frame's own overlays

void CSketchView::DrawAspectRatioBands()
{
    const CCamera& camera = m_viewDefinition.GetCamera();
    const double aspect = camera.GetAspectRatio();
    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    const int width = viewport[2], height = viewport[3];
    if (SuppressesAspectRatioBands() || aspect < 0.1 || width <= 0 || height <= 0)
        return;
    const double viewAspect = static_cast<double>(width) / height;
    if (std::fabs(aspect - viewAspect) < g_lengthTolerance)
        return;
    if (m_pModel != nullptr && m_pModel->GetBackgroundImage() != nullptr)
        return;
    End();
    PixelSpace pixels(width, height);
    m_bLighting = false;
    glDisable(GL_LIGHTING);
    CRenderingOptions* pOptions = GetRenderingOptions();
    SetColor(pOptions != nullptr ? pOptions->GetBandColor() : CColor(0, 0, 0, 127));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    auto quad = [](double x0, double y0, double x1, double y1)
    {
        glBegin(GL_QUADS);
        glVertex3d(x0, y0, -0.1);
        glVertex3d(x1, y0, -0.1);
        glVertex3d(x1, y1, -0.1);
        glVertex3d(x0, y1, -0.1);
        glEnd();
    };
    if (aspect > viewAspect)
    {
        const int visible = static_cast<int>(width / aspect);
        const double band = (height - visible) * 0.5;
        quad(0, height - band, width, height);
        quad(0, 0, width, band);
    }
    else
    {
        const int visible = static_cast<int>(aspect * height);
        const double band = (width - visible) * 0.5;
        quad(0, 0, band, height);
        quad(width - band, 0, width, height);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void CSketchView::DrawViewName()
{
    const CString text = GetStatusText(m_viewDefinition.GetCamera().GetDirection());
    if (text.IsEmpty() || m_pFont == nullptr)
        return;
    if (!m_pFont->AreMetricsValid())
        m_pFont->ComputePixelSize();
    SetColor(GetForegroundColor());
    m_pFont->DrawCachedText(text, 0, this, CPoint3d(0.0, 0.0, 0.0), &m_textCache);
    End();
    CGLImageBase* pImage = m_textCache.GetImage();
    if (pImage == nullptr)
        return;
    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    const int width = viewport[2], height = viewport[3];
    const int h = static_cast<int>(pImage->GetHeight() * pImage->GetScale());
    PixelSpace pixels(width, height);
    glTranslated(h * 0.25, height - h, 0.0);
    DrawGLImageWithAlpha(*pImage);
}

void CSketchView::DrawNorthLine(const CUnitVector3d& north)
{
    if (GetDrawMode() == kDrawItemBuffer || m_pModel == nullptr || m_pModel->GetActiveSketchCS() == nullptr)
        return;
    const CPoint3d origin = m_pModel->GetActiveSketchCS()->GetOrigin();
    DrawInfiniteLine(CLine3d(CRay3d(origin, north), false, true), 0, true, CColor(255, 127, 0, 255), 3.0);
    SetColor(CColor(0, 0, 0, 255));
    SetLineWidth(1.0);
}
