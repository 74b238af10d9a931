// The one road by which a user's file is replaced: the new bytes go to a temporary beside the file,
// reach the disk, and are renamed over it, so that a reader, a crash or a kill finds the old file or
// the new one whole, never a part, and never only inside a hidden name.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace platform
{

// The steps of the road, in their order.
enum class AtomicFileStep
{
    CreateTemporary,
    Write,
    Sync,
    Backup,
    ReplaceBackup,
    Rename,
    SyncFolder,
};

class AtomicFileWriter
{
public:
    // With bFollowLink, resolves a symbolic link, whoever owns it (the link stays, the file it leads to
    // is replaced; where that file cannot be replaced the save fails and the link stays as it was);
    // without it a link is replaced itself. Makes a new temporary ".<name>.korvanta-XXXXXX" beside the
    // file, held (flock) until it is renamed, after removing what saves of the same file that died
    // left (see isTemporaryName). leadingBytes are the bytes every file written for this file begins
    // with (a model's header), where its kind has such; a leftover whose bytes differ from them is not
    // a save's and stays.
    explicit AtomicFileWriter(const std::filesystem::path& path, bool bFollowLink = false,
                              std::string leadingBytes = std::string());
    // Removes the temporary unless it was renamed into place.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False when the temporary could not be made; error() says why.
    bool isOpen() const { return m_fd >= 0; }
    // The file that is replaced: the path given, or the file its link leads to.
    const std::filesystem::path& target() const { return m_target; }
    // Where the bytes go until commit; a writer may also open it by name and write there.
    const std::filesystem::path& temporaryPath() const { return m_temporary; }
    bool write(const std::string& bytes);
    // Syncs the temporary, gives it the old file's permissions when asked and there was one (else a new
    // file's, from the umask), keeps the old file as backupPath() when asked, renames the temporary over
    // the file and syncs the folder. The folder's sync failing leaves the save done. The backup is made
    // under a name of its own and renamed over the old backup, so that one of them stands at every
    // moment; a folder at the backup's name leaves the backup unmade and the save goes on (see
    // backupError()).
    bool commit(bool bKeepBackup, bool bKeepPermissions = true);

    // The errno of the step that failed, and which step it was.
    int error() const { return m_error; }
    AtomicFileStep failedStep() const { return m_failedStep; }
    // Why a backup that was asked for was not kept while the save went on (EISDIR: something that is
    // no file stands at its name); 0 when it was kept or not asked for.
    int backupError() const { return m_backupError; }

    // The file a save through this road with bFollowLink replaces: the path, or the file its link
    // leads to.
    static std::filesystem::path replacedFile(const std::filesystem::path& path);
    // The errno a save of path with bFollowLink meets before it writes a byte: the replaced file or its
    // folder cannot be written (EACCES, EROFS...), the folder is missing (ENOENT); 0 when none.
    static int replaceProblem(const std::filesystem::path& path);

    // Where the previous file is kept: "name~" beside it, as the desktop's editors keep theirs.
    static std::filesystem::path backupPath(const std::filesystem::path& target);
    // Whether name is one this road gives its temporaries for a file named fileName:
    // ".<fileName>.korvanta-" and six letters or digits, a name no other program makes. A dead save's
    // temporary is removed only when it is a regular file of this user's that no writer holds and
    // whose bytes agree with the leading bytes (a save killed before its first write leaves fewer);
    // its staged backup (the name and "~") likewise, once its temporary is gone or held by no one.
    // Names earlier saves gave (".<fileName>." and six letters or digits) are names copiers and
    // synchronisers give too: what stands under them is never taken away.
    static bool isTemporaryName(const std::string& name, const std::string& fileName);

    // Tests stand in for the file system's faults: the hook is asked before each step and answers the
    // errno that step fails with, or 0 to let it run. An empty hook removes it.
    static void setFaultHook(std::function<int(AtomicFileStep)> hook);

private:
    // Keeps the file as it is now as backupPath(); false when the save must stop.
    bool keepBackup();
    bool fail(AtomicFileStep step, int error);
    bool faulted(AtomicFileStep step);

    std::filesystem::path m_target;
    std::string m_leadingBytes;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    bool m_bCommitted = false;
    int m_error = 0;
    int m_backupError = 0;
    AtomicFileStep m_failedStep = AtomicFileStep::CreateTemporary;
};

} // namespace platform
