#include "platform/base/defaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "tests/support/modeheld.h"

namespace fs = std::filesystem;

namespace
{

class DefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kv_defaults_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_saved = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "sub" / "defaults.conf");
    }
    void TearDown() override
    {
        platform::UserDefaults::standard().setFile(m_saved);
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
    fs::path m_saved;
};

TEST_F(DefaultsTest, ValuesPersistAcrossReloads)
{
    platform::UserDefaults& d = platform::UserDefaults::standard();
    EXPECT_FALSE(d.stringForKey("Korvanta.Units.LengthUnit").has_value());
    EXPECT_EQ(d.integerForKey("missing"), 0);
    EXPECT_TRUE(d.setString("Korvanta.Units.Name", "caf\xC3\xA9 = x\nline"));
    EXPECT_TRUE(d.setInteger("a=b", -12));
    EXPECT_TRUE(d.setDouble("pi", 3.141592653589793));
    EXPECT_TRUE(d.setBool("flag", true));
    d.setFile(d.file()); // read back from the file
    EXPECT_EQ(*d.stringForKey("Korvanta.Units.Name"), "caf\xC3\xA9 = x\nline");
    EXPECT_EQ(d.integerForKey("a=b"), -12);
    EXPECT_DOUBLE_EQ(d.doubleForKey("pi"), 3.141592653589793);
    EXPECT_TRUE(d.boolForKey("flag"));
    EXPECT_TRUE(d.removeKey("flag"));
    d.setFile(d.file());
    EXPECT_FALSE(d.hasKey("flag"));
    // No temporary file is left behind beside the defaults.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(d.file().parent_path()))
    {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(DefaultsTest, DefaultFileLivesUnderTheXdgConfigFolder)
{
    platform::UserDefaults& d = platform::UserDefaults::standard();
    // Tests run with XDG_CONFIG_HOME in a temporary folder; the default file name is fixed.
    EXPECT_EQ(m_saved.filename(), "defaults.conf");
    EXPECT_EQ(m_saved.parent_path().filename(), "Korvanta");
    fs::create_directories(d.file().parent_path());
    std::ofstream(d.file()) << "broken line without equals\nk=v\n";
    d.setFile(d.file());
    ASSERT_TRUE(d.stringForKey("k").has_value());
    EXPECT_EQ(*d.stringForKey("k"), "v");
}

// Reachable while the nearest existing folder can take the store; not behind a file or as a folder.
TEST_F(DefaultsTest, ReachableOnlyWhereTheFileCanBeWritten)
{
    platform::UserDefaults& d = platform::UserDefaults::standard();
    EXPECT_TRUE(d.isReachable()); // "sub" is made on the first write
    std::ofstream(m_dir / "file") << "x";
    fs::create_directories(m_dir / "folder.conf");
    struct Case
    {
        fs::path file;
        bool reachable;
    };
    const Case cases[] = {
        {m_dir / "a" / "b" / "defaults.conf", true},
        {m_dir / "file" / "defaults.conf", false},
        {m_dir / "file" / "deeper" / "defaults.conf", false},
        {m_dir / "folder.conf", false},
        {m_dir / "file", true}, // an existing file is the store, whatever its lines
    };
    for (const Case& c : cases)
    {
        d.setFile(c.file);
        EXPECT_EQ(d.isReachable(), c.reachable) << c.file;
    }
}

// The file is rewritten only when a value changes; under a DeferredSave, once when the outermost
// one ends, with every change made under it.
TEST_F(DefaultsTest, TheFileIsRewrittenOnlyForChangesAndOnceWhenDeferred)
{
    platform::UserDefaults& d = platform::UserDefaults::standard();
    ASSERT_TRUE(d.setString("a", "1"));
    ASSERT_TRUE(d.setString("b", "2"));
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    const auto age = [&] { return fs::last_write_time(d.file()); };
    fs::last_write_time(d.file(), old);
    EXPECT_TRUE(d.setString("a", "1"));
    EXPECT_TRUE(d.setInteger("b", 2));
    EXPECT_TRUE(d.removeKey("missing"));
    EXPECT_EQ(age(), old) << "rewritten with nothing new";

    {
        platform::UserDefaults::DeferredSave outer;
        EXPECT_TRUE(d.setString("a", "3"));
        {
            platform::UserDefaults::DeferredSave inner;
            EXPECT_TRUE(d.setString("c", "4"));
            EXPECT_TRUE(d.removeKey("b"));
        }
        EXPECT_EQ(age(), old) << "written before the outermost deferral ended";
        EXPECT_EQ(*d.stringForKey("a"), "3"); // read back as set meanwhile
    }
    EXPECT_NE(age(), old);
    d.setFile(d.file());
    EXPECT_EQ(*d.stringForKey("a"), "3");
    EXPECT_EQ(*d.stringForKey("c"), "4");
    EXPECT_FALSE(d.hasKey("b"));

    // A deferral with nothing changed under it writes nothing; changes held when the file changes go
    // to the file they were made for.
    fs::last_write_time(d.file(), old);
    {
        platform::UserDefaults::DeferredSave deferred;
        EXPECT_TRUE(d.setString("a", "3"));
    }
    EXPECT_EQ(age(), old);
    const fs::path first = d.file();
    {
        platform::UserDefaults::DeferredSave deferred;
        EXPECT_TRUE(d.setString("moved", "yes"));
        d.setFile(m_dir / "other.conf");
        EXPECT_FALSE(fs::exists(m_dir / "other.conf"));
    }
    d.setFile(first);
    EXPECT_EQ(*d.stringForKey("moved"), "yes");
}

} // namespace

// A settings file that cannot be read whole is said once as it is read (which file, what was wrong,
// that defaults stand in); the lines that read still count. A settings path that is a folder says
// settings cannot be kept.
TEST_F(DefaultsTest, ADamagedOrMisplacedSettingsFileIsSaidOnce)
{
    platform::UserDefaults& d = platform::UserDefaults::standard();
    const struct
    {
        const char* name;
        const char* text; // null: the path is a folder
        const char* said; // null: nothing is said
        bool bKeptA;
    } cases[] = {
        {"whole.conf", "a=1\n\nb=2\n", nullptr, true},
        {"damaged.conf", "a=1\nbroken\n\n=no key\nb=2\n",
         "is damaged: 2 lines (the first is line 2) cannot be read as \"key=value\". Their settings take "
         "their defaults.",
         true},
        {"folder.conf", nullptr, "is a folder. The defaults are used and changes are not saved.", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path file = m_dir / c.name;
        if (c.text != nullptr)
            std::ofstream(file, std::ios::binary) << c.text;
        else
            fs::create_directories(file);
        std::vector<std::string> lines;
        platform::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
        d.setFile(file);
        platform::setLogSink(nullptr);
        EXPECT_EQ(d.stringForKey("a").has_value(), c.bKeptA);
        if (c.said == nullptr)
        {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
        if (c.text == nullptr)
        {
            EXPECT_EQ(lines[0].rfind("Settings cannot be kept: ", 0), 0u) << lines[0];
        }
    }
}

// Another program (on another display) writes the same file between two saves of this one: a save
// keeps what the other wrote and writes only the keys this program changed over it.
TEST_F(DefaultsTest, ASaveKeepsWhatAnotherProgramWroteToTheKeysItDidNotChange)
{
    platform::UserDefaults& d = platform::UserDefaults::standard();
    const fs::path file = d.file();
    d.setString("toolbar", "ours");
    d.setString("kept", "1");
    d.setString("gone", "1");
    {
        // The other program: a new key, a key changed, a key removed, and "toolbar" of its own.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "toolbar=theirs\nkept=2\nwindow=10 20\n";
    }
    d.setString("toolbar", "ours again");
    d.removeKey("gone");
    const struct
    {
        const char* key;
        const char* value; // null: absent
    } expected[] = {{"toolbar", "ours again"}, {"kept", "2"}, {"window", "10 20"}, {"gone", nullptr}};
    for (const bool bReloaded : {false, true})
    {
        if (bReloaded)
            d.setFile(file);
        for (const auto& row : expected)
        {
            SCOPED_TRACE(std::string(row.key) + (bReloaded ? " after a reload" : " in memory"));
            const std::optional<std::string> value = d.stringForKey(row.key);
            ASSERT_EQ(value.has_value(), row.value != nullptr);
            if (row.value != nullptr)
            {
                EXPECT_EQ(*value, row.value);
            }
        }
    }
    // The other program's removal of a key this one did not change stands too.
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "toolbar=ours again\n";
    }
    d.setString("new", "x");
    d.setFile(file);
    EXPECT_FALSE(d.stringForKey("kept").has_value());
    EXPECT_EQ(d.stringForKey("new").value_or(""), "x");
}

// A settings file that is there but may not be read (mode 000, for a process file modes hold for) is
// never written over: a start says so once, a change is kept in memory and answers that it was not
// stored, a reload says nothing again. Once the file can be read, the next save writes the kept change
// over what the file holds, and everything else in it stays.
TEST_F(DefaultsTest, AnUnreadableSettingsFileIsNeverWrittenOverAndGetsTheChangesOnceReadable)
{
    const fs::path file = m_dir / "locked" / "defaults.conf";
    fs::create_directories(file.parent_path());
    const std::string stored = "AutoSaveFreq=3\nKorvanta.AutoSave.AutoSaveFile=/m/a.kvr\n";
    std::ofstream(file, std::ios::binary) << stored;
    fs::permissions(file, fs::perms::none);
    const std::optional<std::string> found = testsupport::runHeldToFileModes(
        [&]() -> std::string
        {
            std::string wrong;
            const auto check = [&wrong](bool bHolds, const std::string& what)
            {
                if (!bHolds)
                    wrong += what + "\n";
            };
            platform::UserDefaults& d = platform::UserDefaults::standard();
            std::vector<std::string> lines;
            platform::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
            d.setFile(file);
            check(d.isUnreadable(), "the file is not taken as unreadable");
            check(!d.stringForKey("AutoSaveFreq").has_value(), "a value was read from it");
            check(!d.setString("AutoSaveFreq", "7"), "a change answered that it was stored");
            check(d.stringForKey("AutoSaveFreq").value_or("") == "7", "the change is not kept in memory");
            check(d.flush() == false, "a flush answered that it wrote");
            d.setString("Toolbar", "shown");
            platform::setLogSink(nullptr);
            check(lines.size() == 1, std::to_string(lines.size()) + " lines said, not 1");
            if (!lines.empty())
            {
                check(lines[0].find(file.string()) != std::string::npos, "the line does not name the file");
                check(lines[0].find("cannot be read (Permission denied)") != std::string::npos,
                      "the line does not give the cause: " + lines[0]);
            }
            // Readable again: the next save writes the kept changes over what the file holds.
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
            check(d.flush(), "the save once readable failed");
            check(!d.isUnreadable(), "still taken as unreadable");
            platform::setLogSink(nullptr);
            return wrong;
        });
    if (!found)
        GTEST_SKIP() << "no process that file modes hold for can be had here";
    EXPECT_EQ(*found, "");
    std::map<std::string, std::string> values;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"AutoSaveFreq", "7"},
                                                          {"Korvanta.AutoSave.AutoSaveFile", "/m/a.kvr"},
                                                          {"Toolbar", "shown"}}));
}

