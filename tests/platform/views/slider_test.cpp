#include "platform/views/slider.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/application/backend.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/event.h"
#include "platform/views/window.h"
#include "tests/support/control_helpers.h"

using namespace platform;

namespace
{

// Takes "slid:" and notes the sender's value each time.
struct SlideTaker : kvtest::ActionTaker<Slider, double>
{
    SlideTaker() : ActionTaker("slid:", [](Slider* slider) { return slider->doubleValue(); }) {}
};

Event SlideKey(char16_t key)
{
    return kvtest::KeyDown(std::u16string(1, key));
}

// A horizontal slider 0..100 whose bar is 100 points long: at window x the knob's centre stands at
// value x - 16 (the slider starts at 10, the bar half a knob further).
struct SliderInWindow
{
    SliderInWindow()
    {
        slider = static_cast<Slider*>(
            window.contentView()->addSubview(std::make_unique<Slider>(Rect{10, 5, 112, 20})));
        slider->setMinValue(0);
        slider->setMaxValue(100);
        slider->setTarget(&taker);
        slider->setAction("slid:");
        window.makeKeyAndOrderFront(nullptr);
    }
    void Mouse(Event::Type type, double x)
    {
        window.sendEvent(Event::mouseEvent(type, Point{x, 15}, 0, 0, &window, 1, 0));
    }

    Window window{Rect{0, 0, 200, 40}, kTitledWindowMask};
    Slider* slider = nullptr;
    SlideTaker taker;
};

} // namespace

TEST(Slider, ValuesStayInTheRangeAndOnTheMarks)
{
    Slider slider(Rect{0, 0, 112, 20});
    EXPECT_TRUE(slider.isContinuous());
    slider.setMaxValue(100);
    slider.setDoubleValue(150);
    EXPECT_EQ(slider.doubleValue(), 100);
    slider.setDoubleValue(-5);
    EXPECT_EQ(slider.doubleValue(), 0);
    slider.setDoubleValue(std::nan(""));
    EXPECT_EQ(slider.doubleValue(), 0);
    // The value follows a range that moves past it; the integer reading truncates.
    slider.setDoubleValue(60.7);
    EXPECT_EQ(slider.intValue(), 60);
    slider.setMaxValue(50);
    EXPECT_EQ(slider.doubleValue(), 50);
    slider.setMinValue(70);
    slider.setMaxValue(100);
    EXPECT_EQ(slider.doubleValue(), 70);
    // A start slider set to s + 5 beyond its end reads back the end.
    slider.setDoubleValue(102);
    EXPECT_EQ(slider.doubleValue(), 100);

    slider.setMinValue(0);
    slider.setNumberOfTickMarks(5);
    EXPECT_EQ(slider.tickMarkValueAtIndex(1), 25);
    EXPECT_EQ(slider.tickMarkValueAtIndex(4), 100);
    EXPECT_EQ(slider.closestTickMarkValueToValue(62), 50);
    slider.setDoubleValue(37);
    EXPECT_EQ(slider.doubleValue(), 37);
    slider.setAllowsTickMarkValuesOnly(true);
    EXPECT_EQ(slider.doubleValue(), 25);
    slider.setDoubleValue(88);
    EXPECT_EQ(slider.doubleValue(), 100);
    EXPECT_EQ(slider.keyIncrement(), 25);
}

// A press on the bar moves the knob there; the knob taken off its centre keeps that offset while it
// is dragged. A continuous slider tells at every change, in order.
TEST(Slider, DraggingAContinuousSliderSendsEachChange)
{
    SliderInWindow f;
    f.Mouse(Event::Type::LeftMouseDown, 46);
    EXPECT_EQ(f.slider->doubleValue(), 30);
    f.Mouse(Event::Type::LeftMouseDragged, 66);
    f.Mouse(Event::Type::LeftMouseDragged, 66); // no change: no action
    f.Mouse(Event::Type::LeftMouseDragged, 500);
    f.Mouse(Event::Type::LeftMouseUp, 500);
    EXPECT_EQ(f.taker.values, (std::vector<double>{30, 50, 100}));

    // The knob's centre is at 116; taken at 112 and moved by -30, the value goes down by 30.
    f.taker.values.clear();
    f.Mouse(Event::Type::LeftMouseDown, 112);
    EXPECT_EQ(f.slider->doubleValue(), 100);
    f.Mouse(Event::Type::LeftMouseDragged, 82);
    f.Mouse(Event::Type::LeftMouseUp, 82);
    EXPECT_EQ(f.taker.values, (std::vector<double>{70}));
}

