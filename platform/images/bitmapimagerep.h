// Bitmap image representations: pixels in memory as the user interface shows them, made from sample
// parameters or decoded from encoded image bytes, and encoded again as TIFF, JPEG or PNG data.
//
// Rows lie bytesPerRow apart, top row first. Meshed bitmaps hold the samples of a pixel side by side;
// planar ones hold one plane per sample, each of bytesPerRow * pixelsHigh bytes. The image codec
// library reads and writes the encoded forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform
{

class Image;

// An encoding refused by the platform: the name and reason a caller may log.
class ImageException : public std::runtime_error
{
public:
    ImageException(std::string name, const std::string& reason)
        : std::runtime_error(reason), m_name(std::move(name))
    {
    }
    const std::string& name() const { return m_name; }
    std::string reason() const { return what(); }

private:
    std::string m_name;
};

class BitmapImageRep
{
public:
    enum class ColorSpace
    {
        CalibratedWhite,
        CalibratedRGB,
        DeviceRGB
    };
    enum class FileType
    {
        TIFF,
        BMP,
        GIF,
        JPEG,
        PNG
    };
    // The bitmap-format flag of non-premultiplied alpha, the only one honoured here.
    static constexpr int kAlphaNonpremultiplied = 2;

    // Properties of an encoding request.
    struct Properties
    {
        float compressionFactor = 1.0f; // JPEG: 0 smallest .. 1 best
        bool interlaced = false;        // PNG
        bool fastest = false; // PNG: zlib's fastest level, about twice the bytes in a fifth of the time
    };

    // What a new bitmap's buffer holds: zeros, or bytes left as they are for a writer that fills every
    // one of them before anything reads the bitmap (a picture read back from OpenGL), which would
    // otherwise touch each page twice.
    enum class Contents
    {
        Zeroed,
        WrittenInFull
    };

    // A bitmap that allocates its own buffer. bytesPerRow and bitsPerPixel 0 are computed from the
    // others. Null when the parameters describe no bitmap: a side below 1 or above the image library's
    // limits, bits per sample other than 1, 2, 4, 8 or 16, samples outside 1..5, alpha without a second
    // sample, or rows too short for their pixels.
    static std::unique_ptr<BitmapImageRep> create(int pixelsWide, int pixelsHigh, int bitsPerSample,
                                                  int samplesPerPixel, bool hasAlpha, bool isPlanar,
                                                  ColorSpace colorSpace, int bitmapFormat, int bytesPerRow,
                                                  int bitsPerPixel, Contents contents = Contents::Zeroed);
    // A bitmap decoded from encoded image bytes (PNG, JPEG, GIF, TIFF, BMP): grey pictures give one
    // sample (two with alpha), others three or four samples of 8 bits. Null for bytes of no readable
    // image.
    static std::unique_ptr<BitmapImageRep> fromData(const uint8_t* bytes, size_t length);
    static std::unique_ptr<BitmapImageRep> fromData(const std::vector<uint8_t>& data)
    {
        return fromData(data.data(), data.size());
    }
    // The uncompressed TIFF form of an image file; empty when its file cannot be read.
    static std::vector<uint8_t> TIFFRepresentationOfImage(const Image& image);

    int pixelsWide() const { return m_width; }
    int pixelsHigh() const { return m_height; }
    int bitsPerSample() const { return m_bitsPerSample; }
    int samplesPerPixel() const { return m_samplesPerPixel; }
    int bitsPerPixel() const { return m_bitsPerPixel; }
    int bytesPerRow() const { return m_bytesPerRow; }
    bool hasAlpha() const { return m_hasAlpha; }
    bool isPlanar() const { return m_planar; }
    ColorSpace colorSpaceName() const { return m_colorSpace; }
    int bitmapFormat() const { return m_bitmapFormat; }
    unsigned char* bitmapData() { return m_data.data(); }
    const unsigned char* bitmapData() const { return m_data.data(); }
    size_t bitmapDataSize() const { return m_data.size(); }

    // The pixel at (x, y) from the top left as 8-bit red, green, blue and alpha (255 without alpha),
    // whatever the layout.
    void colorAt(int x, int y, uint8_t rgba[4]) const;
    // Draws the bitmap scaled into the rectangle (x, y, width, height of the context's user space, y up:
    // the top row at the rectangle's top), as NSImageRep's drawInRect: does on a page.
    void drawInRect(cairo_t* cairo, double x, double y, double width, double height) const;
    // The bitmap drawn into a new 8-bit RGBA canvas of its size (transparent where it has no pixels).
    std::unique_ptr<BitmapImageRep> redrawnAsRGBA() const;
    // Copies other into this bitmap with its top left at (x, y) from the top left, clipped; both must
    // be 8-bit RGBA.
    void copyFrom(const BitmapImageRep& other, int x, int y);
    // Draws other over this bitmap (source over) with its top left at (x, y) from the top left, clipped;
    // both must be 8-bit RGBA with colour not premultiplied.
    void compositeFrom(const BitmapImageRep& other, int x, int y);
    // Multiplies the colour of every pixel of an 8-bit RGBA bitmap by its alpha: alpha 0 gives colour 0,
    // 255 keeps it, any other a makes c into c * a / 255, truncated.
    void premultiplyAlpha();

    // Uncompressed TIFF data; empty when the bitmap cannot be encoded.
    std::vector<uint8_t> TIFFRepresentation() const;
    // JPEG or PNG data (TIFF and BMP as their names say). Throws ImageException when the encoding fails.
    std::vector<uint8_t> representationUsingType(FileType type, const Properties& properties) const;

private:
    BitmapImageRep() = default;
    unsigned sampleAt(int x, int y, int sample) const;

    int m_width = 0;
    int m_height = 0;
    int m_bitsPerSample = 0;
    int m_samplesPerPixel = 0;
    int m_bitsPerPixel = 0;
    int m_bytesPerRow = 0;
    bool m_hasAlpha = false;
    bool m_planar = false;
    ColorSpace m_colorSpace = ColorSpace::CalibratedRGB;
    int m_bitmapFormat = 0;
    // Makes a new element with default initialisation: a byte stays as it is until written.
    template <class T> struct UnsetAllocator : std::allocator<T>
    {
        template <class U> struct rebind
        {
            using other = UnsetAllocator<U>;
        };
        UnsetAllocator() = default;
        template <class U> UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
        template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <class U, class... Args> void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    std::vector<unsigned char, UnsetAllocator<unsigned char>> m_data;
};

} // namespace platform

// The names the image code knows the platform bitmap by.
using NSBitmapImageRep = platform::BitmapImageRep;
