// The tool sounds file "Sounds.plist": an XML property list whose root dictionary maps tool keys
// ("OrbitTool") to the names of system sounds. The file is the user's and may be anything.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

// Larger files are no sounds file of ours and are not parsed.
constexpr size_t kMaxSoundsFileSize = 1 << 20;
// A longer value names no system sound; the tool stays silent.
constexpr size_t kMaxSoundNameLength = 255;

// Tool command id to sound name; an empty name is silence.
using ToolSoundMap = std::map<int, std::string>;

// The sound of every tool of the known keys from the bytes of a "Sounds.plist": the file's value for
// the tool's key, or "" when it has none, a value that is no string or one too long. Unknown keys are
// ignored; of a repeated key the last counts. No map when the bytes are no property list whose root
// is a dictionary, or are too many.
std::optional<ToolSoundMap> ReadToolSounds(const unsigned char* bytes, size_t size);
// The same from a file; no map also when it is missing or unreadable.
std::optional<ToolSoundMap> ReadToolSoundsFile(const std::string& path);
// The command id a tool key of the file stands for; 0 for none.
int ToolIdForSoundKey(const std::string& key);
