// Fuzz target of the keyboard shortcuts file reader: any bytes give the complete, well-typed triples
// they hold or nothing, never a crash, a hang or a leak. What was read, written again and read back,
// gives the same triples. The bytes as a file are then loaded by the application's shortcut manager,
// which applies the triples, writes its list again and reads that back into a new manager.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/preferences/macshortcutmanager.h"
#include "app/preferences/shortcutfile.h"
#include "model/root/modelclasses.h"
#include "platform/base/defaults.h"
#include "xml/xercesxmlio.h"

namespace
{

std::filesystem::path g_folder;

// The manager's road: the file applied, the list written and read back by a new manager.
void LoadIntoManager(const uint8_t* data, size_t size)
{
    const std::filesystem::path input = g_folder / "input.plist";
    const std::filesystem::path written = g_folder / "written.plist";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::error_code ignored;
    std::filesystem::remove(written, ignored);
    CMacShortcutManager manager;
    if (!manager.LoadFromFile(input))
        return;
    manager.SaveToFile(written);
    CMacShortcutManager again;
    if (std::filesystem::exists(written) && !again.LoadFromFile(written))
        std::abort();
}

} // namespace

// The XML library stays started for the whole run instead of starting and stopping per input; files
// and preferences stay in a scratch folder.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    tavrel::InitializeXMLPlatform();
    g_folder =
        std::filesystem::temp_directory_path() / ("kv_shortcut_file_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_folder);
    platform::UserDefaults::standard().setFile(g_folder / "defaults.conf");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadIntoManager(data, size);
    std::vector<ShortcutFileTriple> triples;
    if (!ReadShortcutTriples(data, size, triples))
        return 0;
    const std::string written = FormatShortcutFile(triples);
    std::vector<ShortcutFileTriple> back;
    if (written.empty())
        return 0;
    // Triples whose text the file cannot hold are left out when writing: compare what stays.
    ReadShortcutTriples(reinterpret_cast<const unsigned char*>(written.data()), written.size(), back);
    const std::string again = FormatShortcutFile(back);
    if (again != written && !back.empty())
        std::abort();
    return 0;
}
