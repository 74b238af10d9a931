// Engine objects that carry one value each, so that a plain value can be held by reference, listed,
// pooled and stored in scene files like any other object. The value is the public field right after
// the object header; other libraries address it through the class's meta field (k_value, k_m).
#pragma once

#include "engine/core/qxObject.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::Utils
{

#define QX_DECLARE_VALUE_OBJECT(Name, T)                                                                     \
    class Name : public Core::qxObject                                                                       \
    {                                                                                                        \
        QX_DECLARE_CLASS(Name)                                                                               \
    public:                                                                                                  \
        Name() {}                                                                                            \
        static void dazRegisterInitialize();                                                                 \
        static Core::qxMetaField* k_value;                                                                   \
                                                                                                             \
        T _value;                                                                                            \
    };

QX_DECLARE_VALUE_OBJECT(qxBoolObject, bool)
QX_DECLARE_VALUE_OBJECT(qxIntObject, int)
QX_DECLARE_VALUE_OBJECT(qxFloatObject, float)
QX_DECLARE_VALUE_OBJECT(qxVec3fObject, Math::qxVec3f)
QX_DECLARE_VALUE_OBJECT(qxVec4fObject, Math::qxVec4f)

#undef QX_DECLARE_VALUE_OBJECT

// A 4x4 matrix as an engine object; the identity when new.
class qxMatrixObject : public Core::qxObject
{
    QX_DECLARE_CLASS(qxMatrixObject)
public:
    qxMatrixObject() { _m.makeIdentity(); }
    static void dazRegisterInitialize();
    static Core::qxMetaField* k_m;

    Math::qxMatrix44f _m;
};

} // namespace Qon::Utils
