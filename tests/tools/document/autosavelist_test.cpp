#include "tools/document/autosavelist.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "foundation/profile.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"

namespace
{

using autosave_list::Entries;

TEST(AutoSaveListTest, SplitAndJoinKeepTheStoredText)
{
    const std::u16string texts[] = {
        u"", u"a", u"a;b", u";b", u"a;", u";;", u"/x/AutoSave_a.kvr;/y/AutoSave_b.kvr"};
    for (const std::u16string& text : texts)
        EXPECT_EQ(autosave_list::Join(autosave_list::Split(text)), text);
    EXPECT_TRUE(autosave_list::Split(u"").empty());
    EXPECT_EQ(autosave_list::Split(u";b"), (Entries{u"", u"b"}));
}

TEST(AutoSaveListTest, EntriesCompareWholeAndPrefixesFromTheStart)
{
    const Entries entries =
        autosave_list::Split(u"/d/AutoSave_a.kvr.old;/d/AutoSave_a.kvr;/d/AutoSave_a_1.kvr");
    EXPECT_EQ(autosave_list::Find(entries, u"/d/AutoSave_a.kvr"), 1);
    EXPECT_EQ(autosave_list::Find(entries, u"AutoSave_a.kvr"), -1);
    EXPECT_EQ(autosave_list::Find(entries, u""), -1);
    EXPECT_EQ(autosave_list::FindPrefix(entries, u"/d/AutoSave_a_"), 2);
    EXPECT_EQ(autosave_list::FindPrefix(entries, u"AutoSave_a"), -1);
    EXPECT_EQ(autosave_list::FindPrefix(entries, u""), -1);
}

TEST(AutoSaveListTest, RemovalKeepsTheStoredShape)
{
    struct Case
    {
        std::u16string list;
        int index;
        std::u16string after;
    };
    const Case cases[] = {
        {u"a;b;c", 1, u"a;c"}, {u"a;b;c", 2, u"a;b"}, {u"a;b", 0, u";b"},   {u"a", 0, u""},
        {u";b", 1, u""},       {u"a;b", 5, u"a;b"},   {u"a;b", -1, u"a;b"},
    };
    for (const Case& c : cases)
    {
        Entries entries = autosave_list::Split(c.list);
        autosave_list::Remove(entries, c.index);
        EXPECT_EQ(autosave_list::Join(entries), c.after);
    }
}

} // namespace

namespace
{

namespace fs = std::filesystem;

// A scratch data folder and settings file of the test's own, the ones before given back at the end.
class AutoSaveListStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kv_autosavelist_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "data");
        m_savedSettings = platform::UserDefaults::standard().file();
        const char* data = std::getenv("XDG_DATA_HOME");
        m_savedData = data != nullptr ? data : "";
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
        autosave_list::ResetForTests();
    }
    void TearDown() override
    {
        platform::setLogSink({});
        autosave_list::EndRun();
        autosave_list::ResetForTests();
        platform::UserDefaults::standard().setFile(m_savedSettings);
        if (m_savedData.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", m_savedData.c_str(), 1);
        fs::remove_all(m_dir);
    }
    static std::u16string U(const fs::path& path) { return path.u16string(); }

    fs::path m_dir;
    fs::path m_savedSettings;
    std::string m_savedData;
};

} // namespace

