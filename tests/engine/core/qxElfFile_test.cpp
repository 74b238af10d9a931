/*
 * Builds small ELF files in memory, writes them to a temporary file and checks what qxElfFile
 * reads from them or refuses. The refusal tests start from a valid 32-bit or 64-bit image and
 * patch fields or cut bytes off before writing it. openAndLoad joins the two reading steps and
 * returns the printed text, so results and messages can be checked together. Where a test loops
 * over cases, one elf object serves them all, so a refused file must leave it fit for the next
 * open. The last test reads the running program itself and uses its symbols to name a recorded
 * call stack.
 */
#include "engine/core/qxElfFile.h"
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxEventTracker.h"
#include "engine/core/qxSymbolTable.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

// A small 32-bit ELF image: null section, section names, symbols, symbol names.
struct ElfImage
{
    std::vector<unsigned char> bytes;
    // Kept apart from the e_shoff field inside the bytes, so the section headers can still be
    // found after that field has been overwritten.
    size_t shoff = 0;
    size_t symtabHeader = 0; // offset of the symbol section's header
    size_t strtabHeader = 0;

    // Neither put nor get checks bounds: at plus sizeof(T) has to stay within bytes.size().
    template <class T> void put(size_t at, const T& value)
    {
        // Copying with memcpy works for any offset, where writing through a cast pointer would
        // break alignment and aliasing rules.
        std::memcpy(bytes.data() + at, &value, sizeof value);
    }
    template <class T> T get(size_t at) const
    {
        T value;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    }
};

// The layout is fixed: header at 0, section names at 52, symbol names at 79, symbols at 108,
// section headers at 172, end at 332. The section headers come last, so every shortened file loses
// part of them, which the truncation test depends on.
ElfImage makeImage()
{
    ElfImage image;
    // The explicit length keeps the embedded NULs, at which construction from a plain C string
    // would stop. The names start at 1, 11 and 19, the sh_name values used below.
    std::string shstr = std::string("\0.shstrtab\0.symtab\0.strtab\0", 27);
    // Symbol names start at 1, 15 and 20. Changing the length of one shifts the offsets after it
    // and the total of 26.
    std::string str = std::string("\0f__Q23Foo3Bar\0main\0table\0", 26);
    Elf32_Sym symbols[4] = {};
    // In st_info the high four bits are the binding and the low four the type: 0x12 is global (1)
    // and function (2), while the 0x01 of symbol 3 is local (0) and object (1).
    symbols[1] = {1, 0x1000, 0x10, 0x12, 0, 1};  // global function
    symbols[2] = {15, 0x2000, 0x40, 0x12, 0, 1}; // global function
    symbols[3] = {20, 0x3000, 0x8, 0x01, 0, 2};  // local object
    std::vector<unsigned char>& b = image.bytes;
    b.resize(sizeof(Elf32_Ehdr));
    size_t shstrOffset = b.size();
    b.insert(b.end(), shstr.begin(), shstr.end());
    size_t strOffset = b.size();
    b.insert(b.end(), str.begin(), str.end());
    // Pads 105 bytes to 108, so the symbols start on the four-byte boundary that their section
    // declares.
    while (b.size() % 4)
        b.push_back(0);
    size_t symOffset = b.size();
    b.insert(b.end(), reinterpret_cast<unsigned char*>(symbols),
             reinterpret_cast<unsigned char*>(symbols + 4));
    image.shoff = b.size();
    Elf32_Shdr sections[4] = {};
    sections[1] = {1, 3, 0, 0, (uint32_t)shstrOffset, (uint32_t)shstr.size(), 0, 0, 1, 0};
    // Type 2 is a symbol table. The link value 3 is the index of the section with its strings, and
    // the entry size 16 makes 64 / 16 = 4 symbols.
    sections[2] = {11, 2, 0, 0, (uint32_t)symOffset, sizeof symbols, 3, 1, 4, 16};
    // Flag 2 is SHF_ALLOC. No other section sets it, and the dump test looks for its text.
    sections[3] = {19, 3, 2, 0, (uint32_t)strOffset, (uint32_t)str.size(), 0, 0, 1, 0};
    b.insert(b.end(), reinterpret_cast<unsigned char*>(sections),
             reinterpret_cast<unsigned char*>(sections + 4));
    image.symtabHeader = image.shoff + 2 * sizeof(Elf32_Shdr);
    image.strtabHeader = image.shoff + 3 * sizeof(Elf32_Shdr);
    Elf32_Ehdr header = {};
    // After the four signature bytes come class 1 (32-bit), data 1 (little-endian) and version 1;
    // the rest of e_ident stays zero.
    const unsigned char ident[] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
    std::memcpy(header.e_ident, ident, sizeof ident);
    header.e_type = 2;
    header.e_machine = 3;
    header.e_version = 1;
    header.e_entry = 0x2000;
    header.e_shoff = (uint32_t)image.shoff;
    header.e_ehsize = sizeof(Elf32_Ehdr);
    header.e_shentsize = sizeof(Elf32_Shdr);
    header.e_shnum = 4;
    header.e_shstrndx = 1;
    // Written last because e_shoff is known only now. The resize at the start reserved the 52
    // bytes it goes into.
    image.put(0, header);
    return image;
}

class ElfFileTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        elf.adopt(qxElfFile::_instantiateFromPool(nullptr));
        // The process id keeps test processes that run at the same time from overwriting each
        // other's file.
        path = ::testing::TempDir() + "kv_elf_test." + std::to_string(getpid()) + ".bin";
    }
    void TearDown() override
    {
        // Let go before the base TearDown, since the object came from an engine pool. Left to the
        // fixture's destructor, it would outlive that step.
        elf = nullptr;
        std::remove(path.c_str());
        qxEngineTest::TearDown();
    }
    void write(const std::vector<unsigned char>& bytes)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        // A fatal assertion returns from this helper only; the calling test still goes on.
        ASSERT_NE(f, nullptr);
        // An empty vector may have a null data pointer, so fwrite is skipped. The file is still
        // created with length zero, as the first round of the truncation loops needs.
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Opens and loads the symbols; answers what was printed.
    std::string openAndLoad(qxResult& opened, qxResult& loaded)
    {
        ::testing::internal::CaptureStdout();
        opened = elf->open(path.c_str());
        // loaded is also kFailure when open fails, so a test that checks only loaded covers a
        // refusal at either step.
        loaded = opened == Qon::kSuccess ? elf->loadSymbols() : Qon::kFailure;
        return ::testing::internal::GetCapturedStdout();
    }
    qxSmartPointer<qxElfFile> elf;
    std::string path;
};

} // namespace

TEST_F(ElfFileTest, ReadsHeadersSectionsAndSymbols)
{
    write(makeImage().bytes);
    qxResult opened, loaded;
    EXPECT_EQ(openAndLoad(opened, loaded), "");
    ASSERT_EQ(opened, Qon::kSuccess);
    ASSERT_EQ(loaded, Qon::kSuccess);
    EXPECT_EQ(elf->getSectionHeaderCount(), 4);
    // The second argument counts matches of the type from 0. Type 3 occurs at sections 1 and 3, so
    // asking for a third match gives -1.
    EXPECT_EQ(elf->findSectionHeader(3, 0), 1);
    EXPECT_EQ(elf->findSectionHeader(3, 1), 3);
    EXPECT_EQ(elf->findSectionHeader(3, 2), -1);
    EXPECT_STREQ(elf->getSectionName(elf->getSectionHeader(2)->sh_name), ".symtab");
    // The index equal to the count is the first invalid one; it and a negative index give null
    // instead of neighbouring memory.
    EXPECT_EQ(elf->getSectionHeader(4), nullptr);
    EXPECT_EQ(elf->getSectionHeader(-1), nullptr);
    ASSERT_EQ(elf->getSymbolCount(), 4);
    EXPECT_STREQ(elf->getSymbolName(elf->getSymbol(2)->st_name), "main");
    EXPECT_EQ(elf->getSymbol(4), nullptr);
    EXPECT_EQ(elf->loadSymbols(), Qon::kSuccess); // a second load replaces the first
    EXPECT_EQ(elf->getSymbolCount(), 4);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(elf->open(path.c_str()), Qon::kSuccess); // opening again gives the old tables up
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(elf->getSymbolCount(), 0);
    EXPECT_EQ(elf->close(), Qon::kSuccess);
    // Index 0 is valid whenever symbols are loaded, so null here shows that close dropped the
    // records.
    EXPECT_EQ(elf->getSymbol(0), nullptr);
    EXPECT_EQ(elf->_file, nullptr);
}

