/*
 * Checks that declaring types on the shared pasteboard drops the earlier data and moves the change
 * count by one, that an image becomes readable once its bytes are set, and that clearing leaves no
 * types.
 */
#include "platform/pasteboard.h"

#include <gtest/gtest.h>

namespace {

TEST(PasteboardTest, DeclaringClearsAndCountsChanges)
{
    platform::Pasteboard& board = platform::Pasteboard::general();
    long before = board.changeCount();
    board.declareTypes({"a"});
    board.setData("a", {1, 2});
    EXPECT_EQ(board.changeCount(), before + 1);
    EXPECT_TRUE(board.hasType("a"));
    EXPECT_EQ(*board.dataForType("a"), (std::vector<unsigned char>{1, 2}));
    EXPECT_FALSE(board.canReadImage());
    board.declareTypes({platform::Pasteboard::kTypeTIFF});
    EXPECT_FALSE(board.dataForType("a").has_value());
    EXPECT_FALSE(board.canReadImage()); // declared, but no data yet
    board.setData(platform::Pasteboard::kTypeTIFF, {'I', 'I'});
    EXPECT_TRUE(board.canReadImage());
    board.clear();
    EXPECT_TRUE(board.types().empty());
}

} // namespace
