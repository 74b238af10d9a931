/*
 * Carries pictures between encoded bytes, platform bitmaps and the pixel buffer of ImageRep.
 * Decoded bitmaps pass through NormalizeBitmapImageRep, so the averaging and loading code can step
 * through meshed pixels of whole bytes. Encoding tries the requested format first and falls back
 * to TIFF, with an empty vector as the signal of failure between the helpers. Raw bitmap pointers
 * returned here are either the caller's own object or one handed to the autorelease pool, so a
 * caller must not delete them. ImageRep saves by copying its pixels into a new bitmap, and loads
 * by way of the TIFF form of a named picture.
 */
#include "image/platformimage.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "image/fileimage.h"
#include "image/imagerep.h"
#include "platform/base/autorelease.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"

using platform::BitmapImageRep;

namespace
{

// The stock picture that stands in when a style thumbnail cannot be rendered.
const char kNoStyleTemplate[] = "NoStyleTemplate";

// Turns a platform ImageException into a log line and an empty vector, which GetRepresentationData
// takes as its cue to try TIFF. Exceptions of other types pass through to the caller.
std::vector<uint8_t> representation(BitmapImageRep* rep, BitmapImageRep::FileType type,
                                    const BitmapImageRep::Properties& properties, const char* what)
{
    if (!rep)
        return {};
    try
    {
        return rep->representationUsingType(type, properties);
    }
    catch (const platform::ImageException& e)
    {
        platform::logLine("exception '" + e.name() + "' (reason '" + e.reason() + "') getting " + what +
                          " representation");
        return {};
    }
}

std::vector<uint8_t> uncompressedTIFF(BitmapImageRep* rep)
{
    return rep ? rep->TIFFRepresentation() : std::vector<uint8_t>();
}

} // namespace

BitmapImageRep* NormalizeBitmapImageRep(BitmapImageRep* rep)
{
    if (!rep || rep->bitsPerPixel() == 1)
        return nullptr;
    // A 24-bit RGB bitmap with 8 bits per sample passes and comes back as the same pointer, while
    // an 8-bit grey one has a single sample and is redrawn. Callers therefore cannot assume that
    // they received a new object.
    if (rep->bitsPerSample() > 7 && rep->samplesPerPixel() > 2 && rep->bitsPerPixel() > 23 &&
        !rep->isPlanar())
        return rep;
    // Redrawn through its uncompressed TIFF form, as the user interface would draw it.
    const std::vector<uint8_t> tiff = rep->redrawnAsRGBA()->TIFFRepresentation();
    std::unique_ptr<BitmapImageRep> redrawn = BitmapImageRep::fromData(tiff);
    return redrawn ? platform::autorelease(std::move(redrawn)) : nullptr;
}

BitmapImageRep* BitmapImageRepFromData(const std::vector<uint8_t>& data)
{
    // Ownership goes to the pool before normalising, because the normaliser may answer the very
    // same pointer; a local owner would destroy it on return.
    if (std::unique_ptr<BitmapImageRep> rep = BitmapImageRep::fromData(data))
        return NormalizeBitmapImageRep(platform::autorelease(std::move(rep)));
    // The platform's image reader is the image library itself: bytes it refuses as a bitmap it refuses
    // as an image as well, so the route through an image's TIFF form has nothing more to offer.
    return nullptr;
}

std::vector<uint8_t> GetJPEGRepresentation(BitmapImageRep* rep, float factor)
{
    BitmapImageRep::Properties properties;
    properties.compressionFactor = factor;
    return representation(rep, BitmapImageRep::FileType::JPEG, properties, "JPEG");
}

std::vector<uint8_t> GetPNGRepresentation(BitmapImageRep* rep)
{
    BitmapImageRep::Properties properties;
    properties.interlaced = false;
    return representation(rep, BitmapImageRep::FileType::PNG, properties, "PNG");
}

