// The view's camera commands: standard views, alignment with the axes or a face, zoom extents, zoom
// window, centring on a point, the wheel and the zoom primitives of the tools, projections and the
// render mode. Commands that the user gives at once bracket their change for the camera history;
// the primitives leave that to the tool that calls them.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "model/components/sketchcs.h"
#include "model/entity/entity.h"
#include "model/entity/selectionset.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "view/autopananimation.h"
#include "view/commands/command.h"
#include "view/document/preferences.h"
#include "view/document/shellservices.h"
#include "view/sketchview.h"
#include "view/toolmanager.h"
#include "view/viewanalysers.h"

using tavrel::geometry::CBoundingBox2d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

// Degrees to radians as the zoom window computes them.
constexpr double kNavDegree = 0.0174532925199433;
// A later isometric diagonal wins only when it is nearer by this much (radians).
constexpr double kIsoAngleTolerance = 0.001;
// Zoom extents of a 2D view leaves this margin around what it fits.
constexpr double kExtents2dMargin = 1.05;
// Degrees, like the camera's own angle. With both limits inside 0 to 180, the tangent of half the
// angle stays finite and above zero, and the perspective branch of ZoomWindow divides by that
// tangent.
constexpr double kMaxFieldOfView = 120.0;
constexpr double kMinFieldOfView = 1.0;
// The border, in pixels, where the pointer makes the view pan.
constexpr int kAutopanBorder = 2;
// The command, and tool, of the camera dolly (the pan tool of the menus).
constexpr UINT kDollyToolId = 10523;

// Where the ray meets the plane; the ray's origin when it runs parallel to it.
CPoint3d NavRayOnPlane(const CRay3d& ray, const CPlane& plane)
{
    // Callers get a usable point in either case, so they do not test for a miss themselves.
    CPoint3d hit;
    if (!plane.Intersect(ray, hit))
        return ray.GetOrigin();
    return hit;
}

} // namespace

// ---- standard views

void CSketchView::SetStandardView(const CVector3d& direction, const CVector3d& up)
{
    // Normalised first, so the comparison with the camera does not depend on the length of the
    // vectors passed in.
    const CUnitVector3d d(direction);
    const CUnitVector3d u(up);
    const CCamera& camera = m_viewDefinition.GetCamera();
    // A view that already looks this way returns before the history bracket opens, so repeating
    // the command records nothing.
    if (camera.GetDirection().IsSameDirection(d) && camera.GetUp().IsSameDirection(u))
        return;
    LeaveTwoDimensionalView(-1, -1);
    BeginCameraChange();
    const CPoint3d center = CViewCenterFinder(this).GetCenterPoint();
    // The eye keeps its present distance from the centre and only swings round it. With a distance
    // of 10 and direction (0, 0, -1), the new eye is the centre plus (0, 0, 10).
    const double distance = m_viewDefinition.GetCamera().GetEye().Distance(center);
    m_viewDefinition.SetEyeTargetUp(center - CVector3d(d) * distance, center, up);
    EndCameraChange(0);
    StoreCameraInModel();
    Invalidate(false);
}

void CSketchView::ViewTop()
{
    // The first vector is where the camera looks, not where it stands: looking along -z puts the
    // eye above the model. Up has to be y here, because z would be parallel to the line of sight.
    SetStandardView(CVector3d(0, 0, -1), CVector3d(0, 1, 0));
}

void CSketchView::ViewBottom()
{
    SetStandardView(CVector3d(0, 0, 1), CVector3d(0, 1, 0));
}

void CSketchView::ViewFront()
{
    // Looking along +y puts the eye on the negative y side. The four side views can all take z as
    // up.
    SetStandardView(CVector3d(0, 1, 0), CVector3d(0, 0, 1));
}

void CSketchView::ViewBack()
{
    SetStandardView(CVector3d(0, -1, 0), CVector3d(0, 0, 1));
}

void CSketchView::ViewLeft()
{
    SetStandardView(CVector3d(1, 0, 0), CVector3d(0, 0, 1));
}

void CSketchView::ViewRight()
{
    SetStandardView(CVector3d(-1, 0, 0), CVector3d(0, 0, 1));
}

