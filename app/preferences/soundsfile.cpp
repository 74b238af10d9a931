/*
 * Reads a property list of tool sounds into a map from tool id to sound name. The file reader
 * checks the path and size, loads the bytes and hands them to the byte reader, which translates
 * the keys through a fixed table. A failure gives no map at all, which differs from a map whose
 * names are empty.
 */
#include "app/preferences/soundsfile.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "xml/propertylist.h"

namespace
{

// An id must not be 0, since the lookup returns 0 for an unknown key.
struct ToolSoundKey
{
    const char* key;
    int id;
};

// "MeasuerTool" is the key the file has always used for the tape measure; it stays as spelt.
constexpr std::array<ToolSoundKey, 24> kToolSoundKeys = {{
    {"ArcTool", 21065},
    {"AxisTool", 21126},
    {"CircleTool", 21096},
    {"EraseTool", 21019},
    {"FreehandTool", 21031},
    {"LineTool", 21020},
    {"MeasuerTool", 21024},
    {"MoveTool", 21048},
    {"OffsetTool", 21100},
    {"OrbitTool", 10508},
    {"PaintTool", 21074},
    {"PolygonTool", 21095},
    {"PositionCameraTool", 21169},
    {"ProtractorTool", 21057},
    {"PushPullTool", 21041},
    {"RectangleTool", 21094},
    {"RotateTool", 21129},
    {"ScaleTool", 21236},
    {"SectionTool", 21337},
    {"SelectionTool", 21022},
    {"TurnTool", 10525},
    {"WalkTool", 10520},
    {"ZoomTool", 10509},
    {"ZoomWindowTool", 10526},
}};

} // namespace

int ToolIdForSoundKey(const std::string& key)
{
    // The comparison is exact, including case: "ArcTool" gives 21065, "arctool" gives 0.
    for (const ToolSoundKey& entry : kToolSoundKeys)
        if (key == entry.key)
            return entry.id;
    return 0;
}

std::optional<ToolSoundMap> ReadToolSounds(const unsigned char* bytes, size_t size)
{
    if (bytes == nullptr || size == 0 || size > kMaxSoundsFileSize)
        return std::nullopt;
    std::vector<std::pair<ustring, tavrel::PropertyListElement>> entries;
    if (!tavrel::ReadPropertyListDictionary(bytes, size, entries))
        return std::nullopt;
    // Every known tool gets an empty name first, so callers find an entry even for tools the file
    // leaves out.
    ToolSoundMap sounds;
    for (const ToolSoundKey& entry : kToolSoundKeys)
        sounds[entry.id] = std::string();
    for (const auto& [key, value] : entries)
    {
        // Unknown keys are skipped, so they add no entry under id 0.
        const int id = ToolIdForSoundKey(key.utf8());
        if (id == 0)
            continue;
        // A value of another type or beyond any sound's name is no sound, as an unknown name is.
        const bool bName = value.type == "string" && value.text.size() <= kMaxSoundNameLength;
        sounds[id] = bName ? value.text.utf8() : std::string();
    }
    return sounds;
}

std::optional<ToolSoundMap> ReadToolSoundsFile(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path file(path);
    if (path.empty() || !std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    // Checked before reading, so an oversized file is not loaded into memory.
    const auto size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > kMaxSoundsFileSize)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets the fail state without end-of-file and ends here. ReadToolSounds checks
    // the size again, on the bytes actually read.
    if (!in && !in.eof())
        return std::nullopt;
    return ReadToolSounds(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}
