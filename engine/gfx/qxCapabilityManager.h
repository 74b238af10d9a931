// What the graphics hardware offers, as integers by capability code (QX_GFX_CAPABILITY): the
// scene graph counts units of attributes with it and shaders check their requirements.
#pragma once

#include "engine/core/qxObject.h"

namespace Qon::Gfx
{

class qxVisualContext;

class qxCapabilityManager : public Core::qxObject
{
    QX_DECLARE_CLASS(qxCapabilityManager)
public:
    qxCapabilityManager() {}

    // The value of a capability; 0 for codes that are not known.
    virtual int getIntegerCapability(int code) const = 0;
    // Shader driver rules arrive here before they are evaluated; nothing here depends on them.
    virtual void setShaderDriverRules(Core::qxObject* rules);
};

// The capabilities of one visual context.
class qxVisualContextCapabilityManager : public qxCapabilityManager
{
    QX_DECLARE_CLASS(qxVisualContextCapabilityManager)
public:
    qxVisualContextCapabilityManager() {}

    void userDestruct() override;
    int getIntegerCapability(int code) const override;
    void setVisualContext(qxVisualContext* context);
    qxVisualContext* getVisualContext() const { return _visualContext; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_visualContext = nullptr;

    qxVisualContext* _visualContext; // counted
};

// Capabilities without a context: a single texture unit and nothing optional.
class qxGenericCapabilityManager : public qxCapabilityManager
{
    QX_DECLARE_CLASS(qxGenericCapabilityManager)
public:
    qxGenericCapabilityManager() {}

    int getIntegerCapability(int code) const override;
};

} // namespace Qon::Gfx
