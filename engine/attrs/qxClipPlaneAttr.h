// User clip planes (one unit per plane) and the viewport-clipping switch.
#pragma once

#include "engine/attrs/qxSwitchAttr.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::Attrs
{

QX_DECLARE_SWITCH_ATTR(qxClippingStateAttr, _enabled, QX_SWITCH_SET_STATE(_enabled))

// A plane given in the space of _modelViewMatrix; applying leaves the context's model-view matrix
// as it was.
class qxClipPlaneAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxClipPlaneAttr)
public:
    qxClipPlaneAttr() { _modelViewMatrix.makeIdentity(); }
    short getUnitID() const override { return _unitID; }
    void setUnitID(short unit) override { _unitID = unit; }
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    int getUnitCount(Gfx::qxCapabilityManager* capabilities) override;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_unitID = nullptr;
    static inline Core::qxMetaField* k_plane = nullptr;
    static inline Core::qxMetaField* k_modelViewMatrix = nullptr;

    short _unitID;
    Math::qxVec4f _plane;
    Math::qxMatrix44f _modelViewMatrix;
};

class qxClipPlaneStateAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxClipPlaneStateAttr)
public:
    qxClipPlaneStateAttr() {}
    short getUnitID() const override { return _unitID; }
    void setUnitID(short unit) override { _unitID = unit; }
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    int getUnitCount(Gfx::qxCapabilityManager* capabilities) override;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_state = nullptr;
    static inline Core::qxMetaField* k_unitID = nullptr;

    bool _state;
    short _unitID;
};

} // namespace Qon::Attrs
