/*
 * Tests the registry that reads ini text into values addressed by section index and key, and
 * writes them back. The text comes from files written below a temporary folder or from a memory
 * file registered by name. Section -1 stands for no section, CORE, SG and TESTS are found at 2, 7
 * and 8, and sections first named by the text or a test are added from 10 on. The include depth is
 * a static counter shared by all registries, so it has to return to zero after each load.
 */
#include "engine/core/qxRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxFile.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

namespace fs = std::filesystem;

// Every test works in a fresh temporary engine root with the search path pointing there, so a
// stray ini file in the working folder is never read.
class RegistryTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both fall back to /tmp. mkdtemp replaces the X letters in
        // place, which is why the pattern is a writable string.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qxregXXXXXX";
        root = mkdtemp(pattern.data());
        // The variable and the folders are in place before the base SetUp starts the engine.
        setenv("QX_ROOT", (root + "/root").c_str(), 1);
        fs::create_directories(root + "/root");
        fs::create_directories(root + "/search");
        qxEngineTest::SetUp();
        qxFile::setSearchPath((root + "/search").c_str());
        registry.adopt(qxRegistry::_instantiateFromPool(nullptr));
    }
    void TearDown() override
    {
        // The registry is released while the engine is still up; the base TearDown comes last.
        registry = nullptr;
        qxFile::setSearchPath(nullptr);
        unsetenv("QX_ROOT");
        fs::remove_all(root);
        qxEngineTest::TearDown();
    }
    // The name is relative to the temporary folder, and missing parent folders are created. Binary
    // mode keeps the line ends as given.
    void write(const std::string& name, const std::string& text)
    {
        fs::create_directories(fs::path(root + "/" + name).parent_path());
        std::ofstream(root + "/" + name, std::ios::binary) << text;
    }
    // Parses ini text held in memory, as the core does with the application's text.
    void parse(const std::string& text)
    {
        // Kept in a member so that the pointer handed to the memory file stays valid after this
        // call.
        held = text;
        qxMemoryFile::removeMemoryFile("vorthex.ini");
        qxMemoryFile::setMemoryFile("vorthex.ini", held.data(), (unsigned)held.size());
        qxSmartPointer<qxMemoryFile> file;
        file.adopt(qxMemoryFile::_instantiateFromPool(nullptr));
        registry->setRegistryFile(file);
        // A load without a name looks for vorthex.ini, the name the text was registered under. A
        // failed assertion leaves this helper only, and the calling test goes on.
        ASSERT_TRUE(registry->load(nullptr, nullptr));
    }
    std::string value(int section, const char* key)
    {
        qxRegistryValue* v = registry->findValue(section, key, false);
        return v ? v->getValue() : "<none>";
    }
    std::string root;
    std::string held;
    qxSmartPointer<qxRegistry> registry;
};

} // namespace

TEST_F(RegistryTest, LinesAndSections)
{
    parse("first = before\r\n"
          "[CORE]\r\n"
          "plain=value\r\n"
          "  spaced   =   value  \r\n"
          "path = C://folder\n"
          "note = 1 ; comment\n"
          "joined = abc\\\n"
          "     def\n"
          "commented = x ; tail \\\n"
          "still comment = y\n"
          "empty =\n"
          "noequals\n"
          "colon : v\n"
          "#define skipped 1\n"
          "# plain comment\n"
          "\n"
          "[Graphics\n"
          "open = 1\n"
          "[ my section ]\n"
          "inner = 2\n"
          "[core]\n"
          "Key = upper\n"
          "key = lower");
    struct Case
    {
        int section;
        const char* key;
        const char* expected;
    };
    // Section names ignore case, and a header needs no closing bracket. Blanks before the name are
    // skipped and the name ends at the next one, so "[ my section ]" is found as "my".
    int graphics = registry->findSection("graphics", false);
    int my = registry->findSection("MY", false);
    ASSERT_EQ(graphics, 10);
    ASSERT_EQ(my, 11);
    const Case cases[] = {
        {-1, "first", "before"}, {2, "plain", "value"},     {2, "spaced", "value  "}, {2, "path", "C:"},
        {2, "note", "1 "},       {2, "joined", "abcdef"},   {2, "commented", "x "},   {2, "still", "<none>"},
        {2, "empty", ""},        {2, "noequals", "<none>"}, {2, "colon", "<none>"},   {graphics, "open", "1"},
        {my, "inner", "2"},      {2, "Key", "upper"},       {2, "key", "lower"},      {2, "first", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.section, c.key), c.expected) << c.key;
    EXPECT_STREQ(registry->getSectionName(10), "Graphics");
    EXPECT_STREQ(registry->getSectionName(2), "CORE");
    EXPECT_EQ(registry->findSection("Nothing", false), -1);
    registry->_valueNameCaseSensitive = false;
    // Key and key are two entries while case matters. Once it does not, the earlier one wins.
    EXPECT_EQ(value(2, "KEY"), "upper");
}

