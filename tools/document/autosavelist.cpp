#include "tools/document/autosavelist.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <utility>

#include "foundation/CString.h"
#include "foundation/profile.h"
#include "platform/base/defaults.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/string.h"

namespace fs = std::filesystem;

namespace autosave_list
{

namespace
{

constexpr char16_t kRunField[] = u"run=";
constexpr char16_t kOriginalField[] = u"original=";
constexpr char kPrefix[] = "AutoSave_";
constexpr char kExtension[] = ".kvr";
constexpr char kListFileName[] = "AutoSaveList";
constexpr char kLockPrefix[] = ".Run_";
constexpr char kLockExtension[] = ".lock";
// Beyond this a file beside the autosaves is no list of ours.
constexpr std::uintmax_t kListFileLimit = 1 << 20;

// Conversions that never throw: a damaged list may hold any 16-bit units.
std::string Utf8(const std::u16string& text)
{
    return platform::String(text.c_str(), text.size()).utf8();
}

std::u16string Utf16(const std::string& bytes)
{
    return platform::String::fromUTF8(bytes).units();
}

std::u16string PathOfEntry(const std::u16string& entry)
{
    return entry.substr(0, entry.find(u'\n'));
}

bool StartsWith(const std::u16string& text, const std::u16string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// What is kept while neither the settings nor the file beside the autosaves can be written.
struct Kept
{
    bool bInMemory = false;
    bool bSaid = false;
    Entries entries;
};

Kept& Memory()
{
    static Kept kept;
    return kept;
}

struct RunLock
{
    int fd = -1;
    std::u16string id;
    fs::path folder;
    fs::path file;
};

RunLock& Lock()
{
    static RunLock lock;
    return lock;
}

// An id is digits, letters and "-": nothing of it can leave the folder.
bool IsRunId(const std::u16string& run)
{
    if (run.empty() || run.size() > 64)
        return false;
    for (const char16_t c : run)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || c == u'-'))
            return false;
    return true;
}

fs::path LockFile(const fs::path& folder, const std::u16string& run)
{
    return folder / (kLockPrefix + Utf8(run) + kLockExtension);
}

bool SameFolder(const fs::path& a, const fs::path& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code error;
    if (fs::equivalent(a, b, error))
        return true;
    return (a / "").lexically_normal() == (b / "").lexically_normal();
}

fs::path ListFile()
{
    const fs::path folder = UserFolder();
    return folder.empty() ? fs::path() : folder / kListFileName;
}

Entries ReadListFile(const fs::path& file)
{
    struct stat info
    {
    };
    if (file.empty() || ::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > kListFileLimit)
        return {};
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Split(Utf16(text));
}

void RemoveListFile(const fs::path& file)
{
    struct stat info
    {
    };
    if (!file.empty() && ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(file.c_str());
}

void Merge(Entries& into, const Entries& more)
{
    for (const std::u16string& entry : more)
        if (!entry.empty() && Find(into, PathOfEntry(entry)) < 0)
            into.push_back(entry);
}

} // namespace

Entries Split(const std::u16string& text)
{
    Entries entries;
    if (text.empty())
        return entries;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(u';', start);
        if (end == std::u16string::npos)
        {
            entries.push_back(text.substr(start));
            return entries;
        }
        entries.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::u16string Join(const Entries& entries)
{
    std::u16string text;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (i > 0)
            text += u';';
        text += entries[i];
    }
    return text;
}

int Find(const Entries& entries, const std::u16string& path)
{
    if (path.empty())
        return -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (PathOfEntry(entries[i]) == path)
            return static_cast<int>(i);
    return -1;
}

int FindPrefix(const Entries& entries, const std::u16string& prefix)
{
    if (prefix.empty())
        return -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (StartsWith(PathOfEntry(entries[i]), prefix))
            return static_cast<int>(i);
    return -1;
}

void Remove(Entries& entries, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return;
    if (index > 0)
        entries.erase(entries.begin() + index);
    else if (entries.size() > 1)
        entries[0].clear();
    else
        entries.clear();
}

Record ParseEntry(const std::u16string& entry)
{
    Record record;
    size_t start = 0;
    size_t end = entry.find(u'\n');
    record.path = entry.substr(0, end);
    while (end != std::u16string::npos)
    {
        start = end + 1;
        end = entry.find(u'\n', start);
        const std::u16string field = entry.substr(start, end == std::u16string::npos ? end : end - start);
        // Fields this version does not know are a later version's: they are left alone.
        if (StartsWith(field, kRunField))
            record.run = field.substr(std::char_traits<char16_t>::length(kRunField));
        else if (StartsWith(field, kOriginalField))
            record.original = field.substr(std::char_traits<char16_t>::length(kOriginalField));
    }
    return record;
}

std::u16string FormatEntry(const Record& record)
{
    std::u16string entry = record.path;
    if (!record.run.empty())
        entry += u'\n' + std::u16string(kRunField) + record.run;
    if (!record.original.empty())
        entry += u'\n' + std::u16string(kOriginalField) + record.original;
    return entry;
}

fs::path UserFolder()
{
    const fs::path data = platform::applicationSupportDirectory();
    return data.empty() ? fs::path() : data / "Korvanta" / "Autosave";
}

Entries Read()
{
    const Kept& kept = Memory();
    if (kept.bInMemory)
        return kept.entries;
    const CString stored = GetProfileString(u"AutoSave", u"AutoSaveFile", u"");
    Entries entries = Split(std::u16string(static_cast<LPCTSTR>(stored)));
    // What a run kept beside the autosaves while its settings could not be kept is listed still.
    Merge(entries, ReadListFile(ListFile()));
    return entries;
}

void Write(const Entries& entries)
{
    Kept& kept = Memory();
    const fs::path file = ListFile();
    if (platform::UserDefaults::standard().isReachable() &&
        WriteProfileString(u"AutoSave", u"AutoSaveFile", Join(entries).c_str()))
    {
        RemoveListFile(file);
        kept.bInMemory = false;
        return;
    }
    if (!file.empty() && platform::FileManager::createDirectory(file.parent_path(), true) &&
        platform::FileManager::writeAtomically(file, Utf8(Join(entries))))
    {
        kept.bInMemory = false;
        return;
    }
    kept.entries = entries;
    kept.bInMemory = true;
    if (!kept.bSaid)
    {
        kept.bSaid = true;
        platform::logLine("The list of autosave files can be kept neither in the settings (" +
                          platform::UserDefaults::standard().file().string() + ") nor in " + file.string() +
                          ": recovery after a crash is not possible until the settings are mended.");
    }
}

std::u16string CurrentRun(const fs::path& folder)
{
    RunLock& lock = Lock();
    if (lock.fd >= 0 && lock.folder == folder)
        return lock.id;
    EndRun();
    if (folder.empty() || !platform::FileManager::createDirectory(folder, true))
        return std::u16string();
    std::random_device random;
    char id[48];
    std::snprintf(id, sizeof id, "%ld-%08x%08x", static_cast<long>(::getpid()), random(), random());
    const std::u16string run = Utf16(id);
    const fs::path file = LockFile(folder, run);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::u16string();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        ::unlink(file.c_str());
        return std::u16string();
    }
    lock = RunLock{fd, run, folder, file};
    return run;
}