// Picks, of the eight diagonals of a cube, the one that turns the camera least, so the result
// depends on where the view is looking now.
void CSketchView::ViewIso()
{
    const CUnitVector3d current = m_viewDefinition.GetCamera().GetDirection();
    CVector3d best;
    double bestAngle = 0.0;
    bool bFirst = true;
    // The order of the loops decides ties. From the top view (0, 0, -1), the four diagonals with z
    // = -1 all lie about 54.7 degrees away, and (-1, 1, -1) wins because it is tried first.
    for (const double x : {-1.0, 1.0})
        for (const double y : {1.0, -1.0})
            for (const double z : {-1.0, 1.0})
            {
                const double angle = current.AngleBetween(CUnitVector3d(x, y, z));
                // The first candidate is taken unconditionally. Without the tolerance, rounding
                // noise between equal angles could override the loop order and make the choice
                // unstable.
                if (bFirst || angle < bestAngle - kIsoAngleTolerance)
                {
                    best = CVector3d(x, y, z);
                    bestAngle = angle;
                    bFirst = false;
                }
            }
    // A perspective camera looks down less steeply, which reads better with vanishing lines.
    const CVector3d direction = IsPerspective() ? CVector3d(2 * best.m_x, 2 * best.m_y, best.m_z) : best;
    // With the doubled x and y, a diagonal such as (2, 2, -1) looks down at about 19.5 degrees,
    // against about 35.3 degrees for the plain one.
    SetStandardView(CVector3d(CUnitVector3d(direction)), CVector3d(0, 0, 1));
}

// ---- alignment (no camera history)

void CSketchView::AlignViewWithAxes()
{
    CSketchCS* pAxes = m_pModel != nullptr ? m_pModel->GetActiveSketchCS() : nullptr;
    if (pAxes == nullptr)
        return;
    const CCamera& camera = m_viewDefinition.GetCamera();
    // Taken before the move, so the camera stays as far from its new target as it was from the old
    // one.
    const double distance = camera.GetEye().Distance(camera.GetTarget());
    const CPoint3d& origin = pAxes->GetOrigin();
    // The axes' origin becomes the target. Axis 2 runs from there towards the eye and axis 1
    // points up on screen, so the viewer faces the plane of axes 0 and 1.
    m_viewDefinition.SetEyeTargetUp(origin + CVector3d(pAxes->GetAxis(2)) * distance, origin,
                                    CVector3d(pAxes->GetAxis(1)));
    StoreCameraInModel();
    Invalidate(false);
}

void CSketchView::AlignViewWithFace()
{
    if (m_pModel == nullptr)
        return;
    CSelectionSet& selection = m_pModel->GetSelectionSet();
    // Acts on exactly one selected entity; an empty or multiple selection leaves the camera alone.
    if (selection.size() != 1)
        return;
    CEntity* pEntity = *selection.begin();
    if (pEntity == nullptr || pEntity->GetEntityType() != KVR_Face)
        return;
    // The cast relies on the type test just above it.
    LookAtFace(static_cast<CFace*>(pEntity));
}