TEST_F(ElfFileTest, LoadsGlobalFunctionsIntoSymbolTableDemangled)
{
    write(makeImage().bytes);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(elf->open(path.c_str()), Qon::kSuccess);
    qxSmartPointer<qxSymbolTable> table;
    table.adopt(qxSymbolTable::_instantiateFromPool(nullptr));
    // Called right after open, without loadSymbols: the call gets the symbols by itself. Passing
    // true keeps global functions only, which leaves symbols 1 and 2 of the four.
    EXPECT_EQ(elf->loadSymbolTable(table, true), Qon::kSuccess);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(table->getCount(), 2);
    EXPECT_EQ(table->getCapacity(), 2);
    EXPECT_EQ(table->getLowAddress(), 0x1000u);
    // By its st_size main ends at 0x2000 + 0x40 = 0x2040, yet the upper bound is 0x2400. The bound
    // must not be taken for the exact end of the last function.
    EXPECT_EQ(table->getHighAddress(), 0x2400u);
    char name[64];
    unsigned int start;
    int size, line;
    // Any address inside a function finds it: 0x1008 lies between 0x1000 and 0x1010, and start
    // reports where the function begins.
    ASSERT_EQ(table->find(0x1008, name, 64, &start, &size, nullptr, 0, &line), Qon::kSuccess);
    EXPECT_STREQ(name, "Foo::Bar::f");
    EXPECT_EQ(start, 0x1000u);
    ASSERT_EQ(table->find(0x2020, name, 64, &start, &size, nullptr, 0, &line), Qon::kSuccess);
    EXPECT_STREQ(name, "main");
    // The local object at 0x3000 did not pass the filter, so its address finds nothing.
    EXPECT_EQ(table->find(0x3000), -1);

    qxSmartPointer<qxSymbolTable> all;
    all.adopt(qxSymbolTable::_instantiateFromPool(nullptr));
    EXPECT_EQ(elf->loadSymbolTable(all, false), Qon::kSuccess);
    // Without the filter every record is taken, including the null symbol at index 0 and the local
    // object.
    EXPECT_EQ(all->getCount(), 4);
}

TEST_F(ElfFileTest, Demangle)
{
    // Q2 announces two qualifiers, each written as a length and that many characters: 3Foo and
    // 3Bar give Foo::Bar, and the name before the double underscore goes last. A single class
    // without Q, as in f__3Foo, is dropped. The length includes the terminating NUL, so 3 leaves
    // room for two characters.
    struct
    {
        const char* name;
        int length;
        const char* expected;
    } cases[] = {{"f__Q23Foo3Bar", 256, "Foo::Bar::f"},
                 {"f__3Foo", 256, "f"},
                 {"plain", 256, "plain"},
                 {"plain", 3, "pl"},
                 {"f__Q23Foo3Bar", 4, "Foo"},
                 {"f__Q29Foo", 256, "Foo::f"}}; // a length past the end of the name is cut
    for (const auto& c : cases)
    {
        char buffer[256];
        // Filled with x so that a missing terminator shows as extra characters; a zeroed buffer
        // would hide it.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(elf->demangle(c.name, buffer, c.length, 0), Qon::kSuccess);
        EXPECT_STREQ(buffer, c.expected) << c.name << " " << c.length;
        EXPECT_LT(std::strlen(buffer), (size_t)c.length);
    }
}

