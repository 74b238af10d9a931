// Values that programs read by name: a float vector or a matrix with a flag that says it changed
// since the context last took it. Attributes register whole tables of them with the context.
#pragma once

#include "engine/core/qxObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::Gfx
{

class qxCustomVectorState : public Core::qxObject
{
    QX_DECLARE_CLASS(qxCustomVectorState)
public:
    qxCustomVectorState() {}

    void setValue(const Math::qxVec4f& value)
    {
        _value = value;
        _changed = true;
    }
    const Math::qxVec4f& getValue() const { return _value; }
    bool isChanged() const { return _changed; }
    void clearChanged() { _changed = false; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_changed = nullptr;
    static inline Core::qxMetaField* k_value = nullptr;

    bool _changed;
    Math::qxVec4f _value;
};

class qxCustomMatrixState : public Core::qxObject
{
    QX_DECLARE_CLASS(qxCustomMatrixState)
public:
    qxCustomMatrixState() {}

    void setValue(const Math::qxMatrix44f& value)
    {
        _value = value;
        _changed = true;
    }
    const Math::qxMatrix44f& getValue() const { return _value; }
    bool isChanged() const { return _changed; }
    void clearChanged() { _changed = false; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_changed = nullptr;
    static inline Core::qxMetaField* k_value = nullptr;

    bool _changed;
    Math::qxMatrix44f _value;
};

// The tables of states that attributes register with a context.
QX_DECLARE_OBJECT_LIST(qxCustomVectorStateList, Core::qxTObjectList, qxCustomVectorState)
QX_DECLARE_OBJECT_LIST(qxCustomMatrixStateList, Core::qxTObjectList, qxCustomMatrixState)

} // namespace Qon::Gfx