// Turns the camera square to the face and aims it at the middle of the face's extents. All the
// early returns come before the camera is touched, so a face that can't be measured changes
// nothing.
void CSketchView::LookAtFace(CFace* pFace)
{
    CLoop* pOuter = pFace != nullptr ? pFace->GetOuterLoop() : nullptr;
    if (pOuter == nullptr)
        return;
    CVector3d normal(pFace->GetNormal());
    // Seen from the side the viewer is on.
    if (normal.Dot(CVector3d(m_viewDefinition.GetZAxis())) < 0.0)
        normal = normal * -1.0;
    // These two axes span the face's plane: they measure its extents, and v also becomes the
    // camera's up direction.
    CUnitVector3d u, v;
    if (!GetPerpendicularAxes(normal, u, v))
        return;
    const int count = pOuter->CountEdges();
    if (count <= 0)
        return;
    // Sized by the edge count because a closed loop has as many vertices as edges. The check above
    // guarantees at least one element, which front() needs.
    std::vector<CPoint3d> points(static_cast<size_t>(count));
    pOuter->GetVertexPositions(points.data());
    const CPoint3d origin = points.front();
    // Extents are measured from the first vertex, which itself contributes 0 to both axes; the
    // huge starting values give way to the first point.
    double aMin = 1e30, aMax = -1e30, bMin = 1e30, bMax = -1e30;
    for (const CPoint3d& p : points)
    {
        const double a = (p - origin).Dot(CVector3d(u));
        const double b = (p - origin).Dot(CVector3d(v));
        aMin = std::min(aMin, a);
        aMax = std::max(aMax, a);
        bMin = std::min(bMin, b);
        bMax = std::max(bMax, b);
    }
    const CPoint3d low = origin + CVector3d(u) * aMin + CVector3d(v) * bMin;
    const CPoint3d high = origin + CVector3d(u) * aMax + CVector3d(v) * bMax;
    // The middle of the extents, not the average of the vertices, so many short edges on one side
    // don't pull it over. Extents of 0 to 4 along u and -1 to 3 along v give the origin plus 2u
    // plus 1v.
    const CPoint3d center = low + (high - low) * 0.5;
    // Only the position and direction change; the eye's distance from this centre is kept, so the
    // face is not zoomed to fit.
    const double distance = m_viewDefinition.GetCamera().GetEye().Distance(center);
    m_viewDefinition.SetEyeTargetUp(center + normal * distance, center, CVector3d(v));
    StoreCameraInModel();
    Invalidate(false);
}

// ---- zooms

void CSketchView::ZoomExtents(IEntityIterator* pEntities)
{
    BeginCameraChange();
    // Remembered because mode 4 applies only while the extents are measured. Every path below must
    // run on to the end: an early return would leave the mode changed and the history bracket
    // open.
    const int displayMode = GetSelectionDisplayMode();
    SetSelectionDisplayMode(4);
    CViewExtentsFinder finder(this);
    if (!m_viewDefinition.GetCamera().Is2d())
    {
        finder.ZoomExtents(pEntities);
    }
    else
    {
        CBoundingBox2d box;
        // Nothing to fit leaves the 2D view as it is.
        if (finder.GetScreenExtents(&box, pEntities) && !box.IsEmpty())
        {
            const double xMin = box.XRange().GetMin(), xMax = box.XRange().GetMax();
            const double yMin = box.YRange().GetMin(), yMax = box.YRange().GetMax();
            const double w = std::max(xMax - xMin, 0.0);
            const double h = std::max(yMax - yMin, 0.0);
            double l = 0.0, r = 0.0, b = 0.0, t = 0.0;
            m_viewDefinition.GetNearPlaneExtents(l, r, b, t, false);
            // Both extents are divisors below.
            if (r - l > 0.0 && t - b > 0.0)
            {
                // The larger ratio wins, so both dimensions fit. A box 4 wide and 1 high against
                // extents of 2 by 2 gives max(2, 0.5) * 1.05 = 2.1.
                const double scale = std::max(w / (r - l), h / (t - b)) * kExtents2dMargin;
                // The sum of the limits over the full extent equals the box's midpoint over half
                // the extent. A box from 0 to 4 against a width of 2 has its centre at 2
                // half-widths.
                m_viewDefinition.Set2d(true, scale, (xMin + xMax) / (r - l), (yMin + yMax) / (t - b));
            }
        }
    }
    SetSelectionDisplayMode(displayMode);
    StoreCameraInModel();
    EndCameraChange(0);
    Invalidate(false);
}

