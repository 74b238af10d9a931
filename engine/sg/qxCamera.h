// A leaf that marks a viewpoint in the graph.
#pragma once

#include "engine/sg/qxNode.h"

namespace Qon::Sg
{

enum CameraType
{
    CameraPoint = 0,
    CameraTarget = 1
};
Core::qxMetaEnum* getCameraTypeMetaEnum();

class qxCamera : public qxNode
{
    QX_DECLARE_SG_CLASS(qxCamera)
public:
    qxCamera() {}

    bool isTransformable() const override;
    virtual void activate();
    virtual void deactivate();

    static void dazRegisterInitialize();
    static Core::qxMetaField* k_cameraType;
    static Core::qxMetaField* k_horizontalFieldOfView;
    static Core::qxMetaField* k_nearPlane;
    static Core::qxMetaField* k_farPlane;
    static Core::qxMetaField* k_deadfield1;
    static Core::qxMetaField* k_deadfield2;
    static Core::qxMetaField* k_deadfield3;

    int _cameraType;
    float _horizontalFieldOfView; // degrees
    float _nearPlane;
    float _farPlane;
    bool _deadfield1; // stored, never used
    float _deadfield2;
    float _deadfield3;
};

class qxDOFShader;

// A camera that, while active, drives a depth-of-field shader with its own parameters.
class qxDOFCamera : public qxCamera
{
    QX_DECLARE_SG_CLASS(qxDOFCamera)
public:
    qxDOFCamera() {}

    void activate() override;
    void deactivate() override;

    static void dazRegisterInitialize();
    static Core::qxMetaField* k_focusDistance;
    static Core::qxMetaField* k_blurriness;
    static Core::qxMetaField* k_shader;

    float _focusDistance;
    float _blurriness;
    qxDOFShader* _shader; // not counted
};

} // namespace Qon::Sg
