/*
 * Drives a CMacKorvantaView directly through its input handlers and checks what reaches the tools,
 * the value box, the cursor and the tooltip. Most tests share a fixture in which a window owns the
 * GL view, the GL view supplies the model view, and a borrowed tool manager holds a recording tool
 * at the bottom of its stack. Input goes into the view, which consumes it, edits the typed text or
 * passes it to the active tool, so the recorded calls show the path taken. Shell state, the run
 * loop and the current shortcut manager are global, so they are set before each test, and the view
 * is detached before the manager is emptied. The last two tests build a view with no GL view to
 * check tool manager ownership and behaviour without a platform.
 */
#include "app/modelview/mackorvantaview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/modelview/korvantaglview.h"
#include "app/preferences/macshortcutmanager.h"
#include "appkit/tooltip.h"
#include "model/root/korvantamodel.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "platform/views/cursor.h"
#include "platform/views/window.h"
#include "tests/support/boxscene.h"
#include "tests/support/recordingtool_helpers.h"
#include "tools/camera/cameratools.h"
#include "tools/camera/camerawalktool.h"
#include "view/commands/shortcutmanager.h"
#include "view/document/shellservices.h"
#include "view/toolmanager.h"

using kvtest::ToolCall;

namespace
{

constexpr UINT kMiddle = kMiddleButtonHeldMask;
constexpr UINT kOrbitId = CMacKorvantaView::kMiddleButtonOrbitId;
// Backspace, which removes the character before the caret; forward delete is the separate code
// 0xF728 used further down.
constexpr UINT kDelete = 127;
constexpr UINT kLeftArrow = 0xF702;
constexpr UINT kReturn = 13;
constexpr UINT kEscape = 27;

// A model window's GL view showing the box scene's model, its model view fed by a tool manager whose
// bottom tool records what reaches it.
class MacKorvantaViewTest : public testing::Test
{
protected:
    // Shared state is reset first so nothing from an earlier test shows through. On a system
    // without OpenGL the test is skipped before view, tool and the manager link are set, so those
    // pointers stay null and TearDown has to cope with that. The manager is lent with false
    // because it is a fixture member that the view must not delete.
    void SetUp() override
    {
        GetShellState().Reset();
        platform::RunLoop::main().reset();
        SetCurrentShortcutManager(&shortcuts);
        window = std::make_unique<platform::Window>(platform::Rect{200, 200, 320, 240}, 0);
        auto content = std::make_unique<KorvantaGLView>(platform::Rect{0, 0, 320, 240});
        glView = content.get();
        window->setContentView(std::move(content));
        if (glView->openGLContext() == nullptr || glView->openGLContext()->drawable() == nullptr ||
            !scene.view.IsReady())
            GTEST_SKIP() << "no OpenGL context on this system";
        view = glView->GetView();
        view->AttachModel(scene.m_pModel);
        view->CopyViewDefinition(*scene.view.GetViewDefinition());
        tool = new kvtest::RecordingTool;
        manager.PushTool(tool, 1, false);
        view->SetToolManager(&manager, false);
    }
    // Also runs after a skipped SetUp, hence the null check. The view lets go of the manager
    // before its tools are cleared, and releases its GL objects while the window that owns the GL
    // view still exists. The global shortcut manager is unset last because it points at a member
    // of this fixture.
    void TearDown() override
    {
        if (view != nullptr)
        {
            view->SetToolManager(nullptr, false);
            view->ReleaseGLObjects();
        }
        manager.Clear();
        window.reset();
        SetCurrentShortcutManager(nullptr);
    }

    // Sends one key press per character with no modifier flags. Keep the text ASCII: where char is
    // signed, a higher byte would widen to a huge key code.
    void Type(const char* text)
    {
        for (const char* c = text; *c != 0; ++c)
            view->OnKeyDown(static_cast<UINT>(*c), 1, 0);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const ToolCall& call : tool->m_calls)
            names.push_back(call.name);
        return names;
    }
    // Returns a reference into the shared shell state, so each call sees the pane's present text.
    const CString& ValuePane() const { return GetShellState().m_panes[2]; }

