// A slider (continuous unless told otherwise): a value between a minimum and a maximum, chosen by dragging
// the knob along a bar, by a click on the bar (the knob jumps there), or by the arrow, page and Home/End keys
// while it has focus. Horizontal when wider than high. A continuous slider sends its action to its target
// (null: along the responder chain) at each change while the knob moves; otherwise once, as the mouse goes
// up. Tick marks, when there are any, are evenly spaced over the range and can hold the value to
// themselves. Drawn with cairo like every plain view.
#pragma once

#include <string>

#include "platform/base/string.h"
#include "platform/views/view.h"

namespace platform
{

class Slider : public View
{
public:
    using View::View;

    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }
    // The value follows the range into it.
    void setMinValue(double value);
    void setMaxValue(double value);

    double doubleValue() const { return m_value; }
    // Held to the range (and to the nearest tick mark when only those are allowed); no action.
    void setDoubleValue(double value);
    float floatValue() const { return static_cast<float>(m_value); }
    void setFloatValue(float value) { setDoubleValue(value); }
    // Truncated toward zero, as a cell reads its number as an integer.
    int intValue() const { return static_cast<int>(m_value); }
    void setIntValue(int value) { setDoubleValue(value); }

    bool isContinuous() const { return m_bContinuous; }
    void setContinuous(bool continuous) { m_bContinuous = continuous; }
    // A disabled slider takes no mouse or key.
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool enabled);

    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action) { m_action = action; }
    // Sends the action with the slider as sender; false when nothing took it (or there is none).
    bool sendAction();

    // ---- tick marks: none by default.
    int numberOfTickMarks() const { return m_tickMarks; }
    void setNumberOfTickMarks(int count);
    bool allowsTickMarkValuesOnly() const { return m_bTickValuesOnly; }
    void setAllowsTickMarkValuesOnly(bool only);
    // The value of tick mark index (0 at the minimum); the minimum outside the marks.
    double tickMarkValueAtIndex(int index) const;
    // The value itself without tick marks.
    double closestTickMarkValueToValue(double value) const;

    // The step of the arrow keys: a twentieth of the range, or one mark with tick marks.
    double keyIncrement() const;

    bool isVertical() const { return frame().height > frame().width; }
    // The knob's rectangle in the view's coordinates for the current value.
    Rect knobRect() const;
    // The value the knob's centre would take at a point of the view (held to the range).
    double valueAtPoint(Point point) const;

    // A press on the knob drags it from where it was taken; a press on the bar moves the knob's
    // centre there first.
    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;
    bool acceptsFirstResponder() const override { return m_bEnabled; }
    // Left/Down a step less, Right/Up a step more, Page Up/Down ten steps, Home and End the ends; each
    // change sends the action. Other keys go up the responder chain.
    void keyDown(const Event& event) override;
    void drawRect(Rect dirtyRect) override;

private:
    double barLength() const;
    void moveTo(double value);

    double m_min = 0.0;
    double m_max = 1.0;
    double m_value = 0.0;
    int m_tickMarks = 0;
    bool m_bTickValuesOnly = false;
    bool m_bContinuous = true;
    bool m_bEnabled = true;
    bool m_bTracking = false;
    bool m_bChangedWhileTracking = false;
    double m_grabOffset = 0.0;
    Responder* m_pTarget = nullptr;
    std::string m_action;
};

} // namespace platform

using NSSlider = platform::Slider;
