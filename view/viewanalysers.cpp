/*
 * Finds how deep the drawn pixels of a view lie, where the middle of its visible geometry is, and
 * which camera shows the whole model. CViewAnalyzer reads the OpenGL depth buffer. The two finders
 * work on geometry: they pass themselves to each element's Pick, gather points through TestPoint
 * and TestSegment into their fields, and compute a result when the walk is over. Those fields are
 * shared by the methods of a finder and reset for each collection, so one search has to end before
 * the next begins.
 */
#include "view/viewanalysers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "geometry/geomfilter.h"
#include "geometry/lineutils.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/entity/entityset.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/text.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;

namespace
{

// The cleared depth never counts; compared in the buffer's own precision.
constexpr float kDrawnDepthLimit = 0.99999f;
// Side in pixels of the first block read around a point, and also the width of the first ring's
// strips.
constexpr int kAnalyzerStartSize = 100;
constexpr double kDegreesToRadians = 0.0174532925199433;

// Gives null for a null view and for one that is not an ISketchView; a finder without a view
// returns early from its searches.
ISketchView* SketchViewOf(IModelView* pView)
{
    return dynamic_cast<ISketchView*>(pView);
}

CLayer* ModelDefaultLayer(CKorvantaModel* pModel)
{
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    CLayerManager* pLayers = pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
    return pLayers != nullptr ? pLayers->GetDefaultLayer() : nullptr;
}

bool IsDimensionOrText(int type)
{
    return type == KVR_Dimension || type == KVR_DimensionLinear || type == KVR_DimensionRadial ||
           type == KVR_Text;
}

} // namespace

// ---- CViewAnalyzer

CViewAnalyzer::CViewAnalyzer(IModelView* pView)
    : m_pView(pView), m_count(0), m_depthSum(0.0), m_viewport{0, 0, 0, 0}, m_xmin(0), m_ymin(0), m_xmax(0),
      m_ymax(0), m_flipBase(0)
{
    // This viewport is needed just for m_flipBase; the OpenGL viewport overwrites it below. An
    // OpenGL context has to be current for that call and for the later reads.
    if (pView != nullptr)
        pView->GetViewDefinition()->GetViewport(m_viewport);
    // Window rows count down from the top, OpenGL rows up from the bottom. With a viewport at 0 of
    // height 600 and m_ymin 0, window row 10 becomes OpenGL row 600 - 10 + 0 = 590.
    m_flipBase = m_viewport[1] + m_viewport[3];
    glGetIntegerv(GL_VIEWPORT, m_viewport);
    m_xmin = m_viewport[0];
    m_ymin = m_viewport[1];
    m_xmax = m_viewport[0] + m_viewport[2];
    m_ymax = m_viewport[1] + m_viewport[3];
}

// Adds to m_count and m_depthSum without resetting them, so several strips can build one mean. It
// reads row by row, so a buffer one viewport wide serves any height. An empty strip, which the
// ring search produces at the viewport's edge, is skipped.
void CViewAnalyzer::ReadRect(int x, int y, int width, int height, std::vector<float>& row)
{
    if (width <= 0 || height <= 0 || static_cast<size_t>(width) > row.size())
        return;
    for (int r = y; r < y + height; ++r)
    {
        glReadPixels(x, r, width, 1, GL_DEPTH_COMPONENT, GL_FLOAT, row.data());
        for (int i = 0; i < width; ++i)
            if (row[static_cast<size_t>(i)] < kDrawnDepthLimit)
            {
                ++m_count;
                m_depthSum += row[static_cast<size_t>(i)];
            }
    }
}