// The format is both input and output: read it again after the call, since it names the encoding
// that the bytes really have.
std::vector<uint8_t> GetRepresentationData(BitmapImageRep* rep, uint32_t& format, float factor)
{
    std::vector<uint8_t> data;
    // Only JPEG and PNG have encoders of their own here. The BMP and PICT codes land in the last
    // branch and yield TIFF data.
    if (format == FileImage::kFormatJPEG)
        data = GetJPEGRepresentation(rep, factor);
    else if (format == FileImage::kFormatPNG)
        data = GetPNGRepresentation(rep);
    else
    {
        data = uncompressedTIFF(rep);
        format = FileImage::kFormatTIFF;
    }
    // A null bitmap also ends up here and leaves with empty data and the TIFF code, so callers
    // must test the data and not the format.
    if (data.empty())
    {
        std::puts("Could not get data - try getting TIFF");
        data = uncompressedTIFF(rep);
        format = FileImage::kFormatTIFF;
    }
    return data;
}

uint32_t ImageFormatFromExtensionString(const NSString& extension)
{
    // Lowercasing makes "JPG" match. The extension is compared without a dot, so ".png" gives
    // kFormatNone.
    const std::string ext = extension.lowercase().utf8();
    if (ext == "jpg" || ext == "jpeg")
        return FileImage::kFormatJPEG;
    if (ext == "bmp")
        return FileImage::kFormatBMP;
    if (ext == "png")
        return FileImage::kFormatPNG;
    if (ext == "tif" || ext == "tiff")
        return FileImage::kFormatTIFF;
    if (ext == "pct" || ext == "pict")
        return FileImage::kFormatPICT;
    return FileImage::kFormatNone;
}

std::vector<uint8_t> GetRepresentationDataForExtension(BitmapImageRep* rep, const NSString& extension,
                                                       float factor)
{
    // The final format stays in this local variable: for "bmp" the caller gets TIFF bytes without
    // being told.
    uint32_t format = ImageFormatFromExtensionString(extension);
    return GetRepresentationData(rep, format, factor);
}

bool AverageColorOfBitmapImageRep(BitmapImageRep* rep, float& red, float& green, float& blue)
{
    rep = NormalizeBitmapImageRep(rep);
    if (!rep)
        return false;
    const int width = rep->pixelsWide();
    const int height = rep->pixelsHigh();
    // Widened before multiplying, because 50000 x 50000 pixels would overflow an int.
    if (static_cast<long long>(width) * height < 1)
        return false;
    const int bytesPerPixel = rep->bitsPerPixel() / 8;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int y = 0; y < height; ++y)
    {
        // Each row starts at a multiple of bytesPerRow, not of the pixel width, so padding at the
        // end of a row is never summed.
        const unsigned char* pixel = rep->bitmapData() + static_cast<size_t>(y) * rep->bytesPerRow();
        for (int x = 0; x < width; ++x, pixel += bytesPerPixel)
            for (int c = 0; c < 3; ++c)
                sum[c] += pixel[c];
    }
    // Two pixels with red 255 and 0 sum to 255; the total is 2 * 1 * 255 = 510, so red becomes
    // 0.5.
    const float total = static_cast<float>(width) * static_cast<float>(height) * 255.0f;
    red = sum[0] / total;
    green = sum[1] / total;
    blue = sum[2] / total;
    return true;
}

bool AverageColorOfImage(const platform::Image* image, float& red, float& green, float& blue)
{
    if (!image)
        return false;
    // This local owner keeps the bitmap alive until the averaging has finished.
    std::unique_ptr<BitmapImageRep> rep =
        BitmapImageRep::fromData(BitmapImageRep::TIFFRepresentationOfImage(*image));
    if (!rep)
        return false;
    return AverageColorOfBitmapImageRep(rep.get(), red, green, blue);
}

