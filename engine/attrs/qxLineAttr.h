// Lines: width, stipple pattern and the stipple switch.
#pragma once

#include "engine/attrs/qxSwitchAttr.h"

namespace Qon::Attrs
{

// The switch is a separate attribute from the factor and pattern below, so setting a pattern does
// not by itself turn stippling on.
QX_DECLARE_SWITCH_ATTR(qxLineStippleStateAttr, _enabled, )

class qxLineStippleAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxLineStippleAttr)
public:
    // The body is empty, so this constructor gives neither _factor nor _pattern a value.
    qxLineStippleAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_factor = nullptr;
    static inline Core::qxMetaField* k_pattern = nullptr;

    int _factor;
    // Sixteen bits, the width of the pattern OpenGL takes for line stippling.
    unsigned short _pattern;
};

class qxLineWidthAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxLineWidthAttr)
public:
    qxLineWidthAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_width = nullptr;

    float _width;
};

} // namespace Qon::Attrs
