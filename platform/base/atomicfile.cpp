#include "platform/base/atomicfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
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

// The file a link leads to, followed to its end; a link to nothing yet leads to where it points. Any
// link is followed, whoever made it: the save replaces the file it leads to only where the user may
// write that file, and never puts a file of its own in the link's place.
fs::path ResolvedTarget(const fs::path& path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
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

// The backup staged beside its save's temporary: the temporary's name and a "~".
fs::path StagedBackupPath(const fs::path& temporary)
{
    fs::path staged = temporary;
    staged += "~";
    return staged;
}

// The mark a temporary of this road carries after the file's name: no other program gives its
// temporaries a name with it.
constexpr char kTemporaryMark[] = "korvanta-";

// Whether name is ".<fileName>.", then the mark, then six letters or digits.
bool IsTemporaryPattern(const std::string& name, const std::string& fileName)
{
    const std::string prefix = "." + fileName + "." + kTemporaryMark;
    if (fileName.empty() || name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

enum class Leftover
{
    Live,   // a writer holds it: a save going on elsewhere
    Dead,   // a dead save's: may be removed
    Foreign // not provably a save's: stays
};

// Opened without following a link and without waiting on a pipe; -1 unless it is a regular file of
// this user's.
int OpenOwnFile(const fs::path& path, struct stat& st)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the file's first bytes agree with leading, as many as it has: a save killed before its
// first write leaves fewer, none at all.
bool BeginsAs(int fd, const std::string& leading)
{
    std::string head(leading.size(), '\0');
    size_t got = 0;
    while (got < head.size())
    {
        const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return leading.compare(0, got, head, 0, got) == 0;
}

// What a file of a temporary's name is. With bRemove, a dead save's is removed while it is held, so
// that no writer can take it up meanwhile, and only while its name still leads to the file looked at.
Leftover Examine(const fs::path& path, const std::string& leading, bool bRemove)
{
    struct stat st
    {
    };
    const int fd = OpenOwnFile(path, st);
    if (fd < 0)
        return Leftover::Foreign;
    Leftover found = Leftover::Foreign;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        found = Leftover::Live;
    else if (BeginsAs(fd, leading))
    {
        found = Leftover::Dead;
        struct stat named
        {
        };
        if (bRemove && ::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino)
            ::unlink(path.c_str());
    }
    ::close(fd);
    return found;
}

// Takes away what saves of target that died left beside it: their temporaries, and the backups they
// staged (a staged backup is its save's as long as that save's temporary is held). Only names of
// this road's own pattern are looked at, and only regular files of this user's that no one holds and
// that begin as the file's kind begins go; folders, links, other users' files and every name another
// program could give (the names earlier saves used among them) stay.
void RemoveAbandonedTemporaries(const fs::path& target, const std::string& leading)
{
    const fs::path folder = FolderOf(target);
    const std::string fileName = target.filename().string();
    std::error_code ec;
    std::vector<fs::path> temporaries;
    std::vector<fs::path> stagedBackups;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const fs::path entry = it->path();
        const std::string name = entry.filename().string();
        if (AtomicFileWriter::isTemporaryName(name, fileName))
            temporaries.push_back(entry);
        else if (!name.empty() && name.back() == '~' &&
                 AtomicFileWriter::isTemporaryName(name.substr(0, name.size() - 1), fileName))
            stagedBackups.push_back(entry);
    }
    // The staged backups first: whether their saves live is told by the temporaries.
    for (const fs::path& entry : stagedBackups)
    {
        fs::path temporary = entry;
        temporary.replace_filename(entry.filename().string().substr(0, entry.filename().string().size() - 1));
        if (FileManager::fileType(temporary) == FileType::None ||
            Examine(temporary, std::string(), false) != Leftover::Live)
            Examine(entry, leading, true);
    }
    for (const fs::path& entry : temporaries)
        Examine(entry, leading, true);
}

// Six letters or digits for a temporary's name, from the kernel's random bytes.
bool FillRandomName(std::string& name, size_t at)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return false;
    for (size_t i = 0; i < sizeof bytes; ++i)
        name[at + i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
    return true;
}

// The temporary, made at pattern (its last six characters replaced), held (flock) until its save
// ends so that another save of the same file leaves it alone. Where the file system can, the file is
// made unnamed, held, and only then given its name, so that no other save ever finds it unheld;
// elsewhere it is held at once after it is made. -1 with errno when none can be made.
int MakeHeldTemporary(const fs::path& folder, std::string& pattern)
{
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0)
    {
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
        if (::flock(unnamed, LOCK_EX) == 0)
            for (int attempt = 0; attempt < 100 && FillRandomName(pattern, pattern.size() - 6); ++attempt)
            {
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, pattern.c_str(), AT_SYMLINK_FOLLOW) == 0)
                    return unnamed;
                if (errno != EEXIST)
                    break;
            }
        ::close(unnamed);
        pattern.replace(pattern.size() - 6, 6, "XXXXXX");
    }
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Another save's look at it holds it for a moment only: waited for, so that the hold is never
    // missed.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR)
    {
    }
    return fd;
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

// Gives target a second name at staged (a copy of its bytes, where the file system has no such names).
int StageBackup(const fs::path& target, const fs::path& staged)
{
    if (::link(target.c_str(), staged.c_str()) == 0)
        return 0;
    if (errno != EXDEV && errno != EPERM && errno != ENOTSUP && errno != EMLINK)
        return errno;
    std::error_code ec;
    fs::copy_file(target, staged, fs::copy_options::none, ec);
    if (ec)
        ::unlink(staged.c_str());
    return ec ? ec.value() : 0;
}

// Whether something other than a file (a folder) stands where the backup goes: a rename cannot put
// the backup there, and what stands there is not the program's to take away.
bool BackupPlaceTaken(const fs::path& backup)
{
    const FileType type = FileManager::fileType(backup);
    return type != FileType::None && type != FileType::Regular && type != FileType::SymbolicLink;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const fs::path& path, bool bFollowLink, std::string leadingBytes)
    : m_target(bFollowLink ? ResolvedTarget(path) : path), m_leadingBytes(std::move(leadingBytes))
{
    RemoveAbandonedTemporaries(m_target, m_leadingBytes);
    if (faulted(AtomicFileStep::CreateTemporary))
        return;
    std::string pattern =
        (FolderOf(m_target) / ('.' + m_target.filename().string() + '.' + kTemporaryMark + "XXXXXX"))
            .string();
    const int fd = MakeHeldTemporary(FolderOf(m_target), pattern);
    if (fd < 0)
    {
        fail(AtomicFileStep::CreateTemporary, errno);
        return;
    }
    m_temporary = pattern;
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
    if (bKeepBackup && FileManager::fileType(m_target) == FileType::Regular && !keepBackup())
        return false;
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

bool AtomicFileWriter::keepBackup()
{
    const fs::path backup = backupPath(m_target);
    if (BackupPlaceTaken(backup))
    {
        m_backupError = EISDIR;
        return true;
    }
    if (faulted(AtomicFileStep::Backup))
        return false;
    const fs::path staged = StagedBackupPath(m_temporary);
    if (const int error = StageBackup(m_target, staged); error != 0)
        return fail(AtomicFileStep::Backup, error);
    if (faulted(AtomicFileStep::ReplaceBackup))
    {
        ::unlink(staged.c_str());
        return false;
    }
    if (::rename(staged.c_str(), backup.c_str()) != 0)
    {
        const int error = errno;
        ::unlink(staged.c_str());
        // A folder made at the backup's name since it was looked at.
        if (error == EISDIR || error == ENOTEMPTY || error == EEXIST)
        {
            m_backupError = EISDIR;
            return true;
        }
        return fail(AtomicFileStep::ReplaceBackup, error);
    }
    // Where the backup was a name of the file already (a save killed before its rename), the rename
    // leaves both names standing.
    ::unlink(staged.c_str());
    return true;
}

fs::path AtomicFileWriter::replacedFile(const fs::path& path)
{
    return ResolvedTarget(path);
}

int AtomicFileWriter::replaceProblem(const fs::path& path)
{
    const fs::path target = ResolvedTarget(path);
    const fs::path folder = FolderOf(target);
    if (FileManager::fileType(folder) != FileType::Directory)
        return FileManager::fileType(folder) == FileType::None ? ENOENT : ENOTDIR;
    // The new file is made beside the old one and renamed over it: the folder must take it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return errno;
    errno = 0;
    if (FileManager::fileType(target) != FileType::None && !FileManager::isWritable(target))
        return errno != 0 && errno != ENOENT ? errno : EACCES;
    return 0;
}

fs::path AtomicFileWriter::backupPath(const fs::path& target)
{
    fs::path backup = target;
    backup += "~";
    return backup;
}

bool AtomicFileWriter::isTemporaryName(const std::string& name, const std::string& fileName)
{
    return IsTemporaryPattern(name, fileName);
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
