// Shading: flat or smooth, and normalising normals.
#pragma once

#include "engine/attrs/qxSwitchAttr.h"
#include "engine/gfx/qxGfxEnums.h"

namespace Qon::Attrs
{

QX_DECLARE_SWITCH_ATTR(qxNormalizeNormalsStateAttr, _enabled, )

class qxShadeModelAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxShadeModelAttr)
public:
    qxShadeModelAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setMode(Gfx::QX_GFX_SHADING_MODE mode);

    static void dazRegisterInitialize();
    static Core::qxMetaField* k_mode;

    int _mode; // QX_GFX_SHADING_MODE
};

} // namespace Qon::Attrs
