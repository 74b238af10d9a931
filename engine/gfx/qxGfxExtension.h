// Extension objects that a visual context may offer by name (qxVisualContext::getExtension):
// the blend equation, the decal offset and the scissor extension. The OpenGL context of this
// library offers none of them; attributes that use one look it up and do without it otherwise.
#pragma once

#include "engine/core/qxObject.h"

namespace Qon::Gfx
{

class qxVisualContext;

// Selects the blend equation: an attribute stores the equation, then applies the extension.
class qxBlendEquationExt : public Core::qxObject
{
    QX_DECLARE_CLASS(qxBlendEquationExt)
public:
    qxBlendEquationExt() {}

    virtual void apply(qxVisualContext* context);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_equation = nullptr;

    int _equation;
};

// Shifts the depth of decals drawn over coplanar geometry.
class qxDecalExt : public Core::qxObject
{
    QX_DECLARE_CLASS(qxDecalExt)
public:
    qxDecalExt() {}

    virtual void setDecalOffset(unsigned int offset);
    unsigned int getDecalOffset() const { return _offset; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_offset = nullptr;

    unsigned int _offset;
};

// Scissoring beyond the plain rectangle, referred to by viewport attributes.
class qxScissorExt : public Core::qxObject
{
    QX_DECLARE_CLASS(qxScissorExt)
public:
    qxScissorExt() {}
};

} // namespace Qon::Gfx
