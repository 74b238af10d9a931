/*
 * Builds the attributes for normalising normals and for the shading mode from macros, giving each
 * a start value and the context's setter and getter.
 */
#include "engine/attrs/qxShadeModelAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

QX_IMPLEMENT_SWITCH_ATTR(qxNormalizeNormalsStateAttr, _enabled, false, setNormalizeNormalsState,
                         getNormalizeNormalsState)

QX_IMPLEMENT_MODE_ATTR(qxShadeModelAttr, _mode, QX_GFX_SHADING_MODE, Gfx::QX_GFX_SHADING_MODE_SMOOTH,
                       setShadingMode, getShadingMode)

} // namespace Qon::Attrs
