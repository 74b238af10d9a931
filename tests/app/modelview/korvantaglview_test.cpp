/*
 * Drives a GL view and the model view inside it directly, without a running application, and
 * compares what comes out. Mouse events are built in window coordinates, handed to the view's
 * handlers and read back as calls recorded by a tool on the fixture's tool manager. Timers run on
 * a run loop that the tests advance by hand, so no test waits for real time. The tests without the
 * fixture cover pixel format words, the graphics card list and the pixels a window really shows.
 * Tests that need an OpenGL context skip themselves where there is none. Preferences, profile
 * flags and the shell's state are shared by the process, so tests set them before use.
 */
#include "app/modelview/korvantaglview.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/modelview/glcardssystem.h"
#include "app/modelview/mackorvantaview.h"
#include "foundation/diagnostics.h"
#include "foundation/profile.h"
#include "model/draw/offscreenglcontext.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/views/cursor.h"
#include "platform/views/selectionwindow.h"
#include "platform/views/window.h"
#include "render/renderengine.h"
#include "tests/support/boxscene.h"
#include "tests/support/recordingtool_helpers.h"
#include "tests/support/supportfolders_helpers.h"
#include "view/document/preferences.h"
#include "view/document/shellservices.h"
#include "view/toolmanager.h"
#include "viewapi/ianimation.h"

using kvtest::ToolCall;
using platform::Event;

namespace
{

// Short names that keep the event table readable. The first three are modifier keys carried by an
// event, the last three the button bits the view adds to the flags word.
constexpr unsigned kShift = platform::kShiftKeyMask;
constexpr unsigned kControl = platform::kControlKeyMask;
constexpr unsigned kCommand = platform::kCommandKeyMask;
constexpr unsigned kLeft = kLeftButtonHeldMask;
constexpr unsigned kRight = kRightButtonHeldMask;
constexpr unsigned kMiddle = kMiddleButtonHeldMask;

// The GL view 200 x 100 at (10, 20) of a window's content view: events carry window coordinates.
constexpr platform::Rect kViewFrame = {10, 20, 200, 100};

// The log's lines, the diagnostics log's among them.
std::vector<std::string> LogLines(const std::function<void()>& action)
{
    // The sink holds a reference to this local vector, so it has to be removed before the function
    // returns. The earlier diagnostics setting is put back too, so that a caller's setting
    // survives the capture.
    std::vector<std::string> lines;
    const bool bDiagnosticsWere = SetDiagnosticsEnabled(true);
    platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
    action();
    platform::setLogSink(nullptr);
    SetDiagnosticsEnabled(bDiagnosticsWere);
    return lines;
}

// Gives each test a new window holding one GL view, with a recording tool installed in the model
// view. The window owns the content view, which owns the GL view; glView only borrows it and is
// valid until the window is reset.
class KorvantaGLViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The shell state and the main run loop outlive a single test, so both are reset before a
        // view exists that could use them.
        GetShellState().Reset();
        platform::RunLoop::main().reset();
        window = std::make_unique<platform::Window>(platform::Rect{300, 300, 400, 300}, 0);
        auto content = std::make_unique<platform::View>(platform::Rect{0, 0, 400, 300});
        content->addSubview(std::make_unique<KorvantaGLView>(kViewFrame));
        // The content view has just received its only subview, so the front one is the GL view and
        // the downcast holds. It is fetched before the content view is moved into the window.
        glView = static_cast<KorvantaGLView*>(content->subviews().front());
        window->setContentView(std::move(content));
        // A skip here leaves SetUp at once: the test body does not run, but TearDown does, with
        // glView set and no tool pushed.
        if (glView->openGLContext() == nullptr || glView->openGLContext()->drawable() == nullptr)
            GTEST_SKIP() << "no OpenGL context on this system";
        // The raw pointer is kept so that tests can read the recorded calls after the manager has
        // been given the tool. The middle button switch is set first, as the event table expects
        // middle button calls to reach this tool.
        tool = new kvtest::RecordingTool;
        tool->m_bTakesMiddleButton = true;
        manager.PushTool(tool, 1, false);
        glView->GetView()->SetToolManager(&manager, false);
    }
    void TearDown() override
    {
        // The order matters: the model view lets go of the manager first, then the manager is
        // emptied, and last the window goes and takes the views with it. The null check covers a
        // SetUp that stopped before the view was made.
        if (glView != nullptr)
            glView->GetView()->SetToolManager(nullptr, false);
        manager.Clear();
        window.reset();
    }

    // An event at a point of the GL view given with its origin at the top left.
    Event Mouse(Event::Type type, double x, double y, unsigned flags, int clicks = 1)
    {
        // Window coordinates grow upwards, so y is flipped within the view's frame. The point
        // (15.7, 30.2) becomes (10 + 15.7, 20 + 100 - 30.2) = (25.7, 89.8) in the window.
        const platform::Point at = {kViewFrame.x + x, kViewFrame.y + kViewFrame.height - y};
        return Event::mouseEvent(type, at, flags, 0.0, window.get(), clicks);
    }
    void Send(const Event& event)
    {
        // The handlers are called directly, so the window's own event dispatch takes no part. An
        // event type without a case fails the test instead of being dropped silently.
        switch (event.type())
        {
        case Event::Type::LeftMouseDown:
            glView->mouseDown(event);
            break;
        case Event::Type::LeftMouseUp:
            glView->mouseUp(event);
            break;
        case Event::Type::LeftMouseDragged:
            glView->mouseDragged(event);
            break;
        case Event::Type::RightMouseDown:
            glView->rightMouseDown(event);
            break;
        case Event::Type::RightMouseUp:
            glView->rightMouseUp(event);
            break;
        case Event::Type::RightMouseDragged:
            glView->rightMouseDragged(event);
            break;
        case Event::Type::OtherMouseDown:
            glView->otherMouseDown(event);
            break;
        case Event::Type::OtherMouseUp:
            glView->otherMouseUp(event);
            break;
        case Event::Type::OtherMouseDragged:
            glView->otherMouseDragged(event);
            break;
        case Event::Type::MouseMoved:
            glView->mouseMoved(event);
            break;
        default:
            FAIL() << "not a mouse event of the table";
        }
    }

    // Declared first, so the virtual clock is in place before the window, view and manager are
    // constructed and is removed after they are destroyed.
    platform::VirtualClockScope clock;
    std::unique_ptr<platform::Window> window;
    KorvantaGLView* glView = nullptr;
    CToolManager manager;
    kvtest::RecordingTool* tool = nullptr;
};

} // namespace

