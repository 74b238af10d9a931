// Fuzz target of typed lengths, as the position-camera tool reads its eye height offset from the
// measurements box: any text in any length format and unit parses to a length or to nothing, never a
// crash, a hang or a read beyond the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/CString.h"
#include "foundation/lengthformatter.h"

namespace
{
constexpr size_t kMaxInput = 4096;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    // The first byte picks the format (4) and the unit (6); the rest are UTF-16 units.
    const int format = data[0] & 3;
    const int unit = (data[0] >> 2) % 6;
    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2)
    {
        const char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (u == 0)
            break;
        units.push_back(u);
    }
    const CString text(units.data(), static_cast<int>(units.size()));
    const CLengthFormatter formatter(-1);
    double length = 0.0;
    formatter.Parse(text, &length);
    formatter.Parse(text, &length, format, unit);
    return 0;
}
