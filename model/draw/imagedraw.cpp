// How an image shows in a view: its picture face drawn textured and shaded whatever the view's style,
// pushed towards or away from the eye so that it shows over or under the face it lies on, and picked
// on its plane.
#include "foundation/notificationcenter.h"
#include "geometry/plane.h"
#include "model/entity/instancepath.h"
#include "model/materials/modelimage.h"
#include "model/options/renderingoptions.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"
#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"

using namespace tavrel::geometry;

namespace
{

constexpr double kNearOffset = -1.5;
constexpr double kFarOffset = 2.0;
constexpr int kImageRenderMode = 2;
constexpr unsigned kImageRequiredDetail = 6;

// The settings an image overrides for its own drawing, put back as they were afterwards. The
// overrides are the image's business alone, so they announce nothing.
class CImageDrawOptions
{
public:
    explicit CImageDrawOptions(CRenderingOptions* pOptions) : m_pOptions(pOptions)
    {
        if (m_pOptions == nullptr)
            return;
        m_bTexture = m_pOptions->GetTexture();
        m_bColorByLayer = m_pOptions->GetDisplayColorByLayer();
        m_renderMode = m_pOptions->GetRenderMode();
        m_edgeDisplayMode = m_pOptions->GetEdgeDisplayMode();
        m_bSilhouettes = m_pOptions->GetDrawSilhouettes();
        CNotificationSuspender quiet;
        m_pOptions->SetDrawSilhouettes(false);
        m_pOptions->SetDisplayColorByLayer(false);
        m_pOptions->SetRenderMode(kImageRenderMode);
    }
    ~CImageDrawOptions()
    {
        if (m_pOptions == nullptr)
            return;
        CNotificationSuspender quiet;
        m_pOptions->SetTexture(m_bTexture);
        m_pOptions->SetDisplayColorByLayer(m_bColorByLayer);
        m_pOptions->SetRenderMode(m_renderMode);
        m_pOptions->SetEdgeDisplayMode(m_edgeDisplayMode);
        m_pOptions->SetDrawSilhouettes(m_bSilhouettes);
    }
    CImageDrawOptions(const CImageDrawOptions&) = delete;
    CImageDrawOptions& operator=(const CImageDrawOptions&) = delete;

    void SetTexture(bool bOn)
    {
        CNotificationSuspender quiet;
        if (m_pOptions != nullptr)
            m_pOptions->SetTexture(bOn);
    }
    void SetEdgeDisplayMode(int mode)
    {
        CNotificationSuspender quiet;
        if (m_pOptions != nullptr)
            m_pOptions->SetEdgeDisplayMode(mode);
    }

private:
    CRenderingOptions* m_pOptions;
    bool m_bTexture = false;
    bool m_bColorByLayer = false;
    int m_renderMode = 0;
    int m_edgeDisplayMode = 0;
    bool m_bSilhouettes = false;
};

} // namespace

void CImage::Draw(IModelView* pView)
{
    if (pView == nullptr)
        return;
    CUndoSuspend suspend(true);
    CImageDrawOptions options(pView->GetRenderingOptions());
    bool bPushedDetail = false;
    if (pView->GetDrawMode() == kDrawItemBuffer)
    {
        options.SetTexture(false);
        pView->SetLighting(false);
    }
    else
    {
        options.SetTexture(true);
        if ((pView->GetLevelOfDetail() & LOD_FACES) != 0)
        {
            pView->PushRequiredLevelOfDetail(kImageRequiredDetail);
            bPushedDetail = true;
        }
        pView->SetLighting(true);
    }

    // The face lies in the definition: the path through this image places it in the model.
    CInstancePath path = pView->GetInstancePath();
    path.Push(this);
    pView->PushTransform(m_transform, false);
    CFace* pFace = GetFace();
    m_bFrontFacingAtDraw = pFace != nullptr && pFace->IsFrontFacing(pView, &path);
    pView->PopTransform(false);
    m_bGluedAtDraw = IsGlued();

    const double offset = UsesNearOffset() ? kNearOffset : kFarOffset;
    pView->PushPolygonOffset(true, offset, offset);
    options.SetEdgeDisplayMode(!IsSelected() && IsInFlaggedContext(pView) ? 1 : 0);
    CComponentInstance::Draw(pView);
    pView->PopPolygonOffset();
    if (bPushedDetail)
        pView->PopRequiredLevelOfDetail();
}

bool CImage::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    CFace* pFace = GetFace();
    if (pFace == nullptr)
        return false;
    CPlane plane = pFace->GetPlane();
    m_transform.Transform(plane);
    const CRay3d& ray = pick.GetLocalPickRay();
    CPoint3d hit;
    if (!ray.Intersect(plane, hit))
        return false;
    dNear = dFar = ray.GetOrigin().Distance(hit);
    return true;
}
