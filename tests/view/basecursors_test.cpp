/*
 * Asks for cursors by id and checks which source answers: the system's own cursor, a picture from
 * the resource path, or the arrow when there is neither. The fixture points the bundle at the test
 * resources before each test, and the last two tests then point it at the application's own.
 * Console output is captured because the messages, or their absence, are part of what is checked.
 */
#include "view/basecursors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/base/bundle.h"
#include "platform/views/cursor.h"

namespace
{

class CursorsTest : public ::testing::Test
{
protected:
    // The main bundle is shared, so the path is set afresh each time; a test that changes it does
    // not affect the next one of this fixture.
    void SetUp() override { platform::Bundle::main().setResourcePath(KV_TEST_DATA "/platform/Resources"); }
};

TEST_F(CursorsTest, SystemHandsAndTheDefault)
{
    CBaseCursors& cursors = AfxGetCursors();
    EXPECT_EQ(cursors.GetSystemCursor(670), platform::Cursor::pointingHandCursor());
    // Null means only that the system has no cursor for the id; the fallback to the arrow belongs
    // to GetCursor.
    EXPECT_EQ(cursors.GetSystemCursor(669), nullptr);
    EXPECT_EQ(cursors.GetCursor(668), platform::Cursor::closedHandCursor());
    testing::internal::CaptureStdout();
    EXPECT_EQ(cursors.GetCursor(0), platform::Cursor::arrowCursor());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the default is no missing cursor";
    EXPECT_TRUE(cursors.GetCursor(671)->isSetOnMouseEntered());
    testing::internal::CaptureStdout();
    // An unknown id still gets a usable cursor, but one line is logged, unlike id 0 above.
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
    // The second request must give the same pointer, not a second cursor made from the same
    // picture.
    EXPECT_EQ(cursors.GetCursor(632), pencil);
    // No image for the select cursor in the fixture: the default answers, nothing is cached.
    testing::internal::CaptureStdout();
    EXPECT_EQ(cursors.GetCursor(633), platform::Cursor::arrowCursor());
    // Ends the capture and drops its text; Google Test allows just one stdout capture at a time.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(cursors.FindBuiltinCursor(633), nullptr);
}

TEST_F(CursorsTest, UserCursorsFromFilesGetIdsAfter50000)
{
    CBaseCursors& cursors = AfxGetCursors();
    std::u16string path =
        platform::String::fromUTF8(KV_TEST_DATA "/platform/Resources/cursor_Pencil.png").units();
    UINT first = cursors.LoadUserCursor(path.c_str(), 2, 3);
    // The same file with another hot spot is a new cursor with its own id, so loads are not merged
    // by path.
    UINT second = cursors.LoadUserCursor(path.c_str(), 4, 5);
    EXPECT_GT(first, 50000u);
    EXPECT_EQ(second, first + 1);
    HCURSOR cursor = cursors.GetCursor(second);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->hotX(), 4);
    // A file that cannot be loaded gives id 0, which no user cursor gets.
    EXPECT_EQ(cursors.LoadUserCursor(u"/no/such/file.png", 0, 0), 0u);
}

TEST_F(CursorsTest, BaseOperationsReportAndAnswerNothing)
{
    CBaseCursors base;
    testing::internal::CaptureStderr();
    EXPECT_EQ(base.GetDefaultCursor(), nullptr);
    EXPECT_EQ(base.UnsupportedCursorOperation(), nullptr);
    EXPECT_EQ(base.LoadUserCursor(u"x", 0, 0), 0u);
    // One capture covers all three calls, so the text may come from any of them. The failed
    // assertion is only reported: the calls still return null or 0.
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("failed assertion `0'"), std::string::npos);
}

// Every built-in id, asked for by its number as a tool asks, gives its own cursor, made once: the
// system's own where the system has one (the hands), else its picture with the table's hot spot. No id
// answers two rows, none falls back to the arrow.
TEST_F(CursorsTest, EveryBuiltinIdGivesItsOwnCursorOnce)
{
    platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
    CMacCursors cursors;
    const std::vector<CursorEntry>& table = CBaseCursors::GetBuiltinCursors();
    ASSERT_FALSE(table.empty());
    std::set<UINT> ids;
    // The two sets catch different mistakes: ids finds a number used by two rows, made finds two
    // numbers that share one cursor.
    std::set<HCURSOR> made;
    int images = 0;
    for (const CursorEntry& row : table)
    {
        SCOPED_TRACE(row.m_name);
        EXPECT_TRUE(ids.insert(row.m_id).second) << "id " << row.m_id << " twice";
        testing::internal::CaptureStdout();
        HCURSOR cursor = cursors.GetCursor(row.m_id);
        HCURSOR again = cursors.GetCursor(row.m_id);
        // Silence shows that neither request ended in the missing cursor message.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(again, cursor);
        EXPECT_NE(cursor, platform::Cursor::arrowCursor());
        EXPECT_TRUE(made.insert(cursor).second);
        // The system's cursor wins over the table's picture, so the row's hot spot is not compared
        // for it.
        if (HCURSOR system = cursors.GetSystemCursor(row.m_id))
        {
            EXPECT_EQ(cursor, system);
            continue;
        }
        ++images;
        EXPECT_EQ(cursor->kind(), platform::Cursor::Kind::Image);
        EXPECT_EQ(cursor->hotX(), row.m_hotX);
        EXPECT_EQ(cursor->hotY(), row.m_hotY);
    }
    // Without this the test would also pass if the system answered for every row and no picture
    // were loaded.
    EXPECT_GT(images, 0);
}

// Every row of the table has its picture among the application's resources, its hot spot inside it.
TEST_F(CursorsTest, EveryTableImageExistsWithItsHotSpotInside)
{
    platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
    CMacCursors cursors;
    for (const CursorEntry& row : CBaseCursors::GetBuiltinCursors())
    {
        SCOPED_TRACE(row.m_name);
        // Goes straight to the picture, so rows that GetCursor answers with a system cursor are
        // checked too.
        HCURSOR cursor = cursors.CreateCursorFromImage(row.m_name.c_str(), row.m_hotX, row.m_hotY);
        ASSERT_NE(cursor, nullptr);
        ASSERT_NE(cursor->image(), nullptr);
        EXPECT_EQ(cursor->image()->format(), "PNG");
        EXPECT_EQ(cursor->hotX(), row.m_hotX);
        EXPECT_EQ(cursor->hotY(), row.m_hotY);
        EXPECT_GE(row.m_hotX, 0);
        EXPECT_GE(row.m_hotY, 0);
        // Strictly less, as pixels count from 0: a hot spot at y 31 needs a picture at least 32
        // high.
        EXPECT_LT(row.m_hotX, cursor->image()->width());
        EXPECT_LT(row.m_hotY, cursor->image()->height());
    }
}

} // namespace