TEST_F(RegistryTest, OverlongLinesAreCutWithoutOverflow)
{
    std::string longValue(5000, 'v');
    std::string longName(10000, 'n');
    parse("[CORE]\nlong = " + longValue + "\n[" + longName + "\n" + longName + " = 1\n" + "after = ok\n[" +
          longName);
    // A line keeps 4095 characters, and "long = " uses 7 of them, which leaves 4088 for the value.
    EXPECT_EQ(value(2, "long").size(), 4095u - 7u);
    // The bracket takes one of the 4095 characters, so 4094 of the name remain. The value found
    // below shows that the cut line still opened its section.
    int cut = registry->findSection(longName.substr(0, 4094).c_str(), false);
    EXPECT_GE(cut, 10);
    EXPECT_EQ(value(cut, "after"), "ok");
}

TEST_F(RegistryTest, TypedValues)
{
    parse("[CORE]\nflag = True\nyes = yes\nhex = 0x10\nnum =  -12abc\nratio = 2.5\nlist = a, b,,c,\n");
    bool b = false;
    EXPECT_TRUE(registry->getValue(2, "flag", b, false, false));
    EXPECT_TRUE(b);
    // "True" is accepted in any case shown here, but "yes" is no boolean: the call answers false
    // and hands out the default.
    EXPECT_FALSE(registry->getValue(2, "yes", b, false, false));
    EXPECT_FALSE(b);
    int n = 0;
    EXPECT_TRUE(registry->getValue(2, "hex", n, 0, false));
    EXPECT_EQ(n, 16);
    EXPECT_TRUE(registry->getValue(2, "num", n, 0, false));
    // Leading blanks are skipped and reading stops at the first character that is not part of the
    // number.
    EXPECT_EQ(n, -12);
    // With true as the last argument the default is also stored under the missing key. This call
    // still answers false; the repeated one below finds the stored 5 and answers true.
    EXPECT_FALSE(registry->getValue(2, "count", n, 5, true));
    EXPECT_EQ(n, 5);
    EXPECT_EQ(value(2, "count"), "5");
    EXPECT_TRUE(registry->getValue(2, "count", n, 0, true));
    float f = 0;
    EXPECT_TRUE(registry->getValue(2, "ratio", f, 0.f, false));
    EXPECT_FLOAT_EQ(f, 2.5f);
    registry->setValue(2, "scale", 0.25f);
    EXPECT_EQ(value(2, "scale"), "0.250000");
    qxStringRef text;
    EXPECT_FALSE(registry->getValue(2, "missing", text, "fallback", false));
    EXPECT_STREQ(text.c_str(), "fallback");
    EXPECT_EQ(value(2, "missing"), "<none>");

    // The shared value object is the setting itself; a copied one is not.
    qxSmartPointer<qxStringObj> shared;
    EXPECT_TRUE(registry->getValue(2, "hex", shared, "none", false));
    shared->set("0x20");
    EXPECT_TRUE(registry->getValue(2, "hex", n, 0, false));
    EXPECT_EQ(n, 32);
    qxSmartPointer<qxStringObj> copy;
    copy.adopt(qxStringObj::_instantiateFromPool(nullptr));
    EXPECT_TRUE(registry->getValue(2, "hex", *copy, "none", false));
    copy->set("7");
    EXPECT_EQ(value(2, "hex"), "0x20");
    EXPECT_FALSE(registry->getValue(2, "absent", shared, "dflt", true));
    EXPECT_STREQ(shared->c_str(), "dflt");
    EXPECT_EQ(value(2, "absent"), "dflt");
    EXPECT_TRUE(registry->getKeyName(2, 0, *copy));
    EXPECT_STREQ(copy->c_str(), "flag");

    qxSmartPointer<qxStringRefList> list;
    list.adopt(qxStringRefList::_instantiateFromPool(nullptr));
    // Blanks before an item are dropped and an empty item between commas is kept, but the comma at
    // the end adds none: four items in all.
    EXPECT_TRUE(registry->getValue(2, "list", list, false));
    ASSERT_EQ(list->getCount(), 4);
    EXPECT_STREQ(list->get(0).c_str(), "a");
    EXPECT_STREQ(list->get(1).c_str(), "b");
    EXPECT_STREQ(list->get(2).c_str(), "");
    EXPECT_STREQ(list->get(3).c_str(), "c");
    // The key is missing, so the present contents of the list act as the default and are stored
    // joined by commas.
    EXPECT_FALSE(registry->getValue(2, "stored", list, true));
    EXPECT_EQ(value(2, "stored"), "a,b,,c");
}

