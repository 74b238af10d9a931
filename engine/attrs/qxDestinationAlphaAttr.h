// Destination alpha: three attributes that carry data for the scene graph and change nothing in the
// context.
#pragma once

#include "engine/attrs/qxSwitchAttr.h"

namespace Qon::Attrs
{

QX_DECLARE_SWITCH_ATTR(qxDestinationAlphaStateAttr, _enabled, QX_SWITCH_SET_STATE(_enabled))

class qxDestinationAlphaAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxDestinationAlphaAttr)
public:
    qxDestinationAlphaAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_enabled = nullptr;
    static inline Core::qxMetaField* k_alpha = nullptr;

    bool _enabled;
    unsigned char _alpha;
};

class qxDestinationAlphaFunctionAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxDestinationAlphaFunctionAttr)
public:
    qxDestinationAlphaFunctionAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setRefValue(float ref);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_refValue = nullptr;

    float _refValue;
};

} // namespace Qon::Attrs
