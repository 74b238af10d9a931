#include "hlr/hlrsketchview.h"

#include <GL/gl.h>

#include <memory>

#include "hlr/hlr.h"
#include "model/draw/gltextcache.h"
#include "model/draw/iglcontext.h"
#include "model/draw/offscreenglcontext.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/font.h"

using tavrel::geometry::CPoint3d;
using tavrel::utils::CColor;

CHlrSketchView::CHlrSketchView() = default;

CHlrSketchView::~CHlrSketchView() = default;

// ---- captured

void CHlrSketchView::Begin(int primitiveType)
{
    if (m_pHlr != nullptr)
        m_pHlr->Begin(primitiveType);
}

void CHlrSketchView::End()
{
    if (m_pHlr != nullptr)
        m_pHlr->End();
}

void CHlrSketchView::Vertex(const CPoint3d& point)
{
    // The run works in model space: component placements pushed while drawing apply here.
    if (m_pHlr != nullptr)
        m_pHlr->Vertex(GetTransformation() * point);
}

void CHlrSketchView::Vertex(double x, double y, double z)
{
    Vertex(CPoint3d(x, y, z));
}

void CHlrSketchView::DepthFunc(int func)
{
    // Annotations drawn always on top are drawn without hiding; GL's own state stays as it is.
    if (m_pHlr != nullptr)
        m_pHlr->SetNoHiding(func == GL_ALWAYS);
}

void CHlrSketchView::DrawText(CKvFont* font, const CPoint3d& point, const CString& text, int alignment,
                              int justification, const CColor* color, bool bFrame, bool bText,
                              bool bScreenAligned, const tavrel::geometry::CPlane* plane, bool bKeepReadable,
                              IGLTextCache* cache)
{
    if (font == nullptr)
        return;
    font->ComputePixelSize();
    // The run measures the text by the cache's picture: a caller without a cache gets one for the call.
    std::unique_ptr<IGLTextCache> local;
    if (cache == nullptr)
    {
        local = std::make_unique<CGLTextImageCache>();
        cache = local.get();
    }
    font->DrawCachedText(text, justification, this, point, cache);
    if (m_pHlr != nullptr)
        m_pHlr->DrawText(font, point, text, alignment, justification, color, bFrame, bText, bScreenAligned,
                         plane, bKeepReadable, cache);
}

// ---- the picture of a tilted text