// While the file cannot be read, nothing is written to its place, whatever changes: the bytes at quit
// are the bytes at start.
TEST_F(DefaultsTest, AnUnreadableSettingsFileKeepsItsBytesThroughAWholeRun)
{
    const fs::path file = m_dir / "locked" / "defaults.conf";
    fs::create_directories(file.parent_path());
    const std::string stored = "AutoSaveFreq=3\nNSToolbar Configuration Main={}\n";
    std::ofstream(file, std::ios::binary) << stored;
    fs::permissions(file, fs::perms::none);
    const std::optional<std::string> found = testsupport::runHeldToFileModes(
        [&]() -> std::string
        {
            platform::UserDefaults& d = platform::UserDefaults::standard();
            platform::setLogSink([](const std::string&) {});
            d.setFile(file);
            {
                platform::UserDefaults::DeferredSave deferred;
                d.setInteger("AutoSaveFreq", 10);
                d.removeKey("NSToolbar Configuration Main");
            }
            d.setStringLater("Window Frame", "0 0 100 100");
            d.flush();
            // Another file chosen: the held changes are offered to the old one first.
            d.setFile(m_dir / "other.conf");
            platform::setLogSink(nullptr);
            return std::string();
        });
    if (!found)
        GTEST_SKIP() << "no process that file modes hold for can be had here";
    EXPECT_EQ(*found, "");
    fs::permissions(file, fs::perms::owner_read);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), stored);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read);
    // Nothing hidden beside it either.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}
