/*
 * Applies per-unit texture state to an OpenGL context: which texture a unit uses, its switches,
 * matrix, coordinate source and combining function. The attributes store values and a unit number;
 * apply() writes them to that unit and, for the state that is read back, synchronizeDefault()
 * fetches them, so the unit has to be set first. Binding applies the texture object, which creates
 * it if needed, and then attaches it to the unit. The texture function attributes share one
 * extension pointer, found while synchronizing, which decides how later apply() calls reach the
 * context. Some classes only carry data and leave both operations empty.
 */
#include "engine/attrs/qxTextureUnitAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxMultiTextureExt.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::asOgl;
using Gfx::qxOglVisualContext;
using Math::qxMatrix44f;
using Math::qxMatrix44fMetaField;

// One pointer for all instances, null until a synchronizeDefault() finds the extension. apply()
// chooses its path by it, so the order of those two calls matters.
Gfx::qxMultiTextureExt* qxTextureFunctionAttr::_extension = nullptr;

// Shared by the binding and unloading attributes, which both ask for the type of qxTextureAttr
// while registering; it ends with nullptr.
static const qxVoidFunction qxTextureAttr_after[] = {&qxTextureAttr::dazRegister, nullptr};

QX_IMPLEMENT_ATTRS_CLASS(qxTextureBindAttr, qxVisualAttribute, &qxTextureBindAttr::dazRegisterInitialize,
                         nullptr, qxTextureAttr_after)
QX_IMPLEMENT_ATTRS_CLASS(qxSubTextureBindAttr, qxTextureBindAttr,
                         &qxSubTextureBindAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxTextureUnloadAttr, qxVisualAttribute, &qxTextureUnloadAttr::dazRegisterInitialize,
                         nullptr, qxTextureAttr_after)
QX_IMPLEMENT_ATTRS_CLASS(qxTextureStateAttr, qxVisualAttribute, &qxTextureStateAttr::dazRegisterInitialize,
                         nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxTextureMatrixStateAttr, qxVisualAttribute,
                         &qxTextureMatrixStateAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxTextureMatrixAttr, qxVisualAttribute, &qxTextureMatrixAttr::dazRegisterInitialize,
                         nullptr, nullptr)
QX_IMPLEMENT_ATTR_LIST(qxTextureMatrixAttrList, ::Qon::Core::qxObjectList, qxTextureMatrixAttr)
QX_IMPLEMENT_ATTRS_CLASS(qxTexGenMatrixAttr, qxVisualAttribute, &qxTexGenMatrixAttr::dazRegisterInitialize,
                         nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxTextureCoordSourceAttr, qxVisualAttribute,
                         &qxTextureCoordSourceAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxTextureFunctionAttr, qxVisualAttribute,
                         &qxTextureFunctionAttr::dazRegisterInitialize,
                         &qxTextureFunctionAttr::dazRegisterUser, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxTextureAddressModeAttr, qxVisualAttribute,
                         &qxTextureAddressModeAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxMipMapAttr, qxVisualAttribute, &qxMipMapAttr::dazRegisterInitialize, nullptr,
                         nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxMacroTextureRegionAttr, qxVisualAttribute,
                         &qxMacroTextureRegionAttr::dazRegisterInitialize, nullptr, nullptr)

namespace
{

// The declarations of an attribute that is a switch on a unit: _enabled (default off), _unitID.
template <class C> void declareUnitSwitch()
{
    // A static in a function template exists once for each class it is used with, so each switch
    // gets its own table. C must have _enabled and _unitID together with their k_ pointers.
    static const qxFieldDeclaration fields[] = {QX_FIELD(C, _enabled, qxBoolMetaField),
                                                QX_FIELD(C, _unitID, qxIntMetaField)};
    qxFieldDeclarations declared(C::_Meta, fields);
    declared.template as<qxBoolMetaField>(0)->setDefault(false);
    declared.template as<qxIntMetaField>(1)->setDefault(0);
    declared.complete();
}

// Sets entries first to first + count - 1, so first 2 and count 4 cover 2, 3, 4 and 5. They must
// all be declared as qxUnsignedIntMetaField.
void declareUnsignedDefaults(const qxFieldDeclarations& declared, int first, int count)
{
    for (int k = first; k < first + count; ++k)
        declared.as<qxUnsignedIntMetaField>(k)->setDefault(0u);
}

} // namespace

