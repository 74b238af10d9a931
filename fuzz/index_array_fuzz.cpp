// Fuzz target of what a drag carries onto a list matrix: any bytes under the index-array type, read
// as a property list, never a crash, undefined behaviour or leak. What reads back as an array of
// integers writes out and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "appkit/listmatrix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::vector<unsigned char> bytes(data, data + size);
    const auto list = appkit::parsePropertyList(bytes);
    if (list && list->className == "NSArray")
    {
        const auto again = appkit::parsePropertyList(appkit::encodeIndexArray(list->integers));
        if (!again || again->integers != list->integers)
            std::abort();
    }
    return 0;
}