// Reads a block around the point and, if nothing is drawn there, widens it ring by ring until
// something is found or the viewport is covered. An empty viewport leaves the count at 0.
void CViewAnalyzer::AnalyzeAroundPoint(const POINT& point)
{
    m_count = 0;
    m_depthSum = 0.0;
    if (m_xmax <= m_xmin || m_ymax <= m_ymin)
        return;
    std::vector<float> row(static_cast<size_t>(m_xmax - m_xmin + 1));
    int x = point.x - kAnalyzerStartSize / 2;
    int y = m_flipBase - point.y + m_ymin - kAnalyzerStartSize / 2;
    // The corner is clamped before the size is cut. In a 600 pixel high viewport a point on OpenGL
    // row 590 starts the block at 540 and leaves 60 rows; near the left or bottom edge the block
    // is shifted inward instead.
    x = std::clamp(x, m_xmin, m_xmax);
    y = std::clamp(y, m_ymin, m_ymax);
    int width = std::min(kAnalyzerStartSize, m_xmax - x);
    int height = std::min(kAnalyzerStartSize, m_ymax - y);
    ReadRect(x, y, width, height, row);
    // Each ring reads only its new strips, and the strips double: far geometry costs few rings.
    int stepX = kAnalyzerStartSize, stepY = kAnalyzerStartSize;
    // The covered side grows from 100 to 300, 700 and 1500 pixels as the step doubles. The test
    // comes after a whole ring, so the mean takes in all four strips of the ring that found
    // something.
    while (m_count == 0 && (x > m_xmin || y > m_ymin || x + width < m_xmax || y + height < m_ymax))
    {
        const int left = std::min(stepX, x - m_xmin);
        ReadRect(x - left, y, left, height, row);
        x -= left;
        width += left;
        const int right = std::min(stepX, m_xmax - (x + width));
        ReadRect(x + width, y, right, height, row);
        width += right;
        const int bottom = std::min(stepY, y - m_ymin);
        // The width already includes the left and right strips, so the bottom and top strips cover
        // the corners and no pixel is counted twice.
        ReadRect(x, y - bottom, width, bottom, row);
        y -= bottom;
        height += bottom;
        const int top = std::min(stepY, m_ymax - (y + height));
        ReadRect(x, y + height, width, top, row);
        height += top;
        stepX *= 2;
        stepY *= 2;
    }
}

// The corners may come in any order, since both axes are sorted after the flip. For a format other
// than GL_DEPTH_COMPONENT nothing is read and the count stays 0.
void CViewAnalyzer::AnalyzeRect(const POINT& p1, const POINT& p2, GLenum format)
{
    m_count = 0;
    m_depthSum = 0.0;
    if (format != GL_DEPTH_COMPONENT || m_xmax <= m_xmin || m_ymax <= m_ymin)
        return;
    const int row1 = m_flipBase - p1.y + m_ymin;
    const int row2 = m_flipBase - p2.y + m_ymin;
    int x0 = std::clamp(static_cast<int>(std::min(p1.x, p2.x)), m_xmin, m_xmax);
    int x1 = std::clamp(static_cast<int>(std::max(p1.x, p2.x)), m_xmin, m_xmax);
    int y0 = std::clamp(std::min(row1, row2), m_ymin, m_ymax);
    int y1 = std::clamp(std::max(row1, row2), m_ymin, m_ymax);
    std::vector<float> row(static_cast<size_t>(m_xmax - m_xmin + 1));
    // The upper column and row are left out, so two equal corners read no pixels.
    ReadRect(x0, y0, x1 - x0, y1 - y0, row);
}

// Depths 0.2 and 0.6 give 0.4. With no drawn pixel the middle of the depth range, 0.5, is
// returned, which also avoids a division by zero.
double CViewAnalyzer::GetMeanDepth() const
{
    return m_count < 1 ? 0.5 : m_depthSum / m_count;
}

// ---- CViewCenterFinder

CViewCenterFinder::CViewCenterFinder(IModelView* pView)
    : m_depthLimit(std::numeric_limits<double>::infinity()), m_depthSum(0.0), m_count(0)
{
    ISketchView* pSketchView = SketchViewOf(pView);
    KV_ASSERT(pSketchView);
    SetView(pSketchView);
    // The eye is taken once, here. Depths are measured from it, so the finder's results belong to
    // the camera it was built with.
    if (pSketchView != nullptr)
        m_eye = pSketchView->GetViewDefinition()->GetCamera().GetEye();
    m_pointBox.SetEmpty();
    InitViewportVolume();
}