TEST_F(ElfFileTest, DumpsPrintTheirTexts)
{
    write(makeImage().bytes);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(elf->open(path.c_str()), Qon::kSuccess);
    ASSERT_EQ(elf->loadSymbols(), Qon::kSuccess);
    elf->dumpHeader();
    elf->dumpSectionHeaders();
    elf->dumpSymbols();
    std::string out = ::testing::internal::GetCapturedStdout();
    const char* expected[] = {"    ELF header:\n        e_ident[EI_NIDENT]:\n            EI_MAG0:    0x7f\n",
                              "            EI_MAG1:    'E'\n",
                              "            EI_CLASS:   ELFCLASS32\n",
                              "            EI_DATA:    ELFDATA2LSB\n",
                              "        e_type:\t        ET_EXEC\n",
                              "        e_machine:      EM_386\n",
                              "        e_entry:        0x00002000\n",
                              "        e_shstrndx:     0x00000001\n\n",
                              "    Section headers:  4 (0x4)\n",
                              "    Section header [2]:\n",
                              "\".symtab\"",
                              "        sh_type:         SHT_SYMTAB\n",
                              "        sh_flags:        0x00000002 (SHF_ALLOC)\n",
                              "    Symbols:  4 (0x4)\n",
                              "\"main\"",
                              "            bind:            STB_GLOBAL\n",
                              "            type:            STT_FUNC\n",
                              "            type:            STT_OBJECT\n"};
    // Each text is searched from the start of the output, so neither the order of the pieces nor
    // the text between them is checked.
    for (const char* text : expected)
        EXPECT_NE(out.find(text), std::string::npos) << text;
}

TEST_F(ElfFileTest, MissingFileAndForeignFilesAreRefusedWithTheirMessages)
{
    ::testing::internal::CaptureStdout();
    // Nothing has been written yet, so the path names no file.
    EXPECT_EQ(elf->open(path.c_str()), Qon::kFailure);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unable to open: " + path + "\n");

    // In the cases below, bytes 4 and 5 are the class and the data order in e_ident, and offset 32
    // is e_shoff of the 32-bit header.
    struct
    {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture; the offsets they need travel
        // inside ElfImage.
        void (*damage)(ElfImage&);
        // With class 2 the same bytes are taken as a 64-bit header. Its e_shoff at byte 40 then
        // covers e_ehsize 52 through e_shentsize 40 and reads 0x0028000000000034, far past the 332
        // bytes of the file.
        const char* message;
    } cases[] = {
        {"not ELF", [](ElfImage& i) { i.bytes[1] = 'X'; }, "Invalid file signature: "},
        {"no class", [](ElfImage& i) { i.bytes[4] = 0; }, "Invalid file signature: "},
        {"unknown class", [](ElfImage& i) { i.bytes[4] = 3; }, "Invalid file signature: "},
        {"big-endian", [](ElfImage& i) { i.bytes[5] = 2; }, "Invalid file signature: "},
        {"64-bit class, 32-bit layout", [](ElfImage& i) { i.bytes[4] = 2; }, "Error reading: "},
        {"no section headers", [](ElfImage& i) { i.put<uint32_t>(32, 0); }, "No section headers in: "},
        {"short header", [](ElfImage& i) { i.bytes.resize(30); }, "Error reading: "},
        {"no symbol section", [](ElfImage& i) { i.put<uint32_t>(i.symtabHeader + 4, 1); },
         "No symbol section in: "},
        {"no symbol names",
         [](ElfImage& i)
         {
             // Both sections of type 3 are changed. Changing the symbol names alone would leave
             // the section names as a remaining string table.
             i.put<uint32_t>(i.strtabHeader + 4, 1);
             i.put<uint32_t>(i.shoff + 40 + 4, 1);
         },
         "Can't find symbol string table in: "},
    };
    for (const auto& c : cases)
    {
        ElfImage image = makeImage();
        c.damage(image);
        write(image.bytes);
        qxResult opened, loaded;
        std::string out = openAndLoad(opened, loaded);
        EXPECT_EQ(loaded, Qon::kFailure) << c.what;
        // The whole output is compared, so exactly one message may appear, ending with the path.
        EXPECT_EQ(out, std::string(c.message) + path + "\n") << c.what;
        // The test has not called close: the failure itself has to give the file up.
        EXPECT_EQ(elf->_file, nullptr) << c.what;
    }
}