// Without a capability manager a single unit is assumed.
int qxTextureUnitCount(Gfx::qxCapabilityManager* capabilities)
{
    return capabilities ? capabilities->getIntegerCapability(Gfx::QX_GFX_CAPABILITY_TEXTURE_UNITS) : 1;
}

// ---- Binding

void qxTextureBindAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxTextureBindAttr, _texture, qxObjectRefMetaField),
                                                QX_FIELD(qxTextureBindAttr, _unitID, qxIntMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxObjectRefMetaField>(0)->_metaObject = qxTextureAttr::getClassTypeLazy();
    declared.as<qxIntMetaField>(1)->setDefault(0);
    declared.complete();
}

// The texture goes first because its apply() may be what creates _texId. If it can't be created,
// _texId stays negative and the unit keeps whatever was bound to it before.
void qxTextureBindAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = asOgl(ctx);
    if (!gl || !_texture)
        return;
    _texture->apply(ctx);
    if (_texture->_texId >= 0)
        gl->qxOglVisualContext::setTexture(_texture->_texId, _unitID);
}

// The binding is not read back; _texture stays as it was set.
void qxTextureBindAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

// Deletes the texture itself, not just this binding. Other attributes that use the same object
// lose it too, until an apply() through one of them creates it again.
void qxTextureBindAttr::reset()
{
    if (_texture)
        _texture->reset();
}

void qxTextureBindAttr::setTexture(qxTextureAttr* texture)
{
    // Stored through the field rather than assigned, so that the reference is counted. The unit
    // itself changes only at the next apply().
    qxSetReference(this, k_texture, texture);
}

void qxSubTextureBindAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSubTextureBindAttr, _wrapS, qxEnumMetaField),
        QX_FIELD(qxSubTextureBindAttr, _wrapT, qxEnumMetaField),
        QX_FIELD(qxSubTextureBindAttr, _minU, qxUnsignedIntMetaField),
        QX_FIELD(qxSubTextureBindAttr, _minV, qxUnsignedIntMetaField),
        QX_FIELD(qxSubTextureBindAttr, _maxU, qxUnsignedIntMetaField),
        QX_FIELD(qxSubTextureBindAttr, _maxV, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxSetEnumField(declared.field(0), &Gfx::getQX_GFX_TEXTURE_WRAPMetaEnum, 1);
    qxSetEnumField(declared.field(1), &Gfx::getQX_GFX_TEXTURE_WRAPMetaEnum, 1);
    declareUnsignedDefaults(declared, 2, 4);
    declared.complete();
}

// Unlike the base class, this applies the texture only while it has not been created. Changed
// filters, wraps or video texels of an existing texture are therefore not sent from here, and the
// wrap and region fields of this class are only carried.
void qxSubTextureBindAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = asOgl(ctx);
    if (!gl || !_texture)
        return;
    if (_texture->_texId == -1)
        _texture->apply(ctx);
    if (_texture->_texId >= 0)
        gl->qxOglVisualContext::setTexture(_texture->_texId, _unitID);
}

// ---- Unloading

void qxTextureUnloadAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxTextureUnloadAttr, _texture, qxObjectRefMetaField),
                                                QX_FIELD(qxTextureUnloadAttr, _unitID, qxIntMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    auto* texture = declared.as<qxObjectRefMetaField>(0);
    texture->_metaObject = qxTextureAttr::getClassTypeLazy();
    // Not counted, because a texture can itself refer to an unload attribute through _tu, and
    // counting both ways could keep the pair alive. The texture has to outlive this pointer, or
    // the pointer must be cleared with setTexture(nullptr).
    texture->_refCounted = false;
    declared.as<qxIntMetaField>(1)->setDefault(0);
    declared.complete();
}

// _texId is left as it is, unlike in qxTextureAttr::reset(), so the texture still counts as
// created and its next apply() does not go through creation again.
void qxTextureUnloadAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = asOgl(ctx); gl && _texture && _texture->_texId != -1)
        gl->qxOglVisualContext::unloadTexture(_texture->_texId);
}

void qxTextureUnloadAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

