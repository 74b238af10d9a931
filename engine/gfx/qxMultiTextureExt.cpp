/*
 * Registers the abstract multi-texture interface, so that its dynamicCast has a class record to
 * test.
 */
#include "engine/gfx/qxMultiTextureExt.h"

#include "engine/core/__internalObjectList.h"
#include "engine/core/qxMetaObject.h"
#include "engine/gfx/qxGfxRegister.h"

namespace Qon::Gfx
{

QX_IMPLEMENT_GFX_ABSTRACT_CLASS(qxMultiTextureExt, Core::qxObject, nullptr, nullptr, nullptr)

} // namespace Qon::Gfx
