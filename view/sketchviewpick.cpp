// The view's side of picking: the pick volumes it pushes as geometry filters, the selection commands,
// the point under a pixel and leaving the 2D image state, which needs that point.
#include <cmath>

#include "foundation/notificationcenter.h"
#include "geometry/geomfilter.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/entity/selectionset.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "view/pickhelper.h"
#include "view/sketchview.h"
#include "view/viewnotifications.h"

using namespace tavrel::geometry;

// Builds six-plane volumes from screen rectangles, pixels or the view's frustum and hands them to
// PushGeomFilter() as new filters. The planes come from m_viewDefinition at the moment of the
// push, so a filter describes the camera in force then. Selection commands do nothing without a
// model, whereas PickPointUnderPixel() returns a point in either case. LeaveTwoDimensionalView()
// relies on that point to aim the camera before it switches the 2D state off.
bool CSketchView::GetStoredFrustum(double* left, double* right, double* bottom, double* top)
{
    double l = 0.0, r = 0.0, b = 0.0, t = 0.0;
    const bool bAdjusted = m_viewDefinition.GetFrustum(l, r, b, t);
    // Null pointers are skipped, and the others are written even when the method returns false.
    if (left != nullptr)
        *left = l;
    if (right != nullptr)
        *right = r;
    if (bottom != nullptr)
        *bottom = b;
    if (top != nullptr)
        *top = t;
    return bAdjusted;
}

void CSketchView::PushWindowFilter(double x1, double x2, double y1, double y2)
{
    CPlane planes[6];
    // The planes are computed exactly as in PushCrossingFilter(); only the filter class differs.
    m_viewDefinition.GetPickPlanes(x1, x2, y1, y2, planes);
    PushGeomFilter(
        new CGeomFilterInsideVolume(planes[0], planes[1], planes[2], planes[3], planes[4], planes[5]));
}

void CSketchView::PushCrossingFilter(double x1, double x2, double y1, double y2)
{
    CPlane planes[6];
    m_viewDefinition.GetPickPlanes(x1, x2, y1, y2, planes);
    PushGeomFilter(
        new CGeomFilterCrossingVolume(planes[0], planes[1], planes[2], planes[3], planes[4], planes[5]));
}

void CSketchView::PushApertureFilter(const POINT& point, int size)
{
    CPlane planes[6];
    m_viewDefinition.GetPickPlanes(CPoint2d(point.x, point.y), size, planes);
    PushGeomFilter(
        new CGeomFilterCrossingVolume(planes[0], planes[1], planes[2], planes[3], planes[4], planes[5]));
}

void CSketchView::PushFrustumFilter()
{
    CPlane planes[6];
    m_viewDefinition.GetFrustumPlanes(planes);
    PushGeomFilter(
        new CGeomFilterCrossingVolume(planes[0], planes[1], planes[2], planes[3], planes[4], planes[5]));
}

void CSketchView::PushExpandedFrustumFilter()
{
    CPlane planes[6];
    m_viewDefinition.GetFrustumPlanes(planes);
    // The inner crossing volume is a temporary that dies with this statement.
    // BuildShadowDisplayList() uses this filter because a caster outside the view can still throw
    // its shadow into it.
    PushGeomFilter(new CGeomFilterCrossingExpandedVolume(
        CGeomFilterCrossingVolume(planes[0], planes[1], planes[2], planes[3], planes[4], planes[5])));
}

void CSketchView::PushSelectAllFilter()
{
    PushGeomFilter(new CGeomFilterSelectAll);
}

void CSketchView::ZoomSelection()
{
    if (m_pModel == nullptr)
        return;
    // The iterator belongs to this method and is valid only until ZoomExtents() returns.
    IEntityIterator* pSelection = m_pModel->GetSelectionSet().CreateIterator();
    ZoomExtents(pSelection);
    delete pSelection;
}

void CSketchView::SelectAll()
{
    if (m_pModel == nullptr)
        return;
    CSelectionSet& selection = m_pModel->GetSelectionSet();
    // Listeners stay off from the clearing to the end of the refill and must be enabled again on
    // every way out.
    selection.DisableListeners();
    selection.Clear(true);
    {
        CSelAllPickHelper helper(this);
        helper.SelectAllInComponent(&selection, 1, m_pModel->GetActiveComponent(), nullptr, true);
    }
    selection.EnableListeners(true);
    Invalidate(false);
}

