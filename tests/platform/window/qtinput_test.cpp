// The user's input, made as Qt events and sent to the peers' widgets, reaches the views as platform
// events: at view-local locations, with click counts, Cocoa modifier flags, key codes and characters.
#include "platform/qt/qtinput.h"

#include <gtest/gtest.h>

#include <QtGui/QEnterEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/qtpeers.h"
#include "platform/views/event.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tests/platform/window/window_helpers.h"

namespace
{

using platform::Event;
using platform::Point;
using platform::Rect;
using Type = platform::Event::Type;

struct Seen
{
    Type type;
    Point location; // in the view's own coordinates
    unsigned flags;
    int clickCount;
    double deltaX = 0.0;
    double deltaY = 0.0;
    bool precise = false;
    std::u16string characters{};
    std::u16string ignoringModifiers{};
    unsigned short keyCode = 0;
    bool repeat = false;
};

// A view that notes every event it takes; keys only when it is told to take them.
class RecordingView : public platform::View
{
public:
    RecordingView(Rect frame, std::vector<Seen>& log, bool takesKeys)
        : View(frame), m_log(log), m_bKeys(takesKeys)
    {
    }
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const Event& e) override { note(e); }
    void mouseDragged(const Event& e) override { note(e); }
    void mouseUp(const Event& e) override { note(e); }
    void rightMouseDown(const Event& e) override { note(e); }
    void rightMouseUp(const Event& e) override { note(e); }
    void scrollWheel(const Event& e) override { note(e); }
    void keyDown(const Event& e) override
    {
        if (m_bKeys)
            note(e);
        else
            View::keyDown(e);
    }
    void keyUp(const Event& e) override
    {
        if (m_bKeys)
            note(e);
        else
            View::keyUp(e);
    }
    void flagsChanged(const Event& e) override
    {
        if (m_bKeys)
            note(e);
        else
            View::flagsChanged(e);
    }

private:
    void note(const Event& e)
    {
        Seen seen{e.type(), convertPointFromView(e.locationInWindow(), nullptr), e.modifierFlags(),
                  e.clickCount()};
        seen.deltaX = e.deltaX();
        seen.deltaY = e.deltaY();
        seen.precise = e.hasPreciseScrollingDeltas();
        if (e.isKeyType() || e.type() == Type::FlagsChanged)
        {
            seen.characters = e.characters().units();
            seen.ignoringModifiers = e.charactersIgnoringModifiers().units();
            seen.keyCode = e.keyCode();
            seen.repeat = e.isARepeat();
        }
        m_log.push_back(seen);
    }
    std::vector<Seen>& m_log;
    bool m_bKeys;
};

// A 300 x 150 window at (100, 200) whose content view holds a 100 x 60 view at (50, 40).
class QtInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = std::make_unique<platform::Window>(
            Rect{100, 200, 300, 150}, platform::kTitledWindowMask | platform::kClosableWindowMask);
        m_content = new RecordingView(Rect{0, 0, 300, 150}, m_contentLog, true);
        m_window->setContentView(std::unique_ptr<platform::View>(m_content));
        m_inner = new RecordingView(Rect{50, 40, 100, 60}, m_innerLog, false);
        m_content->addSubview(std::unique_ptr<platform::View>(m_inner));
        m_window->makeKeyAndOrderFront(nullptr);
        m_area = platform::qt::widgetOfWindowPeer(m_window->peer());
        ASSERT_NE(m_area, nullptr);
        ASSERT_TRUE(windowtest::processEventsUntil([this] { return m_area->isVisible(); }));
    }
    void TearDown() override { m_window.reset(); }

    // Qt's point in the content area of a base location.
    QPointF At(double x, double y) const { return QPointF(x, m_area->height() - y); }
    void Mouse(QEvent::Type type, Point base, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint64 time = 0)
    {
        const QPointF local = At(base.x, base.y);
        QMouseEvent event(type, local, m_area->mapToGlobal(local), button, buttons, modifiers);
        event.setTimestamp(time);
        QApplication::sendEvent(m_area, &event);
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text,
             bool repeat = false)
    {
        QKeyEvent event(type, key, modifiers, text, repeat);
        QApplication::sendEvent(m_area, &event);
    }

    std::unique_ptr<platform::Window> m_window;
    RecordingView* m_content = nullptr;
    RecordingView* m_inner = nullptr;
    QWidget* m_area = nullptr;
    std::vector<Seen> m_contentLog;
    std::vector<Seen> m_innerLog;
};

