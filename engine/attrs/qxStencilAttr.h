// The stencil test and its function, masks and operations.
#pragma once

#include "engine/attrs/qxSwitchAttr.h"
#include "engine/gfx/qxGfxEnums.h"

namespace Qon::Attrs
{

// The on/off switch is a class of its own, apart from the function, masks and operations below, so
// the two can be set independently. Its setState() only stores _enabled.
QX_DECLARE_SWITCH_ATTR(qxStencilStateAttr, _enabled, QX_SWITCH_SET_STATE(_enabled))

class qxStencilFunctionAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxStencilFunctionAttr)
public:
    qxStencilFunctionAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setRefVal(unsigned int ref);
    virtual unsigned int getRefVal() const;
    virtual void setFunction(Gfx::QX_GFX_STENCIL_FUNCTION func);
    // The three operations share one type, so the compiler won't catch two arguments passed in the
    // wrong order; passZPass comes before passZFail here, in getOps() and in the fields.
    virtual void setOps(Gfx::QX_GFX_STENCIL_OPERATION fail, Gfx::QX_GFX_STENCIL_OPERATION passZPass,
                        Gfx::QX_GFX_STENCIL_OPERATION passZFail);
    virtual void getOps(Gfx::QX_GFX_STENCIL_OPERATION* fail, Gfx::QX_GFX_STENCIL_OPERATION* passZPass,
                        Gfx::QX_GFX_STENCIL_OPERATION* passZFail) const;
    virtual void setReadMask(unsigned int mask);
    virtual void setWriteMask(unsigned int mask);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_refVal = nullptr;
    static inline Core::qxMetaField* k_func = nullptr;
    static inline Core::qxMetaField* k_writeMask = nullptr;
    static inline Core::qxMetaField* k_readMask = nullptr;
    static inline Core::qxMetaField* k_stenFailOp = nullptr;
    static inline Core::qxMetaField* k_stenPassZPassOp = nullptr;
    static inline Core::qxMetaField* k_stenPassZFailOp = nullptr;

    unsigned int _refVal;
    int _func; // QX_GFX_STENCIL_FUNCTION
    unsigned int _writeMask;
    unsigned int _readMask;
    // Held as int like _func, so a value read straight from the field needs a cast back to its
    // enumeration.
    int _stenFailOp; // QX_GFX_STENCIL_OPERATION
    int _stenPassZPassOp;
    int _stenPassZFailOp;
};

} // namespace Qon::Attrs
