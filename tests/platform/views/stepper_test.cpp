/*
 * Checks a stepper control from its bare arithmetic up to real input. The first two tests call a
 * lone stepper directly, for stepping, limits and rejected settings. The others put one in a
 * window through a shared fixture and send it mouse or key events, comparing the values its action
 * delivered, in order. Time is virtual: held presses repeat when a test advances the main run
 * loop, so nothing waits. The last test enters through the Qt widget and needs a display backend.
 */
#include "platform/views/stepper.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

#include "platform/application/backend.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/event.h"
#include "platform/views/window.h"
#include "tests/support/control_helpers.h"

using namespace platform;

namespace
{

// Takes "stepped:" and notes the sender's value each time.
struct StepTaker : kvtest::ActionTaker<Stepper, double>
{
    StepTaker() : ActionTaker("stepped:", [](Stepper* stepper) { return stepper->doubleValue(); }) {}
};

Event StepKey(char16_t key)
{
    return kvtest::KeyDown(std::u16string(1, key));
}

// A stepper 0..10 by 2 at (10, 5), 15 wide and 22 high: its upper arrow is above window y 16.
struct StepperInWindow
{
    StepperInWindow()
    {
        RunLoop::main().reset();
        // The content view owns the stepper from here on; the fixture keeps a plain pointer, good
        // while the window lives.
        stepper = static_cast<Stepper*>(
            window.contentView()->addSubview(std::make_unique<Stepper>(Rect{10, 5, 15, 22})));
        stepper->setMaxValue(10);
        stepper->setIncrement(2);
        stepper->setTarget(&taker);
        stepper->setAction("stepped:");
        // The window must be in front, or a click would merely bring it forward instead of
        // reaching the stepper.
        window.makeKeyAndOrderFront(nullptr);
    }
    ~StepperInWindow() { RunLoop::main().reset(); }
    void Mouse(Event::Type type, double y)
    {
        window.sendEvent(Event::mouseEvent(type, Point{17, y}, 0, 0, &window, 1, 0));
    }

    // Declared first, so the virtual clock is in place before the window and the stepper exist and
    // goes away after them.
    VirtualClockScope clock;
    Window window{Rect{0, 0, 100, 40}, kTitledWindowMask};
    Stepper* stepper = nullptr;
    StepTaker taker;
};

} // namespace

TEST(Stepper, StepsStopAtTheEndsOrWrapRound)
{
    struct Case
    {
        bool wraps;
        double start;
        int direction;
        double expected;
    };
    // Range 0..10 by 3.
    const Case cases[] = {
        {false, 9, 1, 10}, {false, 10, 1, 10}, {false, 1, -1, 0}, {false, 4, 1, 7},
        {true, 9, 1, 0},   {true, 10, 1, 0},   {true, 1, -1, 10}, {true, 4, -1, 1},
    };
    // Going past an end does not carry the excess over: 9 + 3 = 12 gives 10 when held and 0 when
    // wrapping, not 2.
    for (const Case& c : cases)
    {
        Stepper stepper(Rect{0, 0, 15, 22});
        stepper.setMaxValue(10);
        stepper.setIncrement(3);
        stepper.setValueWraps(c.wraps);
        // Set after the maximum, because a value is clamped to the range in force when it is set.
        stepper.setDoubleValue(c.start);
        stepper.step(c.direction);
        EXPECT_EQ(stepper.doubleValue(), c.expected) << c.wraps << " " << c.start << " " << c.direction;
    }
}

TEST(Stepper, ValuesAndIncrementsAreHeldSane)
{
    Stepper stepper(Rect{0, 0, 15, 22});
    EXPECT_FALSE(stepper.valueWraps());
    EXPECT_TRUE(stepper.autorepeat());
    stepper.setMinValue(-5);
    stepper.setMaxValue(5);
    stepper.setDoubleValue(99);
    EXPECT_EQ(stepper.doubleValue(), 5);
    // NaN has no place in the range and falls to the minimum, -5.
    stepper.setDoubleValue(std::nan(""));
    EXPECT_EQ(stepper.doubleValue(), -5);
    // Raising the minimum pulls the present value along, from -5 to 0.
    stepper.setMinValue(0);
    EXPECT_EQ(stepper.doubleValue(), 0);
    stepper.setIncrement(0.5);
    // Zero, negative and NaN increments are ignored, so the 0.5 set before them stays.
    stepper.setIncrement(0);
    stepper.setIncrement(-1);
    stepper.setIncrement(std::nan(""));
    EXPECT_EQ(stepper.increment(), 0.5);
    // A value set in code need not be a multiple of the increment; as an integer it is cut, not
    // rounded, so 2.7 reads 2.
    stepper.setDoubleValue(2.7);
    EXPECT_EQ(stepper.intValue(), 2);
}

