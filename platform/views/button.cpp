#include "platform/views/button.h"

#include <cairo.h>

#include "platform/images/image.h"
#include "platform/text/fonts.h"

namespace platform
{

void Button::setImage(std::shared_ptr<Image> image)
{
    m_image = std::move(image);
    setNeedsDisplay(true);
}

void Button::setState(int state)
{
    // Without the mixed state, any state that is not off reads as on.
    const int held = state == 0 ? 0 : (state < 0 && m_bAllowsMixedState ? -1 : 1);
    if (held != m_state)
        setNeedsDisplay(true);
    m_state = held;
}

void Button::setAllowsMixedState(bool allows)
{
    m_bAllowsMixedState = allows;
    if (!allows && m_state < 0)
        setState(1);
}

int Button::nextState() const
{
    return m_state == 1 ? 0 : 1;
}

void Button::mouseDown(const Event& event)
{
    if (!m_bEnabled)
        return;
    m_bTracking = true;
    m_bHighlighted = true;
    setNeedsDisplay(true);
}

void Button::mouseUp(const Event& event)
{
    if (!m_bTracking)
        return;
    m_bTracking = false;
    m_bHighlighted = false;
    setNeedsDisplay(true);
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    if (!bounds().contains(point))
        return;
    // Check boxes and push-on/push-off buttons change state before they act (Cocoa's types 3 and 1).
    if (m_buttonType == 1 || m_buttonType == 3)
        setState(nextState());
    if (!m_action.empty())
        sendAction(m_action, m_pTarget, this);
}

void Button::drawRect(Rect)
{
    cairo_t* cr = drawingContext();
    if (cr == nullptr)
        return;
    const Rect b = bounds();
    // A check box (Cocoa's switch type 3): a box at the left, ticked when on, the title beside it.
    if (m_buttonType == 3)
    {
        const double side = b.height < 14.0 ? b.height : 14.0;
        const double y = b.y + (b.height - side) / 2.0;
        const double grey = m_bEnabled ? 0.2 : 0.6;
        cairo_save(cr);
        cairo_rectangle(cr, b.x + 1.5, y + 0.5, side - 1.0, side - 1.0);
        cairo_set_source_rgb(cr, m_bHighlighted ? 0.85 : 1.0, m_bHighlighted ? 0.85 : 1.0, 1.0);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, grey, grey, grey);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        if (m_state < 0)
        {
            // Mixed: a bar across the middle.
            cairo_set_line_width(cr, 2.0);
            cairo_move_to(cr, b.x + 4.0, y + side / 2.0);
            cairo_line_to(cr, b.x + side - 2.0, y + side / 2.0);
            cairo_stroke(cr);
        }
        else if (m_state != 0)
        {
            // y is up in a plain view: the tick goes down, then up to the right.
            cairo_set_line_width(cr, 2.0);
            cairo_move_to(cr, b.x + 4.0, y + side * 0.55);
            cairo_line_to(cr, b.x + side * 0.45, y + 3.0);
            cairo_line_to(cr, b.x + side - 2.0, y + side - 3.0);
            cairo_stroke(cr);
        }
        const std::shared_ptr<const Font> font = systemFont(13.0);
        if (font && !m_title.empty())
            drawStringInBox(cr, m_title, *font, b.x + side + 5.0, b.y, b.width - side - 5.0, b.height, false);
        cairo_restore(cr);
        return;
    }
    if (!m_image)
        return;
    const Size size = m_image->size();
    m_image->drawInRect(cr, {b.x + (b.width - size.width) / 2.0, b.y + (b.height - size.height) / 2.0,
                             size.width, size.height});
}

} // namespace platform
