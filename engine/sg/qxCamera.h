// A leaf that marks a viewpoint in the graph.
#pragma once

#include "engine/sg/qxNode.h"

namespace Qon::Sg
{

// Names and values are repeated in getCameraTypeMetaEnum, so a new entry has to be added there too
// and the count raised.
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
    // Sets no field itself; the defaults are declared with the meta fields in
    // dazRegisterInitialize.
    qxCamera() {}

    bool isTransformable() const override;
    // Empty here, so callers can activate any camera without asking for its class.
    virtual void activate();
    virtual void deactivate();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_cameraType = nullptr;
    static inline Core::qxMetaField* k_horizontalFieldOfView = nullptr;
    static inline Core::qxMetaField* k_nearPlane = nullptr;
    static inline Core::qxMetaField* k_farPlane = nullptr;
    static inline Core::qxMetaField* k_deadfield1 = nullptr;
    static inline Core::qxMetaField* k_deadfield2 = nullptr;
    static inline Core::qxMetaField* k_deadfield3 = nullptr;

    // Holds a CameraType value, stored as an int and described by an enum meta field.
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
    static inline Core::qxMetaField* k_focusDistance = nullptr;
    static inline Core::qxMetaField* k_blurriness = nullptr;
    static inline Core::qxMetaField* k_shader = nullptr;

    float _focusDistance;
    float _blurriness;
    // May be null, in which case activating and deactivating have no effect.
    qxDOFShader* _shader; // not counted
};

} // namespace Qon::Sg
