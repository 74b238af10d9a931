/*
 * Creates, selects and copies from render destinations on an OpenGL context. The description
 * attribute keeps an integer handle, where a negative value means there is no destination yet; its
 * apply fills that handle, and the selecting attribute calls this apply on demand before making
 * the destination current. For a texture destination the selecting step also ties in the texture
 * and stores the id it receives. The copy attribute only reads the handle, so creation has to come
 * earlier. Release runs the same way: the selecting attribute passes reset on to the description,
 * which destroys the destination through the context it kept.
 */
#include "engine/attrs/qxRenderDestinationAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;
using Gfx::qxVisualContext;

// Null-ended list of registration functions, for the classes whose types the field declarations
// below look up with getClassTypeLazy.
static const qxVoidFunction qxRenderDestinationAttr_dependents[] = {&qxTextureAttr::dazRegister,
                                                                    &qxVisualContext::dazRegister, nullptr};
static const qxVoidFunction qxSetRenderDestinationAttr_dependents[] = {&qxRenderDestinationAttr::dazRegister,
                                                                       nullptr};
static const qxVoidFunction qxCopyRenderDestinationAttr_dependents[] = {
    &qxRenderDestinationAttr::dazRegister, &Gfx::qxImage::dazRegister, &qxTextureAttr::dazRegister, nullptr};

QX_IMPLEMENT_ATTRS_CLASS(qxRenderDestinationAttr, qxVisualAttribute,
                         &qxRenderDestinationAttr::dazRegisterInitialize, nullptr,
                         qxRenderDestinationAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxSetRenderDestinationAttr, qxVisualAttribute,
                         &qxSetRenderDestinationAttr::dazRegisterInitialize, nullptr,
                         qxSetRenderDestinationAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxCopyRenderDestinationAttr, qxVisualAttribute,
                         &qxCopyRenderDestinationAttr::dazRegisterInitialize, nullptr,
                         qxCopyRenderDestinationAttr_dependents)

namespace
{
constexpr int kTextureDestination = Gfx::QX_GFX_RENDERDESTINATION_TYPE_TEXTURE;
constexpr int kRenderDestinationSource = 3; // texture source: drawn by a render destination
} // namespace

// ---- qxRenderDestinationAttr

qxMetaEnum* qxRenderDestinationAttr::getRENDERDESTINATION_CREATE_MODEMetaEnum()
{
    // The static pointer outlives the call, so getOrCreate can find the enum again the next time.
    // Names and values pair up by position, and the last argument has to equal the length of both
    // arrays.
    static qxMetaEnum* metaEnum = nullptr;
    static const char* const names[] = {"RENDERDESTINATION_CREATE_MODE_INHERIT",
                                        "RENDERDESTINATION_CREATE_MODE_AUTONOMOUS",
                                        "RENDERDESTINATION_CREATE_MODE_USE_DEFAULT"};
    static const int values[] = {RENDERDESTINATION_CREATE_MODE_INHERIT,
                                 RENDERDESTINATION_CREATE_MODE_AUTONOMOUS,
                                 RENDERDESTINATION_CREATE_MODE_USE_DEFAULT};
    return qxMetaEnum::getOrCreate(&metaEnum, "RENDERDESTINATION_CREATE_MODE", names, values, 3);
}

qxMetaEnum* qxRenderDestinationAttr::getRENDERDESTINATION_TEXTURE_CREATE_MODEMetaEnum()
{
    static qxMetaEnum* metaEnum = nullptr;
    static const char* const names[] = {"RENDERDESTINATION_TEXTURE_CREATE_MODE_AUTO_CREATE",
                                        "RENDERDESTINATION_TEXTURE_CREATE_MODE_USE_SPECIFIED"};
    static const int values[] = {RENDERDESTINATION_TEXTURE_CREATE_MODE_AUTO_CREATE,
                                 RENDERDESTINATION_TEXTURE_CREATE_MODE_USE_SPECIFIED};
    return qxMetaEnum::getOrCreate(&metaEnum, "RENDERDESTINATION_TEXTURE_CREATE_MODE", names, values, 2);
}

