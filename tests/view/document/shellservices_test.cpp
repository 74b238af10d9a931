/*
 * Checks the shell's services from window placement to the model's questions. Window snapping is
 * tested first as pure arithmetic on rectangles and then on a real window of the headless backend.
 * The selection rectangle, status panes and debug menu share one process-wide ShellState, so tests
 * that use it reset it before and after. Tests that redirect the defaults store, the resource
 * folder or the backend keep the former one and put it back at the end.
 */
#include "view/document/shellservices.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "model/components/component.h"
#include "model/entity/attributenamed.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelhost.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "platform/application/backend.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/views/screen.h"
#include "platform/views/selectionwindow.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/viewhost_helpers.h"
#include "view/viewclasses.h"

// The visible frame is 1000 x 800 from (0, 40); the window 200 x 100.
TEST(SnappedWindowOrigin, EdgesWithinReach)
{
    // The frame spans x 0 to 1000 and y 40 to 840, with y upwards. The window therefore sits on
    // the right edge at x 800 and at the top at y 740.
    const platform::Rect visible{0, 40, 1000, 800};
    struct Case
    {
        const char* what;
        double x;
        double y;
        // Where the window should go, or nullopt when it is to stay where it is.
        std::optional<platform::Point> origin;
    };
    // Distances of 2 to 5 points snap, while 0.4 and 6 do not. At x 795 the right edge is at 995,
    // 5 short of 1000, so x becomes 800; at y 738 the top is at 838, so y becomes 740. A window 4
    // points beyond the left edge is pulled back, but one above the visible top is not, and the
    // bottom does not attract at all.
    const Case cases[] = {
        {"3 points from the left edge", 3, 300, platform::Point{0, 300}},
        {"0.4 points from the left edge", 0.4, 300, std::nullopt},
        {"on the left edge", 0, 300, std::nullopt},
        {"6 points from the left edge", 6, 300, std::nullopt},
        {"left of the left edge", -4, 300, platform::Point{0, 300}},
        {"5 points from the right edge", 795, 300, platform::Point{800, 300}},
        {"top 2 points below the visible top", 400, 738, platform::Point{400, 740}},
        {"top 0.4 points below the visible top", 400, 739.6, std::nullopt},
        {"top above the visible top", 400, 743, std::nullopt},
        {"near the bottom", 400, 43, std::nullopt},
        {"near the left edge and the top", 4, 736, platform::Point{0, 740}},
    };
    for (const Case& c : cases)
    {
        const std::optional<platform::Point> origin = SnappedWindowOrigin({c.x, c.y, 200, 100}, visible);
        // Stops the test on a mismatch, so that c.origin surely holds a value when it is read
        // below.
        ASSERT_EQ(origin.has_value(), c.origin.has_value()) << c.what;
        if (origin)
        {
            EXPECT_NEAR(origin->x, c.origin->x, 1e-4) << c.what;
            EXPECT_NEAR(origin->y, c.origin->y, 1e-4) << c.what;
        }
    }

    // A window as wide as the visible frame, near both edges: the right edge's position wins.
    const std::optional<platform::Point> wide = SnappedWindowOrigin({3, 300, 1001, 100}, visible);
    ASSERT_TRUE(wide.has_value());
    // The right edge is at 1004, 4 past the frame, and the left is 3 inside it. The left rule
    // alone would give 0; the right one gives 1000 - 1001 = -1.
    EXPECT_NEAR(wide->x, -1.0, 1e-4);
}

