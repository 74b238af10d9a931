/*
 * Lays a flat run of items over a grid of cells and lets the user select, open and reorder them. A
 * press is stored as a point, from which the later mouse and menu handlers find the pressed cell
 * again. A drag writes the item indexes as text to the pasteboard. On the receiving side pointer
 * positions become an insertion row, column and index, shown as a bar, and a drop parses the text
 * and hands the indexes to the delegate. The item count must be set before recomputeLayout, which
 * does nothing for an empty list.
 */
#include "appkit/listmatrix.h"

#include <algorithm>
#include <cairo.h>
#include <climits>
#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/menus/menu.h"
#include "platform/views/event.h"

namespace appkit
{

const char* const kIndexArrayPBoardType = "RKIndexArrayPBoardType";

namespace
{

constexpr double kBarWidth = 3.0;

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsBareWordChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

} // namespace

// Writes {0, 3} as "(0, 3)" and an empty list as "()"; parsePropertyList reads both back.
std::vector<unsigned char> encodeIndexArray(const std::vector<int>& indexes)
{
    std::string text = "(";
    for (size_t i = 0; i < indexes.size(); ++i)
    {
        if (i > 0)
            text += ", ";
        text += std::to_string(indexes[i]);
    }
    text += ")";
    return {text.begin(), text.end()};
}

// Accepts one array of integers or one string, with white space around it. Strings are only
// checked for form: the result names the class but does not carry the text. Anything left over
// after the value makes the whole input invalid.
std::optional<PropertyList> parsePropertyList(const std::vector<unsigned char>& bytes)
{
    size_t pos = 0, end = bytes.size();
    while (pos < end && IsSpace(bytes[pos]))
        ++pos;
    while (end > pos && IsSpace(bytes[end - 1]))
        --end;
    if (pos == end)
        return std::nullopt;
    PropertyList list;
    if (bytes[pos] == '(')
    {
        list.className = "NSArray";
        ++pos;
        // The two flags tell "()" from a missing value: an empty array passes, while "(, 1)" and
        // "(1 2)" are refused.
        bool expectValue = true, first = true;
        for (;;)
        {
            while (pos < end && IsSpace(bytes[pos]))
                ++pos;
            if (pos == end)
                return std::nullopt;
            if (bytes[pos] == ')')
            {
                // "(1, )" ends after a comma: a value is missing.
                if (expectValue && !first)
                    return std::nullopt;
                ++pos;
                break;
            }
            if (!expectValue)
            {
                if (bytes[pos] != ',')
                    return std::nullopt;
                ++pos;
                expectValue = true;
                continue;
            }
            const bool negative = bytes[pos] == '-';
            if (negative)
                ++pos;
            if (pos == end || bytes[pos] < '0' || bytes[pos] > '9')
                return std::nullopt;
            long long value = 0;
            while (pos < end && bytes[pos] >= '0' && bytes[pos] <= '9')
            {
                value = value * 10 + (bytes[pos] - '0');
                // Testing after every digit keeps the sum far from overflow however long the
                // number is. The limit is one above INT_MAX so that -2147483648 can pass; the same
                // digits without the minus fail the range test below.
                if (value > static_cast<long long>(INT_MAX) + 1)
                    return std::nullopt;
                ++pos;
            }
            value = negative ? -value : value;
            if (value > INT_MAX || value < INT_MIN)
                return std::nullopt;
            list.integers.push_back(static_cast<int>(value));
            expectValue = false;
            first = false;
        }
        return pos == end ? std::optional<PropertyList>(list) : std::nullopt;
    }
    list.className = "NSString";
    if (bytes[pos] == '"')
    {
        ++pos;
        // A backslash skips the byte after it, so an escaped quote does not end the string. If
        // that skip runs past the end, or no closing quote comes, the check below fails.
        while (pos < end && bytes[pos] != '"')
            pos += bytes[pos] == '\\' ? 2 : 1;
        return pos + 1 == end ? std::optional<PropertyList>(list) : std::nullopt;
    }
    while (pos < end && IsBareWordChar(bytes[pos]))
        ++pos;
    return pos == end ? std::optional<PropertyList>(list) : std::nullopt;
}

RKListMatrix::RKListMatrix(platform::Rect frame, std::unique_ptr<platform::ButtonCell> prototype)
    : Matrix(frame, std::move(prototype), 1, 1)
{
    // The prototype's size is kept as the minimum before any layout. recomputeLayout always grows
    // from this value, so repeated layouts do not enlarge the cells step by step.
    m_minCellSize = cellSize();
    m_draggedTypes = {kIndexArrayPBoardType};
}

platform::Rect RKListMatrix::enclosingFrame() const
{
    return superview() != nullptr ? superview()->frame() : frame();
}

// Keeps the column count and rounds the rows up: 7 items in 3 columns need 3 rows and leave 2
// spare cells. A negative count is taken as 0, and the grid still keeps one row.
void RKListMatrix::setNumberOfItems(int count)
{
    count = std::max(0, count);
    if (count == m_numberOfItems)
        return;
    m_numberOfItems = count;
    const int columns = std::max(1, numberOfColumns());
    renewRows(std::max(1, (count + columns - 1) / columns), columns);
    // With spare cells in the grid, every cell is wiped so that none shows an old item. Titles and
    // images must therefore be filled in after the count is set.
    if (numberOfRows() * numberOfColumns() > count)
        clearAllCells();
}

void RKListMatrix::clearAllCells()
{
    for (platform::ButtonCell* cell : cells())
    {
        cell->setTitle(platform::String());
        cell->setImage(nullptr);
    }
    setNeedsDisplay(true);
}

platform::ButtonCell* RKListMatrix::cellAtPoint(platform::Point point) const
{
    int row = 0, column = 0;
    return getRowColumnForPoint(point, row, column) ? cellAtRow(row, column) : nullptr;
}

bool RKListMatrix::isValidCell(const platform::ButtonCell* cell) const
{
    return indexOfCell(cell) >= 0;
}

// With 7 items in 3 columns, the last cell of the third row gives 6 rather than 8. An empty list
// gives -1.
int RKListMatrix::indexAtRow(int row, int column) const
{
    return std::min(row * numberOfColumns() + column, m_numberOfItems - 1);
}

int RKListMatrix::indexAtPoint(platform::Point point) const
{
    int row = 0, column = 0;
    return getRowColumnForPoint(point, row, column) ? indexAtRow(row, column) : -1;
}

// Row and column are left untouched when the index names no item.
bool RKListMatrix::getRowColumnForIndex(int& row, int& column, int index) const
{
    const int columns = numberOfColumns();
    if (index < 0 || index >= m_numberOfItems || columns <= 0)
        return false;
    row = index / columns;
    column = index % columns;
    return true;
}

platform::ButtonCell* RKListMatrix::cellAtIndex(int index) const
{
    int row = 0, column = 0;
    return getRowColumnForIndex(row, column, index) ? cellAtRow(row, column) : nullptr;
}

// The index is not clamped here as it is in indexAtRow, so a spare cell after the last item counts
// as no item.
int RKListMatrix::indexOfCell(const platform::ButtonCell* cell) const
{
    int row = 0, column = 0;
    if (!getRowColumnOfCell(cell, row, column))
        return -1;
    const int index = row * numberOfColumns() + column;
    return index < m_numberOfItems ? index : -1;
}

std::vector<int> RKListMatrix::selectedIndexes() const
{
    std::vector<int> indexes;
    for (platform::ButtonCell* cell : selectedCells())
        if (const int index = indexOfCell(cell); index >= 0)
            indexes.push_back(index);
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

platform::Rect RKListMatrix::cellFrameAtIndex(int index) const
{
    int row = 0, column = 0;
    return getRowColumnForIndex(row, column, index) ? cellFrameAtRow(row, column) : platform::Rect{};
}

// Uses the current cell size, not the minimum. The negated comparison also catches a width that is
// not a number, and the result is at least 1.
int RKListMatrix::bestNumberOfColumns() const
{
    const double width = cellSize().width;
    if (!(width > 0.0))
        return 1;
    return std::max(1, static_cast<int>(enclosingFrame().width / width));
}

void RKListMatrix::recomputeLayout()
{
    if (m_numberOfItems <= 0)
        return;
    const platform::Rect s = enclosingFrame();
    const double mw = m_minCellSize.width, mh = m_minCellSize.height;
    // The selection is remembered as an index because the grid may be rebuilt with another shape;
    // it is applied again at the end.
    const int selected = indexOfSelectedCell();

    const int columns = std::max(1, static_cast<int>(s.width / (mw + 2.0)));
    const int rows = (m_numberOfItems + columns - 1) / columns;
    if (columns != numberOfColumns() || rows != numberOfRows())
        renewRows(rows, columns);

    const double spare = s.width - columns * mw;
    double gap = 0.0;
    double cellWidth = mw;
    double spacingX = intercellSpacing().width;
    if (spare > 0.0)
    {
        // The spare width is spread so that neighbouring cells overlap by one gap. With a width of
        // 500 and cells of 90 there are 5 columns and 50 to spare: the gap is 8.33, the cells
        // become 106.67 wide and the spacing -8.33, which adds up to exactly 500.
        gap = spare / (columns + 1);
        cellWidth = mw + 2.0 * gap;
        spacingX = -gap;
    }
    double cellHeight = mh + std::min(gap, 16.0);
    // If all rows fit at their minimum height plus 2, the cells are capped so that they still fit.
    // With 3 rows, a minimum of 100 and a height of 315, a cell of 108.33 is cut to 104.
    if (s.height >= (mh + 2.0) * rows)
        cellHeight = std::min(cellHeight, s.height / rows - 1.0);

    setCellSize({cellWidth, cellHeight});
    setIntercellSpacing({spacingX, 0.0});
    // Both cell size and spacing must be set by now, since the frame read next comes from them.
    sizeToCells();
    const platform::Size own = frame().size();
    // Adds up to 6 points below the rows but stays at least 1 short of an enclosing view that is
    // tall enough: 300 in 400 becomes 306, 300 in 303 becomes 302. A taller matrix gets the full
    // 6.
    const double height = s.height >= own.height
                              ? std::floor(own.height + std::min(s.height - own.height - 1.0, 6.0))
                              : own.height + 6.0;
    setFrameSize({std::max(s.width, own.width), height});

    if (selected >= 0)
        if (platform::ButtonCell* cell = cellAtIndex(selected))
            selectCell(cell);
    setNeedsDisplay(true);
}

// Only the bar is switched; the insertion row, column and index keep their values.
void RKListMatrix::setShowInsertionLocation(bool show)
{
    if (show == m_bShowInsertionLocation)
        return;
    m_bShowInsertionLocation = show;
    setNeedsDisplay(true);
}

void RKListMatrix::updateInsertionPoint(platform::Point pointInWindow)
{
    const platform::Point point = convertPointFromView(pointInWindow, nullptr);
    // Forgetting the old cell while the bar is hidden makes the comparison further down fail, so a
    // drag that returns to the same spot shows the bar again.
    if (!m_bShowInsertionLocation)
    {
        m_insertionRow = -1;
        m_insertionColumn = -1;
    }
    int row = 0, column = 0;
    // A point on no cell leaves the last insertion position in force.
    if (!getRowColumnForPoint(point, row, column))
        return;
    int index = indexAtRow(row, column);
    const platform::Rect cell = cellFrameAtRow(row, column);
    // A single column is split by height, several columns by width; the second half of a cell
    // means "after this item". For the last of 7 items that gives index 7, the end of the list.
    // The column may then equal the column count, which keeps the bar at the end of its row
    // instead of the start of the next.
    if (numberOfColumns() == 1)
    {
        if (point.y > cell.y + cell.height / 2.0)
        {
            ++row;
            ++index;
        }
    }
    else if (point.x > cell.x + cell.width / 2.0)
    {
        ++column;
        ++index;
    }
    if (row == m_insertionRow && column == m_insertionColumn)
        return;
    m_insertionRow = row;
    m_insertionColumn = column;
    m_insertionIndex = index;
    m_bShowInsertionLocation = true;
    setNeedsDisplay(true);
}

std::optional<std::pair<platform::Point, platform::Point>> RKListMatrix::insertionLine() const
{
    if (!m_bShowInsertionLocation || m_insertionIndex < 0)
        return std::nullopt;
    // The matrix draws in its own coordinates: its bounds, whatever its place in the superview.
    const platform::Rect f = bounds();
    const platform::Size cs = cellSize();
    const platform::Size sp = intercellSpacing();
    if (numberOfColumns() == 1)
    {
        // At the first row the line sits 1.5 inside, half the bar's width, so the bar is not cut
        // off. Elsewhere it runs through the middle of the spacing between two rows.
        const double y =
            m_insertionRow == 0
                ? f.y + 1.5
                : std::min(m_insertionRow, numberOfRows()) * (cs.height + sp.height) + f.y - sp.height / 2.0;
        return std::make_pair(platform::Point{f.x, y}, platform::Point{f.x + f.width, y});
    }
    const double top = m_insertionRow * (cs.height + sp.height);
    double x = 0.0;
    // Subtracting half the spacing also works when it is negative: cells 106.67 wide with a
    // spacing of -8.33 put the bar before column 1 at 102.5, the middle of the overlap. Past the
    // last column it is held 1.5 inside the right edge.
    if (m_insertionColumn == 0)
        x = f.x + 1.5;
    else if (m_insertionColumn < numberOfColumns())
        x = m_insertionColumn * (cs.width + sp.width) + f.x - sp.width / 2.0;
    else
        x = std::min(numberOfColumns() * (cs.width + sp.width) + f.x - sp.width / 2.0, f.x + f.width - 1.5);
    return std::make_pair(platform::Point{x, top}, platform::Point{x, top + cs.height});
}

void RKListMatrix::drawInsertionPosition()
{
    cairo_t* cr = drawingContext();
    const auto line = insertionLine();
    if (cr == nullptr || !line)
        return;
    // Saving and restoring the context keeps the bar's colour and line width from affecting later
    // drawing.
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    cairo_set_line_width(cr, kBarWidth);
    cairo_move_to(cr, line->first.x, line->first.y);
    cairo_line_to(cr, line->second.x, line->second.y);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void RKListMatrix::drawRect(platform::Rect dirtyRect)
{
    Matrix::drawRect(dirtyRect);
    // The bar is drawn after the cells so that it lies on top of them.
    drawInsertionPosition();
}

// Every press stores its point, but only a double click acts here. Selection waits for mouseUp, so
// a press can still turn into a drag.
void RKListMatrix::mouseDown(const platform::Event& event)
{
    m_downPoint = convertPointFromView(event.locationInWindow(), nullptr);
    if (event.clickCount() != 2)
        return;
    platform::ButtonCell* cell = pressedCell();
    platform::Responder* target = this->target();
    if (isValidCell(cell) && target != nullptr && !doubleAction().empty() &&
        target->respondsToSelector(doubleAction()))
        target->performSelector(doubleAction(), cell);
}

void RKListMatrix::mouseUp(const platform::Event& event)
{
    const platform::Point point = convertPointFromView(event.locationInWindow(), nullptr);
    platform::ButtonCell* cell = cellAtPoint(point);
    // A click counts only if the button is released over the item it was pressed on.
    if (event.clickCount() == 1 && cell != nullptr && cell == pressedCell() && isValidCell(cell))
    {
        const unsigned flags = event.modifierFlags();
        const bool shift = (flags & platform::kShiftKeyMask) != 0;
        const bool command = (flags & platform::kCommandKeyMask) != 0;
        if (shift || command)
        {
            if (cell == selectedCell())
                return;
            if (shift)
            {
                const int from = indexOfSelectedCell(), to = indexOfCell(cell);
                // Highlights everything between the selected item and the clicked one, in either
                // direction: 2 and 5 give 2 to 5. Without a selection, from is -1 and the range
                // starts at item 0.
                for (int i = std::max(0, std::min(from, to)); i <= std::max(from, to); ++i)
                    if (platform::ButtonCell* c = cellAtIndex(i))
                        c->setHighlighted(true);
            }
            else
            {
                cell->setHighlighted(!cell->isHighlighted());
            }
            // Clicks with a modifier end here: they change highlights but send no action.
            setNeedsDisplay(true);
            return;
        }
        deselectAllCells();
        selectCell(cell);
        platform::Responder* target = this->target();
        if (target != nullptr && !action().empty() && target->respondsToSelector(action()))
            target->performSelector(action(), cell);
    }
    Matrix::mouseUp(event);
}

void RKListMatrix::mouseDragged(const platform::Event& event)
{
    const platform::Point point = convertPointFromView(event.locationInWindow(), nullptr);
    platform::ButtonCell* pressed = pressedCell();
    // The drag begins once the pointer has left the pressed cell, so small movements within it
    // remain a click.
    if (pressed == nullptr || cellAtPoint(point) == pressed)
        return;
    std::vector<int> indexes;
    const std::vector<platform::ButtonCell*> selected = selectedCells();
    // Pressing one of the selected items drags the whole selection; pressing any other drags that
    // item alone and leaves the selection unchanged.
    if (std::find(selected.begin(), selected.end(), pressed) != selected.end())
    {
        for (platform::ButtonCell* cell : selected)
            if (const int index = indexOfCell(cell); index >= 0)
                indexes.push_back(index);
    }
    else if (const int index = indexOfCell(pressed); index >= 0)
    {
        indexes.push_back(index);
    }
    if (indexes.empty())
        return;
    platform::DragPasteboard& pasteboard = platform::DragPasteboard::shared();
    pasteboard.declareTypes({kIndexArrayPBoardType});
    pasteboard.setData(kIndexArrayPBoardType, encodeIndexArray(indexes));

    platform::DragSession session;
    session.source = this;
    session.itemCount = static_cast<int>(indexes.size());
    // The pressed cell's frame is shifted by the distance the pointer has travelled, so the image
    // keeps its position relative to the pointer.
    const double dx = point.x - m_downPoint.x, dy = point.y - m_downPoint.y;
    const platform::Rect cellFrame = cellFrameAtIndex(indexOfCell(pressed));
    session.imageLocation = {cellFrame.x + dx, cellFrame.y + dy};
    session.offset = {dx, dy};
    if (pressed->image() != nullptr)
    {
        // The image's size: a fan of the selected cells' images 10 points apart.
        session.imageSize = cellFrame.size();
        // One item adds nothing; three add 20 in each direction.
        const double spread = 10.0 * (session.itemCount - 1);
        session.imageSize.width += spread;
        session.imageSize.height += spread;
    }
    platform::beginDrag(session);
}

std::shared_ptr<platform::Menu> RKListMatrix::menuForEvent(const platform::Event& event)
{
    // Must be set before pressedCell is asked, which looks up the cell under this point.
    m_downPoint = convertPointFromView(event.locationInWindow(), nullptr);
    platform::ButtonCell* cell = pressedCell();
    if (isValidCell(cell))
        selectCell(cell);
    return menu();
}

void RKListMatrix::rightMouseDown(const platform::Event& event)
{
    if (std::shared_ptr<platform::Menu> shown = menuForEvent(event))
        platform::popUpContextMenu(shown, this);
}

bool RKListMatrix::hasReorderPBoardType(const platform::DraggingInfo& info) const
{
    return info.pasteboard != nullptr && info.pasteboard->hasType(kIndexArrayPBoardType);
}

unsigned RKListMatrix::draggingEntered(const platform::DraggingInfo& info)
{
    if (!hasReorderPBoardType(info))
        return platform::kDragOperationNone;
    updateInsertionPoint(info.locationInWindow);
    return platform::kDragOperationGeneric;
}

unsigned RKListMatrix::draggingUpdated(const platform::DraggingInfo& info)
{
    if (!hasReorderPBoardType(info))
    {
        // A drag without the index type gets no bar, and one still showing is removed.
        setShowInsertionLocation(false);
        return platform::kDragOperationNone;
    }
    updateInsertionPoint(info.locationInWindow);
    return platform::kDragOperationGeneric;
}

void RKListMatrix::draggingExited(const platform::DraggingInfo&)
{
    setShowInsertionLocation(false);
}

bool RKListMatrix::prepareForDragOperation(const platform::DraggingInfo& info)
{
    return hasReorderPBoardType(info);
}

bool RKListMatrix::performDragOperation(const platform::DraggingInfo& info)
{
    // The index says where to insert, counted while the dragged items are still in their places.
    // Nothing here corrects it for items taken from in front of it.
    const int index = m_insertionIndex;
    setShowInsertionLocation(false);
    if (index < 0 || info.pasteboard == nullptr)
        return false;
    const std::optional<std::vector<unsigned char>> bytes =
        info.pasteboard->dataForType(kIndexArrayPBoardType);
    const std::optional<PropertyList> list = bytes ? parsePropertyList(*bytes) : std::nullopt;
    // A missing or malformed value is logged as "(null)", a string by its class name; neither
    // reaches the delegate.
    if (!list || list->className != "NSArray")
    {
        platform::logLine("Pasteboard contains wrong type (" +
                          (list ? list->className : std::string("(null)")) + ")\n");
        return false;
    }
    // The selection is tied to cells, which may show other items after the move, so it is cleared
    // first, even when there is no delegate.
    deselectAllCells();
    if (m_pDelegate == nullptr)
        return false;
    m_pDelegate->moveItems(list->integers, index);
    return true;
}

} // namespace appkit
