/*
 * Defines two camera nodes, their registered fields and the hand-over of camera settings to a
 * depth-of-field shader. The plain camera only stores its parameters, and its activate and
 * deactivate do nothing. The depth-of-field camera overrides both: activating copies its values
 * into the referenced shader and enables it, deactivating disables it. The copy is made once per
 * activation, so a parameter changed later reaches the shader at the next activate.
 */
#include "engine/sg/qxCamera.h"

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/sg/qxDOFShader.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

qxMetaEnum* getCameraTypeMetaEnum()
{
    // The static pointer is handed over by address, so the enum made by the first call can be
    // found again by later ones.
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"CameraPoint", "CameraTarget"};
    static const int values[] = {0, 1};
    return qxMetaEnum::getOrCreate(&meta, "CameraType", names, values, 2);
}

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
    // The numbers used below are positions in the array above, so a row inserted there shifts
    // them: 0 is _cameraType, 1 is _horizontalFieldOfView.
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

static const qxVoidFunction qxDOFCamera_dependencies[] = {&qxDOFShader::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxDOFCamera, qxCamera, &qxDOFCamera::dazRegisterInitialize, nullptr,
                      qxDOFCamera_dependencies)

void qxDOFCamera::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDOFCamera, _focusDistance, qxFloatMetaField),
        QX_FIELD(qxDOFCamera, _blurriness, qxFloatMetaField),
        QX_FIELD(qxDOFCamera, _shader, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxFloatMetaField>(0)->setDefault(5.0f);
    declared.as<qxFloatMetaField>(1)->setDefault(2.0f);
    Utils::qxRestrictReference(declared.field(2), qxDOFShader::getClassTypeLazy(), false);
    // The camera does not keep the shader alive, so its owner must do so while activate or
    // deactivate can still reach it.
    declared.as<qxObjectRefMetaField>(2)->_refCounted = false;
    declared.complete();
}

void qxDOFCamera::activate()
{
    if (!_shader)
        return;
    _shader->_bEnabled = true;
    _shader->_fBlurriness = _blurriness;
    _shader->_fFocusRange = _focusDistance;
    _shader->_fHFOV = _horizontalFieldOfView;
    _shader->_fVFOV = -1.0f;
    _shader->_fNearClip = _nearPlane;
    _shader->_fFarClip = _farPlane;
    _shader->_fAspectRatio = 4.0f / 3.0f;
    _shader->_bChanged = true;
}

// Cameras sharing one shader must be deactivated before the next is activated, otherwise this call
// switches off what the new camera has just enabled.
void qxDOFCamera::deactivate()
{
    if (_shader)
        _shader->_bEnabled = false;
}

} // namespace Qon::Sg
