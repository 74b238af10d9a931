// Fuzz target of the measurements box readers: any typed text gives a finite number or none, a
// bracketed point of three finite lengths or none, and scale factors whose text reads back; never a
// crash or a read beyond the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/scaleformatter.h"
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

    double point[3] = {0.0, 0.0, 0.0};
    bool bRelative = false;
    if (ReadTypedCoordinates(text, point, bRelative) &&
        (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2])))
        std::abort();

    // Factors read from any text are finite, and their own text reads back to as many.
    const CScaleFormatter formatter(3);
    double factors[3] = {0.0, 0.0, 0.0};
    const int count = formatter.ParseFactors(text, factors);
    if (count < 0 || count > 3)
        std::abort();
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(factors[i]))
            std::abort();
    if (count > 0)
    {
        const CString shown = count == 1   ? formatter.Format(factors[0])
                              : count == 2 ? formatter.Format(factors[0], factors[1])
                                           : formatter.Format(factors[0], factors[1], factors[2]);
        double again[3];
        if (formatter.ParseFactors(shown, again) != count)
            std::abort();
    }
    // Degrees of freedom a scaling of each kind has: 1 to 7 in space, 1 to 3 in the plane.
    double scale[3] = {1.0, 1.0, 1.0};
    const bool bSpatial = size % 3 != 0;
    const int dofs = 1 + static_cast<int>(bSpatial ? size % 7 : size % 3);
    formatter.Parse(text, size % 2 == 0, bSpatial, dofs, scale);
    return 0;
}
