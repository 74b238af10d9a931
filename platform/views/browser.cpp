/*
 * Caches one column of cells fetched from the delegate and shows them as fixed-height rows that
 * can be scrolled and selected. reloadColumn fills the cache, either on request or at the first
 * click or selectRow; drawing and hit testing then use the cached cells and the scroll offset
 * without asking the delegate again. Clicks and arrow keys store the new row before sending the
 * action, so the target can read it back, while selectRow sends nothing.
 */
#include "platform/views/browser.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/text/fonts.h"
#include "platform/views/event.h"

namespace platform
{

void Browser::loadColumnZero()
{
    m_selectedRow = -1;
    reloadColumn(0);
}

void Browser::reloadColumn(int column)
{
    if (column != 0)
        return;
    m_cells.clear();
    // Without a delegate the column still counts as loaded, with no rows.
    const int rows = m_pDelegate != nullptr ? m_pDelegate->browserNumberOfRowsInColumn(*this, 0) : 0;
    for (int row = 0; row < rows; ++row)
    {
        BrowserCell cell;
        m_pDelegate->browserWillDisplayCell(*this, cell, row, 0);
        m_cells.push_back(std::move(cell));
    }
    if (m_selectedRow >= static_cast<int>(m_cells.size()))
        m_selectedRow = -1;
    m_bLoaded = true;
    // Fewer rows may reach less far.
    setScrollOffset(m_scrollOffset);
    setNeedsDisplay(true);
}

void Browser::setScrollOffset(double offset)
{
    // Ten rows take 180 points; in a view 100 high the offset can reach 80, and rows that all fit
    // leave it at 0.
    const double most = std::max(0.0, static_cast<double>(m_cells.size()) * kRowHeight - bounds().height);
    // A NaN would pass through clamp unchanged, so non-finite offsets become 0 first.
    const double held = std::clamp(std::isfinite(offset) ? offset : 0.0, 0.0, most);
    if (held == m_scrollOffset)
        return;
    m_scrollOffset = held;
    setNeedsDisplay(true);
}

void Browser::scrollRowToVisible(int row)
{
    if (row < 0 || row >= static_cast<int>(m_cells.size()))
        return;
    // Scrolls as little as needed: with height 100 and offset 0, row 7 spans 126 to 144 and moves
    // the offset to 44.
    const double top = row * kRowHeight;
    if (top < m_scrollOffset)
        setScrollOffset(top);
    else if (top + kRowHeight > m_scrollOffset + bounds().height)
        setScrollOffset(top + kRowHeight - bounds().height);
}

void Browser::scrollWheel(const Event& event)
{
    const double before = m_scrollOffset;
    // Up the wheel (a positive delta) shows the rows above; three rows a turn.
    setScrollOffset(m_scrollOffset - event.deltaY() * 3.0 * kRowHeight);
    // When the rows are already at their limit nothing moves, and the event goes on to the base
    // class.
    if (m_scrollOffset == before)
        View::scrollWheel(event);
}

int Browser::numberOfRowsInColumn(int column) const
{
    return column == 0 ? static_cast<int>(m_cells.size()) : 0;
}

const BrowserCell* Browser::loadedCellAtRow(int row, int column) const
{
    if (column != 0 || row < 0 || row >= static_cast<int>(m_cells.size()))
        return nullptr;
    return &m_cells[static_cast<size_t>(row)];
}

void Browser::selectRow(int row, int column)
{
    if (column != 0)
        return;
    if (!m_bLoaded)
        reloadColumn(0);
    m_selectedRow = row >= 0 && row < static_cast<int>(m_cells.size()) ? row : -1;
    setNeedsDisplay(true);
}

int Browser::selectedRowInColumn(int column) const
{
    return column == 0 ? m_selectedRow : -1;
}

int Browser::rowAtPoint(Point point) const
{
    // A negative y must be refused here: it could reach a row scrolled out above, or truncate to
    // row 0.
    if (point.x < 0.0 || point.x >= bounds().width || point.y < 0.0)
        return -1;
    // At offset 44, y 10 gives 54 / 18, row 3.
    const int row = static_cast<int>((point.y + m_scrollOffset) / kRowHeight);
    return row < static_cast<int>(m_cells.size()) ? row : -1;
}

void Browser::sendActionNow()
{
    if (m_action.empty())
        return;
    if (m_pTarget != nullptr)
        m_pTarget->performSelector(m_action, this);
    else
        tryToPerform(m_action, this);
}

void Browser::mouseDown(const Event& event)
{
    if (!m_bLoaded)
        reloadColumn(0);
    const int row = rowAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
    if (row < 0)
        return;
    // Clicking the row already selected sends the action again; keyDown does not.
    m_selectedRow = row;
    setNeedsDisplay(true);
    sendActionNow();
}

void Browser::keyDown(const Event& event)
{
    const String& keys = event.charactersIgnoringModifiers();
    const char16_t key = keys.empty() ? 0 : keys.units()[0];
    const int rows = static_cast<int>(m_cells.size());
    int row = m_selectedRow;
    // With nothing selected, up starts at the last row and down at the first.
    if (key == kUpArrowFunctionKey)
        row = row < 0 ? rows - 1 : row - 1;
    else if (key == kDownArrowFunctionKey)
        row = row < 0 ? 0 : row + 1;
    else
    {
        View::keyDown(event);
        return;
    }
    // Stops at both ends without wrapping, and covers a column with no rows, where up gives -1 and
    // down 0.
    if (row < 0 || row >= rows || row == m_selectedRow)
        return;
    m_selectedRow = row;
    scrollRowToVisible(row);
    setNeedsDisplay(true);
    sendActionNow();
}

void Browser::drawRect(Rect dirtyRect)
{
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr)
        return;
    const Rect all = bounds();
    cairo_set_source_rgb(cairo, 1.0, 1.0, 1.0);
    cairo_rectangle(cairo, all.x, all.y, all.width, all.height);
    cairo_fill(cairo);
    const std::shared_ptr<const Font> font = systemFont(12.0);
    for (size_t i = 0; i < m_cells.size(); ++i)
    {
        const double top = static_cast<double>(i) * kRowHeight - m_scrollOffset;
        // Rows wholly above the view are skipped, and the first one starting below it ends the
        // loop.
        if (top + kRowHeight <= 0.0)
            continue;
        if (top > all.height)
            break;
        const bool selected = static_cast<int>(i) == m_selectedRow;
        if (selected)
        {
            cairo_set_source_rgb(cairo, 0.22, 0.46, 0.84);
            cairo_rectangle(cairo, 0.0, top, all.width, kRowHeight);
            cairo_fill(cairo);
        }
        if (font == nullptr)
            continue;
        const double grey = selected ? 1.0 : 0.0;
        cairo_set_source_rgb(cairo, grey, grey, grey);
        drawStringInBox(cairo, m_cells[i].stringValue().utf8(), *font, 4.0, top, all.width - 8.0, kRowHeight,
                        false);
    }
    cairo_set_source_rgb(cairo, 0.6, 0.6, 0.6);
    // Drawn last, over the rows; the half-point inset keeps the one-point line wholly inside the
    // bounds.
    cairo_rectangle(cairo, 0.5, 0.5, all.width - 1.0, all.height - 1.0);
    cairo_set_line_width(cairo, 1.0);
    cairo_stroke(cairo);
}

} // namespace platform
