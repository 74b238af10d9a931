#include "view/basecursors.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/bundle.h"
#include "platform/views/cursor.h"

namespace
{

class CursorsTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::Bundle::main().setResourcePath(KV_TEST_DATA "/platform/Resources"); }
};

TEST_F(CursorsTest, SystemHandsAndTheDefault)
{
    CBaseCursors& cursors = AfxGetCursors();
    EXPECT_EQ(cursors.GetSystemCursor(670), platform::Cursor::pointingHandCursor());
    EXPECT_EQ(cursors.GetSystemCursor(669), nullptr);
    EXPECT_EQ(cursors.GetCursor(668), platform::Cursor::closedHandCursor());
    testing::internal::CaptureStdout();
    EXPECT_EQ(cursors.GetCursor(0), platform::Cursor::arrowCursor());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the default is no missing cursor";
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
    EXPECT_EQ(cursors.GetCursor(632), pencil);
    // No image for the select cursor in the fixture: the default answers, nothing is cached.
    testing::internal::CaptureStdout();
    EXPECT_EQ(cursors.GetCursor(633), platform::Cursor::arrowCursor());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(cursors.FindBuiltinCursor(633), nullptr);
}

TEST_F(CursorsTest, UserCursorsFromFilesGetIdsAfter50000)
{
    CBaseCursors& cursors = AfxGetCursors();
    std::u16string path =
        platform::String::fromUTF8(KV_TEST_DATA "/platform/Resources/cursor_Pencil.png").units();
    UINT first = cursors.LoadUserCursor(path.c_str(), 2, 3);
    UINT second = cursors.LoadUserCursor(path.c_str(), 4, 5);
    EXPECT_GT(first, 50000u);
    EXPECT_EQ(second, first + 1);
    HCURSOR cursor = cursors.GetCursor(second);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->hotX(), 4);
    EXPECT_EQ(cursors.LoadUserCursor(u"/no/such/file.png", 0, 0), 0u);
}

TEST_F(CursorsTest, BaseOperationsReportAndAnswerNothing)
{
    CBaseCursors base;
    testing::internal::CaptureStderr();
    EXPECT_EQ(base.GetDefaultCursor(), nullptr);
    EXPECT_EQ(base.UnsupportedCursorOperation(), nullptr);
    EXPECT_EQ(base.LoadUserCursor(u"x", 0, 0), 0u);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("failed assertion `0'"), std::string::npos);
}