// On the headless desktop (visible frame 0, 0 to 1920, 1055): a floating window near the left edge
// and the top goes onto both and keeps the frame under its name; one on no screen stays.
TEST(SnapWindowToScreenEdges, MovesTheWindowAndSavesItsFrame)
{
    std::unique_ptr<platform::Backend> previous = platform::installBackend(platform::makeHeadlessBackend());
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv_snap_" + std::to_string(::getpid()));
    const std::filesystem::path savedDefaults = platform::UserDefaults::standard().file();
    // Saving a frame under an autosave name writes to the user defaults, so these go to a scratch
    // file. The inner block ends the window's life before the store and the backend are put back.
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    {
        platform::Window palette({4, 850, 200, 200},
                                 platform::kTitledWindowMask | platform::kUtilityWindowMask);
        palette.setFrameAutosaveName(platform::String::fromUTF8("Palette"));
        const platform::Rect visible = palette.screen()->visibleFrame();
        // The visible top is at 1055, so y starts at 852, 3 points short. Snapping raises it to
        // 855 and takes x from 4 to 0.
        palette.setFrame({4, visible.maxY() - 3 - 200, 200, 200}, false);
        SnapWindowToScreenEdges(palette);
        EXPECT_EQ(palette.frame(), (platform::Rect{visible.x, visible.maxY() - 200, 200, 200}));
        // The saved text holds the window's frame followed by that of the whole screen, which is
        // 1080 high and not the visible 1055.
        EXPECT_EQ(palette.stringWithSavedFrame(), platform::String::fromUTF8("0 855 200 200 0 0 1920 1080"));

        palette.setFrameOrigin({-5000, -5000});
        // Makes sure that the call below really meets a window without a screen, and so without a
        // visible frame to measure against.
        ASSERT_EQ(palette.screen(), nullptr);
        SnapWindowToScreenEdges(palette);
        EXPECT_EQ(palette.frame().origin(), (platform::Point{-5000, -5000}));
    }
    platform::UserDefaults::standard().setFile(savedDefaults);
    std::filesystem::remove_all(dir);
    platform::installBackend(std::move(previous));
}

// ---- rectangles, string tables and the model's content

TEST(ShellRectangles, UnionOfEmptyAndFullRectangles)
{
    // A rectangle without width or height counts as empty and adds nothing. {3, 3, 3, 9} has width
    // 0, so the union stays {1, 1, 2, 2} and does not grow to {1, 1, 3, 9}. Two empty ones give
    // all zeros and FALSE.
    const struct
    {
        RECT a, b, expected;
        BOOL result;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 8}, {0, 0, 20, 10}, TRUE},
        {{0, 0, 0, 10}, {1, 1, 2, 2}, {1, 1, 2, 2}, TRUE},
        {{1, 1, 2, 2}, {3, 3, 3, 9}, {1, 1, 2, 2}, TRUE},
        {{0, 0, 0, 10}, {5, 5, 5, 5}, {0, 0, 0, 0}, FALSE},
        {{-5, -5, -1, -1}, {2, 2, 4, 4}, {-5, -5, 4, 4}, TRUE},
    };
    for (const auto& c : cases)
    {
        // Filled with sevens, so that the row with two empty rectangles shows that zeros are
        // really written.
        RECT result = {7, 7, 7, 7};
        EXPECT_EQ(UnionRect(&result, &c.a, &c.b), c.result);
        EXPECT_EQ(result.left, c.expected.left);
        EXPECT_EQ(result.top, c.expected.top);
        EXPECT_EQ(result.right, c.expected.right);
        EXPECT_EQ(result.bottom, c.expected.bottom);
    }
    RECT rect;
    EXPECT_TRUE(SetRect(&rect, 1, 2, 3, 4));
    EXPECT_EQ(rect.bottom, 4);
    // A null rectangle makes the calls return FALSE and report the argument by name; the capture
    // lets the test look for that name.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SetRect(nullptr, 1, 2, 3, 4));
    EXPECT_FALSE(SetRectEmpty(nullptr));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("`rect'"), std::string::npos);
}

TEST(ShellAnswers, FixedAnswersAndLengths)
{
    EXPECT_TRUE(ShowToolTipsInView());
    EXPECT_FALSE(DefaultToolMessage(0x200, 0, 0));
    EXPECT_TRUE(GetEmptyString().IsEmpty());
    GetShellState().Reset();
    SetStatusPaneFromTextInput(2, CString(u"12"), false, nullptr);
    EXPECT_EQ(GetShellState().m_panes[2], CString(u"12"));
    EXPECT_EQ(GetShellState().m_paneUpdates, 1); // always with redisplay
    GetShellState().Reset();
}

