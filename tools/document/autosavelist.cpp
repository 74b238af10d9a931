/*
 * Keeps a list of autosave files that outlives a crash, and decides from it which files a later
 * start may offer for recovery or delete. Each entry names a path, the run that owns it and the
 * stamps of its last two writes. Read joins the list in the settings with a spare file beside the
 * autosaves, and Write uses the first place that takes it, memory being the last. Functions that
 * change entries take a Hold, read, alter and write, so that two programs do not undo each other's
 * changes. A run shows that it is alive by a lock on a file named after its id.
 */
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
#include <limits>
#include <map>
#include <random>
#include <system_error>
#include <utility>

#include "foundation/CString.h"
#include "foundation/profile.h"
#include "platform/base/defaults.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/pathtext.h"
#include "platform/base/string.h"

namespace fs = std::filesystem;

namespace autosave_list
{

namespace
{

// An entry is the path, then one such field on each further line, as "run=12-ab" or
// "written=5:900:17" (inode 5, 900 bytes, time 17). Entries are joined by ";".
constexpr char16_t kRunField[] = u"run=";
constexpr char16_t kOriginalField[] = u"original=";
constexpr char16_t kWrittenField[] = u"written=";
constexpr char16_t kPreviousField[] = u"previous=";
constexpr char kListKey[] = "Korvanta.AutoSave.AutoSaveFile";
constexpr char kPrefix[] = "AutoSave_";
constexpr char kExtension[] = ".kvr";
constexpr char kListFileName[] = "AutoSaveList";
constexpr char kLockPrefix[] = ".Run_";
constexpr char kLockExtension[] = ".lock";
// Beyond this a file beside the autosaves is no list of ours.
constexpr std::uintmax_t kListFileLimit = 1 << 20;
// Another run holds the list only from a read to a write; one that does not let go (a stopped
// process) keeps this one waiting this long at most, and the change goes on without the hold.
constexpr int kHoldTries = 200;
// In microseconds: 200 tries of 10 ms make a wait of about 2 seconds at most.
constexpr useconds_t kHoldPause = 10000;

// Conversions that never throw: a damaged list may hold any 16-bit units. Paths keep their bytes.
std::string Utf8(const std::u16string& text)
{
    return platform::String(text.c_str(), text.size()).utf8();
}

fs::path PathOfUnits(const std::u16string& units)
{
    return platform::pathFromUnits(units);
}

// A path as a line names it: a byte that is not UTF-8 as its code.
std::string Shown(const std::u16string& path)
{
    return platform::shownString(platform::String(path.c_str(), path.size())).utf8();
}

std::u16string PathOfEntry(const std::u16string& entry)
{
    // With no line feed, find gives npos and the whole entry is the path.
    return entry.substr(0, entry.find(u'\n'));
}

bool StartsWith(const std::u16string& text, const std::u16string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// "<inode>:<size>:<modified>", decimal; the modification time may be negative.
std::u16string FormatStamp(const Stamp& stamp)
{
    // Three 64-bit numbers of at most 20 characters each, two colons and the end mark fit well
    // within 96.
    char text[96];
    std::snprintf(text, sizeof text, "%llu:%llu:%lld", static_cast<unsigned long long>(stamp.inode),
                  static_cast<unsigned long long>(stamp.size), static_cast<long long>(stamp.modified));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Digits up to the next ":" or the end into an unsigned value; false on anything else or an overflow.
bool ParseNumber(const std::u16string& text, size_t& at, std::uint64_t limit, std::uint64_t& value)
{
    const size_t start = at;
    value = 0;
    while (at < text.size() && text[at] != u':')
    {
        const char16_t c = text[at];
        if (c < u'0' || c > u'9')
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - u'0');
        // Tested before multiplying, so value never passes the limit. With a limit of 255 and 25
        // read so far, a 6 is refused (249 / 10 = 24, less than 25), while a 5 is taken and gives
        // 255.
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++at;
    }
    // At least one digit is needed. On success "at" rests on the ":" or at the end of the text,
    // and the caller steps over the colon.
    return at > start;
}

// A stamp that does not read whole is none: the entry then records no write.
Stamp ParseStamp(const std::u16string& text)
{
    Stamp stamp;
    size_t at = 0;
    std::uint64_t inode = 0, size = 0, modified = 0;
    if (!ParseNumber(text, at, std::numeric_limits<std::uint64_t>::max(), inode) || at >= text.size())
        return Stamp{};
    ++at;
    if (!ParseNumber(text, at, std::numeric_limits<std::uint64_t>::max(), size) || at >= text.size())
        return Stamp{};
    ++at;
    // The sign is taken off first because ParseNumber reads digits only. The limit is the largest
    // signed value, so the magnitude can be negated without overflow: "12:0:-5" gives inode 12,
    // size 0 and time -5.
    const bool bNegative = at < text.size() && text[at] == u'-';
    if (bNegative)
        ++at;
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!ParseNumber(text, at, limit, modified) || at != text.size())
        return Stamp{};
    stamp.inode = inode;
    stamp.size = size;
    stamp.modified = bNegative ? -static_cast<std::int64_t>(modified) : static_cast<std::int64_t>(modified);
    return stamp;
}

Stamp StampOf(const struct stat& info)
{
    Stamp stamp;
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // Whole nanoseconds: 3 s and 5 ns make 3000000005. Two writes within one second can thus still
    // differ.
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

// What is kept while neither the settings nor the file beside the autosaves can be written.
struct Kept
{
    // While this is set, entries is the list, and Read looks nowhere else.
    bool bInMemory = false;
    // Keeps the log line about the failure to one for the process.
    bool bSaid = false;
    Entries entries;
};

Kept& Memory()
{
    static Kept kept;
    return kept;
}

// What this run wrote at each autosave's name, and the runs its offers were taken from.
struct Taken
{
    // Looked at before the list's own stamps, so this run knows its files even when the list could
    // not be kept.
    std::map<std::u16string, Stamp> written;
    // From the path of an offer to the id of the run that listed it before; GiveBack puts that id
    // back. The item goes once the path is written, taken over, given back or discarded.
    std::map<std::u16string, std::u16string> offeredFrom;
};

Taken& ThisRun()
{
    static Taken taken;
    return taken;
}

struct RunLock
{
    // The lock lasts as long as this descriptor is open. The system closes it when the process
    // ends, in a crash too, and that is how another run learns that this one is gone.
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

struct ListHold
{
    // Counts nested holds. Only the outermost opens and locks the folder: flock through a second
    // descriptor would meet this process's own lock and wait for it in vain.
    int depth = 0;
    int fd = -1;
};

ListHold& Held()
{
    static ListHold held;
    return held;
}

// An id is digits, letters and "-": nothing of it can leave the folder.
bool IsRunId(const std::u16string& run)
{
    // The id becomes part of a file name, so "/" and "." are refused. The ids CurrentRun makes,
    // decimal and lower-case hexadecimal digits around a "-", pass.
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
    // Asks the file system first, which sees through links and other spellings. If that fails, as
    // when a folder is missing, the texts are compared; the added "" gives both a closing slash,
    // so "/a/b" and "/a/x/../b/" agree.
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
    // lstat does not follow a symbolic link, so a link at this name counts as no list. The size is
    // checked before the file is read into memory.
    if (file.empty() || ::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > kListFileLimit)
        return {};
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Split(platform::pathStringFromBytes(bytes).units());
}

void RemoveListFile(const fs::path& file)
{
    struct stat info
    {
    };
    // Removes only a regular file that belongs to this user; something else at the name stays.
    if (!file.empty() && ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::geteuid())
        ::unlink(file.c_str());
}

// The file beside the autosaves is written only while the settings cannot be: its entries are the
// later ones where both name a path.
void Merge(Entries& into, const Entries& later)
{
    for (const std::u16string& entry : later)
    {
        if (entry.empty())
            continue;
        // A path already listed is replaced where it stands, which keeps the order; a new one goes
        // to the end.
        const int index = Find(into, PathOfEntry(entry));
        if (index >= 0)
            into[static_cast<size_t>(index)] = entry;
        else
            into.push_back(entry);
    }
}

// Whether the file exists but cannot be read now (its mode keeps it from this user): what it holds is not
// known, so the list is not written into it.
bool IsUnreadable(const fs::path& file)
{
    // Not blocking: something other than a file at the name must not hold the program up.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0)
    {
        ::close(fd);
        return false;
    }
    // A file that does not exist yet counts as readable, since there is nothing in it to lose. Any
    // other failure, such as EACCES, means contents that cannot be seen.
    return errno != ENOENT && errno != ENOTDIR;
}

bool SettingsKeepTheList()
{
    // Read and Write both ask this, so the settings are read only under the condition on which
    // they are written.
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    return defaults.isReachable() && !IsUnreadable(defaults.file());
}

// Why the file at the path, as lstat saw it, is not the autosave the record's writes left; empty when
// it is.
std::string WhyNotWritten(const fs::path& path, const struct stat& info, const Record& record)
{
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISLNK(info.st_mode))
        return "a symbolic link";
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (!IsAutoSaveName(path))
        return "not named as an autosave file (AutoSave_<name>.kvr)";
    if (info.st_uid != ::geteuid())
        return "owned by another user";
    const Stamp stamp = StampOf(info);
    // This run's own note is enough, whatever the list says. It must match the file as it is now,
    // so a later change by another program still shows.
    const auto mine = ThisRun().written.find(record.path);
    if (mine != ThisRun().written.end() && mine->second == stamp)
        return std::string();
    if (record.written.empty() && record.previous.empty())
        return "no autosave of Korvanta's is recorded there";
    // Either stamp will do: if a run ended after noting a write but before the new file reached
    // its name, the older file is still there and matches "previous".
    if (stamp != record.written && stamp != record.previous)
        return "it changed since it was autosaved";
    return std::string();
}

void Say(const std::function<void(const std::string&)>& say, const std::string& line)
{
    if (say)
        say(line);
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
        // Empty pieces are kept: "a;;b" gives three entries and "a;" gives two, so that Join
        // restores the same text. Only the empty text gives none.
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
    // A cleared entry has an empty path; an empty search must not find it.
    if (path.empty())
        return -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (PathOfEntry(entries[i]) == path)
            return static_cast<int>(i);
    return -1;
}

int FindPrefix(const Entries& entries, const std::u16string& prefix)
{
    // Any path starts with the empty text, so without this test the first entry would match.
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
    // The first of several entries is emptied, not erased, so the others keep their places: from
    // a, b, c, removing 0 leaves an empty one, b, c, while removing 1 leaves a, c. A sole entry
    // leaves an empty list. Code that walks the list must therefore expect an empty entry.
    if (index > 0)
        entries.erase(entries.begin() + index);
    else if (entries.size() > 1)
        entries[0].clear();
    else
        entries.clear();
}

bool StampOfFile(const fs::path& path, Stamp* pStamp)
{
    // The stamp is that of the name itself: for a symbolic link it describes the link, not its
    // target. With a null pStamp the call only tells whether something is there.
    struct stat info
    {
    };
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return false;
    if (pStamp != nullptr)
        *pStamp = StampOf(info);
    return true;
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
        // The last field has no line feed after it, so its length is npos and substr takes the
        // rest. A field given twice keeps its later value.
        const std::u16string field = entry.substr(start, end == std::u16string::npos ? end : end - start);
        const auto valueOf = [&field](const char16_t* name)
        { return field.substr(std::char_traits<char16_t>::length(name)); };
        // Fields this version does not know are a later version's: they are left alone.
        if (StartsWith(field, kRunField))
            record.run = valueOf(kRunField);
        else if (StartsWith(field, kOriginalField))
            record.original = valueOf(kOriginalField);
        else if (StartsWith(field, kWrittenField))
            record.written = ParseStamp(valueOf(kWrittenField));
        else if (StartsWith(field, kPreviousField))
            record.previous = ParseStamp(valueOf(kPreviousField));
    }
    return record;
}

std::u16string FormatEntry(const Record& record)
{
    // An empty field is left out, and ParseEntry then leaves its member as in a new Record.
    std::u16string entry = record.path;
    if (!record.run.empty())
        entry += u'\n' + std::u16string(kRunField) + record.run;
    if (!record.original.empty())
        entry += u'\n' + std::u16string(kOriginalField) + record.original;
    if (!record.written.empty())
        entry += u'\n' + std::u16string(kWrittenField) + FormatStamp(record.written);
    if (!record.previous.empty())
        entry += u'\n' + std::u16string(kPreviousField) + FormatStamp(record.previous);
    return entry;
}

fs::path UserFolder()
{
    const fs::path data = platform::applicationSupportDirectory();
    // An empty result means that there is no such folder, and callers test for it before they
    // build a path on it.
    return data.empty() ? fs::path() : data / "Korvanta" / "Autosave";
}

Entries Read()
{
    // The list goes to memory only when neither place could be written, so what those still hold
    // is older and must not be mixed in.
    const Kept& kept = Memory();
    if (kept.bInMemory)
        return kept.entries;
    Entries entries;
    if (SettingsKeepTheList())
    {
        // Another program of this user may have changed the list since this one read the settings.
        platform::UserDefaults::standard().reloadKey(kListKey);
        const CString stored = GetProfileString(u"AutoSave", u"AutoSaveFile", u"");
        entries = Split(std::u16string(static_cast<LPCTSTR>(stored)));
    }
    // What a run kept beside the autosaves while its settings could not be kept is listed still.
    Merge(entries, ReadListFile(ListFile()));
    return entries;
}

void Write(const Entries& entries)
{
    Kept& kept = Memory();
    const fs::path file = ListFile();
    if (SettingsKeepTheList() && WriteProfileString(u"AutoSave", u"AutoSaveFile", Join(entries).c_str()))
    {
        // The spare file must go once the settings hold the list: Read lets its entries win, and
        // stale ones would hide the new.
        RemoveListFile(file);
        kept.bInMemory = false;
        return;
    }
    // The second choice. The folder is made only now, when the file is needed.
    if (!file.empty() && platform::FileManager::createDirectory(file.parent_path(), true) &&
        platform::FileManager::writeAtomically(file, platform::pathBytesFromUnits(Join(entries))))
    {
        kept.bInMemory = false;
        return;
    }
    // The last resort: the list then serves this process alone and is gone when it ends.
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

Hold::Hold()
{
    ListHold& held = Held();
    // An inner hold only counts; the lock is already taken, or was tried, by the outer one.
    if (held.depth++ > 0)
        return;
    // No folder yet: no run has taken a lock there, nor listed what it wrote, and none is made only to
    // be locked.
    const fs::path folder = UserFolder();
    if (folder.empty())
        return;
    // The folder itself is what gets locked, so no extra file is needed. O_CLOEXEC keeps a child
    // process from inheriting the descriptor and with it the lock.
    held.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (held.fd < 0)
        return;
    for (int attempt = 0; attempt < kHoldTries; ++attempt)
    {
        // Ends the wait on success, and also on an error that waiting would not cure; only
        // EWOULDBLOCK means that another program has the lock.
        if (::flock(held.fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
            return;
        ::usleep(kHoldPause);
    }
}

Hold::~Hold()
{
    ListHold& held = Held();
    // Closing the descriptor lets the lock go, so only the outermost hold does it.
    if (--held.depth > 0 || held.fd < 0)
        return;
    ::close(held.fd);
    held.fd = -1;
}

std::u16string CurrentRun(const fs::path& folder)
{
    RunLock& lock = Lock();
    // A run keeps one id for as long as it stays with the same folder. Asking for another folder
    // ends the former run's lock and makes a new id.
    if (lock.fd >= 0 && lock.folder == folder)
        return lock.id;
    EndRun();
    if (folder.empty() || !platform::FileManager::createDirectory(folder, true))
        return std::u16string();
    std::random_device random;
    char id[48];
    // Process 4711 with the random values 0xab and 1 gets "4711-000000ab00000001". The random part
    // tells apart two runs that were given the same process number.
    std::snprintf(id, sizeof id, "%ld-%08x%08x", static_cast<long>(::getpid()), random(), random());
    const std::u16string run(id, id + std::char_traits<char>::length(id));
    const fs::path file = LockFile(folder, run);
    // O_EXCL refuses a name that already exists, so the file is surely new. With O_CLOEXEC a child
    // that outlives this run cannot keep its lock alive.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::u16string();
    // Without the lock the file would tell others nothing, so it is removed and the caller gets an
    // empty id.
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
    // An id of the wrong form counts as ended, and no path is built from it.
    if (!IsRunId(run) || folder.empty())
        return false;
    const fs::path file = LockFile(folder, run);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // Tries to take the lock itself: only a refusal with EWOULDBLOCK shows a live holder. This
    // run's own id reads as live too, since a second descriptor meets the lock of the first.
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
    // The file is unlinked before the descriptor is closed, so its name is gone before the lock
    // is. Calling this with no lock held does nothing.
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
    // The length is tested first, so prefix and extension cannot overlap and the subtraction
    // cannot wrap: the shortest match is "AutoSave_.kvr", 13 characters.
    return name.size() >= prefix + extension && name.compare(0, prefix, kPrefix) == 0 &&
           name.compare(name.size() - extension, extension, kExtension) == 0;
}

void NoteWritten(const Record& record, const fs::path& written)
{
    Stamp stamp;
    // The stamp comes from "written", which may be a file not yet moved to record.path: a rename
    // keeps inode, size and modification time, so the stamp will fit there too.
    if (record.path.empty() || !StampOfFile(written, &stamp))
        return;
    // Noted in memory before the list is touched, so that Discard knows the file even if the list
    // cannot be written. A path written anew is no longer an offer to give back.
    ThisRun().written[record.path] = stamp;
    ThisRun().offeredFrom.erase(record.path);
    const Hold hold;
    Entries entries = Read();
    const int index = Find(entries, record.path);
    Record next = record;
    next.written = stamp;
    next.previous = Stamp{};
    if (index >= 0)
    {
        const Record listed = ParseEntry(entries[static_cast<size_t>(index)]);
        // The listed stamp moves down to "previous": with A listed, writing B gives written B,
        // previous A. Noting B a second time must not push A out, so an equal stamp keeps the old
        // "previous".
        next.previous = listed.written == stamp ? listed.previous : listed.written;
        // Nothing new to record, so the settings are not written again.
        if (next == listed)
            return;
        entries[static_cast<size_t>(index)] = FormatEntry(next);
    }
    else
        entries.push_back(FormatEntry(next));
    Write(entries);
}

Judgement Judge(const std::u16string& entry, const fs::path& userFolder)
{
    Judgement judgement;
    judgement.record = ParseEntry(entry);
    const Record& record = judgement.record;
    if (record.path.empty())
        return judgement;
    const fs::path path = PathOfUnits(record.path);
    // Sets the reason alone; the verdict stays as a new Judgement has it.
    auto drop = [&judgement](std::string reason)
    {
        judgement.reason = std::move(reason);
        return judgement;
    };
    struct stat info
    {
    };
    // c_str would end at an embedded null and lstat would look at another, shorter path, so such a
    // path is not looked up at all.
    const bool bThere = record.path.find(u'\0') == std::u16string::npos && path.is_absolute() &&
                        ::lstat(path.c_str(), &info) == 0;
    // Saved now, because the calls inside IsRunLive overwrite errno. It has a meaning only if
    // lstat ran; the two other causes are dropped below before it is used.
    const int statError = bThere ? 0 : errno;
    // A live run's entry is that run's to keep or change, whatever stands at its name this moment (its
    // first write may not have landed yet).
    if (IsRunLive(record.run, userFolder))
    {
        judgement.verdict = Verdict::Live;
        if (bThere)
        {
            // Passed on so that TakeOffers can hold back the same file listed under another path.
            judgement.device = static_cast<unsigned long long>(info.st_dev);
            judgement.inode = static_cast<unsigned long long>(info.st_ino);
        }
        return judgement;
    }
    if (record.path.find(u'\0') != std::u16string::npos)
        return drop("not a path");
    if (!path.is_absolute())
        return drop("not an absolute path");
    if (!bThere)
        return drop(statError == ENOENT || statError == ENOTDIR ? "no such file" : "cannot be read");
    if (!record.original.empty())
    {
        const fs::path original = PathOfUnits(record.original);
        if (record.original.find(u'\0') != std::u16string::npos || !original.is_absolute())
            return drop("its model is not named by an absolute path");
        // An autosave belongs beside its model or in the user's folder: for the model
        // /m/house.kvr, a file in /m passes and one in /tmp does not, unless /tmp is userFolder.
        if (!SameFolder(path.parent_path(), original.parent_path()) &&
            !SameFolder(path.parent_path(), userFolder))
            return drop("neither beside its model nor in the autosave folder");
    }
    if (std::string why = WhyNotWritten(path, info, record); !why.empty())
        return drop(std::move(why));
    // Only a file that passed each test gets here and is offered.
    judgement.device = static_cast<unsigned long long>(info.st_dev);
    judgement.inode = static_cast<unsigned long long>(info.st_ino);
    judgement.verdict = Verdict::Offer;
    return judgement;
}

std::vector<Record> TakeOffers(const fs::path& userFolder, const std::function<void(const std::string&)>& say)
{
    // A start that finds nothing listed leaves the autosave folder as it is (or unmade).
    if (Read().empty())
        return {};
    const Hold hold;
    // Read again under the hold: another program may have changed the list since the look above.
    const Entries listed = Read();
    std::vector<Judgement> judgements;
    for (const std::u16string& entry : listed)
        judgements.push_back(Judge(entry, userFolder));
    // A file listed twice (by any path) is offered once at most, and not at all while a live run
    // lists it.
    using Identity = std::pair<unsigned long long, unsigned long long>;
    // Live files are gathered in a pass of their own, before any offer is made, so the order of
    // the list does not matter. An inode of 0 stands for a live entry with no file yet.
    std::vector<Identity> taken;
    for (const Judgement& judgement : judgements)
        if (judgement.verdict == Verdict::Live && judgement.inode != 0)
            taken.emplace_back(judgement.device, judgement.inode);
    Entries kept;
    std::vector<Record> offers;
    std::u16string run;
    for (size_t i = 0; i < listed.size(); ++i)
    {
        Judgement& judgement = judgements[i];
        if (judgement.verdict == Verdict::Offer)
        {
            // Device and inode name the file itself, so two paths to it, by a hard link or another
            // spelling, count as one.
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
            // An empty entry is dropped without a line, since it has no reason to report.
            if (!judgement.reason.empty())
                Say(say, Shown(judgement.record.path) + ": left out of the autosave list (" +
                             judgement.reason + "); nothing was deleted.");
            continue;
        }
        if (judgement.verdict == Verdict::Live)
        {
            kept.push_back(listed[i]);
            continue;
        }
        // The run's lock is made only when there is a first offer to claim.
        if (run.empty())
            run = CurrentRun(userFolder);
        // The list now names this run, so a program started meanwhile finds the entry live and
        // does not offer it too. The caller gets the record as it was, with the earlier run's id.
        Record claimed = judgement.record;
        claimed.run = run;
        kept.push_back(FormatEntry(claimed));
        ThisRun().offeredFrom[claimed.path] = judgement.record.run;
        offers.push_back(judgement.record);
    }
    if (kept != listed)
        Write(kept);
    return offers;
}

void GiveBack(const std::u16string& path)
{
    Taken& taken = ThisRun();
    // Only a path that TakeOffers claimed in this process can be given back, and only once.
    const auto offered = taken.offeredFrom.find(path);
    if (offered == taken.offeredFrom.end())
        return;
    const std::u16string from = offered->second;
    taken.offeredFrom.erase(offered);
    const Hold hold;
    Entries entries = Read();
    const int index = Find(entries, path);
    if (index < 0)
        return;
    Record record = ParseEntry(entries[static_cast<size_t>(index)]);
    // The entry may have changed hands since it was claimed; another run's entry is left alone.
    if (record.run != CurrentRun(UserFolder()))
        return;
    // With the earlier run's id back in place, the next start judges the entry afresh and can
    // offer it again.
    record.run = from;
    entries[static_cast<size_t>(index)] = FormatEntry(record);
    Write(entries);
}

void TakeOver(const std::u16string& path)
{
    // After this GiveBack does nothing for the path: the entry stays with this run.
    ThisRun().offeredFrom.erase(path);
    const std::u16string run = CurrentRun(UserFolder());
    if (run.empty())
        return;
    const Hold hold;
    Entries entries = Read();
    const int index = Find(entries, path);
    if (index < 0)
        return;
    Record record = ParseEntry(entries[static_cast<size_t>(index)]);
    // After TakeOffers the entry usually bears this id already, and no write is needed.
    if (record.run == run)
        return;
    record.run = run;
    entries[static_cast<size_t>(index)] = FormatEntry(record);
    Write(entries);
}

bool Discard(const std::u16string& path)
{
    const Hold hold;
    Entries entries = Read();
    const int index = Find(entries, path);
    Record record;
    record.path = path;
    // For a path that is not listed the record holds no stamps, so only a write noted in this
    // process can permit the deletion.
    if (index >= 0)
        record = ParseEntry(entries[static_cast<size_t>(index)]);
    bool bDeleted = false;
    const fs::path file = PathOfUnits(path);
    struct stat info
    {
    };
    if (!path.empty() && file.is_absolute() && ::lstat(file.c_str(), &info) == 0)
    {
        // The same test as for an offer: a file that changed since its autosave, or was never one,
        // is kept and the reason logged.
        if (const std::string why = WhyNotWritten(file, info, record); why.empty())
            bDeleted = ::unlink(file.c_str()) == 0;
        else
            platform::logLine(Shown(path) + ": not deleted with its autosave (" + why +
                              "); it stays as it is.");
    }
    // Forgotten only now, because the test above reads these notes.
    ThisRun().written.erase(path);
    ThisRun().offeredFrom.erase(path);
    if (index >= 0)
    {
        // The entry goes whether or not the file could be deleted; the result speaks of the file
        // alone.
        Remove(entries, index);
        Write(entries);
    }
    return bDeleted;
}

void ResetForTests()
{
    // Forgets what only memory holds. The run's lock and its id stay as they are, and so does the
    // stored list.
    Memory() = Kept{};
    ThisRun() = Taken{};
}

} // namespace autosave_list
