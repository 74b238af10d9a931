/*
 * Registers five small record classes and a list class for each with the meta object system. A
 * record's initializer puts its fields in a static table, wraps the table in qxFieldDeclarations,
 * sets a default where one is wanted and then calls complete. The lists declare no fields of their
 * own, so they pass no initializer and name their element class as a dependent instead.
 */
#include "engine/gfx/qxShaderLists.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxGfxRegister.h"

namespace Qon::Gfx
{

using namespace Qon::Core;

// The initializer is handed over as a function pointer; the null arguments stand where a class has
// nothing to supply, such as dependents.
QX_IMPLEMENT_GFX_CLASS(qxGfxShaderConstant, qxObject, &qxGfxShaderConstant::dazRegisterInitialize, nullptr,
                       nullptr)
QX_IMPLEMENT_GFX_CLASS(qxVertexData, qxObject, &qxVertexData::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_GFX_CLASS(qxTrackedElement, qxObject, &qxTrackedElement::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_GFX_CLASS(qxTextureSamplerSource, qxObject, &qxTextureSamplerSource::dazRegisterInitialize,
                       nullptr, nullptr)
QX_IMPLEMENT_GFX_CLASS(qxGfxShaderDefine, qxObject, &qxGfxShaderDefine::dazRegisterInitialize, nullptr,
                       nullptr)

// Each list registers its element class after itself.
#define QX_IMPLEMENT_GFX_ELEMENT_LIST(Name)                                                                  \
    static const qxVoidFunction Name##_dependents[] = {&Name::Element::dazRegister, nullptr};                \
    QX_IMPLEMENT_GFX_CLASS(Name, qxObjectList, nullptr, nullptr, Name##_dependents)

QX_IMPLEMENT_GFX_ELEMENT_LIST(qxGfxShaderConstantList)
QX_IMPLEMENT_GFX_ELEMENT_LIST(qxVertexDataList)
QX_IMPLEMENT_GFX_ELEMENT_LIST(qxTrackedElementList)
QX_IMPLEMENT_GFX_ELEMENT_LIST(qxTextureSamplerSourceList)
QX_IMPLEMENT_GFX_ELEMENT_LIST(qxGfxShaderDefineList)

void qxGfxShaderConstant::dazRegisterInitialize()
{
    // The order of this table gives the indexes that as<>() takes, so _register is 1 below.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxGfxShaderConstant, _name, qxStringMetaField),
        QX_FIELD(qxGfxShaderConstant, _register, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The default has to be set before complete closes the declaration.
    declared.as<qxIntMetaField>(1)->setDefault(0);
    declared.complete();
}

void qxVertexData::dazRegisterInitialize()
{
    // The component and set pair picks one input, for example the second texture coordinate set,
    // and _register says where it goes.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxVertexData, _component, qxIntMetaField),
        QX_FIELD(qxVertexData, _set, qxIntMetaField),
        QX_FIELD(qxVertexData, _register, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

void qxTrackedElement::dazRegisterInitialize()
{
    // Both fields are plain integers, so the element code is stored without a check against an
    // enum.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTrackedElement, _element, qxIntMetaField),
        QX_FIELD(qxTrackedElement, _register, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

void qxTextureSamplerSource::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTextureSamplerSource, _name, qxStringMetaField),
        QX_FIELD(qxTextureSamplerSource, _unit, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

void qxGfxShaderDefine::dazRegisterInitialize()
{
    // The value is a string like the name, so a numeric definition is carried as its text.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxGfxShaderDefine, _name, qxStringMetaField),
        QX_FIELD(qxGfxShaderDefine, _value, qxStringMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

} // namespace Qon::Gfx
