// Fuzz target of the colour archive as the pasteboard and the colour lists hand it over, with the
// material colour registered: any bytes give a colour or none, never a crash, a hang or a leak. A colour
// that was read is written again; that archive reads back, and writing it once more gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/common/korvantacolor.h"
#include "platform/colors/colors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterKorvantaColor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const platform::ColorRef color = platform::Color::colorFromArchivedData(data, size);
    if (!color)
        return 0;
    const std::vector<unsigned char> first = platform::Color::archivedData(*color);
    const platform::ColorRef back = platform::Color::colorFromArchivedData(first.data(), first.size());
    if (!back)
        std::abort();
    const std::vector<unsigned char> second = platform::Color::archivedData(*back);
    const platform::ColorRef again = platform::Color::colorFromArchivedData(second.data(), second.size());
    if (!again || platform::Color::archivedData(*again) != second)
        std::abort();
    return 0;
}