void CSketchView::DeselectAll()
{
    if (m_pModel == nullptr)
        return;
    m_pModel->GetSelectionSet().Clear(true);
    Invalidate(false);
}

CPoint3d CSketchView::PickPointUnderPixel(POINT point)
{
    CPickHelper helper(this, point, 0);
    CPoint3d picked;
    if (helper.PickModelPoint(picked))
        return picked;
    const CPoint3d center =
        m_pModel != nullptr ? m_pModel->GetRootComponent()->GetBoundsCenter() : CPoint3d(0.0, 0.0, 0.0);
    // With no hit, the ray's point for the model's bounds centre stands in, which keeps the depth
    // near the model; without a model the world origin is projected.
    return helper.GetWorldPickRay().ProjectPoint(center);
}

bool CSketchView::LeaveTwoDimensionalView(int x, int y)
{
    if (!m_viewDefinition.GetCamera().Is2d())
        return false;
    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    const int width = viewport[2];
    const int height = viewport[3];
    // The pair (-1, -1) asks for the middle of the viewport; a single -1 is taken as a coordinate.
    if (x == -1 && y == -1)
    {
        x = width / 2;
        y = height / 2;
    }
    // Picking has to precede the camera changes below, since the pixel refers to the 2D view.
    const CPoint3d picked = PickPointUnderPixel(POINT{x, y});

    // The angles between the view direction and the ray through (x, y) in the undistorted image.
    const double xn = width > 0 ? 2.0 * x / width - 1.0 : 0.0;
    // Pixel rows count downwards, so y is flipped: height 600 and y 150 give 0.5. An empty
    // viewport gives 0, the centre.
    const double yn = height > 0 ? 2.0 * (height - y) / height - 1.0 : 0.0;
    const double n = m_viewDefinition.GetNear();
    double l = 0.0, r = 0.0, b = 0.0, t = 0.0;
    m_viewDefinition.GetNearPlaneExtents(l, r, b, t, false);
    const double horizontal = std::atan2(xn * l, n);
    const double vertical = std::atan2(yn * t, std::sqrt((xn * l) * (xn * l) + n * n));

    const CCamera& camera = m_viewDefinition.GetCamera();
    const CPoint3d eye = camera.GetEye();
    CPoint3d target = camera.GetTarget();
    CVector3d up = CVector3d(camera.GetUp());
    // A point practically at the eye gives no direction, so the old target stays.
    if ((picked - eye).Length() > g_lengthTolerance)
        target = picked;
    CUnitVector3d direction, right;
    // Works on target and up by reference, so it must run again after each change of target; the
    // second rotation needs the up vector made square to the first.
    const auto frame = [&]()
    {
        direction = CUnitVector3d(target - eye);
        right = CUnitVector3d(CVector3d(direction).Cross(up));
        up = CVector3d(right).Cross(CVector3d(direction));
    };
    frame();
    target = CTransformation::Rotation(eye, right, -vertical) * target;
    frame();
    target = CTransformation::Rotation(eye, CUnitVector3d(up), -horizontal) * target;
    frame();

    // The eye moves towards the picked point as far as the 2D zoom had enlarged the image.
    CVector3d toPicked = picked - eye;
    const double pickedDistance = toPicked.Length();
    // With a scale of 0.5 and a point 10 away, the new eye stands 5 from it.
    toPicked = pickedDistance > g_lengthTolerance ? toPicked * camera.Get2dScale() : CVector3d(0.0, 0.0, 0.0);
    const CPoint3d newEye = picked - toPicked;
    // Rotating about the eye kept the target's distance, which carries over unscaled.
    const CPoint3d newTarget = newEye + CVector3d(direction) * (eye - target).Length();
    m_viewDefinition.SetEyeTargetUp(newEye, newTarget, up);
    m_viewDefinition.Set2d(false, 1.0, 0.0, 0.0);

    if (m_pModel != nullptr && m_pModel->GetBackgroundImage() != nullptr)
    {
        CUndoSuspend suspend(true);
        m_pModel->SetBackgroundImage(nullptr);
        m_bDrawModel = true;
        // The camera is edited as a copy, taken after the new eye and target are set so that they
        // survive SetCamera().
        CCamera withoutAspect = m_viewDefinition.GetCamera();
        withoutAspect.SetAspectRatio(0.0);
        m_viewDefinition.SetCamera(withoutAspect);
        CNotificationCenter::GetInstance()->PostNotification(notification::kResynchUI, m_pModel);
    }
    Invalidate(false);
    return true;
}
