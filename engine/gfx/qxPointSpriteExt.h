// Point sprites: points drawn as screen-aligned squares that take the whole of the bound textures.
// A visual context offers the extension by name ("qxPointSpriteExt"); it draws through that
// context.
#pragma once

#include "engine/core/qxObject.h"
#include "engine/gfx/qxGfxEnums.h"

namespace Qon::Gfx
{

class qxVisualContext;

class qxPointSpriteExt : public Core::qxObject
{
    QX_DECLARE_CLASS(qxPointSpriteExt)
public:
    typedef Gfx::QX_GFX_SPRITE_TYPE QX_GFX_SPRITE_TYPE;
    typedef Gfx::QX_GFX_SPRITE_SIZE_SPACE QX_GFX_SPRITE_SIZE_SPACE;

    qxPointSpriteExt() {}

    // The context the sprites are drawn in; not counted (the context owns the extension).
    void setVisualContext(qxVisualContext* context) { _context = context; }
    // Screen sizes are in pixels; world sizes shrink with the distance from the eye.
    virtual void setSpriteSizeSpace(int space);
    virtual void setSpriteSize(float size);
    virtual void beginSprites();
    // `count` sprites at the positions of the bound vertex array from vertex `offset`.
    virtual void drawSprites(unsigned int count, unsigned int offset);
    virtual void endSprites(qxVisualContext* context);

    int getSpriteSizeSpace() const { return _space; }
    float getSpriteSize() const { return _size; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_space = nullptr;
    static inline Core::qxMetaField* k_size = nullptr;

    int _space;  // QX_GFX_SPRITE_SIZE_SPACE
    float _size; // pixels, or world units at distance 1

private:
    bool sendSize();
    qxVisualContext* _context = nullptr;
    bool _active = false;
};

} // namespace Qon::Gfx
