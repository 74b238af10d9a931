// The bridge between the program's images and the platform's bitmap representations: bitmaps from
// encoded bytes, their encoded forms by format code or extension, average colours for the colour panels
// and padding a small picture onto a larger transparent canvas.
//
// Results described as autoreleased belong to the platform's autorelease pool; an empty byte vector
// stands for "no data".
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/string.h"

namespace platform
{
class BitmapImageRep;
class Image;
} // namespace platform

// A bitmap of the encoded bytes (autoreleased, normalised), or null.
platform::BitmapImageRep* BitmapImageRepFromData(const std::vector<uint8_t>& data);
// Null for null and 1-bit bitmaps; a meshed bitmap of 8 or more bits per sample, 3 or more samples and
// 24 or more bits per pixel as it is; any other redrawn into a new (autoreleased) RGBA bitmap.
platform::BitmapImageRep* NormalizeBitmapImageRep(platform::BitmapImageRep* rep);
std::vector<uint8_t> GetJPEGRepresentation(platform::BitmapImageRep* rep, float factor);
std::vector<uint8_t> GetPNGRepresentation(platform::BitmapImageRep* rep);
// Format codes of the encoded image files: 1 JPEG (with the factor), 4 PNG, 3 TIFF; any other code,
// or a failed encoding, gives TIFF data and sets the code to 3.
std::vector<uint8_t> GetRepresentationData(platform::BitmapImageRep* rep, uint32_t& format, float factor);
uint32_t ImageFormatFromExtensionString(const NSString& extension);
std::vector<uint8_t> GetRepresentationDataForExtension(platform::BitmapImageRep* rep,
                                                       const NSString& extension, float factor);
// The mean of the first three bytes of every pixel, as fractions of 255; false without pixels.
bool AverageColorOfBitmapImageRep(platform::BitmapImageRep* rep, float& red, float& green, float& blue);
bool AverageColorOfImage(const platform::Image* image, float& red, float& green, float& blue);
// A picture smaller than width x height in both directions is centred on a new transparent canvas of
// that size (autoreleased); any other is answered as it is. Null for null.
platform::BitmapImageRep* PadImageToSize(platform::BitmapImageRep* image, float width, float height);
