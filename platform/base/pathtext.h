// File names as text. A Linux name is bytes, UTF-8 by convention, yet any byte but '/' and 0 may stand
// in it (a name copied from an old disk or a zip file often holds Latin-1). Every road between a path
// and text goes through here, so that a name with any letters opens, saves and is shown as it is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/string.h"

namespace platform
{

// The name as text: UTF-8 decoded, and each byte that is not part of a well-formed sequence kept as the
// unpaired surrogate U+DC80 + (byte - 0x80), which no decoded character can be. pathFromString gives
// those bytes back, so every name survives the trip through text.
String pathString(const std::filesystem::path& path);
String pathStringFromBytes(std::string_view bytes);
std::filesystem::path pathFromString(const String& text);
std::filesystem::path pathFromUnits(std::u16string_view units);
std::string pathBytesFromUnits(std::u16string_view units);

// The text as a person reads it: a kept byte written "\xHH", so a name that is not UTF-8 is still
// named exactly; everything else as it is.
String shownString(const String& text);
String shownPathString(const std::filesystem::path& path);
// True when the name holds bytes that are not UTF-8.
bool hasUndecodableBytes(const std::filesystem::path& path);

} // namespace platform
