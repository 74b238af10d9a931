/*
 * Turns presses, drags and keys into a value held between two limits, and paints the bar, tick
 * marks and knob. Pointer and key input both end in moveTo, which stores the value through
 * setDoubleValue and decides whether the action goes out now or waits for the release. Setters of
 * the range and of the tick marks put the present value through setDoubleValue again and send no
 * action. A press sets the tracking flag and the grab offset that dragging and release depend on.
 */
#include "platform/views/slider.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

namespace platform
{

namespace
{
// The knob's size along the bar and the bar's margin at each end (half the knob), in points.
constexpr double kSliderKnobLength = 12.0;
constexpr double kSliderBarThickness = 4.0;
} // namespace

void Slider::setMinValue(double value)
{
    m_min = value;
    setDoubleValue(m_value);
}

void Slider::setMaxValue(double value)
{
    m_max = value;
    setDoubleValue(m_value);
}

void Slider::setDoubleValue(double value)
{
    // A range given upside down (maximum below minimum) holds the value at the minimum.
    double held = std::isnan(value) ? m_min : value;
    // The minimum is applied last and so wins: with a minimum of 5 and a maximum of 2, a value of
    // 3 becomes 2 here and 5 on the next line.
    held = std::min(held, m_max);
    held = std::max(held, m_min);
    if (m_bTickValuesOnly)
        held = closestTickMarkValueToValue(held);
    if (held != m_value)
        setNeedsDisplay(true);
    m_value = held;
}

void Slider::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
    setNeedsDisplay(true);
}

bool Slider::sendAction()
{
    // With an empty action name nothing is dispatched and the answer is false.
    return !m_action.empty() && platform::sendAction(m_action, m_pTarget, this);
}

void Slider::setNumberOfTickMarks(int count)
{
    // A negative count is stored as 0, which means no marks. The value is then held again, as the
    // marks it may be tied to have moved.
    m_tickMarks = std::max(count, 0);
    setDoubleValue(m_value);
}

void Slider::setAllowsTickMarkValuesOnly(bool only)
{
    m_bTickValuesOnly = only;
    setDoubleValue(m_value);
}

double Slider::tickMarkValueAtIndex(int index) const
{
    if (m_tickMarks <= 0 || index < 0 || index >= m_tickMarks)
        return m_min;
    // A lone mark sits in the middle of the range; the formula below would divide by zero for it.
    if (m_tickMarks == 1)
        return (m_min + m_max) / 2.0;
    // The first and last marks lie on the ends: 5 marks over 0 to 10 are 2.5 apart, so index 3
    // gives 7.5.
    return m_min + (m_max - m_min) * index / (m_tickMarks - 1);
}

double Slider::closestTickMarkValueToValue(double value) const
{
    if (m_tickMarks <= 0)
        return value;
    double best = tickMarkValueAtIndex(0);
    for (int i = 1; i < m_tickMarks; ++i)
    {
        const double mark = tickMarkValueAtIndex(i);
        // On a tie the lower index stays: with marks at 0, 5 and 10, a value of 2.5 goes to 0.
        if (std::fabs(mark - value) < std::fabs(best - value))
            best = mark;
    }
    return best;
}

double Slider::keyIncrement() const
{
    // One mark has no neighbour to step to, so it takes the twentieth like a slider without marks.
    if (m_tickMarks > 1)
        return (m_max - m_min) / (m_tickMarks - 1);
    return (m_max - m_min) / 20.0;
}

double Slider::barLength() const
{
    const Rect b = bounds();
    // The distance the knob's centre can travel, half a knob being left free at each end: 112
    // points of width give 100. A view shorter than the knob gives 0, not a negative length.
    return std::max((isVertical() ? b.height : b.width) - kSliderKnobLength, 0.0);
}

Rect Slider::knobRect() const
{
    const Rect b = bounds();
    const double span = m_max - m_min;
    // An empty or reversed range has no fraction to compute, so the knob rests at the start of the
    // bar.
    const double fraction = span > 0.0 ? (m_value - m_min) / span : 0.0;
    const double start = fraction * barLength();
    if (isVertical())
        return {0.0, start, b.width, kSliderKnobLength};
    return {start, 0.0, kSliderKnobLength, b.height};
}

double Slider::valueAtPoint(Point point) const
{
    const double length = barLength();
    // The inverse of knobRect: taking off half a knob turns a centre into a start. In a view 112
    // wide, x = 31 gives 25 of 100, so a range of 0 to 1 yields 0.25.
    const double along = (isVertical() ? point.y : point.x) - kSliderKnobLength / 2.0;
    const double fraction = length > 0.0 ? std::clamp(along / length, 0.0, 1.0) : 0.0;
    // std::clamp needs an upper limit no lower than the lower one, hence the larger of the two for
    // a reversed range.
    return std::clamp(m_min + fraction * (m_max - m_min), m_min, std::max(m_min, m_max));
}

void Slider::moveTo(double value)
{
    const double before = m_value;
    setDoubleValue(value);
    // Compared after the value was held and snapped, so a drag that stays nearest to the same tick
    // mark sends nothing.
    if (m_value == before)
        return;
    // While a slider that is not continuous is dragged, the change is just noted for mouseUp. Key
    // presses come without tracking and send at once in either mode.
    if (m_bTracking && !m_bContinuous)
        m_bChangedWhileTracking = true;
    else
        sendAction();
}

