// Fuzz target of the XDG user-dirs file the documents folder is read from: any bytes as
// $XDG_CONFIG_HOME/user-dirs.dirs give a folder (the one they name, or the home's Documents), never a
// crash, undefined behaviour, a hang or a leak. HOME and XDG_CONFIG_HOME point at a scratch folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/base/files.h"

namespace
{

std::filesystem::path g_config;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kv_userdirs_fuzz_" + std::to_string(::getpid()));
    g_config = folder / "config";
    std::filesystem::create_directories(g_config);
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", g_config.c_str(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(g_config / "user-dirs.dirs", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (platform::documentsDirectory().empty())
        std::abort();
    return 0;
}
