/*
 * Keeps an image's pixels in a byte block that is registered as a field of the class, and resizes
 * and finds that block through the field's descriptor. allocateImageMemory is the gate for new
 * pixels: it checks size and format, replaces the block and only then records width, height and
 * format. loadBuffer builds on it, initFrom goes through loadBuffer when pixels are wanted, and
 * convert fills a temporary image, passing each pixel through an 8-bit RGBA record, then swaps
 * blocks. An image may have a size and format but no block, and the queries allow for that.
 */
#include "engine/gfx/qxImage.h"

#include <cstring>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxGfxMemory.h"
#include "engine/gfx/qxGfxRegister.h"

namespace Qon::Gfx
{

QX_IMPLEMENT_GFX_CLASS(qxImage, Core::qxNamedObject, &qxImage::dazRegisterInitialize, nullptr, nullptr)

void qxImage::dazRegisterInitialize()
{
    using namespace Core;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxImage, _width, qxIntMetaField),
        QX_FIELD(qxImage, _height, qxIntMetaField),
        QX_FIELD(qxImage, _format, qxEnumMetaField),
        QX_FIELD(qxImage, _pixels, qxMemoryRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The numbers passed here are positions in the table above, 2 for _format and 3 for _pixels,
    // so a field added or moved there means renumbering these calls.
    declared.as<qxEnumMetaField>(2)->setDefault(QX_GFX_TEXTURE_FORMAT_R8G8B8A8);
    declared.as<qxEnumMetaField>(2)->_getMetaEnumFunction = &getQX_GFX_TEXTURE_FORMATMetaEnum;
    qxGfxDeclareByteBlock(declared.field(3));
    declared.complete();
}

namespace
{

// Largest side of an image: keeps every size computation far inside 64 bits and the block limit.
constexpr int kMaxImageSide = 16384;

// The common form between unpack and pack, 8 bits a channel, so that N formats need N readers and
// N writers instead of a routine for each pair.
struct Rgba
{
    unsigned char r, g, b, a;
};

// Channels a format lacks get neutral values: alpha 255, and white for a pixel of alpha alone.
// Depth does not come this way, as convert refuses depth to colour and returns early for equal
// formats.
Rgba unpack(const unsigned char* p, QX_GFX_TEXTURE_FORMAT format)
{
    switch (format)
    {
    case QX_GFX_TEXTURE_FORMAT_L8:
        return {p[0], p[0], p[0], 255};
    case QX_GFX_TEXTURE_FORMAT_A8:
        return {255, 255, 255, p[0]};
    case QX_GFX_TEXTURE_FORMAT_L8A8:
        return {p[0], p[0], p[0], p[1]};
    case QX_GFX_TEXTURE_FORMAT_R5G6B5:
    {
        // The low byte comes first whatever the machine's byte order. Scaling takes the full value
        // to 255: a red of 31 gives 255, and 16 gives 16 * 255 / 31 = 131.
        unsigned v = p[0] | p[1] << 8;
        return {(unsigned char)(((v >> 11) & 31) * 255 / 31), (unsigned char)(((v >> 5) & 63) * 255 / 63),
                (unsigned char)((v & 31) * 255 / 31), 255};
    }
    case QX_GFX_TEXTURE_FORMAT_R4G4B4A4:
    {
        // Times 17 repeats the four bits in both halves of the byte: 0xA becomes 0xAA and 15
        // becomes 255.
        unsigned v = p[0] | p[1] << 8;
        return {(unsigned char)(((v >> 12) & 15) * 17), (unsigned char)(((v >> 8) & 15) * 17),
                (unsigned char)(((v >> 4) & 15) * 17), (unsigned char)((v & 15) * 17)};
    }
    case QX_GFX_TEXTURE_FORMAT_R8G8B8:
        return {p[0], p[1], p[2], 255};
    case QX_GFX_TEXTURE_FORMAT_B8G8R8A8:
        return {p[2], p[1], p[0], p[3]};
    default:
        return {p[0], p[1], p[2], p[3]};
    }
}

void pack(const Rgba& c, unsigned char* p, QX_GFX_TEXTURE_FORMAT format)
{
    switch (format)
    {
    case QX_GFX_TEXTURE_FORMAT_L8:
        // The weights add up to 256, so the shift by 8 divides exactly and white stays 255; a pure
        // green of 255 gives 149.
        p[0] = (unsigned char)((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
        break;
    case QX_GFX_TEXTURE_FORMAT_A8:
        p[0] = c.a;
        break;
    case QX_GFX_TEXTURE_FORMAT_L8A8:
        p[0] = (unsigned char)((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
        p[1] = c.a;
        break;
    case QX_GFX_TEXTURE_FORMAT_R5G6B5:
    {
        // Low bits are cut, not rounded. A pixel that unpack widened comes back unchanged: 16
        // became 131, and 131 >> 3 is 16.
        unsigned v = (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3);
        p[0] = (unsigned char)v, p[1] = (unsigned char)(v >> 8);
        break;
    }
    case QX_GFX_TEXTURE_FORMAT_R4G4B4A4:
    {
        unsigned v = (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4);
        p[0] = (unsigned char)v, p[1] = (unsigned char)(v >> 8);
        break;
    }
    case QX_GFX_TEXTURE_FORMAT_R8G8B8:
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
        break;
    case QX_GFX_TEXTURE_FORMAT_B8G8R8A8:
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
        break;
    default:
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        break;
    }
}

bool validFormat(int format)
{
    // Depends on L8 being the first and DEPTH32F the last value of the enumeration.
    return format >= QX_GFX_TEXTURE_FORMAT_L8 && format <= QX_GFX_TEXTURE_FORMAT_DEPTH32F;
}

unsigned long long bytesFor(int width, int height, int format)
{
    // Widened before multiplying; the largest image, 16384 x 16384 pixels of 4 bytes, takes
    // 1,073,741,824 bytes.
    return (unsigned long long)width * (unsigned long long)height *
           (unsigned long long)qxImage::getBytesPerPixel(QX_GFX_TEXTURE_FORMAT(format));
}

} // namespace

int qxImage::getBytesPerPixel(QX_GFX_TEXTURE_FORMAT format)
{
    switch (format)
    {
    case QX_GFX_TEXTURE_FORMAT_L8:
    case QX_GFX_TEXTURE_FORMAT_A8:
        return 1;
    case QX_GFX_TEXTURE_FORMAT_L8A8:
    case QX_GFX_TEXTURE_FORMAT_R5G6B5:
    case QX_GFX_TEXTURE_FORMAT_R4G4B4A4:
        return 2;
    case QX_GFX_TEXTURE_FORMAT_R8G8B8:
        return 3;
    case QX_GFX_TEXTURE_FORMAT_B8G8R8A8:
    case QX_GFX_TEXTURE_FORMAT_R8G8B8A8:
    case QX_GFX_TEXTURE_FORMAT_DEPTH32F:
        return 4;
    }
    return 0;
}

qxResult qxImage::allocateImageMemory(int width, int height, QX_GFX_TEXTURE_FORMAT format)
{
    // Nothing is touched before this test, so a refused size or format leaves the image as it was.
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide || !validFormat(format))
        return Qon::kFailure;
    // The fresh block is zeroed in full: nothing of the old pixels is kept.
    if (!qxGfxResizeBlock(this, k_pixels, 0, 0) ||
        !qxGfxResizeBlock(this, k_pixels, 0, bytesFor(width, height, format)))
        return Qon::kFailure;
    _width = width;
    _height = height;
    _format = format;
    return Qon::kSuccess;
}

qxResult qxImage::loadBuffer(const void* pixels, QX_GFX_TEXTURE_FORMAT format, int width, int height)
{
    // `pixels` must not point into this image's own block, which is given up before the copy is
    // made.
    if (!pixels || allocateImageMemory(width, height, format) != Qon::kSuccess)
        return Qon::kFailure;
    std::memcpy(getPixels(), pixels, (size_t)getImageSize());
    return Qon::kSuccess;
}

qxResult qxImage::initFrom(const qxImage* source, bool withPixels)
{
    // An image cannot be its own source: its block would be released before it was read.
    if (!source || source == this)
        return Qon::kFailure;
    setName(source->getName());
    if (withPixels && source->hasPixels())
        return loadBuffer(source->getPixels(), source->getPixelFormat(), source->_width, source->_height);
    // Size and format stay described without pixels, and getImageSize answers 0 for such an image.
    releaseImageMemory();
    _width = source->_width;
    _height = source->_height;
    _format = source->_format;
    return Qon::kSuccess;
}

void qxImage::releaseImageMemory()
{
    qxGfxResizeBlock(this, k_pixels, 0, 0);
}

bool qxImage::hasPixels() const
{
    return qxGfxBlock(this, k_pixels) != nullptr;
}

const unsigned char* qxImage::getPixels() const
{
    return qxGfxBlock(this, k_pixels);
}

unsigned char* qxImage::getPixels()
{
    return qxGfxBlock(this, k_pixels);
}

unsigned long long qxImage::getImageSize() const
{
    return hasPixels() ? bytesFor(_width, _height, _format) : 0;
}

bool qxImage::canConvert(QX_GFX_TEXTURE_FORMAT format) const
{
    if (!validFormat(format) || !validFormat(_format))
        return false;
    bool depthFrom = _format == QX_GFX_TEXTURE_FORMAT_DEPTH32F;
    bool depthTo = format == QX_GFX_TEXTURE_FORMAT_DEPTH32F;
    return depthFrom == depthTo;
}

qxResult qxImage::convert(QX_GFX_TEXTURE_FORMAT format)
{
    if (!canConvert(format))
        return Qon::kFailure;
    if (format == _format)
        return Qon::kSuccess;
    // With no pixels there is nothing to rewrite, so only the format changes.
    if (!hasPixels())
    {
        _format = format;
        return Qon::kSuccess;
    }
    // The result is built in a second image, so a failed allocation leaves this one with its old
    // pixels and format.
    qxImage* converted = qxImage::_instantiateFromPool(getMemoryPool());
    if (!converted)
        return Qon::kFailure;
    qxResult result = converted->allocateImageMemory(_width, _height, format);
    if (result == Qon::kSuccess)
    {
        const QX_GFX_TEXTURE_FORMAT from = getPixelFormat();
        const int inStep = getBytesPerPixel(from), outStep = getBytesPerPixel(format);
        const unsigned char* in = getPixels();
        unsigned char* out = converted->getPixels();
        const unsigned long long count = (unsigned long long)_width * (unsigned long long)_height;
        for (unsigned long long i = 0; i < count; ++i)
            pack(unpack(in + i * inStep, from), out + i * outStep, format);
        // Swap the blocks: this image takes the converted pixels, the temporary one the old.
        Core::qxMemory* mine = _pixels;
        _pixels = converted->_pixels;
        converted->_pixels = mine;
        _format = format;
    }
    // After a swap the temporary image holds the old pixels; after a failure it holds nothing this
    // image needs.
    converted->release();
    return result;
}

namespace
{
// Bits of red, green, blue and alpha per format, in QX_GFX_TEXTURE_FORMAT order.
constexpr int kChannelBits[][4] = {{8, 8, 8, 0}, {0, 0, 0, 8}, {8, 8, 8, 8}, {5, 6, 5, 0}, {4, 4, 4, 4},
                                   {8, 8, 8, 0}, {8, 8, 8, 8}, {8, 8, 8, 8}, {0, 0, 0, 0}};
int channelBits(int format, int channel)
{
    // The format field may come from a file, so a value outside the table answers 0 bits and is
    // not used as an index.
    return validFormat(format) ? kChannelBits[format][channel] : 0;
}
} // namespace

int qxImage::getRedBitCount() const
{
    return channelBits(_format, 0);
}
int qxImage::getGreenBitCount() const
{
    return channelBits(_format, 1);
}
int qxImage::getBlueBitCount() const
{
    return channelBits(_format, 2);
}
int qxImage::getAlphaBitCount() const
{
    return channelBits(_format, 3);
}

} // namespace Qon::Gfx
