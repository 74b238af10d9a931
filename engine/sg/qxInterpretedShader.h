// Interpreted shaders: simple shaders whose passes and processor a shader factory builds from a
// description file the first time they are drawn, and again after every reset.
#pragma once

#include "engine/sg/qxShader.h"

namespace Qon::Core
{
class qxObjectStringMap;
}

namespace Qon::Sg
{

class qxShaderFactory;

class qxInterpretedShaderData : public qxTransientShaderData
{
    QX_DECLARE_SG_CLASS(qxInterpretedShaderData)
public:
    qxInterpretedShaderData() {}

    void setFactory(qxShaderFactory* factory);
    // Hands the description an object of the caller's under a user-value name.
    void mapObject(const char* name, Core::qxObject* object);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_factory = nullptr;
    static inline Core::qxMetaField* k_objectMappings = nullptr;

    qxShaderFactory* _factory;
    Core::qxObjectStringMap* _objectMappings;
};

class qxInterpretedShaderProcessor : public qxShaderProcessor
{
    QX_DECLARE_SG_CLASS(qxInterpretedShaderProcessor)
public:
    qxInterpretedShaderProcessor() {}

    bool configure(qxSimpleShader* shader, Gfx::qxCapabilityManager* capabilities) override;
};

class qxInterpretedShader : public qxSimpleShader
{
    QX_DECLARE_SG_CLASS(qxInterpretedShader)
public:
    qxInterpretedShader() {}

    void reset() override;
    qxInterpretedShaderData* getInterpretedData() const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_processor = nullptr;
};

// Runs the field's invariance function, when it has one, on the object.
void ensureInvariance(Core::qxMetaField* field, Core::qxObject* object);

} // namespace Qon::Sg