bool IsRunLive(const std::u16string& run, const fs::path& folder)
{
    if (!IsRunId(run) || folder.empty())
        return false;
    const fs::path file = LockFile(folder, run);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool bHeld = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // Nobody holds it: its run has ended, and no run takes an id twice.
    if (!bHeld)
        ::unlink(file.c_str());
    ::close(fd);
    return bHeld;
}

void EndRun()
{
    RunLock& lock = Lock();
    if (lock.fd < 0)
        return;
    ::unlink(lock.file.c_str());
    ::close(lock.fd);
    lock = RunLock{};
}

bool IsAutoSaveName(const fs::path& path)
{
    const std::string name = path.filename().string();
    const size_t prefix = sizeof kPrefix - 1;
    const size_t extension = sizeof kExtension - 1;
    return name.size() >= prefix + extension && name.compare(0, prefix, kPrefix) == 0 &&
           name.compare(name.size() - extension, extension, kExtension) == 0;
}

Judgement Judge(const std::u16string& entry, const fs::path& userFolder)
{
    Judgement judgement;
    judgement.record = ParseEntry(entry);
    const Record& record = judgement.record;
    if (record.path.empty())
        return judgement;
    const fs::path path(Utf8(record.path));
    auto drop = [&judgement](std::string reason)
    {
        judgement.reason = std::move(reason);
        return judgement;
    };
    if (record.path.find(u'\0') != std::u16string::npos)
        return drop("not a path");
    if (!path.is_absolute())
        return drop("not an absolute path");
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0)
        return drop(errno == ENOENT || errno == ENOTDIR ? "no such file" : "cannot be read");
    if (S_ISDIR(info.st_mode))
        return drop("a folder");
    if (S_ISLNK(info.st_mode))
        return drop("a symbolic link");
    if (!S_ISREG(info.st_mode))
        return drop("not a regular file");
    if (!IsAutoSaveName(path))
        return drop("not named as an autosave file (AutoSave_<name>.kvr)");
    if (!record.original.empty())
    {
        const fs::path original(Utf8(record.original));
        if (record.original.find(u'\0') != std::u16string::npos || !original.is_absolute())
            return drop("its model is not named by an absolute path");
        if (!SameFolder(path.parent_path(), original.parent_path()) &&
            !SameFolder(path.parent_path(), userFolder))
            return drop("neither beside its model nor in the autosave folder");
    }
    judgement.device = static_cast<unsigned long long>(info.st_dev);
    judgement.inode = static_cast<unsigned long long>(info.st_ino);
    judgement.verdict = IsRunLive(record.run, userFolder) ? Verdict::Live : Verdict::Offer;
    return judgement;
}

