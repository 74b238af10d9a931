// The program's decoded raster image, and cursors over its pixels.
//
// An ImageRep owns one bitmap of the image library. Pixels are packed rows, top row first, in one of
// three formats: 0 RGB (24 bits), 1 RGBA (32 bits, straight alpha), 2 grey (8 bits). Every operation
// that can fail answers false (or NULL, or leaves the image empty); no library failure escapes.
#pragma once

#include "foundation/ustring.h"

#include <memory>

class PLAnyBmp;
class PLBmpBase;
class PLPicEncoder;
struct FileImage;

namespace tavrel::utils
{
class CColor;
}

namespace platform
{
class BitmapImageRep;
}

namespace tavrel::imageutils
{

// A cursor over a run of RGB pixels. Alpha, where there is one, is byte 3.
class PixelRGB
{
public:
    PixelRGB();
    PixelRGB(const PixelRGB&) = delete;
    PixelRGB& operator=(const PixelRGB&) = delete;
    virtual ~PixelRGB();
    virtual int GetBytesPerPixel() const { return 3; }

    // Points at count pixels from address (not owned); count < 1 empties the accessor and answers false.
    bool Attach(unsigned char* address, int count);
    // Owns a new buffer of count pixels; count <= 0 empties the accessor and answers false.
    bool Allocate(int count);
    void SetBuffer(unsigned char* address);
    // Moves to the next pixel; false for a one-pixel (or empty) accessor. The end is not tested.
    bool Next();
    // Moves to the pixel at index from the start; false for a negative index.
    bool Seek(int index);

    unsigned char GetRed() const { return current_[red_]; }
    unsigned char GetGreen() const { return current_[green_]; }
    unsigned char GetBlue() const { return current_[blue_]; }
    unsigned char* GetAddress() const { return current_; }
    int GetCount() const { return count_; }

protected:
    void release();

    unsigned char* current_ = nullptr;
    unsigned char* buffer_ = nullptr;
    bool owns_ = false;
    int count_ = 0;
    int red_ = 0;
    int blue_ = 2;
    int green_ = 1;
};

class PixelRGBA : public PixelRGB
{
public:
    int GetBytesPerPixel() const override { return 4; }

    unsigned char GetAlpha() const { return current_[3]; }
    void SetAlpha(unsigned char alpha) { current_[3] = alpha; }
    float GetAlphaFraction() const { return current_[3] / 255.0f; }
    void SetRGBA(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);
};

class ImageRep
{
public:
    enum Format
    {
        kFormatRGB = 0,
        kFormatRGBA = 1,
        kFormatGrey = 2
    };

    ImageRep();
    ImageRep(const ImageRep&) = delete;
    ImageRep& operator=(const ImageRep&) = delete;
    virtual ~ImageRep();

    void Clear();
    bool IsValid() const { return bmp_ != nullptr; }
    int GetWidth() const;
    int GetHeight() const;
    int GetBytesPerPixel() const;
    int GetRowBytes() const { return GetBytesPerPixel() * GetWidth(); }
    int GetImageSize() const { return GetRowBytes() * GetHeight(); }
    int GetRowPadding() const { return 0; }
    unsigned char* GetBits() const;
    unsigned char* GetPixelData() const { return GetBits(); }
    // 2 for 8 bits, 0 for 24 bits, 1 otherwise (the empty image included).
    int GetFormat() const;
    bool IsRGBA() const { return GetFormat() == kFormatRGBA; }
    bool IsRGB() const { return GetBytesPerPixel() == 3; }
    // Copies the pixels into a buffer of at least GetImageSize bytes; a smaller one receives nothing.
    bool CopyBits(void* buffer, int size) const;
    // Pixels with alpha 255, alpha 0 and any other alpha; images without alpha count as opaque.
    void CountAlpha(int& opaque, int& clear, int& partial) const;

