// Depth test, depth function and depth writes.
#pragma once

#include "engine/attrs/qxSwitchAttr.h"
#include "engine/gfx/qxGfxEnums.h"

namespace Qon::Attrs
{

QX_DECLARE_SWITCH_ATTR(qxDepthStateAttr, _enabled, QX_SWITCH_SET_STATE(_enabled))
QX_DECLARE_SWITCH_ATTR(qxDepthWriteStateAttr, _enabled, QX_SWITCH_SET_STATE(_enabled))

class qxDepthFunctionAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxDepthFunctionAttr)
public:
    qxDepthFunctionAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setFunc(Gfx::QX_GFX_DEPTH_TEST_FUNCTION func);

    static void dazRegisterInitialize();
    static Core::qxMetaField* k_func;

    int _func; // QX_GFX_DEPTH_TEST_FUNCTION
};

} // namespace Qon::Attrs
