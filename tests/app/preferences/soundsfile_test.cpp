/*
 * Checks how a property list of tool keys and sound names becomes a map from command id to name.
 * Most input is built as text in memory and handed over as bytes; the last test goes through files
 * on disk. A file that is no usable dictionary gives no map at all, while a bad value inside a
 * good dictionary only silences its own tool. The key table further down is checked both through
 * the single key lookup and through a whole file.
 */
#include "app/preferences/soundsfile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

std::string PlistText(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

std::string DictText(const std::string& entries)
{
    return PlistText("<dict>" + entries + "</dict>");
}

} // namespace

// The file is the user's: anything that is no dictionary of strings leaves the tools silent.
TEST(ReadToolSounds, OddFilesGiveNoMapOrSilentTools)
{
    const auto read = [](const std::string& text)
    { return ReadToolSounds(reinterpret_cast<const unsigned char*>(text.data()), text.size()); };
    struct Case
    {
        const char* what;
        std::string text;
    };
    // The truncated text ends inside a tag: the two head lines take 61 characters and <dict> six,
    // so 70 leaves "<ke". In the last case the spaces alone reach the limit and the tags go past
    // it; blanks between tags are harmless in XML, so the size is what counts.
    const std::vector<Case> noMap = {
        {"empty", ""},
        {"no XML", "OrbitTool = Pop"},
        {"an array", PlistText("<array><string>OrbitTool</string><string>Pop</string></array>")},
        {"a string", PlistText("<string>Pop</string>")},
        {"a key without a value", DictText("<key>OrbitTool</key>")},
        {"truncated", DictText("<key>OrbitTool</key><string>Pop</string>").substr(0, 70)},
        {"too large", DictText(std::string(kMaxSoundsFileSize, ' '))},
    };
    for (const Case& c : noMap)
        EXPECT_FALSE(read(c.text).has_value()) << c.what;

    // The two names stand on either side of the limit: one character over is dropped, exactly the
    // limit is kept.
    const std::string longName(kMaxSoundNameLength + 1, 'a');
    const std::string justLong(kMaxSoundNameLength, 'b');
    const auto sounds = read(DictText("<key>OrbitTool</key><integer>3</integer>"
                                      "<key>LineTool</key><dict><key>a</key><string>b</string></dict>"
                                      "<key>ZoomTool</key><string>" +
                                      longName +
                                      "</string>"
                                      "<key>WalkTool</key><string>" +
                                      justLong +
                                      "</string>"
                                      "<key>TurnTool</key><string>First</string>"
                                      "<key>TurnTool</key><string>Last</string>"
                                      "<key>ArcTool</key><true/>"));
    // Must stop the test here, since the lines below look into the map.
    ASSERT_TRUE(sounds.has_value());
    // The file names six tools, yet the map holds all 24: those it leaves out have entries too.
    EXPECT_EQ(sounds->size(), 24u);
    // at() throws for an id that is not there, so these lines also prove that a tool with a bad
    // value keeps its entry.
    EXPECT_EQ(sounds->at(10508), "");
    EXPECT_EQ(sounds->at(21020), "");
    EXPECT_EQ(sounds->at(10509), "");
    EXPECT_EQ(sounds->at(21065), "");
    EXPECT_EQ(sounds->at(10520), justLong);
    // Of two entries with the same key the later one wins.
    EXPECT_EQ(sounds->at(10525), "Last");
}

// The tools of the file as designed, by command id (the camera tools first), and the keys that stand for
// them; "MeasuerTool" is the tape measure's key as the file has always spelt it.
const std::map<std::string, int> kDesignedKeys = {
    {"OrbitTool", 10508},          {"ZoomTool", 10509},       {"WalkTool", 10520},
    {"TurnTool", 10525},           {"ZoomWindowTool", 10526}, {"EraseTool", 21019},
    {"LineTool", 21020},           {"SelectionTool", 21022},  {"MeasuerTool", 21024},
    {"FreehandTool", 21031},       {"PushPullTool", 21041},   {"MoveTool", 21048},
    {"ProtractorTool", 21057},     {"ArcTool", 21065},        {"PaintTool", 21074},
    {"RectangleTool", 21094},      {"PolygonTool", 21095},    {"CircleTool", 21096},
    {"OffsetTool", 21100},         {"AxisTool", 21126},       {"RotateTool", 21129},
    {"PositionCameraTool", 21169}, {"ScaleTool", 21236},      {"SectionTool", 21337},
};

// A file that gives every tool a sound of its own, the keys in reverse alphabetical order, gives each
// tool its own and nothing more.
TEST(ReadToolSounds, EveryKeyOfTheFileStandsForItsTool)
{
    std::string entries;
    ToolSoundMap expected;
    for (const auto& [key, id] : kDesignedKeys)
    {
        EXPECT_EQ(ToolIdForSoundKey(key), id) << key;
        // The map runs through its keys in alphabetical order, and putting each entry in front
        // turns that round.
        entries = "<key>" + key + "</key><string>" + key + " sound</string>" + entries;
        expected[id] = key + " sound";
    }
    // Two keys with the same id would overwrite each other in expected and leave it smaller than
    // the table.
    ASSERT_EQ(expected.size(), kDesignedKeys.size()) << "two keys stand for one tool";
    const std::string text = DictText(entries);
    // Compares the whole map, so a missing, extra or swapped entry fails, and so does a result
    // without a map.
    EXPECT_EQ(ReadToolSounds(reinterpret_cast<const unsigned char*>(text.data()), text.size()), expected);
    // Keys match exactly: another case, a trailing blank or a mere part of a key finds no tool,
    // which is answered with 0.
    for (const char* near : {"MeasureTool", "orbittool", "OrbitTool ", "Orbit", "Tool", ""})
        EXPECT_EQ(ToolIdForSoundKey(near), 0) << near;
}

TEST(ReadToolSounds, AFileAsTheUserWritesIt)
{
    const auto sounds = ReadToolSoundsFile(KV_TEST_DATA "/app/sounds_orbit.plist");
    ASSERT_TRUE(sounds.has_value());
    EXPECT_EQ(sounds->at(10508), "Pop");
    EXPECT_EQ(sounds->at(21024), "");
    EXPECT_EQ(sounds->at(21020), "");
    // The entity in the file's text arrives decoded, as a plain &.
    EXPECT_EQ(sounds->at(10509), "Tink & Glass");
    // A list at the root and a path that leads to no file end the same way, without a map.
    EXPECT_FALSE(ReadToolSoundsFile(KV_TEST_DATA "/invalid/sounds_array.plist").has_value());
    EXPECT_FALSE(ReadToolSoundsFile(KV_TEST_DATA "/app/no_such_sounds.plist").has_value());
    EXPECT_FALSE(ReadToolSoundsFile("").has_value());
}
