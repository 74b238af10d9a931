// What the view does for the tools beyond its navigation commands.
#include <algorithm>
#include <cmath>

#include "geometry/tolerance.h"
#include "view/sketchview.h"

bool CSketchView::ZoomFieldOfView(double factor)
{
    const CCamera& camera = m_viewDefinition.GetCamera();
    if (!camera.GetPerspective())
    {
        m_viewDefinition.Zoom(1.0, factor);
        return true;
    }
    const double fov = camera.GetFOV();
    const double wanted = std::clamp(fov * (1.0 + factor), 1.0, 120.0);
    // At a limit the clamped angle equals the old one, for example 120 with factor 0.1, and the
    // view stays unchanged. The negated test also turns away a NaN angle.
    if (!(std::fabs(wanted - fov) >= tavrel::geometry::g_lengthTolerance))
        return false;
    m_viewDefinition.SetFOV(wanted);
    return true;
}