void qxRenderDestinationAttr::dazRegisterInitialize()
{
    // The order here fixes the indices used below: field(0) is _iCreateMode, field(7) is _iSizeX
    // and field(13) is _vc. A field inserted in the middle shifts every later index.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxRenderDestinationAttr, _iCreateMode, qxEnumMetaField),
        QX_FIELD(qxRenderDestinationAttr, _iTexCreateMode, qxEnumMetaField),
        QX_FIELD(qxRenderDestinationAttr, _iRDHandle, qxIntMetaField),
        QX_FIELD(qxRenderDestinationAttr, _bEnabled, qxBoolMetaField),
        QX_FIELD(qxRenderDestinationAttr, _iPrevRDHandle, qxIntMetaField),
        QX_FIELD(qxRenderDestinationAttr, _pTex, qxObjectRefMetaField),
        QX_FIELD(qxRenderDestinationAttr, _iType, qxEnumMetaField),
        QX_FIELD(qxRenderDestinationAttr, _iSizeX, qxIntMetaField),
        QX_FIELD(qxRenderDestinationAttr, _iSizeY, qxIntMetaField),
        QX_FIELD(qxRenderDestinationAttr, _iColorBitCount, qxIntMetaField),
        QX_FIELD(qxRenderDestinationAttr, _iAlphaBitCount, qxIntMetaField),
        QX_FIELD(qxRenderDestinationAttr, _iDepthBitCount, qxIntMetaField),
        QX_FIELD(qxRenderDestinationAttr, _iStencilBitCount, qxIntMetaField),
        QX_FIELD(qxRenderDestinationAttr, _vc, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxSetEnumField(declared.field(0), &getRENDERDESTINATION_CREATE_MODEMetaEnum,
                   RENDERDESTINATION_CREATE_MODE_INHERIT);
    qxSetTransient(declared.field(0));
    qxSetEnumField(declared.field(1), &getRENDERDESTINATION_TEXTURE_CREATE_MODEMetaEnum,
                   RENDERDESTINATION_TEXTURE_CREATE_MODE_AUTO_CREATE);
    qxSetTransient(declared.field(1));
    // The default of -1 is what apply reads as "not created". The handle is left out of copying
    // because two attributes holding the same one would each destroy it in reset.
    qxMetaField* handle = declared.field(2);
    reinterpret_cast<qxIntMetaField*>(handle)->setDefault(-1);
    qxSetTransient(handle);
    handle->_shallowCopyMethod = qxMetaField::kCopyByNoCopy;
    handle->_deepCopyMethod = qxMetaField::kCopyByNoCopy;
    handle->_isAlikeShallowMethod = qxMetaField::kIsAlikeCompareNoCompare;
    // Off by default: apply returns at once until _bEnabled is set, so no destination is created
    // before that.
    declared.as<qxBoolMetaField>(3)->setDefault(false);
    qxSetTransient(declared.field(3));
    declared.as<qxIntMetaField>(4)->setDefault(-1);
    qxSetTransient(declared.field(4));
    declared.as<qxObjectRefMetaField>(5)->_metaObject = qxTextureAttr::getClassTypeLazy();
    qxSetTransient(declared.field(5));
    // The type is the one field here that is not marked transient.
    qxSetEnumField(declared.field(6), &Gfx::getQX_GFX_RENDERDESTINATION_TYPEMetaEnum,
                   Gfx::QX_GFX_RENDERDESTINATION_TYPE_SURFACE);
    // Indices 7 to 12 are the two sizes and the four bit counts. They stay at -1 until they are
    // set, or until apply or synchronizeDefault reads them from a context.
    for (int k = 7; k <= 12; ++k)
    {
        declared.as<qxIntMetaField>(k)->setDefault(-1);
        qxSetTransient(declared.field(k));
    }
    qxSetSharedReference(declared.field(13), qxVisualContext::getClassTypeLazy(), false);
    qxSetTransient(declared.field(13));
    declared.complete();
}

void qxRenderDestinationAttr::userDestruct()
{
    // Runs before the base class teardown, because reset still needs the handle, the create mode
    // and the context reference.
    reset();
    qxVisualAttribute::userDestruct();
}

// Creates the destination if there is none yet, but does not make it current;
// qxSetRenderDestinationAttr does that. Once the handle is 0 or more, a further apply only
// refreshes _iPrevRDHandle and the context reference, so changed sizes or bit counts take effect
// only after a reset.
void qxRenderDestinationAttr::apply(qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!_bEnabled || !gl)
        return;
    // The qualified call binds directly to the qxOglVisualContext version, without virtual
    // dispatch.
    const int current = gl->qxOglVisualContext::getCurrentRenderDestination();
    _iPrevRDHandle = current;
    if (_iRDHandle < 0)
    {
        // INHERIT and USE_DEFAULT overwrite the size and bit count fields with those of the
        // current destination; AUTONOMOUS keeps what was set. With INHERIT and a current
        // destination of 800 x 600, _iSizeX becomes 800 and _iSizeY 600, and the format below asks
        // for a new destination of that size.
        if (_iCreateMode != RENDERDESTINATION_CREATE_MODE_AUTONOMOUS)
        {
            gl->qxOglVisualContext::getRenderDestinationSize(current, &_iSizeX, &_iSizeY);
            _iColorBitCount = gl->qxOglVisualContext::getColorBitsPerPixel(current);
            _iAlphaBitCount = gl->qxOglVisualContext::getAlphaBitsPerPixel(current);
            _iDepthBitCount = gl->qxOglVisualContext::getDepthBitsPerPixel(current);
            _iStencilBitCount = gl->qxOglVisualContext::getStencilBitsPerPixel(current);
        }
        // USE_DEFAULT borrows the current handle and creates nothing, which is why reset must not
        // destroy it.
        if (_iCreateMode == RENDERDESTINATION_CREATE_MODE_USE_DEFAULT)
            _iRDHandle = current;
        else
        {
            Gfx::qxRenderDestinationFormat format;
            format._type = _iType;
            format._width = _iSizeX;
            format._height = _iSizeY;
            format._colorBits = _iColorBitCount;
            format._alphaBits = _iAlphaBitCount;
            format._depthBits = _iDepthBitCount;
            format._stencilBits = _iStencilBitCount;
            format._scale = 1.0f;
            format._flags = 0;
            format._reserved = 0;
            // The context answers 0 for a destination it could not make: it stays uncreated, so
            // the next apply tries again.
            const int created = gl->qxOglVisualContext::createRenderDestination(&format);
            // A result of 3 is stored as 3, while 0 becomes -1. Storing 0 would count as created,
            // since the tests elsewhere are for negative handles.
            _iRDHandle = created > 0 ? created : -1;
        }
    }
    // The context is kept even when creation failed; reset then sees a negative handle and just
    // drops the reference.
    qxSetReference(this, k_vc, ctx);
}