// Makes the whole viewport the pick rectangle and aims the pick ray through its centre. TestPoint
// measures depth along that ray, so both have to be in place before any collection.
void CViewCenterFinder::InitViewportVolume()
{
    ISketchView* pView = GetView();
    if (pView == nullptr)
        return;
    int viewport[4];
    pView->GetViewDefinition()->GetViewport(viewport);
    InitRectangle(pView, POINT{viewport[0], viewport[1]},
                  POINT{viewport[0] + viewport[2], viewport[1] + viewport[3]}, kPickWindow);
    const CPoint2d centre = pView->GetViewDefinition()->GetViewportCenter();
    SetWorldPickRay(pView->GetPickRay(POINT{static_cast<LONG>(centre.X()), static_cast<LONG>(centre.Y())}));
}

// Counts a point only if it projects inside the pick rectangle and the depth range 0 to 1. Returns
// 1 for a point inside and 0 otherwise.
int CViewCenterFinder::TestPoint(const CPoint3d& point)
{
    ISketchView* pView = GetView();
    if (pView == nullptr)
        return 0;
    // Inside a nested instance the point arrives in local coordinates, while the eye, the box and
    // the projection are in world coordinates.
    const CPoint3d world = IsTransformActive() ? GetTransformation() * point : point;
    CPoint3d window;
    if (!pView->GetViewDefinition()->Project(world, window))
        return 0;
    const double* rect = GetPickRect();
    if (window.m_z < 0.0 || window.m_z > 1.0 || window.m_x < rect[0] || window.m_x > rect[1] ||
        window.m_y < rect[2] || window.m_y > rect[3])
        return 0;
    // Distance along the pick ray, not straight to the point, so points side by side in the
    // picture at the same depth weigh the same.
    const double depth = (world - m_eye).Dot(CVector3d(GetWorldPickRay().GetDirection()));
    // A point beyond the limit is left out of the mean but still enters the box and still counts
    // as a hit.
    if (depth < m_depthLimit)
    {
        ++m_count;
        m_depthSum += depth;
    }
    m_pointBox.Add(world);
    return 1;
}

int CViewCenterFinder::TestSegment(const CPoint3d& p1, const CPoint3d& p2)
{
    const int result = TestPoint(p1);
    return result != 0 ? TestPoint(p2) : result;
}

// Runs over the visible elements of the root component and leaves the box of their points and
// their mean depth. The instance layer and section planes pushed before the walk are popped after
// it.
void CViewCenterFinder::CollectPoints()
{
    m_count = 0;
    m_depthSum = 0.0;
    m_pointBox.SetEmpty();
    ISketchView* pView = GetView();
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    if (pModel == nullptr)
        return;
    pView->PushInstanceLayer(true);
    pModel->PushActiveSectionPlanes(pView, 0, true);
    IEntityIterator* pElements = pModel->GetRootComponent()->CreateIterator();
    CEntity* pEntity = nullptr;
    while (pElements != nullptr && pElements->Next(pEntity))
    {
        // The type test has to precede the cast below, which checks nothing at run time.
        if (pEntity == nullptr || !pEntity->IsDrawingElement())
            continue;
        auto* pElement = static_cast<CDrawingElement*>(pEntity);
        if (!pElement->IsVisible(pView))
            continue;
        // Only a text with a leader stands somewhere in the model.
        if (pElement->GetEntityType() == KVR_Text &&
            static_cast<CText*>(pElement)->GetLeaderType() == kALeaderNone)
            continue;
        // Pick reports the element's geometry back through TestPoint and TestSegment.
        pElement->Pick(*this);
    }
    delete pElements;
    pView->PopInstanceLayer(true);
    pModel->PopActiveSectionPlanes(pView, 0, true);
    // From here on m_depthSum holds the mean and no longer the sum; GetTargetPoint uses it that
    // way.
    if (m_count > 0)
        m_depthSum /= m_count;
}

