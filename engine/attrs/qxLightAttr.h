// Lights and the lighting switch. A light owns a light object inside the visual context: created on
// its first apply, its parameters re-sent only after they changed (or always when it is not
// cacheable), its placement sent on every apply, released by reset.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/math/qxVec.h"

namespace Qon::Attrs
{

class qxLightingStateAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxLightingStateAttr)
public:
    qxLightingStateAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setState(bool enabled);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_enabled = nullptr;

    bool _enabled;
};

class qxLightAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxLightAttr)
public:
    qxLightAttr() {}

    void userDestruct() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    void reset() override;

    virtual void setDiffuse(const Math::qxVec4f& color);
    virtual void setAmbient(const Math::qxVec4f& color);
    virtual void setSpecular(const Math::qxVec4f& color);
    virtual void setPosition(const Math::qxVec3f& position);
    virtual void setDirection(const Math::qxVec3f& direction);
    virtual void setCutoffAngle(float degrees);
    virtual void setFalloffRate(float rate);
    virtual void setAttenuation(const Math::qxVec3f& factors);
    virtual void setVisualContext(Gfx::qxVisualContext* context);

    // Marks the light's parameters changed; the change hook of every parameter field.
    static void lightChanged(Core::qxObject* object, Core::qxObject* unused = nullptr);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_lightType = nullptr;
    static inline Core::qxMetaField* k_lightId = nullptr;
    static inline Core::qxMetaField* k_position = nullptr;
    static inline Core::qxMetaField* k_ambient = nullptr;
    static inline Core::qxMetaField* k_diffuse = nullptr;
    static inline Core::qxMetaField* k_specular = nullptr;
    static inline Core::qxMetaField* k_direction = nullptr;
    static inline Core::qxMetaField* k_falloff = nullptr;
    static inline Core::qxMetaField* k_cutoff = nullptr;
    static inline Core::qxMetaField* k_attenuation = nullptr;
    static inline Core::qxMetaField* k_shininess = nullptr;
    static inline Core::qxMetaField* k_cachedPosition = nullptr;
    static inline Core::qxMetaField* k_cachedDirection = nullptr;
    static inline Core::qxMetaField* k_vc = nullptr;
    static inline Core::qxMetaField* k_changed = nullptr;
    static inline Core::qxMetaField* k_cacheable = nullptr;

    int _lightType; // QX_GFX_LIGHT_TYPE: 0 directional, 1 point, 2 spot
    int _lightId;   // the context's light handle, -1 when not created
    Math::qxVec3f _position;
    Math::qxVec4f _ambient;
    Math::qxVec4f _diffuse;
    Math::qxVec4f _specular;
    Math::qxVec3f _direction;
    float _falloff;
    float _cutoff;
    Math::qxVec3f _attenuation;
    float _shininess;               // carried, not sent
    Math::qxVec3f _cachedPosition;  // eye space, written by the scene graph
    Math::qxVec3f _cachedDirection; // eye space, written by the scene graph
    Gfx::qxVisualContext* _vc;      // the context holding the light (counted)
    bool _changed;
    bool _cacheable;
};

// Switches one light on or off.
class qxLightStateAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxLightStateAttr)
public:
    qxLightStateAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setState(bool enabled);
    void setLight(qxLightAttr* light);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_light = nullptr;
    static inline Core::qxMetaField* k_enabled = nullptr;
    static inline Core::qxMetaField* k_internal = nullptr;

    qxLightAttr* _light; // counted
    bool _enabled;
    Core::qxObject* _internal; // the scene graph's slot (counted)
};

QX_DECLARE_ATTR_LIST(qxLightList, Core::qxTObjectList, qxLightAttr)
QX_DECLARE_ATTR_LIST(qxLightStateAttrList, Core::qxTObjectList, qxLightStateAttr)

} // namespace Qon::Attrs