// Each row: an event, the call the tool receives (empty name: none) and the button bits held after.
TEST_F(KorvantaGLViewTest, MouseEventsBecomeModelViewCallsWithAFlagsWordAndTopLeftPoints)
{
    using T = Event::Type;
    struct Row
    {
        // The text is printed with a failed check, as the rows of a table otherwise look alike in
        // the output.
        const char* what;
        Event::Type type;
        unsigned modifiers;
        int clicks;
        ToolCall call;
        unsigned held;
    };
    // Rows of one sequence run in order and share the held buttons; each sequence ends with none
    // held, so the next starts afresh. Modifiers come from each event and button bits from the
    // held state: a press with Shift gives Shift and left, while the drag after it, sent without
    // Shift, gives left alone. A release clears its bit before the tool is called, hence flags of
    // 0. A left double click is reported on the press, a right one on the release.
    const std::vector<std::vector<Row>> sequences = {
        {
            {"left press", T::LeftMouseDown, kShift, 1, {"LDown", kShift | kLeft, 15, 30}, kLeft},
            {"left drag", T::LeftMouseDragged, 0, 1, {"Move", kLeft, 15, 30}, kLeft},
            {"left release", T::LeftMouseUp, 0, 1, {"LUp", 0, 15, 30}, 0},
        },
        {
            // A double click's second press carries no button bits.
            {"second press", T::LeftMouseDown, kShift, 2, {"LDouble", kShift, 15, 30}, 0},
        },
        {
            // Control-click: a right press whose release comes as a left one and leaves the right bit
            // held until the next move clears every bit.
            {"control press", T::LeftMouseDown, kControl, 1, {"RDown", kControl | kRight, 15, 30}, kRight},
            // (The tool manager drops an up whose down it did not see.)
            {"its release", T::LeftMouseUp, 0, 1, {}, kRight},
            {"a move", T::MouseMoved, kShift, 1, {"Move", kShift, 15, 30}, 0},
        },
        {
            // Control-Command click: the middle button.
            {"press",
             T::LeftMouseDown,
             kControl | kCommand,
             1,
             {"MDown", kControl | kCommand | kMiddle, 15, 30},
             kMiddle},
            {"drag",
             T::LeftMouseDragged,
             kControl | kCommand,
             1,
             {"Move", kControl | kCommand | kMiddle, 15, 30},
             kMiddle},
            {"release", T::LeftMouseUp, 0, 1, {"MUp", 0, 15, 30}, 0},
        },
        {
            {"right press", T::RightMouseDown, 0, 1, {"RDown", kRight, 15, 30}, kRight},
            {"right drag", T::RightMouseDragged, 0, 1, {"Move", kRight, 15, 30}, kRight},
            {"right release", T::RightMouseUp, 0, 1, {"RUp", 0, 15, 30}, 0},
            {"right double", T::RightMouseUp, 0, 2, {"RDouble", 0, 15, 30}, 0},
        },
        {
            // The real middle button.
            {"middle press", T::OtherMouseDown, kShift, 1, {"MDown", kShift | kMiddle, 15, 30}, kMiddle},
            {"middle drag", T::OtherMouseDragged, kShift, 1, {"Move", kShift | kMiddle, 15, 30}, kMiddle},
            {"middle release", T::OtherMouseUp, 0, 1, {"MUp", 0, 15, 30}, 0},
            // A middle double click centres the view; the tool hears nothing.
            {"middle double", T::OtherMouseDown, 0, 2, {}, 0},
        },
    };
    for (const auto& sequence : sequences)
    {
        for (const Row& row : sequence)
        {
            // Emptied before each event, so that the comparison sees the calls of this event alone
            // and an extra call fails it as well.
            tool->m_calls.clear();
            // (15.7, 30.2) from the top left: truncated toward zero.
            Send(Mouse(row.type, 15.7, 30.2, row.modifiers, row.clicks));
            if (row.call.name.empty())
                EXPECT_TRUE(tool->m_calls.empty()) << row.what;
            else
                EXPECT_EQ(tool->m_calls, std::vector<ToolCall>{row.call}) << row.what;
            // Checked after every row, since a wrong bit here would also spoil the flags of the
            // rows that follow.
            EXPECT_EQ(glView->mouseButtonState(), row.held) << row.what;
            // An assertion rather than an expectation, because the next line dereferences the
            // pointer. The event is remembered even in rows where the tool hears nothing.
            ASSERT_NE(glView->lastEvent(), nullptr);
            EXPECT_EQ(glView->lastEvent()->type(), row.type) << row.what;
        }
    }
}