// Takes the middle of the box, not the mean of the points: x values 0, 1 and 10 give 5. If no
// point is visible it falls back to the centre of the model's bounds, and without a model to the
// origin.
CPoint3d CViewCenterFinder::GetCenterPoint()
{
    // GetTargetPoint may have left a finite limit behind.
    m_depthLimit = std::numeric_limits<double>::infinity();
    CollectPoints();
    if (!m_pointBox.IsEmpty())
        return m_pointBox.GetCenter();
    ISketchView* pView = GetView();
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    return pModel != nullptr ? pModel->GetRootComponent()->GetBoundsCenter() : CPoint3d(0.0, 0.0, 0.0);
}

// Gives a point on the view's central ray at the mean depth of what is visible, not the point
// under the cursor. The cursor is used to find a depth that bounds the mean.
CPoint3d CViewCenterFinder::GetTargetPoint(const POINT& point)
{
    ISketchView* pView = GetView();
    if (pView == nullptr)
        return CPoint3d(0.0, 0.0, 0.0);
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    const double nearDistance = pDefinition->GetNear();
    const CVector3d direction(pDefinition->GetCamera().GetDirection());
    CPoint3d picked;
    bool bFound = false;
    {
        // The braces end this helper's life before the finder sets up its own volume again.
        CPickHelper helper(pView, point, 0);
        bool bPicked = helper.PickModelPoint(picked);
        if (!bPicked)
        {
            // Nothing lies under the cursor, so the middle of the viewport is tried.
            const CPoint2d centre = pDefinition->GetViewportCenter();
            helper.InitPoint(pView, POINT{static_cast<LONG>(centre.X()), static_cast<LONG>(centre.Y())}, 0);
            bPicked = helper.PickModelPoint(picked);
        }
        const double depth = (picked - m_eye).Dot(direction);
        if (bPicked && depth > nearDistance)
        {
            // Far background must not pull the mean away: with a hit at depth 10, points at depth
            // 20 or more are not averaged.
            m_depthLimit = 2.0 * depth;
            bFound = true;
        }
    }
    // The inner helper took the view's filters with it: the finder's volume goes back in place.
    InitViewportVolume();
    CollectPoints();
    // Depths 8 and 12 give a point 10 along the ray. With no counted point the picked one is used,
    // and without a pick the camera's own target.
    if (m_count > 0)
        return m_eye + CVector3d(GetWorldPickRay().GetDirection()) * m_depthSum;
    return bFound ? picked : pDefinition->GetCamera().GetTarget();
}

// ---- CViewExtentsFinder

CViewExtentsFinder::CViewExtentsFinder(IModelView* pView)
    : m_pointCount(0), m_mode(0), m_nearDistance(0.0), m_pBox2d(nullptr)
{
    ISketchView* pSketchView = SketchViewOf(pView);
    KV_ASSERT(pSketchView);
    SetView(pSketchView);
    SetPickMethod(kPickSelectAll);
    // Lower than any real distance, so the first point tested becomes the extreme for all six
    // planes.
    for (int i = 0; i < 6; ++i)
        m_maxDistance[i] = -static_cast<double>(FLT_MAX);
    m_pointBox.SetEmpty();
}

