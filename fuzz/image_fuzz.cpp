// Fuzz target of the image decoders: any bytes must give an image or a refusal, never a crash, a leak,
// an exit or an unbounded allocation. A decoded image must hold exactly the pixels its size claims, and
// its PNG encoding must decode back to the same pixels, its TIFF encoding to the same size. Headers of
// every size reach the decoders, which decode under an allowance of 64 MB and of its work, as a model's
// pictures do under their budget: what the heap gives the decode (every library's blocks, metered) may
// pass the allowance by no more than the few blocks the decoders do not count. scripts/fuzz also runs
// this target under a limit on single allocations and of a second for each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/fileimage.h"
#include "image/imagerep.h"
#include "paintlib/planydec.h"
#include "paintlib/pldecodeallowance.h"
#include "tests/support/allocationmeter.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
constexpr uint64_t kAllowance = 64u << 20;
constexpr uint64_t kWork = 8 * kAllowance;
// What the decoders take without counting it: libjpeg's tables, libtiff's directory, giflib's records.
constexpr uint64_t kUncounted = 2u << 20;

using tavrel::imageutils::ImageRep;

// Reads one byte of every page of the pixels and the last one, so that the sanitizer sees a buffer
// shorter than the size claims without the run slowing down on large pictures.
unsigned Checksum(const ImageRep& image)
{
    const unsigned char* bits = image.GetBits();
    const int size = image.GetImageSize();
    unsigned sum = 0;
    for (int i = 0; i < size; i += 4096)
        sum = sum * 31 + bits[i];
    return sum + bits[size - 1];
}

// Where the checksums go, so that the reads behind them are never optimised away.
volatile unsigned g_checksum;

// TIFF is written from 32 bits, so only PNG must give back the very bytes.
void CheckLosslessRoundTrip(const ImageRep& image, uint32_t format)
{
    FileImage encoded;
    if (!encoded.Encode(image, format, 4))
        return;
    ImageRep back;
    if (!back.DecodeFileImage(encoded))
        std::abort();
    if (back.GetWidth() != image.GetWidth() || back.GetHeight() != image.GetHeight())
        std::abort();
    if (format == FileImage::kFormatPNG &&
        (back.GetBytesPerPixel() != image.GetBytesPerPixel() ||
         std::memcmp(back.GetBits(), image.GetBits(), static_cast<size_t>(image.GetImageSize())) != 0))
        std::abort();
}
// The most pixels the bytes' coding can fill, as their decoder checked it when it read the header.
long long FillablePixels(const uint8_t* data, size_t size)
{
    try
    {
        PLAnyPicDecoder decoder;
        decoder.OpenMemory(data, static_cast<int>(size));
        return decoder.GetFillablePixels();
    }
    catch (...)
    {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kMaxInput)
        return 0;
    FileImage file;
    ImageRep image;
    {
        kvtest::AllocationMeter meter;
        PLDecodeAllowance allowance(kAllowance, kWork);
        // Quality -1 makes a JPEG estimate its quality from its tables as well.
        const bool bRead = file.SetData(static_cast<uint32_t>(size), data, -1) && image.DecodeFileImage(file);
        // The bytes' copy is the file image's, not the decoders'.
        if (meter.GetPeak() > kAllowance + kUncounted + 2 * size || meter.Overflowed())
            std::abort();
        if (!bRead)
            return 0;
    }
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0)
        std::abort();
    // More pixels than the file's coding can fill means a decoder allocated what its file cannot back:
    // flagged at once instead of waiting for a slow run's timeout.
    if (static_cast<long long>(image.GetWidth()) * image.GetHeight() > FillablePixels(data, size))
        std::abort();
    g_checksum = Checksum(image);
    int opaque = 0, clear = 0, partial = 0;
    image.CountAlpha(opaque, clear, partial);
    if (opaque + clear + partial != image.GetWidth() * image.GetHeight())
        std::abort();
    // Small pictures only: encoding is slow and adds nothing to the decoders' coverage.
    if (image.GetImageSize() <= 16 * 1024)
    {
        CheckLosslessRoundTrip(image, FileImage::kFormatPNG);
        CheckLosslessRoundTrip(image, FileImage::kFormatTIFF);
    }
    return 0;
}
