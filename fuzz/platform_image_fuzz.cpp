// Fuzz target of the pictures the platform reads itself: a cursor's image file, whose header names its
// format and size, and a bitmap for the user interface decoded from a file's bytes. Any bytes give an
// image or nothing, never a crash, undefined behaviour, a leak or a negative size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"

namespace
{

std::filesystem::path g_input;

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
    if (std::unique_ptr<platform::BitmapImageRep> rep = platform::BitmapImageRep::fromData(data, size))
    {
        if (rep->pixelsWide() <= 0 || rep->pixelsHigh() <= 0 || rep->bitmapData() == nullptr)
            std::abort();
    }
    return 0;
}