TEST_F(KorvantaGLViewTest, PointsAreTruncatedTowardZeroFromTheTopLeft)
{
    // The negative rows tell truncation from rounding down: -0.5 gives 0 and -1.5 gives -1, where
    // a floor would give -1 and -2. The last row also lies outside the 200 x 100 view and shows
    // that points are not clamped to it.
    struct Row
    {
        double x, y;
        int expectedX, expectedY;
    } rows[] = {{0.0, 0.0, 0, 0},
                {0.9, 0.9, 0, 0},
                {199.5, 99.5, 199, 99},
                {-0.5, -0.5, 0, 0},
                {-1.5, 100.5, -1, 100}};
    for (const Row& row : rows)
    {
        tool->m_calls.clear();
        Send(Mouse(Event::Type::MouseMoved, row.x, row.y, 0));
        // The size is asserted before the first element is read; a missing call would otherwise
        // index an empty vector.
        ASSERT_EQ(tool->m_calls.size(), 1u);
        EXPECT_EQ(tool->m_calls[0].x, row.expectedX) << row.x;
        EXPECT_EQ(tool->m_calls[0].y, row.expectedY) << row.y;
    }
    // The last point on the screen: the window's base point moved by the window's origin.
    const platform::Point screen = glView->lastScreenPoint();
    // Subtracting the window's base point on the screen leaves an offset that does not depend on
    // where the window stands.
    const platform::Point base = window->convertBaseToScreen({0, 0});
    // The last row sent was (-1.5, 100.5), so the expected offsets are 10 - 1.5 = 8.5 and 20 + 100
    // - 100.5 = 19.5. The screen point keeps its fraction, unlike the point given to the tool.
    EXPECT_DOUBLE_EQ(screen.x - base.x, kViewFrame.x - 1.5);
    EXPECT_DOUBLE_EQ(screen.y - base.y, kViewFrame.y + kViewFrame.height - 100.5);
    // And a view point the other way: (x, height - y) in the view, then the window, then the screen.
    const platform::Point point = glView->screenPointWithXY(15, 30);
    // For (15, 30) the view point is (15, 100 - 30) = (15, 70), which makes (25, 90) in the
    // window.
    EXPECT_DOUBLE_EQ(point.x - base.x, kViewFrame.x + 15);
    EXPECT_DOUBLE_EQ(point.y - base.y, kViewFrame.y + 70);
    EXPECT_EQ(glView->GetView()->ScreenPoint(15, 30).x, point.x);
}