CDib* CHlrSketchView::RenderTextImage(int width, int height, CKvFont* font, const CString& text, int,
                                      int justification, const CColor* colour, IGLTextCache* cache)
{
    if (font == nullptr || width <= 0 || height <= 0)
        return nullptr;
    double savedModelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glGetDoublev(GL_MODELVIEW_MATRIX, savedModelView);
    // Mesa offers no 32-bit depth buffer: 24 bits, and 8 of stencil.
    std::unique_ptr<IGLContext> context(
        CreateOffscreenGLContext(0, 0, false, width, height, 24, 8, 8, 24, 0));
    if (!context)
        return nullptr;
    glEnable(GL_NORMALIZE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glViewport(0, 0, width, height);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (colour != nullptr)
        glColor4ub(colour->GetRed(), colour->GetGreen(), colour->GetBlue(), colour->GetAlpha());

    std::unique_ptr<IGLTextCache> local;
    if (cache == nullptr)
    {
        local = std::make_unique<CGLTextImageCache>();
        cache = local.get();
    }
    font->DrawCachedText(text, justification, this, CPoint3d(0.0, 0.0, 0.0), cache);
    if (CViewDefinition* pDefinition = GetViewDefinition())
        pDefinition->LoadGLMatrices();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(savedModelView);
    cache->Draw();
    glFlush();
    // The pbuffer has no front buffer: the picture is read from the buffer drawn into.
    CDib* pImage = context->ReadPixels();
    // What the cache made for this context dies with it.
    cache->Clear();
    context.reset();
    ResetOpenGL();
    return pImage;
}

// ---- forwarded to the real view; a proxy bound to none answers as a plain view

void CHlrSketchView::PushTransform(const tavrel::geometry::CTransformation& t, bool bApplyToGL)
{
    if (m_pRealView == nullptr)
        return CSketchView::PushTransform(t, bApplyToGL);
    m_pRealView->PushTransform(t, bApplyToGL);
}

void CHlrSketchView::PopTransform(bool bApplyToGL)
{
    if (m_pRealView == nullptr)
        return CSketchView::PopTransform(bApplyToGL);
    m_pRealView->PopTransform(bApplyToGL);
}

bool CHlrSketchView::IsTransformActive() const
{
    if (m_pRealView == nullptr)
        return CSketchView::IsTransformActive();
    return m_pRealView->IsTransformActive();
}

tavrel::geometry::CTransformation CHlrSketchView::GetTransformation() const
{
    if (m_pRealView == nullptr)
        return CSketchView::GetTransformation();
    return m_pRealView->GetTransformation();
}

tavrel::geometry::CTransformation CHlrSketchView::GetInverseTransformation() const
{
    if (m_pRealView == nullptr)
        return CSketchView::GetInverseTransformation();
    return m_pRealView->GetInverseTransformation();
}

tavrel::geometry::CPoint3d CHlrSketchView::GetLocalEyePoint() const
{
    if (m_pRealView == nullptr)
        return CSketchView::GetLocalEyePoint();
    return m_pRealView->GetLocalEyePoint();
}

tavrel::geometry::CUnitVector3d CHlrSketchView::GetLocalViewDirection() const
{
    if (m_pRealView == nullptr)
        return CSketchView::GetLocalViewDirection();
    return m_pRealView->GetLocalViewDirection();
}

void CHlrSketchView::PushLocalView(const tavrel::geometry::CPoint3d& eye,
                                   const tavrel::geometry::CUnitVector3d& direction)
{
    if (m_pRealView == nullptr)
        return CSketchView::PushLocalView(eye, direction);
    m_pRealView->PushLocalView(eye, direction);
}

tavrel::geometry::IGeomFilter* CHlrSketchView::GetGeomFilter() const
{
    if (m_pRealView == nullptr)
        return CSketchView::GetGeomFilter();
    return m_pRealView->GetGeomFilter();
}

void CHlrSketchView::ClearGeomFilters()
{
    if (m_pRealView == nullptr)
        return CSketchView::ClearGeomFilters();
    m_pRealView->ClearGeomFilters();
}

void CHlrSketchView::PushGeomFilter(tavrel::geometry::IGeomFilter* filter)
{
    if (m_pRealView == nullptr)
        return CSketchView::PushGeomFilter(filter);
    m_pRealView->PushGeomFilter(filter);
}

void CHlrSketchView::PopGeomFilter()
{
    if (m_pRealView == nullptr)
        return CSketchView::PopGeomFilter();
    m_pRealView->PopGeomFilter();
}

void CHlrSketchView::PushSectionPlane(CSectionPlane* plane, bool bApplyToGL)
{
    if (m_pRealView == nullptr)
        return CSketchView::PushSectionPlane(plane, bApplyToGL);
    m_pRealView->PushSectionPlane(plane, bApplyToGL);
}

void CHlrSketchView::PopSectionPlane(bool bApplyToGL)
{
    if (m_pRealView == nullptr)
        return CSketchView::PopSectionPlane(bApplyToGL);
    m_pRealView->PopSectionPlane(bApplyToGL);
}

CActiveSectionPlaneStack* CHlrSketchView::GetActiveSectionPlaneStack()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetActiveSectionPlaneStack();
    return m_pRealView->GetActiveSectionPlaneStack();
}

CKorvantaModel* CHlrSketchView::GetModel()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetModel();
    return m_pRealView->GetModel();
}

void CHlrSketchView::SetModel(CKorvantaModel* pModel)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetModel(pModel);
    m_pRealView->SetModel(pModel);
}

CViewDefinition* CHlrSketchView::GetViewDefinition()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetViewDefinition();
    return m_pRealView->GetViewDefinition();
}

