// Shading: flat or smooth, and normalising normals.
#pragma once

#include "engine/attrs/qxModeAttr.h"
#include "engine/attrs/qxSwitchAttr.h"
#include "engine/gfx/qxGfxEnums.h"

namespace Qon::Attrs
{

QX_DECLARE_SWITCH_ATTR(qxNormalizeNormalsStateAttr, _enabled, )

QX_DECLARE_MODE_ATTR(qxShadeModelAttr, _mode, QX_MODE_SETTER(setMode, QX_GFX_SHADING_MODE, _mode))

} // namespace Qon::Attrs
