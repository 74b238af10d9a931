// The current colour and the scene's ambient light.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/math/qxVec.h"

namespace Qon::Attrs
{

// The current colour; _colorPacked (what apply sends) follows _color through set, construction,
// reading from a scene file and the field's change hook.
class qxColorAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxColorAttr)
public:
    qxColorAttr() {}

    void userConstruct() override;
    void postFileRead() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void set(const Math::qxVec4f& color);

    static void colorChanged(Core::qxObject* object, Core::qxObject* unused = nullptr);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_color = nullptr;
    static inline Core::qxMetaField* k_colorPacked = nullptr;

    Math::qxVec4f _color;
    unsigned int _colorPacked; // red in the lowest byte
};

class qxSceneAmbientColorAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxSceneAmbientColorAttr)
public:
    qxSceneAmbientColorAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void set(const Math::qxVec4f& color);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_color = nullptr;

    Math::qxVec4f _color;
};

} // namespace Qon::Attrs
