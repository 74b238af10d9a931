#include "platform/base/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/base/atomicfile.h"
#include "platform/base/bundle.h"

namespace platform
{

namespace
{

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Reads XDG_DOCUMENTS_DIR from the user-dirs file: XDG_DOCUMENTS_DIR="$HOME/Documents".
std::optional<fs::path> userDirsDocuments()
{
    std::ifstream in(configDirectory() / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line))
    {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            return homeDirectory() / value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
        if (!value.empty() && value[0] == '/')
            return fs::path(value);
    }
    return std::nullopt;
}

} // namespace

bool FileManager::fileExists(const fs::path& path, bool* isDirectory)
{
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    bool exists = !ec && fs::exists(st);
    if (isDirectory)
        *isDirectory = exists && fs::is_directory(st);
    return exists;
}

FileType FileManager::fileType(const fs::path& path)
{
    std::error_code ec;
    fs::file_status st = fs::symlink_status(path, ec);
    if (ec || !fs::exists(st))
        return FileType::None;
    if (fs::is_symlink(st))
        return FileType::SymbolicLink;
    if (fs::is_regular_file(st))
        return FileType::Regular;
    if (fs::is_directory(st))
        return FileType::Directory;
    return FileType::Other;
}

bool FileManager::isReadable(const fs::path& path)
{
    return access(path.c_str(), R_OK) == 0;
}

bool FileManager::isWritable(const fs::path& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return access(path.c_str(), W_OK) == 0;
}

bool FileManager::isDeletable(const fs::path& path)
{
    if (fileType(path) == FileType::None)
        return false;
    fs::path parent = path.parent_path();
    if (parent.empty())
        parent = ".";
    return access(parent.c_str(), W_OK | X_OK) == 0;
}

bool FileManager::removeItem(const fs::path& path)
{
    // A folder holds what the caller never looked at: only an empty one goes (rmdir refuses others).
    if (fileType(path) == FileType::Directory)
        return ::rmdir(path.c_str()) == 0;
    return ::unlink(path.c_str()) == 0;
}

bool FileManager::removeFolderMadeForWork(const fs::path& folder)
{
    struct stat st
    {
    };
    const uid_t uid = ::geteuid();
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return false;
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec))
        entries.push_back(it->path());
    if (ec)
        return false;
    // The deepest first, so that a folder is empty by the time it is reached; links are removed as
    // links, never followed, and whatever another user put there stays with the folders holding it.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    {
        struct stat entry
        {
        };
        if (::lstat(it->c_str(), &entry) != 0 || entry.st_uid != uid)
            continue;
        if (S_ISDIR(entry.st_mode))
            ::rmdir(it->c_str());
        else
            ::unlink(it->c_str());
    }
    return ::rmdir(folder.c_str()) == 0;
}

bool FileManager::moveItem(const fs::path& from, const fs::path& to)
{
    if (fileType(to) != FileType::None)
        return false;
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    // Across file systems a file is copied, then its first name removed; a folder is not moved, since
    // only what was made in this call could be taken away after the copy.
    if (ec != std::errc::cross_device_link || fileType(from) != FileType::Regular || !copyItem(from, to))
        return false;
    return ::unlink(from.c_str()) == 0;
}

bool FileManager::copyItem(const fs::path& from, const fs::path& to)
{
    if (fileType(to) != FileType::None || fileType(from) == FileType::None)
        return false;
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return !ec;
}

bool FileManager::createDirectory(const fs::path& path, bool withIntermediates)
{
    std::error_code ec;
    if (withIntermediates)
    {
        fs::create_directories(path, ec);
        return !ec && fs::is_directory(path, ec);
    }
    return fs::create_directory(path, ec) && !ec;
}

std::optional<time_t> FileManager::modificationDate(const fs::path& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mtime;
}

std::optional<time_t> FileManager::creationDate(const fs::path& path)
{
#ifdef STATX_BTIME
    struct statx stx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME, &stx) == 0)
    {
        if (stx.stx_mask & STATX_BTIME)
            return time_t(stx.stx_btime.tv_sec);
        return time_t(stx.stx_ctime.tv_sec);
    }
    return std::nullopt;
#else
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_ctime;
#endif
}

