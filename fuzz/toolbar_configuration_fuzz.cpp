// Fuzz target of a toolbar's configuration as the user defaults give it back: any text. Reading never
// crashes, hangs or leaks; what it takes is only allowed identifiers, each once (spacers aside).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/toolbar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> allowed = {"A",
                                              "B",
                                              "C",
                                              "DisplayStyle",
                                              platform::kToolbarSeparatorItemIdentifier,
                                              platform::kToolbarSpaceItemIdentifier};
    std::vector<std::string> taken;
    bool visible = true;
    if (!platform::Toolbar::parseConfiguration(text, allowed, &taken, &visible))
        return 0;
    for (size_t i = 0; i < taken.size(); ++i)
    {
        if (std::find(allowed.begin(), allowed.end(), taken[i]) == allowed.end())
            std::abort();
        const bool spacer = taken[i] == platform::kToolbarSeparatorItemIdentifier ||
                            taken[i] == platform::kToolbarSpaceItemIdentifier;
        if (!spacer && std::count(taken.begin(), taken.end(), taken[i]) != 1)
            std::abort();
    }
    return 0;
}
