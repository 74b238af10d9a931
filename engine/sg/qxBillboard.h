// A group that turns its subtree towards the eye, about an up vector or fully.
#pragma once

#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxNode.h"

namespace Qon::Attrs
{
class qxModelViewMatrixAttr;
}

namespace Qon::Sg
{

class qxBillboard : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxBillboard)
public:
    enum Mode
    {
        ABOUT_UP = 0,
        ABOUT_AXIS = 1,
        ABOUT_POINT_WORLD_UP = 2,
        ABOUT_POINT_EYE_UP = 3
    };

    qxBillboard() {}

    bool isTransformable() const override;

    // The rotation and position that turn the billboard towards the eye. model maps the billboard's
    // frame to world space; eye is the eye's frame in world space (the inverse view matrix).
    void computeTransform(Math::qxMatrix44f& out, const Math::qxMatrix44f& model,
                          const Math::qxMatrix44f& eye) const;

    static Core::qxMetaEnum* getModeMetaEnum();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_mode = nullptr;
    static inline Core::qxMetaField* k_axis = nullptr;
    static inline Core::qxMetaField* k_origin = nullptr;
    static inline Core::qxMetaField* k_mvm = nullptr;

    int _mode;
    Math::qxVec3f _axis;
    Math::qxVec3f _origin;
    Attrs::qxModelViewMatrixAttr* _mvm; // the model-view attribute a traversal last pushed for the node
};

// The rotation whose Y axis is up and whose Z axis points along dir as far as up allows.
void g_rotateTo(Math::qxMatrix44f& m, const Math::qxVec3f& up, const Math::qxVec3f& dir);

// A plain group that graph optimisation must not fold.
class qxSegment : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxSegment)
public:
    qxSegment() {}
    bool isTransformable() const override;
};

} // namespace Qon::Sg
