/*
 * Drives the reading and writing of shortcut lists, kept as property lists of key, flags and
 * command triples. Input comes from fixtures under KV_TEST_DATA, from bytes in memory or from
 * files the tests write into a folder of their own, and the resulting triples are turned into text
 * so that one comparison covers order and content. Two outcomes are kept apart throughout: a list
 * that is read with its bad triples dropped, and a file that is refused whole and yields no
 * triples.
 */
#include "app/preferences/shortcutfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

std::string ReadBytes(const fs::path& path)
{
    // Binary mode keeps the bytes exact for the file comparison. A file that cannot be opened
    // gives an empty string, so two missing files would compare equal; the writes are asserted
    // first for that reason.
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Hands back the triples even when the reader answers false, so a caller can check that a refused
// input left none behind.
std::vector<ShortcutFileTriple> Read(const std::string& bytes, bool* pRead = nullptr)
{
    std::vector<ShortcutFileTriple> triples;
    const bool bRead =
        ReadShortcutTriples(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), triples);
    if (pRead != nullptr)
        *pRead = bRead;
    return triples;
}

// "key flags command" per triple, the key as its code in hexadecimal.
std::string Describe(const std::vector<ShortcutFileTriple>& triples)
{
    std::string text;
    for (const ShortcutFileTriple& t : triples)
    {
        // Room enough for the widest values of 32 bits: two numbers of eight digits, two spaces
        // and the end mark take 19 characters.
        char head[32];
        std::snprintf(head, sizeof head, "%04X %X ", static_cast<unsigned>(t.key), t.flags);
        text += head + t.command.GetNSString().utf8() + "\n";
    }
    return text;
}

// Each test gets a fresh fixture and so an empty folder, removed again with everything in it. The
// process id in the name keeps test programs running side by side out of each other's files.
class ShortcutFileTest : public ::testing::Test
{
protected:
    ShortcutFileTest() : m_dir(fs::temp_directory_path() / ("kv_shortcutfile_" + std::to_string(::getpid())))
    {
        fs::create_directories(m_dir);
    }
    ~ShortcutFileTest() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

} // namespace

// The fixture is a property list as the system writes one, made by hand.
TEST_F(ShortcutFileTest, ReadsTheTriplesOfAPropertyList)
{
    std::vector<ShortcutFileTriple> triples;
    ASSERT_TRUE(ReadShortcutFile(KV_TEST_DATA "/app/shortcuts_basic.plist", triples));
    // The triples come in the order of the file, with the entities of the XML already decoded to &
    // and <All>.
    EXPECT_EQ(Describe(triples), "006F 0 selectOrbitTool:\n"
                                 "F708 E0000 /View/Edge Style/No Edges\n"
                                 "0020 40000 /Edit/Cut & Paste <All>\n"
                                 "002C 20000 Zoom/Größe\n");
}

TEST_F(ShortcutFileTest, WriteReadWriteGivesEqualFiles)
{
    std::vector<ShortcutFileTriple> triples;
    ASSERT_TRUE(ReadShortcutFile(KV_TEST_DATA "/app/shortcuts_basic.plist", triples));
    const fs::path first = m_dir / "first.plist";
    const fs::path second = m_dir / "second.plist";
    ASSERT_TRUE(WriteShortcutFile(first, triples));
    std::vector<ShortcutFileTriple> again;
    ASSERT_TRUE(ReadShortcutFile(first, again));
    EXPECT_EQ(Describe(again), Describe(triples));
    ASSERT_TRUE(WriteShortcutFile(second, again));
    // Only the two written files are compared by bytes. The handmade fixture may be laid out
    // differently, so against it only the triples have to agree.
    EXPECT_EQ(ReadBytes(first), ReadBytes(second));
    // A plain property list: root plist, one array, strings and integers.
    const std::string text = ReadBytes(first);
    EXPECT_NE(text.find("<plist version=\"1.0\">"), std::string::npos);
    // Flags are written in decimal: 917504 is 0xE0000, the flags of the second triple.
    EXPECT_NE(text.find("<integer>917504</integer>"), std::string::npos);
    EXPECT_NE(text.find("<string>/Edit/Cut &amp; Paste &lt;All&gt;</string>"), std::string::npos);
}