TEST(Slider, ASliderThatIsNotContinuousTellsOnceAsTheKnobIsLetGo)
{
    SliderInWindow f;
    f.slider->setContinuous(false);
    f.Mouse(Event::Type::LeftMouseDown, 26);
    f.Mouse(Event::Type::LeftMouseDragged, 56);
    f.Mouse(Event::Type::LeftMouseDragged, 76);
    EXPECT_TRUE(f.taker.values.empty());
    EXPECT_EQ(f.slider->doubleValue(), 60);
    f.Mouse(Event::Type::LeftMouseUp, 86);
    EXPECT_EQ(f.taker.values, (std::vector<double>{70}));
    // Pressed and let go where the knob already stands: nothing to tell.
    f.Mouse(Event::Type::LeftMouseDown, 86);
    f.Mouse(Event::Type::LeftMouseUp, 86);
    EXPECT_EQ(f.taker.values.size(), 1u);

    // Disabled, the slider takes no press.
    f.slider->setEnabled(false);
    f.Mouse(Event::Type::LeftMouseDown, 16);
    f.Mouse(Event::Type::LeftMouseUp, 16);
    EXPECT_EQ(f.slider->doubleValue(), 70);
}

TEST(Slider, KeysStepTheValueAndSendTheAction)
{
    SliderInWindow f;
    f.slider->setDoubleValue(50);
    ASSERT_TRUE(f.window.makeFirstResponder(f.slider));
    struct Case
    {
        char16_t key;
        double value;
    };
    const Case cases[] = {
        {kRightArrowFunctionKey, 55}, {kUpArrowFunctionKey, 60}, {kLeftArrowFunctionKey, 55},
        {kDownArrowFunctionKey, 50},  {kPageUpFunctionKey, 100}, {kRightArrowFunctionKey, 100},
        {kHomeFunctionKey, 0},        {kPageDownFunctionKey, 0}, {kEndFunctionKey, 100},
    };
    for (const Case& c : cases)
    {
        f.window.sendEvent(SlideKey(c.key));
        EXPECT_EQ(f.slider->doubleValue(), c.value) << int(c.key);
    }
    // Keys at an end that change nothing send nothing.
    EXPECT_EQ(f.taker.values, (std::vector<double>{55, 60, 55, 50, 100, 0, 100}));
    f.slider->setEnabled(false);
    f.window.sendEvent(SlideKey(kHomeFunctionKey));
    EXPECT_EQ(f.slider->doubleValue(), 100);
}

// Higher than wide, the slider runs upwards: the bottom is the minimum.
TEST(Slider, AVerticalSliderRunsUp)
{
    Slider slider(Rect{0, 0, 20, 62});
    slider.setMaxValue(10);
    EXPECT_TRUE(slider.isVertical());
    EXPECT_EQ(slider.valueAtPoint({10, 6}), 0);
    EXPECT_EQ(slider.valueAtPoint({10, 31}), 5);
    EXPECT_EQ(slider.valueAtPoint({10, 90}), 10);
    slider.setDoubleValue(10);
    EXPECT_EQ(slider.knobRect(), (Rect{0, 50, 20, 12}));
}

// Under the Qt backend the slider shows through its peer: a press, a drag and a release handed to
// the window's Qt widget as the window system would move the knob and send each change.
TEST(Slider, DraggingAtThePeerMovesTheKnob)
{
    SliderInWindow f;
    if (isHeadless())
    {
        EXPECT_EQ(f.slider->peer(), nullptr);
        return;
    }
    QWidget* area = qt::widgetOfWindowPeer(f.window.peer());
    ASSERT_NE(area, nullptr);
    ASSERT_NE(f.slider->peer(), nullptr);
    // Window x as the knob's value + 16 (see SliderInWindow); the area is top-left, 40 high.
    const auto send = [area](QEvent::Type type, double x, Qt::MouseButtons buttons)
    {
        const QPointF at(x, 40.0 - 15.0);
        QMouseEvent event(type, at, area->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    };
    send(QEvent::MouseButtonPress, 36, Qt::LeftButton);
    send(QEvent::MouseMove, 56, Qt::LeftButton);
    send(QEvent::MouseMove, 96, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 96, Qt::NoButton);
    EXPECT_EQ(f.taker.values, (std::vector<double>{20, 40, 80}));
    EXPECT_EQ(f.slider->doubleValue(), 80);
}
