// Clearing the render destination and the clear values.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/math/qxVec.h"

namespace Qon::Attrs
{

// Applying sets the clear values and, when _clearMode names buffers (QX_GFX_CLEAR bits), clears
// them. _colorPacked is what is sent; it follows _color through setColor, construction and reading
// from a scene file.
class qxClearAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxClearAttr)
public:
    qxClearAttr() {}

    void userConstruct() override;
    void postFileRead() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    void setColor(const Math::qxVec4f& color);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_clearMode = nullptr;
    static inline Core::qxMetaField* k_color = nullptr;
    static inline Core::qxMetaField* k_accum = nullptr;
    static inline Core::qxMetaField* k_depth = nullptr;
    static inline Core::qxMetaField* k_stencil = nullptr;
    static inline Core::qxMetaField* k_colorPacked = nullptr;

    unsigned int _clearMode;
    Math::qxVec4f _color;
    Math::qxVec4f _accum;
    double _depth;
    unsigned int _stencil;
    unsigned int _colorPacked; // red in the lowest byte

private:
    void packColor();
};

} // namespace Qon::Attrs
