/*
 * Keeps a texture's images and sampling parameters, creates the texture in an OpenGL context when
 * it is first applied, and finds equal textures again by a text key. Setters leave the context
 * alone; apply() creates and uploads while _texId is negative and then sends the parameters, and
 * reset() deletes the texture through the context kept in _vc. The cube variant chooses between
 * six faces and a sphere map before handing over to the base apply(). generateKey() and
 * isKeyForAttr() write and read the same key layout and must change together, since qxTextureInfo
 * relies on both to share textures.
 */
#include "engine/attrs/qxTextureAttr.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::asOgl;
using Gfx::qxImage;
using Gfx::qxOglVisualContext;

// The trailing space belongs to the prefix: attemptResolve() puts the whole string before a key
// and resolve() skips exactly its length.
const char* const qxTextureImageKeyPrefix = "__T_IMG ";

// Ends with nullptr and names the classes whose types dazRegisterInitialize() asks for.
// qxTextureUnloadAttr names qxTextureAttr in its own list in turn, so the two refer to each other.
static const qxVoidFunction qxTextureAttr_dependents[] = {
    &qxImage::dazRegister, &qxTextureUnloadAttr::dazRegister, &qxImageMipMapList::dazRegister,
    &Gfx::qxVisualContext::dazRegister, nullptr};
static const qxVoidFunction qxTextureCubeAttr_dependents[] = {&qxImage::dazRegister, nullptr};
static const qxVoidFunction qxTextureInfo_dependents[] = {&qxTextureList::dazRegister, nullptr};

QX_IMPLEMENT_ATTR_LIST(qxImageMipMapList, ::Qon::Core::qxObjectList, ::Qon::Gfx::qxImage)
QX_IMPLEMENT_ATTR_LIST(qxTextureList, ::Qon::Core::qxObjectList, qxTextureAttr)
QX_IMPLEMENT_ATTRS_CLASS(qxTextureAttr, qxVisualAttribute, &qxTextureAttr::dazRegisterInitialize, nullptr,
                         qxTextureAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxTextureCubeAttr, qxTextureAttr, &qxTextureCubeAttr::dazRegisterInitialize, nullptr,
                         qxTextureCubeAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxTextureInfo, ::Qon::Core::qxInfo, &qxTextureInfo::dazRegisterInitialize, nullptr,
                         qxTextureInfo_dependents)