TEST_F(RegistryTest, TableGrowsByDoubling)
{
    EXPECT_EQ(registry->getRawValueCount(), 256);
    for (int i = 0; i < 257; ++i)
        registry->setValue(8, ("k" + std::to_string(i)).c_str(), i);
    // The raw count is the size of the table, not the number of values: the 257th value no longer
    // fits in 256 slots. A reset drops the values but keeps the larger table.
    EXPECT_EQ(registry->getRawValueCount(), 512);
    EXPECT_EQ(registry->getKeyCount(8), 257);
    qxStringRef name;
    EXPECT_TRUE(registry->getKeyName(8, 256, name));
    EXPECT_STREQ(name.c_str(), "k256");
    EXPECT_FALSE(registry->getKeyName(8, 257, name));
    registry->reset();
    EXPECT_EQ(registry->getRawValueCount(), 512);
    EXPECT_EQ(registry->getKeyCount(8), 0);
}

TEST_F(RegistryTest, SaveWritesSectionsInTableOrder)
{
    registry->setValue(-1, "loose", "1");
    registry->setValue(2, "a", "1");
    registry->setValue(7, "b", "2");
    registry->setValue(2, "c", "3");
    int added = registry->findSection("Extra", true);
    registry->setValue(added, "d", "4");
    std::string path = root + "/saved.ini";
    ASSERT_EQ(registry->save(path.c_str()), Qon::kSuccess);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A header is written wherever the section differs from that of the value before, so CORE
    // appears twice. Loading joins the two parts again, which gives the two keys counted below.
    EXPECT_EQ(text, "loose = 1\n\n[CORE]\na = 1\n\n[SG]\nb = 2\n\n[CORE]\nc = 3\n\n[Extra]\nd = 4\n");
    EXPECT_EQ(registry->save(""), Qon::kFailure);
    // Saving does not create missing folders.
    EXPECT_EQ(registry->save((root + "/no/such/folder/x.ini").c_str()), Qon::kFailure);

    qxSmartPointer<qxRegistry> back;
    back.adopt(qxRegistry::_instantiateFromPool(nullptr));
    ASSERT_TRUE(back->load(path.c_str(), nullptr));
    EXPECT_EQ(back->getKeyCount(2), 2);
    EXPECT_EQ(back->getKeyCount(-1), 1);
    qxRegistryValue* d = back->findValue(back->findSection("extra", false), "d", false);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->getValue(), "4");
}

TEST_F(RegistryTest, LoadLooksInTheSearchPathThenTheRoot)
{
    EXPECT_FALSE(registry->load(nullptr, nullptr));
    write("root/vorthex.ini", "[CORE]\nwhere = root\n");
    ASSERT_TRUE(registry->load(nullptr, nullptr));
    EXPECT_EQ(value(2, "where"), "root");
    write("search/vorthex.ini", "[CORE]\nwhere = search\n");
    // An empty name works like null. The root still has its own file, but the search path comes
    // first.
    ASSERT_TRUE(registry->load("", nullptr));
    EXPECT_EQ(value(2, "where"), "search");
    // An explicit folder takes the root's place.
    write("other/custom.ini", "[SG]\nx = 1\n");
    ASSERT_TRUE(registry->load("custom.ini", (root + "/other").c_str()));
    EXPECT_EQ(value(7, "x"), "1");
    // A load replaces what was there, unlike the merges below.
    EXPECT_EQ(value(2, "where"), "<none>");
    EXPECT_FALSE(registry->merge("absent.ini", true));
    write("search/more.ini", "[SG]\nx = 2\ny = 3\n");
    // With false, existing values stay: x remains 1 and only y is taken over.
    EXPECT_TRUE(registry->merge("more.ini", false));
    EXPECT_EQ(value(7, "x"), "1");
    EXPECT_EQ(value(7, "y"), "3");
}

