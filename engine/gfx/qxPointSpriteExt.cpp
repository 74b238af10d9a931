/*
 * Switches OpenGL point sprites on and off around draws and keeps the point size in step with the
 * sprite settings. beginSprites sends the size and enables sprites, drawSprites passes the draw to
 * the context, and endSprites undoes the enabling. The _active flag ties them together: setters
 * reach OpenGL directly while it is set, and otherwise their values wait for the next
 * beginSprites.
 */
#include "engine/gfx/qxPointSpriteExt.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxGfxRegister.h"
#include "engine/gfx/qxVisualContext.h"

namespace Qon::Gfx
{

QX_IMPLEMENT_GFX_CLASS(qxPointSpriteExt, Core::qxObject, &qxPointSpriteExt::dazRegisterInitialize, nullptr,
                       nullptr)

void qxPointSpriteExt::dazRegisterInitialize()
{
    using namespace Core;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxPointSpriteExt, _space, qxEnumMetaField),
        QX_FIELD(qxPointSpriteExt, _size, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    auto* space = declared.as<qxEnumMetaField>(0);
    space->_getMetaEnumFunction = &getQX_GFX_SPRITE_SIZE_SPACEMetaEnum;
    space->setDefault(QX_GFX_SPRITE_SIZE_SPACE_SCREEN);
    declared.as<qxFloatMetaField>(1)->setDefault(1.0f);
    declared.complete();
}

// The extension's context is current and realised: OpenGL calls may go out.
bool qxPointSpriteExt::sendSize()
{
    if (!_context || !_context->isRealized())
        return false;
    // OpenGL calls act on the current context, so a switch is made when another one was current.
    if (qxVisualContext::findVisualContext() != _context && _context->makeCurrent() != Qon::kSuccess)
        return false;
    const GLfloat screen[3] = {1.0f, 0.0f, 0.0f};
    // World sizes fall off with the square of the eye distance in the point parameters' rule.
    const GLfloat world[3] = {0.0f, 0.0f, 1.0f};
    // OpenGL scales the size by 1 / sqrt(a + b*d + c*d*d). With c = 1 alone that is size / d: size
    // 8 at distance 4 gives 2.
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION,
                       _space == QX_GFX_SPRITE_SIZE_SPACE_WORLD ? world : screen);
    // Sizes are in points, as the context's line widths are.
    glPointSize((_size > 0.0f ? _size : 1.0f) * _context->getPixelDensity());
    return true;
}

void qxPointSpriteExt::setSpriteSizeSpace(int space)
{
    // Values other than the world code fall back to screen space.
    _space = space == QX_GFX_SPRITE_SIZE_SPACE_WORLD ? QX_GFX_SPRITE_SIZE_SPACE_WORLD
                                                     : QX_GFX_SPRITE_SIZE_SPACE_SCREEN;
    if (_active)
        sendSize();
}

void qxPointSpriteExt::setSpriteSize(float size)
{
    // Stored as given; sendSize replaces a size that is not above 0 with 1.
    _size = size;
    if (_active)
        sendSize();
}

void qxPointSpriteExt::beginSprites()
{
    // If the size cannot be sent, _active stays false and the matching endSprites does nothing.
    if (_active || !sendSize())
        return;
    glEnable(GL_POINT_SPRITE);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    _active = true;
}

void qxPointSpriteExt::drawSprites(unsigned int count, unsigned int offset)
{
    if (_context && count > 0)
        _context->draw(QX_GFX_DRAW_POINTS, count, offset);
}

void qxPointSpriteExt::endSprites(qxVisualContext*)
{
    if (!_active)
        return;
    // Cleared before the context checks, so the pair is closed even when the context can no longer
    // be reached.
    _active = false;
    if (!_context || !_context->isRealized())
        return;
    if (qxVisualContext::findVisualContext() != _context && _context->makeCurrent() != Qon::kSuccess)
        return;
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_FALSE);
    glDisable(GL_POINT_SPRITE);
    glPointSize(1.0f);
}

} // namespace Qon::Gfx
