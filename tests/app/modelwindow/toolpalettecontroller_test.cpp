/*
 * Checks the tool palette: its layout, its remembered visibility, its place beside zoomed windows,
 * and the tips and lights of its buttons. The palette is a shared controller, so the fixture
 * releases it before and after each test and finds buttons by searching the window's matrices for
 * a tag. Tests act on the palette through its window, the shortcut manager or the tool manager,
 * then read back frames, cells and the stored profile value.
 */
#include "app/modelwindow/toolpalettecontroller.h"

#include <gtest/gtest.h>

#include <string>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/preferences/macshortcutmanager.h"
#include "foundation/profile.h"
#include "platform/application/application.h"
#include "platform/base/runloop.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/screen.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"
#include "view/commands/shortcutmanager.h"
#include "view/toolmanager.h"

namespace
{

constexpr int kOrbit = 10508;
// The tag finds the button, while shortcuts are matched by action; for this button the action is
// selectDollyTool:.
constexpr int kPan = 10523;

class ToolPaletteTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        platform::Screen::setScreens({});
        // A palette left by an earlier test would bring its position and visibility along, so the
        // test starts with a new one.
        ToolPaletteController::releaseShared();
        m_pPalette = ToolPaletteController::sharedToolPaletteController();
        ASSERT_NE(m_pPalette, nullptr);
        ASSERT_NE(m_pPalette->window(), nullptr);
    }
    void TearDown() override
    {
        ToolPaletteController::releaseShared();
        // A test may have made a local shortcut manager the current one, and that must not stay
        // set for the next test.
        SetCurrentShortcutManager(nullptr);
        kvtest::LeaveApplication();
        kvtest::DocumentTest::TearDown();
    }
    // The palette's button of a tool and the group that holds it.
    platform::ButtonCell* Button(int tag, platform::Matrix** ppGroup = nullptr)
    {
        // Walks the content view's matrices and returns the first cell with the tag, or null. The
        // group is written on a hit and otherwise left as the caller set it, so callers start it
        // at null.
        for (platform::View* pView : m_pPalette->window()->contentView()->subviews())
            if (auto* pMatrix = dynamic_cast<platform::Matrix*>(pView))
                for (platform::ButtonCell* pCell : pMatrix->cells())
                    if (pCell->tag() == tag)
                    {
                        if (ppGroup != nullptr)
                            *ppGroup = pMatrix;
                        return pCell;
                    }
        return nullptr;
    }
    std::string ToolTip(int tag)
    {
        platform::Matrix* pGroup = nullptr;
        platform::ButtonCell* pCell = Button(tag, &pGroup);
        const platform::String* pTip = pGroup != nullptr ? pGroup->toolTipForCell(pCell) : nullptr;
        // A missing button and a button without a tip both read as "(none)".
        return pTip != nullptr ? pTip->utf8() : "(none)";
    }
    // Puts the shown palette with its left edge this far from the main screen's visible frame.
    void ShowPaletteAt(double fromLeftEdge)
    {
        m_pPalette->showWindow(nullptr);
        const platform::Rect visible = platform::Screen::screens().front().visibleFrame();
        // Moves near a screen edge snap to it. Without this, a palette meant to stand 5 points
        // away could end up at 0, and the rows on distance would test something else.
        m_pPalette->setIgnoreMoves(true);
        m_pPalette->window()->setFrameOrigin({visible.x + fromLeftEdge, visible.y + 300});
        m_pPalette->setIgnoreMoves(false);
    }

    // Not owned here. After a release or a reload the old pointer is stale, so tests that do
    // either fetch the new controller.
    ToolPaletteController* m_pPalette = nullptr;
};

TEST_F(ToolPaletteTest, GroupsAlignAtTheLeftEdgeAndTheWidthFitsThem)
{
    platform::View* pContent = m_pPalette->window()->contentView();
    double widest = 0.0;
    int groups = 0;
    for (platform::View* pView : pContent->subviews())
    {
        EXPECT_EQ(pView->frame().x, 2.0);
        widest = std::max(widest, pView->frame().width);
        // The cast gives true for a matrix, which adds 1; other subviews still count for the
        // widest width.
        groups += dynamic_cast<platform::Matrix*>(pView) != nullptr;
    }
    EXPECT_EQ(groups, 2);
    // The margin of 2 applies on both sides: a widest group of 60 makes a window of 64.
    EXPECT_EQ(m_pPalette->window()->frame().width, widest + 4.0);
    EXPECT_TRUE(m_pPalette->window()->isFloatingPanel());
    EXPECT_TRUE(m_pPalette->window()->becomesKeyOnlyIfNeeded());
    EXPECT_EQ(m_pPalette->window()->frameAutosaveName().utf8(), "ViewerToolPalette");
    ASSERT_NE(Button(kOrbit), nullptr);
    EXPECT_EQ(Button(kOrbit)->action(), "selectOrbitTool:");
}