TEST_F(KorvantaGLViewTest, TheScrollWheelGivesOneStepEitherWayAndNoneForZero)
{
    // One large positive delta, one small negative one and zero. The small one shows that a
    // fraction below 1 still moves the camera and is not truncated away.
    for (double delta : {3.5, -0.25, 0.0})
    {
        auto eye = [&]
        {
            // Read anew on each call, so that the same lambda gives the position before and after
            // the scroll as plain values.
            const auto& e = glView->GetView()->GetViewDefinition()->GetCamera().GetEye();
            return std::vector<double>{e.X(), e.Y(), e.Z()};
        };
        const std::vector<double> before = eye();
        // The event's point is in window coordinates: (50, 50) lies inside the view's frame, 40
        // from its left and 30 from its bottom.
        glView->scrollWheel(Event::scrollEvent({50, 50}, 0, 0.0, window.get(), 0.0, delta, false));
        const std::vector<double> after = eye();
        // Exact comparison of doubles is right for a zero delta, as the eye must not be touched at
        // all. For the others only a change is checked, not its direction or size.
        if (delta == 0.0)
            EXPECT_EQ(after, before);
        else
            EXPECT_NE(after, before) << delta;
        // Holds for the zero delta too: the event is remembered although the camera stays.
        EXPECT_EQ(glView->lastEvent()->type(), Event::Type::ScrollWheel);
    }
}

TEST_F(KorvantaGLViewTest, TrackingFollowsTheFrameAndTheWindowsMouseMovedEvents)
{
    // A tag of 0 means that no tracking rectangle is set.
    EXPECT_NE(glView->trackingTag(), 0);
    EXPECT_EQ(glView->trackingRectCount(), 1);
    glView->setFrameSize({120, 80});
    // The count stays at 1 after the resize: the old rectangle is replaced, not joined by a second
    // one. The model view's client rectangle takes the new size in the same step.
    EXPECT_EQ(glView->trackingRectCount(), 1);
    EXPECT_EQ(glView->GetView()->GetClientRect().right, 120);
    EXPECT_EQ(glView->GetView()->GetClientRect().bottom, 80);

    // Only the calls for entering and leaving are to be compared below, so whatever the resize may
    // have caused is dropped.
    tool->m_calls.clear();
    glView->mouseEntered(Event(Event::Type::MouseEntered, {20, 20}));
    // The window delivers mouse-moved events only between entering and leaving, so the view has to
    // switch them on and off itself.
    EXPECT_TRUE(window->acceptsMouseMovedEvents());
    EXPECT_TRUE(glView->GetView()->IsMouseInView());
    glView->mouseExited(Event(Event::Type::MouseExited, {0, 0}));
    EXPECT_FALSE(window->acceptsMouseMovedEvents());
    EXPECT_FALSE(glView->GetView()->IsMouseInView());
    EXPECT_EQ(tool->m_calls, (std::vector<ToolCall>{{"Enter"}, {"Leave"}}));

    // A release inside the bounds tells the view the pointer is in it.
    Send(Mouse(Event::Type::RightMouseUp, 5, 50, 0));
    // The exit above had set this to false, so the release alone turned it back on. The helper
    // still flips with the original height of 100: y = 50 lands 50 above the bottom, which is 30
    // below the top of the view now 80 high.
    EXPECT_TRUE(glView->GetView()->IsMouseInView());

    // Leaving the window takes the rectangle away; entering one puts it back.
    glView->viewWillMoveToWindow(nullptr);
    // The notification is called by hand and the view never really leaves its window. That is why
    // viewDidMoveToWindow can set a tracking rectangle again without the view being added anew.
    EXPECT_EQ(glView->trackingTag(), 0);
    EXPECT_EQ(glView->trackingRectCount(), 0);
    glView->viewDidMoveToWindow();
    EXPECT_NE(glView->trackingTag(), 0);
    EXPECT_EQ(glView->trackingRectCount(), 1);
}

namespace
{

// Counts the frames it is asked for and wants more.
class CountingAnimation : public IAnimation
{
public:
    // The count is the tests' only evidence that a timer fired and reached the animation.
    bool NextFrame(IModelView*) override
    {
        ++m_frames;
        return true;
    }
    void Finish() override {}
    void Pause(bool) override {}
    void Release() override {}
    int m_frames = 0;
};

} // namespace

