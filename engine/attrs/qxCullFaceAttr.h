// Face culling and the winding of front faces.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxModeAttr.h"
#include "engine/gfx/qxGfxEnums.h"

namespace Qon::Attrs
{

// Switch and mode are separate fields, so turning culling off and on again keeps the chosen mode.
class qxCullFaceAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxCullFaceAttr)
public:
    qxCullFaceAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setMode(Gfx::QX_GFX_CULL_FACE_MODE mode);
    virtual void setState(bool enabled);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_enabled = nullptr;
    static inline Core::qxMetaField* k_mode = nullptr;

    bool _enabled;
    // Kept as an int for its qxEnumMetaField; apply casts it back to the enumeration.
    int _mode; // QX_GFX_CULL_FACE_MODE
};

// Winding decides which faces count as front, and so which ones qxCullFaceAttr removes.
QX_DECLARE_MODE_ATTR(qxFrontFaceWindingOrderAttr, _frontFaceWindingOrder,
                     QX_MODE_SETTER(setFrontFaceWindingOrder, QX_GFX_WINDING_ORDER, _frontFaceWindingOrder))

} // namespace Qon::Attrs
