/*
 * Generates the depth test, depth write and depth function attributes from macros that name each
 * one's field, default, context setter and context getter; both switches default to on, the
 * function to less.
 */
#include "engine/attrs/qxDepthAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

QX_IMPLEMENT_SWITCH_ATTR(qxDepthStateAttr, _enabled, true, setDepthTestState, getDepthTestState)
QX_IMPLEMENT_SWITCH_ATTR(qxDepthWriteStateAttr, _enabled, true, setDepthWriteState, getDepthWriteState)

QX_IMPLEMENT_MODE_ATTR(qxDepthFunctionAttr, _func, QX_GFX_DEPTH_TEST_FUNCTION,
                       Gfx::QX_GFX_DEPTH_TEST_FUNCTION_LESS, setDepthTestFunction, getDepthTestFunction)

} // namespace Qon::Attrs