// Describes the context's current destination instead of creating one. _vc is not set here, so as
// long as it is null a later reset forgets the handle without destroying the context's own
// destination.
void qxRenderDestinationAttr::synchronizeDefault(qxVisualContext* ctx)
{
    if (!ctx)
        return;
    // The handle has to be read first, since each query after it asks about that handle.
    _iRDHandle = ctx->getCurrentRenderDestination();
    _iColorBitCount = ctx->getColorBitsPerPixel(_iRDHandle);
    _iAlphaBitCount = ctx->getAlphaBitsPerPixel(_iRDHandle);
    _iDepthBitCount = ctx->getDepthBitsPerPixel(_iRDHandle);
    _iStencilBitCount = ctx->getStencilBitsPerPixel(_iRDHandle);
    ctx->getRenderDestinationSize(_iRDHandle, &_iSizeX, &_iSizeY);
}

void qxRenderDestinationAttr::reset()
{
    // In this mode the handle belongs to the context, so nothing is destroyed.
    if (_iCreateMode == RENDERDESTINATION_CREATE_MODE_USE_DEFAULT)
        return;
    // Destroying comes before the reference is dropped: the call needs _vc, and this reference may
    // be the last one that keeps the context alive.
    if (_vc && _iRDHandle >= 0)
        _vc->destroyRenderDestination(_iRDHandle);
    qxSetReference(this, k_vc, nullptr);
    _iRDHandle = -1;
}

