#include "app/modelwindow/korvantacontroller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/documents/appservices.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/toolpalettecontroller.h"
#include "model/root/activeview.h"
#include "model/scenes/viewdefinition.h"
#include "platform/application/application.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/views/imageview.h"
#include "platform/views/progressindicator.h"
#include "platform/views/screen.h"
#include "platform/views/textfield.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "tools/camera/cameratools.h"
#include "view/commands/shortcutmanager.h"
#include "view/document/basedoc.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/document/shellservices.h"
#include "view/tool.h"
#include "view/toolmanager.h"

using platform::Event;

namespace
{

// Notes every key, typed text and cancel the tool manager hands it; takes the key presses when asked.
class KeyTool : public CTool
{
public:
    KeyTool(std::vector<std::string>& log, bool bTakesKeys = true) : m_log(log), m_bTakesKeys(bTakesKeys) {}
    bool OnKeyDown(UINT key, UINT repeat, UINT flags, ISketchView*) override
    {
        m_log.push_back("down " + Hex(key) + " " + std::to_string(repeat) + " " + Hex(flags));
        return m_bTakesKeys;
    }
    bool OnKeyUp(UINT key, UINT repeat, UINT flags, ISketchView*) override
    {
        m_log.push_back("up " + Hex(key) + " " + std::to_string(repeat) + " " + Hex(flags));
        return true;
    }
    void OnUserText(const CString& text) override { m_log.push_back("text " + text.ToUTF8()); }
    void OnCancel(int reason) override { m_log.push_back("cancel " + std::to_string(reason)); }

    static std::string Hex(unsigned value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%x", value);
        return text;
    }

private:
    std::vector<std::string>& m_log;
    bool m_bTakesKeys;
};

// Takes the keys its table names and notes what it was offered.
class RecordingShortcuts : public CBaseShortcutManager
{
public:
    bool HandleKey(bool bControl, bool bOption, bool bShift, TCHAR key) override
    {
        offered.push_back(std::string(bControl ? "C" : "") + (bOption ? "O" : "") + (bShift ? "S" : "") +
                          static_cast<char>(key));
        return key == u'k';
    }
    void FormatShortcut(const ShortcutEntry&, CString&) override {}
    CString GetText() override { return CString(); }
    bool AddShortcutFromFlags(unsigned, TCHAR, const CString&) override { return false; }
    std::vector<std::string> offered;
};

Event KeyEvent(Event::Type type, const std::u16string& characters, unsigned flags = 0, bool bRepeat = false,
               const std::u16string& plain = std::u16string(), platform::Window* pWindow = nullptr)
{
    return Event::keyEvent(type, platform::Point{}, flags, 0.0, pWindow, platform::String(characters),
                           platform::String(plain.empty() ? characters : plain), bRepeat, 0);
}

class ControllerTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        kvtest::StartApplicationAfresh();
        // The first window of each test stands where a first window of the program does.
        platform::WindowController::resetCascadePoint();
        m_pDocument = KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
        ASSERT_NE(m_pDocument, nullptr);
        m_pController = KorvantaController::controllerForDocument(*m_pDocument);
        ASSERT_NE(m_pController, nullptr);
        ASSERT_NE(m_pController->window(), nullptr);
        m_pView = m_pController->GetMacView();
        ASSERT_NE(m_pView, nullptr);
    }
    void TearDown() override
    {
        SetCurrentShortcutManager(nullptr);
        kvtest::LeaveApplication();
        kvtest::DocumentTest::TearDown();
    }
    CToolManager* Tools() { return m_pDocument->GetDoc()->GetToolManager(); }
    // A tool that notes what reaches it, active in the document's tool manager.
    void SelectKeyTool() { Tools()->SelectTool(new KeyTool(m_log), 1); }

    platform::VirtualClockScope m_clock;
    KorvantaDocument* m_pDocument = nullptr;
    KorvantaController* m_pController = nullptr;
    CMacKorvantaView* m_pView = nullptr;
    std::vector<std::string> m_log;
};

} // namespace

// ---- the window and its life

TEST_F(ControllerTest, TheWindowHoldsTheViewOverTheStatusBarAndBindsTheViewToTheDocument)
{
    platform::Window* pWindow = m_pController->window();
    EXPECT_EQ(pWindow->title().utf8(), "untitled - Korvanta");
    KorvantaGLView* pGLView = m_pController->mainView();
    ASSERT_NE(pGLView, nullptr);
    EXPECT_EQ(pGLView->frame(), (platform::Rect{0, KorvantaController::kStatusBarHeight, 640, 480}));
    EXPECT_EQ(pGLView->GetView(), m_pView);
    EXPECT_EQ(m_pController->activeViewStack(), std::vector<ISketchView*>{m_pView});
    EXPECT_EQ(m_pView->GetModel(), m_pDocument->GetModel());
    EXPECT_EQ(m_pView->GetToolManager(), Tools());
    EXPECT_FALSE(m_pView->OwnsToolManager());
    // The status bar: the prompt left of the measurements box; the default label in dark grey.
    EXPECT_LT(m_pController->promptText()->frame().maxX(), m_pController->vcbLabel()->frame().x);
    EXPECT_LT(m_pController->vcbLabel()->frame().maxX(), m_pController->vcbValue()->frame().maxX());
    EXPECT_EQ(m_pController->vcbLabelText().utf8(), "Measurements");
    EXPECT_EQ(m_pController->vcbLabel()->stringValue().utf8(), "Measurements");
    EXPECT_FALSE(m_pController->vcbValue()->isEditable());
}