// Offsets, sizes and counts that point past the end of the file are refused before anything is
// read or allocated from them.
TEST_F(ElfFileTest, LyingOffsetsSizesAndCountsAreRefused)
{
    // In the header, 32, 46 and 48 are e_shoff, e_shentsize and e_shnum; in a section header, 16
    // and 20 are sh_offset and sh_size. A count of 0xFFFF asks for 65535 * 40 = 2621400 bytes of
    // headers, and an entry size of 4 cannot hold a 40-byte record.
    struct
    {
        const char* what;
        void (*damage)(ElfImage&);
    } cases[] = {
        {"section headers past end", [](ElfImage& i) { i.put<uint32_t>(32, 0x7FFFFFF0u); }},
        {"huge section count", [](ElfImage& i) { i.put<uint16_t>(48, 0xFFFF); }},
        {"tiny entry size", [](ElfImage& i) { i.put<uint16_t>(46, 4); }},
        {"section names past end", [](ElfImage& i) { i.put<uint32_t>(i.shoff + 40 + 16, 0xFFFFFF00u); }},
        {"symbols huge", [](ElfImage& i) { i.put<uint32_t>(i.symtabHeader + 20, 0xFFFFFFF0u); }},
        {"symbol names overflow",
         [](ElfImage& i)
         {
             // In 32 bits 0x10 + 0xFFFFFFF8 wraps to 8, which looks like an end inside the file.
             // Only a check that does not wrap refuses this case.
             i.put<uint32_t>(i.strtabHeader + 16, 0x10u);
             i.put<uint32_t>(i.strtabHeader + 20, 0xFFFFFFF8u);
         }},
    };
    for (const auto& c : cases)
    {
        ElfImage image = makeImage();
        c.damage(image);
        write(image.bytes);
        qxResult opened, loaded;
        std::string out = openAndLoad(opened, loaded);
        EXPECT_EQ(loaded, Qon::kFailure) << c.what;
        // Just the path is required here; the wording of the message is left open.
        EXPECT_NE(out.find(path), std::string::npos) << c.what;
        EXPECT_EQ(elf->_file, nullptr) << c.what;
    }
}

TEST_F(ElfFileTest, EveryTruncationIsRefusedOrReadsInBounds)
{
    ElfImage image = makeImage();
    // The lengths run 0, 7, 14 up to 329. Since 7 shares no factor with the record sizes 16 and
    // 40, the cuts fall at changing places within the records.
    for (size_t length = 0; length < image.bytes.size(); length += 7)
    {
        write(std::vector<unsigned char>(image.bytes.begin(), image.bytes.begin() + (long)length));
        qxResult opened, loaded;
        openAndLoad(opened, loaded);
        EXPECT_EQ(loaded, Qon::kFailure) << length;
        elf->close();
    }
}

