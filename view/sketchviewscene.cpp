// The view's Scene road: the render Scene built on the first frame that can draw through it, kept
// in step with the view's matrices and scales, and drawing the model each frame at the frame's level
// of detail; what the Scene does not draw (stroked edges, texts and dimensions) the model draws over it,
// as the frame's passes state.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/gfx/qxVisualContext.h"
#include "engine/math/qxVec.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/draw/iglcontext.h"
#include "model/draw/npredgesettings.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "render/renderengine.h"
#include "render/scene.h"
#include "view/document/preferences.h"
#include "view/sketchview.h"

using tavrel::geometry::CTransformation;

namespace
{
// Share of the larger viewport side under which objects are skipped, per reduction step.
constexpr float kDetailThresholdShare = 0.05f;

// How far in pixels a drawn primitive may reach beyond the bound of its corners: half the widest line
// or point the context draws, a pixel of rounding, and a line's lengthening past its corners.
double PixelsBeyondBounds(const CRenderingOptions* pOptions, double pixelScale)
{
    GLfloat ranges[4][2] = {};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, ranges[0]);
    glGetFloatv(GL_SMOOTH_LINE_WIDTH_RANGE, ranges[1]);
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, ranges[2]);
    glGetFloatv(GL_SMOOTH_POINT_SIZE_RANGE, ranges[3]);
    double widest = 1.0;
    for (const auto& range : ranges)
        widest = std::max(widest, static_cast<double>(range[1]));
    double reach = std::ceil(widest / 2.0) + 1.0;
    if (pOptions != nullptr && pOptions->GetExtendLines() && pOptions->GetLineExtension() > 0)
        reach += std::ceil(pOptions->GetLineExtension() * std::max(pixelScale, 1.0));
    return reach;
}
} // namespace

void CSketchView::CreateSceneIfNeeded()
{
    if (m_pScene != nullptr && m_pScene->IsStale())
        ReleaseScene();
    // Without a surface the Scene would have nowhere to draw: such views draw by the model.
    if (!UsesSceneGraph() || !TakesSceneRoad() || m_pScene != nullptr || m_pRenderSurface == nullptr ||
        m_pModel == nullptr)
        return;
    auto scene = std::make_unique<korvanta::graphics::Scene>(m_pModel);
    scene->SetLineWidthScale((float)m_lineWidthScale);
    scene->SetPixelScale((float)m_pixelScale);
    scene->SetPolygonOffsetScale(m_pContext != nullptr ? (float)m_pContext->GetPolygonOffsetScale() : 1.0f);
    m_pScene = scene.release();
    HandSceneMatrices();
}

void CSketchView::SetLineWidthScale(double scale)
{
    m_lineWidthScale = scale;
    if (m_pScene != nullptr)
        m_pScene->SetLineWidthScale((float)scale);
}

void CSketchView::ReleaseScene()
{
    delete m_pScene;
    m_pScene = nullptr;
}

void CSketchView::HandSceneMatrices()
{
    if (m_pScene == nullptr)
        return;
    m_pScene->SetProjectionMatrix(m_viewDefinition.GetProjectionMatrix().m_m);
    CTransformation view;
    if (m_viewDefinition.GetCamera().GetViewTransformation(&view, true) < 0.0)
        view.SetIdentity();
    double modelView[16];
    view.GetMatrix(modelView);
    m_pScene->SetViewMatrix(modelView);
}

bool CSketchView::DrawsThroughScene()
{
    // The passes of face shadows light the model where the stencil count and an equal depth say so,
    // tests the view sets in GL; the Scene sends its own depth and stencil state over them, so that the
    // lit pass would fail everywhere and leave every face in the shadow's tone. Both passes draw by the
    // model, which keeps the view's state.
    return m_frame.FacesRoad() == EFrameRoad::Scene;
}

bool CSketchView::SceneCanDrawFaces(int transparencyPass)
{
    if (!UsesSceneGraph() || GetDrawMode() == kDrawItemBuffer || m_pScene == nullptr ||
        m_pRenderSurface == nullptr)
        return false;
    CRenderingOptions* pOptions = GetRenderingOptions();
    // Without the nicer transparency the model sorts its own translucent faces, finer than the Scene.
    if (pOptions != nullptr && !Preferences::GetGfxUseSceneGraphForNicerTransparency() &&
        transparencyPass == 2 && pOptions->GetTransparencySort() > 1 &&
        (GetLevelOfDetail() & LOD_SORTED_TRANSPARENCY) != 0)
        return false;
    return true;
}

