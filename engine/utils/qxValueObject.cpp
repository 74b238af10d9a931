/*
 * Registers the boxed value classes and their lists with the class registry. Each value class
 * describes its one field in dazRegisterInitialize, which the registration runs, and the lists add
 * no fields but require their boxed class first. Two local macros generate the repeated parts; the
 * matrix class is written out because its field needs a default of its own.
 */
#include "engine/utils/qxValueObject.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Utils
{

using namespace Qon::Core;

// The field table is static, so it outlives the call that declares it. The declarations are built
// on _Meta and closed by complete(), which comes last.
#define QX_IMPLEMENT_VALUE_OBJECT(Name, Field)                                                               \
    QX_IMPLEMENT_UTILS_CLASS(Name, ::Qon::Core::qxObject, &Name::dazRegisterInitialize, nullptr)             \
    void Name::dazRegisterInitialize()                                                                       \
    {                                                                                                        \
        static const qxFieldDeclaration fields[] = {QX_FIELD(Name, _value, Field)};                          \
        qxFieldDeclarations declared(_Meta, fields);                                                         \
        declared.complete();                                                                                 \
    }

// The meta field type must match the member type given in the header, bool with qxBoolMetaField
// and so on, since the field works on that member's storage.
QX_IMPLEMENT_VALUE_OBJECT(qxBoolObject, qxBoolMetaField)
QX_IMPLEMENT_VALUE_OBJECT(qxIntObject, qxIntMetaField)
QX_IMPLEMENT_VALUE_OBJECT(qxFloatObject, qxFloatMetaField)
QX_IMPLEMENT_VALUE_OBJECT(qxVec3fObject, Math::qxVec3fMetaField)
QX_IMPLEMENT_VALUE_OBJECT(qxVec4fObject, Math::qxVec4fMetaField)

#undef QX_IMPLEMENT_VALUE_OBJECT

QX_IMPLEMENT_UTILS_CLASS(qxMatrixObject, ::Qon::Core::qxObject, &qxMatrixObject::dazRegisterInitialize,
                         nullptr)

void qxMatrixObject::dazRegisterInitialize()
{
    // The matrix is entry 0 of this table, and the as<>(0) below relies on that position and type.
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxMatrixObject, _m, Math::qxMatrix44fMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // The field machinery resets a new object's fields to their defaults after the constructor ran,
    // so the identity must also be the field's default.
    declared.as<Math::qxMatrix44fMetaField>(0)->setDefault(Math::qxMatrix44f::identityMatrix);
    declared.complete();
}

// For BoolObject this yields the null-terminated array qxBoolObject_first and the classes
// qxBoolObjectList and qxNonRefCountedBoolObjectList. Both use the array as their dependency list,
// so qxBoolObject is registered before either of them.
#define QX_IMPLEMENT_VALUE_OBJECT_LISTS(Base)                                                                \
    static const qxVoidFunction qx##Base##_first[] = {&qx##Base::dazRegister, nullptr};                      \
    QX_IMPLEMENT_UTILS_CLASS(qx##Base##List, ::Qon::Core::qxObjectList, nullptr, qx##Base##_first)           \
    QX_IMPLEMENT_UTILS_CLASS(qxNonRefCounted##Base##List, ::Qon::Core::qxNonRefCountedObjectList, nullptr,   \
                             qx##Base##_first)

QX_IMPLEMENT_VALUE_OBJECT_LISTS(BoolObject)
QX_IMPLEMENT_VALUE_OBJECT_LISTS(IntObject)
QX_IMPLEMENT_VALUE_OBJECT_LISTS(FloatObject)
QX_IMPLEMENT_VALUE_OBJECT_LISTS(Vec3fObject)
QX_IMPLEMENT_VALUE_OBJECT_LISTS(Vec4fObject)
QX_IMPLEMENT_VALUE_OBJECT_LISTS(MatrixObject)

#undef QX_IMPLEMENT_VALUE_OBJECT_LISTS

} // namespace Qon::Utils
