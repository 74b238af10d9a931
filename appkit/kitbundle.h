// The kit's own bundle: its string table and images, in the folder "RKit" of the program's
// resources, known by the kit's identifier.
#pragma once

namespace platform
{
class Bundle;
}

namespace appkit
{

inline constexpr const char* kKitBundleIdentifier = "com.korvanta.appkit";

// Follows the program's resources folder when it moves (tests point it at fixtures).
const platform::Bundle& kitBundle();

} // namespace appkit