TEST_F(RegistryTest, IncludesFollowTheirFolderAndDepth)
{
    // The included file sits beside the including one, in a folder outside the search path.
    write("data/main.ini", "[CORE]\na = main\n#include \"part.ini\"\nb = after\n");
    write("data/part.ini", "a = part\n[SG]\nc = part\n");
    ASSERT_TRUE(registry->load((root + "/data/main.ini").c_str(), nullptr));
    // Keys before the included file's first header keep "no section".
    EXPECT_EQ(value(2, "a"), "main");
    EXPECT_EQ(value(7, "c"), "part");
    // After the include the including file is back in its own section, although the included one
    // ended in SG.
    EXPECT_EQ(value(2, "b"), "after");
    EXPECT_EQ(value(-1, "a"), "part");

    // A chain of 13 includes loads the first 12 levels.
    for (int i = 0; i <= 13; ++i)
        write("chain/c" + std::to_string(i) + ".ini", "[TESTS]\nlevel" + std::to_string(i) +
                                                          " = 1\n# include <c" + std::to_string(i + 1) +
                                                          ".ini>\n");
    // The file c0 leads on to c1 and so forth up to c12. The include of c13 is passed over without
    // failing the load.
    ASSERT_TRUE(registry->load((root + "/chain/c0.ini").c_str(), nullptr));
    EXPECT_EQ(value(8, "level12"), "1");
    EXPECT_EQ(value(8, "level13"), "<none>");
    EXPECT_EQ(qxRegistry::includeDepth, 0);

    // A cycle ends at the depth limit.
    write("cycle/x.ini", "[TESTS]\nx = 1\n#include \"y.ini\"\n");
    write("cycle/y.ini", "[TESTS]\ny = 1\n#include \"x.ini\"\n#include <mismatched\"\n");
    ASSERT_TRUE(registry->load((root + "/cycle/x.ini").c_str(), nullptr));
    EXPECT_EQ(value(8, "y"), "1");
    EXPECT_EQ(qxRegistry::includeDepth, 0);
}

TEST_F(RegistryTest, MergeMapsSectionsByName)
{
    qxSmartPointer<qxRegistry> other;
    other.adopt(qxRegistry::_instantiateFromPool(nullptr));
    int mine = registry->findSection("Mine", true);
    registry->setValue(mine, "k", "old");
    // This extra section shifts the indices: "mine" is 11 in the other registry and 10 here, so
    // matching by index would put the value in the wrong section.
    other->findSection("Theirs", true);
    int theirMine = other->findSection("mine", true);
    other->setValue(theirMine, "k", "new");
    other->setValue(-1, "loose", "1");
    registry->merge(other, false);
    EXPECT_EQ(value(mine, "k"), "old");
    EXPECT_EQ(value(-1, "loose"), "1");
    registry->merge(other, true);
    EXPECT_EQ(value(mine, "k"), "new");
}

TEST_F(RegistryTest, TextScanners)
{
    held = "xx{ a { b } c } tail {";
    qxMemoryFile::setMemoryFile("brackets", held.data(), (unsigned)held.size());
    qxSmartPointer<qxMemoryFile> file;
    file.adopt(qxMemoryFile::_instantiateFromPool(nullptr));
    ASSERT_NE(file->fopen("brackets", "r"), nullptr);
    char out[8];
    readBracketPair(file, out, sizeof out);
    // The text before the first brace is skipped. Eight bytes hold seven characters and the
    // terminator, so the pair is cut after "b".
    EXPECT_STREQ(out, "{ a { b");
    EXPECT_EQ(ReadPastFileChar(file, '{'), '{');
    // At the end of the file this scanner answers 0, and the bracket reader below leaves an empty
    // string.
    EXPECT_EQ(ReadPastFileChar(file, '{'), 0);
    readBracketPair(file, out, sizeof out);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(ReadPastChar("key=value", '='), "value");
    EXPECT_EQ(ReadPastChar("key", '='), nullptr);
    qxMemoryFile::removeMemoryFile("brackets");
}

} // namespace Qon::Core
