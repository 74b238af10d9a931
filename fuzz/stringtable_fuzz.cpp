// Fuzz target of the string tables the program finds beside it ("key" = "text"; lines with comments
// and escapes): any bytes give the pairs they hold, never a crash, undefined behaviour, a hang or a
// leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& [key, value] : platform::parseStringTable(text))
    {
        volatile size_t units = key.units().size() + value.units().size();
        (void)units;
    }
    return 0;
}
