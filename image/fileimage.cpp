/*
 * Keeps an image file's encoded bytes in one malloc block, together with the format, size and
 * quality found for them. Bytes arrive by copy from another image, from memory, from a file or
 * from encoding pixels, and each of these routes frees the old block before filling a new one.
 * When loading or encoding fails the block is left null, which is what IsValid tests. One format
 * table serves the library's codes, the file extensions and the stored format codes, so the three
 * stay in step.
 */
#include "image/fileimage.h"

#include "foundation/pathutils.h"
#include "image/imagememoryrepjpgdecoder.h"
#include "image/imagerep.h"
#include "paintlib/planybmp.h"
#include "paintlib/planydec.h"
#include "paintlib/plbmpenc.h"
#include "paintlib/plexcept.h"
#include "paintlib/plfilesink.h"
#include "paintlib/plfilesrc.h"
#include "paintlib/pljpegenc.h"
#include "paintlib/plmemsink.h"
#include "paintlib/plmemsrc.h"
#include "paintlib/plpngenc.h"
#include "paintlib/pltiffenc.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
using tavrel::imageutils::ImageRep;

// One row ties a stored format code to its extension and library code; a new format needs a row
// here to be recognised from a file or an extension.
struct FormatEntry
{
    uint32_t format;
    // Lower case and without a dot, because FormatFromExtension compares it with a lowered
    // extension.
    const char* written;
    int library;
};

// The format codes, the extension each is written with, and the image library's code for it.
const FormatEntry Formats[] = {
    {FileImage::kFormatJPEG, "jpg", PL_FT_JPEG},   {FileImage::kFormatBMP, "bmp", PL_FT_WINBMP},
    {FileImage::kFormatTIFF, "tif", PL_FT_TIFF},   {FileImage::kFormatPNG, "png", PL_FT_PNG},
    {FileImage::kFormatGIF, "gif", PL_FT_GIF},     {FileImage::kFormatPICT, "pct", PL_FT_MACPICT},
    {FileImage::kFormatTarga, "tga", PL_FT_TARGA}, {FileImage::kFormatPhotoshop, "psd", PL_FT_PSD}};

// A library format missing from the table gives kFormatNone, which makes LoadFromFile refuse the
// file.
uint32_t formatFromLibrary(int library)
{
    for (const FormatEntry& e : Formats)
        if (e.library == library)
            return e.format;
    return FileImage::kFormatNone;
}

// Rounds up to whole bytes, so 1 bit per pixel gives 1 and 24 gives 3.
uint32_t bytesPerPixel(int bitsPerPixel)
{
    return static_cast<uint32_t>((bitsPerPixel + 7) / 8);
}

PLPixelFormat PixelFormatFromBitsPerPixel(int bits)
{
    switch (bits)
    {
    case 8:
        return PLPixelFormat::I8;
    case 16:
        return PLPixelFormat::R5G6B5;
    case 24:
        return PLPixelFormat::R8G8B8;
    case 32:
        return PLPixelFormat::A8R8G8B8;
    default:
        return PLPixelFormat::DONTCARE;
    }
}

// A codec bitmap with the image's size, format and a copy of its pixels.
void FillCodecBitmap(PLAnyBmp& bmp, const ImageRep& image)
{
    // Depth is the sole guide to the pixel format: 3 bytes per pixel become 24 bits and R8G8B8, 4
    // become A8R8G8B8.
    bmp.Create(image.GetWidth(), image.GetHeight(), PixelFormatFromBitsPerPixel(image.GetBytesPerPixel() * 8),
               image.GetBits());
}
} // namespace

// Frees the bytes but leaves length_ and the other fields alone, so callers reset length_
// themselves. Calling it twice is harmless, as free accepts null.
void FileImage::DiscardData()
{
    std::free(data_);
    data_ = nullptr;
}