TEST_F(KorvantaGLViewTest, TheFrameTimerIsOneShotAtLeastAMillisecondOnTheRunLoop)
{
    // Lives on the stack of the test while the model view keeps a pointer to it, so the pointer
    // has to be taken back before the test ends.
    CountingAnimation animation;
    glView->GetView()->SetAnimation(&animation);
    // A delay of zero and a negative one are both raised to a millisecond: nothing has run after
    // 0.9 ms, and at 1.1 ms the frame is no longer pending.
    for (double seconds : {0.0, -1.0})
    {
        glView->scheduleNextFrame(seconds);
        // The repeated call must not disturb the one pending frame.
        glView->scheduleNextFrame(seconds);
        EXPECT_TRUE(glView->hasPendingFrame());
        platform::RunLoop::main().advance(0.0009);
        EXPECT_EQ(animation.m_frames, 0);
        platform::RunLoop::main().advance(0.0002);
        // Nothing is pending after the timer fired, although the animation asked for more: the
        // timer does not repeat by itself.
        EXPECT_FALSE(glView->hasPendingFrame());
        // Zeroed so that the second pass can again expect no frame before the millisecond is up,
        // and so that the checks after the loop count from 0.
        animation.m_frames = 0;
    }
    // Two calls in a row leave one timer.
    glView->scheduleNextFrame(0.5);
    glView->scheduleNextFrame(0.25);
    // One second covers both delays, 0.5 and 0.25, so a first timer that was still alive would
    // make the count 2.
    platform::RunLoop::main().advance(1.0);
    EXPECT_EQ(animation.m_frames, 1);
    // A cancelled frame never comes.
    glView->scheduleNextFrame(0.1);
    glView->cancelNextFrame();
    EXPECT_FALSE(glView->hasPendingFrame());
    // Well past the cancelled delay of 0.1; the count of 1 is left over from the step before.
    platform::RunLoop::main().advance(1.0);
    EXPECT_EQ(animation.m_frames, 1);
    // The model view schedules through the GL view with its frame delay.
    glView->GetView()->SetFrameDelay(0.2);
    glView->GetView()->ScheduleNextFrame();
    // The two advances lie on either side of the 0.2 delay: nothing new at 0.19, and the second
    // frame by 0.21.
    platform::RunLoop::main().advance(0.19);
    EXPECT_EQ(animation.m_frames, 1);
    platform::RunLoop::main().advance(0.02);
    EXPECT_EQ(animation.m_frames, 2);
    // The animation is about to go out of scope while the view lives on until TearDown.
    glView->GetView()->SetAnimation(nullptr);
}

TEST_F(KorvantaGLViewTest, ACursorIsShownOverTheVisibleRectangleOnlyWhileSet)
{
    platform::Cursor* hand = platform::Cursor::openHandCursor();
    glView->setCursor(hand);
    EXPECT_EQ(glView->cursor(), hand);
    // Cursor rectangles are rebuilt by hand after each change, since no event loop runs here to do
    // it.
    window->resetCursorRects();
    const platform::Point inside = {kViewFrame.x + 5, kViewFrame.y + 5};
    EXPECT_EQ(window->cursorAtPoint(inside), hand);
    // Cleared through the model view although it was set through the GL view, which shows that
    // both reach the same cursor.
    glView->GetView()->SetCursor(nullptr);
    window->resetCursorRects();
    EXPECT_EQ(window->cursorAtPoint(inside), nullptr);
}

TEST_F(KorvantaGLViewTest, DrawingCanBeBlockedForOneDrawAndOpacityFollowsTheBackground)
{
    // A view is opaque until its model view asks for a transparent background, and it is opaque
    // again when that is withdrawn.
    EXPECT_TRUE(glView->isOpaque());
    glView->GetView()->SetTransparentBackground(true);
    EXPECT_FALSE(glView->isOpaque());
    glView->GetView()->SetTransparentBackground(false);
    // The block lasts for one draw: the drawRect that follows uses it up, so the flag is already
    // down when it is checked.
    glView->blockNextDraw();
    glView->drawRect(glView->bounds());
    EXPECT_FALSE(glView->isDrawingBlocked());
    EXPECT_TRUE(glView->acceptsFirstMouse(nullptr));
}