// ---- qxSetRenderDestinationAttr

void qxSetRenderDestinationAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSetRenderDestinationAttr, _pRDAttr, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxObjectRefMetaField>(0)->_metaObject = qxRenderDestinationAttr::getClassTypeLazy();
    declared.complete();
}

void qxSetRenderDestinationAttr::userDestruct()
{
    // A shared copy (the attribute pool keeps one of each default) selects the same destination:
    // only the last holder lets it go.
    if (_pRDAttr && _pRDAttr->getRefCount() <= 1)
        reset();
    qxVisualAttribute::userDestruct();
}

// Makes the described destination current, creating it first if needed. Without a description or
// an OpenGL context the current destination stays as it was.
void qxSetRenderDestinationAttr::apply(qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    qxRenderDestinationAttr* rd = _pRDAttr;
    if (!rd || !gl)
        return;
    if (rd->_iRDHandle < 0)
    {
        rd->apply(ctx);
        // Still negative when the description is disabled or the context could not create it; the
        // previous destination then remains current.
        if (rd->_iRDHandle < 0)
            return;
    }
    const int handle = rd->_iRDHandle;
    // Destinations of other types need no texture and are selected by handle alone.
    if (rd->_iType != kTextureDestination)
    {
        gl->qxOglVisualContext::setRenderDestination(handle, Gfx::QX_GFX_BUFFER_SELECT(0));
        return;
    }
    qxTextureAttr* texture = rd->_pTex;
    if (!texture)
        return;
    // Marks the texture as filled by drawing. The reset runs while _source still has its old
    // value, and before _texId is read below, so the id seen there is the one that reset leaves.
    // On later applies the source already matches and the texture is kept.
    if (texture->_source != kRenderDestinationSource)
    {
        texture->reset();
        texture->_source = kRenderDestinationSource;
    }
    // A local copy, because setRenderDestination takes the id by address and can write to it.
    int t = texture->_texId;
    if (t >= 0)
        gl->qxOglVisualContext::setRenderDestination(handle, &t, Gfx::QX_GFX_BUFFER_SELECT(0));
    else if (rd->_iTexCreateMode ==
             qxRenderDestinationAttr::RENDERDESTINATION_TEXTURE_CREATE_MODE_AUTO_CREATE)
    {
        // With AUTO_CREATE a negative id goes in and the id that comes back is stored, so the next
        // apply takes the branch above. With USE_SPECIFIED and no id, nothing is selected.
        gl->qxOglVisualContext::setRenderDestination(handle, &t, Gfx::QX_GFX_BUFFER_SELECT(0));
        texture->_texId = t;
    }
}

void qxSetRenderDestinationAttr::synchronizeDefault(qxVisualContext* ctx)
{
    // Makes a description on first use. qxSetReference takes its own count, so the one from
    // instantiation is released and _pRDAttr remains the holder.
    if (!_pRDAttr)
    {
        qxRenderDestinationAttr* rd = qxRenderDestinationAttr::_instantiateFromPool(nullptr);
        qxSetReference(this, k_pRDAttr, rd);
        if (rd)
            rd->release();
    }
    if (_pRDAttr)
        _pRDAttr->synchronizeDefault(ctx);
}

// Resets the description itself, so other attributes that point to it see the change as well.
void qxSetRenderDestinationAttr::reset()
{
    if (_pRDAttr)
        _pRDAttr->reset();
}

// ---- qxCopyRenderDestinationAttr