    // Declared first, so it is built before the other members and destroyed after them.
    platform::VirtualClockScope clock;
    kvtest::BoxScene scene;
    CMacShortcutManager shortcuts;
    std::unique_ptr<platform::Window> window;
    // Borrowed: the window owns the GL view, and view comes from it, so both dangle once the
    // window is reset.
    KorvantaGLView* glView = nullptr;
    CMacKorvantaView* view = nullptr;
    CToolManager manager;
    kvtest::RecordingTool* tool = nullptr;
};

} // namespace

TEST_F(MacKorvantaViewTest, TheMiddleButtonOrbitsWithATemporaryToolOverToolsThatDoNotTakeIt)
{
    const CCamera before = view->GetViewDefinition()->GetCamera();
    // A visible non-default cursor, so that the null cursor checked at the end proves a reset and
    // not merely an untouched start.
    glView->setCursor(platform::Cursor::openHandCursor());
    view->OnMButtonDown(160, 120, kMiddle);
    ASSERT_TRUE(manager.IsActiveTool(kOrbitId));
    ASSERT_NE(dynamic_cast<CCameraOrbitTool*>(manager.GetActiveTool()), nullptr);
    EXPECT_EQ(manager.GetActiveTool()->GetCursorId(), CCameraOrbitTool(false).GetCursorId());
    view->OnMButtonDrag(260, 120, kMiddle);
    EXPECT_FALSE(view->GetViewDefinition()->GetCamera().GetEye() == before.GetEye());
    view->OnMButtonUp(260, 120, 0);
    // Popped: the tool below is active again, and as it sets no cursor the default one shows.
    EXPECT_EQ(manager.GetActiveTool(), tool);
    EXPECT_EQ(glView->cursor(), nullptr);
    // The recording tool declined the button, so neither the press nor the drag and release
    // handled by the temporary tool may appear in its record.
    EXPECT_TRUE(tool->m_calls.empty());
}

TEST_F(MacKorvantaViewTest, OverTheWalkToolTheTemporaryToolTurns)
{
    manager.PushTool(new CCameraWalkTool, 10510, false);
    view->OnMButtonDown(160, 120, kMiddle);
    ASSERT_TRUE(manager.IsActiveTool(kOrbitId));
    EXPECT_EQ(manager.GetActiveTool()->GetCursorId(), CCameraOrbitTool(true).GetCursorId());
    // Guards the check above: if both modes shared a cursor, comparing ids could not tell turning
    // from orbiting.
    EXPECT_NE(CCameraOrbitTool(true).GetCursorId(), CCameraOrbitTool(false).GetCursorId());
    view->OnMButtonUp(160, 120, 0);
    EXPECT_NE(dynamic_cast<CCameraWalkTool*>(manager.GetActiveTool()), nullptr);
}

TEST_F(MacKorvantaViewTest, AToolThatTakesTheMiddleButtonGetsItWithNoTemporaryTool)
{
    tool->m_bTakesMiddleButton = true;
    view->OnMButtonDown(10, 20, kMiddle);
    EXPECT_EQ(manager.GetActiveTool(), tool);
    view->OnMButtonDrag(11, 21, kMiddle);
    view->OnMButtonUp(12, 22, 0);
    EXPECT_EQ(manager.GetActiveTool(), tool);
    // The drag arrives as an ordinary Move with the button mask still set, while the release
    // carries no flags.
    EXPECT_EQ(tool->m_calls, (std::vector<ToolCall>{
                                 {"MDown", kMiddle, 10, 20}, {"Move", kMiddle, 11, 21}, {"MUp", 0, 12, 22}}));
}