// Builds the six planes of the view with their normals pointing outward, so a larger signed
// distance means further out. TestPoint and both fits rely on that direction.
void CViewExtentsFinder::SetViewPlanes()
{
    ISketchView* pView = GetView();
    if (pView == nullptr)
        return;
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    const CCamera& camera = pDefinition->GetCamera();
    int viewport[4];
    pDefinition->GetViewport(viewport);
    const double x0 = viewport[0], y0 = viewport[1], x1 = viewport[0] + viewport[2],
                 y1 = viewport[1] + viewport[3];
    const CUnitVector3d xAxis = pDefinition->GetXAxis();
    const CUnitVector3d yAxis = pDefinition->GetYAxis();
    const CPoint3d& eye = camera.GetEye();
    if (!camera.GetPerspective())
    {
        // Window rows grow downwards: (x0, y1) is the lower left corner.
        const CPoint3d lowerLeft = pDefinition->ScreenPointToNearPlane(x0, y1);
        const CPoint3d upperRight = pDefinition->ScreenPointToNearPlane(x1, y0);
        m_planes[kLeft] = CPlane(lowerLeft, -xAxis);
        m_planes[kBottom] = CPlane(lowerLeft, -yAxis);
        m_planes[kRight] = CPlane(upperRight, xAxis);
        m_planes[kTop] = CPlane(upperRight, yAxis);
    }
    else
    {
        // The sides of the picture less its margin: the fit makes the model touch these, so every
        // extreme keeps the margin, the far ones as much as the near ones.
        const double insetX = viewport[2] * (1.0 - CViewExtentsFinder::kFitMargin) / 2.0;
        const double insetY = viewport[3] * (1.0 - CViewExtentsFinder::kFitMargin) / 2.0;
        const double left = x0 + insetX, right = x1 - insetX, top = y0 + insetY, bottom = y1 - insetY;
        // Counter-clockwise seen from the eye: lower left, lower right, upper right, upper left.
        const CVector3d e1 = pDefinition->ScreenPointToNearPlane(left, bottom) - eye;
        const CVector3d e2 = pDefinition->ScreenPointToNearPlane(right, bottom) - eye;
        const CVector3d e3 = pDefinition->ScreenPointToNearPlane(right, top) - eye;
        const CVector3d e4 = pDefinition->ScreenPointToNearPlane(left, top) - eye;
        // The order of the factors makes the normal point away from the picture; swapped, the
        // largest distance would find the innermost point instead of the outermost. The side
        // planes pass through the eye.
        m_planes[kLeft] = CPlane(eye, CUnitVector3d(e4.Cross(e1)));
        m_planes[kRight] = CPlane(eye, CUnitVector3d(e2.Cross(e3)));
        m_planes[kBottom] = CPlane(eye, CUnitVector3d(e1.Cross(e2)));
        m_planes[kTop] = CPlane(eye, CUnitVector3d(e3.Cross(e4)));
    }
    const CUnitVector3d direction = camera.GetDirection();
    // The near normal points back towards the viewer and the far one along the view, so their
    // extremes are the nearest and the farthest point.
    m_planes[kNear] = CPlane(eye + CVector3d(direction) * pDefinition->GetNear(), pDefinition->GetZAxis());
    m_planes[kFar] = CPlane(eye + CVector3d(direction) * pDefinition->GetFar(), direction);
}

// Mode 0 keeps the outermost point for each plane; otherwise the point goes into the 2D box that
// GetScreenExtents set up.
int CViewExtentsFinder::TestPoint(const CPoint3d& point)
{
    const CPoint3d world = IsTransformActive() ? GetTransformation() * point : point;
    if (m_mode == 0)
    {
        for (int i = 0; i < 6; ++i)
        {
            const double distance = m_planes[i].SignedDistanceTo(world);
            if (distance > m_maxDistance[i])
            {
                m_maxDistance[i] = distance;
                m_extremes[i] = world;
            }
        }
        m_pointBox.Add(world);
        ++m_pointCount;
        return 1;
    }
    CPoint3d q = m_viewTransform * world;
    // Perspective only, since m_nearDistance is 0 in a parallel view. The point is drawn onto the
    // near plane: with near 1, (4, 2, -10) is scaled by 0.1 to (0.4, 0.2). The depth test avoids
    // dividing by almost zero.
    if (m_nearDistance > 0.0 && std::fabs(q.m_z) >= 1e-10)
    {
        const double scale = -m_nearDistance / q.m_z;
        q.m_x *= scale;
        q.m_y *= scale;
    }
    if (m_pBox2d != nullptr)
        m_pBox2d->Add(CPoint2d(q.m_x, q.m_y));
    return 1;
}

// The two ends are enough: distance to a plane changes evenly along a segment, so its largest
// value is at an end.
int CViewExtentsFinder::TestSegment(const CPoint3d& p1, const CPoint3d& p2)
{
    TestPoint(p1);
    TestPoint(p2);
    return 1;
}