TEST_F(ControllerTest, BecomingMainSelectsTheOrbitToolAndPostsViewThenModelChange)
{
    std::vector<std::string> posted;
    ModelChangeNotification change{nullptr, nullptr};
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {"ViewChangedNotification", "ModelChangedNotification"})
        center.addObserver(
            this,
            [&](const platform::Notification& n)
            {
                posted.push_back(n.name);
                if (n.name == "ModelChangedNotification")
                    change = *static_cast<const ModelChangeNotification*>(n.object);
                else
                    EXPECT_EQ(n.object, m_pController);
            },
            name);
    struct Case
    {
        bool bToolActive;
        UINT activeId; // after becoming main
    };
    const Case cases[] = {{false, KorvantaController::kOrbitToolId}, {true, 1}};
    for (const Case& c : cases)
    {
        Tools()->Clear();
        if (c.bToolActive)
            SelectKeyTool();
        CKorvantaModel::SetActiveModel(nullptr);
        posted.clear();
        m_pController->windowDidBecomeMain();
        EXPECT_EQ(Tools()->GetActiveToolId(), c.activeId);
        EXPECT_EQ(posted, (std::vector<std::string>{"ViewChangedNotification", "ModelChangedNotification"}));
        EXPECT_EQ(change.oldModel, nullptr);
        EXPECT_EQ(change.newModel, m_pDocument->GetModel());
        EXPECT_EQ(CKorvantaModel::GetActiveModel(), m_pDocument->GetModel());
        EXPECT_EQ(GetActiveView(), m_pView);
    }
    center.removeObserver(this);
}

TEST_F(ControllerTest, TheWidthNeverGoesBelowTheMinimumAndAPointCountsFromTheViewsTopLeft)
{
    EXPECT_EQ(m_pController->windowWillResize({300, 200}), (platform::Size{365, 200}));
    EXPECT_EQ(m_pController->windowWillResize({800, 100}), (platform::Size{800, 100}));
    // The GL view's bottom left, in the window's base coordinates, is its point (0, height).
    const platform::Rect frame = m_pController->mainView()->frame();
    const POINT point = m_pController->pointFromPoint(frame.origin());
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 480);
}

TEST_F(ControllerTest, ASavedMainFrameSizeIsTheNewWindowsFrameAndAnEmptyOneLeavesTheBuiltFrame)
{
    auto& defaults = platform::UserDefaults::standard();
    const platform::Rect built = m_pController->window()->frame();
    // Windows that cascade would move from the frame; these stay where they are put.
    defaults.setBool("FixedWindowPosition", true);
    struct Case
    {
        const char* text;
        platform::Rect frame;
    };
    const Case cases[] = {{"{{30, 40}, {700, 550}}", {30, 40, 700, 550}}, {"", built}, {"{{1, 2}}", built}};
    for (const Case& c : cases)
    {
        defaults.setString("Korvanta.MainFrameSize", c.text);
        KorvantaDocument* pDocument =
            KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
        ASSERT_NE(pDocument, nullptr);
        EXPECT_EQ(pDocument->firstWindowController()->window()->frame(), c.frame) << c.text;
        pDocument->close();
        platform::RunLoop::main().runUntilIdle();
    }
    defaults.removeKey("Korvanta.MainFrameSize");
    defaults.removeKey("FixedWindowPosition");
}