TEST_F(MacKorvantaViewTest, TypedTextSurvivesSmallPointerMovesOnly)
{
    SetVCBEditable(true);
    // Handled while no text is typed, so (100, 100) becomes the point later distances are measured
    // from.
    view->OnMouseMove(100, 100, 0);
    Type("12");
    EXPECT_EQ(ValuePane(), CString(u"12"));
    EXPECT_FALSE(shortcuts.AreKeyShortcutsEnabled());
    tool->m_calls.clear();
    // The rows run in order and depend on each other. An ignored move must not shift the reference
    // point: (150, 50) is 80 pixels below or above (130, 130) on y, yet only 50 from (100, 100),
    // so it stays unhandled. (100, 151) is 51 away on y, which clears the text, and from then on
    // distance no longer matters.
    struct Row
    {
        int x, y;
        bool handled;
    } rows[] = {
        {130, 130, false}, // 30 pixels: nothing at all
        {150, 50, false},  // 50 on both axes is still near
        {100, 151, true},  // 51 from the last handled move: the text goes and the move is handled
        {110, 110, true},  // no text any more
    };
    for (const Row& row : rows)
    {
        tool->m_calls.clear();
        view->OnMouseMove(row.x, row.y, 0);
        EXPECT_EQ(tool->m_calls.size(), row.handled ? 1u : 0u) << row.x << "," << row.y;
        EXPECT_EQ(view->IsTypedTextEmpty(), row.handled) << row.x << "," << row.y;
    }
    // Without typing into the box, text does not hold moves back.
    SetVCBEditable(false);
    // The text is set directly, and the next move is only one pixel from (110, 110), so only the
    // box not being editable can let it through.
    view->SetEditText(u"3");
    tool->m_calls.clear();
    view->OnMouseMove(111, 111, 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"Move"});
}

TEST_F(MacKorvantaViewTest, APointerMoveIsHandledWithTheViewsModelActive)
{
    // Covers both no active model and the view's own model being active; either way the earlier
    // value must be back after the move.
    for (CKorvantaModel* active : {static_cast<CKorvantaModel*>(nullptr), scene.m_pModel})
    {
        CKorvantaModel::SetActiveModel(active);
        // Cleared so that a pointer left by the previous pass cannot satisfy the check.
        tool->m_activeModelAtMove = nullptr;
        view->OnMouseMove(40, 40, 0);
        EXPECT_EQ(tool->m_activeModelAtMove, scene.m_pModel);
        EXPECT_EQ(CKorvantaModel::GetActiveModel(), active);
    }
    CKorvantaModel::SetActiveModel(nullptr);
    // The tool's cursor stays when it sets one; otherwise the default comes back.
    glView->setCursor(platform::Cursor::openHandCursor());
    tool->m_bSetsCursor = true;
    view->OnMouseMove(41, 41, 0);
    EXPECT_EQ(glView->cursor(), platform::Cursor::openHandCursor());
    tool->m_bSetsCursor = false;
    view->OnMouseMove(42, 42, 0);
    EXPECT_EQ(glView->cursor(), nullptr);
}

TEST_F(MacKorvantaViewTest, ReturnAndEscapeEndTheTypedValue)
{
    SetVCBEditable(true);
    // The tool sees KeyDown first in each row, and the second call depends on the text: Return
    // gives Text when something was typed and Return when nothing was, while Escape gives Cancel
    // in both cases and discards the 7.
    struct Row
    {
        const char* typed;
        UINT key;
        std::vector<std::string> calls;
    } rows[] = {
        {"", kReturn, {"KeyDown", "Return"}},
        {"12", kReturn, {"KeyDown", "Text"}},
        {"", kEscape, {"KeyDown", "Cancel"}},
        {"7", kEscape, {"KeyDown", "Cancel"}},
    };
    for (const Row& row : rows)
    {
        Type(row.typed);
        // Cleared after typing, because the typed digits reach the tool as KeyDown calls too.
        tool->m_calls.clear();
        tool->m_texts.clear();
        view->OnKeyDown(row.key, 1, 0);
        EXPECT_EQ(Names(), row.calls) << row.typed << " " << row.key;
        EXPECT_TRUE(view->IsTypedTextEmpty());
        EXPECT_TRUE(shortcuts.AreKeyShortcutsEnabled());
        if (row.calls.back() == "Text")
        {
            EXPECT_EQ(tool->m_texts, std::vector<CString>{CString(u"12")});
        }
        if (row.calls.back() == "Cancel")
        {
            EXPECT_EQ(tool->m_calls.back().x, 0); // reason 0
        }
    }
    // A key the tool takes goes no further.
    tool->m_bTakesKeys = true;
    view->OnKeyDown('5', 1, 0);
    EXPECT_TRUE(view->IsTypedTextEmpty());
}

