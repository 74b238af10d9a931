#include "engine/utils/qxValueObject.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Utils
{

using namespace Qon::Core;

#define QX_IMPLEMENT_VALUE_OBJECT(Name, Field)                                                               \
    qxMetaField* Name::k_value = nullptr;                                                                    \
    QX_IMPLEMENT_UTILS_CLASS(Name, ::Qon::Core::qxObject, &Name::dazRegisterInitialize, nullptr)             \
    void Name::dazRegisterInitialize()                                                                       \
    {                                                                                                        \
        static const qxFieldDeclaration fields[] = {QX_FIELD(Name, _value, Field)};                          \
        qxFieldDeclarations declared(_Meta, fields);                                                         \
        declared.complete();                                                                                 \
    }

QX_IMPLEMENT_VALUE_OBJECT(qxBoolObject, qxBoolMetaField)
QX_IMPLEMENT_VALUE_OBJECT(qxIntObject, qxIntMetaField)
QX_IMPLEMENT_VALUE_OBJECT(qxFloatObject, qxFloatMetaField)
QX_IMPLEMENT_VALUE_OBJECT(qxVec3fObject, Math::qxVec3fMetaField)
QX_IMPLEMENT_VALUE_OBJECT(qxVec4fObject, Math::qxVec4fMetaField)

#undef QX_IMPLEMENT_VALUE_OBJECT

qxMetaField* qxMatrixObject::k_m = nullptr;
QX_IMPLEMENT_UTILS_CLASS(qxMatrixObject, ::Qon::Core::qxObject, &qxMatrixObject::dazRegisterInitialize, nullptr)

void qxMatrixObject::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxMatrixObject, _m, Math::qxMatrix44fMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // The field machinery resets a new object's fields to their defaults after the constructor ran,
    // so the identity must also be the field's default.
    declared.as<Math::qxMatrix44fMetaField>(0)->setDefault(Math::qxMatrix44f::identityMatrix);
    declared.complete();
}

} // namespace Qon::Utils
