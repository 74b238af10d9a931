#include "tools/document/autosavelist.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

TEST(AutoSaveListTest, AnEntryCarriesItsRunAndOriginalAfterItsPath)
{
    struct Case
    {
        std::u16string entry;
        autosave_list::Record record;
    };
    const Case cases[] = {
        {u"/d/AutoSave_a.kvr", {u"/d/AutoSave_a.kvr", u"", u""}},
        {u"/d/AutoSave_a.kvr\nrun=12-ab", {u"/d/AutoSave_a.kvr", u"12-ab", u""}},
        {u"/a/AutoSave_b.kvr\nrun=1-c\noriginal=/ro/b.kvr", {u"/a/AutoSave_b.kvr", u"1-c", u"/ro/b.kvr"}},
        // A later version's field is left alone.
        {u"/a/AutoSave_b.kvr\ncolour=red\noriginal=/ro/b.kvr", {u"/a/AutoSave_b.kvr", u"", u"/ro/b.kvr"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(autosave_list::ParseEntry(c.entry), c.record);
        EXPECT_EQ(autosave_list::ParseEntry(autosave_list::FormatEntry(c.record)), c.record);
    }
    EXPECT_EQ(autosave_list::FormatEntry(cases[2].record), cases[2].entry);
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

// Deleting an autosave deletes a regular file of the pattern and nothing else, never recursively.
TEST_F(AutoSaveListStoreTest, RemovingAnAutosaveTouchesNothingElse)
{
    fs::create_directories(m_dir / "AutoSave_folder.kvr");
    std::ofstream(m_dir / "AutoSave_folder.kvr" / "AutoSave_in.kvr") << "x";
    std::ofstream(m_dir / "box.kvr") << "x";
    fs::create_symlink(m_dir / "box.kvr", m_dir / "AutoSave_link.kvr");
    std::ofstream(m_dir / "AutoSave_box.kvr") << "x";
    const struct
    {
        fs::path path;
        bool bRemoved;
    } rows[] = {
        {m_dir / "AutoSave_folder.kvr", false}, {m_dir / "box.kvr", false},
        {m_dir / "AutoSave_link.kvr", false},   {fs::path("AutoSave_box.kvr"), false},
        {m_dir / "AutoSave_gone.kvr", false},   {m_dir / "AutoSave_box.kvr", true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.path.string());
        EXPECT_EQ(autosave_list::RemoveFile(row.path), row.bRemoved);
    }
    EXPECT_TRUE(fs::exists(m_dir / "AutoSave_folder.kvr" / "AutoSave_in.kvr"));
    EXPECT_TRUE(fs::exists(m_dir / "box.kvr"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "AutoSave_link.kvr"));
    EXPECT_FALSE(fs::exists(m_dir / "AutoSave_box.kvr"));
}
