/*
 * Pans a view by a fraction of its viewport on each frame, in a direction fixed at construction.
 * The constructor measures once how much model space a pixel covers at a reference point, and
 * NextFrame reuses that scale for cameras that are not 2D. Step size and frame delay work together
 * to keep the speed near half a viewport per second for a direction component of 1.
 */
#include "view/autopananimation.h"

#include <algorithm>
#include <cmath>

#include "model/scenes/viewdefinition.h"
#include "view/viewanalysers.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace
{

// 16 frames a second.
constexpr double kFramePeriod = 0.0625;

} // namespace

CAutopanAnimation::CAutopanAnimation(ISketchView* pView, const CVector3d& direction)
    : m_panDirection(direction), m_referencePoint(0, 0, 0), m_pixelSize(0.0)
{
    // Without a view the pixel size stays 0, which makes every 3D offset zero.
    if (pView == nullptr)
        return;
    CViewDefinition* pDefinition = pView->GetViewDefinition();
    const CCamera& camera = pDefinition->GetCamera();
    const CPoint2d centre = pDefinition->GetViewportCenter();
    const POINT pixel{static_cast<int>(centre.x), static_cast<int>(centre.y)};
    {
        CViewAnalyzer analyzer(pView);
        analyzer.AnalyzeAroundPoint(pixel);
        CPoint3d found;
        if (analyzer.m_count > 0 &&
            pView->ScreenToModel(CPoint3d(pixel.x, pixel.y, analyzer.GetMeanDepth()), &found))
            m_referencePoint = found;
        else
            m_referencePoint = camera.GetTarget();
    }
    // A negative dot product means the point lies behind the eye, so the camera target replaces
    // it.
    if ((m_referencePoint - camera.GetEye()).Dot(CVector3d(camera.GetDirection())) < 0.0)
        m_referencePoint = camera.GetTarget();
    m_pixelSize = pView->PixelsToModel(1, m_referencePoint);
}

double CAutopanAnimation::StepDivisor(double frameTime)
{
    // Both branches meet at 32 when a frame takes 0.0625 s. A 0.25 s frame gives 8, and from 0.5 s
    // on the floor of 4 caps the step at a quarter viewport.
    const double divisor = frameTime < kFramePeriod ? 32.0 : 2.0 / frameTime;
    return std::max(divisor, 4.0);
}

double CAutopanAnimation::FrameDelay(double levelOfDetailTime)
{
    // Pads quick frames to the full period: 0.02 s leaves a delay of 0.0425 s.
    return levelOfDetailTime < kFramePeriod ? kFramePeriod - levelOfDetailTime : 0.0;
}

bool CAutopanAnimation::NextFrame(IModelView* pView)
{
    if (pView == nullptr)
        return true;
    const double divisor = StepDivisor(pView->GetAverageFrameTime());
    CViewDefinition* pDefinition = pView->GetViewDefinition();
    int viewport[4];
    pDefinition->GetViewport(viewport);
    const double width = viewport[2];
    const double height = viewport[3];
    const CCamera& camera = pDefinition->GetCamera();
    if (camera.Is2d())
    {
        // Whole pixels only.
        const int dx = static_cast<int>(width * m_panDirection.m_x / divisor);
        const int dy = static_cast<int>(height * m_panDirection.m_y / divisor);
        pDefinition->Pan2d(dx, dy);
    }
    else
    {
        const double a = width * m_panDirection.m_x / divisor * m_pixelSize;
        const double b = height * m_panDirection.m_y / divisor * m_pixelSize;
        const CVector3d offset =
            CVector3d(pDefinition->GetXAxis()) * a + CVector3d(pDefinition->GetYAxis()) * b;
        const CPoint3d eye = camera.GetEye();
        const CPoint3d target = camera.GetTarget();
        const CVector3d up(camera.GetUp());
        // Eye and target move by the same offset, which keeps the viewing direction and the
        // distance between them.
        pDefinition->SetEyeTargetUp(eye + offset, target + offset, up);
    }
    pView->SetFrameDelay(FrameDelay(pView->GetLevelOfDetailTime()));
    return true;
}

void CAutopanAnimation::Release()
{
    // The object must come from new and must not be touched after this call.
    delete this;
}
