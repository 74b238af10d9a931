/*
 * Turns shader text into programs on a context and makes them current. The two shader attributes
 * hold the text, the parameter lists and a handle; their apply creates the program once and
 * remembers the context, and their reset releases it there. The two bind attributes point to a
 * shader attribute, call its apply if it has no handle yet, and then select the program. Release
 * and field resets also go through reset, so a handle is given back before its fields are lost.
 * Pixel shaders own a block of raw data as well.
 */
#include "engine/attrs/qxShaderAttr.h"

#include <cstring>

#include "engine/attrs/qxAttrFields.h"
#include "engine/core/qxDataList.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/gfx/qxShaderLists.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;
using Gfx::qxVisualContext;

// Null-ended, like the lists below; it names the list and context classes whose types the vertex
// shader's fields refer to.
static const qxVoidFunction qxVertexShaderAttr_dependents[] = {&qxUnsignedIntList::dazRegister,
                                                               &Gfx::qxTrackedElementList::dazRegister,
                                                               &Gfx::qxGfxShaderConstantList::dazRegister,
                                                               &Gfx::qxVertexDataList::dazRegister,
                                                               &Gfx::qxGfxShaderDefineList::dazRegister,
                                                               &qxVisualContext::dazRegister,
                                                               nullptr};
static const qxVoidFunction qxPixelShaderAttr_dependents[] = {
    &qxVisualContext::dazRegister, &Gfx::qxTextureSamplerSourceList::dazRegister,
    &Gfx::qxGfxShaderConstantList::dazRegister, &Gfx::qxGfxShaderDefineList::dazRegister, nullptr};
static const qxVoidFunction qxVertexShaderBindAttr_dependents[] = {&qxVertexShaderAttr::dazRegister, nullptr};
static const qxVoidFunction qxPixelShaderBindAttr_dependents[] = {&qxPixelShaderAttr::dazRegister, nullptr};

QX_IMPLEMENT_ATTRS_CLASS(qxVertexShaderAttr, qxVisualAttribute, &qxVertexShaderAttr::dazRegisterInitialize,
                         nullptr, qxVertexShaderAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxPixelShaderAttr, qxVisualAttribute, &qxPixelShaderAttr::dazRegisterInitialize,
                         nullptr, qxPixelShaderAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxVertexShaderBindAttr, qxVisualAttribute,
                         &qxVertexShaderBindAttr::dazRegisterInitialize, nullptr,
                         qxVertexShaderBindAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxPixelShaderBindAttr, qxVisualAttribute,
                         &qxPixelShaderBindAttr::dazRegisterInitialize, nullptr,
                         qxPixelShaderBindAttr_dependents)

namespace
{

// A field that belongs to one instance and one context only: never written, copied or compared.
void declarePrivate(qxMetaField* field)
{
    // Two instances sharing a handle would both release the same program, so a copy has to start
    // without one and create its own.
    qxSetTransient(field);
    field->_shallowCopyMethod = qxMetaField::kCopyByNoCopy;
    field->_deepCopyMethod = qxMetaField::kCopyByNoCopy;
    field->_isAlikeShallowMethod = qxMetaField::kIsAlikeCompareNoCompare;
}

void declareHandle(qxMetaField* field)
{
    // The default of -1 is the value that apply and reset read as "no program". The cast is
    // unchecked, so callers must pass a field declared as qxIntMetaField.
    reinterpret_cast<qxIntMetaField*>(field)->setDefault(-1);
    declarePrivate(field);
}

// The context that holds a program: a plain pointer.
void declareProgramContext(qxMetaField* field)
{
    auto* ref = reinterpret_cast<qxObjectRefMetaField*>(field);
    ref->_metaObject = qxVisualContext::getClassTypeLazy();
    // Uncounted, which is why apply and reset assign _visualContext with a plain "=". The
    // attribute does not keep the context alive, so reset has to run while the context still
    // exists.
    ref->_refCounted = false;
    declarePrivate(field);
}

void declareList(qxMetaField* field, qxMetaObject* type, bool constructed)
{
    // The field must have been declared as qxObjectRefMetaField. Callers pass false for the two
    // qxUnsignedIntList fields and true for the other lists.
    auto* ref = reinterpret_cast<qxObjectRefMetaField*>(field);
    ref->_metaObject = type;
    ref->_construct = constructed;
}

} // namespace

// ---- qxVertexShaderAttr