namespace
{

// Equals the field width in the sscanf format of isKeyForAttr(); change the two together, or long
// names would be cut at different lengths when written and read.
const int kMaxKeyName = 8191;

// The anisotropy as the key carries it: clamped below at 0 and truncated to an unsigned 32-bit
// count (values beyond it give the largest), then read as a signed number.
int anisotropyKeyNumber(float anisotropy)
{
    // The negated comparison also sends NaN to 0, which keeps it away from the cast below, where
    // it would be undefined.
    if (!(anisotropy > 0.0f))
        return 0;
    if (anisotropy >= 4294967296.0f)
        return -1;
    // 2.7 becomes 2, and 3000000000.0 reads as -1294967296 once signed. Anisotropies of 2.0 and
    // 2.7 therefore give the same key number.
    return (int)(unsigned int)anisotropy;
}

// Allocates a copy of text from pool.
char* poolCopy(const std::string& text, qxMemoryPool* pool)
{
    if (!pool)
        pool = qxMemoryPool::getCurrentMemoryPool();
    if (!pool)
        return nullptr;
    // The extra byte is for the terminator, which the copy takes along from c_str().
    auto* copy = reinterpret_cast<char*>(pool->malloc((unsigned int)text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Gives text back to the current pool, so it suits only keys made with a null pool argument, and
// the current pool must not change in between.
void poolFree(char* text)
{
    if (text)
        if (qxMemoryPool* pool = qxMemoryPool::getCurrentMemoryPool())
            pool->free(text);
}

} // namespace

const char* getStrippedPath(const char* path)
{
    if (!path)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // The later separator wins, so maps/stone\wood.png gives wood.png; a path ending in a
    // separator gives an empty string.
    const char* last = slash > backslash ? slash : backslash;
    return last ? last + 1 : path;
}

// ---- qxTextureAttr

void qxTextureAttr::dazRegisterInitialize()
{
    // The numbers passed to field() and as() below are positions in this table, so a field
    // inserted in the middle shifts those after it.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTextureAttr, _bColor, qxUnsignedIntMetaField),
        QX_FIELD(qxTextureAttr, _magFilter, qxEnumMetaField),
        QX_FIELD(qxTextureAttr, _minFilter, qxEnumMetaField),
        QX_FIELD(qxTextureAttr, _wrapS, qxEnumMetaField),
        QX_FIELD(qxTextureAttr, _wrapT, qxEnumMetaField),
        QX_FIELD(qxTextureAttr, _texId, qxIntMetaField),
        QX_FIELD(qxTextureAttr, _mipmapMode, qxEnumMetaField),
        QX_FIELD(qxTextureAttr, _source, qxEnumMetaField),
        QX_FIELD(qxTextureAttr, _image, qxObjectRefMetaField),
        QX_FIELD(qxTextureAttr, _paging, qxBoolMetaField),
        QX_FIELD(qxTextureAttr, _tu, qxObjectRefMetaField),
        QX_FIELD(qxTextureAttr, _imageCount, qxIntMetaField),
        QX_FIELD(qxTextureAttr, _imageMipMaps, qxObjectRefMetaField),
        QX_FIELD(qxTextureAttr, _vc, qxObjectRefMetaField),
        QX_FIELD(qxTextureAttr, _videoBuffer, qxRawRefMetaField),
        QX_FIELD(qxTextureAttr, _maxAnisotropy, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxUnsignedIntMetaField>(0)->setDefault(0u);
    qxSetEnumField(declared.field(1), &Gfx::getQX_GFX_TEXTURE_FILTERMetaEnum, 0);
    qxSetEnumField(declared.field(2), &Gfx::getQX_GFX_TEXTURE_FILTERMetaEnum, 0);
    qxSetEnumField(declared.field(3), &Gfx::getQX_GFX_TEXTURE_WRAPMetaEnum, 1);
    qxSetEnumField(declared.field(4), &Gfx::getQX_GFX_TEXTURE_WRAPMetaEnum, 1);
    qxMetaField* texId = declared.field(5);
    reinterpret_cast<qxIntMetaField*>(texId)->setDefault(-1);
    qxSetTransient(texId);
    // The identifier stands for this object's own texture. Were it copied, two objects would hold
    // it and the reset() of one could delete the texture the other still uses.
    texId->_shallowCopyMethod = qxMetaField::kCopyByNoCopy;
    texId->_deepCopyMethod = qxMetaField::kCopyByNoCopy;
    texId->_isAlikeShallowMethod = qxMetaField::kIsAlikeCompareNoCompare;
    qxSetEnumField(declared.field(6), &Gfx::getQX_GFX_TEXTURE_MODEMetaEnum, 0);
    qxSetEnumField(declared.field(7), &Gfx::getQX_GFX_TEXTURE_SOURCEMetaEnum, 0);
    declared.as<qxObjectRefMetaField>(8)->_metaObject = qxImage::getClassTypeLazy();
    declared.as<qxBoolMetaField>(9)->setDefault(false);
    declared.as<qxObjectRefMetaField>(10)->_metaObject = qxTextureUnloadAttr::getClassTypeLazy();
    declared.as<qxIntMetaField>(11)->setDefault(1);
    auto* mipmaps = declared.as<qxObjectRefMetaField>(12);
    mipmaps->_metaObject = qxImageMipMapList::getClassTypeLazy();
    // The list is made with the texture; without one, setImage() drops images of level 1 and up.
    mipmaps->_construct = true;
    qxSetSharedReference(declared.field(13), Gfx::qxVisualContext::getClassTypeLazy(), false);
    qxSetTransient(declared.field(13));
    qxSetTransient(declared.field(14));
    declared.as<qxFloatMetaField>(15)->setDefault(1.0f);
    declared.complete();
}

void qxTextureAttr::userDestruct()
{
    // Comes before the base teardown because reset() still needs _vc to delete the texture.
    reset();
    qxVisualAttribute::userDestruct();
}

void qxTextureAttr::postFileRead()
{
    qxVisualAttribute::postFileRead();
    // With a count of 0, getImage() would return null even for level 0 and the upload loop in
    // apply() would not run.
    if (_imageCount == 0)
        _imageCount = 1;
}

void qxTextureAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

// Creates the texture only while _texId is negative, so an image set later is not uploaded until
// reset() has been called. Without an image nothing is created, and the next call tries again. The
// context calls name their class, which bypasses virtual dispatch.
void qxTextureAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = asOgl(ctx);
    if (!gl)
        return;
    if (_texId < 0)
    {
        if (!_image)
            return;
        const int width = _image->getWidth();
        const int height = _image->getHeight();
        const int format = _image->getPixelFormat();
        // Video buffers and render destinations pass 0 and 1 where an ordinary image passes
        // _mipmapMode and _imageCount, so those fields don't affect them. _image is still needed,
        // as it gives the size and format.
        if (_source == Gfx::QX_GFX_TEXTURE_SOURCE_VIDEO_BUFFER)
            _texId = gl->qxOglVisualContext::createTexture(width, height, format, 2, 0, 1);
        else if (_source == Gfx::QX_GFX_TEXTURE_SOURCE_RENDER_DESTINATION ||
                 _source == Gfx::QX_GFX_TEXTURE_SOURCE_RENDER_DESTINATION_DEPTH)
            _texId = gl->qxOglVisualContext::createTexture(width, height, format, 3, 0, 1);
        else
        {
            _texId =
                gl->qxOglVisualContext::createTexture(width, height, format, 0, _mipmapMode, _imageCount);
            // With _imageCount 3 this covers levels 0, 1 and 2; a level whose image is missing is
            // skipped.
            for (int level = 0; level < _imageCount; ++level)
                if (qxImage* image = getImage(level))
                    gl->qxOglVisualContext::setTextureSource(_texId, image, level);
            // The identifier is tested so that a failed creation keeps the images for another try.
            if (gl->getDropImageDataAfterUpload() && _texId >= 0)
            {
                // Keep only what the key needs (the name, size and format) once uploaded.
                qxSmartPointer<qxImage> bare;
                bare.adopt(qxImage::_instantiateFromPool(getMemoryPool()));
                if (bare && bare->initFrom(_image, false) == Qon::kSuccess)
                {
                    // Reached only when the copy succeeded; otherwise the full images stay. After
                    // a later reset() the images have to be supplied again with setImage() before
                    // the next apply().
                    qxSetReference(this, k_image, bare.get());
                    if (_imageMipMaps)
                    {
                        _imageMipMaps->setAll(nullptr);
                        // The empty list also lets setImage() size it afresh, as _imageCount
                        // itself is unchanged.
                        _imageMipMaps->setCount(0);
                    }
                }
            }
        }
        setVisualContext(ctx);
    }
    // Runs on every apply, not just after creation, so new content in the buffer reaches the
    // texture each time.
    if (_source == Gfx::QX_GFX_TEXTURE_SOURCE_VIDEO_BUFFER)
        gl->qxOglVisualContext::setTextureSource(_texId, static_cast<const void*>(_videoBuffer));
    gl->qxOglVisualContext::setTextureAddressingMode(_texId, (Gfx::QX_GFX_TEXTURE_WRAP)_wrapS,
                                                     (Gfx::QX_GFX_TEXTURE_WRAP)_wrapT);
    gl->qxOglVisualContext::setTextureMinificationFilter(_texId, (Gfx::QX_GFX_TEXTURE_FILTER)_minFilter);
    gl->qxOglVisualContext::setTextureMagnificationFilter(_texId, (Gfx::QX_GFX_TEXTURE_FILTER)_magFilter);
    gl->qxOglVisualContext::setTextureMaxAnisotropy(_texId, _maxAnisotropy);
}

// The deletion goes through _vc, so the context is dropped last. Afterwards the next apply()
// creates the texture again, and a second reset() has nothing left to delete.
void qxTextureAttr::reset()
{
    if (_texId != -1 && _vc)
        _vc->deleteTexture(_texId);
    _texId = -1;
    setVisualContext(nullptr);
}

void qxTextureAttr::setMagnificationFilter(Gfx::QX_GFX_TEXTURE_FILTER filter)
{
    _magFilter = filter;
}

void qxTextureAttr::setMinificationFilter(Gfx::QX_GFX_TEXTURE_FILTER filter)
{
    _minFilter = filter;
}

void qxTextureAttr::setMaxAnisotropy(float anisotropy)
{
    _maxAnisotropy = anisotropy;
}

void qxTextureAttr::setWrapS(Gfx::QX_GFX_TEXTURE_WRAP wrap)
{
    _wrapS = wrap;
}

void qxTextureAttr::setWrapT(Gfx::QX_GFX_TEXTURE_WRAP wrap)
{
    _wrapT = wrap;
}

void qxTextureAttr::setVisualContext(Gfx::qxVisualContext* context)
{
    qxSetReference(this, k_vc, context);
}

qxImage* qxTextureAttr::getImage(int level) const
{
    if (level < 0 || level >= _imageCount)
        return nullptr;
    if (level == 0)
        return _image;
    // The list starts at level 1, so level n is at index n - 1: with _imageCount 4, level 3 is
    // index 2 and level 4 has already been refused above.
    return _imageMipMaps && level - 1 < _imageMipMaps->getCount() ? _imageMipMaps->get(level - 1) : nullptr;
}

void qxTextureAttr::setImage(qxImage* image, int level)
{
    if (level == 0)
    {
        qxSetReference(this, k_image, image);
        return;
    }
    if (level < 0 || level >= _imageCount || !_imageMipMaps)
        return;
    // Only an empty list is sized: with _imageCount 4 it gets 3 entries, and level 2 goes to index
    // 1. Raising _imageCount later doesn't lengthen it, and images for levels past its end are
    // ignored.
    if (_imageMipMaps->getCount() == 0)
        _imageMipMaps->setCount(_imageCount - 1);
    if (level - 1 < _imageMipMaps->getCount())
        _imageMipMaps->set(level - 1, image);
}

// The result points into the image's name or at a literal, so it is not to be freed. As the folder
// is dropped, images of the same file name in different folders give the same name part.
const char* qxTextureAttr::keyName() const
{
    const char* name = _image ? _image->getName() : nullptr;
    return name && *name ? getStrippedPath(name) : "NO_IMAGE";
}

// For the image textures/wood.png with both wraps and the anisotropy at 1 and the other numbers 0,
// the key is wood.png 0 0 0 1 1 0 0 0 1. The bool argument has no effect on it.
char* qxTextureAttr::generateKey(bool, qxMemoryPool* pool)
{
    std::string name(keyName());
    if ((int)name.size() > kMaxKeyName)
        name.resize(kMaxKeyName);
    // Nine numbers of at most 11 characters, each after a space, need up to 108 bytes plus the
    // terminator.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, " %d %d %d %d %d %d %d %d %d", (int)_bColor, _magFilter,
                  _minFilter, _wrapS, _wrapT, _mipmapMode, _source, _paging ? 1 : 0,
                  anisotropyKeyNumber(_maxAnisotropy));
    return poolCopy(name + numbers, pool);
}

bool qxTextureAttr::isKeyForAttr(const char* key)
{
    if (!key)
        return false;
    std::string name(kMaxKeyName + 1, '\0');
    int n[9];
    // The name and nine numbers make ten conversions; a key with fewer is refused before an unset
    // n[] could be read.
    if (std::sscanf(key, "%8191s %d %d %d %d %d %d %d %d %d", name.data(), &n[0], &n[1], &n[2], &n[3], &n[4],
                    &n[5], &n[6], &n[7], &n[8]) < 10)
        return false;
    // name keeps its full length of 8192 characters, so the comparison uses c_str(), which ends at
    // the terminator sscanf wrote.
    if (std::strcmp(name.c_str(), keyName()) != 0)
        return false;
    // The anisotropy is compared as the key writes it, so a texture always accepts its own key.
    const int own[9] = {(int)_bColor, _magFilter,      _minFilter,
                        _wrapS,       _wrapT,          _mipmapMode,
                        _source,      _paging ? 1 : 0, anisotropyKeyNumber(_maxAnisotropy)};
    for (int k = 0; k < 9; ++k)
        if (n[k] != own[k])
            return false;
    return true;
}

// ---- qxTextureCubeAttr

qxMetaEnum* qxTextureCubeAttr::getApplyTypeMetaEnum()
{
    static qxMetaEnum* metaEnum = nullptr;
    static const char* const names[] = {"NOT_SET", "CUBE_MAP", "SPHERE_MAP"};
    static const int values[] = {NOT_SET, CUBE_MAP, SPHERE_MAP};
    // Names and values pair up by position and the last argument is their count, so a new
    // enumerator goes into both arrays and raises it.
    return qxMetaEnum::getOrCreate(&metaEnum, "ApplyType", names, values, 3);
}

qxMetaEnum* qxTextureCubeAttr::getCubeFaceIDMetaEnum()
{
    static qxMetaEnum* metaEnum = nullptr;
    static const char* const names[] = {"FACE_NEG_X", "FACE_POS_X", "FACE_NEG_Y",
                                        "FACE_POS_Y", "FACE_NEG_Z", "FACE_POS_Z"};
    static const int values[] = {FACE_NEG_X, FACE_POS_X, FACE_NEG_Y, FACE_POS_Y, FACE_NEG_Z, FACE_POS_Z};
    return qxMetaEnum::getOrCreate(&metaEnum, "CubeFaceID", names, values, 6);
}

void qxTextureCubeAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTextureCubeAttr, _cubeImage, qxObjectRefArrayMetaField),
        QX_FIELD(qxTextureCubeAttr, _applyType, qxEnumMetaField),
        QX_FIELD(qxTextureCubeAttr, _unused, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    auto* faces = declared.as<qxObjectRefArrayMetaField>(0);
    // Has to equal the length of _cubeImage.
    faces->_num = 6;
    faces->_metaObject = qxImage::getClassTypeLazy();
    faces->_refCounted = true;
    qxSetEnumField(declared.field(1), &qxTextureCubeAttr::getApplyTypeMetaEnum, NOT_SET);
    declared.as<qxIntMetaField>(2)->setDefault(0);
    declared.complete();
}

void qxTextureCubeAttr::userDestruct()
{
    qxTextureAttr::userDestruct();
}

// Ignores a face outside 0 to 5 and stores through the counted field instead of assigning the
// pointer. A texture already created keeps its old faces until reset().
void qxTextureCubeAttr::setFace(CubeFaceID face, qxImage* image)
{
    if (face >= FACE_NEG_X && face <= FACE_POS_Z)
        reinterpret_cast<qxObjectRefArrayMetaField*>(k_cubeImage)->set(this, face, image);
}

// Drops images but leaves a created texture in the context; NOT_SET releases nothing.
void qxTextureCubeAttr::releaseImage(ApplyType type)
{
    if (type == CUBE_MAP)
    {
        for (int face = FACE_NEG_X; face <= FACE_POS_Z; ++face)
            if (_cubeImage[face])
                setFace((CubeFaceID)face, nullptr);
    }
    else if (type == SPHERE_MAP)
        setImage(nullptr, 0);
}

void qxTextureCubeAttr::setSpheremapImage(qxImage* image)
{
    setImage(image, 0);
    // Source 0 takes the ordinary upload branch of the base apply().
    _source = 0;
}

// Moves from NOT_SET to CUBE_MAP to SPHERE_MAP and never back, so it calls itself at most twice.
// With cube maps supported and only face 0 set, it passes through all three and ends in the base
// apply() with _image. The choice stays in _applyType even after reset().
void qxTextureCubeAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = asOgl(ctx);
    if (!gl)
        return;
    if (_texId >= 0)
    {
        qxTextureAttr::apply(ctx);
        return;
    }
    switch (_applyType)
    {
    case NOT_SET:
        // CUBE_MAP needs both the capability and face 0, as && binds tighter than the conditional;
        // the other faces are checked in the next case.
        _applyType =
            gl->getCapability(Gfx::QX_GFX_CAPABILITY_CUBE_MAPS) && _cubeImage[0] ? CUBE_MAP : SPHERE_MAP;
        apply(ctx);
        return;
    case CUBE_MAP:
    {
        for (qxImage* face : _cubeImage)
            if (!face)
            {
                _applyType = SPHERE_MAP;
                apply(ctx);
                return;
            }
        // Face 0 gives the size and format for the whole cube.
        const int id = gl->qxOglVisualContext::createTextureCubeEnvMap(
            _cubeImage[0]->getWidth(), _cubeImage[0]->getHeight(), _cubeImage[0]->getPixelFormat(), 0, 1, 1);
        if (id >= 0)
        {
            _texId = id;
            setVisualContext(ctx);
            gl->qxOglVisualContext::setTextureSourceCubeEnvMap(_texId, _cubeImage, 0);
        }
        // _texId was negative on entry, so it is still negative here exactly when the creation
        // failed.
        if (_texId < 0)
        {
            _applyType = SPHERE_MAP;
            apply(ctx);
            return;
        }
        break;
    }
    case SPHERE_MAP:
        qxTextureAttr::apply(ctx);
        return;
    default:
        return;
    }
    // Only the cube path gets here. The base apply() finds _texId set, skips creation and sends
    // the sampling parameters.
    if (_texId >= 0)
        qxTextureAttr::apply(ctx);
}

