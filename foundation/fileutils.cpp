#include "foundation/fileutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "foundation/pathutils.h"
#include "platform/base/bundle.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/pathtext.h"

namespace tavrel::utils
{

namespace
{
namespace fs = std::filesystem;
using platform::FileManager;
using platform::FileType;

fs::path FsPath(const ustring& path)
{
    return fs::path(ToFileSystemString(path));
}

// A byte of a name that is not UTF-8 is kept, so the text names the same file (platform/base/pathtext.h).
ustring FromFileSystem(const std::string& bytes)
{
    platform::String text = platform::pathStringFromBytes(bytes);
    return ustring(text.units().data(), text.units().size());
}

ustring FromFileSystem(const fs::path& path)
{
    return FromFileSystem(path.string());
}

ustring ExpandTilde(const ustring& path)
{
    if (path.empty() || path[0] != u'~')
        return path;
    if (path.size() == 1 || path[1] == u'/')
        return ustring(FromFileSystem(platform::homeDirectory()).append(path, 1));
    return path;
}

// A folder of mode 0700 beside target, in which a replacement is made before it is renamed over target.
// Its name carries the program's: nothing another program leaves beside a file is ever taken for it.
fs::path MakeStagingFolder(const fs::path& target)
{
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ('.' + target.filename().string() + ".korvanta-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return fs::path();
    return fs::path(pattern);
}

// Puts staged in target's place. The old target is set aside and removed only once the new one stands.
// A folder at target is never replaced: what it holds is not the caller's to take away.
bool ReplaceWith(const fs::path& staged, const fs::path& target, const fs::path& stagingFolder)
{
    std::error_code ec;
    if (FileManager::fileType(target) == FileType::Directory)
        return false;
    fs::rename(staged, target, ec);
    if (!ec)
        return true;
    if (FileManager::fileType(target) == FileType::None)
        return false;
    fs::path aside = stagingFolder / "previous";
    fs::rename(target, aside, ec);
    if (ec)
        return false;
    fs::rename(staged, target, ec);
    if (ec)
    {
        fs::rename(aside, target, ec);
        return false;
    }
    FileManager::removeItem(aside);
    return true;
}

// Forces a staged file's bytes to the disk before it is renamed over an existing file.
bool SyncFile(const fs::path& path)
{
    if (FileManager::fileType(path) != FileType::Regular)
        return true;
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    bool bSynced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && bSynced;
}

// Makes the new content with produce (into a path that does not exist yet) and replaces target with it.
bool ProduceAndReplace(const fs::path& target, const std::function<bool(const fs::path&)>& produce,
                       const std::function<bool(const fs::path&)>& undo = nullptr)
{
    if (FileManager::fileType(target) == FileType::Directory)
        return false;
    fs::path staging = MakeStagingFolder(target);
    if (staging.empty())
        return false;
    fs::path staged = staging / "new";
    bool bProduced = produce(staged);
    bool bDone = bProduced && SyncFile(staged) && ReplaceWith(staged, target, staging);
    // Whatever was moved out of its place goes back before the staging folder is removed; should that
    // fail too, the folder stays, so that nothing is lost.
    if (bProduced && !bDone && undo && !undo(staged))
        return false;
    // The folder was made by this call: what is left in it is the call's own, or the old target the
    // caller asked to replace.
    FileManager::removeFolderMadeForWork(staging);
    return bDone;
}

time_t TimeOf(const ustring& path, std::optional<time_t> (*query)(const fs::path&))
{
    if (path.empty())
        return static_cast<time_t>(platform::currentTime());
    return query(FsPath(path)).value_or(0);
}

// A folder of mode 0700 that belongs to the user and is no symbolic link.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

// Creates the missing folders of path, the last with the given mode.
bool CreateFolders(const fs::path& path, mode_t mode)
{
    std::error_code ec;
    fs::path parent = path.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec))
        fs::create_directories(parent, ec);
    return ::mkdir(path.c_str(), mode) == 0 || (errno == EEXIST && fs::is_directory(path, ec));
}
} // namespace

// ---- Tests and properties

bool FileExists(const ustring& path)
{
    return !path.empty() && FileManager::fileExists(FsPath(path));
}