TEST_F(QtInputTest, ALeftDragArrivesAtTheViewThatTookTheDown)
{
    Mouse(QEvent::MouseButtonPress, {60, 50}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    Mouse(QEvent::MouseMove, {70, 55}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    // Dragged out of the view and its window: still the view's drag.
    Mouse(QEvent::MouseMove, {20, 170}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, {25, 175}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(m_innerLog.size(), 4u);
    const struct
    {
        Type type;
        Point location;
        unsigned flags;
    } expected[] = {
        {Type::LeftMouseDown, {10, 10}, platform::kShiftKeyMask},
        {Type::LeftMouseDragged, {20, 15}, platform::kShiftKeyMask},
        {Type::LeftMouseDragged, {-30, 130}, platform::kShiftKeyMask},
        {Type::LeftMouseUp, {-25, 135}, 0},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_innerLog[i].type, expected[i].type);
        EXPECT_EQ(m_innerLog[i].location, expected[i].location);
        EXPECT_EQ(m_innerLog[i].flags & platform::kDeviceIndependentModifierFlagsMask, expected[i].flags);
        EXPECT_EQ(m_innerLog[i].clickCount, 1);
    }
    EXPECT_TRUE(m_contentLog.empty());
}

TEST_F(QtInputTest, ClicksCountOnFromQtsDoubleClick)
{
    const Point p{200, 100};
    Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 1000);
    Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 1050);
    Mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 1100);
    Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 1150);
    Mouse(QEvent::MouseButtonPress, {201, 101}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 1200);
    Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 1250);
    // Long after: a new first click.
    Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 9000);
    std::vector<int> counts;
    for (const Seen& seen : m_contentLog)
        counts.push_back(seen.clickCount);
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2, 2, 3, 3, 1}));
}

// Clicks made as the window system makes them, through Qt's own double-click detection.
TEST_F(QtInputTest, ADoubleClickFromTheWindowSystemCountsOneThenTwo)
{
    QWindow* handle = m_area->window()->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint at = m_area->mapTo(m_area->window(), QPoint(200, 50));
    // QTest spaces single clicks beyond the double-click interval; a double click it makes at once.
    QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, at);
    std::vector<std::pair<Type, int>> seen;
    for (const Seen& s : m_contentLog)
        seen.emplace_back(s.type, s.clickCount);
    const std::vector<std::pair<Type, int>> expected = {
        {Type::LeftMouseDown, 1}, {Type::LeftMouseUp, 1}, {Type::LeftMouseDown, 2}, {Type::LeftMouseUp, 2}};
    EXPECT_EQ(seen, expected);
}

// A key typed as the window system sends it reaches the first responder, down and up.
TEST_F(QtInputTest, AKeyFromTheWindowSystemReachesTheFirstResponder)
{
    ASSERT_TRUE(m_window->makeFirstResponder(m_content));
    ASSERT_TRUE(windowtest::processEventsUntil([this] { return m_area->window()->isActiveWindow(); }));
    // Shift goes down first and up last: the modifier changes come as their own events.
    QTest::keyClick(m_area->window()->windowHandle(), Qt::Key_B, Qt::ShiftModifier);
    const unsigned mask = platform::kDeviceIndependentModifierFlagsMask;
    ASSERT_EQ(m_contentLog.size(), 4u);
    EXPECT_EQ(m_contentLog[0].type, Type::FlagsChanged);
    EXPECT_EQ(m_contentLog[0].flags & mask, platform::kShiftKeyMask);
    EXPECT_EQ(m_contentLog[1].type, Type::KeyDown);
    // (QTest types the letter as its lower case whatever the Shift; X11 would type "B".)
    EXPECT_EQ(m_contentLog[1].ignoringModifiers, u"b");
    EXPECT_EQ(m_contentLog[1].keyCode, 11); // the Mac code of B
    EXPECT_EQ(m_contentLog[1].flags & mask, platform::kShiftKeyMask);
    EXPECT_EQ(m_contentLog[2].type, Type::KeyUp);
    EXPECT_EQ(m_contentLog[3].type, Type::FlagsChanged);
    EXPECT_EQ(m_contentLog[3].flags & mask, 0u);
}

