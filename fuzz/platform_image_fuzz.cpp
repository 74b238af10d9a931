// Fuzz target of the pictures the platform reads itself: a cursor's image file, whose header names its
// format and size, and a bitmap for the user interface decoded from a file's bytes. Any bytes give an
// image or nothing, never a crash, undefined behaviour, a leak or a negative size. The bitmap is decoded
// under an allowance of 64 MB and of its work: what the heap gives the decode (every library's blocks,
// metered) may pass it by no more than the bitmap made from the decoded picture and the few blocks the
// decoders do not count. scripts/fuzz runs it under a limit on single allocations and of a second for
// each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "paintlib/pldecodeallowance.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "tests/support/allocationmeter.h"

namespace
{

std::filesystem::path g_input;
constexpr uint64_t kAllowance = 64u << 20;
constexpr uint64_t kUncounted = 2u << 20;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kv_platform_image_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    g_input = folder / "input";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(g_input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (std::shared_ptr<platform::Image> image = platform::Image::fromFile(g_input))
    {
        if (image->width() < 0 || image->height() < 0 || image->format().empty())
            std::abort();
    }
    kvtest::AllocationMeter meter;
    std::unique_ptr<platform::BitmapImageRep> rep;
    {
        PLDecodeAllowance allowance(kAllowance, 8 * kAllowance);
        rep = platform::BitmapImageRep::fromData(data, size);
    }
    const uint64_t repBytes = rep ? static_cast<uint64_t>(rep->bytesPerRow()) * rep->pixelsHigh() : 0;
    if (meter.GetPeak() > kAllowance + kUncounted + repBytes || meter.Overflowed())
        std::abort();
    if (rep && (rep->pixelsWide() <= 0 || rep->pixelsHigh() <= 0 || rep->bitmapData() == nullptr))
        std::abort();
    return 0;
}