bool IsFile(const ustring& path)
{
    bool bDirectory = false;
    return !path.empty() && FileManager::fileExists(FsPath(path), &bDirectory) && !bDirectory;
}

bool IsDirectory(const ustring& path)
{
    bool bDirectory = false;
    return !path.empty() && FileManager::fileExists(FsPath(path), &bDirectory) && bDirectory;
}

bool IsWritable(const ustring& path)
{
    return !path.empty() && FileManager::isWritable(FsPath(path));
}

bool IsReadable(const ustring& path)
{
    return !path.empty() && FileManager::isReadable(FsPath(path));
}

time_t GetModificationTime(const ustring& path)
{
    return TimeOf(path, &FileManager::modificationDate);
}

time_t GetCreationTime(const ustring& path)
{
    return TimeOf(path, &FileManager::creationDate);
}

// ---- Names and forms

namespace
{
// The path without trailing slashes (a lone "/" stays).
ustring WithoutTrailingSlashes(const ustring& path)
{
    size_t end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    return path.substr(0, end);
}

ustring LastComponent(const ustring& path)
{
    ustring trimmed = WithoutTrailingSlashes(path);
    size_t slash = trimmed.rfind(u'/');
    if (slash == ustring::npos || trimmed.size() == 1)
        return trimmed;
    return trimmed.substr(slash + 1);
}

// Index of the dot that starts the extension of a name, or npos; a leading dot starts no extension.
size_t ExtensionDot(const ustring& name)
{
    size_t dot = name.rfind(u'.');
    if (dot == ustring::npos || dot == 0)
        return ustring::npos;
    return dot;
}
} // namespace

ustring GetFileName(const ustring& path, bool withExtension)
{
    ustring name = LastComponent(path);
    if (withExtension)
        return name;
    size_t dot = ExtensionDot(name);
    return dot == ustring::npos ? name : name.substr(0, dot);
}

ustring GetFileExtension(const ustring& path)
{
    ustring name = LastComponent(path);
    size_t dot = ExtensionDot(name);
    return dot == ustring::npos ? ustring() : name.substr(dot + 1);
}

ustring GetDirectory(const ustring& path)
{
    ustring trimmed = WithoutTrailingSlashes(path);
    size_t slash = trimmed.rfind(u'/');
    if (slash == ustring::npos)
        return ustring();
    ustring dir = trimmed.substr(0, slash + 1);
    return dir;
}

ustring GetDrive(const ustring&)
{
    return ustring();
}

void StripTrailingSlash(ustring& path)
{
    if (!path.empty() && path.back() == u'/')
        path.pop_back();
}

std::string ToFileSystemString(const ustring& path)
{
    return platform::pathBytesFromUnits(std::u16string_view(path.data(), path.size()));
}

int GetFileSystemRepresentation(const ustring& path, char* buffer, size_t size)
{
    std::string bytes = ToFileSystemString(path);
    if (bytes.size() < size)
    {
        std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
        return static_cast<int>(bytes.size());
    }
    std::memcpy(buffer, bytes.data(), size);
    buffer[size] = '\0';
    return -static_cast<int>(bytes.size());
}

FILE* OpenFile(const ustring& path, const ustring& mode)
{
    if (path.empty() || mode.empty())
        return nullptr;
    return std::fopen(ToFileSystemString(path).c_str(), ToFileSystemString(mode).c_str());
}

// ---- Changing the file system

bool DeleteFile(const ustring& path)
{
    if (path.empty())
        return false;
    fs::path target = FsPath(path);
    return FileManager::isDeletable(target) && FileManager::removeItem(target);
}

bool RemoveFile(const ustring& path)
{
    return DeleteFile(path);
}

bool DeletePath(const ustring& path)
{
    return DeleteFile(path);
}

bool MoveFile(const ustring& from, const ustring& to)
{
    if (!FileExists(from) || to.empty())
        return false;
    fs::path source = FsPath(from);
    fs::path target = FsPath(to);
    if (FileManager::fileType(target) == FileType::None)
        return FileManager::moveItem(source, target);
    // Move the source beside the target first; should the replacement fail, it goes back.
    return ProduceAndReplace(
        target, [&](const fs::path& staged) { return FileManager::moveItem(source, staged); },
        [&](const fs::path& staged) { return FileManager::moveItem(staged, source); });
}

