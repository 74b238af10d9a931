// The road by which a user's file is replaced, under the faults a disk and a user's folder give: each
// fault leaves the old file whole or the new one complete, the backup as it should be, no hidden
// temporary behind, and the cause for the message.
#include "platform/base/atomicfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/files.h"

namespace fs = std::filesystem;
using platform::AtomicFileStep;
using platform::AtomicFileWriter;

namespace
{

const std::string kOld = "the file as it was";
const std::string kPrevious = "the file before that";
const std::string kNew = std::string("the new file\0with a zero", 24);

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every entry below folder, by its path there: what it is, and a file's bytes or a link's target.
using Tree = std::map<std::string, std::string>;
Tree Snapshot(const fs::path& folder)
{
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        const fs::file_status status = fs::symlink_status(entry.path());
        tree[entry.path().lexically_relative(folder).string()] =
            fs::is_symlink(status)        ? "link " + fs::read_symlink(entry.path()).string()
            : fs::is_regular_file(status) ? "file " + ReadAll(entry.path())
            : fs::is_directory(status)    ? std::string("folder")
                                          : std::string("other");
    }
    return tree;
}

class AtomicFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kv_atomicfile_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        AtomicFileWriter::setFaultHook(nullptr);
        fs::permissions(m_dir, fs::perms::owner_all);
        fs::remove_all(m_dir);
    }

    // A save as the model's and the settings' saves make it.
    static bool Save(const fs::path& path, const std::string& bytes, bool bBackup, int* pError = nullptr)
    {
        AtomicFileWriter writer(path, true);
        const bool bSaved = writer.write(bytes) && writer.commit(bBackup);
        if (pError != nullptr)
            *pError = writer.error();
        return bSaved;
    }

    fs::path m_dir;
};

} // namespace

