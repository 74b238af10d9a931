// The decal offset, applied through the context's decal extension when it offers one.
#pragma once

#include "engine/attrs/qxAttr.h"

namespace Qon::Gfx
{
class qxDecalExt;
}

namespace Qon::Attrs
{

class qxDecalAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxDecalAttr)
public:
    qxDecalAttr() {}

    void userDestruct() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_decalOffset = nullptr;

    // The context's extension, found by synchronizeDefault, shared by all instances, not owned.
    static Gfx::qxDecalExt* _extension;

    unsigned int _decalOffset;
};

} // namespace Qon::Attrs