bool CopyFile(const ustring& from, const ustring& to, bool failIfExists)
{
    if (!FileExists(from) || to.empty())
        return false;
    if (FileExists(to) && failIfExists)
        return false;
    ustring folder = GetDirectory(to);
    if (!folder.empty() && !IsDirectory(folder))
        CreateDirectory(folder, true);
    fs::path source = FsPath(from);
    return ProduceAndReplace(FsPath(to),
                             [&](const fs::path& staged) { return FileManager::copyItem(source, staged); });
}

bool WriteDataToFile(const void* bytes, size_t length, const ustring& path)
{
    if (path.empty())
        return false;
    std::string data(static_cast<const char*>(bytes), length);
    return FileManager::writeAtomically(FsPath(path), data);
}

bool CreateDirectory(const ustring& path, bool createParents)
{
    if (path.empty())
        return false;
    if (IsDirectory(path))
        return true;
    ustring expanded = ExpandTilde(path);
    if (::mkdir(ToFileSystemString(expanded).c_str(), 0777) == 0)
        return true;
    if (FileExists(expanded))
        return false;
    if (!createParents)
        return false;
    ustring parent = GetDirectory(expanded);
    if (parent.empty() || WithoutTrailingSlashes(parent) == WithoutTrailingSlashes(expanded))
        return false;
    return CreateDirectory(parent, true) && CreateDirectory(expanded, false);
}

bool CreateDirectory(const ustring& path)
{
    return CreateDirectory(path, true);
}

// ---- Temporary names and folders

void MakeTempFileName(const ustring& dir, ustring& name)
{
    std::string pattern = ToFileSystemString(CombinePath(dir, name)) + "XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
    {
        name.clear();
        return;
    }
    ::close(fd);
    name = FromFileSystem(pattern);
}

bool MakeTempDir(const ustring& dir, ustring& name)
{
    std::string pattern = ToFileSystemString(CombinePath(dir, name)) + ".XXXXXX";
    std::string made = pattern;
    if (::mkdtemp(made.data()) == nullptr)
    {
        // A missing parent folder: make it (private) and try once more.
        made = pattern;
        std::error_code ec;
        fs::path parent = fs::path(pattern).parent_path();
        if (!parent.empty() && !fs::is_directory(parent, ec))
            CreateFolders(parent, 0700);
        if (::mkdtemp(made.data()) == nullptr)
        {
            std::string text = "MakeTempDir temporary directory " + pattern + " could not be created";
            platform::assertionFailed("bool tavrel::utils::MakeTempDir(const ustring&, ustring&)",
                                      "common/utils/mac/fileutilsmac", __LINE__, text.c_str());
            throw std::runtime_error(text);
        }
    }
    name = FromFileSystem(made);
    return IsDirectory(name);
}

ustring GetTempDirectory()
{
    static std::string s_folder;
    if (s_folder.empty())
    {
        fs::path base = platform::temporaryDirectory();
        if (!FileManager::isWritable(base))
            base = platform::homeDirectory() / "Library/Caches";
        std::string wanted =
            (base / (platform::Bundle::main().bundleIdentifier() + "." + platform::loginName())).string();
        if (CreateFolders(wanted, 0700) && IsPrivateFolder(wanted))
            s_folder = wanted;
        else
        {
            // Someone else holds that name: take a fresh private folder beside it for this process.
            std::string pattern = wanted + ".XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr)
                s_folder = pattern;
            else
                s_folder = wanted;
        }
    }
    else if (!fs::is_directory(s_folder))
        CreateFolders(s_folder, 0700);
    ustring result = FromFileSystem(s_folder);
    StripTrailingSlash(result);
    return result;
}

// ---- Well-known folders