// ---- qxTextureInfo

void qxTextureInfo::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxTextureInfo, _textureList, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    auto* list = declared.as<qxObjectRefMetaField>(0);
    list->_metaObject = qxTextureList::getClassTypeLazy();
    list->_construct = true;
    declared.complete();
}

// Gives a qxImage for a key with the image prefix and a qxTextureAttr otherwise, both as void*, so
// the caller must cast to the matching type. The first match wins, and no reference is added.
void* qxTextureInfo::resolve(const char* key)
{
    if (!key || !_textureList)
        return nullptr;
    const size_t prefix = std::strlen(qxTextureImageKeyPrefix);
    const bool imageKey = std::strncmp(key, qxTextureImageKeyPrefix, prefix) == 0;
    const char* textureKey = imageKey ? key + prefix : key;
    for (int i = 0; i < _textureList->getCount(); ++i)
    {
        qxTextureAttr* texture = _textureList->get(i);
        if (texture && texture->isKeyForAttr(textureKey))
            return imageKey ? static_cast<void*>(texture->getImage(0)) : static_cast<void*>(texture);
    }
    return nullptr;
}

// Callers should go on with the returned texture, which may be an earlier one with an equal key.
// When no key could be made, the search is skipped and the texture is added.
qxSmartPointer<qxTextureAttr> qxTextureInfo::appendShared(qxSmartPointer<qxTextureAttr> texture)
{
    if (!texture || !_textureList)
        return texture;
    char* key = texture->generateKey(true, nullptr);
    qxTextureAttr* found = key ? static_cast<qxTextureAttr*>(resolve(key)) : nullptr;
    qxSmartPointer<qxTextureAttr> result(found ? found : texture.get());
    if (!found)
        _textureList->append(texture.get());
    poolFree(key);
    return result;
}

