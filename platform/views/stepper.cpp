/*
 * Moves a value by an increment from clicks, a held button or the arrow keys, and sends the action
 * after each step. A press picks the direction from the half that was hit, steps once and may
 * start a run loop timer that calls the same step. The direction and the timer's id together are
 * the pressed state, and stopRepeating ends both.
 */
#include "platform/views/stepper.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/views/event.h"

namespace platform
{

Stepper::~Stepper()
{
    // The timer's callback holds a bare pointer to this stepper, so it must be cancelled before
    // the object goes.
    stopRepeating();
}

void Stepper::setMinValue(double value)
{
    // Comparisons with NaN are false, so a NaN limit would no longer hold the value.
    if (std::isnan(value))
        return;
    m_min = value;
    setDoubleValue(m_value);
}

void Stepper::setMaxValue(double value)
{
    if (std::isnan(value))
        return;
    m_max = value;
    setDoubleValue(m_value);
}

void Stepper::setIncrement(double increment)
{
    // Written as a negated test so that NaN is refused along with zero and negative increments.
    if (!(increment > 0.0) || !std::isfinite(increment))
        return;
    m_increment = increment;
}

void Stepper::setDoubleValue(double value)
{
    // A range given upside down (maximum below minimum) holds the value at the minimum.
    double held = std::isnan(value) ? m_min : value;
    held = std::min(held, m_max);
    held = std::max(held, m_min);
    if (held != m_value)
        setNeedsDisplay(true);
    m_value = held;
}

void Stepper::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
    if (!enabled)
        stopRepeating();
    setNeedsDisplay(true);
}

bool Stepper::sendAction()
{
    return !m_action.empty() && platform::sendAction(m_action, m_pTarget, this);
}

void Stepper::step(int direction)
{
    if (direction == 0)
        return;
    // The sign of direction alone counts: step(3) still moves by one increment.
    const double next = m_value + (direction > 0 ? m_increment : -m_increment);
    // The overshoot is not carried round: over 0 to 59 with an increment of 10, a wrapping stepper
    // goes from 55 to 0.
    double value = next;
    // Past an end a wrapping stepper goes round to the other end; any other stops at the end.
    if (next > m_max)
        value = m_bWraps ? m_min : m_max;
    else if (next < m_min)
        value = m_bWraps ? m_max : m_min;
    setDoubleValue(value);
    // Sent even when the value stayed where it was, as at an end without wrapping.
    sendAction();
}

Rect Stepper::upArrowRect() const
{
    const Rect b = bounds();
    // The upper half starts at the middle because y grows upward here.
    return {b.x, b.y + b.height / 2.0, b.width, b.height / 2.0};
}

Rect Stepper::downArrowRect() const
{
    const Rect b = bounds();
    return {b.x, b.y, b.width, b.height / 2.0};
}

void Stepper::stopRepeating()
{
    if (m_repeatTimer != 0)
        RunLoop::main().cancelTimer(m_repeatTimer);
    m_repeatTimer = 0;
    // Tested before the direction is cleared, as an arrow drawn pressed needs redrawing.
    if (m_direction != 0)
        setNeedsDisplay(true);
    m_direction = 0;
}

void Stepper::mouseDown(const Event& event)
{
    if (!m_bEnabled)
        return;
    // Ends an earlier press first, so that its timer is not lost when a new id is stored.
    stopRepeating();
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    if (upArrowRect().contains(point))
        m_direction = 1;
    else if (downArrowRect().contains(point))
        m_direction = -1;
    else
        return;
    setNeedsDisplay(true);
    step(m_direction);
    // The action just sent may have disabled the stepper, which clears the direction; no timer is
    // started then.
    if (m_bAutorepeat && m_direction != 0)
    {
        // Events keep coming while the button is held, so the repeat runs in every mode.
        m_repeatTimer = RunLoop::main().addTimer(
            kRepeatDelay, kRepeatInterval,
            [this]
            {
                if (m_direction != 0 && m_bEnabled)
                    step(m_direction);
            },
            kCommonRunLoopModes);
    }
}

void Stepper::mouseUp(const Event&)
{
    stopRepeating();
}

void Stepper::keyDown(const Event& event)
{
    const std::u16string& units = event.charactersIgnoringModifiers().units();
    if (m_bEnabled && units.size() == 1 && units[0] == kUpArrowFunctionKey)
        step(1);
    else if (m_bEnabled && units.size() == 1 && units[0] == kDownArrowFunctionKey)
        step(-1);
    else
        View::keyDown(event);
}

void Stepper::drawRect(Rect)
{
    cairo_t* cr = drawingContext();
    if (cr == nullptr)
        return;
    const double ink = m_bEnabled ? 0.15 : 0.6;
    cairo_save(cr);
    cairo_set_line_width(cr, 1.0);
    for (int direction : {1, -1})
    {
        // The loop's direction also serves as the sign that turns the arrow over.
        const Rect r = direction > 0 ? upArrowRect() : downArrowRect();
        const double shade = m_direction == direction ? 0.7 : 0.93;
        cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.width - 1.0, r.height - 1.0);
        cairo_set_source_rgb(cr, shade, shade, shade);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
        cairo_stroke(cr);
        // The arrow points away from the middle: up in the upper half, down in the lower.
        const double cx = r.x + r.width / 2.0;
        const double cy = r.y + r.height / 2.0;
        // A half of 20 by 12 gives 3: an arrow 6 wide and 3 high.
        const double half = std::min(r.width, r.height) * 0.25;
        cairo_move_to(cr, cx - half, cy - direction * half / 2.0);
        cairo_line_to(cr, cx + half, cy - direction * half / 2.0);
        cairo_line_to(cr, cx, cy + direction * half / 2.0);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, ink, ink, ink);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

} // namespace platform
