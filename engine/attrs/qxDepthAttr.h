// Depth test, depth function and depth writes.
#pragma once

#include "engine/attrs/qxModeAttr.h"
#include "engine/attrs/qxSwitchAttr.h"
#include "engine/gfx/qxGfxEnums.h"

namespace Qon::Attrs
{

QX_DECLARE_SWITCH_ATTR(qxDepthStateAttr, _enabled, QX_SWITCH_SET_STATE(_enabled))
QX_DECLARE_SWITCH_ATTR(qxDepthWriteStateAttr, _enabled, QX_SWITCH_SET_STATE(_enabled))

QX_DECLARE_MODE_ATTR(qxDepthFunctionAttr, _func, QX_MODE_SETTER(setFunc, QX_GFX_DEPTH_TEST_FUNCTION, _func))

} // namespace Qon::Attrs