TEST_F(ToolPaletteTest, ShownAndClosedAreRememberedAndRestored)
{
    EXPECT_FALSE(ToolPaletteController::isToolPanelShown());
    // With nothing stored yet, restoring must leave the palette closed.
    ToolPaletteController::restore();
    EXPECT_FALSE(ToolPaletteController::isToolPanelShown());
    m_pPalette->showWindow(nullptr);
    EXPECT_TRUE(ToolPaletteController::isToolPanelShown());
    // The default is the opposite of the expected value, here and in the check for 0 below, so a
    // missing entry fails instead of passing by its default.
    EXPECT_EQ(GetProfileInt(u"Toolbars", u"Korvanta.Visible", 0), 1);
    m_pPalette->window()->performClose(nullptr);
    EXPECT_FALSE(ToolPaletteController::isToolPanelShown());
    EXPECT_EQ(GetProfileInt(u"Toolbars", u"Korvanta.Visible", 1), 0);

    // The next launch: shown only when it was open at the end.
    WriteProfileInt(u"Toolbars", u"Korvanta.Visible", 1);
    // Dropping the controller while the profile says 1 imitates a new launch: the stored value
    // alone does not open the palette until restore is called.
    ToolPaletteController::releaseShared();
    EXPECT_FALSE(ToolPaletteController::isToolPanelShown());
    ToolPaletteController::restore();
    EXPECT_TRUE(ToolPaletteController::isToolPanelShown());
    m_pPalette = ToolPaletteController::existingController();
}

TEST_F(ToolPaletteTest, TheMenusShowAndToggleThePalette)
{
    EXPECT_FALSE(ToolPaletteController::isToolPanelShown());
    // Both calls are static and take no sender, as a menu command would reach them. The toggle
    // closes the palette because the call before it opened it, and stores that too.
    ToolPaletteController::showPalette(nullptr);
    EXPECT_TRUE(ToolPaletteController::isToolPanelShown());
    ToolPaletteController::togglePalette(nullptr);
    EXPECT_FALSE(ToolPaletteController::isToolPanelShown());
    EXPECT_EQ(GetProfileInt(u"Toolbars", u"Korvanta.Visible", 1), 0);
}

TEST_F(ToolPaletteTest, ZoomedWindowFramesKeepClearOfAPaletteAtTheLeftEdge)
{
    const platform::Rect visible = platform::Screen::screens().front().visibleFrame();
    platform::Window model({visible.x + 100, visible.y + 100, 400, 300}, platform::kTitledWindowMask);
    // Starts 100 points beyond the right end of the visible frame, so no part of this window lies
    // over the main screen's visible area.
    platform::Window other({visible.maxX() + 100, visible.y + 100, 400, 300}, platform::kTitledWindowMask);
    const platform::Rect zoomed{visible.x, visible.y, visible.width, visible.height};
    struct Row
    {
        const char* what;
        bool bShown;
        double fromEdge;
        const platform::Window* pWindow;
        platform::Rect frame;
        bool bAdjusted;
    };
    const double paletteWidth = m_pPalette->window()->frame().width;
    // Every row puts the palette in its own state, so the order does not matter. A frame is
    // adjusted when the palette is shown near the left edge, the window is on its screen, and the
    // frame would run under the palette.
    const Row rows[] = {
        {"hidden palette", false, 0.0, &model, zoomed, false},
        {"12 pt from the edge", true, 12.0, &model, zoomed, false},
        {"5 pt from the edge", true, 5.0, &model, zoomed, true},
        {"at the edge", true, 0.0, &model, zoomed, true},
        {"other screen", true, 0.0, &other, zoomed, false},
        {"frame right of the palette", true, 0.0, &model, {visible.x + 500, visible.y, 300, 200}, false},
        {"no window", true, 0.0, nullptr, zoomed, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.bShown)
            ShowPaletteAt(row.fromEdge);
        else
            m_pPalette->window()->orderOut(nullptr);
        platform::Rect frame = row.frame;
        EXPECT_EQ(ToolPaletteController::adjustFrame(&frame, row.pWindow), row.bAdjusted);
        if (!row.bAdjusted)
        {
            // A false result also promises that the caller's frame was not touched.
            EXPECT_EQ(frame, row.frame);
            continue;
        }
        // Moved to the palette's right edge and narrowed so as to end at the visible right edge.
        const double paletteRight = visible.x + row.fromEdge + paletteWidth;
        // With a palette 64 wide standing 5 points in, the frame starts 69 points further right
        // and loses 69 in width, so its right end stays where it was.
        EXPECT_EQ(frame.x, paletteRight);
        EXPECT_EQ(frame.maxX(), visible.maxX());
        EXPECT_EQ(frame.y, row.frame.y);
        EXPECT_EQ(frame.height, row.frame.height);
    }
}

