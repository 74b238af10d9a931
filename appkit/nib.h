// Interface files are builders in code: a builder registered under a nib's name makes the nib's
// objects and connects them to the owner's outlets.
#pragma once

#include <functional>
#include <string>

namespace platform
{
class Object;
}

namespace appkit
{

using NibBuilder = std::function<bool(platform::Object& owner)>;

// Replaces any builder of the name.
void registerNib(const std::string& name, NibBuilder builder);
void unregisterNib(const std::string& name);
// False when no builder has the name or the builder fails.
bool loadNibNamed(const std::string& name, platform::Object& owner);

} // namespace appkit