TEST_F(MacKorvantaViewTest, DeleteRefreshesTheBoxAndCaretKeysDoNot)
{
    SetVCBEditable(true);
    Type("12");
    // One edit session carried from row to row: text is the expected content after the key, and
    // refreshed says whether the key rewrote the value pane.
    struct Row
    {
        UINT key;
        const char16_t* text;
        bool refreshed;
    } rows[] = {
        {kDelete, u"1", true},     // the second digit, the caret at the end
        {kLeftArrow, u"1", false}, // the caret moves before the 1
        {kDelete, u"1", false},    // nothing before the caret: nothing removed
        {0xF703, u"1", false},     // right arrow
        {0xF729, u"1", false},     // Home
        {0xF728, u"", true},       // forward delete at the caret
    };
    for (const Row& row : rows)
    {
        // Puts the caret before the 1, so forward delete has a character to remove.
        if (row.key == 0xF728)
            view->OnKeyDown(0xF729, 1, 0);
        // A marker that survives only if the key leaves the pane alone, which separates an
        // unchanged text from a pane rewritten with the same text.
        GetShellState().m_panes[2] = u"stale";
        view->OnKeyDown(row.key, 1, 0);
        EXPECT_EQ(view->GetEditString().GetText(), CString(row.text)) << row.key;
        EXPECT_EQ(ValuePane(), row.refreshed ? CString(row.text) : CString(u"stale")) << row.key;
    }
}

TEST_F(MacKorvantaViewTest, ToolTipsWaitByKindAndHideOnce)
{
    appkit::ToolTipController& tips = appkit::ToolTipController::shared();
    struct Row
    {
        int kind;
        double delay;
    } rows[] = {{0, 0.005}, {1, 0.005}, {2, 0.25}, {5, 0.25}};
    for (const Row& row : rows)
    {
        view->ShowToolTip(u"On Face", row.kind);
        // True as soon as the tip is requested, before its window is visible.
        EXPECT_TRUE(view->IsToolTipShown());
        // Checks both sides of the delay: for 0.25 s the clock stands at 0.225 s here, still
        // hidden, and at 0.275 s after the next step, when it must show.
        platform::RunLoop::main().advance(row.delay * 0.9);
        EXPECT_FALSE(tips.window() != nullptr && tips.window()->isVisible()) << row.kind;
        platform::RunLoop::main().advance(row.delay * 0.2);
        ASSERT_NE(tips.window(), nullptr);
        EXPECT_TRUE(tips.window()->isVisible()) << row.kind;
        EXPECT_EQ(tips.view()->isErrorTip(), row.kind == 0);
        view->HideToolTip(0);
        EXPECT_FALSE(tips.window()->isVisible());
    }
    // Hiding again sends nothing: a tip someone else shows stays.
    appkit::ToolTipController::showToolTip(u"other", {0, 0}, 0.0, false);
    platform::RunLoop::main().advance(0.01);
    view->HideToolTip(0);
    EXPECT_TRUE(tips.window()->isVisible());
    appkit::ToolTipController::hideToolTip();
    // A press hides the view's tip.
    view->ShowToolTip(u"On Edge", 1);
    view->OnLButtonDown(1, 1, 0x2);
    EXPECT_FALSE(view->IsToolTipShown());
}

