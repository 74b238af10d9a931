#include "app/modelview/glcardssystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr unsigned kTiger = 0x100403; // the one system a "YES" entry applies to

GLCardsSystem System(unsigned bcd, std::string vendor, std::string version)
{
    return GLCardsSystem{bcd, GLCardsUpper(vendor), std::move(version)};
}

int Count(std::string_view contents, const GLCardsSystem& system)
{
    return ScanGLCards(contents, system, nullptr);
}

} // namespace

TEST(GLCards, EntriesMatchByTheirThreeFields)
{
    const GLCardsSystem mesa = System(0, "Mesa", "4.5 (Compatibility Profile) Mesa 22.3.6");
    const GLCardsSystem tigerAti = System(kTiger, "ATI Technologies Inc.", "1.5 ATI-1.4.18");
    const GLCardsSystem laterAti = System(0x100409, "ATI Technologies Inc.", "1.5 ATI-1.4.18");
    struct Row
    {
        const char* line;
        const GLCardsSystem& system;
        bool matches;
    } rows[] = {
        // "YES": only on 10.4.3, with the vendor in the vendor string.
        {"YES|ATI|ANY", tigerAti, true},
        {"YES|ATI|ANY", laterAti, false},
        {"yes|ati|any", tigerAti, true}, // every field is compared upper-cased
        {"YES|NVIDIA|ANY", tigerAti, false},
        // Any other first field: every system whose version string holds the version text.
        {"NO|ATI|1.4.18", laterAti, true},
        {"NO|ATI|1.4.18", tigerAti, true},
        {"NO|ATI|1.4.19", laterAti, false},
        {"ALL|MESA|ANY", mesa, true},
        {"ALL|MESA|22.3", mesa, true},
        // The version text is upper-cased but the driver's version is not.
        {"ALL|MESA|Mesa 22", mesa, false},
        {"ALL|MESA|NOT ANYWHERE|x", mesa, true}, // "ANY" anywhere in the field; a fourth field is ignored
        // One or two fields never match; an empty field is no field.
        {"ALL|MESA", mesa, false},
        {"ALL", mesa, false},
        {"ALL||ANY", mesa, false},
        {"", mesa, false},
        // "//" anywhere makes the line a comment.
        {"// ALL|MESA|ANY", mesa, false},
        {"ALL|MESA|ANY // the software renderer", mesa, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GLCardLineMatches(row.line, row.system), row.matches) << row.line;
}

TEST(GLCards, TheScanReadsLinesAsTheLineBufferDoes)
{
    const GLCardsSystem mesa = System(0, "Mesa", "4.5 Mesa 22.3.6");
    // Each match is counted; the scan goes on after one.
    EXPECT_EQ(Count("ALL|MESA|ANY\nALL|MESA|22\r\nALL|INTEL|ANY\n", mesa), 2);
    // No final newline.
    EXPECT_EQ(Count("ALL|MESA|ANY", mesa), 1);
    EXPECT_EQ(Count("", mesa), 0);
    // A line longer than the buffer goes on as a further line: its tail is an entry of its own.
    const std::string padding(kGLCardsLineBuffer - 1, 'x');
    EXPECT_EQ(Count(padding + "ALL|MESA|ANY\n", mesa), 1);
    // Cut after "ALL|MESA|": neither piece has three fields.
    EXPECT_EQ(Count(std::string(kGLCardsLineBuffer - 10, 'x') + "ALL|MESA|ANY\n", mesa), 0);
    // A NUL byte ends its line's text; the next line is read as usual.
    EXPECT_EQ(Count(std::string("ALL|MESA\0|ANY\nALL|MESA|ANY\n", 27), mesa), 1);
    EXPECT_EQ(Count(std::string("\0\0\0\n", 4), mesa), 0);
}

TEST(GLCards, TheFileIsReadToItsEnd)
{
    const GLCardsSystem mesa = System(0, "Mesa", "4.5 Mesa 22.3.6");
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::string text = "// cards\nALL|MESA|ANY\nALL|MESA|22.3";
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    int calls = 0;
    EXPECT_EQ(ScanGLCards(file, mesa, [&] { ++calls; }), 2);
    EXPECT_EQ(calls, 2);
    std::fclose(file);
    EXPECT_EQ(ScanGLCards(static_cast<std::FILE*>(nullptr), mesa, nullptr), 0);
}

TEST(GLCards, BadListsAreReadSafely)
{
    const GLCardsSystem mesa = System(0, "Mesa/X.org", "4.5 (Compatibility Profile) Mesa 22.3.6");
    const GLCardsSystem tigerAti = System(kTiger, "ATI Technologies Inc.", "1.5 ATI-1.4.18");
    struct Row
    {
        const char* file;
        int mesaMatches;
        int atiMatches;
    } rows[] = {
        // 300 bytes before the entry: the third piece of the line is a whole entry.
        {"glcards_long_line.dat", 1, 0},
        {"glcards_nul_bytes.dat", 1, 0},
        {"glcards_no_newline.dat", 0, 1},
    };
    for (const Row& row : rows)
    {
        const std::string path = std::string(KV_TEST_DATA "/invalid/") + row.file;
        for (const auto& [system, expected] :
             {std::pair{&mesa, row.mesaMatches}, std::pair{&tigerAti, row.atiMatches}})
        {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            ASSERT_NE(file, nullptr) << path;
            EXPECT_EQ(ScanGLCards(file, *system, nullptr), expected) << row.file;
            std::fclose(file);
        }
    }
}