TEST(KorvantaGLViewFormat, AttributeWordsPerChoice)
{
    using W = std::vector<std::uint32_t>;
    // Depth, stencil, samples and the like are followed by a value; double buffer and backing
    // store stand alone. A 0 ends the list.
    const std::uint32_t kDepth = platform::kOpenGLPFADepthSize, kDouble = platform::kOpenGLPFADoubleBuffer,
                        kBacking = platform::kOpenGLPFABackingStore,
                        kSampleBuffers = platform::kOpenGLPFASampleBuffers,
                        kSamples = platform::kOpenGLPFASamples, kStencil = platform::kOpenGLPFAStencilSize,
                        kAux = platform::kOpenGLPFAAuxBuffers, kRenderer = platform::kOpenGLPFARendererID;
    // With choice 1 fast feedback adds the backing store, and an antialiasing value of 2 or 4 adds
    // the sample words. Choice 2 yields the terminator alone whatever else is set. Choice 3 takes
    // neither of those settings into account and asks for an auxiliary buffer. The software flag
    // appends a renderer whose number differs between choices 1 and 0.
    struct Row
    {
        int choice;
        int fastFeedback;
        int aa;
        bool software;
        W words;
    } rows[] = {
        {1, 0, 0, false, {kDepth, 32, kDouble, kStencil, 8, 0}},
        {1, 1, 0, false, {kDepth, 32, kDouble, kBacking, kStencil, 8, 0}},
        {1, 0, 2, false, {kDepth, 32, kDouble, kSampleBuffers, 1, kSamples, 2, kStencil, 8, 0}},
        {1, 0, 3, false, {kDepth, 32, kDouble, kStencil, 8, 0}}, // only 2 and 4 multisample
        {1, 0, 0, true, {kDepth, 32, kDouble, kStencil, 8, kRenderer, 0x20400, 0}},
        // The largest combination: 13 words, the terminator included.
        {1,
         1,
         4,
         true,
         {kDepth, 32, kDouble, kBacking, kSampleBuffers, 1, kSamples, 4, kStencil, 8, kRenderer, 0x20400, 0}},
        {2, 1, 4, true, {0}},
        {3, 1, 4, false, {kDepth, 32, kDouble, kStencil, 8, kAux, 1, 0}},
        {0, 0, 0, true, {kDepth, 32, kDouble, kStencil, 8, kAux, 1, kRenderer, 0x20200, 0}},
    };
    for (const Row& row : rows)
    {
        // The settings go through the user defaults and a load, as the function under test takes
        // only the choice and the software flag as arguments. The assertion afterwards confirms
        // that the load picked up the new value.
        platform::UserDefaults::standard().setInteger("Korvanta.Preferences.AAMethod", row.aa);
        platform::UserDefaults::standard().setInteger("Korvanta.Preferences.UseFastFeedback7",
                                                      row.fastFeedback);
        Preferences::Load();
        ASSERT_EQ(Preferences::GetAAMethod(), row.aa);
        std::uint32_t words[KorvantaGLView::kNumAttributes];
        // A recognisable filler, so that a returned count larger than the words really written
        // shows up in the comparison.
        std::fill(std::begin(words), std::end(words), 0xdeadu);
        int written = 0;
        const std::vector<std::string> log = LogLines(
            [&] { written = KorvantaGLView::selectFormatAttributes(words, row.choice, row.software); });
        // The returned count includes the terminating 0, which is why each expected list ends with
        // one.
        EXPECT_EQ(W(words, words + written), row.words) << row.choice << " " << row.aa;
        // Asking for the software renderer logs one line, except for choice 2, whose list has no
        // place for a renderer.
        EXPECT_EQ(log.size(), row.software && row.choice != 2 ? 1u : 0u);
        // Each list makes a pixel format: depth 24 and stencil 8, no auxiliary buffers.
        auto format = platform::OpenGLPixelFormat::withAttributes(words);
        ASSERT_NE(format, nullptr);
        // The format holds what was granted, not what was asked: 32 bits of depth become 24, and
        // the auxiliary buffer requested by choices 3 and 0 comes back as 0.
        EXPECT_EQ(format->value(kDepth), 24);
        EXPECT_EQ(format->value(kStencil), 8);
        EXPECT_EQ(format->value(kAux), 0);
    }
    EXPECT_EQ(KorvantaGLView::GetSystemVersionBCD(), 0u);
}