TEST(AutoSaveListTest, AnEntryCarriesItsRunOriginalAndWritesAfterItsPath)
{
    using autosave_list::Record;
    using autosave_list::Stamp;
    struct Case
    {
        std::u16string entry;
        Record record;
    };
    const Stamp written{12, 3456, 1700000000123456789};
    const Stamp previous{7, 1, -5};
    const Case cases[] = {
        {u"/d/AutoSave_a.kvr", {u"/d/AutoSave_a.kvr", u"", u"", {}, {}}},
        {u"/d/AutoSave_a.kvr\nrun=12-ab", {u"/d/AutoSave_a.kvr", u"12-ab", u"", {}, {}}},
        {u"/a/AutoSave_b.kvr\nrun=1-c\noriginal=/ro/b.kvr",
         {u"/a/AutoSave_b.kvr", u"1-c", u"/ro/b.kvr", {}, {}}},
        {u"/a/AutoSave_b.kvr\nrun=1-c\nwritten=12:3456:1700000000123456789\nprevious=7:1:-5",
         {u"/a/AutoSave_b.kvr", u"1-c", u"", written, previous}},
        // A later version's field is left alone.
        {u"/a/AutoSave_b.kvr\ncolour=red\noriginal=/ro/b.kvr",
         {u"/a/AutoSave_b.kvr", u"", u"/ro/b.kvr", {}, {}}},
        // A write's stamp that does not read whole records nothing: such an entry is never offered.
        {u"/a/AutoSave_c.kvr\nwritten=12:3456", {u"/a/AutoSave_c.kvr", u"", u"", {}, {}}},
        {u"/a/AutoSave_c.kvr\nwritten=12:3456:7x", {u"/a/AutoSave_c.kvr", u"", u"", {}, {}}},
        {u"/a/AutoSave_c.kvr\nwritten=12::7", {u"/a/AutoSave_c.kvr", u"", u"", {}, {}}},
        {u"/a/AutoSave_c.kvr\nwritten=-12:1:7", {u"/a/AutoSave_c.kvr", u"", u"", {}, {}}},
        {u"/a/AutoSave_c.kvr\nwritten=18446744073709551616:1:7", {u"/a/AutoSave_c.kvr", u"", u"", {}, {}}},
        {u"/a/AutoSave_c.kvr\nwritten=1:1:9223372036854775808", {u"/a/AutoSave_c.kvr", u"", u"", {}, {}}},
        {u"/a/AutoSave_c.kvr\nwritten=18446744073709551615:1:9223372036854775807",
         {u"/a/AutoSave_c.kvr", u"", u"", {18446744073709551615ull, 1, 9223372036854775807ll}, {}}},
        // A name that is not UTF-8 keeps its bytes as the units that stand for them.
        {u"/a/AutoSave_\xDCE9t\xDCE9.kvr\nrun=1-c", {u"/a/AutoSave_\xDCE9t\xDCE9.kvr", u"1-c", u"", {}, {}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(autosave_list::ParseEntry(c.entry), c.record);
        EXPECT_EQ(autosave_list::ParseEntry(autosave_list::FormatEntry(c.record)), c.record);
    }
    EXPECT_EQ(autosave_list::FormatEntry(cases[2].record), cases[2].entry);
    EXPECT_EQ(autosave_list::FormatEntry(cases[3].record), cases[3].entry);
    const Entries entries = {u"/d/AutoSave_a.kvr\nrun=1-a", u"/d/AutoSave_b.kvr"};
    EXPECT_EQ(autosave_list::Find(entries, u"/d/AutoSave_a.kvr"), 0);
    EXPECT_EQ(autosave_list::Find(entries, u"/d/AutoSave_a.kvr\nrun=1-a"), -1);
    EXPECT_EQ(autosave_list::FindPrefix(entries, u"/d/AutoSave_b"), 1);
}

// The settings cannot be kept: the list goes to a file in the autosave folder, is read from there, and
// moves back into the settings once they can be written; with no file possible either, it stays in
// memory, said once.
TEST_F(AutoSaveListStoreTest, TheListOutlivesSettingsThatCannotBeKept)
{
    const fs::path listFile = m_dir / "data" / "Korvanta" / "Autosave" / "AutoSaveList";
    fs::create_directories(m_dir / "settings");
    platform::UserDefaults::standard().setFile(m_dir / "settings");
    autosave_list::Write({u"/d/AutoSave_a.kvr\nrun=1-a"});
    EXPECT_TRUE(fs::is_regular_file(listFile));
    EXPECT_EQ(autosave_list::Read(), (Entries{u"/d/AutoSave_a.kvr\nrun=1-a"}));

    platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
    EXPECT_EQ(autosave_list::Read(), (Entries{u"/d/AutoSave_a.kvr\nrun=1-a"}));
    autosave_list::Write(autosave_list::Read());
    EXPECT_FALSE(fs::exists(listFile));
    EXPECT_EQ(std::u16string(GetProfileString(u"AutoSave", u"AutoSaveFile", u"")),
              u"/d/AutoSave_a.kvr\nrun=1-a");

    // Neither the settings nor the autosave folder (a file stands at its name) can be written.
    platform::UserDefaults::standard().setFile(m_dir / "settings");
    fs::remove_all(m_dir / "data" / "Korvanta");
    fs::create_directories(m_dir / "data");
    std::ofstream(m_dir / "data" / "Korvanta") << "not a folder";
    std::vector<std::string> lines;
    platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
    autosave_list::Write({u"/d/AutoSave_b.kvr"});
    autosave_list::Write({u"/d/AutoSave_b.kvr", u"/d/AutoSave_c.kvr"});
    EXPECT_EQ(autosave_list::Read(), (Entries{u"/d/AutoSave_b.kvr", u"/d/AutoSave_c.kvr"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("recovery after a crash is not possible until the settings are mended"),
              std::string::npos)
        << lines[0];
}

// A run's lock is held while it lives: its id is live to anyone asking, another id is not, and a lock
// file nobody holds (a killed run's) goes when asked about.
TEST_F(AutoSaveListStoreTest, ARunIsLiveWhileItsLockIsHeld)
{
    const fs::path folder = autosave_list::UserFolder();
    const std::u16string run = autosave_list::CurrentRun(folder);
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(autosave_list::CurrentRun(folder), run);
    EXPECT_TRUE(autosave_list::IsRunLive(run, folder));
    EXPECT_FALSE(autosave_list::IsRunLive(u"1-gone", folder));
    std::ofstream(folder / ".Run_2-killed.lock") << "";
    EXPECT_FALSE(autosave_list::IsRunLive(u"2-killed", folder));
    EXPECT_FALSE(fs::exists(folder / ".Run_2-killed.lock"));
    // An id that would leave the folder is nobody's.
    EXPECT_FALSE(autosave_list::IsRunLive(u"../x", folder));

    autosave_list::EndRun();
    EXPECT_FALSE(autosave_list::IsRunLive(run, folder));
    const std::u16string next = autosave_list::CurrentRun(folder);
    EXPECT_NE(next, run);
    EXPECT_TRUE(autosave_list::IsRunLive(next, folder));
}

namespace
{

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

autosave_list::Stamp StampOf(const fs::path& path)
{
    autosave_list::Stamp stamp;
    EXPECT_TRUE(autosave_list::StampOfFile(path, &stamp)) << path;
    return stamp;
}

// The user id of nobody: a file of another user, where this process may give one away.
constexpr uid_t kNobody = 65534;

} // namespace

// Discarding an autosave deletes only the file a write recorded: a regular file of this user, of the
// pattern, as the entry (or this run) recorded it. Whatever else stands at a listed name stays, byte for
// byte, said in one line; every entry leaves the list.
TEST_F(AutoSaveListStoreTest, DiscardDeletesOnlyTheFileAWriteRecorded)
{
    fs::create_directories(m_dir / "AutoSave_folder.kvr");
    std::ofstream(m_dir / "AutoSave_folder.kvr" / "AutoSave_in.kvr") << "x";
    std::ofstream(m_dir / "box.kvr") << "the model";
    fs::create_symlink(m_dir / "box.kvr", m_dir / "AutoSave_link.kvr");
    for (const char* name : {"AutoSave_box.kvr", "AutoSave_hand.kvr", "AutoSave_changed.kvr",
                             "AutoSave_replaced.kvr", "AutoSave_other.kvr", "AutoSave_mine.kvr"})
        std::ofstream(m_dir / name) << "written by " << name;
    const bool bCanGiveAway =
        ::geteuid() == 0 && ::chown((m_dir / "AutoSave_other.kvr").c_str(), kNobody, kNobody) == 0;
    const auto recorded = [&](const char* name)
    {
        autosave_list::Record record;
        record.path = U(m_dir / name);
        record.run = u"1-ended";
        record.written = StampOf(m_dir / name);
        return record;
    };
    const autosave_list::Record changed = recorded("AutoSave_changed.kvr");
    std::ofstream(m_dir / "AutoSave_changed.kvr", std::ios::app) << " and changed by hand";
    const autosave_list::Record replaced = recorded("AutoSave_replaced.kvr");
    fs::remove(m_dir / "AutoSave_replaced.kvr");
    std::ofstream(m_dir / "AutoSave_replaced.kvr") << "written by AutoSave_replaced.kvr";
    // What this run wrote is its own to delete, though the entry went from the list meanwhile.
    autosave_list::NoteWritten(recorded("AutoSave_mine.kvr"), m_dir / "AutoSave_mine.kvr");
    autosave_list::Write({});

    struct Row
    {
        std::u16string entry;
        bool bDeleted;
        const char* why; // the line's cause, for what stays at the name
    };
    std::vector<Row> rows = {
        {autosave_list::FormatEntry(recorded("AutoSave_folder.kvr")), false, "a folder"},
        {autosave_list::FormatEntry(recorded("box.kvr")), false, "not named as an autosave file"},
        {autosave_list::FormatEntry(recorded("AutoSave_link.kvr")), false, "a symbolic link"},
        {u"AutoSave_box.kvr\nrun=1-ended", false, nullptr},
        {U(m_dir / "AutoSave_gone.kvr"), false, nullptr},
        {U(m_dir / "AutoSave_hand.kvr") + u"\nrun=1-ended", false,
         "no autosave of Korvanta's is recorded there"},
        {autosave_list::FormatEntry(changed), false, "it changed since it was autosaved"},
        {autosave_list::FormatEntry(replaced), false, "it changed since it was autosaved"},
        {autosave_list::FormatEntry(recorded("AutoSave_box.kvr")), true, nullptr},
        {U(m_dir / "AutoSave_mine.kvr"), true, nullptr},
    };
    if (bCanGiveAway)
        rows.push_back(
            {autosave_list::FormatEntry(recorded("AutoSave_other.kvr")), false, "owned by another user"});
    std::vector<std::pair<fs::path, std::string>> before;
    for (const fs::path& file :
         {m_dir / "AutoSave_folder.kvr" / "AutoSave_in.kvr", m_dir / "box.kvr", m_dir / "AutoSave_hand.kvr",
          m_dir / "AutoSave_changed.kvr", m_dir / "AutoSave_replaced.kvr", m_dir / "AutoSave_other.kvr"})
        before.emplace_back(file, Bytes(file));
    Entries entries;
    for (const Row& row : rows)
        entries.push_back(row.entry);
    autosave_list::Write(entries);

    std::vector<std::string> lines;
    platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
    for (const Row& row : rows)
    {
        const autosave_list::Record record = autosave_list::ParseEntry(row.entry);
        SCOPED_TRACE(fs::path(record.path).string());
        const size_t said = lines.size();
        EXPECT_EQ(autosave_list::Discard(record.path), row.bDeleted);
        EXPECT_EQ(autosave_list::Find(autosave_list::Read(), record.path), -1);
        if (row.why == nullptr)
            EXPECT_EQ(lines.size(), said);
        else
        {
            ASSERT_EQ(lines.size(), said + 1);
            EXPECT_EQ(lines.back().rfind(fs::path(record.path).string() + ": not deleted", 0), 0u)
                << lines.back();
            EXPECT_NE(lines.back().find(row.why), std::string::npos) << lines.back();
        }
    }
    platform::setLogSink({});
    EXPECT_TRUE(autosave_list::Read().empty() || autosave_list::Join(autosave_list::Read()).empty());
    EXPECT_FALSE(fs::exists(m_dir / "AutoSave_box.kvr"));
    EXPECT_FALSE(fs::exists(m_dir / "AutoSave_mine.kvr"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "AutoSave_link.kvr"));
    for (const auto& [file, bytes] : before)
    {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(Bytes(file), bytes);
    }
}

namespace
{

// The superuser reads every file: for the time of a check this thread gives up the powers that pass by
// a file's mode, and takes them back at the end. An ordinary user has nothing to give up.
class WithoutReadOverride
{
public:
    WithoutReadOverride()
    {
        if (::geteuid() != 0)
        {
            m_bHolds = true;
            return;
        }
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_bLowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
        m_bHolds = m_bLowered;
    }
    ~WithoutReadOverride() { end(); }
    void end()
    {
        if (m_bLowered)
            ::syscall(SYS_capset, &m_header, m_saved);
        m_bLowered = false;
    }
    bool holds() const { return m_bHolds; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_bHolds = false;
    bool m_bLowered = false;
};

} // namespace

// A settings file that cannot be read is never written over: the list goes beside the autosaves, is
// read from there, and moves into the settings once they can be read again, merged with what they held.
TEST_F(AutoSaveListStoreTest, AnUnreadableSettingsFileKeepsTheListBesideTheAutosaves)
{
    const fs::path settings = m_dir / "locked.conf";
    const fs::path listFile = m_dir / "data" / "Korvanta" / "Autosave" / "AutoSaveList";
    const std::string stored = "AutoSaveFreq=3\nKorvanta.AutoSave.AutoSaveFile=/d/AutoSave_old.kvr\n";
    std::ofstream(settings, std::ios::binary) << stored;
    fs::permissions(settings, fs::perms::none);
    WithoutReadOverride unprivileged;
    if (!unprivileged.holds())
        GTEST_SKIP() << "this process cannot give up reading every file";
    platform::UserDefaults::standard().setFile(settings);
    autosave_list::Write({u"/d/AutoSave_a.kvr\nrun=1-a"});
    EXPECT_TRUE(fs::is_regular_file(listFile));
    EXPECT_EQ(autosave_list::Read(), (Entries{u"/d/AutoSave_a.kvr\nrun=1-a"}));
    autosave_list::Write({u"/d/AutoSave_a.kvr\nrun=1-a", u"/d/AutoSave_\xDCE9.kvr"});
    EXPECT_EQ(autosave_list::Read(), (Entries{u"/d/AutoSave_a.kvr\nrun=1-a", u"/d/AutoSave_\xDCE9.kvr"}));
    // The name's byte as it is, in the file of the program's own.
    EXPECT_NE(Bytes(listFile).find("/d/AutoSave_\xE9.kvr"), std::string::npos);
    unprivileged.end();
    EXPECT_EQ(Bytes(settings), stored);
    EXPECT_EQ(fs::status(settings).permissions(), fs::perms::none);

    fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write);
    platform::UserDefaults::standard().setFile(settings);
    const Entries merged = {u"/d/AutoSave_old.kvr", u"/d/AutoSave_a.kvr\nrun=1-a", u"/d/AutoSave_\xDCE9.kvr"};
    EXPECT_EQ(autosave_list::Read(), merged);
    autosave_list::Write(autosave_list::Read());
    EXPECT_FALSE(fs::exists(listFile));
    EXPECT_EQ(autosave_list::Read(), merged);
    EXPECT_NE(Bytes(settings).find("AutoSaveFreq=3\n"), std::string::npos);
}

// Another program of the user (on another display) changes the list in the same settings file: each
// read takes the list as the file holds it now, so a change of this program keeps the other's entries.
TEST_F(AutoSaveListStoreTest, TheListIsReadAnewSoAnotherProgramsEntriesStay)
{
    const fs::path settings = m_dir / "defaults.conf";
    autosave_list::Write({u"/d/AutoSave_a.kvr"});
    ASSERT_NE(Bytes(settings).find("Korvanta.AutoSave.AutoSaveFile=/d/AutoSave_a.kvr\n"), std::string::npos);
    // The other program's write, as its own settings save leaves the file.
    std::ofstream(settings, std::ios::binary | std::ios::trunc)
        << "Korvanta.AutoSave.AutoSaveFile=/d/AutoSave_a.kvr;/e/AutoSave_b.kvr\\nrun=2-b\n";
    EXPECT_EQ(autosave_list::Read(), (Entries{u"/d/AutoSave_a.kvr", u"/e/AutoSave_b.kvr\nrun=2-b"}));
    {
        const autosave_list::Hold hold;
        Entries entries = autosave_list::Read();
        entries.push_back(u"/d/AutoSave_c.kvr");
        autosave_list::Write(entries);
    }
    EXPECT_NE(Bytes(settings).find("=/d/AutoSave_a.kvr;/e/AutoSave_b.kvr\\nrun=2-b;/d/AutoSave_c.kvr\n"),
              std::string::npos)
        << Bytes(settings);
}