void Slider::mouseDown(const Event& event)
{
    if (!m_bEnabled)
        return;
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    const Rect knob = knobRect();
    const double centre = isVertical() ? knob.y + knob.height / 2.0 : knob.x + knob.width / 2.0;
    // Set before moveTo, which reads both flags to decide whether this press may send the action
    // already.
    m_bTracking = true;
    m_bChangedWhileTracking = false;
    // Taken by the knob, the knob keeps its place under the pointer; taken on the bar, it jumps there.
    m_grabOffset = knob.contains(point) ? (isVertical() ? point.y : point.x) - centre : 0.0;
    // With the knob's centre at 56 and a press at 59 the offset is 3, so the point looked up is 56
    // again.
    moveTo(valueAtPoint(isVertical() ? Point{point.x, point.y - m_grabOffset}
                                     : Point{point.x - m_grabOffset, point.y}));
}

void Slider::mouseDragged(const Event& event)
{
    if (!m_bTracking)
        return;
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    moveTo(valueAtPoint(isVertical() ? Point{point.x, point.y - m_grabOffset}
                                     : Point{point.x - m_grabOffset, point.y}));
}

void Slider::mouseUp(const Event& event)
{
    if (!m_bTracking)
        return;
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    // The last position is applied while tracking is still on, so that its change joins the single
    // action sent below.
    moveTo(valueAtPoint(isVertical() ? Point{point.x, point.y - m_grabOffset}
                                     : Point{point.x - m_grabOffset, point.y}));
    // Cleared before the action goes out, so that a handler which moves the slider does not find
    // it still tracking.
    m_bTracking = false;
    // A slider that is not continuous tells once, as the knob is let go.
    if (m_bChangedWhileTracking)
        sendAction();
    m_bChangedWhileTracking = false;
}

void Slider::keyDown(const Event& event)
{
    const std::u16string& units = event.charactersIgnoringModifiers().units();
    // Keys of a disabled slider go up the chain; the test for emptiness also guards the reading of
    // units[0] below.
    if (!m_bEnabled || units.empty())
    {
        View::keyDown(event);
        return;
    }
    const double step = keyIncrement();
    switch (units[0])
    {
    case kLeftArrowFunctionKey:
    case kDownArrowFunctionKey:
        // The target may lie outside the range: moveTo holds it, and a slider already at that end
        // sends no action.
        moveTo(m_value - step);
        break;
    case kRightArrowFunctionKey:
    case kUpArrowFunctionKey:
        moveTo(m_value + step);
        break;
    case kPageDownFunctionKey:
        moveTo(m_value - 10.0 * step);
        break;
    case kPageUpFunctionKey:
        moveTo(m_value + 10.0 * step);
        break;
    case kHomeFunctionKey:
        moveTo(m_min);
        break;
    case kEndFunctionKey:
        moveTo(m_max);
        break;
    default:
        View::keyDown(event);
        break;
    }
}

void Slider::drawRect(Rect)
{
    cairo_t* cr = drawingContext();
    if (cr == nullptr)
        return;
    const Rect b = bounds();
    const bool vertical = isVertical();
    const double grey = m_bEnabled ? 0.45 : 0.75;
    cairo_save(cr);
    // The bar, along the middle.
    if (vertical)
        cairo_rectangle(cr, (b.width - kSliderBarThickness) / 2.0, kSliderKnobLength / 2.0,
                        kSliderBarThickness, barLength());
    else
        cairo_rectangle(cr, kSliderKnobLength / 2.0, (b.height - kSliderBarThickness) / 2.0, barLength(),
                        kSliderBarThickness);
    cairo_set_source_rgb(cr, 0.82, 0.82, 0.82);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    // Tick marks below (or beside) the bar.
    for (int i = 0; i < m_tickMarks; ++i)
    {
        const double span = m_max - m_min;
        const double fraction = span > 0.0 ? (tickMarkValueAtIndex(i) - m_min) / span : 0.0;
        // The same half knob as in valueAtPoint, so that a mark lines up with the knob's centre at
        // its value.
        const double at = kSliderKnobLength / 2.0 + fraction * barLength();
        if (vertical)
        {
            cairo_move_to(cr, 1.0, at);
            cairo_line_to(cr, 4.0, at);
        }
        else
        {
            cairo_move_to(cr, at, 1.0);
            cairo_line_to(cr, at, 4.0);
        }
    }
    // One stroke draws the marks gathered above, in the colour and line width set for the bar, and
    // clears the path before the knob.
    cairo_stroke(cr);
    const Rect knob = knobRect();
    cairo_rectangle(cr, knob.x + 0.5, knob.y + 0.5, knob.width - 1.0, knob.height - 1.0);
    cairo_set_source_rgb(cr, m_bTracking ? 0.85 : 0.97, m_bTracking ? 0.85 : 0.97, m_bTracking ? 0.9 : 0.97);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_stroke(cr);
    cairo_restore(cr);
}

} // namespace platform