    // A new image of the format; the pixels' rows lie width * bytes per pixel + extraRowBytes apart.
    // Without pixels the contents are undefined. A failure leaves the image empty.
    void Create(int width, int height, int format, int extraRowBytes, const void* pixels);
    bool CopyFrom(const ImageRep& other);
    // A width x height bilinear copy of source (32 bits for an 8-bit source).
    bool CreateResizedCopy(const ImageRep& source, int width, int height);
    // A new image (the caller's) of the rectangle; mirrored where x2 < x1 or y2 < y1. NULL when the
    // rectangle is not inside the image.
    ImageRep* CopyRect(int x1, int y1, int x2, int y2) const;
    bool DecodeFileImage(const FileImage& fileImage);
    bool LoadFromFile(const ustring& path);
    bool LoadFromFileViaFileImage(const ustring& path);
    // An image of the application's resources by name, at 32 bits.
    bool LoadNamedImage(const ustring& name);

    // A platform bitmap holding a copy of the pixels (RGB, RGBA or grey); null for an empty image.
    std::unique_ptr<platform::BitmapImageRep> CreateBitmapImageRep() const;
    static void ReleaseObject(std::unique_ptr<platform::BitmapImageRep>& object);

    bool ConvertTo24Bit();
    bool ConvertTo32Bit();
    bool ConvertToGrayscale();
    bool SwapRedBlue();
    bool FlipVertical();
    bool Crop(int x1, int y1, int x2, int y2);
    bool Resize(int width, int height);
    bool Scale(double factor);

    static bool CanEncodeExtension(const ustring& extension);
    // By the path's extension: jpg/jpeg (quality 1..100), png (level 0..9), bmp/tif/tiff (TIFF data).
    bool SaveToFile(const ustring& path, int quality) const;
    bool SaveToFile(const ustring& path) const;
    static bool EncodeToFile(PLBmpBase* bitmap, PLPicEncoder* encoder, const ustring& path);
    // Uncompressed TIFF of the platform bitmap, whatever the path's extension, written atomically.
    bool SaveAsTIFF(const ustring& path) const;

    // Attaches the accessor to a row (no bounds check: callers pass rows below the height).
    bool GetRowAccessor(int row, PixelRGB* accessor) const;
    // For 32-bit images only: the accessor at pixel (x, y).
    bool GetPixelAccessor(int x, int y, PixelRGB* accessor) const;

    // Pixel operations. The average of each channel (alpha 255 without alpha); 0 for an empty image.
    tavrel::utils::CColor GetAverageColor() const;
    bool SetColorKey(unsigned char red, unsigned char green, unsigned char blue);
    bool SetAllAlpha(double fraction);
    bool ApplyOpacity(double factor);
    // 32-bit images only: every alpha times the factor, clamped and truncated; nothing within 0.001
    // of 1.
    void ScaleAlpha(double factor);
    bool ConvertGreyToAlpha();
    bool ConvertAlphaToGrey();
    // 32-bit images only: clear pixels take the colour, partly clear ones are blended onto it and made
    // opaque. A colour of 0 changes nothing.
    void FlattenOntoColor(const tavrel::utils::CColor& color);
    // 32-bit images only: alpha from darkness (dark opaque, light clear), the colour's red, green and
    // blue when it is not 0, alpha scaled by opacity.
    void ApplyLuminanceMask(const tavrel::utils::CColor& color, double opacity);
    bool ApplyHSLOffset(double hue, double saturation, double lightness, bool flag);
    bool GaussianBlur(double radius, double sigma);
    // The blur's working form, for 8-bit images only: one float per pixel (malloc), and back.
    bool ToFloatBuffer(float*& buffer) const;
    bool FromFloatBuffer(float*& buffer);

private:
    // Brings a freshly decoded bitmap to 24 or 32 bits (see the source).
    void NormalizeDecodedBitmap(bool isBMP);
    // Marks the bitmap as carrying alpha after an operation wrote alpha bytes.
    void markAlpha();

    PLAnyBmp* bmp_ = nullptr;
};

} // namespace tavrel::imageutils
