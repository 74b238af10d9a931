// Fuzz target of a toolbar's configuration as the user defaults give it back: any text. Reading never
// crashes, hangs or leaks; what it takes is each text once (spacers aside).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/menus/toolbar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> taken;
    bool visible = true;
    if (!platform::Toolbar::parseConfiguration(text, &taken, &visible))
        return 0;
    // Checked in time in proportion to the list, as long lists are what the reader must take fast.
    std::unordered_set<std::string> seen;
    for (const std::string& identifier : taken)
    {
        const bool spacer = identifier == platform::kToolbarSeparatorItemIdentifier ||
                            identifier == platform::kToolbarSpaceItemIdentifier ||
                            identifier == platform::kToolbarFlexibleSpaceItemIdentifier;
        if (!spacer && !seen.insert(identifier).second)
            std::abort();
    }
    return 0;
}
