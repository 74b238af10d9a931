/*
 * Keeps a text and a font size; the setters only store and ask for a redraw, and all measuring
 * happens while drawing.
 */
#include "platform/textview.h"

#include <cairo.h>

#include "platform/fonts.h"

namespace platform
{

void TextView::setString(const String& text)
{
    m_text = text;
    setNeedsDisplay(true);
}

void TextView::setFontSize(double size)
{
    m_fontSize = size;
    setNeedsDisplay(true);
}

void TextView::drawRect(Rect)
{
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr || m_text.empty())
        return;
    const std::shared_ptr<const Font> font = systemFont(m_fontSize);
    if (!font)
        return;
    const Rect area = bounds();
    const std::string text = m_text.utf8();
    const TextExtent extent = measureText(text, *font);
    cairo_set_source_rgb(cairo, 0.0, 0.0, 0.0);
    // Inset 4 points at both sides, so a width of 200 leaves 192; the height is the measured
    // text's, not the view's.
    drawStringInBox(cairo, text, *font, area.x + 4.0, area.y + 2.0, area.width - 8.0, extent.height, false);
}

} // namespace platform