BitmapImageRep* PadImageToSize(BitmapImageRep* image, float width, float height)
{
    if (!image)
        return nullptr;
    const float imageWidth = static_cast<float>(image->pixelsWide());
    const float imageHeight = static_cast<float>(image->pixelsHigh());
    // Both sides must be strictly smaller: a 100 x 50 picture asked to fill 200 x 50 is returned
    // unchanged. Written as a negation, the test also returns the picture when a size is not a
    // number.
    if (!(imageWidth < width && imageHeight < height))
        return image;
    // No canvas can be that large; the picture stays as it is.
    if (width > static_cast<float>(INT32_MAX) || height > static_cast<float>(INT32_MAX))
        return image;
    std::unique_ptr<BitmapImageRep> canvas = BitmapImageRep::create(
        static_cast<int>(width), static_cast<int>(height), 8, 4, true, false,
        BitmapImageRep::ColorSpace::CalibratedRGB, BitmapImageRep::kAlphaNonpremultiplied, 0, 0);
    if (!canvas)
        return image;
    // Placed from the bottom left as the platform draws; rows here run from the top.
    const int x = static_cast<int>(std::floor((width - imageWidth) * 0.5f));
    // With a canvas 10 high and a picture 5 high, floor(2.5) gives 2 rows below, and top becomes
    // 10 - 5 - 2 = 3. The odd row is thus left above the picture.
    const int yFromBottom = static_cast<int>(std::floor((height - imageHeight) * 0.5f));
    const int top = canvas->pixelsHigh() - image->pixelsHigh() - yFromBottom;
    canvas->copyFrom(*image->redrawnAsRGBA(), x, top);
    return platform::autorelease(std::move(canvas));
}

namespace tavrel::imageutils
{

std::unique_ptr<platform::BitmapImageRep> ImageRep::CreateBitmapImageRep() const
{
    if (GetImageSize() == 0)
        return nullptr;
    const int format = GetFormat();
    const bool rgba = format == kFormatRGBA;
    const int samples = rgba ? 4 : (format == kFormatGrey ? 1 : 3);
    // The row length and pixel size are those of this image, so that CopyBits can fill the bitmap
    // in the same layout.
    std::unique_ptr<BitmapImageRep> rep =
        BitmapImageRep::create(GetWidth(), GetHeight(), 8, samples, rgba, false,
                               format == kFormatGrey ? BitmapImageRep::ColorSpace::CalibratedWhite
                                                     : BitmapImageRep::ColorSpace::CalibratedRGB,
                               BitmapImageRep::kAlphaNonpremultiplied, GetRowBytes(), GetBytesPerPixel() * 8);
    if (rep)
        CopyBits(rep->bitmapData(), static_cast<int>(rep->bitmapDataSize()));
    return rep;
}

void ImageRep::ReleaseObject(std::unique_ptr<platform::BitmapImageRep>& object)
{
    object.reset();
}

bool ImageRep::SaveAsTIFF(const ustring& path) const
{
    std::unique_ptr<BitmapImageRep> rep = CreateBitmapImageRep();
    if (!rep)
        return false;
    uint32_t format = FileImage::kFormatTIFF;
    // The factor matters only to JPEG, so 0 has no effect on this TIFF request.
    const std::vector<uint8_t> data = GetRepresentationData(rep.get(), format, 0.0f);
    ReleaseObject(rep);
    if (data.empty())
        return false;
    return platform::FileManager::writeAtomically(path.utf8(), std::string(data.begin(), data.end()));
}

bool ImageRep::LoadNamedImage(const ustring& name)
{
    // Cleared first, so a name that is not found leaves an empty image and not the previous one.
    Clear();
    const std::string key = name == kNoStyleTemplate ? std::string(kNoStyleTemplate) : name.utf8();
    const std::shared_ptr<platform::Image> image = platform::Image::named(key);
    if (!image)
        return false;
    BitmapImageRep* rep = BitmapImageRepFromData(BitmapImageRep::TIFFRepresentationOfImage(*image));
    if (!rep)
        return false;
    const int bytesPerPixel = rep->bitsPerPixel() / 8;
    const int format = bytesPerPixel == 3 ? kFormatRGB : (bytesPerPixel == 1 ? kFormatGrey : kFormatRGBA);
    // The fourth argument is the padding per row: 5 pixels of 3 bytes in a 16-byte row leave 16 -
    // 15 = 1.
    Create(rep->pixelsWide(), rep->pixelsHigh(), format,
           rep->bytesPerRow() - bytesPerPixel * rep->pixelsWide(), rep->bitmapData());
    if (IsValid())
        ConvertTo32Bit();
    // Asked again after the conversion, so the answer describes the final 32-bit image.
    return IsValid();
}

} // namespace tavrel::imageutils
