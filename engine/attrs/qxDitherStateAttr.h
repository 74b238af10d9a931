// Dithering. The 4 x 4 dither matrix (sixteen 4-bit entries in 64 bits) is carried and persisted
// but not sent to the context.
#pragma once

#include "engine/attrs/qxAttr.h"

namespace Qon::Attrs
{

class qxDitherStateAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxDitherStateAttr)
public:
    qxDitherStateAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setState(bool enabled);
    virtual void setMatrix(unsigned long long matrix);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_enabled = nullptr;
    static inline Core::qxMetaField* k_matrix = nullptr;

    bool _enabled;
    unsigned long long _matrix;
};

} // namespace Qon::Attrs
