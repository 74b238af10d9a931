/*
 * Checks how cursor numbers become platform cursors. System numbers map to the platform's own
 * cursors, built-in ones are made from image files and kept, and files loaded by the user get new
 * numbers. An unknown number logs a line and yields the arrow, so GetCursor() still has something
 * to show.
 */
#include "baseapp/basecursors.h"

#include <gtest/gtest.h>

#include "platform/bundle.h"
#include "platform/cursor.h"

namespace {

class CursorsTest : public ::testing::Test {
protected:
    // Built-in cursors find their images through this path, so it has to be set before the first
    // lookup.
    void SetUp() override { platform::Bundle::main().setResourcePath(KV_TEST_DATA "/platform/Resources"); }
};

TEST_F(CursorsTest, SystemHandsAndTheDefault)
{
    CBaseCursors& cursors = AfxGetCursors();
    EXPECT_EQ(cursors.GetSystemCursor(670), platform::Cursor::pointingHandCursor());
    // GetSystemCursor() answers null for a number it doesn't know; the fallback to the arrow comes
    // from GetCursor().
    EXPECT_EQ(cursors.GetSystemCursor(669), nullptr);
    EXPECT_EQ(cursors.GetCursor(668), platform::Cursor::closedHandCursor());
    EXPECT_EQ(cursors.GetCursor(0), platform::Cursor::arrowCursor());
    EXPECT_TRUE(cursors.GetCursor(671)->isSetOnMouseEntered());
    testing::internal::CaptureStdout();
    EXPECT_EQ(cursors.GetCursor(12345), platform::Cursor::arrowCursor());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot find cursor 12345\n");
}

TEST_F(CursorsTest, BuiltinCursorsAreMadeOnceFromTheirImages)
{
    CBaseCursors& cursors = AfxGetCursors();
    HCURSOR pencil = cursors.GetCursor(632);
    ASSERT_NE(pencil, nullptr);
    EXPECT_EQ(pencil->kind(), platform::Cursor::Kind::Image);
    EXPECT_EQ(pencil->hotX(), 1);
    EXPECT_EQ(pencil->hotY(), 31);
    EXPECT_TRUE(pencil->isSetOnMouseEntered());
    // The same pointer again, so the second call made no new cursor.
    EXPECT_EQ(cursors.GetCursor(632), pencil);
    // No image for the select cursor in the fixture: the default answers, nothing is cached.
    testing::internal::CaptureStdout();
    EXPECT_EQ(cursors.GetCursor(633), platform::Cursor::arrowCursor());
    // Ends the capture; the message itself is checked in the test above.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(cursors.FindBuiltinCursor(633), nullptr);
}

TEST_F(CursorsTest, UserCursorsFromFilesGetIdsAfter50000)
{
    CBaseCursors& cursors = AfxGetCursors();
    // A named string, so the pointer from c_str() stays valid for both loads.
    std::u16string path = platform::String::fromUTF8(KV_TEST_DATA "/platform/Resources/cursor_Pencil.png").units();
    UINT first = cursors.LoadUserCursor(path.c_str(), 2, 3);
    UINT second = cursors.LoadUserCursor(path.c_str(), 4, 5);
    EXPECT_GT(first, 50000u);
    // Loading the same file again still gives a new number, with its own hot spot.
    EXPECT_EQ(second, first + 1);
    HCURSOR cursor = cursors.GetCursor(second);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->hotX(), 4);
    // 0 signals failure.
    EXPECT_EQ(cursors.LoadUserCursor(u"/no/such/file.png", 0, 0), 0u);
}

TEST_F(CursorsTest, BaseOperationsReportAndAnswerNothing)
{
    CBaseCursors base;
    testing::internal::CaptureStdout();
    EXPECT_EQ(base.GetDefaultCursor(), nullptr);
    EXPECT_EQ(base.UnsupportedCursorOperation(), nullptr);
    EXPECT_EQ(base.LoadUserCursor(u"x", 0, 0), 0u);
    std::string out = testing::internal::GetCapturedStdout();
    // The base class reports a failed assertion as text and carries on, returning null or 0.
    EXPECT_NE(out.find("failed assertion `0'"), std::string::npos);
}

} // namespace
