/*
 * Passes private model data through the pasteboard and back, then replaces it with other contents
 * to see what pasting makes of them. CanPaste and GetPasteboardData can disagree, because an image
 * enables pasting without supplying data.
 */
#include "foundation/clipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/pasteboard/pasteboard.h"

namespace
{

TEST(ClipboardTest, PrivateDataRoundTripsAsAFreshCopy)
{
    const unsigned char bytes[] = {1, 2, 0, 255};
    SetPasteboardData(bytes, sizeof bytes);
    EXPECT_TRUE(CanPaste());
    void* data = nullptr;
    size_t length = 0;
    GetPasteboardData(&data, &length);
    ASSERT_EQ(length, sizeof bytes);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, static_cast<const void*>(bytes));
    EXPECT_EQ(std::memcmp(data, bytes, length), 0);
    // The caller owns the returned copy and releases it with free.
    std::free(data);
}

TEST(ClipboardTest, OtherContentsGiveNothing)
{
    const unsigned char bytes[] = {7};
    SetPasteboardData(bytes, 1);
    platform::Pasteboard& board = platform::Pasteboard::general();
    // Declaring new types drops the private data set just before.
    board.declareTypes({platform::Pasteboard::kTypeString});
    board.setData(platform::Pasteboard::kTypeString, {'h', 'i'});
    // Non-null, non-zero starting values prove that a fetch without data clears both outputs.
    void* data = reinterpret_cast<void*>(1);
    size_t length = 9;
    GetPasteboardData(&data, &length);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(CanPaste());

    // An image alone can be pasted as far as the menu is concerned, but holds no model data.
    board.declareTypes({platform::Pasteboard::kTypePNG});
    board.setData(platform::Pasteboard::kTypePNG, {0x89, 'P', 'N', 'G'});
    EXPECT_TRUE(CanPaste());
    GetPasteboardData(&data, &length);
    EXPECT_EQ(data, nullptr);

    SetPasteboardData(bytes, 0); // zero-length data is no data
    GetPasteboardData(&data, &length);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
}

} // namespace
