// What the whole-model fuzz targets share: preferences in a scratch file with the undo log off (a
// reader of outside bytes writes no files), and a model's bytes at one file version for the seeds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/profile.h"
#include "foundation/carchive.h"
#include "foundation/cfile.h"
#include "model/root/korvantamodel.h"
#include "model/undo/versioninfo.h"
#include "platform/defaults.h"

namespace kvfuzz
{

inline void UsePrivatePreferences(const std::string& target)
{
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("kv_" + target + "_" + std::to_string(::getpid()) + ".conf");
    platform::UserDefaults::standard().setFile(scratch);
    WriteProfileBool(u"Undo", u"Logging", FALSE);
}

inline std::vector<uint8_t> WriteSeed(CKorvantaModel& model, int fileVersion)
{
    CVersionInfo::SetFileVersion(fileVersion);
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store);
        model.Serialize(ar);
        ar.Close();
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

} // namespace kvfuzz
