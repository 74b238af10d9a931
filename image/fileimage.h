// The bytes of one image file exactly as read or encoded, with what is known about them: the format,
// the JPEG quality and the pixel size. A bitmap stores its picture in this form so that a JPEG is
// written again byte for byte instead of being re-encoded.
#pragma once

#include "foundation/ustring.h"

#include <cstdint>

class PLDataSource;

namespace tavrel::imageutils
{
class ImageRep;
}

struct FileImage
{
    enum Format : uint32_t
    {
        kFormatNone = 0,
        kFormatJPEG = 1,
        kFormatBMP = 2,
        kFormatTIFF = 3,
        kFormatPNG = 4,
        kFormatGIF = 5,
        kFormatPICT = 6,
        kFormatTarga = 7,
        kFormatPhotoshop = 8
    };

    FileImage() = default;
    // Copies go through CopyFrom: the structure owns its bytes.
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;
    ~FileImage() { DiscardData(); }

    void DiscardData();
    bool IsValid() const { return data_ != nullptr; }
    // Same format, length, size and bytes (the quality is not compared).
    bool IsSame(const FileImage* other) const;
    bool CopyFrom(const FileImage& other);
    // Keeps a copy of the bytes when the image library decodes them; the format comes from the bytes.
    // A JPEG given a quality outside 1..100 (callers pass -1) gets the estimated quality.
    bool SetData(uint32_t length, const unsigned char* bytes, int quality);
    // The same for a reader that decodes the picture itself right after: only the header is read here,
    // so bytes whose pixels do not decode are kept as well.
    bool SetDataFromHeader(uint32_t length, const unsigned char* bytes, int quality);
    bool LoadFromFile(const ustring& path);
    // Fallback for files the image library cannot read: a system image reader's TIFF rendering.
    bool LoadFromFileViaPlatform(const ustring& path);
    bool IsFormat(const ustring& extension) const { return FormatFromExtension(extension) == format_; }
    // Writes the bytes unchanged; false when the path's extension names another format.
    bool WriteFile(const ustring& path) const;
    // Encodes the image: 1 JPEG (quality), 2 BMP, 3 TIFF, anything else PNG (quality as level).
    bool Encode(const tavrel::imageutils::ImageRep& image, uint32_t format, int quality);

    static uint32_t FormatFromExtension(const ustring& extension);
    static ustring ExtensionFromFormat(uint32_t format);
    // The JPEG quality that the first quantisation table was scaled for, from the data at the
    // source's read position. Throws the image library's exception when the data is no JPEG.
    static int EstimateJPEGQuality(PLDataSource* source);

    unsigned char* data_ = nullptr; // malloc
    uint32_t length_ = 0;
    uint32_t format_ = kFormatNone;
    int32_t quality_ = 70;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t bytes_per_pixel_ = 0;

private:
    bool setData(uint32_t length, const unsigned char* bytes, int quality, bool bDecode);
};
