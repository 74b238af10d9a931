/*
 * Runs a button from press to action and paints it with cairo. A press on an enabled button starts
 * tracking; a release ends it and, inside the bounds, goes on to performClick, which a matching
 * key equivalent reaches as well. There the state toggles for types 1 and 3 before the action is
 * sent. Drawing takes one of three paths: check box, centred image, or bezel with title.
 */
#include "platform/views/button.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/images/image.h"
#include "platform/text/fonts.h"

namespace platform
{

void Button::setTitle(std::string title)
{
    // The comparison has to come before the move below, which leaves title without a dependable
    // value.
    if (title != m_title)
        setNeedsDisplay(true);
    m_title = std::move(title);
}

void Button::setEnabled(bool enabled)
{
    if (enabled != m_bEnabled)
        setNeedsDisplay(true);
    m_bEnabled = enabled;
}

void Button::setImage(std::shared_ptr<Image> image)
{
    m_image = std::move(image);
    setNeedsDisplay(true);
}

void Button::setState(int state)
{
    // Without the mixed state, any state that is not off reads as on.
    const int held = state == 0 ? 0 : (state < 0 && m_bAllowsMixedState ? -1 : 1);
    // Compares the normalised value, so going from 1 to 5 causes no redraw: both are held as 1.
    if (held != m_state)
        setNeedsDisplay(true);
    m_state = held;
}

void Button::setAllowsMixedState(bool allows)
{
    m_bAllowsMixedState = allows;
    // A mixed state may not outlast the permission for it, so it becomes on, as setState(-1) would
    // now read.
    if (!allows && m_state < 0)
        setState(1);
}

int Button::nextState() const
{
    // 1 gives 0, while 0 and -1 both give 1, so a click never yields mixed.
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
    // A release counts only after a press that mouseDown accepted; a press on a disabled button
    // never sets the flag.
    if (!m_bTracking)
        return;
    m_bTracking = false;
    m_bHighlighted = false;
    setNeedsDisplay(true);
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    // Tracking and highlight are already cleared here, so a release outside cancels the click yet
    // still restores the normal look.
    if (!bounds().contains(point))
        return;
    // performClick checks the enabled flag again, so a button disabled between press and release
    // does not act.
    performClick(nullptr);
}

void Button::performClick(void*)
{
    if (!m_bEnabled)
        return;
    // Check boxes and push-on/push-off buttons change state before they act (Cocoa's types 3 and 1).
    if (m_buttonType == 1 || m_buttonType == 3)
        setState(nextState());
    // The new state is already in place, so the action's receiver reads the state after the click.
    // With no action name the toggle still happens.
    if (!m_action.empty())
        sendAction(m_action, m_pTarget, this);
}

void Button::drawPushButton(cairo_t* cr, Rect b) const
{
    if (m_title.empty() && !m_bBordered)
        return;
    cairo_save(cr);
    if (m_bBordered)
    {
        // A rounded bezel; the default button (the one Return presses) is tinted, a pressed one darker.
        const double r = std::min(4.0, b.height / 2.0);
        // The half-point inset centres the one-point outline between whole coordinates, which
        // keeps it crisp and inside the bounds.
        const double x0 = b.x + 0.5, y0 = b.y + 0.5, x1 = b.maxX() - 0.5, y1 = b.maxY() - 0.5;
        // Starts without a current point, so the first arc is not joined by a line to an earlier
        // one; cairo then links the four corner arcs with the straight sides.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2.0, 0.0);
        cairo_arc(cr, x1 - r, y1 - r, r, 0.0, M_PI / 2.0);
        cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2.0, M_PI);
        cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 1.5 * M_PI);
        cairo_close_path(cr);
        const bool bDefault = m_keyEquivalent.units() == u"\r";
        const double shade = m_bHighlighted ? 0.78 : 0.96;
        // Red and green are scaled down and blue stays full: about 0.75, 0.84, 1.0 at rest and
        // 0.61, 0.68, 1.0 when pressed. A disabled default button falls back to plain grey.
        if (bDefault && m_bEnabled)
            cairo_set_source_rgb(cr, shade * 0.78, shade * 0.87, 1.0);
        else
            cairo_set_source_rgb(cr, shade, shade, shade);
        // Keeps the path so the stroke below can outline the same shape.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    const std::shared_ptr<const Font> font = systemFont(13.0);
    if (font && !m_title.empty())
    {
        const double grey = m_bEnabled ? 0.1 : 0.6;
        cairo_set_source_rgb(cr, grey, grey, grey);
        drawCenteredString(cr, m_title, *font, b.x, b.y, b.width, b.height);
    }
    cairo_restore(cr);
}

bool Button::matchesKeyEquivalent(const Event& event) const
{
    // Modifiers outside these three, such as Shift, do not by themselves rule out a match.
    constexpr unsigned kOtherKeys = kCommandKeyMask | kControlKeyMask | kAlternateKeyMask;
    if (event.type() != Event::Type::KeyDown || m_keyEquivalent.empty() || !m_bEnabled ||
        (event.modifierFlags() & kOtherKeys) != 0)
        return false;
    const std::u16string& typed = event.charactersIgnoringModifiers().units();
    // Enter on the keypad presses the default button as Return does.
    const bool bEnter = m_keyEquivalent.units() == u"\r" && typed == std::u16string(1, kEnterCharacter);
    return typed == m_keyEquivalent.units() || bEnter;
}

bool Button::performKeyEquivalent(const Event& event)
{
    if (!matchesKeyEquivalent(event))
        return false;
    performClick(nullptr);
    return true;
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
        // The box is at most 14 points and centred vertically: a height of 20 gives side 14 and a
        // y offset of 3, a height of 10 gives side 10.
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
        // With a 14-point box the title starts 19 points from the left edge and gets the remaining
        // width.
        if (font && !m_title.empty())
            drawStringInBox(cr, m_title, *font, b.x + side + 5.0, b.y, b.width - side - 5.0, b.height, false);
        cairo_restore(cr);
        return;
    }
    if (!m_image)
    {
        drawPushButton(cr, b);
        return;
    }
    const Size size = m_image->size();
    // An image replaces both bezel and title. One larger than the button overhangs equally on both
    // sides: 16 points wide in a width of 10 starts at -3.
    m_image->drawInRect(cr, {b.x + (b.width - size.width) / 2.0, b.y + (b.height - size.height) / 2.0,
                             size.width, size.height});
}

} // namespace platform