void qxTextureUnloadAttr::setTexture(qxTextureAttr* texture)
{
    // A plain assignment fits here because the field is declared without counting, in contrast to
    // qxTextureBindAttr::setTexture().
    _texture = texture;
}

// ---- Switches

void qxTextureStateAttr::dazRegisterInitialize()
{
    declareUnitSwitch<qxTextureStateAttr>();
}

void qxTextureStateAttr::apply(Gfx::qxVisualContext* ctx)
{
    // asOgl() gives null when there is no OpenGL context to write to, and the call then does
    // nothing.
    if (qxOglVisualContext* gl = asOgl(ctx))
        gl->qxOglVisualContext::setTextureStageState(_unitID, _enabled);
}

void qxTextureStateAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    // Reads through the general context interface, so the OpenGL cast of apply() isn't needed. The
    // value is that of the current _unitID; after a change of unit it has to be read again.
    if (ctx)
        setState(ctx->getTextureStageState(_unitID));
}

void qxTextureStateAttr::setState(bool enabled)
{
    _enabled = enabled;
}

void qxTextureMatrixStateAttr::dazRegisterInitialize()
{
    declareUnitSwitch<qxTextureMatrixStateAttr>();
}

void qxTextureMatrixStateAttr::apply(Gfx::qxVisualContext* ctx)
{
    // Sends only the switch. The matrix comes from qxTextureMatrixAttr, so the two attributes are
    // applied separately and need the same _unitID to work together.
    if (qxOglVisualContext* gl = asOgl(ctx))
        gl->qxOglVisualContext::setTextureMatrixState(_unitID, _enabled);
}

void qxTextureMatrixStateAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        setState(ctx->getTextureMatrixState(_unitID));
}

void qxTextureMatrixStateAttr::setState(bool enabled)
{
    _enabled = enabled;
}

// ---- Matrices

void qxTextureMatrixAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTextureMatrixAttr, _m, qxMatrix44fMetaField),
        QX_FIELD(qxTextureMatrixAttr, _unitID, qxIntMetaField),
        QX_FIELD(qxTextureMatrixAttr, _outputElementCount, qxShortMetaField),
        QX_FIELD(qxTextureMatrixAttr, _isProjective, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxMatrix44fMetaField>(0)->setDefault(qxMatrix44f::identityMatrix);
    declared.as<qxIntMetaField>(1)->setDefault(0);
    // Only carried: neither apply() nor synchronizeDefault() uses _outputElementCount.
    declared.as<qxShortMetaField>(2)->setDefault(-1);
    declared.as<qxBoolMetaField>(3)->setDefault(false);
    declared.complete();
}

void qxTextureMatrixAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = asOgl(ctx);
    if (!gl)
        return;
    gl->qxOglVisualContext::setTextureMatrixProjectiveState_OGL(_unitID, _isProjective);
    // The texture stacks are numbered one after another by unit: unit 0 uses
    // QX_GFX_MATRIX_STACK_TEXTURE0 itself and unit 2 the stack numbered two higher. _unitID is
    // added as it stands, so it has to be a valid unit.
    gl->qxOglVisualContext::setMatrix(_unitID + Gfx::QX_GFX_MATRIX_STACK_TEXTURE0, _m);
}

// Takes over the same two values that apply() writes, the unit's matrix and its projective flag.
// Without a context both keep their values.
void qxTextureMatrixAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    qxMatrix44f m;
    ctx->getMatrix(getUnitID() + Gfx::QX_GFX_MATRIX_STACK_TEXTURE0, m);
    setMatrix(m);
    _isProjective = ctx->getTextureMatrixProjectiveState_OGL(_unitID);
}

void qxTextureMatrixAttr::setMatrix(const qxMatrix44f& m)
{
    _m = m;
}