TEST(KorvantaGLViewCards, TheCardScanRunsUntilAScanRecordsAMatch)
{
    // Points the support folders at a temporary directory for the length of this test, so that the
    // list written below is the one the view finds.
    kvtest::SupportFoldersScope folders(std::filesystem::temp_directory_path() / "korvantaglview_cards");
    const std::filesystem::path list = std::filesystem::temp_directory_path() / "korvantaglview_cards" /
                                       "resources" / "Support" / "glcards.dat";
    struct Row
    {
        const char* what;
        const char* file; // null: no list
        bool recordedBefore;
        int fastFeedbackAfter;
        bool recordedAfter;
    } rows[] = {
        {"no list", nullptr, false, 1, false},
        {"no entry for this card", "ALL|NO SUCH VENDOR|ANY\n// ALL|MESA|ANY\n", false, 1, false},
        {"an entry for every Mesa card", "ALL|MESA|ANY\n", false, 0, true},
        {"an entry for system 10.4.3 only", "YES|MESA|ANY\n", false, 1, false},
        {"the scan was recorded before", "ALL|MESA|ANY\n", true, 1, true},
    };
    for (const Row& row : rows)
    {
        // The list of the previous row must not leak into this one. Removing a file that does not
        // exist is no error, so the first row passes here too.
        std::filesystem::remove(list);
        if (row.file != nullptr)
            kvtest::WriteTextFile(list, row.file);
        // The flag, the preference and the list all have to be in place before the view is made
        // and its context becomes current, because the outcome is read straight after that.
        WriteProfileBool(u"GLCARDS", u"GLCARDS", row.recordedBefore ? TRUE : FALSE);
        // Starts at 1 so that a match, which turns it to 0, can be told from no change. The last
        // row stays at 1 with a list that would match, since the recorded flag keeps the scan from
        // running.
        Preferences::SetUseFastFeedback7(1);
        KorvantaGLView view(platform::Rect{0, 0, 32, 24});
        if (view.openGLContext() == nullptr || view.openGLContext()->drawable() == nullptr)
            GTEST_SKIP() << "no OpenGL context on this system";
        view.makeCurrentContext();
        // The vendor string can be asked for only while a context is current. The rows name Mesa,
        // so another driver would give other results.
        if (GLCardsUpper(CurrentGLVendor()).find("MESA") == std::string::npos)
            GTEST_SKIP() << "not a Mesa driver";
        EXPECT_EQ(Preferences::GetUseFastFeedback7(), row.fastFeedbackAfter) << row.what;
        // A scan without a match leaves the flag unset, so a later view scans again.
        EXPECT_EQ(GetProfileBool(u"GLCARDS", u"GLCARDS", FALSE) != FALSE, row.recordedAfter) << row.what;
    }
    // The profile and the preference outlive the test; later tests find no recorded scan and fast
    // feedback on.
    WriteProfileBool(u"GLCARDS", u"GLCARDS", FALSE);
    Preferences::SetUseFastFeedback7(1);
}

TEST(KorvantaGLViewCards, TheShippedListTurnsFastFeedbackOffOnMesasSoftwareRenderer)
{
    KorvantaGLView view(platform::Rect{0, 0, 32, 24});
    // The context is made current inside the condition, as the acceleration check and the vendor
    // and version strings below depend on it.
    if (view.openGLContext() == nullptr || !view.makeCurrentContext())
        GTEST_SKIP() << "no OpenGL context on this system";
    if (view.isAccelerated())
        GTEST_SKIP() << "a hardware renderer";
    // The vendor is put in upper case, the form in which the list spells vendors.
    const GLCardsSystem system{0, GLCardsUpper(CurrentGLVendor()), CurrentGLVersion()};
    // Taken from the program's own resources, not from a temporary folder as in the test above.
    const std::filesystem::path list = platform::Bundle::main().resourcePath() / "Support" / "glcards.dat";
    std::FILE* file = std::fopen(list.c_str(), "r");
    ASSERT_NE(file, nullptr) << "the list beside the program";
    // An expectation rather than an assertion, so that the file is closed even when no entry
    // matches.
    EXPECT_GE(ScanGLCards(file, system, nullptr), 1) << system.vendor << " " << system.version;
    std::fclose(file);
}