TEST_F(MacKorvantaViewTest, EachViewOwnsItsInferenceHelpers)
{
    ASSERT_NE(view->GetInputPointFinder(), nullptr);
    ASSERT_NE(view->GetInferenceIconManager(), nullptr);
    KorvantaGLView second(platform::Rect{0, 0, 64, 48});
    second.setModel(scene.m_pModel);
    EXPECT_NE(second.GetView()->GetInputPointFinder(), view->GetInputPointFinder());
    EXPECT_NE(second.GetView()->GetInferenceIconManager(), view->GetInferenceIconManager());
    EXPECT_EQ(second.model(), scene.m_pModel);
    // Drops the helpers but not the link to the GL view, as the last check shows.
    second.GetView()->ReleaseGLObjects();
    EXPECT_EQ(second.GetView()->GetInputPointFinder(), nullptr);
    EXPECT_EQ(second.GetView()->GetInferenceIconManager(), nullptr);
    EXPECT_EQ(second.GetView()->GetPlatformView(), &second);
}

namespace
{

// Counts destructions in a caller's integer, which must therefore outlive the manager.
class CountedToolManager : public CToolManager
{
public:
    explicit CountedToolManager(int& deleted) : m_deleted(deleted) {}
    ~CountedToolManager() override { ++m_deleted; }
    int& m_deleted;
};

} // namespace

// Swapping out the borrowed manager leaves the count at 0, replacing the first owned one makes it
// 1, and the view's end deletes the second for 2. The borrowed one is destroyed only when the test
// returns, after the last check.
TEST(MacKorvantaViewLife, AnOwnedToolManagerGoesWithTheViewABorrowedOneStays)
{
    int deleted = 0;
    CountedToolManager borrowed(deleted);
    {
        CMacKorvantaView view(nullptr);
        view.SetToolManager(&borrowed, false);
        view.SetToolManager(new CountedToolManager(deleted), true);
        EXPECT_EQ(deleted, 0);
        // Replacing an owned one deletes it.
        view.SetToolManager(new CountedToolManager(deleted), true);
        EXPECT_EQ(deleted, 1);
        EXPECT_TRUE(view.OwnsToolManager());
    }
    EXPECT_EQ(deleted, 2);
    {
        CMacKorvantaView view(nullptr);
        view.SetToolManager(&borrowed, false);
    }
    EXPECT_EQ(deleted, 2);
}

// The calls without an expectation must simply return when there is nothing to forward to. State
// the view keeps itself, such as whether the mouse is inside, still changes, and queries fall back
// to fixed values: an empty client rectangle, a zero screen point and a resolution of 72.
TEST(MacKorvantaViewLife, WithoutAGLViewOrAToolManagerInputStopsAtTheView)
{
    CMacKorvantaView view(nullptr);
    EXPECT_FALSE(view.IsAccelerated());
    EXPECT_EQ(view.ScreenPoint(5, 6).x, 0.0);
    EXPECT_EQ(view.ScreenPoint(5, 6).y, 0.0);
    EXPECT_EQ(view.GetPlatformView(), nullptr);
    view.Invalidate(true);
    view.SwapBuffers();
    view.ScheduleNextFrame();
    view.CancelNextFrame();
    view.SetCursor(platform::Cursor::arrowCursor());
    view.ShowToolTip(u"tip", 2);
    EXPECT_FALSE(view.IsToolTipShown());
    const RECT client = view.GetClientRect();
    EXPECT_EQ(client.right, 0);
    EXPECT_EQ(client.bottom, 0);
    view.OnMouseEnter();
    EXPECT_TRUE(view.IsMouseInView());
    view.OnMouseLeave();
    EXPECT_FALSE(view.IsMouseInView());
    view.OnLButtonDown(1, 1, 0x2);
    view.OnLButtonUp(1, 1, 0);
    view.OnMButtonDown(1, 1, kMiddle);
    view.OnMButtonUp(1, 1, 0);
    view.OnKeyDown(kEscape, 1, 0);
    view.OnKeyUp('a', 1, 0);
    view.OnUserText(u"12");
    int x = 0, y = 0;
    view.GetScreenResolution(x, y);
    EXPECT_EQ(x, 72);
    EXPECT_EQ(y, 72);
}