void qxTexGenMatrixAttr::dazRegisterInitialize()
{
    // The matrix field is stored under the name "m", without the usual underscore.
    static const qxFieldDeclaration fields[] = {
        {"m", &qxTexGenMatrixAttr::k_m, (int)offsetof(qxTexGenMatrixAttr, m),
         &qxFieldFactory<qxMatrix44fMetaField>},
        QX_FIELD(qxTexGenMatrixAttr, _unitID, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxMatrix44fMetaField>(0)->setDefault(qxMatrix44f::identityMatrix);
    declared.as<qxIntMetaField>(1)->setDefault(0);
    declared.complete();
}

// The matrix is only stored; applying this attribute changes nothing in the context.
void qxTexGenMatrixAttr::apply(Gfx::qxVisualContext*) {}
void qxTexGenMatrixAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

void qxTexGenMatrixAttr::setMatrix(const qxMatrix44f& matrix)
{
    m = matrix;
}

// ---- Coordinate source

void qxTextureCoordSourceAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTextureCoordSourceAttr, _mode, qxEnumMetaField),
        QX_FIELD(qxTextureCoordSourceAttr, _texCoordIndex, qxIntMetaField),
        QX_FIELD(qxTextureCoordSourceAttr, _unitID, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxSetEnumField(declared.field(0), &Gfx::getQX_GFX_TEXTURE_COORD_SOURCEMetaEnum, 0);
    declared.as<qxIntMetaField>(1)->setDefault(0);
    declared.as<qxIntMetaField>(2)->setDefault(0);
    declared.complete();
}

void qxTextureCoordSourceAttr::apply(Gfx::qxVisualContext* ctx)
{
    // Mode and index go to the context in one call, so changing either with its setter has no
    // effect until the next apply(), which sends both.
    if (qxOglVisualContext* gl = asOgl(ctx))
        gl->qxOglVisualContext::setTextureStageCoordSource(_unitID, (Gfx::QX_GFX_TEXTURE_COORD_SOURCE)_mode,
                                                           _texCoordIndex);
}

void qxTextureCoordSourceAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    // The query needs a pointer to the enumeration, while _mode is an int, hence the local copy.
    // Both locals start from the current values, so one that the query leaves unwritten keeps the
    // attribute as it was.
    auto mode = (Gfx::QX_GFX_TEXTURE_COORD_SOURCE)_mode;
    int index = _texCoordIndex;
    ctx->getTextureStageCoordSource(_unitID, &mode, &index);
    setMode(mode);
    setCoordIndex(index);
}

void qxTextureCoordSourceAttr::setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE mode)
{
    _mode = mode;
}

void qxTextureCoordSourceAttr::setCoordIndex(int index)
{
    _texCoordIndex = index;
}

// ---- Texture function

qxMetaEnum* qxTextureFunctionAttr::getQX_TEXTURE_FUNCTION_ATTR_TYPEMetaEnum()
{
    // getOrCreate() gets the address of this static, so the enumeration can be kept there between
    // calls. The two arrays pair up by position.
    static qxMetaEnum* metaEnum = nullptr;
    static const char* const names[] = {"QX_TEXTURE_FUNCTION_ATTR_TYPE_ALL",
                                        "QX_TEXTURE_FUNCTION_ATTR_TYPE_ARGS",
                                        "QX_TEXTURE_FUNCTION_ATTR_TYPE_FUNC"};
    static const int values[] = {QX_TEXTURE_FUNCTION_ATTR_TYPE_ALL, QX_TEXTURE_FUNCTION_ATTR_TYPE_ARGS,
                                 QX_TEXTURE_FUNCTION_ATTR_TYPE_FUNC};
    return qxMetaEnum::getOrCreate(&metaEnum, "QX_TEXTURE_FUNCTION_ATTR_TYPE", names, values, 3);
}

void qxTextureFunctionAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTextureFunctionAttr, _mode, qxEnumMetaField),
        QX_FIELD(qxTextureFunctionAttr, _unitID, qxIntMetaField),
        QX_FIELD(qxTextureFunctionAttr, _arg0, qxEnumMetaField),
        QX_FIELD(qxTextureFunctionAttr, _arg1, qxEnumMetaField),
        QX_FIELD(qxTextureFunctionAttr, _type, qxEnumMetaField),
        QX_FIELD(qxTextureFunctionAttr, _call_state, qxUnsignedCharMetaField),
        QX_FIELD(qxTextureFunctionAttr, _functionType, qxEnumMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The mode's own enumeration is installed once the class is registered (userRegister).
    qxSetEnumField(declared.field(0), &Qon::getqxEnumMetaEnum, 1);
    declared.as<qxIntMetaField>(1)->setDefault(0);
    qxSetEnumField(declared.field(2), &Gfx::getQX_GFX_COMBINER_ARGUMENTMetaEnum, 0);
    qxSetEnumField(declared.field(3), &Gfx::getQX_GFX_COMBINER_ARGUMENTMetaEnum, 0);
    // Stage types and the colour / alpha / both selector are the extension's own numbers.
    qxSetEnumField(declared.field(4), &Qon::getqxEnumMetaEnum, 0);
    declared.as<qxUnsignedCharMetaField>(5)->setDefault((unsigned char)2);
    // The zeros declared for the arguments, _type and _functionType are not what a new object ends
    // up with; userConstruct() sets its own values.
    qxSetEnumField(declared.field(6), &Qon::getqxEnumMetaEnum, 0);
    declared.complete();
}

