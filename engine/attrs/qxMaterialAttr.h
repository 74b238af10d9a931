// The material and which of its components the current colour drives.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxModeAttr.h"
#include "engine/math/qxVec.h"

namespace Qon::Attrs
{

// Colour setters keep each component within [0, 1]; the shininess is stored as given.
class qxMaterialAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxMaterialAttr)
public:
    qxMaterialAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setShininess(float shininess);
    virtual void setDiffuse(const Math::qxVec4f& color);
    virtual void setEmissive(const Math::qxVec4f& color);
    virtual void setAmbient(const Math::qxVec4f& color);
    virtual void setSpecular(const Math::qxVec4f& color);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_shininess = nullptr;
    static inline Core::qxMetaField* k_diffuse = nullptr;
    static inline Core::qxMetaField* k_ambient = nullptr;
    static inline Core::qxMetaField* k_emission = nullptr;
    static inline Core::qxMetaField* k_specular = nullptr;
    static inline Core::qxMetaField* k_flags = nullptr;

    float _shininess;
    Math::qxVec4f _diffuse;
    Math::qxVec4f _ambient;
    Math::qxVec4f _emission;
    Math::qxVec4f _specular;
    unsigned int _flags; // carried only
};

QX_DECLARE_MODE_ATTR(qxMaterialModeAttr, _mode, )

} // namespace Qon::Attrs
