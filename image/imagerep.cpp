/*
 * Builds, converts and saves the one library bitmap an ImageRep owns, and moves the cursors that
 * walk its pixels. Bitmaps come from Create, from the copying methods or from a decoder, and
 * decoded ones pass through NormalizeDecodedBitmap, so that pixel code can work with 8, 24 or 32
 * bits. Conversions and filters then change the bitmap in place or put a new one there, so
 * pointers and cursors taken earlier must be fetched again. Exceptions from these library steps
 * are caught and become false or an empty image. Saving picks an encoder by the path's extension.
 */
#include "image/imagerep.h"

#include "foundation/cexception.h"
#include "foundation/pathutils.h"
#include "geometry/tolerance.h"
#include "image/fileimage.h"
#include "paintlib/planybmp.h"
#include "paintlib/planydec.h"
#include "paintlib/plfiltercrop.h"
#include "paintlib/plfilterflip.h"
#include "paintlib/plfilterfliprgb.h"
#include "paintlib/plfiltergrayscale.h"
#include "paintlib/plfilterresizebilinear.h"
#include "paintlib/pljpegenc.h"
#include "paintlib/plpngenc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavrel::imageutils
{

namespace
{
PLPixelFormat pixelFormatOf(int format)
{
    switch (format)
    {
    case ImageRep::kFormatRGB:
        return PLPixelFormat::R8G8B8;
    case ImageRep::kFormatRGBA:
        return PLPixelFormat::A8R8G8B8;
    case ImageRep::kFormatGrey:
        return PLPixelFormat::I8;
    default:
        return PLPixelFormat::DONTCARE;
    }
}

// The extension of the path's file name, lower-cased.
ustring lowerExtension(const ustring& path)
{
    ustring ext = tavrel::utils::GetExtension(path);
    ext.make_lower();
    return ext;
}
} // namespace

// ---- Pixel accessors

PixelRGB::PixelRGB() = default;

PixelRGB::~PixelRGB()
{
    release();
}

// Frees the buffer only when Allocate() made it; attached memory belongs to someone else. The
// accessor ends up empty, so a second call does nothing.
void PixelRGB::release()
{
    if (owns_)
        delete[] buffer_;
    owns_ = false;
    buffer_ = current_ = nullptr;
    count_ = 0;
}

bool PixelRGB::Attach(unsigned char* address, int count)
{
    // Any owned buffer is freed before the address is taken, so the address must not point into
    // it.
    release();
    if (count < 1 || !address)
        return false;
    buffer_ = current_ = address;
    count_ = count;
    return true;
}

bool PixelRGB::Allocate(int count)
{
    release();
    if (count <= 0)
        return false;
    // GetBytesPerPixel() is virtual: 10 pixels take 30 bytes here but 40 in a PixelRGBA.
    buffer_ = current_ = new unsigned char[static_cast<size_t>(count) * GetBytesPerPixel()];
    owns_ = true;
    count_ = count;
    return true;
}

void PixelRGB::SetBuffer(unsigned char* address)
{
    // Saved first because release() zeroes the count, which has to outlive the change of buffer.
    // The new address is not owned and must hold that many pixels.
    const int count = count_;
    release();
    buffer_ = current_ = address;
    count_ = address ? count : 0;
}

// The count does not shrink from step to step, so loops bound themselves by the image width; the
// last step of a row leaves the cursor one past its end.
bool PixelRGB::Next()
{
    if (count_ <= 1)
        return false;
    current_ += GetBytesPerPixel();
    return true;
}

bool PixelRGB::Seek(int index)
{
    if (index < 0 || !buffer_)
        return false;
    // Counted from the start of the run, not from the current pixel. The upper end is not checked:
    // the caller keeps the index below the count.
    current_ = buffer_ + static_cast<size_t>(index) * GetBytesPerPixel();
    return true;
}

void PixelRGBA::SetRGBA(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
{
    current_[red_] = red;
    current_[green_] = green;
    current_[blue_] = blue;
    current_[3] = alpha;
}

// ---- Lifetime and queries

ImageRep::ImageRep() = default;

ImageRep::~ImageRep()
{
    Clear();
}

void ImageRep::Clear()
{
    delete bmp_;
    bmp_ = nullptr;
}

int ImageRep::GetWidth() const
{
    return bmp_ ? bmp_->GetWidth() : 0;
}

int ImageRep::GetHeight() const
{
    return bmp_ ? bmp_->GetHeight() : 0;
}

int ImageRep::GetBytesPerPixel() const
{
    // An empty image has 0 bytes per pixel, so the tests for 4 or 1 in the pixel operations turn
    // it away too.
    return bmp_ ? bmp_->GetBitsPerPixel() / 8 : 0;
}

unsigned char* ImageRep::GetBits() const
{
    return bmp_ ? bmp_->GetPixels() : nullptr;
}

int ImageRep::GetFormat() const
{
    switch (bmp_ ? bmp_->GetBitsPerPixel() : 0)
    {
    case 8:
        return kFormatGrey;
    case 24:
        return kFormatRGB;
    default:
        return kFormatRGBA;
    }
}

bool ImageRep::CopyBits(void* buffer, int size) const
{
    const int bytes = GetImageSize();
    if (buffer && bytes > 0 && size >= bytes)
        std::memcpy(buffer, GetBits(), static_cast<size_t>(bytes));
    return true;
}

// The three counts add up to width x height, which lets NormalizeDecodedBitmap recognise wholly
// clear and wholly opaque images.
void ImageRep::CountAlpha(int& opaque, int& clear, int& partial) const
{
    opaque = clear = partial = 0;
    if (!bmp_)
        return;
    if (GetBytesPerPixel() < 4)
    {
        opaque = GetWidth() * GetHeight();
        return;
    }
    const unsigned char* p = GetBits();
    const int count = GetWidth() * GetHeight();
    for (int i = 0; i < count; ++i, p += 4)
    {
        if (p[3] == 255)
            ++opaque;
        else if (p[3] == 0)
            ++clear;
        else
            ++partial;
    }
}

// ---- Making an image

void ImageRep::Create(int width, int height, int format, int extraRowBytes, const void* pixels)
{
    // The old bitmap is deleted first, so pixels must not point into this image.
    Clear();
    const PLPixelFormat pf = pixelFormatOf(format);
    try
    {
        auto bmp = std::make_unique<PLAnyBmp>();
        // The distance between source rows: 100 RGB pixels with 4 extra bytes make 304.
        const int stride = width * (pf.GetBitsPerPixel() / 8) + extraRowBytes;
        bmp->Create(width, height, pf, static_cast<const PLBYTE*>(pixels), stride);
        // The unique_ptr gives up the bitmap only once it is complete; an exception before that
        // frees it.
        bmp_ = bmp.release();
    }
    catch (...)
    {
        Clear();
    }
}

bool ImageRep::CopyFrom(const ImageRep& other)
{
    // Clear() below would destroy the source of a self-copy. Copying an empty image succeeds and
    // leaves this one empty too.
    if (&other == this)
        return true;
    Clear();
    if (!other.bmp_)
        return true;
    try
    {
        auto bmp = std::make_unique<PLAnyBmp>();
        bmp->CreateCopy(*other.bmp_);
        bmp_ = bmp.release();
        return true;
    }
    catch (...)
    {
        Clear();
        return false;
    }
}

bool ImageRep::CreateResizedCopy(const ImageRep& source, int width, int height)
{
    // Clear() would delete the source, so an image cannot be its own source here; Resize() covers
    // that case.
    if (&source == this)
        return false;
    Clear();
    if (!source.bmp_)
        return true;
    try
    {
        // A grey source is resized in its own depth and only the result widened.
        auto bmp = std::make_unique<PLAnyBmp>();
        PLFilterResizeBilinear(width, height).Apply(source.bmp_, bmp.get());
        if (bmp->GetBitsPerPixel() == 8)
            bmp->CreateCopy(*bmp, PLPixelFormat::X8R8G8B8);
        bmp_ = bmp.release();
        return true;
    }
    catch (...)
    {
        Clear();
        return false;
    }
}

ImageRep* ImageRep::CopyRect(int x1, int y1, int x2, int y2) const
{
    if (!bmp_)
        return nullptr;
    // Corners may come in either order: x1 = 30 and x2 = 10 give left 10 and width 20, and the
    // copy holds columns 29 down to 10.
    const int width = std::abs(x2 - x1), height = std::abs(y2 - y1);
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    if (left < 0 || top < 0 || left + width > GetWidth() || top + height > GetHeight())
        return nullptr;
    auto copy = std::make_unique<ImageRep>();
    copy->Create(width, height, GetFormat(), 0, nullptr);
    if (!copy->IsValid())
        return nullptr;
    const int bpp = GetBytesPerPixel();
    for (int i = 0; i < height; ++i)
    {
        // For y2 < y1 rows are read from the bottom up: top 5 and height 3 give rows 7, 6, 5.
        const int sourceRow = y2 < y1 ? top + height - 1 - i : top + i;
        const unsigned char* in = GetBits() + static_cast<size_t>(sourceRow) * GetRowBytes() + left * bpp;
        unsigned char* out = copy->GetBits() + static_cast<size_t>(i) * copy->GetRowBytes();
        // Mirroring moves whole pixels, since reversing single bytes would also reverse the
        // channels.
        if (x2 >= x1)
            std::memcpy(out, in, static_cast<size_t>(width) * bpp);
        else
            for (int x = 0; x < width; ++x)
                std::memcpy(out + static_cast<size_t>(width - 1 - x) * bpp, in + static_cast<size_t>(x) * bpp,
                            bpp);
    }
    return copy.release();
}

// Needs bmp_ to be set, and runs inside the callers' try blocks, which clear the image if it
// throws.
void ImageRep::NormalizeDecodedBitmap(bool isBMP)
{
    // Grey pictures (one-bit ones and those of a grey palette too) stay one byte a pixel, as grey
    // values; a coloured palette and 16-bit pixels become 24 bits.
    if (bmp_->GetBitsPerPixel() == 8)
    {
        if (bmp_->IsGreyscale())
            return;
        const PLPixel32* palette = bmp_->GetPalette();
        const bool greyPalette =
            std::all_of(palette, palette + 256, [](const PLPixel32& c) { return c.r == c.g && c.g == c.b; });
        if (!greyPalette)
        {
            ConvertTo24Bit();
            return;
        }
        // Replaces each index by its grey: index 3 becomes 200 if entry 3 is (200, 200, 200). The
        // grey palette goes in only afterwards, as the loop still reads the old one.
        PLBYTE* p = bmp_->GetPixels();
        const long long count = static_cast<long long>(GetWidth()) * GetHeight();
        for (long long i = 0; i < count; ++i)
            p[i] = palette[p[i]].r;
        bmp_->SetGreyPalette();
        return;
    }
    if (bmp_->GetBitsPerPixel() < 24)
    {
        ConvertTo24Bit();
        return;
    }
    if (!bmp_->HasAlpha())
    {
        ConvertTo24Bit();
        return;
    }
    // A picture with alpha keeps its depth unless it is a BMP with every alpha 0; when every pixel
    // is opaque only the alpha mark is taken off.
    int opaque = 0, clear = 0, partial = 0;
    CountAlpha(opaque, clear, partial);
    const int count = GetWidth() * GetHeight();
    // BMP files store 0 in the fourth byte: all clear means no alpha at all.
    if (clear == count && isBMP)
        ConvertTo24Bit();
    else if (opaque == count)
        bmp_->SetHasAlpha(false);
}

bool ImageRep::DecodeFileImage(const FileImage& fileImage)
{
    // Tested before Clear(), so a file image without data leaves the present bitmap alone.
    if (!fileImage.data_ || fileImage.length_ == 0)
        return false;
    Clear();
    try
    {
        PLAnyPicDecoder decoder;
        // Held in bmp_ from the start because the normalising step works on that member; after an
        // exception Clear() frees it.
        bmp_ = new PLAnyBmp;
        decoder.MakeBmpFromMemory(fileImage.data_, static_cast<int>(fileImage.length_), bmp_);
        decoder.Close();
        NormalizeDecodedBitmap(fileImage.format_ == FileImage::kFormatBMP);
        return true;
    }
    catch (...)
    {
        Clear();
        return false;
    }
}

bool ImageRep::LoadFromFile(const ustring& path)
{
    Clear();
    try
    {
        PLAnyPicDecoder decoder;
        bmp_ = new PLAnyBmp;
        decoder.OpenFile(path.utf8().c_str());
        decoder.MakeBmp(bmp_);
        const int format = decoder.GetFileFormat();
        decoder.Close();
        NormalizeDecodedBitmap(format == PL_FT_WINBMP);
    }
    catch (...)
    {
        Clear();
        // A second attempt after the direct route failed: the file is loaded into a FileImage and
        // decoded from memory. Its outcome shows in IsValid() below.
        LoadFromFileViaFileImage(path);
    }
    return IsValid();
}

bool ImageRep::LoadFromFileViaFileImage(const ustring& path)
{
    Clear();
    FileImage file;
    if (file.LoadFromFile(path))
        DecodeFileImage(file);
    return IsValid();
}

// ---- Converting

bool ImageRep::ConvertTo24Bit()
{
    if (bmp_ && bmp_->GetBitsPerPixel() == 24)
        return true;
    if (!bmp_)
        return false;
    try
    {
        // The copy is finished before the old bitmap is deleted, so a failed conversion keeps the
        // image as it was.
        auto bmp = std::make_unique<PLAnyBmp>();
        bmp->CreateCopy(*bmp_, PLPixelFormat::R8G8B8);
        delete bmp_;
        bmp_ = bmp.release();
        KV_ASSERT(bmp_->GetBitsPerPixel() == 24);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool ImageRep::ConvertTo32Bit()
{
    // Only 8 and 24 bits are widened. An empty image also answers true, so callers that need
    // pixels test IsValid() themselves.
    if (!bmp_ || (bmp_->GetBitsPerPixel() != 8 && bmp_->GetBitsPerPixel() != 24))
        return true;
    try
    {
        auto bmp = std::make_unique<PLAnyBmp>();
        bmp->CreateCopy(*bmp_, PLPixelFormat::X8R8G8B8);
        delete bmp_;
        bmp_ = bmp.release();
        KV_ASSERT(bmp_->GetBitsPerPixel() == 32);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool ImageRep::ConvertToGrayscale()
{
    if (!bmp_)
        return false;
    if (bmp_->GetBitsPerPixel() == 8)
        return true;
    try
    {
        PLFilterGrayscale().ApplyInPlace(bmp_);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool ImageRep::SwapRedBlue()
{
    if (!bmp_)
        return false;
    // Grey has no red and blue to swap, which counts as success.
    if (bmp_->GetBitsPerPixel() == 8)
        return true;
    try
    {
        PLFilterFlipRGB().ApplyInPlace(bmp_);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool ImageRep::FlipVertical()
{
    if (!bmp_)
        return false;
    try
    {
        PLFilterFlip().ApplyInPlace(bmp_);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool ImageRep::Crop(int x1, int y1, int x2, int y2)
{
    if (!bmp_)
        return false;
    try
    {
        PLFilterCrop(x1, y1, x2, y2).ApplyInPlace(bmp_);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool ImageRep::Resize(int width, int height)
{
    if (!bmp_)
        return false;
    try
    {
        PLFilterResizeBilinear(width, height).ApplyInPlace(bmp_);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool ImageRep::Scale(double factor)
{
    const double tolerance = tavrel::geometry::g_lengthTolerance;
    if (factor <= -tolerance)
        return false;
    if (std::fabs(factor - 1.0) < tolerance)
        return true;
    // Sizes are truncated: 640 x 480 scaled by 0.33 becomes 211 x 158.
    return Resize(static_cast<int>(factor * GetWidth()), static_cast<int>(factor * GetHeight()));
}

// ---- Saving

bool ImageRep::CanEncodeExtension(const ustring& extension)
{
    ustring ext = extension;
    ext.make_lower();
    // Names without the dot, matching the branches of SaveToFile(); a new format has to be added
    // in both places.
    for (const char* known : {"jpg", "jpeg", "bmp", "tif", "tiff", "png"})
        if (ext == known)
            return true;
    return false;
}

bool ImageRep::SaveToFile(const ustring& path, int quality) const
{
    if (!bmp_)
        return false;
    const ustring ext = lowerExtension(path);
    try
    {
        if (ext == "jpg" || ext == "jpeg")
        {
            PLJPEGEncoder encoder;
            encoder.SetQuality(std::clamp(quality, 1, 100));
            if (GetBytesPerPixel() == 4)
                return EncodeToFile(bmp_, &encoder, path);
            // 8-bit and 24-bit images reach the JPEG encoder through a temporary 32-bit copy,
            // which lives until the file is written.
            PLAnyBmp wide;
            wide.CreateCopy(*bmp_, PLPixelFormat::X8R8G8B8);
            return EncodeToFile(&wide, &encoder, path);
        }
        if (ext == "bmp" || ext == "tif" || ext == "tiff")
            return SaveAsTIFF(path);
        if (ext == "png")
        {
            PLPNGEncoder encoder;
            encoder.SetCompressionLevel(static_cast<unsigned short>(std::clamp(quality, 0, 9)));
            return EncodeToFile(bmp_, &encoder, path);
        }
    }
    catch (...)
    {
    }
    // Reached for an unknown extension and after an exception caught above.
    return false;
}

bool ImageRep::SaveToFile(const ustring& path) const
{
    const ustring ext = lowerExtension(path);
    // JPEG gets quality 70 and PNG level 4; the TIFF branch takes no quality, so 0 merely fills
    // the parameter.
    const int quality = ext == "jpg" || ext == "jpeg" ? 70 : (ext == "png" ? 4 : 0);
    return SaveToFile(path, quality);
}

bool ImageRep::EncodeToFile(PLBmpBase* bitmap, PLPicEncoder* encoder, const ustring& path)
{
    if (!encoder || !bitmap || path.empty())
        return false;
    try
    {
        encoder->MakeFileFromBmp(path.utf8().c_str(), bitmap);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// ---- Pixel accessors

bool ImageRep::GetRowAccessor(int row, PixelRGB* accessor) const
{
    if (!accessor)
        return false;
    // Row 2 of a 100-pixel RGB image starts at byte 600. The accessor steps by its own pixel size,
    // so 32-bit rows need a PixelRGBA. For an empty image the accessor is emptied and the answer
    // is still true.
    unsigned char* start = bmp_ ? GetBits() + static_cast<size_t>(row) * GetRowBytes() : nullptr;
    accessor->Attach(start, GetWidth());
    return true;
}

bool ImageRep::GetPixelAccessor(int x, int y, PixelRGB* accessor) const
{
    if (GetBytesPerPixel() != 4 || !GetRowAccessor(y, accessor))
        return false;
    return accessor->Seek(x);
}

void ImageRep::markAlpha()
{
    // ConvertTo32Bit() copies into X8R8G8B8, a format without alpha, so the mark has to be set
    // once the fourth byte carries meaning.
    if (bmp_ && bmp_->GetBitsPerPixel() == 32)
        bmp_->SetHasAlpha(true);
}

} // namespace tavrel::imageutils
