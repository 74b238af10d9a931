/*
 * Holds bitmap pixels in one byte buffer whose layout is described by fields set in create, and
 * converts them between files, cairo and other layouts. Decoding goes from bytes through the codec
 * library into a new representation; encoding goes the other way through encode, which hands over
 * plain layouts as they are and has the rest redrawn as 8-bit RGBA. Layout knowledge sits in
 * sampleAt, with colorAt above it turning a pixel of any accepted layout into four bytes; drawing
 * and redrawing are built on that pair. Copying, compositing and premultiplying skip it for speed
 * and work on interleaved 8-bit, four-sample pixels only, doing nothing for other layouts.
 */
#include "platform/images/bitmapimagerep.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "paintlib/planybmp.h"
#include "paintlib/planydec.h"
#include "paintlib/plexcept.h"
#include "paintlib/pljpegenc.h"
#include "paintlib/plmemsink.h"
#include "paintlib/plpngenc.h"
#include "paintlib/pltiffenc.h"
#include "platform/images/image.h"

namespace platform
{

namespace
{

// True when samples are interleaved whole bytes with no padding inside a pixel: three 8-bit
// samples in 32 bits fail the test. Padding at the end of a row is allowed, so callers must step
// by bytesPerRow.
bool meshed8(const BitmapImageRep& rep)
{
    return !rep.isPlanar() && rep.bitsPerSample() == 8 && rep.bitsPerPixel() == 8 * rep.samplesPerPixel();
}

// The codec library's bitmap of the same pixels: one grey sample, RGB or RGBA at 8 bits are taken as
// they are, anything else is redrawn as RGBA first.
void fillCodecBitmap(const BitmapImageRep& rep, PLAnyBmp& bmp)
{
    if (meshed8(rep) && rep.samplesPerPixel() == 1)
    {
        bmp.Create(rep.pixelsWide(), rep.pixelsHigh(), PLPixelFormat::I8, rep.bitmapData(),
                   rep.bytesPerRow());
        // The 8-bit samples are palette indexes to the codec bitmap, so the palette has to map
        // each index to the grey of the same value.
        bmp.SetGreyPalette();
    }
    else if (meshed8(rep) && rep.samplesPerPixel() == 3 && !rep.hasAlpha())
    {
        bmp.Create(rep.pixelsWide(), rep.pixelsHigh(), PLPixelFormat::R8G8B8, rep.bitmapData(),
                   rep.bytesPerRow());
    }
    else if (meshed8(rep) && rep.samplesPerPixel() == 4 && rep.hasAlpha() &&
             rep.colorSpaceName() != BitmapImageRep::ColorSpace::CalibratedWhite)
    {
        bmp.Create(rep.pixelsWide(), rep.pixelsHigh(), PLPixelFormat::A8R8G8B8, rep.bitmapData(),
                   rep.bytesPerRow());
    }
    else
    {
        // Reached by, for example, planar data, 16-bit samples, grey with alpha and pixels with
        // padding bits. The redrawn copy holds r, g, b, a bytes, the same arrangement the branch
        // above passes on directly.
        const std::unique_ptr<BitmapImageRep> rgba = rep.redrawnAsRGBA();
        bmp.Create(rgba->pixelsWide(), rgba->pixelsHigh(), PLPixelFormat::A8R8G8B8, rgba->bitmapData(),
                   rgba->bytesPerRow());
    }
}

// Codec and allocation exceptions pass through here; the public callers decide whether they become
// an empty result or an ImageException.
std::vector<uint8_t> encode(const BitmapImageRep& rep, PLPicEncoder& encoder)
{
    PLAnyBmp bmp;
    fillCodecBitmap(rep, bmp);
    PLMemSink sink;
    // The size is four bytes per pixel plus 1024, so 100 x 50 gives 21024. The cast comes first so
    // that the product is computed in size_t rather than int.
    sink.Open("representation", static_cast<size_t>(rep.pixelsWide()) * rep.pixelsHigh() * 4 + 1024);
    encoder.SaveBmp(&bmp, &sink);
    // The bytes are copied out because the sink is local and ends with this function.
    return std::vector<uint8_t>(sink.GetBytes(), sink.GetBytes() + sink.GetDataSize());
}

} // namespace

// Checks a layout and allocates its pixels; null for a combination the other methods could not
// address. Zero for bitsPerPixel or bytesPerRow means the tightest packing.
std::unique_ptr<BitmapImageRep> BitmapImageRep::create(int pixelsWide, int pixelsHigh, int bitsPerSample,
                                                       int samplesPerPixel, bool hasAlpha, bool isPlanar,
                                                       ColorSpace colorSpace, int bitmapFormat,
                                                       int bytesPerRow, int bitsPerPixel, Contents contents)
{
    if (pixelsWide < 1 || pixelsHigh < 1 || pixelsWide > PLBmpBase::MaxSide ||
        pixelsHigh > PLBmpBase::MaxSide ||
        static_cast<long long>(pixelsWide) * pixelsHigh > PLBmpBase::MaxPixels)
        return nullptr;
    if (bitsPerSample != 1 && bitsPerSample != 2 && bitsPerSample != 4 && bitsPerSample != 8 &&
        bitsPerSample != 16)
        return nullptr;
    if (samplesPerPixel < 1 || samplesPerPixel > 5 || (hasAlpha && samplesPerPixel < 2))
        return nullptr;
    // A planar pixel has one sample in each plane, so its width in bits is that of a single
    // sample. Three meshed 8-bit samples need 24 bits, three planar ones 8.
    const int pixelBits = isPlanar ? bitsPerSample : bitsPerSample * samplesPerPixel;
    if (bitsPerPixel == 0)
        bitsPerPixel = pixelBits;
    // Wider pixels are accepted as padding, such as 32 bits for three 8-bit samples. The
    // multiple-of-a-sample rule keeps samples aligned: one of 1, 2 or 4 bits never straddles a
    // byte and one of 16 bits starts on a byte, which sampleAt depends on.
    if (bitsPerPixel < pixelBits || bitsPerPixel > 128 || bitsPerPixel % bitsPerSample != 0 ||
        (isPlanar && bitsPerPixel != pixelBits))
        return nullptr;
    const long long rowBits = static_cast<long long>(pixelsWide) * bitsPerPixel;
    // Rounds up to whole bytes: ten 1-bit pixels take (10 + 7) / 8 = 2 bytes.
    const long long minRow = (rowBits + 7) / 8;
    if (bytesPerRow == 0)
        bytesPerRow = static_cast<int>(minRow);
    if (bytesPerRow < minRow)
        return nullptr;
    // Planes lie one after another in the same buffer, each bytesPerRow * pixelsHigh bytes long.
    // The size is computed in 64 bits and limited before anything is allocated.
    const long long planes = isPlanar ? samplesPerPixel : 1;
    const long long size = static_cast<long long>(bytesPerRow) * pixelsHigh * planes;
    if (size > PLBmpBase::MaxPixels * 16)
        return nullptr;

    std::unique_ptr<BitmapImageRep> rep(new BitmapImageRep);
    rep->m_width = pixelsWide;
    rep->m_height = pixelsHigh;
    rep->m_bitsPerSample = bitsPerSample;
    rep->m_samplesPerPixel = samplesPerPixel;
    rep->m_bitsPerPixel = bitsPerPixel;
    rep->m_bytesPerRow = bytesPerRow;
    rep->m_hasAlpha = hasAlpha;
    rep->m_planar = isPlanar;
    rep->m_colorSpace = colorSpace;
    rep->m_bitmapFormat = bitmapFormat;
    if (contents == Contents::Zeroed)
        rep->m_data.assign(static_cast<size_t>(size), 0);
    else
        rep->m_data.resize(static_cast<size_t>(size));
    return rep;
}

// Decodes a picture file held in memory. Null for no bytes, undecodable data, dimensions create
// refuses, or lack of memory; codec errors do not leave as exceptions.
std::unique_ptr<BitmapImageRep> BitmapImageRep::fromData(const uint8_t* bytes, size_t length)
{
    // The decoder takes the length as an int, so larger inputs are turned away before the cast.
    if (!bytes || length == 0 || length > static_cast<size_t>(INT32_MAX))
        return nullptr;
    try
    {
        PLAnyPicDecoder decoder;
        PLAnyBmp bmp;
        decoder.MakeBmpFromMemory(bytes, static_cast<int>(length), &bmp);
        decoder.Close();
        const int w = bmp.GetWidth(), h = bmp.GetHeight();
        if (bmp.GetBitsPerPixel() == 8 && bmp.IsGreyscale())
        {
            auto rep = create(w, h, 8, 1, false, false, ColorSpace::CalibratedWhite, 0, 0, 0);
            if (!rep)
                return nullptr;
            // Rows are copied one by one, w bytes each, since the two bitmaps need not have the
            // same row length.
            for (int y = 0; y < h; ++y)
                std::memcpy(rep->bitmapData() + static_cast<size_t>(y) * rep->m_bytesPerRow, bmp.GetLine(y),
                            w);
            return rep;
        }
        bool alpha = bmp.HasAlpha();
        // For a palette picture the alpha is in the palette entries. One entry that is not opaque
        // gives the result four samples, even if no pixel uses that entry.
        if (bmp.GetBitsPerPixel() == 8)
            alpha = std::any_of(bmp.GetPalette(), bmp.GetPalette() + 256,
                                [](const PLPixel32& p) { return p.a != 255; });
        const int samples = alpha ? 4 : 3;
        auto rep = create(w, h, 8, samples, alpha, false, ColorSpace::CalibratedRGB, 0, 0, 0);
        if (!rep)
            return nullptr;
        std::vector<PLPixel32> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y)
        {
            // Each row is read as PLPixel32 whatever the source depth, so one loop serves palette
            // and true-colour pictures.
            bmp.ReadRow(y, row.data());
            unsigned char* out = rep->bitmapData() + static_cast<size_t>(y) * rep->m_bytesPerRow;
            for (int x = 0; x < w; ++x, out += samples)
            {
                out[0] = row[x].r;
                out[1] = row[x].g;
                out[2] = row[x].b;
                if (alpha)
                    out[3] = row[x].a;
            }
        }
        return rep;
    }
    catch (const PLTextException&)
    {
        return nullptr;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// Reads the file at the image's path again and re-encodes its decoded pixels. Empty when the file
// cannot be opened, decoded or encoded.
std::vector<uint8_t> BitmapImageRep::TIFFRepresentationOfImage(const Image& image)
{
    std::ifstream in(image.path(), std::ios::binary);
    if (!in)
        return {};
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::unique_ptr<BitmapImageRep> rep = fromData(bytes);
    return rep ? rep->TIFFRepresentation() : std::vector<uint8_t>();
}

// Raw value of one sample, not scaled to 8 bits. The coordinates and sample index are not checked,
// so callers must keep them inside the bitmap.
unsigned BitmapImageRep::sampleAt(int x, int y, int sample) const
{
    const unsigned char* row = m_data.data() + static_cast<size_t>(y) * m_bytesPerRow;
    long long bit;
    if (m_planar)
    {
        // Skips the whole planes of the samples before this one; inside a plane, pixels are
        // m_bitsPerSample apart.
        row += static_cast<size_t>(sample) * m_bytesPerRow * m_height;
        bit = static_cast<long long>(x) * m_bitsPerSample;
    }
    else
    {
        bit = static_cast<long long>(x) * m_bitsPerPixel + static_cast<long long>(sample) * m_bitsPerSample;
    }
    const unsigned char* p = row + bit / 8;
    switch (m_bitsPerSample)
    {
    case 16:
        // 16-bit samples are stored high byte first, whatever the machine's byte order.
        return (static_cast<unsigned>(p[0]) << 8) | p[1];
    case 8:
        return p[0];
    default: // 1, 2 and 4 bits, most significant first
        // For 1-bit pixels at x = 10, bit is 10: byte 1, offset 2, so the byte is shifted right by
        // 8 - 1 - 2 = 5 and masked with 1.
        return (p[0] >> (8 - m_bitsPerSample - bit % 8)) & ((1u << m_bitsPerSample) - 1);
    }
}

void BitmapImageRep::colorAt(int x, int y, uint8_t rgba[4]) const
{
    const unsigned maxValue = (1u << m_bitsPerSample) - 1;
    // Scales to 0..255 with rounding, so full scale maps to 255 exactly. A 4-bit 9 gives (9 * 255
    // + 7) / 15 = 153; a 16-bit 65535 still fits the unsigned product.
    auto value8 = [&](int sample)
    { return static_cast<uint8_t>((sampleAt(x, y, sample) * 255 + maxValue / 2) / maxValue); };
    const int colours = m_samplesPerPixel - (m_hasAlpha ? 1 : 0);
    // With fewer than three colour samples there is no RGB to read, so the first one serves as
    // grey whatever the colour space says.
    if (m_colorSpace == ColorSpace::CalibratedWhite || colours < 3)
    {
        rgba[0] = rgba[1] = rgba[2] = value8(0);
    }
    else
    {
        rgba[0] = value8(0);
        rgba[1] = value8(1);
        rgba[2] = value8(2);
    }
    // Alpha is taken from the last sample; without one the pixel is opaque.
    rgba[3] = m_hasAlpha ? value8(m_samplesPerPixel - 1) : 255;
}

// Copies the pixels into a temporary cairo surface and fills the rectangle with it, scaled to fit.
// The caller's transformation and source are restored afterwards.
void BitmapImageRep::drawInRect(cairo_t* cairo, double x, double y, double width, double height) const
{
    // Written as !(width > 0.0) so that NaN is refused along with zero and negative sizes.
    if (cairo == nullptr || !(width > 0.0) || !(height > 0.0) || m_width < 1 || m_height < 1)
        return;
    const cairo_format_t format = m_hasAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    cairo_surface_t* image = cairo_image_surface_create(format, m_width, m_height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(image);
        return;
    }
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // cairo's alpha is premultiplied; ours may not be.
    const bool premultiply = m_hasAlpha && (m_bitmapFormat & kAlphaNonpremultiplied) != 0;
    for (int row = 0; row < m_height; ++row)
    {
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(row) * stride);
        for (int column = 0; column < m_width; ++column)
        {
            uint8_t c[4];
            colorAt(column, row, c);
            // Truncating division keeps each colour at or below its alpha, as premultiplied pixels
            // require: 200 at alpha 128 becomes 100.
            if (premultiply)
                for (int i = 0; i < 3; ++i)
                    c[i] = static_cast<uint8_t>(c[i] * c[3] / 255);
            out[column] = (uint32_t(c[3]) << 24) | (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
        }
    }
    // cairo must be told that the pixels were written directly, behind its back.
    cairo_surface_mark_dirty(image);
    cairo_save(cairo);
    // Turns the picture over so that its first row lies at y + height. With y = 20 and height =
    // 40, the top edge of row 0 maps to 60 and the bottom edge of the last row to 20.
    cairo_translate(cairo, x, y + height);
    cairo_scale(cairo, width / m_width, -height / m_height);
    cairo_set_source_surface(cairo, image, 0.0, 0.0);
    cairo_rectangle(cairo, 0.0, 0.0, m_width, m_height);
    cairo_fill(cairo);
    cairo_restore(cairo);
    cairo_surface_destroy(image);
}

// For a representation made by create the canvas cannot exceed the size limits: the dimensions
// have passed them already, and four bytes per pixel is under the sixteen allowed.
std::unique_ptr<BitmapImageRep> BitmapImageRep::redrawnAsRGBA() const
{
    auto canvas =
        create(m_width, m_height, 8, 4, true, false, ColorSpace::CalibratedRGB, kAlphaNonpremultiplied, 0, 0);
    for (int y = 0; y < m_height; ++y)
    {
        unsigned char* out = canvas->bitmapData() + static_cast<size_t>(y) * canvas->m_bytesPerRow;
        for (int x = 0; x < m_width; ++x, out += 4)
            colorAt(x, y, out);
    }
    return canvas;
}

// Overwrites pixels, alpha included, with no blending. Parts of other that fall outside are
// clipped: with x = -2 its first two columns are skipped.
void BitmapImageRep::copyFrom(const BitmapImageRep& other, int x, int y)
{
    if (!meshed8(*this) || !meshed8(other) || m_samplesPerPixel != 4 || other.m_samplesPerPixel != 4)
        return;
    for (int row = 0; row < other.m_height; ++row)
    {
        const int ty = y + row;
        if (ty < 0 || ty >= m_height)
            continue;
        for (int col = 0; col < other.m_width; ++col)
        {
            const int tx = x + col;
            if (tx < 0 || tx >= m_width)
                continue;
            std::memcpy(m_data.data() + static_cast<size_t>(ty) * m_bytesPerRow + static_cast<size_t>(tx) * 4,
                        other.m_data.data() + static_cast<size_t>(row) * other.m_bytesPerRow +
                            static_cast<size_t>(col) * 4,
                        4);
        }
    }
}

// Blends other over this bitmap, treating the colours of both as not premultiplied. Clipping is
// the same as in copyFrom.
void BitmapImageRep::compositeFrom(const BitmapImageRep& other, int x, int y)
{
    if (!meshed8(*this) || !meshed8(other) || m_samplesPerPixel != 4 || other.m_samplesPerPixel != 4)
        return;
    for (int row = 0; row < other.m_height; ++row)
    {
        const int ty = y + row;
        if (ty < 0 || ty >= m_height)
            continue;
        for (int col = 0; col < other.m_width; ++col)
        {
            const int tx = x + col;
            if (tx < 0 || tx >= m_width)
                continue;
            const unsigned char* s = other.m_data.data() + static_cast<size_t>(row) * other.m_bytesPerRow +
                                     static_cast<size_t>(col) * 4;
            unsigned char* d =
                m_data.data() + static_cast<size_t>(ty) * m_bytesPerRow + static_cast<size_t>(tx) * 4;
            const int sa = s[3], da = d[3];
            // The result's alpha, times 255.
            const int alpha = sa * 255 + da * (255 - sa);
            // Zero only when both pixels are fully transparent; the division below would have no
            // divisor then.
            if (alpha == 0)
            {
                std::memset(d, 0, 4);
                continue;
            }
            // Each colour is weighted by its share of the resulting alpha and rounded. Source 200
            // at alpha 128 over an opaque 100: alpha is 65025, and (200 * 32640 + 100 * 32385 +
            // 32512) / 65025 gives 150.
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<unsigned char>((s[c] * sa * 255 + d[c] * da * (255 - sa) + alpha / 2) /
                                                  alpha);
            d[3] = static_cast<unsigned char>((alpha + 127) / 255);
        }
    }
}

// Scales the colours by alpha in place. A second call would scale them again: 200 at alpha 128
// becomes 100, then 50.
void BitmapImageRep::premultiplyAlpha()
{
    if (!meshed8(*this) || m_samplesPerPixel != 4 || !m_hasAlpha)
        return;
    for (int row = 0; row < m_height; ++row)
    {
        unsigned char* p = m_data.data() + static_cast<size_t>(row) * m_bytesPerRow;
        for (int col = 0; col < m_width; ++col, p += 4)
        {
            const unsigned a = p[3];
            // Opaque pixels would come out unchanged, so they are skipped.
            if (a == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>(p[c] * a / 255);
        }
    }
}

// Reports a codec failure or lack of memory as an empty vector, where representationUsingType
// throws for the same errors.
std::vector<uint8_t> BitmapImageRep::TIFFRepresentation() const
{
    try
    {
        PLTIFFEncoder encoder;
        return encode(*this, encoder);
    }
    catch (const PLTextException&)
    {
        return {};
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

// Encodes as JPEG, PNG or TIFF; another type throws. Codec errors and failed allocations are
// turned into ImageException, so callers need not know the codec library's exception type.
std::vector<uint8_t> BitmapImageRep::representationUsingType(FileType type,
                                                             const Properties& properties) const
{
    try
    {
        switch (type)
        {
        case FileType::JPEG:
        {
            PLJPEGEncoder encoder;
            // NaN must be replaced before the clamp, which would let it through to lround;
            // infinities also become 1.0. The factor then maps to a quality of 0 to 100, 0.8
            // giving 80.
            const float factor =
                std::isfinite(properties.compressionFactor) ? properties.compressionFactor : 1.0f;
            encoder.SetQuality(static_cast<int>(std::lround(std::clamp(factor, 0.0f, 1.0f) * 100.0f)));
            return encode(*this, encoder);
        }
        case FileType::PNG:
        {
            PLPNGEncoder encoder;
            // Level 1 trades file size for speed; otherwise the encoder's own level stays.
            if (properties.fastest)
                encoder.SetCompressionLevel(1);
            return encode(*this, encoder);
        }
        case FileType::TIFF:
        {
            PLTIFFEncoder encoder;
            return encode(*this, encoder);
        }
        default:
            throw ImageException("NSImageRepRegistrationException",
                                 "this representation type is not written here");
        }
    }
    catch (const PLTextException& e)
    {
        throw ImageException("NSImageCacheException", e.what());
    }
    catch (const std::bad_alloc&)
    {
        throw ImageException("NSMallocException", "out of memory");
    }
}

} // namespace platform
