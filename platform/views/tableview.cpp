/*
 * Shows a data source's rows in columns under an optional strip of titles, with selection, cell
 * editing, scrolling and copying. Values are not stored here: they are asked for when a cell is
 * drawn, copied or opened for editing, and just the text being typed is kept. Drawing and hit
 * testing share one geometry, built from column widths, row height, spacing, title height and
 * scroll offset, with y growing downward. Presses and arrow keys ask the delegate before they
 * select, and an edit runs from editColumn through keyDown to textDidEndEditing or abortEditing.
 */
#include "platform/views/tableview.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/menus/menu.h"
#include "platform/pasteboard/pasteboard.h"
#include "platform/text/fonts.h"
#include "platform/views/event.h"
#include "platform/views/platformselectors.h"

namespace platform
{

namespace
{

constexpr double kHeaderHeight = 17.0;
constexpr double kHeaderFontSize = 11.0;
// Lines one turn of the wheel scrolls.
constexpr double kWheelLines = 3.0;
constexpr double kSelectionColour[3] = {0.22, 0.46, 0.84};

} // namespace

void TableView::addTableColumn(std::unique_ptr<TableColumn> column)
{
    // The table owns the column from here on; a null one is dropped.
    if (column)
        m_columns.push_back(std::move(column));
    setNeedsDisplay(true);
}

int TableView::numberOfRows() const
{
    // The count is asked afresh on each call, so it can differ between two calls when the data
    // source changes. A negative answer counts as 0, and the cast is there because the data source
    // takes a table that is not const.
    return m_pDataSource != nullptr
               ? std::max(0, m_pDataSource->numberOfRowsInTableView(const_cast<TableView&>(*this)))
               : 0;
}

Rect TableView::rectOfColumn(int column) const
{
    // A column outside the table gives an empty rectangle, which frameOfCellAtColumn tests for.
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return {};
    double x = 0.0;
    // Each column takes its width plus the spacing: with widths of 100 and 50 and a spacing of 3,
    // column 1 starts at 103 and is 53 wide.
    for (int c = 0; c < column; ++c)
        x += m_columns[static_cast<size_t>(c)]->width() + m_spacing.width;
    // As tall as all the rows together and moved up by the scroll offset, so it can reach beyond
    // the bounds.
    return {x, headerHeight() - m_scrollOffset,
            m_columns[static_cast<size_t>(column)]->width() + m_spacing.width, rowsHeight()};
}

Rect TableView::rectOfRow(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    double width = 0.0;
    for (const auto& column : m_columns)
        width += column->width() + m_spacing.width;
    // With titles 17 high, rows of 16 plus 2 spacing and an offset of 20, row 3 starts at 17 - 20
    // + 54 = 51.
    return {0.0, headerHeight() - m_scrollOffset + row * (m_rowHeight + m_spacing.height), width,
            m_rowHeight + m_spacing.height};
}

double TableView::rowsHeight() const
{
    return numberOfRows() * (m_rowHeight + m_spacing.height);
}

double TableView::headerHeight() const
{
    // One column with a title is enough to bring up the strip for the whole table; without any,
    // the rows begin at the top.
    const bool titled = std::any_of(m_columns.begin(), m_columns.end(),
                                    [](const auto& column) { return !column->headerTitle().empty(); });
    return titled ? kHeaderHeight : 0.0;
}

void TableView::setScrollOffset(double offset)
{
    // At the greatest offset the last row ends at the lower edge: 20 rows of 18 make 360, and 100
    // visible points leave 260. Rows that fit entirely leave 0.
    const double most = std::max(0.0, rowsHeight() - (bounds().height - headerHeight()));
    // An offset that is not finite counts as 0, since a NaN would pass through std::clamp
    // unchanged.
    const double held = std::clamp(std::isfinite(offset) ? offset : 0.0, 0.0, most);
    if (held == m_scrollOffset)
        return;
    m_scrollOffset = held;
    setNeedsDisplay(true);
}

void TableView::scrollRowToVisible(int row)
{
    if (row < 0 || row >= numberOfRows())
        return;
    const double step = m_rowHeight + m_spacing.height;
    const double top = row * step;
    const double shown = bounds().height - headerHeight();
    // Scrolls no further than needed. With 100 points visible at offset 0, row 9 of height 18 ends
    // at 180, so the offset becomes 80; a row already in full view moves nothing.
    if (top < m_scrollOffset)
        setScrollOffset(top);
    else if (top + step > m_scrollOffset + shown)
        setScrollOffset(top + step - shown);
}

int TableView::columnAtPoint(Point point) const
{
    double x = 0.0;
    for (size_t c = 0; c < m_columns.size(); ++c)
    {
        const double next = x + m_columns[c]->width() + m_spacing.width;
        // Each span includes its left edge and excludes its right one, so the spacing belongs to
        // the column on its left and a shared edge to a single column.
        if (point.x >= x && point.x < next)
            return static_cast<int>(c);
        x = next;
    }
    return -1;
}

int TableView::rowAtPoint(Point point) const
{
    const double step = m_rowHeight + m_spacing.height;
    const double header = headerHeight();
    // A point on the titles is no row, even with rows scrolled beneath them. The negated test
    // refuses a step of zero or NaN before the division.
    if (point.y < header || !(step > 0.0))
        return -1;
    // With titles of 17, an offset of 20 and a step of 18, y = 50 gives 53 / 18, which is row 2.
    const double row = std::floor((point.y - header + m_scrollOffset) / step);
    // The range is tested on the double, so a value too large for an int is never converted.
    return row >= 0.0 && row < numberOfRows() ? static_cast<int>(row) : -1;
}

String TableView::toolTipAtPoint(Point point)
{
    const int column = columnAtPoint(point);
    const int row = rowAtPoint(point);
    if (m_pDataSource != nullptr && column >= 0 && row >= 0)
    {
        // What shows of the cell: a column running past the table's right edge is cut there.
        Rect cell = frameOfCellAtColumn(column, row);
        // A cell from 80 to 160 in a table 100 wide is passed as 20 wide; one wholly beyond the
        // edge gets width 0.
        cell.width = std::max(0.0, std::min(cell.maxX(), bounds().maxX()) - cell.x);
        if (const std::optional<String> tip = m_pDataSource->toolTipForCell(
                *this, cell, *m_columns[static_cast<size_t>(column)], row, point);
            tip && !tip->empty())
            return *tip;
    }
    // Reached outside the cells, without a data source, and when the tip is absent or empty.
    return View::toolTipAtPoint(point);
}

Rect TableView::frameOfCellAtColumn(int column, int row) const
{
    const Rect c = rectOfColumn(column);
    const Rect r = rectOfRow(row);
    if (c.width <= 0.0 || r.height <= 0.0)
        return {};
    // Half the spacing goes to each side: a spacing of 4 by 2 insets the cell by 2 at the left and
    // 1 at the top.
    return {c.x + m_spacing.width / 2.0, r.y + m_spacing.height / 2.0, c.width - m_spacing.width,
            r.height - m_spacing.height};
}

void TableView::selectRow(int row, bool extendingSelection)
{
    // Kept so that selectionChanged can tell a real change from the same rows selected again.
    const std::set<int> before = m_selectedRows;
    if (!extendingSelection)
        m_selectedRows.clear();
    if (row >= 0 && row < numberOfRows())
    {
        // A valid row becomes the current one, from which the arrow keys go on. An invalid row
        // clears the selection, or changes nothing when extending.
        m_selectedRows.insert(row);
        m_selectedRow = row;
    }
    else if (!extendingSelection)
    {
        m_selectedRow = -1;
    }
    setNeedsDisplay(true);
    // Comes last, so that the observer sees the finished selection.
    selectionChanged(before);
}

void TableView::deselectAll()
{
    const std::set<int> before = m_selectedRows;
    m_selectedRow = -1;
    m_selectedRows.clear();
    setNeedsDisplay(true);
    selectionChanged(before);
}

void TableView::selectRowIndexes(const std::vector<int>& rows)
{
    const std::set<int> before = m_selectedRows;
    m_selectedRows.clear();
    m_selectedRow = -1;
    const int count = numberOfRows();
    for (int row : rows)
    {
        if (row >= 0 && row < count)
        {
            m_selectedRows.insert(row);
            // The last valid entry becomes the current row, not the highest: 5 then 2 leaves 2.
            // Rows out of range are skipped, and duplicates merge in the set.
            m_selectedRow = row;
        }
    }
    setNeedsDisplay(true);
    selectionChanged(before);
}

void TableView::selectionChanged(const std::set<int>& before)
{
    // An empty std::function throws when called, hence the test for an observer.
    if (before != m_selectedRows && m_selectionObserver)
    {
        // The observer may replace itself while it runs.
        const std::function<void()> observer = m_selectionObserver;
        observer();
    }
}

const ActionTable* TableView::actionTable() const
{
    // Built on the first call and shared by the table views, so the pointer returned stays valid.
    static const ActionTable table = {
        {selector::kCopy, Action<&TableView::copy>},
    };
    return &table;
}

void TableView::copy(void*)
{
    // With nothing selected the pasteboard keeps what it holds.
    if (numberOfSelectedRows() < 1)
        return;
    std::string text;
    const size_t columns = m_columns.size();
    for (const int row : selectedRows())
    {
        for (size_t i = 0; i < columns; ++i)
        {
            std::optional<String> value;
            if (m_pDataSource != nullptr)
                value = m_pDataSource->objectValueForTableColumn(*this, *m_columns[i], row);
            // A missing value leaves an empty field, so the later columns keep their places.
            text += value ? value->utf8() : std::string();
            // Tabs stand between the fields and a newline ends each row, the last one included.
            text += i + 1 < columns ? '\t' : '\n';
        }
    }
    Pasteboard& pasteboard = Pasteboard::general();
    pasteboard.declareTypes({Pasteboard::kTypeString});
    pasteboard.setData(Pasteboard::kTypeString, std::vector<unsigned char>(text.begin(), text.end()));
}

void TableView::editColumn(int column, int row)
{
    const bool valid =
        column >= 0 && column < static_cast<int>(m_columns.size()) && row >= 0 && row < numberOfRows();
    // A cell outside the table ends editing: both indexes become -1 and stay a pair. Text of an
    // edit still open is dropped here, so a caller that wants it stored runs textDidEndEditing
    // first.
    m_editedColumn = valid ? column : -1;
    m_editedRow = valid ? row : -1;
    m_editedText = String();
    if (valid && m_pDataSource != nullptr)
        m_editedText =
            m_pDataSource->objectValueForTableColumn(*this, *m_columns[static_cast<size_t>(column)], row)
                .value_or(String());
    if (valid)
        scrollRowToVisible(row);
    setNeedsDisplay(true);
}

void TableView::textDidEndEditing(int movement)
{
    // Cell and text are copied and the edit is closed before the data source is called, so that
    // calls it makes back into the table find no edit in progress.
    const int column = m_editedColumn, row = m_editedRow;
    const String text = m_editedText;
    m_editedColumn = m_editedRow = -1;
    m_editedText = String();
    setNeedsDisplay(true);
    if (column < 0 || row < 0)
        return;
    // The data source may change its rows as it takes the value.
    if (m_pDataSource != nullptr && row < numberOfRows())
        m_pDataSource->setObjectValueForTableColumn(*this, text, *m_columns[static_cast<size_t>(column)],
                                                    row);
    // The row count is asked again because storing the value may have changed it. Return goes down
    // and Tab goes right; in the last row or column editing simply ends.
    if (movement == kReturnTextMovement && row + 1 < numberOfRows())
        editColumn(column, row + 1);
    else if (movement == kTabTextMovement && column + 1 < static_cast<int>(m_columns.size()))
        editColumn(column + 1, row);
}

void TableView::abortEditing()
{
    // Unlike textDidEndEditing, this drops the typed text without telling the data source.
    m_editedColumn = m_editedRow = -1;
    m_editedText = String();
    setNeedsDisplay(true);
}

void TableView::mouseDown(const Event& event)
{
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    // An open edit is stored before the press is looked up, since the data source may change its
    // rows then. This movement opens no further cell.
    if (m_editedColumn >= 0)
        textDidEndEditing(kIllegalTextMovement);
    const int row = rowAtPoint(point);
    if (row < 0)
    {
        // A press on the titles leaves the selection alone.
        if (point.y >= headerHeight())
            deselectAll();
        return;
    }
    // A refusal ends the press here: no selection, no double action and no editing. Without a
    // delegate each row may be selected.
    if (m_pDelegate != nullptr && !m_pDelegate->tableViewShouldSelectRow(*this, row))
        return;
    selectRow(row);
    if (event.clickCount() != 2)
        return;
    // A double action goes before editing, so with both an action and a target set a double click
    // does not open the cell.
    if (!m_doubleAction.empty() && m_pTarget != nullptr)
    {
        m_pTarget->performSelector(m_doubleAction, this);
        return;
    }
    const int column = columnAtPoint(point);
    if (column < 0 || !m_columns[static_cast<size_t>(column)]->isEditable())
        return;
    if (m_pDelegate == nullptr ||
        m_pDelegate->tableViewShouldEditTableColumn(*this, *m_columns[static_cast<size_t>(column)], row))
        editColumn(column, row);
}

void TableView::selectRowByKey(int row)
{
    // Arrow keys pass the neighbouring index unchecked: Up on row 0 asks for -1, which is refused
    // here and leaves the selection as it was.
    if (row < 0 || row >= numberOfRows() || row == m_selectedRow)
        return;
    if (m_pDelegate != nullptr && !m_pDelegate->tableViewShouldSelectRow(*this, row))
        return;
    selectRow(row);
    scrollRowToVisible(row);
}

void TableView::keyDown(const Event& event)
{
    const std::u16string& keys = event.charactersIgnoringModifiers().units();
    // An event without characters gives 0, which matches none of the keys below and goes to View.
    const char16_t key = keys.empty() ? 0 : keys[0];
    constexpr unsigned kCommandKeys = kCommandKeyMask | kControlKeyMask;
    // An open edit takes the keys first, so the arrows neither move the selection nor scroll until
    // it ends.
    if (m_editedColumn >= 0)
    {
        if (key == u'\r' || key == kEnterCharacter)
            textDidEndEditing(kReturnTextMovement);
        else if (key == u'\t')
            textDidEndEditing(kTabTextMovement);
        else if (key == 0x1b)
            abortEditing();
        else if (key == kDeleteCharacter || key == u'\b')
        {
            std::u16string text = m_editedText.units();
            if (!text.empty())
            {
                // A character outside the basic plane is two units.
                const bool pair = text.size() >= 2 && text.back() >= 0xDC00 && text.back() <= 0xDFFF;
                text.erase(text.size() - (pair ? 2 : 1));
            }
            m_editedText = String(text);
            setNeedsDisplay(true);
        }
        else if ((event.modifierFlags() & kCommandKeys) == 0 && !event.characters().empty() &&
                 !(key >= 0xF700 && key <= 0xF8FF) && key >= 0x20)
        {
            // Control characters, function keys and anything typed with Command or Control do not
            // get here. The test reads the key without its modifiers, but the text added is
            // characters(), with the modifiers applied.
            m_editedText = String(m_editedText.units() + event.characters().units());
            setNeedsDisplay(true);
        }
        else
            View::keyDown(event);
        return;
    }
    const int rows = numberOfRows();
    // A page is the height left for rows, but at least one row, so that a very low table still
    // scrolls.
    const double page = std::max(m_rowHeight, bounds().height - headerHeight());
    switch (key)
    {
    case kUpArrowFunctionKey:
        // With nothing selected Up starts at the last row and Down at the first. An empty table
        // asks for -1 or 0, and selectRowByKey refuses both.
        selectRowByKey(m_selectedRow < 0 ? rows - 1 : m_selectedRow - 1);
        break;
    case kDownArrowFunctionKey:
        selectRowByKey(m_selectedRow < 0 ? 0 : m_selectedRow + 1);
        break;
    case kHomeFunctionKey:
        setScrollOffset(0.0);
        break;
    case kEndFunctionKey:
        // More than the greatest offset; setScrollOffset cuts it back so that the last row ends at
        // the lower edge.
        setScrollOffset(rowsHeight());
        break;
    case kPageUpFunctionKey:
        setScrollOffset(m_scrollOffset - page);
        break;
    case kPageDownFunctionKey:
        setScrollOffset(m_scrollOffset + page);
        break;
    default:
        View::keyDown(event);
    }
}

void TableView::scrollWheel(const Event& event)
{
    // Remembered to see whether the table moved at all. A delta of 1 is three rows, 54 points at
    // 18 a row.
    const double before = m_scrollOffset;
    // Up the wheel (a positive delta) shows the rows above.
    setScrollOffset(m_scrollOffset - event.deltaY() * kWheelLines * (m_rowHeight + m_spacing.height));
    // At an end, or when the rows all fit, the offset stays put and the event is left to View.
    if (m_scrollOffset == before)
        View::scrollWheel(event);
}

void TableView::drawHeader(cairo_t* cr, Rect b) const
{
    const double height = headerHeight();
    if (height <= 0.0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, b.x, 0.0, b.width, height);
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.65, 0.65, 0.65);
    cairo_set_line_width(cr, 1.0);
    // Half a point up, so that the one-point line fills the strip's lowest row of pixels.
    cairo_move_to(cr, b.x, height - 0.5);
    cairo_line_to(cr, b.maxX(), height - 0.5);
    cairo_stroke(cr);
    const std::shared_ptr<const Font> font = systemFont(kHeaderFontSize);
    double x = 0.0;
    for (const auto& column : m_columns)
    {
        const double width = column->width() + m_spacing.width;
        cairo_set_source_rgb(cr, 0.65, 0.65, 0.65);
        cairo_move_to(cr, x + width - 0.5, 2.0);
        cairo_line_to(cr, x + width - 0.5, height - 2.0);
        cairo_stroke(cr);
        if (font && !column->headerTitle().empty())
        {
            cairo_save(cr);
            // A long title is cut at its own column's edge. The save and restore around it are
            // needed because a cairo clip can only be narrowed, and the next column needs its own.
            cairo_rectangle(cr, x, 0.0, width - 1.0, height);
            cairo_clip(cr);
            cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
            drawStringInBox(cr, column->headerTitle().utf8(), *font, x + 4.0, 0.0, width - 8.0, height,
                            false);
            cairo_restore(cr);
        }
        x += width;
    }
    cairo_restore(cr);
}