TEST_F(ElfFileTest, NamesOutsideTheirTablesReadEmpty)
{
    ElfImage image = makeImage();
    // The offset is read back from the image. Adding 16, the size of one record, reaches the first
    // field of symbol 1, its st_name.
    size_t symbols = image.get<uint32_t>(image.symtabHeader + 16);
    image.put<uint32_t>(symbols + 16, 0x7FFFFFFFu);     // symbol 1's name offset
    image.put<uint32_t>(image.shoff + 2 * 40, 0xFFFFu); // section 2's name offset
    size_t strings = image.get<uint32_t>(image.strtabHeader + 16);
    size_t stringsSize = image.get<uint32_t>(image.strtabHeader + 20);
    // This byte was the NUL after table. Without it that name has no end inside its section and
    // has to read as empty instead of running on into the following bytes.
    image.bytes[strings + stringsSize - 1] = 'x'; // last name unterminated
    write(image.bytes);
    qxResult opened, loaded;
    openAndLoad(opened, loaded);
    ASSERT_EQ(loaded, Qon::kSuccess);
    EXPECT_STREQ(elf->getSymbolName(elf->getSymbol(1)->st_name), "");
    EXPECT_STREQ(elf->getSymbolName(elf->getSymbol(3)->st_name), "");
    EXPECT_STREQ(elf->getSectionName(elf->getSectionHeader(2)->sh_name), "");
    ::testing::internal::CaptureStdout();
    // The dumps meet the same bad offsets while printing. Their text is thrown away, as getting to
    // the end is the check.
    elf->dumpSymbols();
    elf->dumpSectionHeaders();
    ::testing::internal::GetCapturedStdout();
}

TEST_F(ElfFileTest, FixturesUnderInvalidAreRefused)
{
    const char* names[] = {"elf32_truncated_header.elf", "elf32_sections_past_end.elf"};
    for (const char* name : names)
    {
        std::string fixture = std::string(KV_TEST_DATA) + "/invalid/" + name;
        ::testing::internal::CaptureStdout();
        // open alone has to refuse these files; no symbols are loaded to bring the fault out.
        EXPECT_EQ(elf->open(fixture.c_str()), Qon::kFailure) << name;
        EXPECT_NE(::testing::internal::GetCapturedStdout().find(fixture), std::string::npos);
    }
}

// A 64-bit image shaped as makeImage's: the same tables, wider records.
std::vector<unsigned char> makeImage64()
{
    // The wider records move everything: the header takes 64 bytes, the symbols start at 120, the
    // section headers at 216, and the file ends at 472.
    std::string shstr = std::string("\0.shstrtab\0.symtab\0.strtab\0", 27);
    std::string str = std::string("\0f__Q23Foo3Bar\0main\0table\0", 26);
    Elf64_Sym symbols[4] = {};
    // Elf64_Sym has another field order than Elf32_Sym: info, other and section index come before
    // value and size.
    symbols[1] = {1, 0x12, 0, 1, 0x1000, 0x10};
    symbols[2] = {15, 0x12, 0, 1, 0x2000, 0x40};
    symbols[3] = {20, 0x12, 0, 1, 0x123456789ull, 0x8}; // beyond 32 bits: never an address here
    std::vector<unsigned char> b(sizeof(Elf64_Ehdr));
    size_t shstrOffset = b.size();
    b.insert(b.end(), shstr.begin(), shstr.end());
    size_t strOffset = b.size();
    b.insert(b.end(), str.begin(), str.end());
    while (b.size() % 8)
        b.push_back(0);
    size_t symOffset = b.size();
    b.insert(b.end(), reinterpret_cast<unsigned char*>(symbols),
             reinterpret_cast<unsigned char*>(symbols + 4));
    size_t shoff = b.size();
    Elf64_Shdr sections[4] = {};
    sections[1] = {1, 3, 0, 0, shstrOffset, shstr.size(), 0, 0, 1, 0};
    // The size is 96 + 5 = 101 bytes, and 101 / 24 still gives 4 whole symbols.
    sections[2] = {11, 2, 0, 0, symOffset, sizeof symbols + 5, 3, 1, 8, 24}; // a partial record is ignored
    sections[3] = {19, 3, 2, 0, strOffset, str.size(), 0, 0, 1, 0};
    b.insert(b.end(), reinterpret_cast<unsigned char*>(sections),
             reinterpret_cast<unsigned char*>(sections + 4));
    Elf64_Ehdr header = {};
    const unsigned char ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::memcpy(header.e_ident, ident, sizeof ident);
    header.e_type = 3;
    header.e_machine = 62;
    header.e_version = 1;
    header.e_entry = 0x2000;
    header.e_shoff = shoff;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 4;
    header.e_shstrndx = 1;
    std::memcpy(b.data(), &header, sizeof header);
    return b;
}