TEST_F(ShortcutFileTest, UntrustedFilesGiveOnlyCompleteWellTypedTriples)
{
    struct Case
    {
        const char* file;
        bool bRead;
        const char* triples;
    };
    // With true, the file is accepted and only its sound triples remain. With false, the whole
    // file is refused.
    const Case cases[] = {
        {"shortcuts_incomplete_triple.plist", true, "0061 0 first:\n"},
        {"shortcuts_empty_key.plist", true, "006B 0 kept:\n"},
        {"shortcuts_wrong_types.plist", true, "007A FFFFFFFF kept:\n"},
        {"shortcuts_unwritable_text.plist", true, "0071 0 kept:\n"},
        {"shortcuts_root_dict.plist", false, ""},
        {"shortcuts_two_elements.plist", false, ""},
        {"shortcuts_truncated.plist", false, ""},
        {"shortcuts_no_plist.plist", false, ""},
        {"missing.plist", false, ""},
    };
    for (const Case& c : cases)
    {
        std::vector<ShortcutFileTriple> triples;
        EXPECT_EQ(ReadShortcutFile(fs::path(KV_TEST_DATA "/invalid") / c.file, triples), c.bRead) << c.file;
        // Checked for refused files too: the vector starts empty in each round and has to stay so.
        EXPECT_EQ(Describe(triples), c.triples) << c.file;
    }

    // Every triple read is written again, so that a saved list reads back whole (a key of two units
    // was once read as its first half, which no file can hold).
    for (const char* file : {"shortcuts_unwritable_text.plist", "shortcuts_key_of_two_units.plist"})
    {
        std::vector<ShortcutFileTriple> triples;
        ASSERT_TRUE(ReadShortcutFile(fs::path(KV_TEST_DATA "/invalid") / file, triples)) << file;
        // A list without triples has nothing to write back, so it passes with the successful read
        // alone.
        if (triples.empty())
            continue;
        const std::string written = FormatShortcutFile(triples);
        std::vector<ShortcutFileTriple> back;
        EXPECT_TRUE(
            ReadShortcutTriples(reinterpret_cast<const unsigned char*>(written.data()), written.size(), back))
            << file;
        EXPECT_EQ(back.size(), triples.size()) << file;
    }

    // Not XML at all, nothing, and a file past the size any shortcut list needs.
    bool bRead = true;
    EXPECT_TRUE(Read("\x89PNG\r\n", &bRead).empty());
    EXPECT_FALSE(bRead);
    EXPECT_TRUE(Read("", &bRead).empty());
    EXPECT_FALSE(bRead);
    const fs::path huge = m_dir / "huge.plist";
    {
        // The braces close the stream, which puts everything on disk before the file is read.
        std::ofstream file(huge, std::ios::binary);
        file << "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>";
        const std::string triple = "<string>a</string><integer>0</integer><string>huge:</string>";
        // Counts the triples alone and stops only once they exceed the limit, so the file is too
        // large whatever its head and tail add. It is otherwise well formed, which leaves the size
        // as the reason for refusal.
        for (size_t written = 0; written <= kMaxShortcutFileSize; written += triple.size())
            file << triple;
        file << "</array></plist>";
    }
    std::vector<ShortcutFileTriple> triples;
    EXPECT_FALSE(ReadShortcutFile(huge, triples));
    EXPECT_TRUE(triples.empty());
}

TEST_F(ShortcutFileTest, AFailedWriteLeavesWhatWasThereAndUnwritableTriplesAreLeftOut)
{
    std::vector<ShortcutFileTriple> triples(3);
    triples[0] = {u'a', 0x40000, CString(u"kept:")};
    triples[1] = {0x0001, 0, CString(u"control key:")};
    // The literal is split because a hexadecimal escape takes in every hex digit that follows:
    // unsplit, the c of "command" would join it and give 0x2C, a comma, instead of the control
    // character 2.
    triples[2] = {u'b', 0,
                  CString(u"bad\x0002"
                          u"command:")};
    const fs::path path = m_dir / "Shortcuts.plist";
    // Leaving triples out is no failure: the write answers true although one of the three reaches
    // the file.
    ASSERT_TRUE(WriteShortcutFile(path, triples));
    std::vector<ShortcutFileTriple> back;
    ASSERT_TRUE(ReadShortcutFile(path, back));
    EXPECT_EQ(Describe(back), "0061 40000 kept:\n");

    // A folder in the target's place is not replaced, and no temporary file stays behind.
    const fs::path folder = m_dir / "taken";
    // The inner folder makes the target a folder with content, and its survival shows that nothing
    // was cleared away.
    fs::create_directories(folder / "inside");
    EXPECT_FALSE(WriteShortcutFile(folder, triples));
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    // Under a file, nothing can be written at all.
    EXPECT_FALSE(WriteShortcutFile(path / "Shortcuts.plist", triples));
    EXPECT_EQ(ReadBytes(path).find("kept:") != std::string::npos, true);
    int entries = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(m_dir))
        ++entries;
    // The two entries are Shortcuts.plist and the folder "taken". The iterator does not descend,
    // so "inside" is not counted, and a leftover temporary file would make it three.
    EXPECT_EQ(entries, 2);
}
