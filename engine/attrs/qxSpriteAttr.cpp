/*
 * Draws point sprites and sets their size through an extension object looked up by name on the
 * visual context. Both classes cache that object in a static pointer of their own, shared by all
 * instances of the class and not counted. qxSpriteAttr fetches it in synchronizeDefault or, at the
 * latest, in apply; qxPointSpriteSizeAttr fetches it only in synchronizeDefault, which therefore
 * has to run before its apply has an effect. The pointers are cleared when the last instance goes
 * and when the class is torn down.
 */
#include "engine/attrs/qxSpriteAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/gfx/qxVertexArray.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;
using Gfx::qxPointSpriteExt;
using Gfx::qxVisualContext;

// Two separate pointers: filling or clearing one class's pointer does not change the other's.
qxPointSpriteExt* qxSpriteAttr::_extension = nullptr;
qxPointSpriteExt* qxPointSpriteSizeAttr::_extension = nullptr;

// qxVertexArray is named as a dependent because the _vertexArray field refers to its meta object.
// The null entry ends the list.
static const qxVoidFunction qxSpriteAttr_dependents[] = {&Gfx::qxVertexArray::dazRegister, nullptr};
QX_IMPLEMENT_ATTRS_CLASS(qxSpriteAttr, qxVisualAttribute, &qxSpriteAttr::dazRegisterInitialize, nullptr,
                         qxSpriteAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxPointSpriteSizeAttr, qxVisualAttribute,
                         &qxPointSpriteSizeAttr::dazRegisterInitialize, nullptr, nullptr)

namespace
{

// The context's point-sprite extension, into `slot` when the class has none yet.
void lookUpExtension(qxVisualContext* ctx, qxPointSpriteExt*& slot)
{
    // A filled slot is kept whatever ctx is passed, so the first extension found stays in use
    // until the slot is cleared.
    if (slot || !ctx)
        return;
    qxObject* found = ctx->getExtension("qxPointSpriteExt");
    qxMetaObject* type = qxPointSpriteExt::getClassMeta();
    // The lookup goes by name and yields a plain object, so its type is checked before the
    // static_cast. On a mismatch the slot stays null and the next call tries again.
    slot = found && type && found->isOfType(type) ? static_cast<qxPointSpriteExt*>(found) : nullptr;
}

// The last instance of a class is going: its extension pointer is forgotten.
void forgetWhenLast(qxObject* object, qxPointSpriteExt*& slot)
{
    qxMetaObject* meta = object->getMeta();
    if (meta && meta->getInstanceCount(true) == 0)
        slot = nullptr;
}

} // namespace

// ---- qxSpriteAttr

void qxSpriteAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSpriteAttr, _spriteType, qxEnumMetaField),
        QX_FIELD(qxSpriteAttr, _numPrims, qxUnsignedIntMetaField),
        QX_FIELD(qxSpriteAttr, _offset, qxUnsignedIntMetaField),
        QX_FIELD(qxSpriteAttr, _vertexArray, qxObjectRefMetaField),
        QX_FIELD(qxSpriteAttr, _spriteSpace, qxEnumMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The numbers passed to field() and as() are positions in the array above, so reordering the
    // entries means changing them too.
    qxSetEnumField(declared.field(0), &Gfx::getQX_GFX_SPRITE_TYPEMetaEnum, 0);
    declared.as<qxUnsignedIntMetaField>(1)->setDefault(0u);
    declared.as<qxUnsignedIntMetaField>(2)->setDefault(0u);
    declared.as<qxObjectRefMetaField>(3)->_metaObject = Gfx::qxVertexArray::getClassTypeLazy();
    qxSetEnumField(declared.field(4), &Gfx::getQX_GFX_SPRITE_SIZE_SPACEMetaEnum, 0);
    declared.complete();
    // The engine shuts down with its contexts: their extensions go with them.
    qxMetaObject::registerClassDestructor([] { _extension = nullptr; });
}

void qxSpriteAttr::userDestruct()
{
    forgetWhenLast(this, _extension);
    qxVisualAttribute::userDestruct();
}

// Sets what to draw but not from where: _vertexArray and _spriteSpace keep their values, and
// nothing is drawn until apply.
void qxSpriteAttr::configurePointSprite(qxPointSpriteExt::QX_GFX_SPRITE_TYPE type, unsigned int numPrims,
                                        unsigned int offset)
{
    _spriteType = type;
    _numPrims = numPrims;
    _offset = offset;
}

void qxSpriteAttr::apply(qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!gl)
        return;
    // drawSprites receives only a count and an offset, so the array with the positions has to be
    // set first. The qualified name calls this class's version directly, without virtual dispatch.
    gl->qxOglVisualContext::setVertexArray(_vertexArray);
    // Applied before any default was made: the extension is fetched now.
    lookUpExtension(ctx, _extension);
    if (!_extension)
        return;
    // The size space is set before the sprites begin, and the draw call must stay between
    // beginSprites and endSprites.
    _extension->setSpriteSizeSpace(_spriteSpace);
    _extension->beginSprites();
    _extension->drawSprites(_numPrims, _offset);
    _extension->endSprites(ctx);
}

void qxSpriteAttr::synchronizeDefault(qxVisualContext* ctx)
{
    lookUpExtension(ctx, _extension);
}

void qxSpriteAttr::reset()
{
    // Clears the pointer for all instances of the class; the next apply or synchronizeDefault
    // looks it up again.
    _extension = nullptr;
    if (_vertexArray)
        _vertexArray->reset();
}

// ---- qxPointSpriteSizeAttr

void qxPointSpriteSizeAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxPointSpriteSizeAttr, _size, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxFloatMetaField>(0)->setDefault(0.1f);
    declared.complete();
    qxMetaObject::registerClassDestructor([] { _extension = nullptr; });
}

void qxPointSpriteSizeAttr::userDestruct()
{
    forgetWhenLast(this, _extension);
    qxVisualAttribute::userDestruct();
}

void qxPointSpriteSizeAttr::apply(qxVisualContext*)
{
    // Without a looked-up extension the size is just kept in _size, and no lookup is made here.
    if (_extension)
        _extension->setSpriteSize(_size);
}

void qxPointSpriteSizeAttr::synchronizeDefault(qxVisualContext* ctx)
{
    lookUpExtension(ctx, _extension);
}

} // namespace Qon::Attrs
