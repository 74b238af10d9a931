// Reading a package straight through minizip, independently of the archive wrapper under test.
#pragma once

#include <minizip/unzip.h>

#include <string>
#include <vector>

namespace kvtest
{

// The entry names in archive order; empty when the file is no zip archive.
inline std::vector<std::string> ZipEntryNames(const std::string& path)
{
    std::vector<std::string> names;
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr)
        return names;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip))
    {
        char name[1024] = {};
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) == UNZ_OK)
            names.emplace_back(name);
    }
    unzClose(zip);
    return names;
}

// The bytes of one entry; empty when it is missing.
inline std::string ZipEntryBytes(const std::string& path, const std::string& entry)
{
    std::string bytes;
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr)
        return bytes;
    if (unzLocateFile(zip, entry.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK)
    {
        char buffer[4096];
        int got;
        while ((got = unzReadCurrentFile(zip, buffer, sizeof(buffer))) > 0)
            bytes.append(buffer, static_cast<size_t>(got));
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return bytes;
}

} // namespace kvtest
