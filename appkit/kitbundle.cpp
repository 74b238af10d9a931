/*
 * Keeps one bundle between calls and replaces it when the resources folder changes, so callers
 * must not hold the reference across a change.
 */
#include "appkit/kitbundle.h"

#include <memory>

#include "platform/base/bundle.h"

namespace appkit
{

const platform::Bundle& kitBundle()
{
    static std::unique_ptr<platform::Bundle> bundle;
    const std::filesystem::path folder = platform::Bundle::main().resourcePath() / "RKit";
    if (!bundle || bundle->resourcePath() != folder)
        bundle = std::make_unique<platform::Bundle>(folder, kKitBundleIdentifier);
    return *bundle;
}

} // namespace appkit
