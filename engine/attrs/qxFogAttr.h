// Fog and its switch.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/math/qxVec.h"

namespace Qon::Attrs
{

// Declares the fog parameters and the fog switch as separate attributes, so that either can be
// applied or synchronized without touching the other. The constructors assign nothing; the field
// defaults are declared in each class's dazRegisterInitialize.
class qxFogAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxFogAttr)
public:
    qxFogAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_mode = nullptr;
    static inline Core::qxMetaField* k_nearVal = nullptr;
    static inline Core::qxMetaField* k_farVal = nullptr;
    static inline Core::qxMetaField* k_density = nullptr;
    static inline Core::qxMetaField* k_color = nullptr;

    // Held as an int for the enum field; apply casts it back.
    int _mode; // QX_GFX_FOG_MODE
    float _nearVal;
    float _farVal;
    float _density;
    Math::qxVec4f _color;
};

class qxFogStateAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxFogStateAttr)
public:
    qxFogStateAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setState(bool enabled);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_enabled = nullptr;

    bool _enabled;
};

} // namespace Qon::Attrs