void CSketchView::ZoomWindow(const POINT& p1, const POINT& p2)
{
    const int dx = std::abs(p1.x - p2.x);
    const int dy = std::abs(p1.y - p2.y);
    // A click without a drag, or a perfectly straight one, has no area to zoom to and would divide
    // by zero below.
    if (dx == 0 || dy == 0)
        return;
    const POINT c{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    const double width = viewport[2];
    const double height = viewport[3];
    if (width <= 0.0 || height <= 0.0)
        return;
    const CCamera& camera = m_viewDefinition.GetCamera();
    if (camera.Is2d())
    {
        // Takes the larger of the two ratios, so the whole rectangle stays visible. In an 800 by
        // 600 window, a 100 by 50 rectangle is wider in shape than the window and gives 100 / 800
        // = 0.125.
        const double ratio = static_cast<double>(dx) / dy <= width / height ? dy / height : dx / width;
        m_viewDefinition.Zoom2dTo(c.x, c.y, ratio);
        StoreCameraInModel();
        return;
    }
    // Copies, because camera refers to the view's live camera, which SetEyeTargetUp changes.
    const CPoint3d eye = camera.GetEye();
    const CPoint3d target = camera.GetTarget();
    const CVector3d up(camera.GetUp());
    const CVector3d sight = target - eye;
    const CUnitVector3d z = m_viewDefinition.GetZAxis();
    const CRay3d ray = GetPickRay(c);
    // The rectangle widened to the viewport's shape.
    int h = dy;
    // A 200 by 50 rectangle in an 800 by 600 window is too flat, so h becomes 200 * 600 / 800 =
    // 150. From here on the height alone determines the zoom.
    if (static_cast<double>(dy) / dx < height / width)
        h = static_cast<int>(dx * height / width);
    CPoint3d newEye;
    if (!camera.GetPerspective())
    {
        // A parallel camera slides within its own plane until it looks through the rectangle's
        // centre; moving it forward would not enlarge anything.
        newEye = NavRayOnPlane(ray, CPlane(eye, z));
        // The size comes from the view height: 150 of 600 pixels leaves a quarter of it.
        const double parallelHeight = m_viewDefinition.GetParallelHeight() * h / height;
        m_viewDefinition.SetEyeTargetUp(newEye, newEye + sight, up);
        m_viewDefinition.SetParallelHeight(parallelHeight);
    }
    else
    {
        CViewAnalyzer analyzer(this);
        analyzer.AnalyzeRect(p1, p2, GL_DEPTH_COMPONENT);
        // Used when nothing is drawn in the rectangle: the point on the centre ray nearest to the
        // old target.
        CPoint3d q = ray.ProjectPoint(target);
        if (analyzer.m_count > 0)
        {
            CPoint3d seen;
            if (ScreenToModel(CPoint3d(c.x, c.y, analyzer.GetMeanDepth()), &seen))
                q = ray.ProjectPoint(seen);
        }
        // The edge of the rectangle nearer the horizontal centre line.
        const POINT edge{c.x, c.y > height / 2 ? c.y - h / 2 : c.y + h / 2};
        const CPoint3d w = NavRayOnPlane(GetPickRay(edge), CPlane(q, z));
        // Half the rectangle's height in model units, at the depth of q.
        const double s = q.Distance(w);
        const double tangent = std::tan(camera.GetFOV() / 2.0 * kNavDegree);
        // Written as a negation so that a NaN is refused along with zero and negative values.
        if (!(tangent > 0.0))
            return;
        // At this distance, s fills half the field of view. With s = 1 and an angle of 90 degrees
        // the tangent is 1, so the eye ends up 1 away from q; with 60 degrees it is about 1.73.
        newEye = q + CVector3d(z) * (s / tangent);
        m_viewDefinition.SetEyeTargetUp(newEye, newEye + sight, up);
    }
    StoreCameraInModel();
}

namespace
{

// How far a zoom moves a perspective camera: the depth of what lies under the pixel, at least the
// minimum; a parallel camera scales its view height instead and takes 1.
double ZoomDepthUnderPixel(CSketchView* pView, POINT point, double minimum)
{
    if (!pView->IsPerspective())
        return 1.0;
    const CCamera& camera = pView->GetViewDefinition()->GetCamera();
    // Depth along the line of sight, not the straight distance to the point, so a pixel near the
    // window's edge is not counted as farther away.
    const double depth =
        (pView->PickPointUnderPixel(point) - camera.GetEye()).Dot(CVector3d(camera.GetDirection()));
    // The minimum keeps the step from shrinking to nothing, or reversing, when the point is at or
    // behind the eye.
    return std::max(depth, minimum);
}

} // namespace

// Changes the camera only. Storing it in the model and asking for the redraw are left to the
// caller, as OnMouseWheel does.
void CSketchView::ZoomAboutPoint(double factor, POINT point)
{
    const double depth = ZoomDepthUnderPixel(this, point, m_viewDefinition.GetNear());
    m_viewDefinition.ZoomAbout(CPoint2d(point.x, point.y), depth, factor);
}

// The pixel sets only the size of the step here; unlike ZoomAboutPoint, its position is not passed
// on to the zoom.
void CSketchView::ZoomAboutTarget(double factor, POINT point)
{
    m_viewDefinition.Zoom(ZoomDepthUnderPixel(this, point, 1.0), factor);
}

// Zooms a perspective view by its angle, leaving the eye in place. Returns false when the angle
// did not change, as when it is already at a limit.
bool CSketchView::ZoomByFactor(double factor)
{
    if (!IsPerspective())
    {
        m_viewDefinition.Zoom(1.0, factor);
        return true;
    }
    const double fov = m_viewDefinition.GetCamera().GetFOV();
    // A factor of 0.5 turns 40 degrees into 60, while 100 degrees would become 150 and is held at
    // 120.
    const double newFov = std::clamp(fov * (1.0 + factor), kMinFieldOfView, kMaxFieldOfView);
    if (std::fabs(fov - newFov) < g_lengthTolerance)
        return false;
    m_viewDefinition.SetFOV(newFov);
    return true;
}

void CSketchView::OnMouseWheel(double delta, POINT point)
{
    BeginCameraChange();
    // Style 0 reverses the wheel's direction.
    if (Preferences::GetWheelStyle() == 0)
        delta = -delta;
    m_requiredLOD = static_cast<unsigned>(Preferences::GetRequiredCameraLOD());
    // A delta of 1 becomes a factor of 0.1, and its sign decides between in and out.
    ZoomAboutPoint(delta / 10.0, point);
    Invalidate(false);
    StoreCameraInModel();
    EndCameraChange(8);
}

// ---- centring

void CSketchView::CenterOnPoint(POINT point)
{
    BeginCameraChange();
    const CCamera& camera = m_viewDefinition.GetCamera();
    const CPoint3d eye = camera.GetEye();
    const CPoint3d target = camera.GetTarget();
    CPoint3d picked;
    {
        // Three sources in order of preference: a point picked on the model, the mean depth drawn
        // around the pixel, and last the point on the pick ray nearest to the target.
        CPickHelper helper(this, point, 0);
        if (!helper.PickModelPoint(picked))
        {
            CViewAnalyzer analyzer(this);
            analyzer.AnalyzeAroundPoint(point);
            if (analyzer.m_count == 0 ||
                !ScreenToModel(CPoint3d(point.x, point.y, analyzer.GetMeanDepth()), &picked))
                picked = helper.GetWorldPickRay().ProjectPoint(target);
        }
    }
    // A point behind the eye would make the plane below useless for panning, so the target's depth
    // is used instead.
    if ((picked - eye).Dot(CVector3d(camera.GetDirection())) < 0.0)
        picked = target;
    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    // Parallel to the screen, so the pixel and the window's centre are compared at one depth.
    const CPlane plane(picked, m_viewDefinition.GetZAxis());
    const CPoint3d a = NavRayOnPlane(GetPickRay(point), plane);
    const CPoint3d b = NavRayOnPlane(GetPickRay(POINT{viewport[2] / 2, viewport[3] / 2}), plane);
    const CVector3d move = a - b;
    // Eye and target shift by the same vector, so direction and distance are kept and what was
    // under the pixel lands in the middle.
    m_viewDefinition.SetEyeTargetUp(eye + move, target + move, CVector3d(camera.GetUp()));
    EndCameraChange(0);
    Invalidate(false);
}

// ---- projections and the render mode

void CSketchView::ChangeProjection(bool bPerspective)
{
    // A 2D view goes on even if its projection already matches, since it still has to be left.
    if (bPerspective == IsPerspective() && !m_viewDefinition.GetCamera().Is2d())
        return;
    BeginCameraChange();
    LeaveTwoDimensionalView(-1, -1);
    if (IsPerspective() && !bPerspective)
    {
        // The parallel height comes from the target distance: the centre keeps its size on screen.
        const CPoint3d center = CViewCenterFinder(this).GetCenterPoint();
        // A copy, edited and then set as a whole.
        CCamera camera = m_viewDefinition.GetCamera();
        const double distance = camera.GetEye().Distance(center);
        if (distance > g_lengthTolerance)
        {
            camera.SetTargetDistance(distance);
            m_viewDefinition.SetCamera(camera);
        }
    }
    m_viewDefinition.SetPerspective(bPerspective);
    EndCameraChange(0);
}

// A toggle: called in a parallel view it switches to perspective. Only from two-point perspective
// is the outcome fixed. ChangeProjection leaves storing and redrawing to its callers.
void CSketchView::SetParallelProjection()
{
    ChangeProjection(IsTwoPointPerspective() ? false : !IsPerspective());
    StoreCameraInModel();
    Invalidate(false);
}

void CSketchView::SetPerspective()
{
    ChangeProjection(IsTwoPointPerspective() ? true : !IsPerspective());
    StoreCameraInModel();
    Invalidate(false);
}

// Also a toggle: a second call goes back to ordinary perspective. The result tells whether a tool
// is active afterwards, not which projection is on.
bool CSketchView::SetTwoPointPerspective()
{
    CToolManager* pManager = CToolManager::GetCurrent();
    if (IsTwoPointPerspective())
    {
        ChangeProjection(true);
        return CToolManager::GetActiveTool(pManager) != nullptr;
    }
    EnterTwoPointPerspective();
    if (pManager == nullptr)
        return false;
    // The dolly tool is reached in the least disruptive way: if active, only its current operation
    // is cancelled; if lower on the stack, the tools above it are popped; otherwise its command
    // starts it afresh.
    if (pManager->IsActiveTool(kDollyToolId))
        pManager->CancelActiveTool(1, this);
    else if (pManager->HasToolWithId(kDollyToolId))
        pManager->PopToTool(kDollyToolId);
    else if (CCommand* pCommand = AddRefCommandById(static_cast<int>(kDollyToolId)))
    {
        // The tools live above the view: the command registered under the tool's id makes it.
        pManager->PopAllTools(false, this);
        pCommand->Invoke();
        // Gives back the reference that AddRefCommandById took.
        pCommand->Release();
    }
    ClearStatusPanes();
    pManager->NotifyToolChanged(ToolNotification::kActiveToolChanged);
    return pManager->GetActiveTool() != nullptr;
}

void CSketchView::SetRenderMode(int mode)
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (pOptions == nullptr)
        return;
    // With a current display list set, the same mode is applied again all the same.
    if (mode == pOptions->GetRenderMode() && m_currentDisplayList == 0)
        return;
    pOptions->SetRenderMode(mode);
    Invalidate(false);
}