// An image without bytes is the same as itself but not as another empty one, since the comparison
// requires a length and data on both sides. The cheap fields are compared first, and the equal
// lengths keep memcmp inside both blocks.
bool FileImage::IsSame(const FileImage* other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    return format_ == other->format_ && length_ == other->length_ && width_ == other->width_ &&
           height_ == other->height_ && bytes_per_pixel_ == other->bytes_per_pixel_ && length_ != 0 &&
           data_ && other->data_ && std::memcmp(data_, other->data_, length_) == 0;
}

bool FileImage::CopyFrom(const FileImage& other)
{
    // Must come before the discard, or copying an image onto itself would free the bytes it is
    // about to read.
    if (&other == this)
        return true;
    DiscardData();
    format_ = other.format_;
    // Stays zero unless the new block is allocated and filled, so the length does not promise
    // bytes that are not there.
    length_ = 0;
    if (other.data_ && other.length_ != 0)
    {
        data_ = static_cast<unsigned char*>(std::malloc(other.length_));
        if (data_)
        {
            std::memcpy(data_, other.data_, other.length_);
            length_ = other.length_;
        }
    }
    quality_ = other.quality_;
    width_ = other.width_;
    height_ = other.height_;
    bytes_per_pixel_ = other.bytes_per_pixel_;
    return true;
}

bool FileImage::SetData(uint32_t length, const unsigned char* bytes, int quality)
{
    return setData(length, bytes, quality, true);
}

bool FileImage::SetDataFromHeader(uint32_t length, const unsigned char* bytes, int quality)
{
    return setData(length, bytes, quality, false);
}

// The given bytes must not lie in this object's own block, which is freed before they are copied.
// A failure of any kind is caught here and ends with no bytes and zero length and size, so the
// caller learns of it from the false answer.
bool FileImage::setData(uint32_t length, const unsigned char* bytes, int quality, bool bDecode)
{
    DiscardData();
    length_ = length;
    quality_ = quality;
    try
    {
        // The library takes the length as an int, so anything above the largest int is refused
        // before the cast could turn it negative.
        if (!bytes || length == 0 || length > static_cast<uint32_t>(std::numeric_limits<int>::max()))
            throw PLTextException(PL_ERRBAD_PARAMETER, "No image bytes.");
        data_ = static_cast<unsigned char*>(std::malloc(length));
        if (!data_)
            throw PLTextException(PL_ERRNO_MEMORY, "Out of memory for the image bytes.");
        std::memcpy(data_, bytes, length);

        PLAnyPicDecoder decoder;
        PLAnyBmp bmp;
        decoder.OpenMemory(data_, static_cast<int>(length));
        const int width = decoder.GetWidth(), height = decoder.GetHeight();
        const int bitsPerPixel = decoder.GetBitsPerPixel();
        // The decoded bitmap is thrown away: decoding serves as a test that the pixels can be
        // read, and a failure goes to the handler below.
        if (bDecode)
            decoder.MakeBmp(&bmp);
        decoder.Close();
        const uint32_t format = formatFromLibrary(decoder.GetFileFormat());
        // A quality within 1 to 100 is believed as given; only a JPEG without one pays for the
        // estimate. Other formats keep whatever number was passed.
        if (format == kFormatJPEG && (quality < 1 || quality > 100))
        {
            PLMemSource source;
            source.Open(data_, static_cast<int>(length));
            quality_ = EstimateJPEGQuality(&source);
        }
        format_ = format;
        width_ = static_cast<uint32_t>(width);
        height_ = static_cast<uint32_t>(height);
        bytes_per_pixel_ = bytesPerPixel(bitsPerPixel);
    }
    catch (...)
    {
        width_ = height_ = bytes_per_pixel_ = 0;
        DiscardData();
        length_ = 0;
    }
    return IsValid();
}