TEST_F(AtomicFileTest, TemporaryNamesAreTheWritersOwnPatternOnly)
{
    const struct
    {
        const char* name;
        bool bTemporary;
    } cases[] = {
        {".box.kvr.korvanta-a1B2c3", true},
        {".box.kvr.korvanta-a1B2c", false},
        {".box.kvr.korvanta-a1B2c34", false},
        {".box.kvr.korvanta-a1-2c3", false},
        {"box.kvr.korvanta-a1B2c3", false},
        {".other.kvr.korvanta-a1B2c3", false},
        {".box.kvr~.korvanta-a1B2c3", false},
        {".box.kvr.Korvanta-a1B2c3", false},
        // The names copiers and synchronisers give, and earlier saves gave, are not this road's.
        {".box.kvr.a1B2c3", false},
        {".box.kvr.Copy01", false},
        {"box.kvr~", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AtomicFileWriter::isTemporaryName(c.name, "box.kvr"), c.bTemporary) << c.name;
    EXPECT_EQ(AtomicFileWriter::backupPath("/a/box.kvr"), fs::path("/a/box.kvr~"));
    AtomicFileWriter writer(m_dir / "box.kvr");
    ASSERT_TRUE(writer.isOpen());
    EXPECT_TRUE(AtomicFileWriter::isTemporaryName(writer.temporaryPath().filename().string(), "box.kvr"))
        << writer.temporaryPath();
    // Held by its writer, and private to the user, for as long as the save lasts.
    const int fd = ::open(writer.temporaryPath().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(fd);
    EXPECT_EQ(fs::status(writer.temporaryPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// One row a fault: what stands before, what fails, and what must stand after.
TEST_F(AtomicFileTest, SaveFaultsLeaveTheOldFileOrTheNewOneWithTheBackupAndTheCause)
{
    enum class Expect
    {
        Old,
        New,
        None
    };
    struct Row
    {
        const char* name;
        std::function<void(const fs::path& folder)> arrange; // after the file and its backup are made
        std::optional<AtomicFileStep> failAt;
        int error; // what the step fails with (what the kernel gives where a fixture cannot make it)
        bool bSaved;
        Expect file;
        Expect backup; // Old: the file before this save; None: the backup of the save before, untouched
        int cause;     // the writer's error()
    };
    const bool bRoot = ::geteuid() == 0;
    const Row rows[] = {
        {"a plain save keeps the old file as the backup", nullptr, std::nullopt, 0, true, Expect::New,
         Expect::Old, 0},
        {"a read-only folder",
         [](const fs::path& folder)
         { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); },
         // Root passes the permission check: the fault stands in for what others meet.
         bRoot ? std::optional(AtomicFileStep::CreateTemporary) : std::nullopt, EACCES, false, Expect::Old,
         Expect::None, EACCES},
        {"a full disk while writing", nullptr, AtomicFileStep::Write, ENOSPC, false, Expect::Old,
         Expect::None, ENOSPC},
        {"a full quota as the bytes reach the disk", nullptr, AtomicFileStep::Sync, EDQUOT, false,
         Expect::Old, Expect::None, EDQUOT},
        {"a backup that cannot be made", nullptr, AtomicFileStep::Backup, EIO, false, Expect::Old,
         Expect::None, EIO},
        {"a backup that cannot be put in place", nullptr, AtomicFileStep::ReplaceBackup, EIO, false,
         Expect::Old, Expect::None, EIO},
        {"a rename that fails", nullptr, AtomicFileStep::Rename, EIO, false, Expect::Old, Expect::Old, EIO},
        {"a folder that cannot be synced: the file stands, the cause is kept", nullptr,
         AtomicFileStep::SyncFolder, EIO, true, Expect::New, Expect::Old, EIO},
        {"a read-only file is replaced with its mode kept",
         [](const fs::path& folder) { fs::permissions(folder / "model.kvr", fs::perms::owner_read); },
         std::nullopt, 0, true, Expect::New, Expect::Old, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const fs::path folder = m_dir / "row";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path file = folder / "model.kvr";
        WriteAll(file, kPrevious);
        ASSERT_TRUE(Save(file, kOld, true));
        ASSERT_EQ(ReadAll(folder / "model.kvr~"), kPrevious);
        if (row.arrange)
            row.arrange(folder);
        const fs::perms arrangedMode = fs::status(file).permissions();
        if (row.failAt)
            AtomicFileWriter::setFaultHook([&row](AtomicFileStep step)
                                           { return step == *row.failAt ? row.error : 0; });
        int cause = -1;
        EXPECT_EQ(Save(file, kNew, true, &cause), row.bSaved);
        AtomicFileWriter::setFaultHook(nullptr);
        fs::permissions(folder, fs::perms::owner_all);

        EXPECT_EQ(ReadAll(file), row.file == Expect::New ? kNew : kOld);
        EXPECT_EQ(ReadAll(folder / "model.kvr~"), row.backup == Expect::Old ? kOld : kPrevious);
        EXPECT_EQ(cause, row.cause);
        EXPECT_EQ(fs::status(file).permissions(), arrangedMode);
        // Nothing hidden is left behind, whatever happened.
        EXPECT_EQ(Names(folder), (std::vector<std::string>{"model.kvr", "model.kvr~"}));
    }
}

// A link stays a link: the file it leads to is replaced, and its backup lies beside that file.
TEST_F(AtomicFileTest, ASaveThroughALinkReplacesTheFileItLeadsTo)
{
    fs::create_directories(m_dir / "real");
    WriteAll(m_dir / "real" / "model.kvr", kOld);
    fs::create_symlink("real/model.kvr", m_dir / "model.kvr");
    ASSERT_TRUE(Save(m_dir / "model.kvr", kNew, true));
    EXPECT_TRUE(fs::is_symlink(m_dir / "model.kvr"));
    EXPECT_EQ(fs::read_symlink(m_dir / "model.kvr"), fs::path("real/model.kvr"));
    EXPECT_EQ(ReadAll(m_dir / "real" / "model.kvr"), kNew);
    EXPECT_EQ(ReadAll(m_dir / "real" / "model.kvr~"), kOld);
    EXPECT_EQ(Names(m_dir), (std::vector<std::string>{"model.kvr", "real"}));
    // The plain writer replaces the link itself: links into files that are not the user's to change
    // (a build's resources) stay untouched.
    ASSERT_TRUE(platform::FileManager::writeAtomically(m_dir / "model.kvr", kOld));
    EXPECT_FALSE(fs::is_symlink(m_dir / "model.kvr"));
    EXPECT_EQ(ReadAll(m_dir / "model.kvr"), kOld);
    EXPECT_EQ(ReadAll(m_dir / "real" / "model.kvr"), kNew);
}

// Whoever made a link, a save through it writes the file it leads to or nothing: the link is never
// replaced by a file of the program's own. Before a save, the road says whether it can replace the
// file, and names it.
TEST_F(AtomicFileTest, ALinkOfAnyOwnerIsWrittenThroughOrLeftAsItIs)
{
    const struct
    {
        const char* name;
        const char* target; // the link's target, in the folder "real"
        std::function<void(const fs::path& real)> arrange;
        uid_t owner;   // the link's owner (another user's where the test may give it one)
        int problem;   // replaceProblem()
        bool bWritten; // a save through the link replaced the target
    } rows[] = {
        {"the user's own link", "model.kvr", nullptr, ::geteuid(), 0, true},
        {"another user's link", "model.kvr", nullptr, 4242, 0, true},
        {"a link to a read-only file", "model.kvr",
         [](const fs::path& real) { fs::permissions(real / "model.kvr", fs::perms::owner_read); }, 4242,
         EACCES, false},
        {"a link into a missing folder", "gone/model.kvr", nullptr, 4242, ENOENT, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const fs::path real = m_dir / "real";
        fs::remove_all(real);
        fs::remove_all(m_dir / "model.kvr");
        fs::create_directories(real);
        WriteAll(real / "model.kvr", kOld);
        if (row.arrange)
            row.arrange(real);
        const fs::path link = m_dir / "model.kvr";
        fs::create_symlink(fs::path("real") / row.target, link);
        // Only root can give a link to someone else; others test their own links alone.
        if (row.owner != ::geteuid() && ::lchown(link.c_str(), row.owner, row.owner) != 0)
            continue;
        EXPECT_EQ(AtomicFileWriter::replacedFile(link), fs::weakly_canonical(real / row.target));
        EXPECT_EQ(AtomicFileWriter::replaceProblem(link), row.problem);
        if (row.problem == 0)
        {
            EXPECT_TRUE(Save(link, kNew, true));
        }
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), fs::path("real") / row.target);
        EXPECT_EQ(ReadAll(real / "model.kvr"), row.bWritten ? kNew : kOld);
        fs::permissions(real / "model.kvr", fs::perms::owner_read | fs::perms::owner_write);
    }
    // A plain file in a folder the road can write, and one whose folder is missing.
    WriteAll(m_dir / "plain.kvr", kOld);
    EXPECT_EQ(AtomicFileWriter::replaceProblem(m_dir / "plain.kvr"), 0);
    EXPECT_EQ(AtomicFileWriter::replacedFile(m_dir / "plain.kvr"), m_dir / "plain.kvr");
    EXPECT_EQ(AtomicFileWriter::replaceProblem(m_dir / "nowhere" / "plain.kvr"), ENOENT);
}

// A save killed at any step of the road: the old file or the new one stands whole, a backup stands at
// every moment (the one before until the new one is in its place), and the next save into the folder
// takes away what the killed one left.
TEST_F(AtomicFileTest, ASaveKilledAtAnyStepLeavesAWholeFileAndABackupAndTheNextSaveTidies)
{
    const struct
    {
        AtomicFileStep step;
        const char* name;
        bool bNewStands;
        bool bNewBackup;
    } steps[] = {
        {AtomicFileStep::CreateTemporary, "making the temporary", false, false},
        {AtomicFileStep::Write, "writing", false, false},
        {AtomicFileStep::Sync, "syncing", false, false},
        {AtomicFileStep::Backup, "making the backup", false, false},
        {AtomicFileStep::ReplaceBackup, "putting the backup in place", false, false},
        {AtomicFileStep::Rename, "renaming", false, true},
        {AtomicFileStep::SyncFolder, "syncing the folder", true, true},
    };
    const fs::path file = m_dir / "model.kvr";
    const fs::path backup = m_dir / "model.kvr~";
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        fs::remove_all(file);
        fs::remove_all(backup);
        WriteAll(file, kOld);
        WriteAll(backup, kPrevious);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            AtomicFileWriter::setFaultHook(
                [step = s.step](AtomicFileStep reached)
                {
                    if (reached == step)
                        ::_exit(9);
                    return 0;
                });
            Save(file, kNew, true);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 9);
        EXPECT_EQ(ReadAll(file), s.bNewStands ? kNew : kOld);
        EXPECT_EQ(ReadAll(backup), s.bNewBackup ? kOld : kPrevious);

        ASSERT_TRUE(Save(file, "after", true));
        EXPECT_EQ(ReadAll(file), "after");
        EXPECT_EQ(ReadAll(backup), s.bNewStands ? kNew : kOld);
        EXPECT_EQ(Names(m_dir), (std::vector<std::string>{"model.kvr", "model.kvr~"}));
    }

    // Killed between the backup's making and its putting in place: the staged backup stays beside
    // the old one until the next save takes it away.
    WriteAll(backup, kPrevious);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        AtomicFileWriter::setFaultHook(
            [this](AtomicFileStep reached)
            {
                if (reached == AtomicFileStep::ReplaceBackup)
                {
                    // What stands now: the file, the old backup, the temporary and the staged backup.
                    if (Names(m_dir).size() != 4)
                        ::_exit(3);
                    ::_exit(9);
                }
                return 0;
            });
        Save(file, kNew, true);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
    EXPECT_EQ(ReadAll(backup), kPrevious);
    ASSERT_TRUE(Save(file, kNew, true));
    EXPECT_EQ(ReadAll(backup), "after");
    EXPECT_EQ(Names(m_dir), (std::vector<std::string>{"model.kvr", "model.kvr~"}));
}

// A folder at the backup's name is the user's: the save goes on without a backup, says why, and the
// folder and what it holds stay.
TEST_F(AtomicFileTest, AFolderAtTheBackupsNameStaysAndTheSaveGoesOn)
{
    const fs::path file = m_dir / "model.kvr";
    WriteAll(file, kOld);
    fs::create_directories(m_dir / "model.kvr~");
    WriteAll(m_dir / "model.kvr~" / "notes.txt", kPrevious);
    AtomicFileWriter writer(file, true);
    ASSERT_TRUE(writer.write(kNew));
    EXPECT_TRUE(writer.commit(true));
    EXPECT_EQ(writer.backupError(), EISDIR);
    EXPECT_EQ(writer.error(), 0);
    EXPECT_EQ(ReadAll(file), kNew);
    EXPECT_EQ(ReadAll(m_dir / "model.kvr~" / "notes.txt"), kPrevious);
    EXPECT_EQ(Names(m_dir), (std::vector<std::string>{"model.kvr", "model.kvr~"}));

    // Without a backup asked for there is nothing to say.
    AtomicFileWriter plain(file, true);
    ASSERT_TRUE(plain.write(kOld));
    EXPECT_TRUE(plain.commit(false));
    EXPECT_EQ(plain.backupError(), 0);
}

// Beside the file, everything a save finds: only what a dead save of this road left goes, by every
// proof at once (its own pattern, a regular file of this user's, held by no one, its bytes those of the
// file's kind so far); whatever else stands there keeps its bytes, whatever its name.
TEST_F(AtomicFileTest, ASaveRemovesOnlyWhatDeadSavesOfThisRoadLeft)
{
    const std::string kHead = "KVR-HEADER";
    const std::string kModel = kHead + " and a model";
    const fs::path file = m_dir / "model.kvr";
    const fs::path elsewhere = m_dir / "elsewhere.kvr";
    const bool bRoot = ::geteuid() == 0;
    std::optional<AtomicFileWriter> live;
    const struct
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool bRemoved;
    } rows[] = {
        // What dead saves of this road left.
        {".model.kvr.korvanta-Ab12Cd", [&](const fs::path& p) { WriteAll(p, kModel); }, true},
        {".model.kvr.korvanta-Ab12Ce", [&](const fs::path& p) { WriteAll(p, ""); }, true},
        {".model.kvr.korvanta-Ab12Cf", [&](const fs::path& p) { WriteAll(p, kHead.substr(0, 3)); }, true},
        {".model.kvr.korvanta-Ab12Cg~", [&](const fs::path& p) { WriteAll(p, kModel); }, true},
        // Of the pattern, but not provably a dead save's.
        {".model.kvr.korvanta-Zz0000", [&](const fs::path& p) { WriteAll(p, "not a model at all"); }, false},
        {".model.kvr.korvanta-Zz0001", [&](const fs::path& p) { fs::create_symlink(elsewhere, p); }, false},
        {".model.kvr.korvanta-Zz0002",
         [&](const fs::path& p)
         {
             fs::create_directories(p / "drafts");
             WriteAll(p / "new", kModel);
         },
         false},
        {".model.kvr.korvanta-Zz0003",
         [&](const fs::path& p)
         {
             WriteAll(p, kModel);
             if (bRoot)
             {
                 ASSERT_EQ(::chown(p.c_str(), 4242, 4242), 0);
             }
         },
         !bRoot},
        {".model.kvr.korvanta-Zz0004", [&](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         false},
        // Other programs' names, the earlier saves' pattern among them, whatever they hold.
        {".model.kvr.Ab12Cd", [&](const fs::path& p) { WriteAll(p, kModel); }, false},
        {".model.kvr.Ab12Ce", [&](const fs::path& p) { WriteAll(p, "a copier's part"); }, false},
        {".model.kvr.Copy01~", [&](const fs::path& p) { WriteAll(p, kModel); }, false},
        {".model.kvr.before", [&](const fs::path& p) { WriteAll(p, kModel); }, false},
        {".model.kvr.Zz99yy",
         [&](const fs::path& p)
         {
             fs::create_directories(p);
             WriteAll(p / "new", kModel);
         },
         false},
        {".model.kvr.backup",
         [&](const fs::path& p)
         {
             fs::create_directories(p / "drafts");
             WriteAll(p / "drafts" / "notes.txt", "notes");
             WriteAll(p / "v1.kvr", kModel);
         },
         false},
        {".model.kvr.korvanta-Ab12Cd.x", [&](const fs::path& p) { WriteAll(p, kModel); }, false},
        {".other.kvr.korvanta-Ab12Cd", [&](const fs::path& p) { WriteAll(p, kModel); }, false},
    };
    WriteAll(elsewhere, kModel);
    WriteAll(file, kModel);
    for (const auto& row : rows)
        row.make(m_dir / row.name);
    // A live save of the file elsewhere: its temporary and the backup it staged are held.
    live.emplace(file, true, kHead);
    ASSERT_TRUE(live->isOpen());
    ASSERT_TRUE(live->write(kModel));
    const std::string liveName = live->temporaryPath().filename().string();
    WriteAll(m_dir / (liveName + "~"), kModel);

    const auto save = [&](const std::string& bytes)
    {
        AtomicFileWriter writer(file, true, kHead);
        return writer.write(bytes) && writer.commit(true);
    };
    const Tree before = Snapshot(m_dir);
    ASSERT_TRUE(save(kModel + " saved"));
    Tree expected;
    for (const auto& [name, what] : before)
    {
        const std::string top = fs::path(name).begin()->string();
        const auto row =
            std::find_if(std::begin(rows), std::end(rows), [&](const auto& r) { return top == r.name; });
        if (row == std::end(rows) || !row->bRemoved)
            expected[name] = what;
    }
    expected["model.kvr"] = "file " + kModel + " saved";
    expected["model.kvr~"] = "file " + kModel;
    EXPECT_EQ(Snapshot(m_dir), expected);

    // Once the live save has given up, its temporary is gone with it and the backup it staged goes with
    // the next save.
    live.reset();
    ASSERT_TRUE(save(kModel));
    expected.erase(liveName);
    expected.erase(liveName + "~");
    expected["model.kvr"] = "file " + kModel;
    expected["model.kvr~"] = "file " + kModel + " saved";
    EXPECT_EQ(Snapshot(m_dir), expected);
}

// Without leading bytes (the settings, a picture) the proofs are the name, the file's kind, its
// owner and that no one holds it.
TEST_F(AtomicFileTest, WithoutLeadingBytesADeadTemporaryGoesByTheOtherProofs)
{
    const fs::path file = m_dir / "defaults.conf";
    WriteAll(m_dir / ".defaults.conf.korvanta-Ab12Cd", "a=1\nb=");
    WriteAll(m_dir / ".defaults.conf.Ab12Cd", "a=1\nb=");
    fs::create_directories(m_dir / ".defaults.conf.korvanta-Ab12Ce");
    ASSERT_TRUE(platform::FileManager::writeAtomically(file, "a=2\n"));
    EXPECT_EQ(Names(m_dir), (std::vector<std::string>{".defaults.conf.Ab12Cd",
                                                      ".defaults.conf.korvanta-Ab12Ce", "defaults.conf"}));
    EXPECT_EQ(ReadAll(m_dir / ".defaults.conf.Ab12Cd"), "a=1\nb=");
}
