/*
 * Adds searching behaviour and its own drawing to a text field. The cancel button and Escape both
 * end in cancelSearch, which clears the text and then calls textDidChange, the one place here that
 * sends the action. The cancel button exists only while there is text: its rectangle is worked out
 * from the current string, and both the hit test and the drawing rely on that.
 */
#include "platform/views/searchfield.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/text/fonts.h"
#include "platform/views/event.h"

namespace platform
{

namespace
{
// The magnifier's and the cancel button's square at each end, at most this wide, in points.
constexpr double kSearchFieldButtonSize = 18.0;
} // namespace

SearchField::SearchField(Rect frame) : TextField(frame)
{
    setEditable(true);
    setDrawsBackground(true);
}

void SearchField::setPlaceholderString(const String& text)
{
    m_placeholder = text;
    setNeedsDisplay(true);
}

Rect SearchField::cancelButtonRect() const
{
    if (stringValue().empty())
        return {};
    const Rect b = bounds();
    const double size = std::min(b.height, kSearchFieldButtonSize);
    // The hit area takes the full height but at most 18 points of width: in a field 200 by 22 it
    // runs from x 182 to 200.
    return {b.maxX() - size, b.y, size, b.height};
}

void SearchField::cancelSearch()
{
    // Returning here on an empty field keeps a repeated Escape from sending the action again.
    if (stringValue().empty() || !isEnabled())
        return;
    // Cleared before the notice, so that the delegate and the target read the empty string.
    setStringValue(String());
    textDidChange();
}

void SearchField::textDidChange()
{
    // The base class handles the change before the action goes out.
    TextField::textDidChange();
    sendAction();
}

void SearchField::mouseDown(const Event& event)
{
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    const Rect cancel = cancelButtonRect();
    // A disabled field passes the press on to the text field, even over the cancel button.
    if (isEnabled() && !cancel.isEmpty() && cancel.contains(point))
    {
        cancelSearch();
        return;
    }
    TextField::mouseDown(event);
}

void SearchField::keyDown(const Event& event)
{
    const std::u16string& units = event.characters().units();
    // Only a lone Escape counts. It is used up here even when the field is empty; a field that is
    // not editable or not enabled leaves the key to the text field.
    if (isEditable() && isEnabled() && units.size() == 1 && units[0] == kEscapeCharacter)
    {
        cancelSearch();
        return;
    }
    TextField::keyDown(event);
}

void SearchField::drawRect(Rect)
{
    cairo_t* cr = drawingContext();
    if (cr == nullptr)
        return;
    const Rect b = bounds();
    const double size = std::min(b.height, kSearchFieldButtonSize);
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, b.width - 1.0, b.height - 1.0);
    cairo_stroke(cr);
    // The magnifier: a ring and its handle.
    const double cx = b.x + size / 2.0;
    const double cy = b.y + b.height / 2.0;
    // The sizes follow the button square: at 18 points the ring's radius is 3.6.
    const double radius = size * 0.2;
    cairo_set_line_width(cr, 1.5);
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    cairo_new_path(cr);
    cairo_arc(cr, cx - 1.0, cy + 1.0, radius, 0.0, 2.0 * M_PI);
    // 0.7 of the radius along both axes is close to the 45-degree point of the ring, so the handle
    // starts on its edge.
    cairo_move_to(cr, cx - 1.0 + radius * 0.7, cy + 1.0 - radius * 0.7);
    cairo_line_to(cr, cx + radius * 1.6, cy - radius * 1.6);
    cairo_stroke(cr);
    const std::shared_ptr<const Font> font = systemFont(fontSize());
    const bool empty = stringValue().empty();
    if (font && (!empty || !m_placeholder.empty()))
    {
        // The placeholder and the text of a disabled field share the same grey; only live text is
        // black.
        const double grey = empty || !isEnabled() ? 0.55 : 0.0;
        cairo_set_source_rgb(cr, grey, grey, grey);
        // A button's width is left free at both ends even without a cancel button, so the text box
        // does not change when the first character is typed.
        drawStringInBox(cr, (empty ? m_placeholder : stringValue()).utf8(), *font, b.x + size, b.y,
                        std::max(0.0, b.width - 2.0 * size), b.height, false);
    }
    const Rect cancel = cancelButtonRect();
    if (!cancel.isEmpty())
    {
        // The cancel button: a grey disc with a white cross.
        const double ccx = cancel.x + cancel.width / 2.0;
        const double ccy = cancel.y + cancel.height / 2.0;
        const double r = size * 0.3;
        // Drops any current point left by the text drawing; cairo_arc would otherwise join it to
        // the disc with a line.
        cairo_new_path(cr);
        cairo_arc(cr, ccx, ccy, r, 0.0, 2.0 * M_PI);
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, ccx - r * 0.45, ccy - r * 0.45);
        cairo_line_to(cr, ccx + r * 0.45, ccy + r * 0.45);
        cairo_move_to(cr, ccx - r * 0.45, ccy + r * 0.45);
        cairo_line_to(cr, ccx + r * 0.45, ccy - r * 0.45);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

} // namespace platform