void qxVertexShaderAttr::dazRegisterInitialize()
{
    // The numbers used below are positions in this array: 5 is the handle, 7 to 10 are the
    // constructed lists and 11 is the context. Adding a field anywhere but at the end means
    // renumbering them.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxVertexShaderAttr, _binaryDefinition, qxObjectRefMetaField),
        QX_FIELD(qxVertexShaderAttr, _textDefinition, qxStringMetaField),
        QX_FIELD(qxVertexShaderAttr, _entryPoint, qxStringMetaField),
        QX_FIELD(qxVertexShaderAttr, _profile, qxStringMetaField),
        QX_FIELD(qxVertexShaderAttr, _dxDeclaration, qxObjectRefMetaField),
        QX_FIELD(qxVertexShaderAttr, _vertexShaderHandle, qxIntMetaField),
        QX_FIELD(qxVertexShaderAttr, _usageFlags, qxUnsignedIntMetaField),
        QX_FIELD(qxVertexShaderAttr, _trackedElements, qxObjectRefMetaField),
        QX_FIELD(qxVertexShaderAttr, _stateList, qxObjectRefMetaField),
        QX_FIELD(qxVertexShaderAttr, _inputList, qxObjectRefMetaField),
        QX_FIELD(qxVertexShaderAttr, _defineList, qxObjectRefMetaField),
        QX_FIELD(qxVertexShaderAttr, _visualContext, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareList(declared.field(0), qxUnsignedIntList::getClassTypeLazy(), false);
    // Used as the entry point when none is set. The text and the profile get no default here.
    declared.as<qxStringMetaField>(2)->setDefault("main");
    declareList(declared.field(4), qxUnsignedIntList::getClassTypeLazy(), false);
    declareHandle(declared.field(5));
    declared.as<qxUnsignedIntMetaField>(6)->setDefault(0u);
    declareList(declared.field(7), Gfx::qxTrackedElementList::getClassTypeLazy(), true);
    declareList(declared.field(8), Gfx::qxGfxShaderConstantList::getClassTypeLazy(), true);
    declareList(declared.field(9), Gfx::qxVertexDataList::getClassTypeLazy(), true);
    declareList(declared.field(10), Gfx::qxGfxShaderDefineList::getClassTypeLazy(), true);
    declareProgramContext(declared.field(11));
    declared.complete();
}

void qxVertexShaderAttr::userRelease()
{
    // The program goes first, while the handle and the context pointer are still valid.
    reset();
    qxVisualAttribute::userRelease();
}

void qxVertexShaderAttr::userResetFields(bool atCreation)
{
    // Resetting the fields first would lose the handle, and the program could no longer be
    // released.
    reset();
    qxVisualAttribute::userResetFields(atCreation);
}

void qxVertexShaderAttr::apply(qxVisualContext* ctx)
{
    // An existing program is kept even if the text, the lists or the context have changed since;
    // call reset first to have it built again.
    if (!ctx || _vertexShaderHandle != -1)
        return;
    _vertexShaderHandle = ctx->createVertexProgram(_textDefinition.c_str(), _inputList, _stateList,
                                                   _entryPoint.c_str(), _profile.c_str(), _defineList);
    // The context is recorded only on success. After a failure the handle is still -1, so the next
    // apply tries again.
    if (_vertexShaderHandle != -1)
        _visualContext = ctx;
}

void qxVertexShaderAttr::synchronizeDefault(qxVisualContext*) {}

void qxVertexShaderAttr::reset()
{
    // Makes repeated calls harmless: userRelease after an explicit reset finds -1 and releases
    // nothing twice.
    if (_vertexShaderHandle == -1)
        return;
    // The handle has a meaning only on the context that created it, so the release goes there;
    // without a context it is simply forgotten.
    if (_visualContext)
    {
        _visualContext->releaseVertexProgram(_vertexShaderHandle);
        _visualContext = nullptr;
    }
    _vertexShaderHandle = -1;
}

// ---- qxPixelShaderAttr

void qxPixelShaderAttr::dazRegisterInitialize()
{
    // Positions matter here too: 0 is the handle, 1 and 2 are the data block and its length, 3 is
    // the context and 7 to 9 are the lists.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxPixelShaderAttr, _iHandle, qxIntMetaField),
        QX_FIELD(qxPixelShaderAttr, _pData, qxRawRefMetaField),
        QX_FIELD(qxPixelShaderAttr, _iBytes, qxIntMetaField),
        QX_FIELD(qxPixelShaderAttr, _visualContext, qxObjectRefMetaField),
        QX_FIELD(qxPixelShaderAttr, _textDefinition, qxStringMetaField),
        QX_FIELD(qxPixelShaderAttr, _entryPoint, qxStringMetaField),
        QX_FIELD(qxPixelShaderAttr, _profile, qxStringMetaField),
        QX_FIELD(qxPixelShaderAttr, _samplerList, qxObjectRefMetaField),
        QX_FIELD(qxPixelShaderAttr, _stateList, qxObjectRefMetaField),
        QX_FIELD(qxPixelShaderAttr, _defineList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareHandle(declared.field(0));
    // The program data belongs to this instance: a copy starts without it (two owners of one block
    // would give it back twice).
    declarePrivate(declared.field(1));
    declared.as<qxIntMetaField>(2)->setDefault(0);
    // The length is kept private together with the pointer; a copied length without its block
    // would describe data that is not there.
    declarePrivate(declared.field(2));
    declareProgramContext(declared.field(3));
    declared.as<qxStringMetaField>(5)->setDefault("main");
    declareList(declared.field(7), Gfx::qxTextureSamplerSourceList::getClassTypeLazy(), true);
    declareList(declared.field(8), Gfx::qxGfxShaderConstantList::getClassTypeLazy(), true);
    declareList(declared.field(9), Gfx::qxGfxShaderDefineList::getClassTypeLazy(), true);
    declared.complete();
}

void qxPixelShaderAttr::userRelease()
{
    reset();
    // Null with length 0 is the way to free the block without storing a new one.
    setShaderData(nullptr, 0);
    qxVisualAttribute::userRelease();
}

void qxPixelShaderAttr::userResetFields(bool atCreation)
{
    // Both the program and the data block are given up before the fields are reset, since
    // afterwards their handle and pointer would be gone.
    reset();
    setShaderData(nullptr, 0);
    qxVisualAttribute::userResetFields(atCreation);
}

void qxPixelShaderAttr::apply(qxVisualContext* ctx)
{
    // Any handle of 0 or more counts as created, and the program is then kept. With no text
    // nothing is created, whatever setShaderData has stored.
    if (!ctx || _iHandle >= 0 || _textDefinition.isNull())
        return;
    _iHandle = ctx->createPixelProgram(_textDefinition.c_str(), _samplerList, _stateList, _entryPoint.c_str(),
                                       _profile.c_str(), _defineList);
    // A negative result leaves the context unset, and the next apply tries again.
    if (_iHandle >= 0)
        _visualContext = ctx;
}

void qxPixelShaderAttr::synchronizeDefault(qxVisualContext*) {}

// Gives the program back to the context that made it and returns to the uncreated state, so the
// next apply builds it from the current text and lists.
void qxPixelShaderAttr::reset()
{
    if (_iHandle < 0)
        return;
    if (_visualContext)
        _visualContext->releasePixelProgram(_iHandle);
    _visualContext = nullptr;
    _iHandle = -1;
}

// Replaces the stored block with a private copy, so the caller keeps ownership of its own data.
// The old block is freed before the copy is made, so data must not point into it. Null data or a
// length of 0 or less just clears the block.
void qxPixelShaderAttr::setShaderData(const void* data, int bytes)
{
    if (_pData)
        free(_pData);
    // Cleared before the early returns, so the pointer and the length agree on every path: either
    // both are set or they are null and 0. If malloc fails for 64 bytes, the result is null and 0,
    // not null and 64.
    _pData = nullptr;
    _iBytes = 0;
    if (!data || bytes <= 0)
        return;
    // Allocated with malloc to match the free above; a block from new must not be stored in
    // _pData.
    void* block = malloc((size_t)bytes);
    if (!block)
        return;
    std::memcpy(block, data, (size_t)bytes);
    _pData = block;
    _iBytes = bytes;
}

// ---- Bind attributes

void qxVertexShaderBindAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxVertexShaderBindAttr, _vertexShader, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxObjectRefMetaField>(0)->_metaObject = qxVertexShaderAttr::getClassTypeLazy();
    declared.complete();
}

// Selects the vertex program, creating it on first use. With no shader attribute it returns
// without selecting anything, so it does not switch off a program that is already current.
void qxVertexShaderBindAttr::apply(qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!_vertexShader || !gl)
        return;
    if (_vertexShader->_vertexShaderHandle == -1)
        _vertexShader->apply(ctx);
    // Checked again because apply reports failure only through the handle. The program selected
    // earlier then stays in effect.
    if (_vertexShader->_vertexShaderHandle == -1)
        return;
    gl->qxOglVisualContext::setVertexShader_OGL(_vertexShader->_vertexShaderHandle);
}

// Nothing is read back: _vertexShader keeps its value.
void qxVertexShaderBindAttr::synchronizeDefault(qxVisualContext*) {}

void qxPixelShaderBindAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxPixelShaderBindAttr, _pixelShader, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxObjectRefMetaField>(0)->_metaObject = qxPixelShaderAttr::getClassTypeLazy();
    declared.complete();
}

// Works like the vertex version, but goes through the general context interface, so it does not
// need oglContext to succeed.
void qxPixelShaderBindAttr::apply(qxVisualContext* ctx)
{
    if (!_pixelShader || !ctx)
        return;
    if (_pixelShader->_iHandle < 0)
        _pixelShader->apply(ctx);
    // Still negative if the shader has no text or the context could not create the program; a
    // negative handle is not passed on.
    if (_pixelShader->_iHandle < 0)
        return;
    ctx->setPixelProgram(_pixelShader->_iHandle);
}

void qxPixelShaderBindAttr::synchronizeDefault(qxVisualContext*) {}

} // namespace Qon::Attrs
