// Polygons: render mode, depth offset and its switch, stipple pattern and its switch.
#pragma once

#include "engine/attrs/qxModeAttr.h"
#include "engine/attrs/qxSwitchAttr.h"
#include "engine/gfx/qxGfxEnums.h"

namespace Qon::Attrs
{

QX_DECLARE_SWITCH_ATTR(qxPolygonOffsetStateAttr, _enabled, )
QX_DECLARE_SWITCH_ATTR(qxPolygonStippleStateAttr, _enabled, )

QX_DECLARE_MODE_ATTR(qxPolygonModeAttr, _mode, QX_MODE_SETTER(setMode, QX_GFX_RENDER_MODE, _mode))

class qxPolygonOffsetAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxPolygonOffsetAttr)
public:
    qxPolygonOffsetAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_slopeFactor = nullptr;
    static inline Core::qxMetaField* k_constantFactor = nullptr;

    float _slopeFactor;
    float _constantFactor;
};

// The 32 x 32 bit stipple; never written to scene files.
class qxPolygonStippleAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxPolygonStippleAttr)
public:
    static constexpr int kPatternSize = 128;

    qxPolygonStippleAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    // Copies 128 bytes; null leaves the pattern as it is.
    void setPattern(const unsigned char* pattern);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_stipplePattern = nullptr;

    unsigned char _stipplePattern[kPatternSize];
};

} // namespace Qon::Attrs
