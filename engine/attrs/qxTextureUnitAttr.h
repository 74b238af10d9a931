// Per-unit texture state of the fixed-function pipeline: the texture bound to a unit, texturing and
// texture-matrix switches, the texture matrix, the coordinate source and the texture function; the
// unload attribute that evicts a texture; and attributes that only carry data for other parts of
// the engine (address mode, mipmap parameters, macro-texture region, texture-generation matrix).
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/math/qxMatrix44.h"

namespace Qon::Core
{
class qxMetaEnum;
}

namespace Qon::Gfx
{
class qxMultiTextureExt;
}

namespace Qon::Attrs
{

class qxTextureAttr;

// How many texture units the capability manager reports (1 without one).
int qxTextureUnitCount(Gfx::qxCapabilityManager* capabilities);

// The unit operations of a class whose unit is its 32-bit _unitID field.
#define QX_TEXTURE_UNIT_FIELD_OPERATIONS                                                                     \
    short getUnitID() const override                                                                         \
    {                                                                                                        \
        return (short)_unitID;                                                                               \
    }                                                                                                        \
    void setUnitID(short unit) override                                                                      \
    {                                                                                                        \
        _unitID = unit;                                                                                      \
    }

// ... and whose unit count is the texture-unit count.
#define QX_TEXTURE_UNIT_OPERATIONS                                                                           \
    QX_TEXTURE_UNIT_FIELD_OPERATIONS                                                                         \
    int getUnitCount(::Qon::Gfx::qxCapabilityManager* capabilities) override                                 \
    {                                                                                                        \
        return qxTextureUnitCount(capabilities);                                                             \
    }

// Applies its texture (which creates it on first use) and binds it to the unit.
class qxTextureBindAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxTextureBindAttr)
public:
    qxTextureBindAttr() {}

    QX_VISUAL_ATTRIBUTE_OPERATIONS
    QX_TEXTURE_UNIT_OPERATIONS
    // Resets the texture, which deletes it in its context.
    void reset() override;
    virtual void setTexture(qxTextureAttr* texture);
    qxTextureAttr* getTexture() const { return _texture; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_texture = nullptr;
    static inline Core::qxMetaField* k_unitID = nullptr;

    qxTextureAttr* _texture; // counted
    int _unitID;
};

// Binds a texture, applying it only while it is not yet created; the rectangle and wrap fields are
// carried for others.
class qxSubTextureBindAttr : public qxTextureBindAttr
{
    QX_DECLARE_ATTRS_CLASS(qxSubTextureBindAttr)
public:
    qxSubTextureBindAttr() {}

    using qxTextureBindAttr::apply;
    void apply(Gfx::qxVisualContext* context) override;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_wrapS = nullptr;
    static inline Core::qxMetaField* k_wrapT = nullptr;
    static inline Core::qxMetaField* k_minU = nullptr;
    static inline Core::qxMetaField* k_minV = nullptr;
    static inline Core::qxMetaField* k_maxU = nullptr;
    static inline Core::qxMetaField* k_maxV = nullptr;

    int _wrapS; // QX_GFX_TEXTURE_WRAP
    int _wrapT;
    unsigned int _minU;
    unsigned int _minV;
    unsigned int _maxU;
    unsigned int _maxV;
};

// Frees a created texture's texels in the context; the identifier stays. Holds no reference: the
// texture must outlive it.
class qxTextureUnloadAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxTextureUnloadAttr)
public:
    qxTextureUnloadAttr() {}

    QX_VISUAL_ATTRIBUTE_OPERATIONS
    QX_TEXTURE_UNIT_OPERATIONS
    virtual void setTexture(qxTextureAttr* texture);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_texture = nullptr;
    static inline Core::qxMetaField* k_unitID = nullptr;

    qxTextureAttr* _texture; // not counted
    int _unitID;
};

// Texturing on a unit, and the texture matrix on a unit: one switch each.
class qxTextureStateAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxTextureStateAttr)
public:
    qxTextureStateAttr() {}

    QX_VISUAL_ATTRIBUTE_OPERATIONS
    QX_TEXTURE_UNIT_OPERATIONS
    virtual void setState(bool enabled);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_enabled = nullptr;
    static inline Core::qxMetaField* k_unitID = nullptr;

    bool _enabled;
    int _unitID;
};

class qxTextureMatrixStateAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxTextureMatrixStateAttr)
public:
    qxTextureMatrixStateAttr() {}

    QX_VISUAL_ATTRIBUTE_OPERATIONS
    QX_TEXTURE_UNIT_OPERATIONS
    virtual void setState(bool enabled);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_enabled = nullptr;
    static inline Core::qxMetaField* k_unitID = nullptr;

    bool _enabled;
    int _unitID;
};

