// Fuzz target of the HTML reader of attributed text (the about box's credits document): any bytes
// give a text whose runs cover it exactly, and that writes itself back as HTML, never a crash,
// undefined behaviour, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/text/attributedstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const platform::AttributedString text =
        platform::AttributedString::fromHTML(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t covered = 0;
    for (const auto& run : text.runs())
        covered += run.length;
    if (covered != text.length())
        std::abort();
    volatile size_t written = text.toHTML().size();
    (void)written;
    return 0;
}