// A document keeps the run it was made in, which its window's controller is handed: one of a run
// without a display builds no window when shown (its controller stays windowless, without a GL view
// or a model view), also when shown again once the document controller is back to the usual run; one
// of a windowed run builds its window and GL view.
TEST_F(ControllerTest, ADocumentBuildsAWindowOnlyInARunWithADisplay)
{
    auto& documents = KorvantaDocumentController::shared();
    const struct
    {
        const char* what;
        RunContext run;
        bool bWindow;
    } rows[] = {
        {"headless", RunContext{false, RunContext::Output::Documents}, false},
        {"a headless print", RunContext{false, RunContext::Output::Print}, false},
        {"a picture", RunContext{false, RunContext::Output::Snapshot}, false},
        {"a print with a display", RunContext{true, RunContext::Output::Print}, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const int made = KorvantaGLView::windowViewsMade();
        documents.setRunContext(row.run);
        KorvantaDocument* pDocument = documents.openUntitledDocumentAndDisplay(true);
        documents.setRunContext(RunContext());
        ASSERT_NE(pDocument, nullptr);
        KorvantaController* pController = KorvantaController::controllerForDocument(*pDocument);
        ASSERT_NE(pController, nullptr);
        EXPECT_EQ(pController->window() != nullptr, row.bWindow);
        pController->showWindow();
        EXPECT_EQ(pController->window() != nullptr, row.bWindow);
        EXPECT_EQ(pController->mainView() != nullptr, row.bWindow);
        EXPECT_EQ(pController->GetMacView() != nullptr, row.bWindow);
        EXPECT_EQ(KorvantaGLView::windowViewsMade(), made + (row.bWindow ? 1 : 0));
        pDocument->close();
        platform::RunLoop::main().runUntilIdle();
    }
}

// What a document without a window prints is the view a window built now would show: the view
// definition of the new window's GL view, for a model whose scenes' tabs take a row and for one
// without, at the window's first size and at a saved frame's (one too low for the tabs' row too).
TEST_F(ControllerTest, TheFirstViewDefinitionIsANewWindowsView)
{
    auto& defaults = platform::UserDefaults::standard();
    const struct
    {
        const char* what;
        const char* model;
        const char* frame;
    } rows[] = {
        {"a box", "bin/Resources/Samples/red-box.kvr", ""},
        {"scenes", "bin/Resources/Samples/scenes.kvr", ""},
        {"scenes, a saved frame", "bin/Resources/Samples/scenes.kvr", "{{30, 40}, {700, 550.5}}"},
        {"scenes, a frame lower than the tabs", "bin/Resources/Samples/scenes.kvr", "{{30, 40}, {500, 40}}"},
        {"a box, a frame narrower than windows go", "bin/Resources/Samples/red-box.kvr",
         "{{30, 40}, {200, 300}}"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        defaults.setString("Korvanta.MainFrameSize", row.frame);
        KorvantaDocument* pDocument =
            KorvantaDocumentController::shared().openDocumentWithContentsOfFile(row.model, true);
        ASSERT_NE(pDocument, nullptr);
        CMacKorvantaView* pView = pDocument->firstWindowController()->GetMacView();
        ASSERT_NE(pView, nullptr);
        const CViewDefinition& built = *pView->GetViewDefinition();
        const CViewDefinition first = KorvantaController::firstViewDefinition(pDocument->GetModel());
        int builtViewport[4], firstViewport[4];
        built.GetViewport(builtViewport);
        first.GetViewport(firstViewport);
        EXPECT_EQ(std::vector<int>(firstViewport, firstViewport + 4),
                  std::vector<int>(builtViewport, builtViewport + 4));
        double b[4], f[4];
        EXPECT_EQ(first.GetFrustum(f[0], f[1], f[2], f[3]), built.GetFrustum(b[0], b[1], b[2], b[3]));
        EXPECT_EQ(std::vector<double>(f, f + 4), std::vector<double>(b, b + 4));
        EXPECT_EQ(first.GetCamera().GetEye(), built.GetCamera().GetEye());
        EXPECT_EQ(first.GetCamera().GetTarget(), built.GetCamera().GetTarget());
        pDocument->close();
        platform::RunLoop::main().runUntilIdle();
    }
    defaults.removeKey("Korvanta.MainFrameSize");
}

// The first window stands in the middle of the screen; each new one a step down and to the right of
// the last, unless the user default fixes their position. A saved frame's size holds either way.
TEST_F(ControllerTest, NewWindowsCascadeFromTheLastUnlessTheirPositionIsFixed)
{
    auto& defaults = platform::UserDefaults::standard();
    const platform::Rect first = m_pController->window()->frame();
    platform::Window centred(first, platform::kTitledWindowMask);
    centred.center();
    EXPECT_EQ(first, centred.frame());
    constexpr double step = platform::Window::kCascadeStep;
    struct Case
    {
        const char* what;
        bool bFixed;
        const char* savedFrame;
        platform::Rect expected;
    };
    const Case cases[] = {
        {"second", false, nullptr, {first.x + step, first.y - step, first.width, first.height}},
        {"third", false, nullptr, {first.x + 2 * step, first.y - 2 * step, first.width, first.height}},
        {"fixed", true, nullptr, first},
        {"saved size, cascaded",
         false,
         "{{30, 40}, {700, 550}}",
         {first.x + 3 * step, first.maxY() - 3 * step - 550, 700, 550}},
    };
    std::vector<KorvantaDocument*> documents;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        defaults.setBool("FixedWindowPosition", c.bFixed);
        if (c.savedFrame != nullptr)
            defaults.setString("Korvanta.MainFrameSize", c.savedFrame);
        KorvantaDocument* pDocument =
            KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
        ASSERT_NE(pDocument, nullptr);
        documents.push_back(pDocument);
        EXPECT_EQ(pDocument->firstWindowController()->window()->frame(), c.expected);
        EXPECT_EQ(KorvantaController::controllerForDocument(*pDocument)->shouldCascadeWindows(), !c.bFixed);
        defaults.removeKey("Korvanta.MainFrameSize");
    }
    defaults.removeKey("FixedWindowPosition");
    for (KorvantaDocument* pDocument : documents)
        pDocument->close();
    platform::RunLoop::main().runUntilIdle();
}

// With the tool palette at the screen's left edge, placing the window and zooming it keep it right of
// the palette; without the palette nothing moves and zoom fills the screen's visible frame.
TEST_F(ControllerTest, PlacingAndZoomingKeepTheWindowBesideTheToolPalette)
{
    platform::Window* pWindow = m_pController->window();
    const platform::Rect visible = pWindow->screen()->visibleFrame();
    const platform::Rect before = pWindow->frame();
    ToolPaletteController::releaseShared();
    EXPECT_FALSE(m_pController->adjustFrame());
    EXPECT_EQ(pWindow->frame(), before);
    EXPECT_EQ(m_pController->windowWillUseStandardFrame(visible), visible);

    ToolPaletteController* pPalette = ToolPaletteController::sharedToolPaletteController();
    ASSERT_NE(pPalette, nullptr);
    pPalette->showWindow(nullptr);
    pPalette->setIgnoreMoves(true);
    pPalette->window()->setFrameOrigin({visible.x, visible.y + 300});
    pPalette->setIgnoreMoves(false);
    const double paletteRight = pPalette->window()->frame().maxX();
    pWindow->setFrameOrigin({visible.x + 10, before.y});
    EXPECT_TRUE(m_pController->adjustFrame());
    EXPECT_EQ(pWindow->frame().x, paletteRight);
    EXPECT_EQ(pWindow->frame().y, before.y);
    const platform::Rect standard = m_pController->windowWillUseStandardFrame(visible);
    EXPECT_EQ(standard,
              (platform::Rect{paletteRight, visible.y, visible.maxX() - paletteRight, visible.height}));
    pWindow->zoom(nullptr);
    EXPECT_EQ(pWindow->frame(), standard);
    EXPECT_TRUE(pWindow->isZoomed());
    pWindow->zoom(nullptr);
    EXPECT_EQ(pWindow->frame().origin(), (platform::Point{paletteRight, before.y}));
    ToolPaletteController::releaseShared();
}

// Miniaturised, the window shows the GL view's last picture in its place and has no view; back, the
// view returns to the stack, to its place and to the keyboard.
TEST_F(ControllerTest, MiniaturisedTheWindowShowsASnapshotAndHasNoView)
{
    platform::Window* pWindow = m_pController->window();
    KorvantaGLView* pGLView = m_pController->mainView();
    const platform::Rect viewFrame = pGLView->frame();
    m_pController->windowDidBecomeMain();
    pWindow->miniaturize(nullptr);
    platform::ImageView* pImage = m_pController->imageView();
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(pImage->superview(), pWindow->contentView());
    EXPECT_EQ(pImage->frame(), viewFrame);
    ASSERT_NE(pImage->image(), nullptr);
    EXPECT_EQ(pImage->image()->pixelsWide(), static_cast<int>(viewFrame.width));
    EXPECT_EQ(pImage->image()->pixelsHigh(), static_cast<int>(viewFrame.height));
    EXPECT_TRUE(pGLView->isHidden());
    EXPECT_TRUE(m_pController->activeViewStack().empty());
    EXPECT_EQ(GetActiveView(), nullptr);

    pWindow->deminiaturize(nullptr);
    EXPECT_EQ(m_pController->imageView(), nullptr);
    EXPECT_FALSE(pGLView->isHidden());
    EXPECT_EQ(pGLView->frame(), viewFrame);
    EXPECT_EQ(m_pController->activeViewStack(), std::vector<ISketchView*>{m_pView});
    EXPECT_EQ(GetActiveView(), m_pView);
    // The GL view takes no keys itself: they go to the window, and so to this controller.
    EXPECT_EQ(pWindow->firstResponder(), static_cast<platform::Responder*>(pWindow));
    // Twice over changes nothing.
    pWindow->miniaturize(nullptr);
    pWindow->deminiaturize(nullptr);
    EXPECT_EQ(m_pController->activeViewStack().size(), 1u);
}

// The window takes drags of colours, files and components in name only; a point of the window finds
// the face under it.
TEST_F(ControllerTest, DropTypesAndTheFaceUnderAPoint)
{
    EXPECT_EQ(
        m_pController->registeredDraggedTypes(),
        (std::vector<std::string>{"NSColorPboardType", "NSFilenamesPboardType", "KorvantaComponentDrag"}));
    platform::DraggingInfo info;
    EXPECT_EQ(m_pController->draggingEntered(info), platform::kDragOperationNone);
    EXPECT_FALSE(m_pController->performDragOperation(info));

    BuildIn(m_pDocument->GetModel());
    CFace* pFace = Face({P(-5, -5, 0), P(5, -5, 0), P(5, 5, 0), P(-5, 5, 0)});
    CViewDefinition& definition = *m_pView->GetViewDefinition();
    const platform::Rect frame = m_pController->mainView()->frame();
    definition.SetEyeTargetUp(P(0, 0, 100), P(0, 0, 0), tavrel::geometry::CVector3d(0, 1, 0));
    definition.SetPerspective(false);
    definition.SetViewport(0, 0, static_cast<int>(frame.width), static_cast<int>(frame.height));
    definition.SetAdjustedFrustum(true, -64, 64, -48, 48);
    const platform::Point middle{frame.x + frame.width / 2.0, frame.y + frame.height / 2.0};
    EXPECT_EQ(m_pController->pickFaceAtPoint(middle), pFace);
    EXPECT_EQ(m_pController->pickFaceAtPoint({frame.x + 5.0, frame.maxY() - 5.0}), nullptr);
    m_pController->popActiveKorvantaView();
    EXPECT_EQ(m_pController->pickFaceAtPoint(middle), nullptr);
    m_pController->pushActiveKorvantaView(m_pView);

    // The model going away leaves the window deaf to the model's notifications.
    const int before = KVRNotificationCenter::defaultCenter()->observerCount();
    m_pController->onModelDeleted(nullptr);
    EXPECT_EQ(KVRNotificationCenter::defaultCenter()->observerCount(), before);
    m_pController->onModelDeleted(m_pDocument->GetModel());
    EXPECT_LT(KVRNotificationCenter::defaultCenter()->observerCount(), before);
}

// ---- the active views

// The window that becomes main puts its own view in the active-view slot, the one the inspectors read,
// as the window system makes it main: not the view of the window main before it.
TEST_F(ControllerTest, TheWindowThatBecomesMainFeedsTheActiveViewSlot)
{
    m_pController->window()->makeKeyAndOrderFront(nullptr);
    ASSERT_EQ(GetActiveView(), m_pView);
    KorvantaDocument* pSecond = KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
    ASSERT_NE(pSecond, nullptr);
    KorvantaController* pOther = KorvantaController::controllerForDocument(*pSecond);
    ASSERT_NE(pOther, nullptr);
    pOther->window()->makeKeyAndOrderFront(nullptr);
    ASSERT_NE(pOther->GetView(), nullptr);
    EXPECT_EQ(GetActiveView(), pOther->GetView());
    m_pController->window()->makeKeyAndOrderFront(nullptr);
    EXPECT_EQ(GetActiveView(), m_pView);
}

TEST_F(ControllerTest, TheStackOfActiveViewsFeedsTheActiveViewAndOffScreenPushesGoOnIt)
{
    m_pController->windowDidBecomeMain();
    EXPECT_EQ(GetActiveView(), m_pView);
    kvtest::RecordingView offScreen;
    m_pController->pushActiveKorvantaView(nullptr); // ignored
    EXPECT_EQ(m_pController->activeViewStack().size(), 1u);
    // The services of the view layer push through the current window's stack.
    PushActiveView(&offScreen);
    EXPECT_EQ(m_pController->GetView(), &offScreen);
    EXPECT_EQ(GetActiveView(), &offScreen);
    EXPECT_EQ(m_pController->GetMacView(), nullptr); // not a model window's view
    EXPECT_EQ(GetActiveFeedbackManager(), nullptr);
    PushActiveView(nullptr);
    EXPECT_EQ(GetActiveView(), m_pView);
    EXPECT_EQ(GetActiveMacView(), m_pView);
    EXPECT_EQ(GetActiveFeedbackManager(), m_pView->GetFeedbackManager());
    EXPECT_NE(GetActiveFeedbackManager(), nullptr);

    // Miniaturised, the stack is empty: the window has no view and its actions do nothing.
    EXPECT_EQ(m_pController->popActiveKorvantaView(), m_pView);
    EXPECT_EQ(m_pController->popActiveKorvantaView(), nullptr);
    EXPECT_EQ(m_pController->GetView(), nullptr);
    EXPECT_EQ(GetActiveView(), nullptr);
    EXPECT_EQ(GetActiveMacView(), nullptr);
    EXPECT_EQ(GetActiveFeedbackManager(), nullptr);
    m_pController->invalidateView();
    m_pController->keyDown(KeyEvent(Event::Type::KeyDown, u"a"));
    m_pController->pushActiveKorvantaView(m_pView);
    EXPECT_EQ(GetActiveView(), m_pView);
}

TEST_F(ControllerTest, ControllersAreFoundByModelAndView)
{
    EXPECT_EQ(KorvantaController::controllerForModel(m_pDocument->GetModel()), m_pController);
    EXPECT_EQ(KorvantaController::controllerForView(m_pView), m_pController);
    EXPECT_EQ(KorvantaController::controllerForModel(nullptr), nullptr);
    EXPECT_EQ(KorvantaController::controllerForView(nullptr), nullptr);
    CKorvantaModel loose;
    EXPECT_EQ(KorvantaController::controllerForModel(&loose), nullptr);
    EXPECT_EQ(FindViewForModel(m_pDocument->GetModel()), m_pView);
}

TEST_F(ControllerTest, ClosingReleasesTheViewAndEmptiesTheStack)
{
    m_pController->windowDidBecomeMain();
    m_pController->window()->performClose(nullptr);
    EXPECT_TRUE(m_pController->activeViewStack().empty());
    EXPECT_EQ(GetActiveView(), nullptr);
    EXPECT_EQ(m_pController->vcbCharInputTimer(), 0u);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(KorvantaDocumentController::shared().documents().empty());
}

TEST_F(ControllerTest, AWindowThatIsNoLongerCurrentLeavesNoActiveViewBehindAsItCloses)
{
    m_pController->windowDidBecomeMain();
    ASSERT_EQ(GetActiveView(), m_pView);
    // The document stopped being current (another window's turn, or its own close under way).
    platform::DocumentController::shared().setCurrentDocument(nullptr);
    m_pController->window()->performClose(nullptr);
    EXPECT_EQ(GetActiveView(), nullptr);
    platform::RunLoop::main().runUntilIdle();
}

// ---- keys

TEST_F(ControllerTest, KeysReachTheToolAsTheKeyRoutingSays)
{
    RecordingShortcuts shortcuts;
    SetCurrentShortcutManager(&shortcuts);
    const std::u16string enter(1, platform::kEnterCharacter);
    struct Case
    {
        const char* what;
        Event event;
        std::vector<std::string> offered;
        std::vector<std::string> reached;
    };
    const unsigned shift = platform::kShiftKeyMask;
    const unsigned control = platform::kControlKeyMask;
    const unsigned command = platform::kCommandKeyMask;
    const unsigned keypad = platform::kNumericPadKeyMask;
    const Case cases[] = {
        {"first press: the shortcuts first", KeyEvent(Event::Type::KeyDown, u"a"), {"a"}, {"down 61 1 0"}},
        {"taken by a shortcut", KeyEvent(Event::Type::KeyDown, u"k"), {"k"}, {}},
        {"a repeat never reaches the shortcuts",
         KeyEvent(Event::Type::KeyDown, u"a", 0, true),
         {},
         {"down 61 2 0"}},
        {"keypad Enter is Return without the keypad bit",
         KeyEvent(Event::Type::KeyDown, enter, keypad | shift),
         {"S\x03"},
         {"down d 1 20000"}},
        {"a dead key delivers nothing", KeyEvent(Event::Type::KeyDown, u"", 0, false, u"e"), {}, {}},
        // A key with Command is the menus': a disabled item's key (Ctrl+Z with nothing to undo) must not
        // run the plain key's shortcut.
        {"Command leaves the shortcuts out and goes to the tool",
         KeyEvent(Event::Type::KeyDown, u"a", command | control | 0x1000000, false, u"a"),
         {},
         {"down 61 1 140000"}},
        {"Control without Command reaches the shortcuts",
         KeyEvent(Event::Type::KeyDown, u"a", control | 0x1000000, false, u"a"),
         {"Ca"},
         {"down 61 1 40000"}},
        {"a release: full flags",
         KeyEvent(Event::Type::KeyUp, u"a", 0x1000000 | shift),
         {},
         {"up 61 1 1020000"}},
        {"a release without characters", KeyEvent(Event::Type::KeyUp, u""), {}, {}},
    };
    for (const Case& c : cases)
    {
        SelectKeyTool();
        m_log.clear();
        shortcuts.offered.clear();
        if (c.event.type() == Event::Type::KeyDown)
            m_pController->keyDown(c.event);
        else
            m_pController->keyUp(c.event);
        EXPECT_EQ(shortcuts.offered, c.offered) << c.what;
        EXPECT_EQ(m_log, c.reached) << c.what;
    }
}

TEST_F(ControllerTest, TypedTextKeepsKeysFromTheShortcuts)
{
    RecordingShortcuts shortcuts;
    SetCurrentShortcutManager(&shortcuts);
    SetVCBEditable(true);
    // No tool takes the keys: the typed text does.
    Tools()->Clear();
    m_pController->keyDown(KeyEvent(Event::Type::KeyDown, u"1"));
    ASSERT_FALSE(m_pView->IsTypedTextEmpty());
    shortcuts.offered.clear();
    m_pController->keyDown(KeyEvent(Event::Type::KeyDown, u"2"));
    EXPECT_TRUE(shortcuts.offered.empty());
    EXPECT_EQ(m_pController->vcbValueText().utf8(), "12");
    EXPECT_TRUE(m_pController->isVCBColorEdited());
    SetVCBEditable(false);
}

// Each document keeps its own measurements box: with the zoom tool in one window and orbit in the
// other, digits typed in the orbit window are shortcuts, not text, and Return there leaves the zoom
// tool alone; back in the zoom window, typed digits and Return reach the zoom tool.
TEST_F(ControllerTest, EachDocumentKeepsItsOwnMeasurementsBox)
{
    RecordingShortcuts shortcuts;
    SetCurrentShortcutManager(&shortcuts);
    m_pController->windowDidBecomeMain();
    Tools()->SelectTool(new CCameraZoomTool(), 10509);
    ASSERT_TRUE(m_pView->GetViewDefinition()->GetCamera().GetPerspective());
    ASSERT_TRUE(IsVCBEditable());
    ASSERT_TRUE(m_pController->isVCBEditable());
    const double fov = m_pView->GetViewDefinition()->GetCamera().GetFOV();

    KorvantaDocument* pOrbitDocument =
        KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
    ASSERT_NE(pOrbitDocument, nullptr);
    KorvantaController* pOrbit = KorvantaController::controllerForDocument(*pOrbitDocument);
    pOrbit->windowDidBecomeMain();
    ASSERT_EQ(pOrbitDocument->GetDoc()->GetToolManager()->GetActiveToolId(),
              KorvantaController::kOrbitToolId);
    EXPECT_FALSE(IsVCBEditable());
    EXPECT_FALSE(pOrbit->isVCBEditable());
    for (const char16_t* key : {u"5", u"6", u"\r"})
        pOrbit->keyDown(KeyEvent(Event::Type::KeyDown, key));
    // With no typed text every key is offered to the shortcuts first, Return too.
    EXPECT_EQ(shortcuts.offered, (std::vector<std::string>{"5", "6", "\r"}));
    EXPECT_TRUE(pOrbit->GetMacView()->IsTypedTextEmpty());
    EXPECT_EQ(pOrbit->vcbValueText().utf8(), "");
    EXPECT_EQ(m_pView->GetViewDefinition()->GetCamera().GetFOV(), fov);

    m_pController->windowDidBecomeMain();
    EXPECT_TRUE(IsVCBEditable());
    shortcuts.offered.clear();
    for (const char16_t* key : {u"3", u"0", u"\r"})
        m_pController->keyDown(KeyEvent(Event::Type::KeyDown, key));
    EXPECT_EQ(shortcuts.offered, std::vector<std::string>{"3"});
    EXPECT_NEAR(m_pView->GetViewDefinition()->GetCamera().GetFOV(), 30.0, 1e-9);
    // Typing is over in that window: single keys are shortcuts again in the other.
    pOrbit->windowDidBecomeMain();
    shortcuts.offered.clear();
    pOrbit->keyDown(KeyEvent(Event::Type::KeyDown, u"7"));
    EXPECT_EQ(shortcuts.offered, std::vector<std::string>{"7"});
    EXPECT_TRUE(pOrbit->GetMacView()->IsTypedTextEmpty());
}

TEST_F(ControllerTest, ModifierChangesArriveAsKeysOfTheirOwnOneAtATime)
{
    SelectKeyTool();
    struct Case
    {
        unsigned flags;
        std::vector<std::string> reached;
    };
    const unsigned shift = platform::kShiftKeyMask;
    const unsigned control = platform::kControlKeyMask;
    const Case cases[] = {
        {shift, {"down 20000 1 20000"}},
        {0, {"up 20000 1 0"}},
        // Two in one event: Shift only; Control is then seen as unchanged.
        {shift | control, {"down 20000 1 60000"}},
        {shift | control, {}},
        {control, {"up 20000 1 40000"}},
        {control | platform::kAlphaShiftKeyMask, {}}, // Caps Lock is none of the four
    };
    for (const Case& c : cases)
    {
        m_log.clear();
        m_pController->flagsChanged(KeyEvent(Event::Type::FlagsChanged, u"", c.flags));
        EXPECT_EQ(m_log, c.reached) << std::hex << c.flags;
    }
}

TEST_F(ControllerTest, EscapeGoesToTheControllerFirstAndItsRepeatsAreDropped)
{
    SelectKeyTool();
    platform::Window* pWindow = m_pController->window();
    // A field of the window has the keyboard.
    m_pController->setVCBEditable(true);
    ASSERT_TRUE(pWindow->makeFirstResponder(m_pController->vcbValue()));
    const std::u16string escape(1, platform::kEscapeCharacter);
    pWindow->sendEvent(KeyEvent(Event::Type::KeyDown, escape, 0, false, escape, pWindow));
    pWindow->sendEvent(KeyEvent(Event::Type::KeyDown, escape, 0, true, escape, pWindow));
    pWindow->sendEvent(KeyEvent(Event::Type::KeyUp, escape, 0, false, escape, pWindow));
    EXPECT_EQ(m_log, (std::vector<std::string>{"down 1b 1 0", "up 1b 1 0"}));
    // Other keys go to the field.
    pWindow->sendEvent(KeyEvent(Event::Type::KeyDown, u"7", 0, false, u"7", pWindow));
    EXPECT_EQ(m_pController->vcbValue()->stringValue().utf8(), "7");
    m_pController->setVCBEditable(false);
}

TEST_F(ControllerTest, EscapeTheToolDoesNotTakeCancelsIt)
{
    Tools()->SelectTool(new KeyTool(m_log, false), 1);
    const std::u16string escape(1, platform::kEscapeCharacter);
    platform::Window* pWindow = m_pController->window();
    pWindow->sendEvent(KeyEvent(Event::Type::KeyDown, escape, 0, false, escape, pWindow));
    EXPECT_EQ(m_log, (std::vector<std::string>{"down 1b 1 0", "cancel 0"}));
}

// ---- status panes, measurements box and progress

TEST_F(ControllerTest, PanesShowTheirTextsAndOtherPanesChangeNothing)
{
    struct Case
    {
        int pane;
        const char16_t* text;
        const char* prompt;
        const char* label;
        bool bDarkLabel;
        const char* value;
    };
    const Case cases[] = {
        {0, u"Pick a point", "Pick a point", "Measurements", true, ""},
        {1, u"Length", "Pick a point", "Length", false, ""},
        {2, u"12mm", "Pick a point", "Length", false, "12mm"},
        {1, u"", "Pick a point", "Measurements", true, "12mm"},
        {3, u"ignored", "Pick a point", "Measurements", true, "12mm"},
        {-1, u"ignored", "Pick a point", "Measurements", true, "12mm"},
    };
    for (const Case& c : cases)
    {
        m_pController->setStatusPaneText(c.pane, CString(c.text), true);
        EXPECT_EQ(m_pController->promptText()->stringValue().utf8(), c.prompt) << c.pane;
        EXPECT_EQ(m_pController->vcbLabel()->stringValue().utf8(), c.label) << c.pane;
        EXPECT_EQ(m_pController->vcbTitleTextColor()->redComponent() > 0.0, c.bDarkLabel) << c.pane;
        EXPECT_EQ(m_pController->vcbValue()->stringValue().utf8(), c.value) << c.pane;
    }
    m_pController->setStatusPaneId(0, 10003, true);
    EXPECT_EQ(m_pController->promptText()->stringValue().utf8(), "Drag to orbit. Shift = Pan");
    m_pController->setStatusPaneId(0, 0, true);
    EXPECT_EQ(m_pController->promptText()->stringValue().utf8(), "");
    m_pController->setStatusPaneId(0, 64999, true);
    EXPECT_EQ(m_pController->promptText()->stringValue().utf8(), "64999");
}

// A tool says its prompt again with every pointer move: only a new prompt is drawn at once, so that a
// drag's frames do not each wait for the status bar; a repeated one waits for the field's next draw.
TEST_F(ControllerTest, ANewPromptIsDrawnAtOnceAndARepeatedOneIsNot)
{
    struct Case
    {
        const char16_t* text;
        const char* shown;
        bool bDrawnAtOnce;
    };
    const Case cases[] = {
        {u"Pick a point", "Pick a point", true},
        {u"Pick a point", "Pick a point", false},
        {u"Drag to orbit", "Drag to orbit", true},
        {u"", "", true},
        {u"", "", false},
    };
    platform::TextField* pPrompt = m_pController->promptText();
    for (const Case& c : cases)
    {
        pPrompt->setNeedsDisplay(true);
        m_pController->setStatusPaneText(0, CString(c.text), true);
        EXPECT_EQ(pPrompt->needsDisplay(), !c.bDrawnAtOnce) << c.shown;
        EXPECT_EQ(pPrompt->stringValue().utf8(), c.shown);
    }
}

TEST_F(ControllerTest, TheShellServicesReachTheWindowOfTheViewOrElseTheCurrentDocumentsWindows)
{
    m_pController->windowDidBecomeMain();
    SetStatusPaneText(0, CString(u"by view"), true, m_pView);
    EXPECT_EQ(m_pController->promptText()->stringValue().utf8(), "by view");
    // A view of no model window: the current document's windows.
    kvtest::RecordingView stranger;
    SetStatusPaneText(0, CString(u"by document"), true, &stranger);
    EXPECT_EQ(m_pController->promptText()->stringValue().utf8(), "by document");
    SetStatusPaneId(2, 64998, true, nullptr);
    EXPECT_EQ(m_pController->vcbValueText().utf8(), "64998");
    SetVCBEditable(true);
    EXPECT_TRUE(m_pController->isVCBEditable());
    EXPECT_TRUE(m_pController->vcbValue()->isEditable());
    SetVCBEditable(false);
    EXPECT_FALSE(m_pController->vcbValue()->isEditable());
}

TEST_F(ControllerTest, TypedTextStaysHighlightedUntilTheFirstTickFiveSecondsOn)
{
    // Typed at t = 0.5 (between ticks at 0, 1, 2 ...): still pale yellow at the tick at 5, white at 6.
    platform::RunLoop::main().advance(0.5);
    m_pController->setStatusPaneFromTextInput(2, CString(u"1"), true);
    EXPECT_TRUE(m_pController->isVCBColorEdited());
    EXPECT_EQ(m_pController->vcbValue()->backgroundColor()->blueComponent(), 225.0 / 255.0);
    struct Step
    {
        double until; // seconds after the typing
        bool bEdited;
    };
    const Step steps[] = {{0.6, true}, {4.6, true}, {5.4, true}, {5.6, false}};
    double now = 0.0;
    for (const Step& s : steps)
    {
        platform::RunLoop::main().advance(s.until - now);
        now = s.until;
        EXPECT_EQ(m_pController->isVCBColorEdited(), s.bEdited) << s.until;
    }
    EXPECT_EQ(m_pController->vcbValue()->backgroundColor()->blueComponent(), 1.0);

    // Stopping the box's typing clears the highlight at once.
    m_pController->setStatusPaneFromTextInput(2, CString(u"2"), true);
    EXPECT_TRUE(m_pController->isVCBColorEdited());
    m_pController->setVCBEditable(false);
    EXPECT_FALSE(m_pController->isVCBColorEdited());
}

TEST_F(ControllerTest, TextEnteredInTheBoxReachesTheToolUnlessTheViewIsTakingTheKeyboard)
{
    SelectKeyTool();
    m_pController->setVCBEditable(true);
    platform::Window* pWindow = m_pController->window();
    ASSERT_TRUE(pWindow->makeFirstResponder(m_pController->vcbValue()));
    for (const char16_t* key : {u"1", u"2", u"\r"})
        pWindow->sendEvent(KeyEvent(Event::Type::KeyDown, key, 0, false, key, pWindow));
    EXPECT_EQ(m_log, std::vector<std::string>{"text 12"});
    // The keyboard goes back to the window on the next turn.
    EXPECT_EQ(pWindow->firstResponder(), m_pController->vcbValue());
    platform::RunLoop::main().runUntilIdle();
    EXPECT_NE(pWindow->firstResponder(), m_pController->vcbValue());

    // A field whose editing ends while the view takes the keyboard: its text is dropped.
    class SubmittingField : public platform::TextField
    {
    public:
        explicit SubmittingField(KorvantaController& controller) : m_controller(controller) {}
        bool acceptsFirstResponder() const override { return true; }
        bool resignFirstResponder() override
        {
            m_controller.onVCBTextEntered(this);
            return true;
        }

    private:
        KorvantaController& m_controller;
    };
    auto* pField = static_cast<SubmittingField*>(
        pWindow->contentView()->addSubview(std::make_unique<SubmittingField>(*m_pController)));
    pField->setStringValue(platform::String(u"34"));
    ASSERT_TRUE(pWindow->makeFirstResponder(pField));
    m_log.clear();
    m_pController->makeViewFirstResponder(m_pController->mainView());
    EXPECT_TRUE(m_log.empty());
    EXPECT_FALSE(m_pController->isIgnoringTextFromVCB());
    m_pController->setVCBEditable(false);
}

TEST_F(ControllerTest, TheProgressIndicatorStandsInForTheMeasurementsBox)
{
    platform::TextField* pLabel = m_pController->vcbLabel();
    platform::TextField* pValue = m_pController->vcbValue();
    platform::View* pBar = pLabel->superview();
    ASSERT_NE(pBar, nullptr);
    m_pController->showPercentDone(50.0);  // nothing without an indicator
    m_pController->showProgressBar(false); // nor to hide
    EXPECT_EQ(m_pController->progressBar(), nullptr);

    m_pController->showProgressBar(true);
    platform::ProgressIndicator* pProgress = m_pController->progressBar();
    ASSERT_NE(pProgress, nullptr);
    EXPECT_EQ(pProgress->superview(), pBar);
    EXPECT_EQ(pLabel->superview(), nullptr);
    EXPECT_EQ(pValue->superview(), nullptr);
    EXPECT_EQ(pProgress->frame(),
              (platform::Rect{pLabel->frame().x, pLabel->frame().y,
                              pLabel->frame().width + pValue->frame().width, pLabel->frame().height}));
    EXPECT_TRUE(pProgress->isIndeterminate());
    EXPECT_TRUE(pProgress->isAnimating());
    struct Case
    {
        double percent, shown;
    };
    for (const Case& c : {Case{150.0, 100.0}, Case{-3.0, 0.0}, Case{42.5, 42.5}})
    {
        m_pController->showPercentDone(c.percent);
        EXPECT_FALSE(pProgress->isIndeterminate());
        EXPECT_EQ(pProgress->doubleValue(), c.shown);
    }
    // Asked to show again while shown: the indicator goes and the box is back.
    m_pController->showProgressBar(true);
    EXPECT_EQ(m_pController->progressBar(), nullptr);
    EXPECT_EQ(pLabel->superview(), pBar);
    EXPECT_EQ(pValue->superview(), pBar);
}
