// Fuzz target of the two key=value readers of settings: a data file (first byte 0) read into a
// CDatFile and looked up, or a user-defaults file (first byte 1) from which the whole preference set
// is loaded. Any bytes must give values or defaults, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "baseapp/datfile.h"
#include "baseapp/preferences.h"
#include "common/utils/notificationcenter.h"
#include "platform/defaults.h"
#include "platform/string.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

std::filesystem::path ScratchFile()
{
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kv_datafile_fuzz_" + std::to_string(::getpid()));
    return file;
}

void WriteScratch(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (file == nullptr)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    WriteScratch(data + 1, size - 1);
    const CString path(platform::String::fromUTF8(ScratchFile().string()));
    if (data[0] % 2 == 0)
    {
        CDatFile file;
        if (file.Load(path))
        {
            for (const char16_t* key : {u"LENGTH_UNITS", u"LENGTH_SNAP", u"DEFAULT_COUNTRY", u"web", u"", u"\"A\""})
            {
                file.GetString(key, u"default");
                file.GetInt(key, 7);
                file.GetDouble(key, 0.5);
                file.Contains(key);
            }
        }
    }
    else
    {
        CNotificationSuspender quiet;
        platform::UserDefaults::standard().setFile(ScratchFile());
        // The regional defaults print their range reports; the fuzzer's output stays readable without.
        std::FILE* saved = std::freopen("/dev/null", "w", stdout);
        (void)saved;
        Preferences::Load();
    }
    return 0;
}
