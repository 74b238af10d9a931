// Fuzz target of file names as text: any bytes a name may hold come back byte for byte from their text,
// and their shown form holds no unpaired surrogate. Never a crash, undefined behaviour or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/pathtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const platform::String text = platform::pathStringFromBytes(bytes);
    if (platform::pathBytesFromUnits(text.units()) != bytes)
        std::abort();
    const platform::String shownText = platform::shownString(text);
    const std::u16string& shown = shownText.units();
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const char16_t unit = shown[i];
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            if (i + 1 >= shown.size() || shown[i + 1] < 0xDC00 || shown[i + 1] > 0xDFFF)
                std::abort();
            ++i;
        }
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            std::abort();
    }
    return 0;
}
