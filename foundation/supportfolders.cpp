/*
 * Locates support files and folders by trying places in a fixed order: the user's, the machine's
 * and the site's support folder, then, for some lookups, the application's resources. The
 * multi-folder searches take 16-bit names, refuse those that could leave a folder, match
 * components through one resolver that ignores case, and answer full paths as text. They only
 * read. Folders are made by the getters of the user's folders, CreateUserSupportFolder and
 * EnsureDirectory. Nothing is cached, so a later call can answer differently once folders appear
 * or vanish.
 */
#include "foundation/supportfolders.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/base/bundle.h"
#include "platform/base/files.h"
#include "platform/base/pathtext.h"
#include "platform/base/string.h"

namespace fs = std::filesystem;

// A relative path of two components. Code that makes or checks it walks it as an fs::path, one
// level at a time, so the slash here decides how many folders are made.
const char* const kProductSupportFolderName = "Qelmar Korvanta 7/Korvanta";

namespace
{

bool IsFolder(const fs::path& path)
{
    // The error_code overload keeps an unreadable path from throwing; such a path counts as no
    // folder.
    std::error_code error;
    return fs::is_directory(path, error);
}

bool Exists(const fs::path& path)
{
    // Links are followed, so a link whose target is gone counts as missing.
    std::error_code error;
    return fs::exists(path, error);
}

// A name or subfolder that climbs out of the folder it is looked up in is never searched.
bool StaysInside(const fs::path& relative)
{
    // Joining an absolute path with operator/ discards the folder on the left, so it would escape
    // the search just as ".." does.
    if (relative.is_absolute())
        return false;
    for (const fs::path& part : relative)
    {
        // Any ".." is refused, even in "a/../b", which would end up inside the folder again.
        if (part == "..")
            return false;
    }
    return true;
}

// folder/relative when it exists; else, component by component, the first entry (in name order)
// whose name equals the component ignoring case. Empty when nothing matches.
fs::path ResolveIgnoringCase(const fs::path& folder, const fs::path& relative)
{
    // The exact spelling wins outright; directories are listed only when it fails.
    if (Exists(folder / relative))
        return folder / relative;
    fs::path resolved = folder;
    for (const fs::path& part : relative)
    {
        if (Exists(resolved / part))
        {
            resolved /= part;
            continue;
        }
        std::vector<fs::path> candidates;
        std::error_code error;
        // A directory that cannot be opened, or a plain file in the middle of the path, sets error
        // and ends the loop. The component then has no candidates and the whole lookup is empty.
        for (fs::directory_iterator it(resolved, error), end; !error && it != end; it.increment(error))
        {
            const fs::path entry = it->path().filename();
            if (platform::String::fromUTF8(entry.string())
                    .caseInsensitiveCompare(platform::String::fromUTF8(part.string())) == 0)
                candidates.push_back(entry);
        }
        if (candidates.empty())
            return fs::path();
        // Directory order is unspecified, so sorting makes the choice repeatable: for "readme",
        // "README" comes before "Readme" because capitals sort lower. Only this first candidate is
        // followed further down; the others are not tried.
        std::sort(candidates.begin(), candidates.end());
        resolved /= candidates.front();
    }
    return resolved;
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return platform::String::fromUTF8(a).caseInsensitiveCompare(platform::String::fromUTF8(b)) == 0;
}

std::string Utf8Of(LPCTSTR text)
{
    // Null and empty text both become the empty string, so callers need a single test for "not
    // given".
    return text ? platform::pathBytesFromUnits(text) : std::string();
}

CString PathText(const fs::path& path)
{
    return CString(platform::pathString(path));
}

// The product folders of the machine and the site that exist as folders.
std::vector<fs::path> SharedSupportFolders()
{
    std::vector<fs::path> folders;
    // The machine's folder comes before the site's. The searches take this order as their
    // priority.
    for (const fs::path& folder : {GetLocalSupportFolder(), GetNetworkSupportFolder()})
    {
        if (!folder.empty())
            folders.push_back(folder);
    }
    return folders;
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
    // The data folder itself is made first when missing, since the levels below can only be added
    // to a standing folder.
    if (folder.empty() || (!IsFolder(folder) && !platform::FileManager::createDirectory(folder, true)))
        return fs::path();
    for (const fs::path& level : relative)
    {
        folder /= level;
        if (IsFolder(folder))
            continue;
        // Something that exists here but is no folder, such as a file of that name, ends the walk
        // instead of being replaced. Levels made before it stay.
        if (Exists(folder) || !platform::FileManager::createDirectory(folder, false))
            return fs::path();
    }
    return folder;
}

// Where the user's support folder is or would be made; empty when a level of it is something other
// than a folder. Nothing is made: a look that finds nothing leaves no empty folder behind.
fs::path UserSupportFolderPlace()
{
    const fs::path data = platform::applicationSupportDirectory();
    if (data.empty())
        return fs::path();
    fs::path folder = data;
    for (const fs::path& level : fs::path(kProductSupportFolderName))
    {
        folder /= level;
        // A missing level is accepted, because the answer is only where the folder would be; a
        // non-folder in the way rules the place out.
        if (Exists(folder) && !IsFolder(folder))
            return fs::path();
    }
    return folder;
}

// The user's support folder when it stands, for the searches that only read from it.
fs::path ExistingUserSupportFolder()
{
    const fs::path folder = UserSupportFolderPlace();
    return !folder.empty() && IsFolder(folder) ? folder : fs::path();
}

} // namespace