// Replaces the general enumeration that dazRegisterInitialize() gave to _mode. It has to run after
// that method, since k_mode is null before and the call would then change nothing.
void qxTextureFunctionAttr::userRegister()
{
    if (k_mode)
        reinterpret_cast<qxEnumMetaField*>(k_mode)->_getMetaEnumFunction =
            &Gfx::getQX_GFX_TEXTURE_STAGE_FUNCTIONMetaEnum;
}

// A static function, as it is passed by address to the class macro near the top.
void qxTextureFunctionAttr::dazRegisterUser()
{
    userRegister();
}

// The base class goes first, so nothing it does can overwrite the values set here. A new object
// starts with the previous stage as argument 0 and the texture as argument 1, and with 2 instead
// of the declared 0 in _type and _functionType.
void qxTextureFunctionAttr::userConstruct()
{
    qxVisualAttribute::userConstruct();
    _arg0 = Gfx::QX_GFX_COMBINER_ARGUMENT_PREVIOUS;
    _arg1 = Gfx::QX_GFX_COMBINER_ARGUMENT_TEXTURE;
    _type = 2;
    _functionType = 2;
}

void qxTextureFunctionAttr::userDestruct()
{
    // Once the class has no instances left the shared pointer is forgotten, and a later object has
    // to find the extension again in synchronizeDefault(). _Meta is tested first because it is
    // dereferenced for the count.
    if (_Meta && _Meta->getInstanceCount(true) == 0)
        _extension = nullptr;
    qxVisualAttribute::userDestruct();
}

// Takes one of three paths. The combine mode uses a fixed dot-product setup and ignores the stored
// arguments and types, even when the extension is there. Other modes go to the extension with all
// their values or, without one, to the context as a bare stage function, in which case the
// arguments are not sent.
void qxTextureFunctionAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = asOgl(ctx);
    if (!gl)
        return;
    const int u = getUnitID();
    _call_state = 0;
    if (_mode == Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_COMBINE)
    {
        // Dot-product bump mapping through the context's own combiner: colour = dot3(previous,
        // texture), alpha = texture.
        gl->qxOglVisualContext::setTextureStageFunc_Ogl(u, Gfx::QX_GFX_COMBINER_FUNCTION_TYPE_RGB,
                                                        Gfx::QX_GFX_COMBINER_FUNCTION_DOT3_RGB);
        // The dot product shifts both colours by 0.5 and scales the sum by 4: (0.5, 0.5, 1.0) with
        // itself gives 4 * (0 + 0 + 0.25) = 1.0, full brightness for a light straight along the
        // normal.
        gl->qxOglVisualContext::setTextureStageArgument_Ogl(u, Gfx::QX_GFX_COMBINER_FUNCTION_TYPE_RGB, 0,
                                                            Gfx::QX_GFX_COMBINER_ARGUMENT_PREVIOUS, 0);
        gl->qxOglVisualContext::setTextureStageArgument_Ogl(u, Gfx::QX_GFX_COMBINER_FUNCTION_TYPE_RGB, 1,
                                                            Gfx::QX_GFX_COMBINER_ARGUMENT_TEXTURE, 0);
        // Alpha has a function of its own and would otherwise keep what was last set on the unit.
        // REPLACE takes a single argument, so only argument 0 is given.
        gl->qxOglVisualContext::setTextureStageFunc_Ogl(u, Gfx::QX_GFX_COMBINER_FUNCTION_TYPE_ALPHA,
                                                        Gfx::QX_GFX_COMBINER_FUNCTION_REPLACE);
        gl->qxOglVisualContext::setTextureStageArgument_Ogl(u, Gfx::QX_GFX_COMBINER_FUNCTION_TYPE_ALPHA, 0,
                                                            Gfx::QX_GFX_COMBINER_ARGUMENT_TEXTURE, 0);
        return;
    }
    if (!_extension)
    {
        gl->qxOglVisualContext::setTextureStageFunc(u, _mode);
        return;
    }
    // The four calls share the selector _functionType, so one attribute sets the colour, the alpha
    // or both, as the selector says.
    _extension->setStageType(u, _functionType, _type);
    _extension->setArgument(u, _functionType, 0, _arg0, 0);
    _extension->setArgument(u, _functionType, 1, _arg1, 0);
    _extension->setFunction(u, _functionType, _mode);
}

void qxTextureFunctionAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    // Overwrites _mode with the unit's current function, so a mode chosen by the caller has to be
    // set after this call.
    _mode = ctx->getTextureStageFunc(getUnitID());
    // Once found, the extension serves all instances and is not looked up again, even when another
    // context is passed in.
    if (!_extension)
        _extension = Gfx::qxMultiTextureExt::dynamicCast(ctx->getExtension("qxMultiTextureExt"));
}

void qxTextureFunctionAttr::setArgument(int which, int argument)
{
    // Any number other than 0 selects argument 1.
    if (which == 0)
        _arg0 = argument;
    else
        _arg1 = argument;
    // _call_state starts at 2, drops to 1 here and to 0 in setStageType() or apply(); once 0, it
    // stays 0. apply() sends its values whatever the state is.
    if (_call_state != 0)
        _call_state = 1;
}

void qxTextureFunctionAttr::setStageType(int type)
{
    _call_state = 0;
    _type = type;
}

int qxTextureFunctionAttr::getStageType() const
{
    return _type;
}

void qxTextureFunctionAttr::setFunctionType(int type)
{
    _functionType = type;
}

int qxTextureFunctionAttr::getFunctionType() const
{
    return _functionType;
}

// ---- Carried data

void qxTextureAddressModeAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxTextureAddressModeAttr, _enabled, qxBoolMetaField),
                                                QX_FIELD(qxTextureAddressModeAttr, _wrapS, qxEnumMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // On by default, unlike the unit switches above, which start off.
    declared.as<qxBoolMetaField>(0)->setDefault(true);
    qxSetEnumField(declared.field(1), &Gfx::getQX_GFX_TEXTURE_WRAPMetaEnum, 1);
    declared.complete();
}

// Neither field reaches the context from here; the wrap modes that do are those of qxTextureAttr.
void qxTextureAddressModeAttr::apply(Gfx::qxVisualContext*) {}
void qxTextureAddressModeAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

void qxTextureAddressModeAttr::setState(bool enabled)
{
    _enabled = enabled;
}

void qxMipMapAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxMipMapAttr, _l, qxIntMetaField),
                                                QX_FIELD(qxMipMapAttr, _k, qxFloatMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(0)->setDefault(0);
    declared.as<qxFloatMetaField>(1)->setDefault(-4.0f);
    declared.complete();
}

// Both values are only stored. The number of levels uploaded comes from _imageCount in
// qxTextureAttr.
void qxMipMapAttr::apply(Gfx::qxVisualContext*) {}
void qxMipMapAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

void qxMacroTextureRegionAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMacroTextureRegionAttr, _minU, qxUnsignedIntMetaField),
        QX_FIELD(qxMacroTextureRegionAttr, _minV, qxUnsignedIntMetaField),
        QX_FIELD(qxMacroTextureRegionAttr, _maxU, qxUnsignedIntMetaField),
        QX_FIELD(qxMacroTextureRegionAttr, _maxV, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // Covers the whole table, entries 0 to 3; a field of another type would have to go after these
    // or get its default separately.
    declareUnsignedDefaults(declared, 0, 4);
    declared.complete();
}

// The region is only carried, like the one in qxSubTextureBindAttr, and nothing is sent.
void qxMacroTextureRegionAttr::apply(Gfx::qxVisualContext*) {}
void qxMacroTextureRegionAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

} // namespace Qon::Attrs