qxMetaEnum* qxCopyRenderDestinationAttr::getCopyTypeMetaEnum()
{
    static qxMetaEnum* metaEnum = nullptr;
    static const char* const names[] = {
        "NOT_SET", "FROM_RENDERDESTINATION_TO_TEXTURE", "FROM_RENDERDESTINATION_TO_MEMORY",
        "FROM_RENDERDESTINATION_DEPTH_TO_TEXTURE", "FROM_RENDERDESTINATION_DEPTH_TO_MEMORY"};
    static const int values[] = {NOT_SET, FROM_RENDERDESTINATION_TO_TEXTURE, FROM_RENDERDESTINATION_TO_MEMORY,
                                 FROM_RENDERDESTINATION_DEPTH_TO_TEXTURE,
                                 FROM_RENDERDESTINATION_DEPTH_TO_MEMORY};
    return qxMetaEnum::getOrCreate(&metaEnum, "CopyType", names, values, 5);
}

void qxCopyRenderDestinationAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxCopyRenderDestinationAttr, _copyType, qxEnumMetaField),
        QX_FIELD(qxCopyRenderDestinationAttr, _pRDAttr, qxObjectRefMetaField),
        QX_FIELD(qxCopyRenderDestinationAttr, _pImage, qxObjectRefMetaField),
        QX_FIELD(qxCopyRenderDestinationAttr, _pTextureAttr, qxObjectRefMetaField),
        QX_FIELD(qxCopyRenderDestinationAttr, _sourceX, qxIntMetaField),
        QX_FIELD(qxCopyRenderDestinationAttr, _sourceY, qxIntMetaField),
        QX_FIELD(qxCopyRenderDestinationAttr, _destinationX, qxIntMetaField),
        QX_FIELD(qxCopyRenderDestinationAttr, _destinationY, qxIntMetaField),
        QX_FIELD(qxCopyRenderDestinationAttr, _sizeW, qxIntMetaField),
        QX_FIELD(qxCopyRenderDestinationAttr, _sizeH, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // NOT_SET is the default, so apply copies nothing until a copy type is chosen.
    qxSetEnumField(declared.field(0), &getCopyTypeMetaEnum, NOT_SET);
    declared.as<qxObjectRefMetaField>(1)->_metaObject = qxRenderDestinationAttr::getClassTypeLazy();
    declared.as<qxObjectRefMetaField>(2)->_metaObject = Gfx::qxImage::getClassTypeLazy();
    declared.as<qxObjectRefMetaField>(3)->_metaObject = qxTextureAttr::getClassTypeLazy();
    // Indices 4 to 9 are the source position, the destination position and the size. The size
    // starts at 0 x 0, so it has to be set along with the copy type.
    for (int k = 4; k <= 9; ++k)
        declared.as<qxIntMetaField>(k)->setDefault(0);
    declared.complete();
}

void qxCopyRenderDestinationAttr::apply(qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!gl)
        return;
    // The description's own apply is not called here, so its destination must have been created
    // before. Without a description the source is whatever destination is current.
    const int source = _pRDAttr ? _pRDAttr->_iRDHandle : ctx->getCurrentRenderDestination();
    switch (_copyType)
    {
    case FROM_RENDERDESTINATION_TO_TEXTURE:
        if (!_pTextureAttr)
            return;
        // A texture with no id yet is applied first, so that it can get one to copy into.
        if (_pTextureAttr->_texId < 0)
            _pTextureAttr->apply(ctx);
        // The order is source position, size, then destination position. With source 10, 20, size
        // 64 x 32 and destination 0, 0, the call ends in 10, 20, 64, 32, 0, 0.
        gl->qxOglVisualContext::copyRenderDestinationToTexture(
            source, _pTextureAttr->_texId, _sourceX, _sourceY, _sizeW, _sizeH, _destinationX, _destinationY);
        break;
    case FROM_RENDERDESTINATION_TO_MEMORY:
        // No destination position is passed, so _destinationX and _destinationY have no effect on
        // copies to memory.
        gl->qxOglVisualContext::copyRenderDestinationToMemory(source, _pImage, _sourceX, _sourceY, _sizeW,
                                                              _sizeH);
        break;
    default: // nothing is copied for NOT_SET and the depth copies
        break;
    }
}

// Empty because a copy is an action, with no context state to read back.
void qxCopyRenderDestinationAttr::synchronizeDefault(qxVisualContext*) {}

} // namespace Qon::Attrs