// Gathers the extreme points for the camera as it stands. The caller has to rewind the iterator
// first, and passes is set to 0 when no further round is needed.
void CViewExtentsFinder::CollectExtremes(IEntityIterator* pElements, int& passes)
{
    ISketchView* pView = GetView();
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    if (pModel == nullptr || pElements == nullptr)
        return;
    m_pointCount = 0;
    m_pointBox.SetEmpty();
    // Has to come before the filter, which is built from these planes.
    SetViewPlanes();
    pView->PushGeomFilter(new CGeomFilterInsideVolume(m_planes[0], m_planes[1], m_planes[2], m_planes[3],
                                                      m_planes[4], m_planes[5]));
    // The planes move with the camera between passes, so distances from an earlier pass mean
    // nothing here.
    for (int i = 0; i < 6; ++i)
        m_maxDistance[i] = -static_cast<double>(FLT_MAX);
    pView->BeginComponentContext(pModel);
    pView->PushLayer(ModelDefaultLayer(pModel));
    CSectionPlane* pPlane = pModel->GetRootComponent()->GetActiveSectionPlane();
    if (pPlane != nullptr)
        PushSectionPlane(pPlane, false);
    bool bSizedOnScreen = false;
    CEntity* pEntity = nullptr;
    while (pElements->Next(pEntity))
    {
        if (pEntity == nullptr || !pEntity->IsDrawingElement())
            continue;
        auto* pElement = static_cast<CDrawingElement*>(pEntity);
        // Noted before the visibility test, so a hidden text also keeps the further passes.
        if (IsDimensionOrText(pElement->GetEntityType()))
            bSizedOnScreen = true;
        if (pElement->IsVisible(pView))
            pElement->Pick(*this);
    }
    if (pPlane != nullptr)
        PopSectionPlane(false);
    pView->EndComponentContext();
    pView->PopLayer();
    // Only texts and dimensions change size with the camera: without them one pass fits.
    if (!bSizedOnScreen)
        passes = 0;
    pView->PopGeomFilter();
}

// Fits a parallel view by setting its height. The eye's distance does not change the size of the
// picture here, but it must leave the nearest point in front of the camera.
bool CViewExtentsFinder::FitParallel()
{
    ISketchView* pView = GetView();
    CViewDefinition* pDefinition = pView->GetViewDefinition();
    const CCamera& camera = pDefinition->GetCamera();
    const CVector3d xAxis(pDefinition->GetXAxis());
    const CVector3d yAxis(pDefinition->GetYAxis());
    int viewport[4];
    pDefinition->GetViewport(viewport);
    const double w = std::fabs((m_extremes[kRight] - m_extremes[kLeft]).Dot(xAxis));
    double h = std::fabs((m_extremes[kTop] - m_extremes[kBottom]).Dot(yAxis));
    // The width decides when the model is flatter than the viewport. At 800 by 600, a width of 20
    // and height of 6 give 0.3 against 0.75, so the height becomes 20 * 600 / 800 = 15.
    if (w > 1e-6 && viewport[2] > 0 && h / w < static_cast<double>(viewport[3]) / viewport[2])
        h = w * viewport[3] / viewport[2];
    const double height = h / CViewExtentsFinder::kFitMargin;
    const CPoint3d midX = m_extremes[kLeft] + (m_extremes[kRight] - m_extremes[kLeft]) * 0.5;
    const CPoint3d midY = m_extremes[kBottom] + (m_extremes[kTop] - m_extremes[kBottom]) * 0.5;
    CRay3d axis;
    // Each plane uses just one coordinate of its midpoint, across or up. Their intersection is the
    // line along the view through the middle of the model.
    if (!axis.SetToPlaneIntersection(CPlane(midX, pDefinition->GetXAxis()),
                                     CPlane(midY, pDefinition->GetYAxis())))
        return false;
    const CPoint3d depthMid = m_extremes[kNear] + (m_extremes[kFar] - m_extremes[kNear]) * 0.5;
    const CPoint3d target = axis.ProjectPoint(depthMid);
    const CPoint3d nearest = axis.ProjectPoint(m_extremes[kNear]);
    // The field of view is in degrees. With 90 degrees the tangent is 1, and a height of 20 puts
    // the eye 10 from the nearest point.
    double t = std::tan(camera.GetFOV() / 2.0 * kDegreesToRadians);
    // An almost zero angle would divide by zero; this choice makes the quotient 1, and the lower
    // bound of near plus 1 then applies.
    if (std::fabs(t) < g_lengthTolerance)
        t = height / 2.0;
    const double distance = std::max((height / 2.0) / t, pDefinition->GetNear() + 1.0);
    const CPoint3d eye = nearest + CVector3d(pDefinition->GetZAxis()) * distance;
    pDefinition->SetEyeTargetUp(eye, target, CVector3d(camera.GetUp()));
    pDefinition->SetParallelHeight(height);
    pView->Invalidate(false);
    return true;
}

