// Programs of the programmable stages: vertex and pixel shader attributes hold a program's source
// with its entry point, profile and lists, and create the program in the visual context on first
// use; bind attributes select a created program for drawing.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/core/qxStringRef.h"

namespace Qon::Core
{
class qxUnsignedIntList;
}

namespace Qon::Gfx
{
class qxTrackedElementList;
class qxGfxShaderConstantList;
class qxVertexDataList;
class qxGfxShaderDefineList;
class qxTextureSamplerSourceList;
} // namespace Qon::Gfx

namespace Qon::Attrs
{

class qxVertexShaderAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxVertexShaderAttr)
public:
    qxVertexShaderAttr() {}

    void userRelease() override;
    void userResetFields(bool atCreation) override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    void reset() override;

    int getHandle() const { return _vertexShaderHandle; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_binaryDefinition = nullptr;
    static inline Core::qxMetaField* k_textDefinition = nullptr;
    static inline Core::qxMetaField* k_entryPoint = nullptr;
    static inline Core::qxMetaField* k_profile = nullptr;
    static inline Core::qxMetaField* k_dxDeclaration = nullptr;
    static inline Core::qxMetaField* k_vertexShaderHandle = nullptr;
    static inline Core::qxMetaField* k_usageFlags = nullptr;
    static inline Core::qxMetaField* k_trackedElements = nullptr;
    static inline Core::qxMetaField* k_stateList = nullptr;
    static inline Core::qxMetaField* k_inputList = nullptr;
    static inline Core::qxMetaField* k_defineList = nullptr;
    static inline Core::qxMetaField* k_visualContext = nullptr;

    Core::qxUnsignedIntList* _binaryDefinition; // carried only
    Core::qxStringRef _textDefinition;
    Core::qxStringRef _entryPoint;
    Core::qxStringRef _profile;
    Core::qxUnsignedIntList* _dxDeclaration; // carried only
    int _vertexShaderHandle;                 // -1: no program
    unsigned int _usageFlags;                // carried only
    Gfx::qxTrackedElementList* _trackedElements;
    Gfx::qxGfxShaderConstantList* _stateList;
    Gfx::qxVertexDataList* _inputList;
    Gfx::qxGfxShaderDefineList* _defineList;
    Gfx::qxVisualContext* _visualContext; // not counted; holds the program
};

class qxPixelShaderAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxPixelShaderAttr)
public:
    qxPixelShaderAttr() {}

    void userRelease() override;
    void userResetFields(bool atCreation) override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    void reset() override;

    // Replaces the compiled program data with a copy of `bytes` bytes of `data` (none: no data).
    void setShaderData(const void* data, int bytes);
    int getHandle() const { return _iHandle; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_iHandle = nullptr;
    static inline Core::qxMetaField* k_pData = nullptr;
    static inline Core::qxMetaField* k_iBytes = nullptr;
    static inline Core::qxMetaField* k_visualContext = nullptr;
    static inline Core::qxMetaField* k_textDefinition = nullptr;
    static inline Core::qxMetaField* k_entryPoint = nullptr;
    static inline Core::qxMetaField* k_profile = nullptr;
    static inline Core::qxMetaField* k_samplerList = nullptr;
    static inline Core::qxMetaField* k_stateList = nullptr;
    static inline Core::qxMetaField* k_defineList = nullptr;

    int _iHandle; // negative: no program
    void* _pData; // from the attribute's pool; carried only
    int _iBytes;
    Gfx::qxVisualContext* _visualContext; // not counted; holds the program
    Core::qxStringRef _textDefinition;
    Core::qxStringRef _entryPoint;
    Core::qxStringRef _profile;
    Gfx::qxTextureSamplerSourceList* _samplerList;
    Gfx::qxGfxShaderConstantList* _stateList;
    Gfx::qxGfxShaderDefineList* _defineList;
};

class qxVertexShaderBindAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxVertexShaderBindAttr)
public:
    qxVertexShaderBindAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_vertexShader = nullptr;

    qxVertexShaderAttr* _vertexShader;
};

class qxPixelShaderBindAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxPixelShaderBindAttr)
public:
    qxPixelShaderBindAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_pixelShader = nullptr;

    qxPixelShaderAttr* _pixelShader;
};

} // namespace Qon::Attrs
