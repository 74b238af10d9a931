/*
 * Draws a flat bar with cairo, either filled in proportion to a value or crossed by a moving
 * stripe. The setters store what they are given and request a redraw; limits are applied only when
 * fraction() is computed for drawing. In indeterminate mode the drawing itself advances the
 * stripe's phase.
 */
#include "platform/views/progressindicator.h"

#include <algorithm>

#include <cairo.h>

namespace platform
{

void ProgressIndicator::setIndeterminate(bool indeterminate)
{
    m_bIndeterminate = indeterminate;
    // Going back to indeterminate later does not resume the stripe; startAnimation must be called
    // again.
    if (!indeterminate)
        m_bAnimating = false;
    setNeedsDisplay(true);
}

void ProgressIndicator::setMinValue(double value)
{
    m_min = value;
    setNeedsDisplay(true);
}

void ProgressIndicator::setMaxValue(double value)
{
    m_max = value;
    setNeedsDisplay(true);
}

void ProgressIndicator::setDoubleValue(double value)
{
    m_value = value;
    setNeedsDisplay(true);
}

void ProgressIndicator::startAnimation(void*)
{
    if (m_bIndeterminate)
        m_bAnimating = true;
    setNeedsDisplay(true);
}

void ProgressIndicator::stopAnimation(void*)
{
    m_bAnimating = false;
    setNeedsDisplay(true);
}

double ProgressIndicator::fraction() const
{
    // Written as a negated comparison so that an empty or reversed range, or a NaN limit, gives 0
    // before the division. With limits 20 and 120, a value of 45 gives 0.25.
    if (m_bIndeterminate || !(m_max > m_min))
        return 0.0;
    return std::clamp((m_value - m_min) / (m_max - m_min), 0.0, 1.0);
}

void ProgressIndicator::drawRect(Rect)
{
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr)
        return;
    const Rect area = bounds();
    cairo_set_source_rgb(cairo, 0.85, 0.85, 0.85);
    cairo_rectangle(cairo, area.x, area.y, area.width, area.height);
    cairo_fill(cairo);
    cairo_set_source_rgb(cairo, 0.22, 0.45, 0.85);
    if (m_bIndeterminate)
    {
        if (!m_bAnimating)
            return;
        // A stripe a quarter of the bar wide runs along it, one step per frame.
        const double stripe = area.width / 4.0;
        // For a bar 160 wide the stripe is 40 and each step 12.5: phases 0 to 3 are held at the
        // left edge, phase 4 starts at 10, and phase 15 starts at 147.5, cut to 12.5 wide.
        const double x = static_cast<double>(m_phase % 16) / 16.0 * (area.width + stripe) - stripe;
        ++m_phase;
        cairo_rectangle(cairo, std::max(x, 0.0), area.y, std::min(stripe, area.width - std::max(x, 0.0)),
                        area.height);
        cairo_fill(cairo);
        return;
    }
    cairo_rectangle(cairo, area.x, area.y, area.width * fraction(), area.height);
    cairo_fill(cairo);
}

} // namespace platform