TEST_F(QtInputTest, ScrollsInLinesAndInPoints)
{
    const QPointF local = At(60, 50);
    QWheelEvent lines(local, m_area->mapToGlobal(local), QPoint(), QPoint(-120, 240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_area, &lines);
    QWheelEvent points(local, m_area->mapToGlobal(local), QPoint(3, -7), QPoint(0, -120), Qt::NoButton,
                       Qt::NoModifier, Qt::ScrollUpdate, false);
    QApplication::sendEvent(m_area, &points);
    ASSERT_EQ(m_innerLog.size(), 2u);
    EXPECT_EQ(m_innerLog[0].type, Type::ScrollWheel);
    EXPECT_EQ(m_innerLog[0].location, (Point{10, 10}));
    EXPECT_DOUBLE_EQ(m_innerLog[0].deltaX, -1.0);
    EXPECT_DOUBLE_EQ(m_innerLog[0].deltaY, 2.0);
    EXPECT_FALSE(m_innerLog[0].precise);
    EXPECT_EQ(m_innerLog[0].flags & platform::kDeviceIndependentModifierFlagsMask, platform::kCommandKeyMask);
    EXPECT_DOUBLE_EQ(m_innerLog[1].deltaX, 3.0);
    EXPECT_DOUBLE_EQ(m_innerLog[1].deltaY, -7.0);
    EXPECT_TRUE(m_innerLog[1].precise);
}

TEST_F(QtInputTest, KeysCarryTheKeyTablesFlagsCodesAndCharacters)
{
    ASSERT_TRUE(m_window->makeFirstResponder(m_content));
    Key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier, QString(QChar(0x01)));
    Key(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    Key(QEvent::KeyPress, Qt::Key_Left, Qt::KeypadModifier, QString(), true);
    Key(QEvent::KeyRelease, Qt::Key_Left, Qt::KeypadModifier, QString(), false);
    // X11 reports the modifiers as they were before the key; Qt gives them as they are after it.
    Key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, QString());
    Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, QString());
    ASSERT_EQ(m_contentLog.size(), 6u);
    const unsigned mask = platform::kDeviceIndependentModifierFlagsMask;

    const Seen& control = m_contentLog[0];
    EXPECT_EQ(control.type, Type::KeyDown);
    // Linux Control is Command; Shift stays Shift.
    EXPECT_EQ(control.flags & mask, platform::kShiftKeyMask | platform::kCommandKeyMask);
    // X11 types ^A; the event carries the key, as a Mac's Command-Shift-A does.
    EXPECT_EQ(control.characters, u"A");
    EXPECT_EQ(control.ignoringModifiers, u"a");
    EXPECT_EQ(control.keyCode, 0);
    EXPECT_FALSE(control.repeat);

    const Seen& enter = m_contentLog[1];
    EXPECT_EQ(enter.characters, std::u16string(1, platform::kEnterCharacter));
    EXPECT_EQ(enter.keyCode, 0x4C);
    EXPECT_NE(enter.flags & platform::kNumericPadKeyMask, 0u);

    const Seen& repeat = m_contentLog[2];
    EXPECT_EQ(repeat.characters, std::u16string(1, platform::kLeftArrowFunctionKey));
    EXPECT_TRUE(repeat.repeat);
    EXPECT_EQ(m_contentLog[3].type, Type::KeyUp);
    EXPECT_FALSE(m_contentLog[3].repeat);

    EXPECT_EQ(m_contentLog[4].type, Type::FlagsChanged);
    EXPECT_EQ(m_contentLog[4].flags & mask, platform::kShiftKeyMask);
    EXPECT_EQ(m_contentLog[4].keyCode, 0x38); // the Mac code of Shift
    EXPECT_EQ(m_contentLog[5].type, Type::FlagsChanged);
    EXPECT_EQ(m_contentLog[5].flags & mask, 0u);
}

TEST_F(QtInputTest, AKeyTheFirstResponderLeavesGoesUpTheChain)
{
    // The inner view takes focus but not keys: its next responder, the content view, gets them.
    ASSERT_TRUE(m_window->makeFirstResponder(m_inner));
    m_inner->setNextResponder(m_content);
    Key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_TRUE(m_innerLog.empty());
    ASSERT_EQ(m_contentLog.size(), 1u);
    EXPECT_EQ(m_contentLog[0].characters, u"x");
    EXPECT_EQ(m_contentLog[0].keyCode, 7); // the Mac code of X
}

// A window that notes the pointer entering and leaving it.
class CrossedWindow : public platform::Window
{
public:
    using Window::Window;
    void mouseEntered(const Event& e) override { crossings.push_back({e.type(), e.locationInWindow()}); }
    void mouseExited(const Event& e) override { crossings.push_back({e.type(), e.locationInWindow()}); }
    std::vector<std::pair<Type, Point>> crossings;
};

TEST(QtInputCrossingTest, ThePointerEnteringAndLeavingTheWindowIsTold)
{
    CrossedWindow window(Rect{100, 200, 300, 150}, platform::kTitledWindowMask);
    window.orderFront(nullptr);
    QWidget* area = platform::qt::widgetOfWindowPeer(window.peer());
    ASSERT_NE(area, nullptr);
    const QPointF at(30, 50);
    QEnterEvent enter(at, at, area->mapToGlobal(at));
    QApplication::sendEvent(area, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(area, &leave);
    ASSERT_EQ(window.crossings.size(), 2u);
    EXPECT_EQ(window.crossings[0], std::make_pair(Type::MouseEntered, Point{30, 100}));
    // Leaving carries the last place the pointer was seen.
    EXPECT_EQ(window.crossings[1], std::make_pair(Type::MouseExited, Point{30, 100}));
}

} // namespace
