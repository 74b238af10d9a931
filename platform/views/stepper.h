// A stepper: two small arrows that step a value up or down by an increment between a minimum and a
// maximum. A click on the upper arrow adds the increment, on the lower one takes it away; held down, an
// autorepeating stepper keeps stepping (first after half a second, then ten times a second) until the
// mouse goes up. A step past an end stops at that end, or, when the stepper wraps, goes round to the
// other end. Each step sends the action to the target (null: along the responder chain). The Up and
// Down arrow keys step while it has focus. Drawn with cairo like every plain view.
#pragma once

#include <string>

#include "platform/base/runloop.h"
#include "platform/views/view.h"

namespace platform
{

class Stepper : public View
{
public:
    using View::View;
    ~Stepper() override;

    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }
    // The value follows the range into it.
    void setMinValue(double value);
    void setMaxValue(double value);
    // At most the range's width; 0 or less keeps the increment there was.
    double increment() const { return m_increment; }
    void setIncrement(double increment);

    double doubleValue() const { return m_value; }
    // Held to the range; no action.
    void setDoubleValue(double value);
    float floatValue() const { return static_cast<float>(m_value); }
    void setFloatValue(float value) { setDoubleValue(value); }
    // Truncated toward zero, as a cell reads its number as an integer.
    int intValue() const { return static_cast<int>(m_value); }
    void setIntValue(int value) { setDoubleValue(value); }

    // Off by default.
    bool valueWraps() const { return m_bWraps; }
    void setValueWraps(bool wraps) { m_bWraps = wraps; }
    // On by default.
    bool autorepeat() const { return m_bAutorepeat; }
    void setAutorepeat(bool autorepeat) { m_bAutorepeat = autorepeat; }

    // A disabled stepper takes no mouse or key.
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool enabled);

    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action) { m_action = action; }
    // Sends the action with the stepper as sender; false when nothing took it (or there is none).
    bool sendAction();

    // One step up (+1) or down (-1) as a click does: the new value, then the action.
    void step(int direction);

    // The arrows' rectangles in the view's coordinates: the upper half and the lower half.
    Rect upArrowRect() const;
    Rect downArrowRect() const;
    // Whether an arrow is held down (drawn pressed, stepping while autorepeat is on).
    bool isTracking() const { return m_direction != 0; }

    void mouseDown(const Event& event) override;
    void mouseUp(const Event& event) override;
    bool acceptsFirstResponder() const override { return m_bEnabled; }
    // Up steps up, Down steps down; other keys go up the responder chain.
    void keyDown(const Event& event) override;
    void drawRect(Rect dirtyRect) override;

    // The autorepeat's delay before the second step and its interval after, in seconds.
    static constexpr double kRepeatDelay = 0.5;
    static constexpr double kRepeatInterval = 0.1;

private:
    void stopRepeating();

    double m_min = 0.0;
    double m_max = 59.0;
    double m_increment = 1.0;
    double m_value = 0.0;
    bool m_bWraps = false;
    bool m_bAutorepeat = true;
    bool m_bEnabled = true;
    int m_direction = 0;
    RunLoop::Id m_repeatTimer = 0;
    Responder* m_pTarget = nullptr;
    std::string m_action;
};

} // namespace platform

using NSStepper = platform::Stepper;