TEST_F(ElfFileTest, SixtyFourBitFilesReadIntoTheSameRecords)
{
    std::vector<unsigned char> image = makeImage64();
    write(image);
    qxResult opened, loaded;
    EXPECT_EQ(openAndLoad(opened, loaded), "");
    ASSERT_EQ(loaded, Qon::kSuccess);
    EXPECT_TRUE(elf->is64Bit());
    EXPECT_EQ(elf->getHeader().e_shnum, 4);
    EXPECT_EQ(elf->getSectionHeaderCount(), 4);
    EXPECT_STREQ(elf->getSectionName(elf->getSectionHeader(2)->sh_name), ".symtab");
    ASSERT_EQ(elf->getSymbolCount(), 4);
    EXPECT_STREQ(elf->getSymbolName(elf->getSymbol(2)->st_name), "main");
    EXPECT_EQ(elf->getSymbol(2)->st_value, 0x2000u);
    EXPECT_EQ(elf->getSymbol(2)->st_size, 0x40u);
    // 0x123456789 does not fit the 32-bit field and becomes its largest value. Dropping the high
    // bits would give 0x23456789, which looks like an ordinary address.
    EXPECT_EQ(elf->getSymbol(3)->st_value, 0xFFFFFFFFu);

    qxSmartPointer<qxSymbolTable> table;
    table.adopt(qxSymbolTable::_instantiateFromPool(nullptr));
    EXPECT_EQ(elf->loadSymbolTable(table, true), Qon::kSuccess);
    EXPECT_EQ(table->getLowAddress(), 0x1000u);
    // Symbol 3 is a global function too, but its oversized address must not raise this bound.
    EXPECT_EQ(table->getHighAddress(), 0x2400u);
    EXPECT_EQ(table->getLoadBias(), 0u); // a file this process did not load
    char name[64];
    unsigned int start;
    int size, line;
    ASSERT_EQ(table->find(0x1008, name, 64, &start, &size, nullptr, 0, &line), Qon::kSuccess);
    EXPECT_STREQ(name, "Foo::Bar::f");

    // width is the number of bytes of value copied to the header offset, lowest first, which
    // relies on a little-endian host. Offset 40 is e_shoff and 58 is e_shentsize, where 40 is too
    // small for a 64-byte record. Width 0 marks the row whose field has to be located through the
    // section headers.
    struct
    {
        const char* what;
        size_t at;
        uint64_t value;
        int width;
    } lies[] = {{"section headers past end", 40, 0x7FFFFFF0ull, 8},
                {"section headers beyond 32 bits", 40, 0x100000000ull, 8},
                {"tiny entry size", 58, 40, 2},
                {"symbols beyond 32 bits", 0, 0, 0}};
    for (const auto& lie : lies)
    {
        std::vector<unsigned char> bad = image;
        if (lie.width)
            std::memcpy(bad.data() + lie.at, &lie.value, (size_t)lie.width);
        else
        {
            uint64_t shoff;
            std::memcpy(&shoff, bad.data() + 40, 8);
            // Narrowed to 32 bits this would be 0x40, an offset inside the file, so the range
            // check has to see the full value.
            uint64_t huge = 0x100000040ull;
            std::memcpy(bad.data() + shoff + 2 * sizeof(Elf64_Shdr) + 24, &huge, 8); // symbol section offset
        }
        write(bad);
        std::string out = openAndLoad(opened, loaded);
        EXPECT_EQ(loaded, Qon::kFailure) << lie.what;
        EXPECT_NE(out.find(path), std::string::npos) << lie.what;
        EXPECT_EQ(elf->_file, nullptr) << lie.what;
    }
    // The cuts go up to 462 of 472 bytes, so the last section header is incomplete in every round.
    for (size_t length = 0; length < image.size(); length += 11)
    {
        write(std::vector<unsigned char>(image.begin(), image.begin() + (long)length));
        openAndLoad(opened, loaded);
        EXPECT_EQ(loaded, Qon::kFailure) << length;
        elf->close();
    }
}

