// The multi-texture extension a visual context may offer by the name "qxMultiTextureExt": per-unit
// texture combiners driven as a stage type, two arguments and a function. The OpenGL context of
// this library offers none (texture functions then use the context's own stage functions); a
// context class that does derives from this interface.
#pragma once

#include "engine/core/qxObject.h"

namespace Qon::Gfx
{

class qxMultiTextureExt : public Core::qxObject
{
    QX_DECLARE_CLASS(qxMultiTextureExt)
public:
    qxMultiTextureExt() {}

    static qxMultiTextureExt* dynamicCast(Core::qxObject* object)
    {
        return object && _Meta && object->isOfType(_Meta) ? static_cast<qxMultiTextureExt*>(object) : nullptr;
    }

    // functionType: which part of the stage (colour, alpha or both) the call addresses.
    virtual void setStageType(int unit, int functionType, int type) = 0;
    virtual void setArgument(int unit, int functionType, int number, int argument, int modifier) = 0;
    virtual void setFunction(int unit, int functionType, int function) = 0;
};

} // namespace Qon::Gfx
