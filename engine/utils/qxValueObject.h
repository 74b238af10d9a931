// Engine objects that carry one value each, so that a plain value can be held by reference, listed,
// pooled and stored in scene files like any other object. The value is the public field right after
// the object header; other libraries address it through the class's meta field (k_value, k_m).
#pragma once

#include "engine/core/qxObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Utils
{

#define QX_DECLARE_VALUE_OBJECT(Name, T)                                                                     \
    class Name : public Core::qxObject                                                                       \
    {                                                                                                        \
        QX_DECLARE_UTILS_CLASS(Name)                                                                         \
    public:                                                                                                  \
        Name() {}                                                                                            \
        static void dazRegisterInitialize();                                                                 \
        static inline Core::qxMetaField* k_value = nullptr;                                                  \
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
    QX_DECLARE_UTILS_CLASS(qxMatrixObject)
public:
    qxMatrixObject() { _m.makeIdentity(); }
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_m = nullptr;

    Math::qxMatrix44f _m;
};

// For each boxed type a list that holds a reference per element and one that holds none; both
// name the boxed class as their element type.
#define QX_DECLARE_VALUE_OBJECT_LISTS(Base)                                                                  \
    class qx##Base##List : public Core::qxTObjectList<qx##Base>                                              \
    {                                                                                                        \
        QX_DECLARE_UTILS_CLASS(qx##Base##List)                                                               \
    public:                                                                                                  \
        qx##Base##List() {}                                                                                  \
    };                                                                                                       \
    class qxNonRefCounted##Base##List : public Core::qxTNonRefCountedObjectList<qx##Base>                    \
    {                                                                                                        \
        QX_DECLARE_UTILS_CLASS(qxNonRefCounted##Base##List)                                                  \
    public:                                                                                                  \
        qxNonRefCounted##Base##List() {}                                                                     \
    };

QX_DECLARE_VALUE_OBJECT_LISTS(BoolObject)
QX_DECLARE_VALUE_OBJECT_LISTS(IntObject)
QX_DECLARE_VALUE_OBJECT_LISTS(FloatObject)
QX_DECLARE_VALUE_OBJECT_LISTS(Vec3fObject)
QX_DECLARE_VALUE_OBJECT_LISTS(Vec4fObject)
QX_DECLARE_VALUE_OBJECT_LISTS(MatrixObject)

#undef QX_DECLARE_VALUE_OBJECT_LISTS

} // namespace Qon::Utils