// The texture matrix of a unit: matrix stack 2 + unit.
class qxTextureMatrixAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxTextureMatrixAttr)
public:
    qxTextureMatrixAttr() {}

    QX_VISUAL_ATTRIBUTE_OPERATIONS
    QX_TEXTURE_UNIT_OPERATIONS
    virtual void setMatrix(const Math::qxMatrix44f& m);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_m = nullptr;
    static inline Core::qxMetaField* k_unitID = nullptr;
    static inline Core::qxMetaField* k_outputElementCount = nullptr;
    static inline Core::qxMetaField* k_isProjective = nullptr;

    Math::qxMatrix44f _m;
    int _unitID;
    short _outputElementCount; // carried only
    bool _isProjective;
};

QX_DECLARE_ATTR_LIST(qxTextureMatrixAttrList, Core::qxTObjectList, qxTextureMatrixAttr)

// A texture-generation matrix carried for others; applies nothing.
class qxTexGenMatrixAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxTexGenMatrixAttr)
public:
    qxTexGenMatrixAttr() {}

    QX_VISUAL_ATTRIBUTE_OPERATIONS
    QX_TEXTURE_UNIT_FIELD_OPERATIONS
    virtual void setMatrix(const Math::qxMatrix44f& m);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_m = nullptr;
    static inline Core::qxMetaField* k_unitID = nullptr;

    Math::qxMatrix44f m; // stored in scene files under the name "m"
    int _unitID;
};

// Where a unit's texture coordinates come from.
class qxTextureCoordSourceAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxTextureCoordSourceAttr)
public:
    qxTextureCoordSourceAttr() {}

    QX_VISUAL_ATTRIBUTE_OPERATIONS
    QX_TEXTURE_UNIT_OPERATIONS
    virtual void setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE mode);
    virtual void setCoordIndex(int index);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_mode = nullptr;
    static inline Core::qxMetaField* k_texCoordIndex = nullptr;
    static inline Core::qxMetaField* k_unitID = nullptr;

    int _mode; // QX_GFX_TEXTURE_COORD_SOURCE
    int _texCoordIndex;
    int _unitID;
};

// How a unit combines its texel with the incoming colour: a stage function of the context, the
// context's combiner for the dot-product mode 6, or the multi-texture extension when the context
// offers one.
class qxTextureFunctionAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxTextureFunctionAttr)
public:
    enum QX_TEXTURE_FUNCTION_ATTR_TYPE
    {
        QX_TEXTURE_FUNCTION_ATTR_TYPE_ALL = 0,
        QX_TEXTURE_FUNCTION_ATTR_TYPE_ARGS = 1,
        QX_TEXTURE_FUNCTION_ATTR_TYPE_FUNC = 2
    };

    qxTextureFunctionAttr() {}

    void userConstruct() override;
    void userDestruct() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    QX_TEXTURE_UNIT_OPERATIONS
    virtual void setStageType(int type);
    virtual int getStageType() const;
    virtual void setFunctionType(int type);
    virtual int getFunctionType() const;
    // which 0 sets the first argument, any other the second; marks the attribute changed unless an
    // apply or a stage-type change reset the marker.
    void setArgument(int which, int argument);
    void setMode(int mode) { _mode = mode; }

    static Core::qxMetaEnum* getQX_TEXTURE_FUNCTION_ATTR_TYPEMetaEnum();
    static void userRegister();
    static void dazRegisterUser();
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_mode = nullptr;
    static inline Core::qxMetaField* k_unitID = nullptr;
    static inline Core::qxMetaField* k_arg0 = nullptr;
    static inline Core::qxMetaField* k_arg1 = nullptr;
    static inline Core::qxMetaField* k_type = nullptr;
    static inline Core::qxMetaField* k_call_state = nullptr;
    static inline Core::qxMetaField* k_functionType = nullptr;

    int _mode; // QX_GFX_TEXTURE_STAGE_FUNCTION
    int _unitID;
    int _arg0; // QX_GFX_COMBINER_ARGUMENT
    int _arg1;
    int _type;
    unsigned char _call_state; // 2 new, 1 changed, 0 applied
    int _functionType;

    // The context's multi-texture extension, shared by all instances and not owned.
    static Gfx::qxMultiTextureExt* _extension;
};

// Carried for others; none applies anything.
class qxTextureAddressModeAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxTextureAddressModeAttr)
public:
    qxTextureAddressModeAttr() {}

    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setState(bool enabled);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_enabled = nullptr;
    static inline Core::qxMetaField* k_wrapS = nullptr;

    bool _enabled;
    int _wrapS; // QX_GFX_TEXTURE_WRAP
};

class qxMipMapAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxMipMapAttr)
public:
    qxMipMapAttr() {}

    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_l = nullptr;
    static inline Core::qxMetaField* k_k = nullptr;

    int _l;
    float _k;
};

class qxMacroTextureRegionAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxMacroTextureRegionAttr)
public:
    qxMacroTextureRegionAttr() {}

    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_minU = nullptr;
    static inline Core::qxMetaField* k_minV = nullptr;
    static inline Core::qxMetaField* k_maxU = nullptr;
    static inline Core::qxMetaField* k_maxV = nullptr;

    unsigned int _minU;
    unsigned int _minV;
    unsigned int _maxU;
    unsigned int _maxV;
};

} // namespace Qon::Attrs