const CViewDefinition* CHlrSketchView::GetViewDefinition() const
{
    if (m_pRealView == nullptr)
        return CSketchView::GetViewDefinition();
    return m_pRealView->GetViewDefinition();
}

tavrel::geometry::CRay3d CHlrSketchView::GetPickRay(POINT point)
{
    if (m_pRealView == nullptr)
        return CSketchView::GetPickRay(point);
    return m_pRealView->GetPickRay(point);
}

double CHlrSketchView::PixelsToModel(int pixels, const tavrel::geometry::CPoint3d& point)
{
    if (m_pRealView == nullptr)
        return CSketchView::PixelsToModel(pixels, point);
    return m_pRealView->PixelsToModel(pixels, point);
}

double CHlrSketchView::SetPixelScale(double scale)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetPixelScale(scale);
    return m_pRealView->SetPixelScale(scale);
}

double CHlrSketchView::GetPixelScale()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetPixelScale();
    return m_pRealView->GetPixelScale();
}

tavrel::geometry::CVector3d CHlrSketchView::PixelsToLocalModel(int pixels,
                                                               const tavrel::geometry::CPoint3d& point)
{
    if (m_pRealView == nullptr)
        return CSketchView::PixelsToLocalModel(pixels, point);
    return m_pRealView->PixelsToLocalModel(pixels, point);
}

bool CHlrSketchView::ModelToScreen(const tavrel::geometry::CPoint3d& model,
                                   tavrel::geometry::CPoint3d* screen)
{
    if (m_pRealView == nullptr)
        return CSketchView::ModelToScreen(model, screen);
    return m_pRealView->ModelToScreen(model, screen);
}

bool CHlrSketchView::ScreenToModel(const tavrel::geometry::CPoint3d& screen,
                                   tavrel::geometry::CPoint3d* model)
{
    if (m_pRealView == nullptr)
        return CSketchView::ScreenToModel(screen, model);
    return m_pRealView->ScreenToModel(screen, model);
}

int CHlrSketchView::GetSelectionDisplayMode()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetSelectionDisplayMode();
    return m_pRealView->GetSelectionDisplayMode();
}

unsigned CHlrSketchView::GetLevelOfDetail()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetLevelOfDetail();
    return m_pRealView->GetLevelOfDetail();
}

double CHlrSketchView::GetLevelOfDetailTime()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetLevelOfDetailTime();
    return m_pRealView->GetLevelOfDetailTime();
}

double CHlrSketchView::GetLastFrameTime()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetLastFrameTime();
    return m_pRealView->GetLastFrameTime();
}

double CHlrSketchView::GetAverageFrameTime()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetAverageFrameTime();
    return m_pRealView->GetAverageFrameTime();
}

void CHlrSketchView::SetFrameDelay(double seconds)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetFrameDelay(seconds);
    m_pRealView->SetFrameDelay(seconds);
}

bool CHlrSketchView::IsAccelerated()
{
    if (m_pRealView == nullptr)
        return CSketchView::IsAccelerated();
    return m_pRealView->IsAccelerated();
}

void CHlrSketchView::DrawLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2)
{
    if (m_pRealView == nullptr)
        return CSketchView::DrawLine(p1, p2);
    m_pRealView->DrawLine(p1, p2);
}

void CHlrSketchView::DrawStyledLine(const tavrel::geometry::CPoint3d& p1,
                                    const tavrel::geometry::CPoint3d& p2, const tavrel::utils::CColor& color,
                                    const double& width, const unsigned short& stipple)
{
    if (m_pRealView == nullptr)
        return CSketchView::DrawStyledLine(p1, p2, color, width, stipple);
    m_pRealView->DrawStyledLine(p1, p2, color, width, stipple);
}

void CHlrSketchView::DrawArrowLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                                   tavrel::utils::CColor color, unsigned short stipple, bool arrowAtStart,
                                   bool arrowAtEnd)
{
    if (m_pRealView == nullptr)
        return CSketchView::DrawArrowLine(p1, p2, color, stipple, arrowAtStart, arrowAtEnd);
    m_pRealView->DrawArrowLine(p1, p2, color, stipple, arrowAtStart, arrowAtEnd);
}