std::vector<DirectoryEntry> FileManager::enumerate(const fs::path& folder, bool recursive)
{
    std::vector<DirectoryEntry> entries;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return entries;
    auto add = [&](const fs::directory_entry& e) {
        entries.push_back({fs::relative(e.path(), folder, ec), fileType(e.path())});
    };
    if (recursive)
    {
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec))
            add(*it);
    }
    else
    {
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
            add(*it);
    }
    return entries;
}

namespace
{
std::atomic<unsigned long> g_atomicWrites{0};
}

unsigned long FileManager::atomicWriteCount()
{
    return g_atomicWrites.load();
}

bool FileManager::writeAtomically(const fs::path& path, const std::string& bytes)
{
    ++g_atomicWrites;
    AtomicFileWriter writer(path);
    const bool ok = writer.write(bytes) && writer.commit(false, false);
    // errno stays the failed step's, for the caller's message, not the clean-up's.
    const int error = writer.error();
    if (!ok)
        errno = error;
    return ok;
}

mode_t FileManager::newFileMode()
{
    // Read from the process's status, not set and put back: another thread may be making files.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 0644;
}

std::FILE* FileManager::openLogForWriting(const fs::path& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    // Emptied only once held, so that a log another writer is using stays whole. A writer that held it
    // until now may have removed it as it let go: the name then leads to another file or none, and a log
    // kept in the one held would be lost to anyone reading it by its name.
    struct stat st
    {
    };
    struct stat named
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::lstat(path.c_str(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino ||
        ::ftruncate(fd, 0) != 0 || ::fchmod(fd, 0600) != 0)
    {
        ::close(fd);
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, "w");
    if (stream == nullptr)
        ::close(fd);
    return stream;
}

bool FileManager::removeUnheldLog(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    struct stat named
    {
    };
    // Held while it is looked at, so that no run takes it up meanwhile; removed only while its name
    // still leads to the file that was looked at.
    const bool bRemoved = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
                          named.st_dev == st.st_dev && named.st_ino == st.st_ino &&
                          ::unlink(path.c_str()) == 0;
    ::close(fd);
    return bRemoved;
}

fs::path homeDirectory()
{
    std::string home = env("HOME");
    if (!home.empty())
        return home;
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

fs::path temporaryDirectory()
{
    std::string tmp = env("TMPDIR");
    return tmp.empty() ? fs::path("/tmp") : fs::path(tmp);
}

fs::path userTemporaryDirectory(bool bMake)
{
    const uid_t uid = geteuid();
    fs::path folder = temporaryDirectory() / (Bundle::main().bundleIdentifier() + "." + loginName());
    if (bMake && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fs::path();
    // A folder someone else made (or a link planted in its place) is not ours to write in.
    struct stat st
    {
    };
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
        (st.st_mode & 077) != 0)
        return fs::path();
    return folder;
}

fs::path configDirectory()
{
    std::string dir = env("XDG_CONFIG_HOME");
    return dir.empty() ? homeDirectory() / ".config" : fs::path(dir);
}

fs::path documentsDirectory()
{
    std::string dir = env("XDG_DOCUMENTS_DIR");
    if (!dir.empty())
        return dir;
    if (std::optional<fs::path> p = userDirsDocuments())
        return *p;
    return homeDirectory() / "Documents";
}

fs::path applicationSupportDirectory()
{
    std::string dir = env("XDG_DATA_HOME");
    return dir.empty() ? homeDirectory() / ".local" / "share" : fs::path(dir);
}

fs::path machineApplicationSupportDirectory()
{
    std::string dirs = env("XDG_DATA_DIRS");
    std::string first = dirs.substr(0, dirs.find(':'));
    return first.empty() ? fs::path("/usr/local/share") : fs::path(first);
}

fs::path networkApplicationSupportDirectory()
{
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    if (dirs == nullptr || *dirs == 0)
        return fs::path("/usr/share");
    std::string text(dirs);
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return fs::path();
    return fs::path(text.substr(colon + 1, text.find(':', colon + 1) - colon - 1));
}

fs::path applicationsDirectory()
{
    return "/usr/bin";
}

std::string fullUserName()
{
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_gecos && *pw->pw_gecos)
    {
        std::string gecos(pw->pw_gecos);
        gecos = gecos.substr(0, gecos.find(','));
        if (!gecos.empty())
            return gecos;
    }
    return loginName();
}

std::string loginName()
{
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        return pw->pw_name;
    std::string user = env("USER");
    return user.empty() ? std::string("user") : user;
}

} // namespace platform
