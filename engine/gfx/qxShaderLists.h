// What a programmable stage is described with: its constants, vertex inputs, tracked engine
// values, texture samplers and preprocessor definitions, each a small record kept in a typed list
// that the shader attributes hand to the context's program creation.
#pragma once

#include "engine/core/qxObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/core/qxStringRef.h"

namespace Qon::Gfx
{

// A named constant of a program and the register it is read from.
class qxGfxShaderConstant : public Core::qxObject
{
    QX_DECLARE_CLASS(qxGfxShaderConstant)
public:
    qxGfxShaderConstant() {}
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_name = nullptr;
    static inline Core::qxMetaField* k_register = nullptr;
    Core::qxStringRef _name;
    int _register;
};

// A vertex input: the vertex component (QX_GFX_VERTEX_COMPONENT) fed to an input register.
class qxVertexData : public Core::qxObject
{
    QX_DECLARE_CLASS(qxVertexData)
public:
    qxVertexData() {}
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_component = nullptr;
    static inline Core::qxMetaField* k_set = nullptr;
    static inline Core::qxMetaField* k_register = nullptr;
    int _component;
    int _set;
    int _register;
};

// An engine value (a matrix or light property, by code) that the context keeps in a register.
class qxTrackedElement : public Core::qxObject
{
    QX_DECLARE_CLASS(qxTrackedElement)
public:
    qxTrackedElement() {}
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_element = nullptr;
    static inline Core::qxMetaField* k_register = nullptr;
    int _element;
    int _register;
};

// A named sampler of a pixel program and the texture unit it reads.
class qxTextureSamplerSource : public Core::qxObject
{
    QX_DECLARE_CLASS(qxTextureSamplerSource)
public:
    qxTextureSamplerSource() {}
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_name = nullptr;
    static inline Core::qxMetaField* k_unit = nullptr;
    Core::qxStringRef _name;
    int _unit;
};

// A preprocessor definition: name and value text.
class qxGfxShaderDefine : public Core::qxObject
{
    QX_DECLARE_CLASS(qxGfxShaderDefine)
public:
    qxGfxShaderDefine() {}
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_name = nullptr;
    static inline Core::qxMetaField* k_value = nullptr;
    Core::qxStringRef _name;
    Core::qxStringRef _value;
};

QX_DECLARE_OBJECT_LIST(qxGfxShaderConstantList, Core::qxTObjectList, qxGfxShaderConstant)
QX_DECLARE_OBJECT_LIST(qxVertexDataList, Core::qxTObjectList, qxVertexData)
QX_DECLARE_OBJECT_LIST(qxTrackedElementList, Core::qxTObjectList, qxTrackedElement)
QX_DECLARE_OBJECT_LIST(qxTextureSamplerSourceList, Core::qxTObjectList, qxTextureSamplerSource)
QX_DECLARE_OBJECT_LIST(qxGfxShaderDefineList, Core::qxTObjectList, qxGfxShaderDefine)

} // namespace Qon::Gfx
