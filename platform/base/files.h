// The file manager and the well-known folders (their XDG equivalents).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform
{

namespace fs = std::filesystem;

enum class FileType
{
    None,
    Regular,
    Directory,
    SymbolicLink,
    Other
};

struct DirectoryEntry
{
    fs::path path; // relative to the enumerated folder
    FileType type;
};

class FileManager
{
public:
    static bool fileExists(const fs::path& path, bool* isDirectory = nullptr);
    static FileType fileType(const fs::path& path);
    static bool isReadable(const fs::path& path);
    // Writable by this process and carrying a write bit: a file without any is read-only even for root.
    static bool isWritable(const fs::path& path);
    // A path can be deleted when it exists and its folder is writable.
    static bool isDeletable(const fs::path& path);
    // Removes a file, a link (not what it leads to) or an empty folder; a folder with anything in it
    // stays, whatever it holds.
    static bool removeItem(const fs::path& path);
    // Removes a folder this process made for its own work (with mkdtemp) with what it holds; entries of
    // another user's stay, and so do the folders holding them; links are removed, never followed.
    // Never for a folder a user or another program could have made.
    static bool removeFolderMadeForWork(const fs::path& folder);
    // Renames; across file systems only a file is moved (copied, then unlinked).
    static bool moveItem(const fs::path& from, const fs::path& to);
    // Copies a file or a folder tree; the destination must not exist.
    static bool copyItem(const fs::path& from, const fs::path& to);
    static bool createDirectory(const fs::path& path, bool withIntermediates);
    static std::optional<time_t> modificationDate(const fs::path& path);
    // The birth time where the file system records it, else the status-change time.
    static std::optional<time_t> creationDate(const fs::path& path);
    // Every entry below folder (recursive) or in it, in the file system's order; empty when it is not a
    // folder.
    static std::vector<DirectoryEntry> enumerate(const fs::path& folder, bool recursive);
    // Writes through a temporary file in the same folder renamed over the target, so readers see
    // the old or the new contents, never a part. On failure errno says why.
    static bool writeAtomically(const fs::path& path, const std::string& bytes);
    // How many writeAtomically calls this process made: each costs a sync to the disk, which roads
    // run on every mouse event must not pay.
    static unsigned long atomicWriteCount();
    // The permissions a new file gets from the process's umask (0666 less the mask).
    static mode_t newFileMode();
    // Opens a log for writing: created (mode 0600) or emptied, never through a symbolic link, and only
    // when no other writer holds it (the hold lasts until the stream is closed). Null otherwise.
    static std::FILE* openLogForWriting(const fs::path& path);
    // Removes a log openLogForWriting made once no writer holds it any more (its run ended): only a
    // regular file of this user's, never through a link. False when it stays.
    static bool removeUnheldLog(const fs::path& path);
};

// Well-known folders.
fs::path homeDirectory();      // $HOME, else the password database
fs::path temporaryDirectory(); // $TMPDIR, else /tmp
// The application's folder in the temporary folder ("<bundle identifier>.<login name>"), made with
// mode 0700 when missing (unless bMake is false); empty when it cannot be made or is not a folder of
// this user's that only this user may enter.
fs::path userTemporaryDirectory(bool bMake = true);
fs::path documentsDirectory();                 // XDG documents folder, else ~/Documents
fs::path applicationSupportDirectory();        // $XDG_DATA_HOME, else ~/.local/share
fs::path configDirectory();                    // $XDG_CONFIG_HOME, else ~/.config
fs::path machineApplicationSupportDirectory(); // the first of $XDG_DATA_DIRS, else /usr/local/share
// The site's shared data folder: the second of $XDG_DATA_DIRS, else /usr/share when the variable is
// unset; empty when it names one folder only.
fs::path networkApplicationSupportDirectory();
fs::path applicationsDirectory(); // /usr/bin
std::string loginName();
// The user's full name from the password database (its first comma-separated field), else the login
// name.
std::string fullUserName();

} // namespace platform
