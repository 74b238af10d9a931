/*
 * Checks how a drag pasteboard deals with promised data and with lists of file names. In the first
 * test an owner records what it is asked for, so the record shows when the pasteboard turned to
 * it; this runs on the shared pasteboard, and the owner's scope ends halfway through on purpose.
 * The second test has a pasteboard of its own and takes paths to bytes and back.
 */
#include "platform/pasteboard/dragging.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using platform::DragPasteboard;

class Promiser : public platform::DragPasteboardOwner
{
public:
    void pasteboardProvideDataForType(DragPasteboard& pasteboard, const std::string& type) override
    {
        asked.push_back(type);
        // A request for another type is recorded but left without data, which stands for a promise
        // that is not kept.
        if (type == "good")
            pasteboard.setData(type, {1, 2, 3});
    }
    std::vector<std::string> asked;
};

TEST(DragPasteboardTest, AnOwnerWritesWhatItPromisedWhenItIsRead)
{
    DragPasteboard& pasteboard = DragPasteboard::shared();
    {
        Promiser owner;
        pasteboard.declareTypes({"good", "empty"}, &owner);
        EXPECT_TRUE(owner.asked.empty());
        EXPECT_EQ(pasteboard.dataForType("good"), (std::vector<unsigned char>{1, 2, 3}));
        // The bytes written during the first read answer this one, so the record below still holds
        // a single "good".
        EXPECT_EQ(pasteboard.dataForType("good"), (std::vector<unsigned char>{1, 2, 3}));
        EXPECT_EQ(owner.asked, std::vector<std::string>{"good"});
        // Not declared: the owner is not asked.
        EXPECT_FALSE(pasteboard.dataForType("other"));
        EXPECT_FALSE(pasteboard.dataForType("empty"));
        EXPECT_EQ(owner.asked, (std::vector<std::string>{"good", "empty"}));
    }
    // The owner went: its promise with it (read under ASan, this is where a dangling owner shows).
    EXPECT_EQ(pasteboard.owner(), nullptr);
    EXPECT_FALSE(pasteboard.dataForType("empty"));
    // These bytes were stored while the owner lived, so they outlast it.
    EXPECT_EQ(pasteboard.dataForType("good"), (std::vector<unsigned char>{1, 2, 3}));
    // A new declaration forgets the data and the owner.
    Promiser next;
    pasteboard.declareTypes({"good"}, &next);
    pasteboard.declareTypes({"good"});
    EXPECT_FALSE(pasteboard.dataForType("good"));
    EXPECT_TRUE(next.asked.empty());
}

TEST(DragPasteboardTest, FileNamesReadBackAndOtherBytesAreNone)
{
    DragPasteboard pasteboard;
    EXPECT_FALSE(pasteboard.filenames());
    // The empty path in the middle must survive, so an empty entry may not be read as the end of
    // the list.
    const std::vector<std::string> paths = {"/tmp/a b.png", "", "/tmp/ü.jpg"};
    pasteboard.setFilenames(paths);
    EXPECT_TRUE(pasteboard.hasType(platform::NSFilenamesPboardType));
    EXPECT_EQ(pasteboard.filenames(), paths);
    // An empty list is still a list: the answer holds a value with no paths, unlike the missing
    // value at the start.
    pasteboard.setFilenames({});
    EXPECT_EQ(pasteboard.filenames(), std::vector<std::string>{});
    // A last path without its end: no list.
    pasteboard.setData(platform::NSFilenamesPboardType, {'/', 'a', 0, '/', 'b'});
    EXPECT_FALSE(pasteboard.filenames());
}

} // namespace
