// An image in memory: pixels of one format, a size and the name of the file it came from.
// Textures upload it; render destinations copy into it. Rows run from the bottom up, as OpenGL
// reads and writes them.
#pragma once

#include "engine/core/qxObject.h"
#include "engine/gfx/qxGfxEnums.h"

namespace Qon::Gfx
{

class qxImage : public Core::qxNamedObject
{
    QX_DECLARE_CLASS(qxImage)
public:
    qxImage() {}

    // Copies width x height pixels of `format` from `pixels` (tightly packed rows).
    qxResult loadBuffer(const void* pixels, QX_GFX_TEXTURE_FORMAT format, int width, int height);
    // Sizes the image for width x height pixels of `format`, all zero.
    qxResult allocateImageMemory(int width, int height, QX_GFX_TEXTURE_FORMAT format);
    // Takes the name, size and format of `source`, and its pixels too when withPixels is set
    // (otherwise the image holds no pixels).
    qxResult initFrom(const qxImage* source, bool withPixels);
    void releaseImageMemory();

    // Converts the pixels in place; depth images convert only to themselves.
    bool canConvert(QX_GFX_TEXTURE_FORMAT format) const;
    qxResult convert(QX_GFX_TEXTURE_FORMAT format);

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    QX_GFX_TEXTURE_FORMAT getPixelFormat() const { return QX_GFX_TEXTURE_FORMAT(_format); }
    bool hasPixels() const;
    const unsigned char* getPixels() const;
    unsigned char* getPixels();
    unsigned long long getImageSize() const;

    // Per-pixel layout of a format.
    static int getBytesPerPixel(QX_GFX_TEXTURE_FORMAT format);
    int getRedBitCount() const;
    int getGreenBitCount() const;
    int getBlueBitCount() const;
    int getAlphaBitCount() const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_width = nullptr;
    static inline Core::qxMetaField* k_height = nullptr;
    static inline Core::qxMetaField* k_format = nullptr;
    static inline Core::qxMetaField* k_pixels = nullptr;

    int _width;
    int _height;
    int _format; // QX_GFX_TEXTURE_FORMAT
    Core::qxMemory* _pixels;
};

} // namespace Qon::Gfx