// What the window shows, read back as the image of its front buffer (rows top first), by both roads:
// the engine's Scene drawing through the view's render surface, and the model drawn by the view.
TEST(KorvantaGLViewRoad, TheWindowShowsTheFrameWhereTheCameraPutsIt)
{
    kvtest::BoxScene scene;
    if (!scene.view.IsReady())
        GTEST_SKIP() << "no OpenGL context on this system";
    // A static initialiser runs once per process, so repeating the test does not start the engine
    // again. The comma expression only supplies a value to store.
    static const bool s_bEngine = (korvanta::graphics::RenderEngine::Initialize(), true);
    (void)s_bEngine;
    constexpr int kWidth = kvtest::BoxSceneView::kWidth, kHeight = kvtest::BoxSceneView::kHeight;
    for (const bool bScene : {true, false})
    {
        // In force for the whole pass: it is declared before the window and the view and so
        // outlasts both. The first pass draws through the engine's Scene, the second suspends that
        // and must find no Scene.
        CSuspendSceneGraphUse windowRoad(!bScene, false);
        platform::Window window(platform::Rect{100, 100, kWidth, kHeight}, 0);
        auto content = std::make_unique<KorvantaGLView>(platform::Rect{0, 0, kWidth, kHeight});
        // Taken before the view is moved into the window, which owns it from then on.
        KorvantaGLView* glView = content.get();
        window.setContentView(std::move(content));
        CMacKorvantaView* view = glView->GetView();
        ASSERT_NE(view->GetRenderSurface(), nullptr);
        glView->setModel(scene.m_pModel);
        // Gives this view the camera of the box scene's own view, so that points projected by that
        // view predict pixels in this one.
        view->CopyViewDefinition(*scene.view.GetViewDefinition());
        ASSERT_TRUE(glView->displayGL());
        EXPECT_EQ(view->GetScene() != nullptr, bScene);

        // An empty rectangle asks for the whole bounds, as the size checks below confirm.
        std::unique_ptr<platform::BitmapImageRep> image = glView->imageWithTIFFInsideRect({});
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->pixelsWide(), kWidth);
        ASSERT_EQ(image->pixelsHigh(), kHeight);
        // Captures the image pointer by reference, so after the image is replaced further down the
        // same lambda reads the new one.
        auto pixel = [&](int x, int y)
        {
            // Rows are stepped by bytesPerRow, which may be larger than four bytes times the
            // width.
            const unsigned char* p =
                image->bitmapData() + static_cast<size_t>(y) * image->bytesPerRow() + x * 4;
            return tavrel::utils::CColor(p[0], p[1], p[2], p[3]);
        };
        // The model's front face where the camera projects its centre (y from the top), and the clear
        // colour in a corner the box does not cover.
        const POINT front = scene.view.ScreenPoint(kvtest::BoxScene::FrontCentroid());
        // The face is compared with its alpha, the background by colour only.
        EXPECT_EQ(pixel(front.x, front.y).GetRGBA(), kvtest::BoxScene::kFrontColor.GetRGBA()) << bScene;
        EXPECT_EQ(pixel(2, 2).GetRGB(), kvtest::BoxScene::kBackground.GetRGB()) << bScene;
        // A part of the bounds: its rows are the same pixels.
        auto part = glView->imageWithTIFFInsideRect(
            {static_cast<double>(front.x) - 1, static_cast<double>(kHeight - 1 - front.y) - 1, 3, 3});
        // The 3 x 3 part is centred on the front pixel, with y counted from the bottom as the view
        // does. Its middle pixel is one row down and four bytes in, and must equal that pixel in
        // the full image.
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(std::vector<unsigned char>(part->bitmapData() + part->bytesPerRow() + 4,
                                             part->bitmapData() + part->bytesPerRow() + 8),
                  std::vector<unsigned char>(
                      image->bitmapData() + front.y * image->bytesPerRow() + front.x * 4,
                      image->bitmapData() + front.y * image->bytesPerRow() + front.x * 4 + 4));
        // A transparent background clears to nothing.
        view->SetTransparentBackground(true);
        // Has to be drawn again before reading, as the setting changes only what the next frame
        // clears to.
        ASSERT_TRUE(glView->displayGL());
        image = glView->imageWithTIFFInsideRect({});
        EXPECT_EQ(pixel(2, 2).GetAlpha(), 0) << bScene;
        // Done while the view and its window still exist; both are destroyed at the end of the
        // pass.
        view->ReleaseGLObjects();
    }
}

// The zoom window's rectangle, asked for through the shell with the model view, is placed by the GL
// view's own screen points.
TEST_F(KorvantaGLViewTest, TheShellPlacesTheSelectionRectangleOverTheGLView)
{
    // The controller is shared by the whole process, so the test has to end the selection it
    // begins.
    platform::SelectionWindowController& overlay = platform::SelectionWindowController::shared();
    BeginSelectionRect(glView->GetView(), 10, 20);
    EXPECT_EQ(overlay.view(), glView);
    EXPECT_EQ(overlay.anchor(), glView->screenPointWithXY(10, 20));
    ASSERT_NE(overlay.window(), nullptr);
    EXPECT_EQ(overlay.window()->parentWindow(), window.get());
    // From (10, 20) to (30, 5) is 20 to the right and 15 up, so the anchor is the lower left
    // corner and the frame is 20 x 15.
    UpdateSelectionRect(30, 5, true);
    const platform::Point corner = glView->screenPointWithXY(30, 5);
    const platform::Point anchor = overlay.anchor();
    EXPECT_EQ(overlay.window()->frame(),
              (platform::Rect{anchor.x, anchor.y, corner.x - anchor.x, corner.y - anchor.y}));
    EXPECT_TRUE(overlay.window()->selectionView()->drawDashed());
    EndSelectionRect();
    // Ending drops the overlay window and the reference to the GL view, which TearDown is about to
    // destroy.
    EXPECT_EQ(overlay.window(), nullptr);
    EXPECT_EQ(overlay.view(), nullptr);
}