// Turns the table entry q back into a quality by integer arithmetic, with half the divisor added
// to round. Up to 51 the quality falls in a straight line: q = 10 gives 4626 / 51 = 90. Above that
// it goes as 2550 / q: q = 102 gives 2601 / 102 = 25. Exceptions pass to the caller, so a call
// belongs inside a try block, as in setData and LoadFromFile.
int FileImage::EstimateJPEGQuality(PLDataSource* source)
{
    tavrel::imageutils::ImageMemoryRepJpgDecoder decoder;
    decoder.Open(source);
    const int q = decoder.GetLuminanceQuantEntry6();
    decoder.Close();
    // The entry is 51 in the standard luminance table at quality 50 and scales linearly above it.
    return q <= 51 ? (5126 - 50 * q) / 51 : (q / 2 + 2550) / q;
}

// Works in two passes over the file: the decoder reports format and size without decoding the
// pixels, then the raw bytes are read into the block. Pixels that do not decode therefore go
// unnoticed here, as with SetDataFromHeader.
bool FileImage::LoadFromFile(const ustring& path)
{
    DiscardData();
    length_ = 0;
    try
    {
        const std::string utf8 = path.utf8();
        PLAnyPicDecoder decoder;
        decoder.OpenFile(utf8.c_str());
        format_ = formatFromLibrary(decoder.GetFileFormat());
        width_ = static_cast<uint32_t>(decoder.GetWidth());
        height_ = static_cast<uint32_t>(decoder.GetHeight());
        bytes_per_pixel_ = bytesPerPixel(decoder.GetBitsPerPixel());
        decoder.Close();

        PLFileSource source;
        source.Open(utf8.c_str());
        const int size = source.GetFileSize();
        data_ = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (!data_)
            throw PLTextException(PL_ERRNO_MEMORY, "Out of memory for the image bytes.");
        std::memcpy(data_, source.GetBufferPtr(size), static_cast<size_t>(size));
        length_ = static_cast<uint32_t>(size);
        // The estimate reads from the source's current position, so nothing before this may move
        // it past the start of the file. For other formats quality_ keeps the value it had.
        if (format_ == kFormatJPEG)
            quality_ = EstimateJPEGQuality(&source);
    }
    catch (...)
    {
        // The exception stops here; the null block is what sends control to the fallback below.
        DiscardData();
        length_ = 0;
    }
    if (!data_ || format_ == kFormatNone)
        LoadFromFileViaPlatform(path);
    return IsValid();
}

// Dropping the bytes matters when the library did read the file but its format is not in the
// table: LoadFromFile then ends invalid instead of holding bytes of unknown format.
bool FileImage::LoadFromFileViaPlatform(const ustring&)
{
    // This platform has no image reader beyond the image library, which has already refused the file.
    DiscardData();
    length_ = 0;
    return false;
}

// Lowers a copy, so "TIFF" and "tif" both give kFormatTIFF. The longer spellings are tested apart
// because the table holds just the one spelling used for writing.
uint32_t FileImage::FormatFromExtension(const ustring& extension)
{
    ustring ext = extension;
    ext.make_lower();
    if (ext == "jpeg")
        return kFormatJPEG;
    if (ext == "tiff")
        return kFormatTIFF;
    for (const FormatEntry& e : Formats)
        if (ext == e.written)
            return e.format;
    return kFormatNone;
}

// The reverse lookup answers the table's spelling, so "jpeg" taken to a format and back becomes
// "jpg". An unknown code gives an empty string.
ustring FileImage::ExtensionFromFormat(uint32_t format)
{
    for (const FormatEntry& e : Formats)
        if (e.format == format)
            return ustring(e.written);
    return ustring();
}

