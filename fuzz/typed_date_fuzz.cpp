// Fuzz target of typed times and dates, as the shadow fields read them: any text reads as a time, a
// date or nothing, never a crash, a hang or a read beyond the text, and what it reads is in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/typeddate.h"

namespace
{
constexpr size_t kMaxInput = 4096;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    // UTF-16 units, low byte first, as the text fields hold them.
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    TypedTime time;
    if (ReadTypedTime(units, time) && (time.hour < 0 || time.hour > 23 || time.minute < 0 ||
                                       time.minute > 59 || time.second < 0 || time.second > 59))
        std::abort();
    TypedDate date;
    if (ReadTypedDate(units, date) && (date.year < 0 || date.year > 9999 || date.month < 1 ||
                                       date.month > 12 || date.day < 1 || date.day > 31))
        std::abort();
    return 0;
}
