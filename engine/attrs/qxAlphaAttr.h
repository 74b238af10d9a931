// Alpha test switch and function.
#pragma once

#include "engine/attrs/qxSwitchAttr.h"
#include "engine/gfx/qxGfxEnums.h"

namespace Qon::Attrs
{

QX_DECLARE_SWITCH_ATTR(qxAlphaStateAttr, _enabled, QX_SWITCH_SET_STATE(_enabled))

class qxAlphaFunctionAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxAlphaFunctionAttr)
public:
    qxAlphaFunctionAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setAlphaFunc(Gfx::QX_GFX_ALPHA_FUNCTION func);
    virtual void setRefValue(float ref);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_func = nullptr;
    static inline Core::qxMetaField* k_refValue = nullptr;

    int _func; // QX_GFX_ALPHA_FUNCTION
    float _refValue;
};

} // namespace Qon::Attrs
