// Which colour channels drawing writes.
#pragma once

#include "engine/attrs/qxAttr.h"

namespace Qon::Attrs
{

class qxColorMaskAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxColorMaskAttr)
public:
    qxColorMaskAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setMask(bool red, bool green, bool blue, bool alpha);

    static void dazRegisterInitialize();
    static Core::qxMetaField* k_red;
    static Core::qxMetaField* k_green;
    static Core::qxMetaField* k_blue;
    static Core::qxMetaField* k_alpha;
    static Core::qxMetaField* k_unused;

    bool _red;
    bool _green;
    bool _blue;
    bool _alpha;
    unsigned int _unused; // carried only
};

} // namespace Qon::Attrs
