#include "engine/sg/qxCamera.h"

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Sg
{

using namespace Qon::Core;

qxMetaEnum* getCameraTypeMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"CameraPoint", "CameraTarget"};
    static const int values[] = {0, 1};
    return qxMetaEnum::getOrCreate(&meta, "CameraType", names, values, 2);
}

qxMetaField* qxCamera::k_cameraType = nullptr;
qxMetaField* qxCamera::k_horizontalFieldOfView = nullptr;
qxMetaField* qxCamera::k_nearPlane = nullptr;
qxMetaField* qxCamera::k_farPlane = nullptr;
qxMetaField* qxCamera::k_deadfield1 = nullptr;
qxMetaField* qxCamera::k_deadfield2 = nullptr;
qxMetaField* qxCamera::k_deadfield3 = nullptr;
QX_IMPLEMENT_SG_CLASS(qxCamera, qxNode, &qxCamera::dazRegisterInitialize, nullptr, nullptr)

void qxCamera::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxCamera, _cameraType, qxEnumMetaField),
        QX_FIELD(qxCamera, _horizontalFieldOfView, qxFloatMetaField),
        QX_FIELD(qxCamera, _nearPlane, qxFloatMetaField),
        QX_FIELD(qxCamera, _farPlane, qxFloatMetaField),
        QX_FIELD(qxCamera, _deadfield1, qxBoolMetaField),
        QX_FIELD(qxCamera, _deadfield2, qxFloatMetaField),
        QX_FIELD(qxCamera, _deadfield3, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxEnumMetaField>(0)->_getMetaEnumFunction = &getCameraTypeMetaEnum;
    declared.as<qxFloatMetaField>(1)->setDefault(45.0f);
    declared.complete();
}

bool qxCamera::isTransformable() const
{
    return false;
}

void qxCamera::activate() {}
void qxCamera::deactivate() {}

} // namespace Qon::Sg