void TableView::rightMouseDown(const Event& event)
{
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    // Row and column are -1 for a press outside them, and the delegate is still asked, so it can
    // offer a menu for the empty area.
    std::shared_ptr<Menu> menu =
        m_pDelegate != nullptr
            ? m_pDelegate->tableViewMenuForRow(*this, rowAtPoint(point), columnAtPoint(point))
            : nullptr;
    // Without a menu, or when it could not be shown, the press is handled as in any other view.
    if (!menu || !popUpContextMenu(menu, this))
        View::rightMouseDown(event);
}

bool TableView::acceptsFirstMouse(const Event* event) const
{
    return event != nullptr && event->type() == Event::Type::RightMouseDown;
}

void TableView::drawRect(Rect dirtyRect)
{
    cairo_t* cr = drawingContext();
    const Rect b = bounds();
    const double header = headerHeight();
    // Without a drawing context the table's own painting is skipped, but the cells below still get
    // their values and their drawing call.
    if (cr != nullptr)
    {
        cairo_save(cr);
        cairo_rectangle(cr, b.x, b.y, b.width, b.height);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_fill(cr);
        // Rows scrolled up pass under the titles.
        cairo_rectangle(cr, b.x, header, b.width, std::max(0.0, b.height - header));
        // Holds until the restore at the end, so rows and cells cannot paint over the strip of
        // titles.
        cairo_clip(cr);
    }
    const int rows = numberOfRows();
    const double step = m_rowHeight + m_spacing.height;
    // The first row still partly visible: an offset of 40 with a step of 18 gives row 2, which
    // began at 36.
    const int first = step > 0.0 ? std::max(0, static_cast<int>(std::floor(m_scrollOffset / step))) : 0;
    for (int r = first; r < rows; ++r)
    {
        const Rect rowRect = rectOfRow(r);
        // Rows run downward, so once one starts below the bounds the rest do too.
        if (rowRect.y > b.maxY())
            break;
        const bool selected = isRowSelected(r);
        if (selected && cr != nullptr)
        {
            // The bar spans the whole view, also to the right of the last column.
            cairo_rectangle(cr, b.x, rowRect.y, b.width, rowRect.height);
            cairo_set_source_rgb(cr, kSelectionColour[0], kSelectionColour[1], kSelectionColour[2]);
            cairo_fill(cr);
        }
        for (int c = 0; c < static_cast<int>(m_columns.size()); ++c)
        {
            const Rect frame = frameOfCellAtColumn(c, r);
            // Cells outside the area to redraw are passed over before the data source is asked for
            // their value.
            if (frame.intersection(dirtyRect).isEmpty())
                continue;
            const TableColumn& column = *m_columns[static_cast<size_t>(c)];
            Cell* cell = column.dataCellForRow(r);
            if (cell == nullptr)
                continue;
            const bool edited = c == m_editedColumn && r == m_editedRow;
            // The cell shows this row's value, as the data source gives it now.
            if (m_pDataSource != nullptr)
                cell->setObjectValue(
                    edited ? m_editedText
                           : m_pDataSource->objectValueForTableColumn(*this, column, r).value_or(String()));
            // The edited cell sits on a white field, so it is not drawn highlighted even in a
            // selected row.
            cell->setHighlighted(selected && !edited);
            if (edited && cr != nullptr)
            {
                // The field the typing goes into.
                cairo_save(cr);
                cairo_rectangle(cr, frame.x + 0.5, frame.y + 0.5, frame.width - 1.0, frame.height - 1.0);
                cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
                cairo_set_line_width(cr, 1.0);
                cairo_stroke(cr);
                cairo_restore(cr);
            }
            cell->drawWithFrame(frame, *this);
            // A column may hand out the same cell for another row, so the highlight is not left on
            // it.
            cell->setHighlighted(false);
        }
    }
    if (cr != nullptr)
    {
        // Lifts the clip first, as the titles lie outside it.
        cairo_restore(cr);
        drawHeader(cr, b);
    }
}

} // namespace platform