// Keeps the view direction and moves the eye back or forward until the model just touches the side
// planes. Returns false if opposite planes have no common line.
bool CViewExtentsFinder::FitPerspective()
{
    ISketchView* pView = GetView();
    CViewDefinition* pDefinition = pView->GetViewDefinition();
    const CCamera& camera = pDefinition->GetCamera();
    const CVector3d direction(camera.GetDirection());
    CPlane sides[4];
    // Relies on the four sides being the first four plane indices, since sides has four slots.
    for (int i = kLeft; i <= kTop; ++i)
    {
        // Moved outward until each touches its extreme point.
        sides[i] = m_planes[i];
        // Subtracting the distance makes it 0 at the extreme point. A negative distance, with the
        // whole model inside, moves the plane inward.
        sides[i].m_d -= m_maxDistance[i];
    }
    CRay3d r1, r2;
    // The left and right planes meet in the line of eyes that fit the width, the bottom and top
    // planes in the line that fits the height.
    if (!r1.SetToPlaneIntersection(sides[kLeft], sides[kRight]) ||
        !r2.SetToPlaneIntersection(sides[kBottom], sides[kTop]))
        return false;
    CPoint3d a = r1.GetOrigin(), b = r2.GetOrigin();
    r1.GetClosestPoints(r2, a, b);
    const auto nearer = [](const CPoint3d& to, const CPoint3d& p, const CPoint3d& q)
    { return (p - to).Length() <= (q - to).Length() ? p : q; };
    CPoint3d eye, extreme;
    // The eye goes to whichever candidate is further back, because from there the other pair fits
    // with room to spare. If b lies 4 ahead of a, the eye is a and the width touches.
    if ((b - a).Dot(direction) >= 0.0)
    {
        eye = a;
        extreme = nearer(eye, m_extremes[kLeft], m_extremes[kRight]);
    }
    else
    {
        eye = b;
        extreme = nearer(eye, m_extremes[kBottom], m_extremes[kTop]);
    }
    // With a single point as the model all four moved planes pass through it and the eye would
    // land on it, so the eye steps back along the view.
    if ((extreme - eye).Dot(direction) <= 1.0)
        eye = eye + direction * -1.05263;
    const CRay3d sight(eye, camera.GetDirection());
    CPoint3d target = sight.ProjectPoint(m_pointBox.GetCenter());
    // The middle of the model can lie beside or behind the eye; the old target distance then keeps
    // the target in front.
    if ((target - eye).Dot(direction) <= 0.0)
        target = eye + direction * camera.GetTargetDistance();
    pDefinition->SetEyeTargetUp(eye, target, CVector3d(camera.GetUp()));
    pView->Invalidate(false);
    return true;
}

// Moves the camera so that the given elements, or the whole root component if pElements is null,
// fill the view. The caller keeps its own iterator, which is rewound for each pass; one made here
// is deleted here.
void CViewExtentsFinder::ZoomExtents(IEntityIterator* pElements)
{
    ISketchView* pView = GetView();
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    if (pModel == nullptr)
        return;
    IEntityIterator* pOwned = nullptr;
    if (pElements == nullptr)
        pElements = pOwned = pModel->GetRootComponent()->CreateIterator();
    // Texts and dimensions keep their screen size: each pass sees them through the camera of the last.
    int passes = 4;
    while (passes > 0)
    {
        --passes;
        pElements->Reset();
        // Sets passes to 0 when no text or dimension is listed, which makes this pass the last.
        CollectExtremes(pElements, passes);
        if (m_pointCount == 0)
        {
            // With no visible geometry there is nothing to fit, so the view turns to the drawing
            // axes.
            CenterOnAxesOrigin();
            break;
        }
        const bool bFitted =
            pView->GetViewDefinition()->GetCamera().GetPerspective() ? FitPerspective() : FitParallel();
        if (!bFitted)
            break;
    }
    delete pOwned;
}