// Records an event with its call stack from this very function (its frame stays: no tail call).
__attribute__((noinline)) int recordWithStackInThisTest(qxEventTracker* tracker)
{
    // Depth 0 stores the call stack, where -1 stores none. This function must keep external
    // linkage, because the test loads only global functions and could not name a static one.
    int offset = tracker->recordEvent(qxEventData(qxEventTracker::kMemoryAllocation,
                                                  reinterpret_cast<const void*>(0x100), 8, 16, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, 0),
                                      0);
    asm volatile("" ::: "memory");
    return offset;
}

// The program's own symbols are not among the dynamic linker's: only the symbol table read from
// the program file names them.
TEST_F(ElfFileTest, RecordedCallStacksResolveThroughTheProgramsOwnSymbols)
{
    ::testing::internal::CaptureStdout();
    // On Linux this path leads to the running program, so the addresses recorded below belong to
    // the very file being read.
    ASSERT_EQ(elf->open("/proc/self/exe"), Qon::kSuccess);
    EXPECT_TRUE(elf->is64Bit());
    qxSmartPointer<qxSymbolTable> table;
    table.adopt(qxSymbolTable::_instantiateFromPool(nullptr));
    ASSERT_EQ(elf->loadSymbolTable(table, true), Qon::kSuccess); // the global functions
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_GT(table->getCount(), 0);

    qxSmartPointer<qxEventTracker> tracker;
    tracker.adopt(qxEventTracker::_instantiateFromPool(nullptr));
    tracker->setCapacity(16);
    tracker->activate();
    int offset = recordWithStackInThisTest(tracker);
    qxEventData event;
    ASSERT_EQ(tracker->getEvent(offset, event), Qon::kSuccess);
    ASSERT_NE(event._callStack, nullptr);

    qxSymbolTable* before = DazCore->_symbolTable;
    qxCallStackTracer* tracer = qxCallStackTracer::_instantiateFromPool(nullptr);
    std::string names;
    // Walks the stack up to its zero entry and collects one name per line. The two runs differ
    // only in the symbol table the core holds.
    auto resolveAll = [&]
    {
        names.clear();
        for (const qxCodeAddress* a = event._callStack; *a; ++a)
        {
            char name[256], file[256];
            int at = 0, line = 0;
            tracer->ConvertAddressToComponents(*a, name, 256, at, file, 256, line);
            names += std::string(name) + "\n";
        }
    };
    resolveAll();
    // The control run: if the name were found already, the second run would prove nothing about
    // the new table.
    EXPECT_EQ(names.find("recordWithStackInThisTest"), std::string::npos) << names;
    DazCore->_symbolTable = table;
    resolveAll();
    // Put back before the checks that follow, so the core does not keep pointing at a table that
    // goes away with this test.
    DazCore->_symbolTable = before;
    // Held by a raw pointer, unlike the objects above, so it has to be released by hand.
    tracer->release();
    // Demangled whole, the namespaces the build puts the test in included.
    EXPECT_TRUE(std::regex_search(
        names,
        std::regex(R"((^|\n)Qon::Core::(\w+::)*recordWithStackInThisTest\(Qon::Core::qxEventTracker\*\)\n)")))
        << names;
    EXPECT_NE(
        names.find("ElfFileTest_RecordedCallStacksResolveThroughTheProgramsOwnSymbols_Test::TestBody()\n"),
        std::string::npos)
        << names;
}

} // namespace Qon::Core
