// The texture object: its images (main image and mipmap chain) and sampling parameters. The first
// apply with a usable main image creates the texture in the visual context and uploads the images;
// binding it to a unit is the texture-binding attributes' work. A cube texture adds six faces and
// falls back to a sphere map. Scene files share textures through qxTextureInfo and text keys.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/core/qxDirectory.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxImage.h"

namespace Qon::Core
{
class qxMemoryPool;
class qxMetaEnum;
} // namespace Qon::Core

namespace Qon::Attrs
{

class qxTextureUnloadAttr;

// Put in front of a texture key to name that texture's main image.
extern const char* const qxTextureImageKeyPrefix; // "__T_IMG "

// The images of levels 1 and up of a texture.
QX_DECLARE_ATTR_LIST(qxImageMipMapList, Core::qxTObjectList, Gfx::qxImage)

class qxTextureAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxTextureAttr)
public:
    qxTextureAttr() {}

    void userDestruct() override;
    void postFileRead() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    // Deletes the texture in its context and forgets the identifier.
    void reset() override;

    // Parameters reach the context at the next apply.
    virtual void setMagnificationFilter(Gfx::QX_GFX_TEXTURE_FILTER filter);
    virtual void setMinificationFilter(Gfx::QX_GFX_TEXTURE_FILTER filter);
    virtual void setMaxAnisotropy(float anisotropy);
    virtual void setWrapS(Gfx::QX_GFX_TEXTURE_WRAP wrap);
    virtual void setWrapT(Gfx::QX_GFX_TEXTURE_WRAP wrap);
    virtual void setVisualContext(Gfx::qxVisualContext* context);
    // The texture's key as a new string from `pool` (the current pool when null), which the caller
    // gives back to that pool; null when no memory was had.
    virtual char* generateKey(bool shared, Core::qxMemoryPool* pool);
    // Whether `key` is the key this texture would generate now.
    virtual bool isKeyForAttr(const char* key);

    // Level 0 is the main image; null for a level that is not held.
    Gfx::qxImage* getImage(int level) const;
    // Level n > 0 goes to the mipmap list, sized to _imageCount - 1 first when empty; set
    // _imageCount before the mipmap images.
    void setImage(Gfx::qxImage* image, int level);
    int getTextureID() const { return _texId; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_bColor = nullptr;
    static inline Core::qxMetaField* k_magFilter = nullptr;
    static inline Core::qxMetaField* k_minFilter = nullptr;
    static inline Core::qxMetaField* k_wrapS = nullptr;
    static inline Core::qxMetaField* k_wrapT = nullptr;
    static inline Core::qxMetaField* k_texId = nullptr;
    static inline Core::qxMetaField* k_mipmapMode = nullptr;
    static inline Core::qxMetaField* k_source = nullptr;
    static inline Core::qxMetaField* k_image = nullptr;
    static inline Core::qxMetaField* k_paging = nullptr;
    static inline Core::qxMetaField* k_tu = nullptr;
    static inline Core::qxMetaField* k_imageCount = nullptr;
    static inline Core::qxMetaField* k_imageMipMaps = nullptr;
    static inline Core::qxMetaField* k_vc = nullptr;
    static inline Core::qxMetaField* k_videoBuffer = nullptr;
    static inline Core::qxMetaField* k_maxAnisotropy = nullptr;

    unsigned int _bColor; // used only in the key
    int _magFilter;       // QX_GFX_TEXTURE_FILTER
    int _minFilter;       // QX_GFX_TEXTURE_FILTER
    int _wrapS;           // QX_GFX_TEXTURE_WRAP
    int _wrapT;           // QX_GFX_TEXTURE_WRAP
    int _texId;           // the context's identifier; negative: not created
    int _mipmapMode;      // QX_GFX_TEXTURE_MODE
    int _source;          // QX_GFX_TEXTURE_SOURCE: 2 video buffer, 3 and 4 render destinations
    Gfx::qxImage* _image; // counted; level 0
    bool _paging;         // used only in the key
    qxTextureUnloadAttr* _tu;
    int _imageCount; // levels including the main image
    qxImageMipMapList* _imageMipMaps;
    Gfx::qxVisualContext* _vc; // counted; the context holding the texture
    void* _videoBuffer;        // texels of the video-buffer source
    float _maxAnisotropy;

protected:
    // The name part of the key: the main image's file name, or "NO_IMAGE".
    const char* keyName() const;
};

class qxTextureCubeAttr : public qxTextureAttr
{
    QX_DECLARE_ATTRS_CLASS(qxTextureCubeAttr)
public:
    enum ApplyType
    {
        NOT_SET = 0,
        CUBE_MAP = 1,
        SPHERE_MAP = 2
    };
    enum CubeFaceID
    {
        FACE_NEG_X = 0,
        FACE_POS_X = 1,
        FACE_NEG_Y = 2,
        FACE_POS_Y = 3,
        FACE_NEG_Z = 4,
        FACE_POS_Z = 5
    };

    qxTextureCubeAttr() {}

    void userDestruct() override;
    using qxTextureAttr::apply;
    using qxTextureAttr::synchronizeDefault;
    void apply(Gfx::qxVisualContext* context) override;

    void releaseImage(ApplyType type);
    void setSpheremapImage(Gfx::qxImage* image);
    void setFace(CubeFaceID face, Gfx::qxImage* image);
    Gfx::qxImage* getFace(CubeFaceID face) const { return _cubeImage[face]; }

    static Core::qxMetaEnum* getApplyTypeMetaEnum();
    static Core::qxMetaEnum* getCubeFaceIDMetaEnum();
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_cubeImage = nullptr;
    static inline Core::qxMetaField* k_applyType = nullptr;
    static inline Core::qxMetaField* k_unused = nullptr;

    Gfx::qxImage* _cubeImage[6]; // counted; indexed by CubeFaceID
    int _applyType;              // ApplyType, decided on the first apply
    int _unused;
};

QX_DECLARE_ATTR_LIST(qxTextureList, Core::qxTObjectList, qxTextureAttr)

// The info record through which scene files share textures (and their main images) by key.
class qxTextureInfo : public Core::qxInfo
{
    QX_DECLARE_ATTRS_CLASS(qxTextureInfo)
public:
    qxTextureInfo() {}

    bool attemptResolve(Core::qxDirectory* directory, void* object) override;
    void* resolve(const char* key) override;
    // The texture already known under texture's key, or texture itself after adding it.
    virtual qxSmartPointer<qxTextureAttr> appendShared(qxSmartPointer<qxTextureAttr> texture);

    qxTextureList* getTextureList() const { return _textureList; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_textureList = nullptr;

    qxTextureList* _textureList; // made with the record
};

// The part of a path after its last slash or backslash (a pointer into path), path itself when it
// holds neither, null for null.
const char* getStrippedPath(const char* path);

} // namespace Qon::Attrs
