// Fuzz target of the tool sounds file reader: any bytes give a sound name (possibly empty) for every
// known tool, or no map at all, never a crash, a hang or a leak. What was read, written again under
// the tools' keys and read back, then written and read once more, gives the same names both times.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/preferences/soundsplayer.h"
#include "xml/xercesxmlio.h"
#include "xml/xmlclasses.h"

namespace
{

const char* const kFuzzToolKeys[] = {
    "ArcTool",       "AxisTool",    "CircleTool",         "EraseTool",      "FreehandTool",
    "LineTool",      "MeasuerTool", "MoveTool",           "OffsetTool",     "OrbitTool",
    "PaintTool",     "PolygonTool", "PositionCameraTool", "ProtractorTool", "PushPullTool",
    "RectangleTool", "RotateTool",  "ScaleTool",          "SectionTool",    "SelectionTool",
    "TurnTool",      "WalkTool",    "ZoomTool",           "ZoomWindowTool",
};

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// The map as a file, every name as its tool's string; nothing when a name holds text an XML document
// cannot carry as it is.
std::optional<std::string> Written(const ToolSoundMap& sounds)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    for (const char* key : kFuzzToolKeys)
    {
        const std::string& name = sounds.at(ToolIdForSoundKey(key));
        for (unsigned char c : name)
            if (c < 0x20)
                return std::nullopt;
        body += std::string("<key>") + key + "</key><string>" + Escaped(name) + "</string>";
    }
    return body + "</dict></plist>\n";
}

std::optional<ToolSoundMap> Read(const std::string& text)
{
    return ReadToolSounds(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tavrel::RegisterXmlClasses();
    tavrel::InitializeXMLPlatform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<ToolSoundMap> sounds = ReadToolSounds(data, size);
    if (!sounds)
        return 0;
    if (sounds->size() != std::size(kFuzzToolKeys))
        std::abort();
    for (const auto& [id, name] : *sounds)
        if (name.size() > 3 * kMaxSoundNameLength)
            std::abort();
    const std::optional<std::string> first = Written(*sounds);
    if (!first)
        return 0;
    const std::optional<ToolSoundMap> back = Read(*first);
    if (!back)
        std::abort();
    const std::optional<std::string> second = Written(*back);
    if (!second)
        return 0;
    const std::optional<ToolSoundMap> again = Read(*second);
    if (!again || *again != *back)
        std::abort();
    return 0;
}
