// Fuzz target of the settings file as the program reads it at start: any bytes give the settings the
// lines they hold (the damaged ones left to their defaults and said once), never a crash, undefined
// behaviour, a hang or a leak. A value written back through the settings then reads back the same,
// whatever the file around it held. The file lies on a memory file system when there is one, so that
// the write's syncs cost no disk flush per input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/base/defaults.h"

namespace
{

std::filesystem::path g_folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
    g_folder = base / ("kv_settings_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_folder);
    std::atexit(
        []
        {
            std::error_code ignored;
            std::filesystem::remove_all(g_folder, ignored);
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::filesystem::path file = g_folder / "defaults.conf";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setFile(file);
    // The first bytes, whatever they are (new lines, "=", backslashes), as a value kept and read again.
    const std::string value(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    defaults.setString("Fuzz.Value", value);
    if (!defaults.flush())
        std::abort();
    defaults.setFile(file);
    if (defaults.stringForKey("Fuzz.Value") != value)
        std::abort();
    return 0;
}
