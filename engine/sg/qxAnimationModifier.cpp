#include "engine/sg/qxAnimationModifier.h"

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/sg/qxTransform.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

QX_IMPLEMENT_SG_CLASS(qxAnimationModifier, ::Qon::Core::qxObject, &qxAnimationModifier::dazRegisterInitialize,
                      nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAnimationModifierList, ::Qon::Core::qxObjectList, qxAnimationModifier)

qxMetaEnum* qxAnimationModifier::getModifierTypeMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"kPre", "kPost", "kOverride", "kOverrideOrientation"};
    static const int values[] = {0, 1, 2, 3};
    return qxMetaEnum::getOrCreate(&meta, "ModifierType", names, values, 4);
}

void qxAnimationModifier::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAnimationModifier, _boneIndex, qxIntMetaField),
        QX_FIELD(qxAnimationModifier, _transform, qxObjectRefMetaField),
        QX_FIELD(qxAnimationModifier, _type, qxEnumMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(0)->setDefault(-1);
    Utils::qxRestrictReference(declared.field(1), qxTransform::getClassTypeLazy(), false);
    declared.as<qxEnumMetaField>(2)->_getMetaEnumFunction = &qxAnimationModifier::getModifierTypeMetaEnum;
    declared.as<qxEnumMetaField>(2)->setDefault(kOverride);
    declared.complete();
}

} // namespace Qon::Sg