// The application's cursors as designed, in the table's order: id, image name, hot spot (x, y).
constexpr char kDesignedCursors[] = R"(
632 cursor_Pencil 1 31; 633 cursor_Select 5 9; 634 cursor_SelectAdd 5 9;
636 cursor_SelectSubtract 5 9; 635 cursor_SelectInvert 5 9; 419 cursor_Camera 10 10;
637 cursor_Rectangle 1 31; 638 cursor_Measure 5 23; 731 cursor_Measure_makeConstr 5 23;
639 cursor_PushPull 15 3; 755 cursor_PushPullCopy 15 3; 707 cursor_no_PushPull 15 3;
640 cursor_FollowMe 5 5; 678 cursor_no_FollowMe 5 5; 1003 cursor_Dolly 16 16; 418 cursor_Turn 16 16;
420 cursor_Walk 16 16; 421 cursor_Zoom 11 11; 422 cursor_ZoomWindow 11 11; 641 cursor_Move 16 16;
642 cursor_MoveCopy 16 16; 672 cursor_Move_fold 16 16; 673 cursor_no_Move 16 16;
643 cursor_Rotate 11 19; 644 cursor_RotateCopy 11 19; 713 cursor_no_Rotate 11 19;
646 cursor_Offset 8 6; 679 cursor_no_Offset 8 6; 645 cursor_Eraser 9 22; 629 cursor_Arc1 1 31;
630 cursor_Arc2 1 31; 631 cursor_Arc3 1 31; 647 cursor_Paint 6 26; 681 cursor_Paint5 6 26;
680 cursor_no_Paint 6 26; 648 cursor_Paint2 6 26; 649 cursor_Paint3 6 26; 650 cursor_Paint4 6 26;
651 cursor_Eyedropper 1 31; 652 cursor_Eyedropper1 1 31; 653 cursor_PositionCamera 16 25;
654 cursor_Protractor 7 8; 655 cursor_Freehand 1 31; 656 cursor_Text 2 28; 657 cursor_Pointer 6 1;
658 cursor_Scale 9 9; 659 cursor_NS 16 15; 660 cursor_EW 16 16; 661 cursor_NESW 16 16;
662 cursor_NWSE 16 15; 667 cursor_ENE 16 16; 666 cursor_NNE 17 15; 664 cursor_WNW 16 15;
665 cursor_NNW 16 16; 736 cursor_ScaleNo 5 9; 730 cursor_no_Scale 5 9; 663 cursor_Nodrop 15 15;
668 cursor_ClosedHand 11 10; 671 cursor_OpenHand 11 10; 670 cursor_PointHand 7 9;
669 cursor_North 15 16; 466 cursor_WalkNo 16 16; 900 cursor_Camera_SOI 10 10;
901 cursor_Dolly_SOI 16 16; 902 cursor_PositionCamera_SOI 16 25; 903 cursor_Turn_SOI 16 16;
904 cursor_Walk_SOI 16 16; 905 cursor_ZoomFOV_SOI 11 11; 907 cursor_Zoom_SOI 11 11;
906 cursor_ZoomWindow_SOI 11 11; 918 Cursor_No_Select_SOI2 17 17; 845 cursor_Match 9 23
)";
// The camera tools' cursors and the walk's blocked cursor are vector images.
const std::set<UINT> kVectorCursors = {419, 1003, 418, 420, 421, 422, 466};

std::vector<CursorEntry> DesignedCursors()
{
    std::vector<CursorEntry> rows;
    std::istringstream in(kDesignedCursors);
    CursorEntry row{};
    while (in >> row.m_id >> row.m_name >> row.m_hotX >> row.m_hotY)
    {
        row.m_type = kVectorCursors.count(row.m_id) != 0 ? "VPNG" : "PNG";
        rows.push_back(row);
        if ((in >> std::ws).peek() == ';')
            in.get();
    }
    return rows;
}

TEST_F(CursorsTest, TheBuiltinTableHoldsTheDesignedCursorsInOrder)
{
    const std::vector<CursorEntry> designed = DesignedCursors();
    ASSERT_EQ(designed.size(), 72u);
    const std::vector<CursorEntry>& table = CBaseCursors::GetBuiltinCursors();
    ASSERT_EQ(table.size(), designed.size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE(designed[i].m_name);
        EXPECT_EQ(table[i].m_id, designed[i].m_id);
        EXPECT_EQ(table[i].m_name, designed[i].m_name);
        EXPECT_EQ(table[i].m_hotX, designed[i].m_hotX);
        EXPECT_EQ(table[i].m_hotY, designed[i].m_hotY);
        EXPECT_EQ(table[i].m_type, designed[i].m_type);
    }
}

// Every row of the table has its picture among the application's resources, its hot spot inside it.
TEST_F(CursorsTest, EveryTableImageExistsWithItsHotSpotInside)
{
    platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
    CMacCursors cursors;
    for (const CursorEntry& row : CBaseCursors::GetBuiltinCursors())
    {
        SCOPED_TRACE(row.m_name);
        HCURSOR cursor = cursors.CreateCursorFromImage(row.m_name.c_str(), row.m_hotX, row.m_hotY);
        ASSERT_NE(cursor, nullptr);
        ASSERT_NE(cursor->image(), nullptr);
        EXPECT_EQ(cursor->image()->format(), "PNG");
        EXPECT_EQ(cursor->hotX(), row.m_hotX);
        EXPECT_EQ(cursor->hotY(), row.m_hotY);
        EXPECT_GE(row.m_hotX, 0);
        EXPECT_GE(row.m_hotY, 0);
        EXPECT_LT(row.m_hotX, cursor->image()->width());
        EXPECT_LT(row.m_hotY, cursor->image()->height());
    }
}

} // namespace