namespace
{
ustring FolderText(const fs::path& path)
{
    ustring text = FromFileSystem(path);
    if (text.size() > 1)
        StripTrailingSlash(text);
    return text;
}

ustring EnsureSubfolder(const ustring& folder, const ustring& subfolder)
{
    ustring path = CombinePath(folder, subfolder);
    if (path.empty() || !FileExists(path))
        CreateDirectory(path, true);
    return path;
}
} // namespace

ustring GetHomeDirectory()
{
    return FolderText(platform::homeDirectory());
}

ustring GetDocumentsDirectory()
{
    fs::path folder = platform::documentsDirectory();
    if (folder.empty())
        return GetHomeDirectory() + u"/Documents";
    return FolderText(folder);
}

ustring GetUserApplicationSupportDirectory()
{
    fs::path folder = platform::applicationSupportDirectory();
    if (folder.empty())
        return GetHomeDirectory() + u"/Library/Application Support";
    return FolderText(folder);
}

ustring GetLocalApplicationSupportDirectory()
{
    fs::path folder = platform::machineApplicationSupportDirectory();
    if (folder.empty())
        return u"/Library/Application Support";
    return FolderText(folder);
}

ustring GetUserApplicationSupportDirectory(const ustring& subfolder)
{
    return EnsureSubfolder(GetUserApplicationSupportDirectory(), subfolder);
}

ustring GetLocalApplicationSupportDirectory(const ustring& subfolder)
{
    return EnsureSubfolder(GetLocalApplicationSupportDirectory(), subfolder);
}

ustring GetApplicationsDirectory()
{
    fs::path folder = platform::applicationsDirectory();
    if (folder.empty())
        return u"/Applications";
    return FolderText(folder);
}

// ---- Companion programs

ustring FindApplicationDirectory(const ustring& appName)
{
    fs::path program = platform::Bundle::main().executablePath();
    if (program.empty())
        return ustring();
    ustring candidate = FolderText(program.parent_path());
    ustring programName = FromFileSystem(program.filename());
    // A program here has no ".app" folder of its own: its name stands for the bundle's.
    if (programName.compare_nocase(appName) == 0 ||
        ustring(programName + u".app").compare_nocase(appName) == 0)
        return candidate;
    ustring beside = CombinePath(candidate, appName);
    if (!beside.empty() && FileExists(beside))
        return candidate;
    if (candidate.find(u"build") != ustring::npos)
    {
        ustring installed = CombinePath(GetApplicationsDirectory(), u"Qelmar Korvanta 7");
        if (FileExists(CombinePath(installed, appName)))
            return installed;
    }
    return ustring();
}

ustring GetKorvantaApplicationDirectory()
{
    return FindApplicationDirectory(u"Korvanta.app");
}

ustring GetFolivoApplicationDirectory()
{
    return FindApplicationDirectory(u"Folivo.app");
}

// ---- Listing

namespace
{
ustring ListingRoot(const ustring& dir)
{
    if (!dir.empty() && dir[0] == u'~')
        return CombinePath(GetHomeDirectory(), GetFileName(dir, true));
    return dir;
}
} // namespace

void ListFiles(const ustring& dir, std::list<ustring>& files, bool recursive)
{
    ustring root = ListingRoot(dir);
    if (!IsDirectory(root))
        return;
    for (const platform::DirectoryEntry& entry : FileManager::enumerate(FsPath(root), recursive))
    {
        std::string relative = entry.path.string();
        if (relative == "." || relative == "..")
            continue;
        bool bAppend = entry.type == FileType::Regular || (entry.type == FileType::Directory && !recursive);
        if (bAppend)
            files.push_back(CombinePath(dir, FromFileSystem(relative)));
    }
}

bool FindFile(const ustring& dir, const ustring& name, ustring& found)
{
    ustring root = ListingRoot(dir);
    if (!IsDirectory(root))
        return false;
    ustring direct = root + u"/" + name;
    if (FileExists(direct) && !IsDirectory(direct))
    {
        found = dir + u"/" + name;
        return true;
    }
    for (const platform::DirectoryEntry& entry : FileManager::enumerate(FsPath(root), true))
    {
        if (FromFileSystem(entry.path.filename()) == name)
        {
            found = dir + u"/" + FromFileSystem(entry.path);
            return true;
        }
    }
    return false;
}

} // namespace tavrel::utils