// Publishes an object under the key that resolve() looks for: a texture's own key, or the prefix
// and the owner's key for a main image.
bool qxTextureInfo::attemptResolve(qxDirectory* directory, void* object)
{
    if (!directory || !object || !_textureList)
        return false;
    qxSmartPointer<qxObject> held(static_cast<qxObject*>(object));
    if (qxSmartPointer<qxTextureAttr> texture(qxTextureAttr::dynamicCast(held.get())); texture)
    {
        char* key = texture->generateKey(true, nullptr);
        bool result = false;
        // Being in the list is enough; a texture outside it is accepted when a listed one matches
        // its key.
        if (key && (_textureList->find(texture.get()) >= 0 || resolve(key)))
            result = publish(directory, key, object);
        poolFree(key);
        return result;
    }
    qxImage* image =
        qxImage::_Meta && held->isOfType(qxImage::_Meta) ? static_cast<qxImage*>(held.get()) : nullptr;
    if (!image)
        return false;
    // The search goes by the _image field, so an image used only as a mipmap level or cube face
    // has no owner here and gives false.
    auto* owner = static_cast<qxTextureAttr*>(_textureList->search(
        reinterpret_cast<qxObjectRefMetaField*>(qxTextureAttr::k_image), (qxObject*)image));
    if (!owner)
        return false;
    char* key = owner->generateKey(true, nullptr);
    bool result = false;
    if (key)
        result = publish(directory, std::string(qxTextureImageKeyPrefix).append(key).c_str(), object);
    poolFree(key);
    return result;
}

} // namespace Qon::Attrs