TEST_F(ToolPaletteTest, MovesSnapToTheScreenEdgesUnlessIgnored)
{
    const platform::Rect visible = platform::Screen::screens().front().visibleFrame();
    m_pPalette->showWindow(nullptr);
    // Four points from the edge is near enough to be pulled to it.
    m_pPalette->window()->setFrameOrigin({visible.x + 4.0, visible.y + 300});
    EXPECT_EQ(m_pPalette->window()->frame().x, visible.x);
    m_pPalette->setIgnoreMoves(true);
    // The same move as before, now ignored by the snapping, keeps its 4 points.
    m_pPalette->window()->setFrameOrigin({visible.x + 4.0, visible.y + 300});
    EXPECT_EQ(m_pPalette->window()->frame().x, visible.x + 4.0);
}

TEST_F(ToolPaletteTest, BracketedShortcutReplacedAndRemoved)
{
    CMacShortcutManager shortcuts;
    SetCurrentShortcutManager(&shortcuts);
    // Null means no filter, so the tips of all buttons are brought up to date.
    m_pPalette->onShortcutChanged(nullptr);
    EXPECT_EQ(ToolTip(kOrbit), "Orbit");
    // Adding a shortcut announces it: the orbit button's tip follows, the others stay.
    shortcuts.AddShortcut(false, false, false, u'o', CString(u"selectOrbitTool:"));
    EXPECT_EQ(ToolTip(kOrbit), "Orbit [O]");
    EXPECT_EQ(ToolTip(kPan), "Pan");

    // A tip that ends in an old bracketed shortcut gets the new one in its place.
    platform::Matrix* pGroup = nullptr;
    platform::ButtonCell* pPan = Button(kPan, &pGroup);
    // The tip is set by hand to hold a shortcut the manager does not know, so the text in brackets
    // has to be replaced and not just appended.
    pGroup->setToolTip(platform::String(u"Pan [X]"), pPan);
    shortcuts.AddShortcut(false, false, false, u'h', CString(u"selectDollyTool:"));
    EXPECT_EQ(ToolTip(kPan), "Pan [H]");
    // No shortcut any more: the brackets and the blank before them go.
    shortcuts.RemoveShortcut(ShortcutEntry(false, false, false, u'h', CString(u"selectDollyTool:")));
    EXPECT_EQ(ToolTip(kPan), "Pan");
    // A filter touches only the buttons of its action; a cell without a tip stays without one.
    pGroup->setToolTip(platform::String(u"Pan [X]"), pPan);
    const std::string orbit = "selectOrbitTool:";
    // The pan button has no shortcut at this point, so an unfiltered pass would strip its
    // brackets; that they stay shows the filter at work.
    m_pPalette->onShortcutChanged(&orbit);
    EXPECT_EQ(ToolTip(kPan), "Pan [X]");
    pGroup->removeToolTipForCell(pPan);
    m_pPalette->onShortcutChanged(nullptr);
    EXPECT_EQ(ToolTip(kPan), "(none)");
}

TEST_F(ToolPaletteTest, TheActiveToolLightsItsButton)
{
    // No document: every light goes out and no tool is made.
    Button(kPan)->setHighlighted(true);
    m_pPalette->onToolChange(nullptr);
    EXPECT_FALSE(Button(kPan)->isHighlighted());
    EXPECT_FALSE(Button(kOrbit)->isHighlighted());

    CToolManager tools;
    CToolManager* pTools = &tools;
    // A tool manager without a tool becomes current: it gets the orbit tool, whose button lights up
    // in the same pass.
    CToolManager::SetCurrent(pTools);
    EXPECT_EQ(pTools->GetActiveToolId(), static_cast<UINT>(kOrbit));
    EXPECT_TRUE(Button(kOrbit)->isHighlighted());
    platform::Matrix* pGroup = nullptr;
    Button(kOrbit, &pGroup);
    // Lighting a button also makes it the selected cell of its matrix.
    EXPECT_EQ(pGroup->selectedCell(), Button(kOrbit));
    EXPECT_FALSE(Button(kPan)->isHighlighted());
    // The tool manager is a local variable, so it must stop being the current one before it goes
    // out of scope.
    CToolManager::SetCurrent(nullptr);
}

TEST_F(ToolPaletteTest, ReloadKeepsTheTopLeftCornerAndTheVisibility)
{
    ShowPaletteAt(40.0);
    const platform::Rect before = m_pPalette->window()->frame();
    // This replaces the controller, so the old pointer must not be used afterwards. The frame was
    // copied beforehand for the comparison.
    ToolPaletteController::reload();
    ToolPaletteController* pNew = ToolPaletteController::existingController();
    ASSERT_NE(pNew, nullptr);
    m_pPalette = pNew;
    EXPECT_TRUE(ToolPaletteController::isToolPanelShown());
    EXPECT_EQ(pNew->window()->frame().x, before.x);
    // With y pointing up, the top left corner is x and maxY. The lower edge may move if the new
    // window has another height: a top at 500 stays at 500 whether the height is 200 or 180.
    EXPECT_EQ(pNew->window()->frame().maxY(), before.maxY());
    EXPECT_EQ(GetProfileInt(u"Toolbars", u"Korvanta.Visible", 0), 1);
}

} // namespace
