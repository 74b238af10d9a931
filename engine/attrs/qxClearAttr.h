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
    static Core::qxMetaField* k_clearMode;
    static Core::qxMetaField* k_color;
    static Core::qxMetaField* k_accum;
    static Core::qxMetaField* k_depth;
    static Core::qxMetaField* k_stencil;
    static Core::qxMetaField* k_colorPacked;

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