// ---- automatic panning

bool CSketchView::EnableAutopan(bool bEnable)
{
    // The old setting is returned so that a caller can put it back later.
    const bool bPrevious = m_bAutopanEnabled;
    m_bAutopanEnabled = bEnable;
    return bPrevious;
}

bool CSketchView::UpdateAutopan(int x, int y)
{
    if (!m_bAutopanEnabled)
    {
        // Switching panning off doesn't stop a running pan by itself; the next pointer update does
        // it here.
        StopAutopan();
        return false;
    }
    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    const int left = viewport[0], top = viewport[1], width = viewport[2], height = viewport[3];
    int dx = 0, dy = 0;
    // In a window 800 wide starting at 0, x of 0 or 1 pans left and 799 or more pans right.
    // Positions outside the window count too, and a corner pans diagonally.
    if (x < left + kAutopanBorder)
        dx = -1;
    else if (x > left + width - kAutopanBorder)
        dx = 1;
    // Window y runs down; the pan's y runs up.
    if (y < top + kAutopanBorder)
        dy = 1;
    else if (y > top + height - kAutopanBorder)
        dy = -1;
    if (dx == 0 && dy == 0)
    {
        StopAutopan();
        return false;
    }
    // A running pan keeps the direction it started with.
    if (m_pAutopan == nullptr)
    {
        auto* pAutopan = new CAutopanAnimation(this, CVector3d(dx, dy, 0));
        SetAnimation(pAutopan);
        m_pAutopan = pAutopan;
        pAutopan->NextFrame(this);
    }
    return true;
}

void CSketchView::StopAutopan()
{
    if (m_pAutopan == nullptr)
        return;
    // Another animation may have taken the pan's place by now. It must keep running, so in that
    // case only the pointer is dropped.
    if (m_pAnimation == m_pAutopan)
        SetAnimation(nullptr);
    m_pAutopan = nullptr;
}
