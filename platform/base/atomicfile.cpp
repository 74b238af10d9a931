#include "platform/base/atomicfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/base/files.h"

namespace platform
{

namespace fs = std::filesystem;

namespace
{

std::function<int(AtomicFileStep)>& FaultHook()
{
    static std::function<int(AtomicFileStep)> s_hook;
    return s_hook;
}

fs::path FolderOf(const fs::path& path)
{
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// The file a link leads to, followed to its end; a link to nothing yet leads to where it points. Only
// the user's own links are followed: one planted by someone else (in a shared folder) is replaced, so
// that it cannot steer the write into another file.
fs::path ResolvedTarget(const fs::path& path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || st.st_uid != ::geteuid())
        return path;
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    if (!ec)
        return resolved;
    const fs::path link = fs::read_symlink(path, ec);
    if (ec)
        return path;
    return link.is_absolute() ? link : FolderOf(path) / link;
}

// A temporary that no one holds belongs to a save that died. Temporaries of this road are held
// (flock) from their making until they are renamed, so a live save elsewhere keeps its own.
bool IsAbandoned(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    const bool bOurs =
        ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
    const bool bFree = bOurs && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return bFree;
}

// Earlier saves staged their file in a hidden folder as "new": when the save died before the file
// stood in its place, it is put there now instead of being thrown away.
void RemoveAbandonedTemporaries(const fs::path& target)
{
    const fs::path folder = FolderOf(target);
    const std::string fileName = target.filename().string();
    std::vector<fs::path> abandoned;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const fs::path entry = it->path();
        if (AtomicFileWriter::isTemporaryName(entry.filename().string(), fileName) && IsAbandoned(entry))
            abandoned.push_back(entry);
    }
    for (const fs::path& entry : abandoned)
    {
        const fs::path staged = entry / "new";
        if (FileManager::fileType(entry) == FileType::Directory &&
            FileManager::fileType(staged) == FileType::Regular &&
            FileManager::fileType(target) == FileType::None)
            fs::rename(staged, target, ec);
        FileManager::removeItem(entry);
    }
}

mode_t ModeFor(const fs::path& target)
{
    struct stat st
    {
    };
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return FileManager::newFileMode();
}

// Replaces backup with a second name of target (its bytes, where the file system has no such names).
int MakeBackup(const fs::path& target, const fs::path& backup)
{
    if (::unlink(backup.c_str()) != 0 && errno != ENOENT)
        return errno;
    if (::link(target.c_str(), backup.c_str()) == 0)
        return 0;
    if (errno != EXDEV && errno != EPERM && errno != ENOTSUP && errno != EMLINK)
        return errno;
    std::error_code ec;
    fs::copy_file(target, backup, fs::copy_options::overwrite_existing, ec);
    return ec ? ec.value() : 0;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const fs::path& path, bool bFollowLink)
    : m_target(bFollowLink ? ResolvedTarget(path) : path)
{
    RemoveAbandonedTemporaries(m_target);
    if (faulted(AtomicFileStep::CreateTemporary))
        return;
    std::string pattern = (FolderOf(m_target) / ('.' + m_target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
    {
        fail(AtomicFileStep::CreateTemporary, errno);
        return;
    }
    m_temporary = pattern;
    // Held until the rename, so that another save of the same file leaves it alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    m_fd = fd;
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_bCommitted && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

bool AtomicFileWriter::write(const std::string& bytes)
{
    if (m_fd < 0)
        return false;
    if (faulted(AtomicFileStep::Write))
        return false;
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(AtomicFileStep::Write, n < 0 ? errno : ENOSPC);
        done += size_t(n);
    }
    return true;
}

bool AtomicFileWriter::commit(bool bKeepBackup, bool bKeepPermissions)
{
    if (m_fd < 0 || m_bCommitted)
        return false;
    if (faulted(AtomicFileStep::Sync))
        return false;
    if (::fchmod(m_fd, bKeepPermissions ? ModeFor(m_target) : FileManager::newFileMode()) != 0 ||
        ::fsync(m_fd) != 0)
        return fail(AtomicFileStep::Sync, errno);
    if (bKeepBackup && FileManager::fileType(m_target) == FileType::Regular)
    {
        if (faulted(AtomicFileStep::Backup))
            return false;
        if (const int error = MakeBackup(m_target, backupPath(m_target)); error != 0)
            return fail(AtomicFileStep::Backup, error);
    }
    if (faulted(AtomicFileStep::Rename))
        return false;
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return fail(AtomicFileStep::Rename, errno);
    m_bCommitted = true;
    ::close(m_fd);
    m_fd = -1;
    // The rename is only lasting once the folder is on the disk too.
    if (faulted(AtomicFileStep::SyncFolder))
        return true;
    const int folder = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0)
        m_error = errno;
    if (folder >= 0)
        ::close(folder);
    return true;
}

fs::path AtomicFileWriter::backupPath(const fs::path& target)
{
    fs::path backup = target;
    backup += "~";
    return backup;
}

bool AtomicFileWriter::isTemporaryName(const std::string& name, const std::string& fileName)
{
    const std::string prefix = "." + fileName + ".";
    if (fileName.empty() || name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

void AtomicFileWriter::setFaultHook(std::function<int(AtomicFileStep)> hook)
{
    FaultHook() = std::move(hook);
}

bool AtomicFileWriter::fail(AtomicFileStep step, int error)
{
    m_error = error;
    m_failedStep = step;
    return false;
}

bool AtomicFileWriter::faulted(AtomicFileStep step)
{
    const std::function<int(AtomicFileStep)>& hook = FaultHook();
    if (!hook)
        return false;
    const int error = hook(step);
    return error != 0 && !fail(step, error);
}

} // namespace platform
