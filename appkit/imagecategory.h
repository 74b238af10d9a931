// The kit's additions to the platform's images: images of a bundle's folder by name, their bitmap
// and encoded forms, and their true pixel size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"

namespace platform
{
class BitmapImageRep;
class Bundle;
class Image;
} // namespace platform

namespace appkit
{

// The kit's own images live in this folder of the resources.
inline constexpr const char* kKitResourceFolder = "RKit";

// The image registered under the name when it is valid; otherwise the image file of that name
// (".png" and the other known extensions) in the folder of the bundle's resources, registered under
// the name when it is valid. Null when there is none or it is no valid image.
std::shared_ptr<platform::Image> imageNamed(const std::string& name, const platform::Bundle& bundle,
                                            const std::string& folder = kKitResourceFolder);

// The first bitmap representation; without one, the image drawn into a bitmap of its pixel size.
// Null (and a log line) when that fails.
std::shared_ptr<platform::BitmapImageRep> bitmapImageRep(const platform::Image& image);
// The image drawn whole into a new bitmap of the pixel size; null for a size below one pixel.
std::shared_ptr<platform::BitmapImageRep> renderImage(const platform::Image& image, int pixelsWide,
                                                      int pixelsHigh);
// Encoded forms of the bitmap; empty (and a log line) without one.
std::vector<std::uint8_t> pngData(platform::Image& image);
std::vector<std::uint8_t> jpegData(platform::Image& image);
// Not atomic; false without data or when writing fails.
bool writeToPngFile(platform::Image& image, const std::filesystem::path& path);
bool writeToJpegFile(platform::Image& image, const std::filesystem::path& path);
// The size in points, replaced by the first representation's pixel size, and then by any later
// bitmap's whose pixel area is larger.
platform::Size sizeInPixels(const platform::Image& image);

} // namespace appkit