void CSketchView::DrawModelThroughScene()
{
    const unsigned reduction = GetDetailReduction();
    float threshold = 0.0f;
    if (reduction != 0)
    {
        int viewport[4];
        m_viewDefinition.GetViewport(viewport);
        threshold = kDetailThresholdShare * (float)std::max(viewport[2], viewport[3]) * (float)reduction;
    }
    CRenderingOptions* pOptions = GetRenderingOptions();
    const bool bNicerTransparency = Preferences::GetGfxUseSceneGraphForNicerTransparency();
    const bool bSort = !(pOptions != nullptr && pOptions->GetTransparencySort() > 1 && !bNicerTransparency);
    // The engine lights with its own scene ambient; the view's keeps both roads alike.
    if (Qon::Gfx::qxVisualContext* context = m_pRenderSurface->GetVisualContext())
    {
        GLfloat ambient[4] = {0, 0, 0, 1};
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
        context->setSceneAmbient(Qon::Math::qxVec4f(ambient[0], ambient[1], ambient[2], ambient[3]));
    }
    // The matrices in force, which a tile or a shifted frustum may have changed since the projection
    // was set up; the engine leaves its own matrices and viewport behind, so the view's come back for
    // what the model draws.
    int tileViewport[4];
    double tileProjection[16];
    const bool bPlaced = PlaceTileInPicture(tileViewport, tileProjection);
    double projection[16], modelView[16];
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    m_pScene->SetProjectionMatrix(projection);
    m_pScene->SetViewMatrix(modelView);
    m_pScene->SetFrameParameters(GetLevelOfDetail(), threshold, bNicerTransparency);
    m_pScene->SetSortTransparency(bSort);
    m_pScene->SetPicture(bPlaced ? m_tilePlacement.picture : 0);
    // A tile drawn through its picture's projection draws only what reaches into the tile.
    if (bPlaced && m_tilePlacement.width > 0 && m_tilePlacement.height > 0)
    {
        const double reach = PixelsBeyondBounds(pOptions, m_pixelScale);
        const double width = m_tilePlacement.width, height = m_tilePlacement.height;
        auto ndcX = [&](double x) { return static_cast<float>(2.0 * (x - m_tilePlacement.x) / width - 1.0); };
        auto ndcY = [&](double y)
        { return static_cast<float>(2.0 * (y - m_tilePlacement.y) / height - 1.0); };
        m_pScene->SetCullWindow(
            ndcX(tileViewport[0] - reach), ndcX(tileViewport[0] + tileViewport[2] + reach),
            ndcY(tileViewport[1] - reach), ndcY(tileViewport[1] + tileViewport[3] + reach));
        m_pScene->SetCullWindowPixels(static_cast<float>(2.0 / width), static_cast<float>(2.0 / height),
                                      static_cast<float>(reach));
    }
    else
        m_pScene->ClearCullWindow();
    m_pScene->Render(m_pRenderSurface, m_frame.GetTransparencyPass(), m_frame.GetShadowPass());
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(modelView);
    if (bPlaced)
        RestoreTile(tileViewport, tileProjection);
    // The engine leaves its own GL state behind; the model's drawing starts from the view's. It draws
    // only what the Scene cannot.
    ResetDrawState();
    if (m_frame.GetPasses().strokes == EFrameRoad::Model)
        DrawStrokedEdgesOverScene();
    if (m_frame.GetPasses().text == EFrameRoad::Model)
        DrawTextAndDimensions();
}

bool CSketchView::PlaceTileInPicture(int tileViewport[4], double tileProjection[16])
{
    if (!m_frame.GetPasses().bTile)
        return false;
    glGetIntegerv(GL_VIEWPORT, tileViewport);
    glGetDoublev(GL_PROJECTION_MATRIX, tileProjection);
    // The picture's projection as the view definition makes it for the whole picture, with the
    // frame's depth range.
    CViewDefinition picture = m_viewDefinition;
    picture.SetViewportSize(m_tilePlacement.width, m_tilePlacement.height);
    picture.SetAdjustedFrustum(m_tilePlacement.bAdjusted, m_tilePlacement.left, m_tilePlacement.right,
                               m_tilePlacement.bottom, m_tilePlacement.top);
    glViewport(m_tilePlacement.x, m_tilePlacement.y, m_tilePlacement.width, m_tilePlacement.height);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(picture.GetProjectionMatrix().m_m);
    glMatrixMode(GL_MODELVIEW);
    if (m_pRenderSurface != nullptr)
        m_pRenderSurface->PlaceViewport(m_tilePlacement.x, m_tilePlacement.y, m_tilePlacement.width,
                                        m_tilePlacement.height);
    return true;
}

void CSketchView::RestoreTile(const int tileViewport[4], const double tileProjection[16])
{
    glViewport(tileViewport[0], tileViewport[1], tileViewport[2], tileViewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(tileProjection);
    glMatrixMode(GL_MODELVIEW);
    if (m_pRenderSurface != nullptr)
        m_pRenderSurface->PlaceViewport(tileViewport[0], tileViewport[1], tileViewport[2], tileViewport[3]);
}

void CSketchView::DrawStrokedEdgesOverScene()
{
    if (!UseStrokeEdges() || !AreEdgesDrawn())
        return;
    if (m_transparencyMode != 0 && m_frame.GetTransparencyPass() != 2)
        return;
    CComponent* pRoot = m_pModel != nullptr ? m_pModel->GetRootComponent() : nullptr;
    if (pRoot == nullptr)
        return;
    // The stroke pass of the model's own drawing: every edge takes its identity in the order the item
    // buffer gave them, so each chain finds itself in every tile. Drawing the whole model here would
    // lay its faces over the Scene's and leave the strokes out.
    CViewFrame::StrokePass strokes(m_frame);
    tavrel::NPREdgeSettings::BeginDraw();
    pRoot->DrawHighlightedEdges(this);
    tavrel::NPREdgeSettings::EndDraw();
}

void CSketchView::DrawTextAndDimensions()
{
    if (GetDrawMode() == kDrawItemBuffer)
        return;
    if (GetRenderingOptions() == nullptr || m_frame.GetTransparencyPass() > 1 || m_frame.GetShadowPass() == 1)
        return;
    if (CComponent* pRoot = m_pModel != nullptr ? m_pModel->GetRootComponent() : nullptr)
        pRoot->DrawAnnotations(this);
}