void CHlrSketchView::DrawBox(const tavrel::geometry::CBoundingBox3d& box, double width)
{
    if (m_pRealView == nullptr)
        return CSketchView::DrawBox(box, width);
    m_pRealView->DrawBox(box, width);
}

void CHlrSketchView::DrawBoxEdges(const tavrel::geometry::CBoundingBox3d& box,
                                  const tavrel::geometry::CPoint3d& eye, tavrel::utils::CColor frontColor,
                                  tavrel::utils::CColor backColor, double width, unsigned short stipple)
{
    if (m_pRealView == nullptr)
        return CSketchView::DrawBoxEdges(box, eye, frontColor, backColor, width, stipple);
    m_pRealView->DrawBoxEdges(box, eye, frontColor, backColor, width, stipple);
}

void CHlrSketchView::DrawInfiniteLine(const tavrel::geometry::CLine3d& line, unsigned short stipple,
                                      bool bInfinite, tavrel::utils::CColor color, double width)
{
    if (m_pRealView == nullptr)
        return CSketchView::DrawInfiniteLine(line, stipple, bInfinite, color, width);
    m_pRealView->DrawInfiniteLine(line, stipple, bInfinite, color, width);
}

void CHlrSketchView::ResetDrawState()
{
    if (m_pRealView == nullptr)
        return CSketchView::ResetDrawState();
    m_pRealView->ResetDrawState();
}

void CHlrSketchView::SetLineWidth(double width)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetLineWidth(width);
    m_pRealView->SetLineWidth(width);
}

double CHlrSketchView::GetLineWidth()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetLineWidth();
    return m_pRealView->GetLineWidth();
}

void CHlrSketchView::SetLineStipple(unsigned short pattern)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetLineStipple(pattern);
    m_pRealView->SetLineStipple(pattern);
}

unsigned short CHlrSketchView::GetLineStipple()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetLineStipple();
    return m_pRealView->GetLineStipple();
}

bool CHlrSketchView::IsLineStippled()
{
    if (m_pRealView == nullptr)
        return CSketchView::IsLineStippled();
    return m_pRealView->IsLineStippled();
}

bool CHlrSketchView::SetLighting(bool bOn)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetLighting(bOn);
    return m_pRealView->SetLighting(bOn);
}

void CHlrSketchView::SetColor(tavrel::utils::CColor color)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetColor(color);
    m_pRealView->SetColor(color);
}

void CHlrSketchView::SetColor(double red, double green, double blue, double alpha)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetColor(red, green, blue, alpha);
    m_pRealView->SetColor(red, green, blue, alpha);
}

tavrel::utils::CColor CHlrSketchView::GetColor()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetColor();
    return m_pRealView->GetColor();
}

bool CHlrSketchView::MakeCurrent()
{
    if (m_pRealView == nullptr)
        return CSketchView::MakeCurrent();
    return m_pRealView->MakeCurrent();
}

void CHlrSketchView::PushInstance(CComponentInstance* pInstance)
{
    if (m_pRealView == nullptr)
        return CSketchView::PushInstance(pInstance);
    m_pRealView->PushInstance(pInstance);
}

void CHlrSketchView::PopInstance()
{
    if (m_pRealView == nullptr)
        return CSketchView::PopInstance();
    m_pRealView->PopInstance();
}

int CHlrSketchView::GetInstancePathDepth()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetInstancePathDepth();
    return m_pRealView->GetInstancePathDepth();
}

CInstancePath& CHlrSketchView::GetInstancePath()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetInstancePath();
    return m_pRealView->GetInstancePath();
}

bool CHlrSketchView::IsComponentFaded()
{
    if (m_pRealView == nullptr)
        return CSketchView::IsComponentFaded();
    return m_pRealView->IsComponentFaded();
}

void CHlrSketchView::ApplyComponentFade(tavrel::utils::CColor& color)
{
    if (m_pRealView == nullptr)
        return CSketchView::ApplyComponentFade(color);
    m_pRealView->ApplyComponentFade(color);
}

