// Animation modifiers: an application's own transform node steering one bone of a skeleton.
#pragma once

#include "engine/core/qxObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Core
{
class qxMetaEnum;
}

namespace Qon::Sg
{

class qxTransform;

class qxAnimationModifier : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxAnimationModifier)
public:
    enum ModifierType
    {
        kPre = 0,
        kPost = 1,
        kOverride = 2,
        kOverrideOrientation = 3
    };
    qxAnimationModifier() {}

    static Core::qxMetaEnum* getModifierTypeMetaEnum();
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_boneIndex = nullptr;
    static inline Core::qxMetaField* k_transform = nullptr;
    static inline Core::qxMetaField* k_type = nullptr;

    int _boneIndex;
    qxTransform* _transform;
    int _type;
};
QX_DECLARE_SG_OBJECT_LIST(qxAnimationModifierList, Core::qxTObjectList, qxAnimationModifier)

} // namespace Qon::Sg
