// Fuzz target of the two key=value readers of settings: a data file (first byte 0) read into a
// CDatFile and looked up, or a user-defaults file (first byte 1) whose entries are read back as the
// preferences read them (integers, doubles, booleans, texts, lengths). Any bytes must give values or
// defaults, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "foundation/lengthformatter.h"
#include "foundation/profile.h"
#include "platform/base/defaults.h"
#include "platform/base/string.h"
#include "view/document/datfile.h"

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

const char16_t* const kKeys[] = {u"AutoSave",    u"SnapLength",  u"SnapAngle",
                                 u"BrowserHome", u"MaxDrawTime", u"x"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    WriteScratch(data + 1, size - 1);
    if (data[0] % 2 == 0)
    {
        CDatFile file;
        if (file.Load(CString(platform::String::fromUTF8(ScratchFile().string()))))
        {
            for (const char16_t* key :
                 {u"LENGTH_UNITS", u"LENGTH_SNAP", u"DEFAULT_COUNTRY", u"web", u"", u"\"A\""})
            {
                file.GetString(key, u"default");
                file.GetInt(key, 7);
                file.GetDouble(key, 0.5);
                file.Contains(key);
            }
        }
        return 0;
    }
    platform::UserDefaults::standard().setFile(ScratchFile());
    for (const char16_t* section : {u"Preferences", u"LODPreferences"})
    {
        for (const char16_t* key : kKeys)
        {
            GetProfileInt(section, key, 1);
            GetProfileDouble(section, key, 1.0);
            GetProfileBool(section, key, TRUE);
            const CString text = GetProfileString(section, key, u"");
            double length = 0.0;
            CLengthFormatter(-1, 0).Parse(text, &length);
        }
    }
    return 0;
}