bool CHlrSketchView::IsHiddenByComponentContext(CDrawingElement* pElement)
{
    if (m_pRealView == nullptr)
        return CSketchView::IsHiddenByComponentContext(pElement);
    return m_pRealView->IsHiddenByComponentContext(pElement);
}

EComponentColorMode CHlrSketchView::GetComponentColorMode()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetComponentColorMode();
    return m_pRealView->GetComponentColorMode();
}

void CHlrSketchView::PushComponentColorMode(EComponentColorMode mode)
{
    if (m_pRealView == nullptr)
        return CSketchView::PushComponentColorMode(mode);
    m_pRealView->PushComponentColorMode(mode);
}

void CHlrSketchView::PopComponentColorMode()
{
    if (m_pRealView == nullptr)
        return CSketchView::PopComponentColorMode();
    m_pRealView->PopComponentColorMode();
}

void CHlrSketchView::BeginComponentContext(CKorvantaModel* pModel)
{
    if (m_pRealView == nullptr)
        return CSketchView::BeginComponentContext(pModel);
    m_pRealView->BeginComponentContext(pModel);
}

void CHlrSketchView::EndComponentContext()
{
    if (m_pRealView == nullptr)
        return CSketchView::EndComponentContext();
    m_pRealView->EndComponentContext();
}

double CHlrSketchView::GetLineWidthScale()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetLineWidthScale();
    return m_pRealView->GetLineWidthScale();
}

void CHlrSketchView::SetLineWidthScale(double scale)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetLineWidthScale(scale);
    m_pRealView->SetLineWidthScale(scale);
}

unsigned CHlrSketchView::GetCurrentDisplayList()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetCurrentDisplayList();
    return m_pRealView->GetCurrentDisplayList();
}

void CHlrSketchView::SetCurrentDisplayList(unsigned dl)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetCurrentDisplayList(dl);
    m_pRealView->SetCurrentDisplayList(dl);
}

CLayer* CHlrSketchView::GetCurrentLayer()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetCurrentLayer();
    return m_pRealView->GetCurrentLayer();
}

void CHlrSketchView::PushLayer(CLayer* pLayer)
{
    if (m_pRealView == nullptr)
        return CSketchView::PushLayer(pLayer);
    m_pRealView->PushLayer(pLayer);
}

void CHlrSketchView::PopLayer()
{
    if (m_pRealView == nullptr)
        return CSketchView::PopLayer();
    m_pRealView->PopLayer();
}

bool CHlrSketchView::PushMaterial(CMaterial* pMaterial)
{
    if (m_pRealView == nullptr)
        return CSketchView::PushMaterial(pMaterial);
    return m_pRealView->PushMaterial(pMaterial);
}

bool CHlrSketchView::PopMaterial()
{
    if (m_pRealView == nullptr)
        return CSketchView::PopMaterial();
    return m_pRealView->PopMaterial();
}

CMaterial* CHlrSketchView::GetGLMaterial()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetGLMaterial();
    return m_pRealView->GetGLMaterial();
}

CRenderingOptions* CHlrSketchView::GetRenderingOptions()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetRenderingOptions();
    return m_pRealView->GetRenderingOptions();
}

tavrel::utils::CColor CHlrSketchView::GetForegroundColor()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetForegroundColor();
    return m_pRealView->GetForegroundColor();
}

tavrel::utils::CColor CHlrSketchView::GetBackgroundColor()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetBackgroundColor();
    return m_pRealView->GetBackgroundColor();
}

tavrel::utils::CColor CHlrSketchView::GetAxisColorForDirection(const tavrel::geometry::CPoint3d& p1,
                                                               const tavrel::geometry::CPoint3d& p2)
{
    if (m_pRealView == nullptr)
        return CSketchView::GetAxisColorForDirection(p1, p2);
    return m_pRealView->GetAxisColorForDirection(p1, p2);
}

tavrel::utils::CColor CHlrSketchView::GetAxisColor(int axis)
{
    if (m_pRealView == nullptr)
        return CSketchView::GetAxisColor(axis);
    return m_pRealView->GetAxisColor(axis);
}

