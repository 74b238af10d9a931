#include "foundation/supportfolders.h"

#include <system_error>

#include "platform/bundle.h"
#include "platform/files.h"
#include "platform/string.h"

namespace fs = std::filesystem;

const char* const kProductSupportFolderName = "Qelmar Korvanta 7/Korvanta";

namespace
{

bool IsFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool Exists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// A name or subfolder that climbs out of the folder it is looked up in is never searched.
bool StaysInside(const fs::path& relative)
{
    if (relative.is_absolute())
        return false;
    for (const fs::path& part : relative)
    {
        if (part == "..")
            return false;
    }
    return true;
}

std::string Upper(const std::string& text)
{
    return platform::String::fromUTF8(text).uppercase().utf8();
}

// The folder at the relative path under the user's data folder, made level by level, stopping at the
// first level that is missing and cannot be made.
fs::path UserDataFolder(const fs::path& relative)
{
    fs::path folder = platform::applicationSupportDirectory();
    if (folder.empty() || (!IsFolder(folder) && !platform::FileManager::createDirectory(folder, true)))
        return fs::path();
    for (const fs::path& level : relative)
    {
        folder /= level;
        if (IsFolder(folder))
            continue;
        if (Exists(folder) || !platform::FileManager::createDirectory(folder, false))
            return fs::path();
    }
    return folder;
}

} // namespace

fs::path GetUserSupportFolder()
{
    return UserDataFolder(kProductSupportFolderName);
}

fs::path GetUserProductFolder()
{
    return UserDataFolder("Korvanta");
}

fs::path GetLocalSupportFolder()
{
    const fs::path machine = platform::machineApplicationSupportDirectory();
    if (machine.empty())
        return fs::path();
    const fs::path folder = machine / kProductSupportFolderName;
    return IsFolder(folder) ? folder : fs::path();
}

fs::path FindFileInFolder(const fs::path& name, const fs::path& folder, const fs::path& subfolder)
{
    if (name.empty() || folder.empty())
        return fs::path();
    if (Exists(folder / name))
        return folder / name;
    if (!subfolder.empty() && Exists(folder / subfolder / name))
        return folder / subfolder / name;
    return fs::path();
}

CString FindSupportFolder(LPCTSTR lpszName, LPCTSTR lpszSubfolder)
{
    if (lpszName == nullptr || lpszName[0] == 0)
        return CString();
    const fs::path name = platform::String(lpszName).utf8();
    std::string subfolderText = lpszSubfolder ? platform::String(lpszSubfolder).utf8() : std::string();
    if (!subfolderText.empty() && subfolderText.back() == '\\')
        subfolderText.pop_back();
    const fs::path subfolder = subfolderText;
    if (!StaysInside(name) || !StaysInside(subfolder))
        return CString();

    fs::path found = FindFileInFolder(name, GetUserSupportFolder(), subfolder);
    if (found.empty())
        found = FindFileInFolder(name, GetLocalSupportFolder(), subfolder);
    const platform::Bundle& bundle = platform::Bundle::main();
    if (found.empty() && !subfolder.empty())
    {
        // The subfolder's first component as a folder of the resources, the rest below it.
        auto part = subfolder.begin();
        const fs::path resourceFolder = bundle.resourcePath() / *part;
        fs::path rest;
        for (++part; part != subfolder.end(); ++part)
            rest /= *part;
        if (IsFolder(resourceFolder))
            found = FindFileInFolder(name, resourceFolder, rest);
    }
    if (found.empty())
    {
        const std::string stem = name.stem().string();
        std::string extension = name.extension().string();
        if (!extension.empty())
            extension.erase(0, 1);
        found = bundle.pathForResource(
            name.parent_path().empty() ? stem : (name.parent_path() / stem).string(), extension);
        if (found.empty())
            found = bundle.pathForResource(Upper(stem), Upper(extension));
    }
    if (found.empty())
        return CString();
    return CString(platform::String::fromUTF8(found.string()));
}