std::vector<Record> TakeOffers(const fs::path& userFolder, const std::function<void(const std::string&)>& say)
{
    const Entries listed = Read();
    std::vector<Judgement> judgements;
    for (const std::u16string& entry : listed)
        judgements.push_back(Judge(entry, userFolder));
    // A file listed twice (by any path) is offered once at most, and not at all while a live run
    // lists it.
    using Identity = std::pair<unsigned long long, unsigned long long>;
    std::vector<Identity> taken;
    for (const Judgement& judgement : judgements)
        if (judgement.verdict == Verdict::Live)
            taken.emplace_back(judgement.device, judgement.inode);
    Entries kept;
    std::vector<Record> offers;
    for (size_t i = 0; i < listed.size(); ++i)
    {
        Judgement& judgement = judgements[i];
        if (judgement.verdict == Verdict::Offer)
        {
            const Identity identity(judgement.device, judgement.inode);
            if (std::find(taken.begin(), taken.end(), identity) != taken.end())
            {
                judgement.verdict = Verdict::Drop;
                judgement.reason = "listed again";
            }
            else
                taken.push_back(identity);
        }
        if (judgement.verdict == Verdict::Drop)
        {
            if (!judgement.reason.empty() && say)
                say(Utf8(judgement.record.path) + ": left out of the autosave list (" + judgement.reason +
                    "); nothing was deleted.");
            continue;
        }
        kept.push_back(listed[i]);
        if (judgement.verdict == Verdict::Offer)
            offers.push_back(judgement.record);
    }
    if (kept != listed)
        Write(kept);
    return offers;
}

bool RemoveFile(const fs::path& path)
{
    struct stat info
    {
    };
    if (!path.is_absolute() || !IsAutoSaveName(path) || ::lstat(path.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

void ResetForTests()
{
    Memory() = Kept{};
}

} // namespace autosave_list
