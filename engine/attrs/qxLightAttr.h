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
    static Core::qxMetaField* k_enabled;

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
    static Core::qxMetaField* k_lightType;
    static Core::qxMetaField* k_lightId;
    static Core::qxMetaField* k_position;
    static Core::qxMetaField* k_ambient;
    static Core::qxMetaField* k_diffuse;
    static Core::qxMetaField* k_specular;
    static Core::qxMetaField* k_direction;
    static Core::qxMetaField* k_falloff;
    static Core::qxMetaField* k_cutoff;
    static Core::qxMetaField* k_attenuation;
    static Core::qxMetaField* k_shininess;
    static Core::qxMetaField* k_cachedPosition;
    static Core::qxMetaField* k_cachedDirection;
    static Core::qxMetaField* k_vc;
    static Core::qxMetaField* k_changed;
    static Core::qxMetaField* k_cacheable;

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
    static Core::qxMetaField* k_light;
    static Core::qxMetaField* k_enabled;
    static Core::qxMetaField* k_internal;

    qxLightAttr* _light; // counted
    bool _enabled;
    Core::qxObject* _internal; // the scene graph's slot (counted)
};

QX_DECLARE_ATTR_LIST(qxLightList, Core::qxTObjectList, qxLightAttr)
QX_DECLARE_ATTR_LIST(qxLightStateAttrList, Core::qxTObjectList, qxLightStateAttr)

} // namespace Qon::Attrs