TEST(Stepper, ClicksOnTheArrowsStepAndSend)
{
    StepperInWindow f;
    f.Mouse(Event::Type::LeftMouseDown, 22);
    f.Mouse(Event::Type::LeftMouseUp, 22);
    f.Mouse(Event::Type::LeftMouseDown, 22);
    f.Mouse(Event::Type::LeftMouseUp, 22);
    f.Mouse(Event::Type::LeftMouseDown, 8);
    f.Mouse(Event::Type::LeftMouseUp, 8);
    EXPECT_EQ(f.taker.values, (std::vector<double>{2, 4, 2}));
    EXPECT_FALSE(f.stepper->isTracking());
    // A disabled stepper takes no click.
    f.stepper->setEnabled(false);
    f.Mouse(Event::Type::LeftMouseDown, 22);
    f.Mouse(Event::Type::LeftMouseUp, 22);
    EXPECT_EQ(f.stepper->doubleValue(), 2);
}

TEST(Stepper, HeldDownItRepeatsUntilTheMouseGoesUp)
{
    StepperInWindow f;
    f.Mouse(Event::Type::LeftMouseDown, 22);
    EXPECT_TRUE(f.stepper->isTracking());
    RunLoop::main().advance(Stepper::kRepeatDelay - 0.01);
    EXPECT_EQ(f.taker.values, (std::vector<double>{2}));
    // The repeat goes on past the end, held there.
    RunLoop::main().advance(0.01 + 4 * Stepper::kRepeatInterval);
    EXPECT_EQ(f.taker.values, (std::vector<double>{2, 4, 6, 8, 10, 10}));
    f.Mouse(Event::Type::LeftMouseUp, 22);
    RunLoop::main().advance(1.0);
    EXPECT_EQ(f.taker.values.size(), 6u);

    // Without autorepeat a held arrow steps once.
    f.stepper->setAutorepeat(false);
    f.Mouse(Event::Type::LeftMouseDown, 8);
    RunLoop::main().advance(1.0);
    f.Mouse(Event::Type::LeftMouseUp, 8);
    EXPECT_EQ(f.taker.values, (std::vector<double>{2, 4, 6, 8, 10, 10, 8}));
}

TEST(Stepper, ArrowKeysStep)
{
    StepperInWindow f;
    // Keys go to the window's first responder, so the stepper must hold the keyboard first.
    f.window.makeFirstResponder(f.stepper);
    f.window.sendEvent(StepKey(kUpArrowFunctionKey));
    f.window.sendEvent(StepKey(kUpArrowFunctionKey));
    f.window.sendEvent(StepKey(kDownArrowFunctionKey));
    EXPECT_EQ(f.taker.values, (std::vector<double>{2, 4, 2}));
}

// Under the Qt backend the stepper shows through its peer: a press on the upper arrow handed to the
// window's Qt widget steps up and, held, repeats.
TEST(Stepper, PressesAtThePeerStep)
{
    StepperInWindow f;
    if (isHeadless())
    {
        EXPECT_EQ(f.stepper->peer(), nullptr);
        return;
    }
    QWidget* area = qt::widgetOfWindowPeer(f.window.peer());
    ASSERT_NE(area, nullptr);
    ASSERT_NE(f.stepper->peer(), nullptr);
    const auto send = [area](QEvent::Type type, Qt::MouseButtons buttons)
    {
        // Qt counts y downwards from the top: window y 22 in a window 40 high is 18 here.
        const QPointF at(17.0, 40.0 - 22.0);
        QMouseEvent event(type, at, area->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    // Exactly the delay gives one repeat: 2 from the press, then 4.
    RunLoop::main().advance(Stepper::kRepeatDelay);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(f.taker.values, (std::vector<double>{2, 4}));
}