void CHlrSketchView::SetupFog(bool bEnable)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetupFog(bEnable);
    m_pRealView->SetupFog(bEnable);
}

void CHlrSketchView::ResetOpenGL()
{
    if (m_pRealView == nullptr)
        return CSketchView::ResetOpenGL();
    m_pRealView->ResetOpenGL();
}

void CHlrSketchView::GetViewportSize(int& width, int& height)
{
    if (m_pRealView == nullptr)
        return CSketchView::GetViewportSize(width, height);
    m_pRealView->GetViewportSize(width, height);
}

bool CHlrSketchView::GetOutputFlag()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetOutputFlag();
    return m_pRealView->GetOutputFlag();
}

void CHlrSketchView::SetOutputFlag(bool bFlag)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetOutputFlag(bFlag);
    m_pRealView->SetOutputFlag(bFlag);
}

CKvFont* CHlrSketchView::GetFont()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetFont();
    return m_pRealView->GetFont();
}

void CHlrSketchView::SetStoredViewportSize(int width, int height)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetStoredViewportSize(width, height);
    m_pRealView->SetStoredViewportSize(width, height);
}

void CHlrSketchView::GetStoredViewportSize(int& width, int& height)
{
    if (m_pRealView == nullptr)
        return CSketchView::GetStoredViewportSize(width, height);
    m_pRealView->GetStoredViewportSize(width, height);
}

tavrel::geometry::CPoint2d CHlrSketchView::ScreenToDevice(const tavrel::geometry::CPoint2d& point)
{
    if (m_pRealView == nullptr)
        return CSketchView::ScreenToDevice(point);
    return m_pRealView->ScreenToDevice(point);
}

tavrel::geometry::CPoint2d CHlrSketchView::DeviceToScreen(const tavrel::geometry::CPoint2d& point)
{
    if (m_pRealView == nullptr)
        return CSketchView::DeviceToScreen(point);
    return m_pRealView->DeviceToScreen(point);
}

void CHlrSketchView::SetStoredFrustum(double left, double right, double bottom, double top)
{
    if (m_pRealView == nullptr)
        return CSketchView::SetStoredFrustum(left, right, bottom, top);
    m_pRealView->SetStoredFrustum(left, right, bottom, top);
}

bool CHlrSketchView::GetStoredFrustum(double* left, double* right, double* bottom, double* top)
{
    if (m_pRealView == nullptr)
        return CSketchView::GetStoredFrustum(left, right, bottom, top);
    return m_pRealView->GetStoredFrustum(left, right, bottom, top);
}

bool CHlrSketchView::GetPictureFrustum(double& left, double& right, double& bottom, double& top)
{
    if (m_pRealView == nullptr)
        return CSketchView::GetPictureFrustum(left, right, bottom, top);
    return m_pRealView->GetPictureFrustum(left, right, bottom, top);
}

void CHlrSketchView::GetPictureSize(int& width, int& height)
{
    if (m_pRealView == nullptr)
        return CSketchView::GetPictureSize(width, height);
    m_pRealView->GetPictureSize(width, height);
}

double CHlrSketchView::GetScreenScale()
{
    if (m_pRealView == nullptr)
        return CSketchView::GetScreenScale();
    return m_pRealView->GetScreenScale();
}

void CHlrSketchView::Invalidate(bool bNow)
{
    if (m_pRealView == nullptr)
        return CSketchView::Invalidate(bNow);
    m_pRealView->Invalidate(bNow);
}

void CHlrSketchView::WindowHook1(POINT& point)
{
    if (m_pRealView == nullptr)
        return CSketchView::WindowHook1(point);
    m_pRealView->WindowHook1(point);
}

void CHlrSketchView::WindowHook2()
{
    if (m_pRealView == nullptr)
        return CSketchView::WindowHook2();
    m_pRealView->WindowHook2();
}

void CHlrSketchView::WindowHook3()
{
    if (m_pRealView == nullptr)
        return CSketchView::WindowHook3();
    m_pRealView->WindowHook3();
}