bool FileImage::WriteFile(const ustring& path) const
{
    // An extension that names no known format does not stand in the way: the bytes go out in their
    // own format. JPEG bytes are thus written to a path ending in "dat" but refused for one ending
    // in "png", since nothing is converted here.
    uint32_t format = FormatFromExtension(tavrel::utils::GetExtension(path));
    if (format == kFormatNone)
        format = format_;
    if (!data_ || format_ == kFormatNone || format != format_)
        return false;
    try
    {
        PLFileSink sink;
        sink.Open(path.utf8().c_str(), length_);
        sink.WriteNBytes(length_, data_);
        sink.Close();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Gives up the old bytes before starting, so a failed encoding does not bring them back. The
// pixels pass through a codec bitmap and a memory sink, and the finished file is then copied into
// a block of its own size.
bool FileImage::Encode(const ImageRep& image, uint32_t format, int quality)
{
    DiscardData();
    length_ = 0;
    try
    {
        // JPEG takes RGBA, BMP and TIFF take 32 bits: other depths are encoded from a 32-bit copy.
        const ImageRep* pixels = &image;
        // Declared outside the branch that fills it because pixels may point to it until the
        // encoder has run.
        ImageRep wide;
        const bool widen = (format == kFormatJPEG && !image.IsRGBA()) ||
                           ((format == kFormatBMP || format == kFormatTIFF) && image.GetBytesPerPixel() == 3);
        if (widen)
        {
            if (!wide.CopyFrom(image) || !wide.ConvertTo32Bit())
                return false;
            pixels = &wide;
            // Records the depth handed to the encoder, so a 3-byte image saved as BMP is noted as
            // 4.
            bytes_per_pixel_ = 4;
        }
        else
            bytes_per_pixel_ = static_cast<uint32_t>(image.GetBytesPerPixel());

        PLAnyBmp bmp;
        try
        {
            FillCodecBitmap(bmp, *pixels);
        }
        catch (...)
        {
            return false;
        }
        PLMemSink sink;
        // Allows four bytes per pixel plus 2000 more, 22000 for an image of 100 by 50. The cast
        // comes first so that the whole product is worked out in size_t.
        sink.Open("tmp", static_cast<size_t>(pixels->GetWidth()) * pixels->GetHeight() * 4 + 2000);
        std::unique_ptr<PLPicEncoder> encoder;
        // Tracks what is really produced: a request for a format without an encoder here, such as
        // GIF, ends as PNG, and format_ must say so.
        uint32_t written = kFormatPNG;
        if (format == kFormatBMP)
        {
            encoder = std::make_unique<PLBmpEncoder>();
            written = kFormatBMP;
        }
        else if (format == kFormatTIFF)
        {
            encoder = std::make_unique<PLTIFFEncoder>();
            written = kFormatTIFF;
        }
        else if (format == kFormatJPEG)
        {
            auto jpeg = std::make_unique<PLJPEGEncoder>();
            jpeg->SetQuality(quality);
            encoder = std::move(jpeg);
            written = kFormatJPEG;
        }
        else
        {
            auto png = std::make_unique<PLPNGEncoder>();
            png->SetCompressionLevel(static_cast<unsigned short>(quality));
            encoder = std::move(png);
        }
        encoder->SaveBmp(&bmp, &sink);
        const size_t size = sink.GetDataSize();
        // length_ has 32 bits, so a larger result is refused rather than cut short.
        if (size == 0 || size > std::numeric_limits<uint32_t>::max())
            throw PLTextException(PL_ERRINTERNAL, "Encoded image has no size.");
        data_ = static_cast<unsigned char*>(std::malloc(size));
        if (!data_)
            throw PLTextException(PL_ERRNO_MEMORY, "Out of memory for the encoded image.");
        // Copied before the sink is closed, as the bytes belong to the sink and need not outlive
        // Close.
        std::memcpy(data_, sink.GetBytes(), size);
        length_ = static_cast<uint32_t>(size);
        sink.Close();
        format_ = written;
        // For PNG the argument was a compression level, which must not be stored as a JPEG
        // quality.
        if (written == kFormatJPEG)
            quality_ = quality;
        width_ = static_cast<uint32_t>(image.GetWidth());
        height_ = static_cast<uint32_t>(image.GetHeight());
        return true;
    }
    catch (...)
    {
        // Clears the format as well, so that WriteFile and IsFormat do not go by that of the
        // discarded bytes.
        DiscardData();
        format_ = kFormatNone;
        length_ = 0;
        return false;
    }
}
