// Fuzz target of the measurements box reader: any typed text gives a finite number or none, never a
// crash or a read beyond the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/typedtext.h"

namespace
{
constexpr size_t kMaxInput = 4096;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    // Pairs of bytes are UTF-16 units, as the view hands typed characters on.
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
    {
        const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    const CString text(units.data(), static_cast<int>(units.size()));
    double value = 0.0;
    if (ReadTypedNumber(text, value) && !std::isfinite(value))
        std::abort();
    return 0;
}