// The tables are read once they are there; a missing one is asked for again at the next call.
TEST(ShellStringTables, ReadOnceWhenPresent)
{
    const std::filesystem::path saved = platform::Bundle::main().resourcePath();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv_tables_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::Bundle::main().setResourcePath(dir);
    // Called after the folder has changed, so that a table read earlier in the process does not
    // answer for the new one.
    ResetStringTables();
    EXPECT_EQ(GetComponentsStringTable(), nullptr);
    std::ofstream(dir / "Components.strings") << "# names\nChair = Stuhl\nTable = Tisch\n";
    const StringTable* pTable = GetComponentsStringTable();
    ASSERT_NE(pTable, nullptr);
    // The line starting with # is a comment and is not counted as an entry.
    EXPECT_EQ(pTable->size(), 2u);
    EXPECT_EQ(pTable->at(CString(u"Chair")), CString(u"Stuhl"));
    std::filesystem::remove(dir / "Components.strings");
    EXPECT_EQ(GetComponentsStringTable(), pTable); // kept for the rest of the process
    EXPECT_EQ(GetStylesStringTable(), nullptr);    // a table of its own

    // Drops the table read from the scratch folder, so that later callers read from the restored
    // one.
    ResetStringTables();
    platform::Bundle::main().setResourcePath(saved);
    std::filesystem::remove_all(dir);
}

TEST(ShellModelContent, OnlyMarkedSnapshotsAreNoContent)
{
    EXPECT_FALSE(ModelHasNonSnapshotContent(nullptr));
    // The model is counted by reference: it is given up with Release at the end, not with delete.
    auto* pModel = new CKorvantaModel;
    EXPECT_FALSE(ModelHasNonSnapshotContent(pModel));
    {
        CUndoSuspend suspend(true);
        auto* pSnapshot = new CConstructionPoint(tavrel::geometry::CPoint3d(0, 0, 0));
        pModel->GetRootComponent()->AddEntity(pSnapshot);
        auto* pSource = new CAttributeNamed(u"Source");
        // The mark is a true value under this key in the attribute named "Source". An entity that
        // carries it does not count as content.
        pSource->SetValue(CString(u"Orvinia Snapshot"), tavrel::utils::CTypedValue(true));
        pSnapshot->AddAttribute(pSource);
    }
    EXPECT_FALSE(ModelHasNonSnapshotContent(pModel));
    {
        CUndoSuspend suspend(true);
        // One point without the mark is enough to change the answer, even with the marked one
        // still in the model.
        pModel->GetRootComponent()->AddEntity(new CConstructionPoint(tavrel::geometry::CPoint3d(1, 0, 0)));
    }
    EXPECT_TRUE(ModelHasNonSnapshotContent(pModel));
    pModel->Release();
}

namespace
{

// The host takes a plain function, which cannot capture the test's locals, so the pair of views to
// match is passed through these globals.
kvtest::RecordingView* g_pResolvedView = nullptr;
platform::View* g_pPlatformView = nullptr;

platform::View* ResolveRecordingView(ISketchView* pView)
{
    // A view other than the registered one gets no platform view; the last part of the test
    // depends on this.
    return pView == g_pResolvedView ? g_pPlatformView : nullptr;
}

} // namespace