fs::path GetUserSupportFolder()
{
    return UserDataFolder(kProductSupportFolderName);
}

fs::path GetUserProductFolder()
{
    // One level directly under the data folder, separate from the "Korvanta" inside the support
    // folder's own path.
    return UserDataFolder("Korvanta");
}

fs::path GetUserSupportPath(const fs::path& name)
{
    const fs::path folder = UserSupportFolderPlace();
    if (folder.empty() || name.empty())
        return fs::path();
    return folder / name;
}

void CreateUserSupportFolder()
{
    // The call is made for its side effect; a failure is not reported to the caller.
    GetUserSupportFolder();
}

namespace
{

fs::path SharedSupportFolder(const fs::path& base, const fs::path& name)
{
    if (base.empty())
        return fs::path();
    const fs::path folder = base / kProductSupportFolderName;
    // Only the support folder is tested. With a name given, the joined path can point at something
    // that does not exist, so callers must check it themselves.
    if (!IsFolder(folder))
        return fs::path();
    return name.empty() ? folder : folder / name;
}

} // namespace

fs::path GetLocalSupportFolder(const fs::path& name)
{
    return SharedSupportFolder(platform::machineApplicationSupportDirectory(), name);
}

fs::path GetNetworkSupportFolder(const fs::path& name)
{
    return SharedSupportFolder(platform::networkApplicationSupportDirectory(), name);
}

fs::path FindFileInFolder(const fs::path& name, const fs::path& folder, const fs::path& subfolder)
{
    if (name.empty() || folder.empty())
        return fs::path();
    fs::path found = ResolveIgnoringCase(folder, name);
    // The subfolder is a second choice: a file lying directly in the folder hides one of the same
    // name in the subfolder.
    if (found.empty() && !subfolder.empty())
        found = ResolveIgnoringCase(folder, subfolder / name);
    return found;
}

CString FindSupportFolder(LPCTSTR lpszName, LPCTSTR lpszSubfolder)
{
    if (lpszName == nullptr || lpszName[0] == 0)
        return CString();
    const fs::path name = platform::String(lpszName).utf8();
    std::string subfolderText = lpszSubfolder ? platform::String(lpszSubfolder).utf8() : std::string();
    // A backslash is an ordinary character in a path here, so "Plugins\" would otherwise look for
    // a folder whose name ends in one. Just one is removed.
    if (!subfolderText.empty() && subfolderText.back() == '\\')
        subfolderText.pop_back();
    const fs::path subfolder = subfolderText;
    // Both parts are checked before any join, since the steps below append them to several base
    // folders.
    if (!StaysInside(name) || !StaysInside(subfolder))
        return CString();

    fs::path found = FindFileInFolder(name, ExistingUserSupportFolder(), subfolder);
    for (const fs::path& folder : SharedSupportFolders())
    {
        // The first hit stays; later folders are passed over once found is set.
        if (found.empty())
            found = FindFileInFolder(name, folder, subfolder);
    }
    const platform::Bundle& bundle = platform::Bundle::main();
    if (found.empty() && !subfolder.empty())
    {
        // The subfolder's first component as a folder of the resources, the rest below it.
        auto part = subfolder.begin();
        // For subfolder "A/B" this resolves "A" in the resources and leaves "B" as the rest. The
        // name is then tried in "A" first and in "A/B" after that.
        const fs::path resourceFolder = ResolveIgnoringCase(bundle.resourcePath(), *part);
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
        // The bundle takes the extension apart from the name and without its dot: "maps/city.txt"
        // is asked for as "maps/city" and "txt".
        if (!extension.empty())
            extension.erase(0, 1);
        found = bundle.pathForResource(
            name.parent_path().empty() ? stem : (name.parent_path() / stem).string(), extension);
        // Last resort for resources stored in capitals: "logo.png" is asked for as "LOGO" and
        // "PNG".
        if (found.empty())
            found = bundle.pathForResource(Upper(stem), Upper(extension));
    }
    if (found.empty())
        return CString();
    return CString(platform::pathString(found));
}

CString FindPluginBundle(LPCTSTR lpszName, LPCTSTR lpszSubfolder)
{
    // The test has to come before the suffix is added: an empty name would become ".bundle" and
    // pass the same test in FindSupportFolder.
    if (lpszName == nullptr || lpszName[0] == 0)
        return CString();
    return FindSupportFolder(CString(lpszName) + u".bundle", lpszSubfolder);
}

