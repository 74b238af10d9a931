// Blending: the switch, the source and destination functions with the optional blend-equation
// extension, and two markers for the scene graph.
#pragma once

#include "engine/attrs/qxSwitchAttr.h"
#include "engine/gfx/qxGfxEnums.h"

namespace Qon::Gfx
{
class qxBlendEquationExt;
}

namespace Qon::Attrs
{

QX_DECLARE_SWITCH_ATTR(qxBlendStateAttr, _enabled, QX_SWITCH_SET_STATE(_enabled))
QX_DECLARE_SWITCH_ATTR(qxBlendingControlStateAttr, _state, )
QX_DECLARE_SWITCH_ATTR(qxBlendingCorrectionStateAttr, _state, )

// Its unit is the blend stage (one stage). The equation takes effect only through the context's
// blend-equation extension, found by the first synchronizeDefault that meets one and forgotten when
// the last instance goes.
class qxBlendFunctionAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxBlendFunctionAttr)
public:
    qxBlendFunctionAttr() {}

    void userDestruct() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    short getUnitID() const override { return _blendStage; }
    void setUnitID(short unit) override { _blendStage = unit; }
    int getUnitCount(Gfx::qxCapabilityManager* capabilities) override;
    virtual void setSource(Gfx::QX_GFX_BLENDING_FUNCTION src);
    virtual void setDestination(Gfx::QX_GFX_BLENDING_FUNCTION dst);

    // The change hook of _blendConstantFloat: _blendConstant = 255 x the float, truncated.
    static void constantChanged(Core::qxObject* object, Core::qxObject* unused = nullptr);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_src = nullptr;
    static inline Core::qxMetaField* k_dst = nullptr;
    static inline Core::qxMetaField* k_eq = nullptr;
    static inline Core::qxMetaField* k_blendEquationExt = nullptr;
    static inline Core::qxMetaField* k_blendConstant = nullptr;
    static inline Core::qxMetaField* k_blendStage = nullptr;
    static inline Core::qxMetaField* k_blendConstantFloat = nullptr;

    // The context's extension, shared by all instances and not owned.
    static Gfx::qxBlendEquationExt* _extension;

    int _src; // QX_GFX_BLENDING_FUNCTION
    int _dst;
    int _eq;
    Gfx::qxBlendEquationExt* _blendEquationExt; // carried only (counted)
    unsigned char _blendConstant;
    short _blendStage;
    float _blendConstantFloat;
};

} // namespace Qon::Attrs
