// Shader constants: one float, four-float vector or 4x4 matrix written into a numbered state of a
// class-wide table of custom states that the visual context registers under a root name
// ("generic.floats", "generic.vectors", "generic.matrices"), where programs read it. All
// constants of one class share the table; resetting any of them unregisters it for all. The class
// holds a reference on the context its table lives in, so that the table is always released
// through the context that made it.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/core/qxSmartPointer.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::Gfx
{
class qxCustomVectorStateList;
class qxCustomMatrixStateList;
} // namespace Qon::Gfx

namespace Qon::Attrs
{

class qxCustomStateCollectionAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxCustomStateCollectionAttr)
public:
    qxCustomStateCollectionAttr() {}

    void userDestruct() override;
    // Unregisters the class's table from its context.
    void reset() override;

    virtual Core::qxObject* const* getStateCollectionInstance() const = 0;
    virtual int getStateCollectionCount() const = 0;
    virtual const char* getStateCollectionRoot() const = 0;
    virtual void createStateCollectionInstance() = 0;
    virtual void releaseStateCollectionInstance() = 0;
    virtual int getStateCollectionHandle() const = 0;
    virtual void setStateCollectionHandle(int handle) = 0;
    virtual Gfx::qxVisualContext* getVisualContext() const = 0;
    virtual void setVisualContext(Gfx::qxVisualContext* context) = 0;

    // Registers the class's table with ctx unless it is registered.
    void initStateCollection(Gfx::qxVisualContext* ctx);
    // Whether the class's table is registered, registering it with ctx first when it is not.
    bool checkHandle(Gfx::qxVisualContext* ctx);
};

// The unit and collection operations every constant class implements over its own statics.
#define QX_SHADER_CONSTANT_OPERATIONS                                                                        \
    QX_VISUAL_ATTRIBUTE_OPERATIONS                                                                           \
    short getUnitID() const override                                                                         \
    {                                                                                                        \
        return (short)_unitID;                                                                               \
    }                                                                                                        \
    void setUnitID(short unit) override                                                                      \
    {                                                                                                        \
        _unitID = unit;                                                                                      \
    }                                                                                                        \
    int getUnitCount(Gfx::qxCapabilityManager* capabilities) override;                                       \
    Core::qxObject* const* getStateCollectionInstance() const override;                                      \
    int getStateCollectionCount() const override;                                                            \
    const char* getStateCollectionRoot() const override;                                                     \
    void createStateCollectionInstance() override;                                                           \
    void releaseStateCollectionInstance() override;                                                          \
    int getStateCollectionHandle() const override;                                                           \
    void setStateCollectionHandle(int handle) override;                                                      \
    Gfx::qxVisualContext* getVisualContext() const override;                                                 \
    void setVisualContext(Gfx::qxVisualContext* context) override;                                           \
    static void dazRegisterInitialize();                                                                     \
    static void _classDestructor();                                                                          \
    static inline Core::qxMetaField* k_value = nullptr;                                                      \
    static inline Core::qxMetaField* k_unitID = nullptr;                                                     \
    static qxSmartPointer<Gfx::qxVisualContext> _handleOwner;

class qxFloatConstantAttr : public qxCustomStateCollectionAttr
{
    QX_DECLARE_ATTRS_CLASS(qxFloatConstantAttr)
public:
    qxFloatConstantAttr() {}
    QX_SHADER_CONSTANT_OPERATIONS
    static qxSmartPointer<Gfx::qxCustomVectorStateList> _vectors;
    static int _vectorCollectionHandle;

    float _value;
    int _unitID;
};

class qxVectorConstantAttr : public qxCustomStateCollectionAttr
{
    QX_DECLARE_ATTRS_CLASS(qxVectorConstantAttr)
public:
    qxVectorConstantAttr() {}
    QX_SHADER_CONSTANT_OPERATIONS
    static qxSmartPointer<Gfx::qxCustomVectorStateList> _vectors;
    static int _vectorCollectionHandle;

    Math::qxVec4f _value;
    int _unitID;
};

class qxMatrixConstantAttr : public qxCustomStateCollectionAttr
{
    QX_DECLARE_ATTRS_CLASS(qxMatrixConstantAttr)
public:
    qxMatrixConstantAttr() { _value.makeIdentity(); }
    QX_SHADER_CONSTANT_OPERATIONS
    static qxSmartPointer<Gfx::qxCustomMatrixStateList> _matrices;
    static int _matrixCollectionHandle;

    Math::qxMatrix44f _value;
    int _unitID;
};

} // namespace Qon::Attrs
