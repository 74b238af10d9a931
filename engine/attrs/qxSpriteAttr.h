// Point sprites: qxSpriteAttr draws sprites at the positions of a vertex array through the
// context's point-sprite extension; qxPointSpriteSizeAttr sets their size through it. Each class
// keeps the extension in a class-wide pointer, fetched by synchronizeDefault.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/gfx/qxPointSpriteExt.h"

namespace Qon::Gfx
{
class qxVertexArray;
}

namespace Qon::Attrs
{

class qxSpriteAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxSpriteAttr)
public:
    qxSpriteAttr() {}
    void userDestruct() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    void reset() override;

    void configurePointSprite(Gfx::qxPointSpriteExt::QX_GFX_SPRITE_TYPE type, unsigned int numPrims,
                              unsigned int offset);

    // The context's point-sprite extension, not counted; null until looked up.
    static Gfx::qxPointSpriteExt* _extension;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_spriteType = nullptr;
    static inline Core::qxMetaField* k_numPrims = nullptr;
    static inline Core::qxMetaField* k_offset = nullptr;
    static inline Core::qxMetaField* k_vertexArray = nullptr;
    static inline Core::qxMetaField* k_spriteSpace = nullptr;

    int _spriteType; // QX_GFX_SPRITE_TYPE; stored only
    unsigned int _numPrims;
    unsigned int _offset;
    Gfx::qxVertexArray* _vertexArray; // counted
    int _spriteSpace;                 // QX_GFX_SPRITE_SIZE_SPACE
};

class qxPointSpriteSizeAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxPointSpriteSizeAttr)
public:
    qxPointSpriteSizeAttr() {}
    void userDestruct() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    void set(float size) { _size = size; }

    static Gfx::qxPointSpriteExt* _extension;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_size = nullptr;

    float _size;
};

} // namespace Qon::Attrs