// Does nothing if the axes are hidden or already the target.
void CViewExtentsFinder::CenterOnAxesOrigin()
{
    ISketchView* pView = GetView();
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    CSketchCS* pAxes = pModel != nullptr ? pModel->GetActiveSketchCS() : nullptr;
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    if (pAxes == nullptr || pOptions == nullptr || !pOptions->GetDisplaySketchAxes())
        return;
    CViewDefinition* pDefinition = pView->GetViewDefinition();
    const CCamera& camera = pDefinition->GetCamera();
    const CPoint3d& origin = pAxes->GetOrigin();
    if ((camera.GetTarget() - origin).Length() <= g_lengthTolerance)
        return;
    // Eye and target move by the same offset, so direction and distance stay. With target (5, 0,
    // 0), eye (5, -10, 0) and origin (0, 0, 0), the new eye is (0, -10, 0).
    const CPoint3d eye = origin + (camera.GetEye() - camera.GetTarget());
    pDefinition->SetEyeTargetUp(eye, origin, CVector3d(camera.GetUp()));
    pView->Invalidate(false);
}

// Fills pBox with the extent of the visible elements in view coordinates, scaled to the near plane
// in perspective, not in pixels. A null box or missing model returns false before pBox is touched.
bool CViewExtentsFinder::GetScreenExtents(CBoundingBox2d* pBox, IEntityIterator* pElements)
{
    ISketchView* pView = GetView();
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    if (pBox == nullptr || pModel == nullptr)
        return false;
    pBox->SetEmpty();
    m_pBox2d = pBox;
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    const CCamera& camera = pDefinition->GetCamera();
    if (camera.GetViewTransformation(&m_viewTransform, true) < 0.0)
        m_viewTransform.SetIdentity();
    // Zero tells TestPoint to leave out the perspective scaling. This, the transformation and the
    // box have to be set before the first Pick.
    m_nearDistance = camera.GetPerspective() ? pDefinition->GetNear() : 0.0;
    IEntityIterator* pOwned = nullptr;
    if (pElements == nullptr)
        pElements = pOwned = pModel->GetRootComponent()->CreateIterator();
    pView->PushLayer(ModelDefaultLayer(pModel));
    CSectionPlane* pPlane = pModel->GetRootComponent()->GetActiveSectionPlane();
    if (pPlane != nullptr)
        PushSectionPlane(pPlane, false);
    m_mode = 1;
    const int displayMode = pView->GetSelectionDisplayMode();
    // The view's own selection display mode is put back after the walk.
    pView->SetSelectionDisplayMode(0);
    bool bAny = false;
    pElements->Reset();
    CEntity* pEntity = nullptr;
    while (pElements->Next(pEntity))
    {
        if (pEntity == nullptr || !pEntity->IsDrawingElement())
            continue;
        auto* pElement = static_cast<CDrawingElement*>(pEntity);
        // Only a result with bit 1 set makes the answer true; the walk still goes on to take in
        // the remaining elements.
        if (pElement->IsVisible(pView) && (pElement->Pick(*this) & 1) != 0)
            bAny = true;
    }
    pView->SetSelectionDisplayMode(displayMode);
    // Back to collecting extremes, the mode that ZoomExtents needs.
    m_mode = 0;
    if (pPlane != nullptr)
        PopSectionPlane(false);
    pView->PopLayer();
    delete pOwned;
    // The box belongs to the caller, so the pointer is not kept beyond this call.
    m_pBox2d = nullptr;
    return bAny;
}
