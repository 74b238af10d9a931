// Fuzz target of a toolbar's configuration as the user defaults give it back: any text. Reading never
// crashes, hangs or leaks; what it takes is each text once (spacers aside).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/menus/toolbar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> taken;
    bool visible = true;
    if (!platform::Toolbar::parseConfiguration(text, &taken, &visible))
        return 0;
    for (size_t i = 0; i < taken.size(); ++i)
    {
        const bool spacer = taken[i] == platform::kToolbarSeparatorItemIdentifier ||
                            taken[i] == platform::kToolbarSpaceItemIdentifier ||
                            taken[i] == platform::kToolbarFlexibleSpaceItemIdentifier;
        if (!spacer && std::count(taken.begin(), taken.end(), taken[i]) != 1)
            std::abort();
    }
    return 0;
}