// Adds to the vector without clearing it, and keeps entries of the same name from different
// folders, in the order user, machine, site. Entries are not tested for being plain files, so a
// folder with a matching extension is taken too. An empty extension picks the entries that have
// none.
int CollectSupportFiles(LPCTSTR lpszSubfolder, LPCTSTR lpszExtension, std::vector<CString>& files)
{
    const fs::path subfolder = Utf8Of(lpszSubfolder);
    const std::string extension = Utf8Of(lpszExtension);
    if (!StaysInside(subfolder))
        return 0;
    // The user's folder may be an empty path here; the loop below skips it.
    std::vector<fs::path> folders = {ExistingUserSupportFolder()};
    for (const fs::path& folder : SharedSupportFolders())
        folders.push_back(folder);
    int count = 0;
    for (const fs::path& support : folders)
    {
        if (support.empty())
            continue;
        const fs::path folder = subfolder.empty() ? support : ResolveIgnoringCase(support, subfolder);
        if (folder.empty() || !IsFolder(folder))
            continue;
        std::vector<fs::path> entries;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            entries.push_back(it->path());
        // The folder's own order is the file system's whim; a sorted one is the same on every run.
        std::sort(entries.begin(), entries.end());
        for (const fs::path& entry : entries)
        {
            std::string entryExtension = entry.extension().string();
            // Without this, ".txt" from the entry would never equal the "txt" the caller passes.
            if (!entryExtension.empty())
                entryExtension.erase(0, 1);
            if (SameIgnoringCase(entryExtension, extension))
            {
                files.push_back(PathText(entry));
                ++count;
            }
        }
    }
    return count;
}

int CollectSupportFolders(LPCTSTR lpszName, std::vector<CString>& folders)
{
    const fs::path name = Utf8Of(lpszName);
    if (name.empty() || !StaysInside(name))
        return 0;
    std::vector<fs::path> supports = {ExistingUserSupportFolder()};
    for (const fs::path& folder : SharedSupportFolders())
        supports.push_back(folder);
    // The resources go last, so callers reading the list in order meet the installed folders
    // first.
    supports.push_back(platform::Bundle::main().resourcePath());
    int count = 0;
    for (const fs::path& support : supports)
    {
        if (support.empty())
            continue;
        const fs::path folder = ResolveIgnoringCase(support, name);
        // A plain file that matches the name is passed over.
        if (!folder.empty() && IsFolder(folder))
        {
            folders.push_back(PathText(folder));
            ++count;
        }
    }
    return count;
}

// Looks next to the application, then one level further out. For "/opt/Korvanta/bin" the container
// is "/opt/Korvanta", so "/opt/Korvanta/Folivo.app" is tried first. As the container is named
// "Korvanta", "/opt/Folivo/Folivo.app" follows.
fs::path FindFolivoAppBeside(const fs::path& applicationFolder)
{
    if (applicationFolder.empty())
        return fs::path();
    fs::path folder = applicationFolder.lexically_normal();
    // A trailing separator would make the folder its own parent.
    if (folder.filename().empty())
        folder = folder.parent_path();
    const fs::path container = folder.parent_path();
    // A relative path of one component, such as "bin", has no parent to look in.
    if (container.empty())
        return fs::path();
    if (Exists(container / "Folivo.app"))
        return container / "Folivo.app";
    const fs::path suite = container.filename() == "Korvanta" ? container.parent_path() : container;
    if (Exists(suite / "Folivo" / "Folivo.app"))
        return suite / "Folivo" / "Folivo.app";
    return fs::path();
}

fs::path GetFolivoAppPath()
{
    return FindFolivoAppBeside(platform::Bundle::main().executablePath().parent_path());
}

BOOL PathExists(LPCTSTR path)
{
    return path != nullptr && path[0] != 0 && Exists(Utf8Of(path)) ? TRUE : FALSE;
}

BOOL IsDirectory(LPCTSTR path)
{
    return path != nullptr && path[0] != 0 && IsFolder(Utf8Of(path)) ? TRUE : FALSE;
}

BOOL EnsureDirectory(LPCTSTR path)
{
    if (path == nullptr || path[0] == 0)
        return FALSE;
    const fs::path folder = Utf8Of(path);
    if (IsFolder(folder))
        return TRUE;
    // Checked after the folder test, so whatever exists at this point is not a folder.
    if (Exists(folder))
    {
        std::printf("%s exists but is not a directory\n", folder.c_str());
        return FALSE;
    }
    return platform::FileManager::createDirectory(folder, false) ? TRUE : FALSE;
}

short GetFileTitle(LPCTSTR path, LPTSTR buffer, WORD size)
{
    if (path == nullptr)
        return -1;
    // Only the last extension goes: "/a/b.tar.gz" gives "b.tar". The length counts 16-bit units,
    // as size does.
    const std::u16string title = platform::pathString(fs::path(Utf8Of(path)).stem()).units();
    const size_t needed = title.size() + 1;
    // The terminator must fit as well: "Map" needs 4, so a size of 3 answers 4. The answer is
    // capped at 0x7FFF, the most a short can hold.
    if (buffer == nullptr || size < needed)
        return static_cast<short>(std::min<size_t>(needed, 0x7FFF));
    std::copy(title.begin(), title.end(), buffer);
    std::fill(buffer + title.size(), buffer + size, u'\0');
    return 0;
}