// The zoom window's rectangle: the state tests read, and the overlay over the view's platform view.
TEST(ShellSelectionRectangle, KeptInTheStateAndShownOverThePlatformView)
{
    GetShellState().Reset();
    kvtest::RecordingView view;
    platform::Window window({0, 0, 400, 300}, platform::kTitledWindowMask);
    platform::View glView;
    window.setContentView(&glView);
    g_pResolvedView = &view;
    g_pPlatformView = &glView;
    kvtest::PlatformViewHost host(&ResolveRecordingView);
    platform::SelectionWindowController& overlay = platform::SelectionWindowController::shared();
    // A reference to the live state, so the checks see each change without fetching it again.
    const ShellState& state = GetShellState();

    // Idle: an update and a begin without a view change nothing.
    UpdateSelectionRect(30, 40, true);
    BeginSelectionRect(nullptr, 5, 5);
    EXPECT_FALSE(state.m_bSelectionRectangle);
    EXPECT_EQ(state.m_selectionCorner.x, 0);
    EXPECT_FALSE(state.m_bSelectionDashed);
    EXPECT_EQ(overlay.view(), nullptr);

    const struct
    {
        int x, y;
        bool dashed;
        // View coordinates run down from the top of the 300 high content, screen coordinates run
        // up. Anchor (10, 20) and corner (60, 80) give y = 300 - 80 = 220 and a size of 50 by 60.
        // A corner left of the anchor moves x instead of making the width negative, and a corner
        // on the anchor gives an empty rectangle at (10, 280).
        platform::Rect frame; // on the screen, y up
    } updates[] = {
        {60, 80, false, {10, 220, 50, 60}},
        {0, 300, true, {0, 0, 10, 280}},
        {10, 20, false, {10, 280, 0, 0}},
    };
    BeginSelectionRect(&view, 10, 20);
    EXPECT_TRUE(state.m_bSelectionRectangle);
    EXPECT_EQ(overlay.view(), &glView);
    for (const auto& update : updates)
    {
        UpdateSelectionRect(update.x, update.y, update.dashed);
        // The anchor stays where the rectangle began; an update moves only the corner.
        EXPECT_EQ(state.m_selectionAnchor.x, 10);
        EXPECT_EQ(state.m_selectionAnchor.y, 20);
        EXPECT_EQ(state.m_selectionCorner.x, update.x);
        EXPECT_EQ(state.m_selectionCorner.y, update.y);
        EXPECT_EQ(state.m_bSelectionDashed, update.dashed);
        EXPECT_EQ(overlay.window()->frame(), update.frame) << update.x << ", " << update.y;
        EXPECT_EQ(overlay.window()->selectionView()->drawDashed(), update.dashed);
        ASSERT_NE(overlay.window(), nullptr);
        EXPECT_TRUE(overlay.window()->isVisible());
    }
    EndSelectionRect();
    EXPECT_FALSE(state.m_bSelectionRectangle);
    EXPECT_EQ(overlay.window(), nullptr);
    EXPECT_EQ(overlay.view(), nullptr);

    // A view the shell cannot place on the screen keeps only the state.
    kvtest::RecordingView other;
    // The resolver knows only the first view, so here the rectangle has no platform view to be
    // drawn over.
    BeginSelectionRect(&other, 1, 2);
    EXPECT_TRUE(state.m_bSelectionRectangle);
    EXPECT_EQ(overlay.view(), nullptr);
    UpdateSelectionRect(5, 6, false);
    EXPECT_EQ(state.m_selectionCorner.x, 5);
    EndSelectionRect();

    // glView is declared after the window and so is destroyed before it. Detaching it here keeps
    // the window from holding a view that is gone; the cast gives the null pointer its type.
    window.setContentView(static_cast<platform::View*>(nullptr));
    GetShellState().Reset();
}

// The model's drawing hears whether the debug menu shows from the shell's own state, through the host
// the view's registration installs.
TEST(ShellDebugMenu, TheModelAsksTheShell)
{
    // Installs the model host, and has to come before the model's side is asked.
    RegisterViewClasses();
    GetShellState().Reset();
    EXPECT_FALSE(GetModelHost().IsDebugMenuDisplayed());
    GetShellState().m_bDebugMenu = true;
    EXPECT_TRUE(IsDebugMenuDisplayed());
    // The host answers from the state at the time of the call, so setting the flag is enough and
    // no message to the model is needed.
    EXPECT_TRUE(GetModelHost().IsDebugMenuDisplayed());
    GetShellState().Reset();
    EXPECT_FALSE(GetModelHost().IsDebugMenuDisplayed());
}
