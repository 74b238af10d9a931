#include "appkit/nib.h"

#include <map>

namespace appkit
{

namespace
{

std::map<std::string, NibBuilder>& builders()
{
    static std::map<std::string, NibBuilder> map;
    return map;
}

} // namespace

void registerNib(const std::string& name, NibBuilder builder)
{
    builders()[name] = std::move(builder);
}

void unregisterNib(const std::string& name)
{
    builders().erase(name);
}

bool loadNibNamed(const std::string& name, platform::Object& owner)
{
    auto it = builders().find(name);
    if (it == builders().end() || !it->second)
        return false;
    // A builder may register others while it runs: call a copy.
    const NibBuilder builder = it->second;
    return builder(owner);
}

} // namespace appkit
