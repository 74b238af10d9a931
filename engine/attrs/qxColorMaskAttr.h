// Which colour channels drawing writes.
#pragma once

#include "engine/attrs/qxAttr.h"

namespace Qon::Attrs
{

// The four flags travel together: apply sends them in one call, so a single channel cannot be
// applied alone.
class qxColorMaskAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxColorMaskAttr)
public:
    // Sets no member; the default of true for each channel is declared in dazRegisterInitialize.
    qxColorMaskAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setMask(bool red, bool green, bool blue, bool alpha);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_red = nullptr;
    static inline Core::qxMetaField* k_green = nullptr;
    static inline Core::qxMetaField* k_blue = nullptr;
    static inline Core::qxMetaField* k_alpha = nullptr;
    static inline Core::qxMetaField* k_unused = nullptr;

    bool _red;
    bool _green;
    bool _blue;
    bool _alpha;
    // Untouched by setMask, apply and synchronizeDefault.
    unsigned int _unused; // carried only
};

} // namespace Qon::Attrs
