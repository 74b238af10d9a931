/*
 * Finds images by name and turns them into bitmaps, encoded bytes and files. Writing a file is a
 * chain: the writer asks for encoded data, the encoder asks for a bitmap, and the bitmap is the
 * image's own when it has one, otherwise a Cairo drawing at the pixel size. A failure comes back
 * along the same chain as a null bitmap, then empty data, then false. Encoding changes the image's
 * flipped flag for a while, so those functions need an image they may modify.
 */
#include "appkit/imagecategory.h"

#include <cairo.h>

#include <cmath>
#include <exception>
#include <fstream>

#include "platform/base/bundle.h"
#include "platform/base/log.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"

namespace appkit
{

// The registry is asked by the bare name, without bundle or folder, so a valid image registered
// earlier wins even when another folder is named. An invalid one is passed over and the file is
// looked up again.
std::shared_ptr<platform::Image> imageNamed(const std::string& name, const platform::Bundle& bundle,
                                            const std::string& folder)
{
    if (std::shared_ptr<platform::Image> known = platform::Image::registeredImage(name);
        known && known->isValid())
        return known;
    const std::string base = folder.empty() ? name : folder + "/" + name;
    std::filesystem::path path = bundle.pathForResource(base);
    // The name is first tried as given, and the extensions only while nothing is found. The order
    // decides between files: with both a png and a gif of one name, the png is taken.
    for (const char* extension : {"png", "tiff", "tif", "jpg", "gif"})
    {
        if (!path.empty())
            break;
        path = bundle.pathForResource(base, extension);
    }
    if (path.empty())
        return nullptr;
    std::shared_ptr<platform::Image> image = platform::Image::fromFile(path);
    if (!image || !image->isValid())
        return nullptr;
    // Registration waits for the validity check, so a failed load registers nothing and the next
    // call searches again.
    platform::Image::setImageName(image, name);
    return image;
}

platform::Size sizeInPixels(const platform::Image& image)
{
    platform::Size result = image.size();
    bool first = true;
    for (const platform::ImageRepresentation& rep : image.representations())
    {
        // The first representation replaces the size in points even when it is smaller, so points
        // are never compared with pixels. A 32 by 32 point image with bitmaps of 32 by 32 and 64
        // by 64 pixels gives 64 by 64, since 4096 is more than 1024.
        if (first)
        {
            result = {double(rep.pixelsWide), double(rep.pixelsHigh)};
            first = false;
        }
        else if (rep.bitmap && double(rep.pixelsWide) * rep.pixelsHigh > result.width * result.height)
        {
            result = {double(rep.pixelsWide), double(rep.pixelsHigh)};
        }
    }
    return result;
}

std::shared_ptr<platform::BitmapImageRep> renderImage(const platform::Image& image, int w, int h)
{
    std::shared_ptr<platform::BitmapImageRep> bitmap = platform::BitmapImageRep::create(
        w, h, 8, 4, true, false, platform::BitmapImageRep::ColorSpace::DeviceRGB, 0, 0, 0);
    if (!bitmap)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cairo = cairo_create(surface);
    image.drawInRect(cairo, {0, 0, double(w), double(h)});
    cairo_destroy(cairo);
    // Cairo may still hold back drawing; the flush brings it into memory before the pixels are
    // read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* out = bitmap->bitmapData();
    for (int y = 0; y < h && data != nullptr; ++y)
    {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < w; ++x)
        {
            const uint32_t p = row[x];
            // Dividing by alpha undoes the premultiplication, and adding half of alpha rounds to
            // the nearest value: a component of 64 at alpha 128 becomes (16320 + 64) / 128 = 128.
            // Alpha 0 gives 0 instead of a division by zero.
            const unsigned a = p >> 24;
            // Cairo's pixels are premultiplied; the bitmap's are not.
            auto un = [a](unsigned c) { return a == 0 ? 0u : (c * 255 + a / 2) / a; };
            unsigned char* o = out + size_t(y) * bitmap->bytesPerRow() + size_t(x) * 4;
            o[0] = static_cast<unsigned char>(un((p >> 16) & 0xFF));
            o[1] = static_cast<unsigned char>(un((p >> 8) & 0xFF));
            o[2] = static_cast<unsigned char>(un(p & 0xFF));
            o[3] = static_cast<unsigned char>(a);
        }
    }
    cairo_surface_destroy(surface);
    return bitmap;
}

// The first bitmap in the list is shared, not copied, and a larger one later in the list is not
// preferred, so the result can be smaller than sizeInPixels reports.
std::shared_ptr<platform::BitmapImageRep> bitmapImageRep(const platform::Image& image)
{
    for (const platform::ImageRepresentation& rep : image.representations())
    {
        if (rep.bitmap)
            return rep.bitmap;
    }
    try
    {
        const platform::Size pixels = sizeInPixels(image);
        std::shared_ptr<platform::BitmapImageRep> bitmap =
            renderImage(image, int(std::lround(pixels.width)), int(std::lround(pixels.height)));
        // Thrown to reach the handler just below, so a missing bitmap is logged like any other
        // failure and ends in null.
        if (!bitmap)
            throw platform::ImageException("NSImageCacheException", "the image has no size to draw");
        return bitmap;
    }
    catch (const platform::ImageException& e)
    {
        platform::logLine("exception '" + e.name() + "' (reason '" + e.reason() +
                          "') getting PNG representation");
    }
    catch (const std::exception& e)
    {
        platform::logLine(std::string("exception 'std::exception' (reason '") + e.what() +
                          "') getting PNG representation");
    }
    return nullptr;
}

namespace
{

std::vector<std::uint8_t> encoded(platform::Image& image, platform::BitmapImageRep::FileType type,
                                  const char* what)
{
    // Encoders read the bitmap top row first: a flipped image is turned upright for the while.
    const bool flipped = image.isFlipped();
    image.setFlipped(false);
    std::vector<std::uint8_t> data;
    const std::shared_ptr<platform::BitmapImageRep> bitmap = bitmapImageRep(image);
    if (!bitmap)
    {
        platform::logLine(std::string("Unable to create bitmap rep for ") + what + " data.");
    }
    else
    {
        try
        {
            platform::BitmapImageRep::Properties properties;
            properties.interlaced = false;
            data = bitmap->representationUsingType(type, properties);
        }
        catch (const platform::ImageException& e)
        {
            platform::logLine("exception '" + e.name() + "' (reason '" + e.reason() + "') encoding " + what +
                              " data");
        }
    }
    // Reached with or without a bitmap, and also after an ImageException from the encoder, so the
    // caller gets the image back with its own orientation.
    image.setFlipped(flipped);
    return data;
}

bool writeData(const std::vector<std::uint8_t>& data, const std::filesystem::path& path)
{
    // Checked before the stream opens, because opening truncates: a failed encoding leaves an
    // existing file as it was.
    if (data.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers them
    // all. The explicit flush brings out errors that the destructor would swallow.
    return bool(out.flush());
}

} // namespace

std::vector<std::uint8_t> pngData(platform::Image& image)
{
    return encoded(image, platform::BitmapImageRep::FileType::PNG, "PNG");
}

std::vector<std::uint8_t> jpegData(platform::Image& image)
{
    return encoded(image, platform::BitmapImageRep::FileType::JPEG, "JPEG");
}

bool writeToPngFile(platform::Image& image, const std::filesystem::path& path)
{
    return writeData(pngData(image), path);
}

bool writeToJpegFile(platform::Image& image, const std::filesystem::path& path)
{
    return writeData(jpegData(image), path);
}

} // namespace appkit
