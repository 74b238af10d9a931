#include "platform/views/matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/menus/menu.h"

namespace platform
{

Matrix::Matrix(Rect frame, std::unique_ptr<ButtonCell> prototype, int rows, int columns)
    : View(frame), m_prototype(prototype ? std::move(prototype) : std::make_unique<ButtonCell>())
{
    renewRows(rows, columns);
}

void Matrix::renewRows(int rows, int columns)
{
    rows = std::max(0, rows);
    columns = std::max(0, columns);
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    // Cells past the new count go; the selection must not point at them.
    for (size_t i = count; i < m_cells.size(); ++i)
    {
        if (m_cells[i].get() == m_pSelected)
            m_pSelected = nullptr;
        if (m_cells[i].get() == m_pPressed)
            m_pPressed = nullptr;
    }
    m_cells.resize(std::min(m_cells.size(), count));
    while (m_cells.size() < count)
        m_cells.push_back(m_prototype->copy());
    m_rows = rows;
    m_columns = columns;
    setNeedsDisplay(true);
}

void Matrix::addColumn()
{
    // Each row keeps its cells; a new one goes at its end.
    std::vector<std::unique_ptr<ButtonCell>> cells;
    for (int r = 0; r < m_rows; ++r)
    {
        for (int c = 0; c < m_columns; ++c)
            cells.push_back(std::move(m_cells[static_cast<size_t>(r * m_columns + c)]));
        cells.push_back(m_prototype->copy());
    }
    m_cells = std::move(cells);
    ++m_columns;
    setNeedsDisplay(true);
}

ButtonCell* Matrix::cellAtRow(int row, int column) const
{
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return nullptr;
    return m_cells[static_cast<size_t>(row * m_columns + column)].get();
}

std::vector<ButtonCell*> Matrix::cells() const
{
    std::vector<ButtonCell*> all;
    for (const auto& cell : m_cells)
        all.push_back(cell.get());
    return all;
}

void Matrix::putCell(std::unique_ptr<ButtonCell> cell, int row, int column)
{
    if (!cell || cellAtRow(row, column) == nullptr)
        return;
    auto& place = m_cells[static_cast<size_t>(row * m_columns + column)];
    if (place.get() == m_pSelected)
        m_pSelected = nullptr;
    if (place.get() == m_pPressed)
        m_pPressed = nullptr;
    place = std::move(cell);
    setNeedsDisplay(true);
}

std::vector<std::unique_ptr<ButtonCell>> Matrix::takeCells()
{
    std::vector<std::unique_ptr<ButtonCell>> taken;
    for (auto& cell : m_cells)
    {
        taken.push_back(std::move(cell));
        cell = m_prototype->copy();
    }
    m_pSelected = nullptr;
    m_pPressed = nullptr;
    return taken;
}

bool Matrix::getRowColumnOfCell(const ButtonCell* cell, int& row, int& column) const
{
    for (size_t i = 0; cell != nullptr && i < m_cells.size(); ++i)
    {
        if (m_cells[i].get() == cell)
        {
            row = static_cast<int>(i) / m_columns;
            column = static_cast<int>(i) % m_columns;
            return true;
        }
    }
    return false;
}

bool Matrix::getRowColumnForPoint(Point point, int& row, int& column) const
{
    // Each place runs from its cell's start to the next one's, so overlapping cells (a negative
    // spacing) leave no point to two of them.
    const double stepX = m_cellSize.width + m_spacing.width;
    const double stepY = m_cellSize.height + m_spacing.height;
    if (!(stepX > 0.0) || !(stepY > 0.0) || point.x < 0.0 || point.y < 0.0)
        return false;
    const double c = std::floor(point.x / stepX);
    const double r = std::floor(point.y / stepY);
    if (c >= m_columns || r >= m_rows)
        return false;
    if (point.x - c * stepX >= m_cellSize.width || point.y - r * stepY >= m_cellSize.height)
        return false;
    row = static_cast<int>(r);
    column = static_cast<int>(c);
    return true;
}

Rect Matrix::cellFrameAtRow(int row, int column) const
{
    return {column * (m_cellSize.width + m_spacing.width), row * (m_cellSize.height + m_spacing.height),
            m_cellSize.width, m_cellSize.height};
}

void Matrix::sizeToCells()
{
    const double width =
        m_columns > 0 ? m_columns * m_cellSize.width + (m_columns - 1) * m_spacing.width : 0.0;
    const double height = m_rows > 0 ? m_rows * m_cellSize.height + (m_rows - 1) * m_spacing.height : 0.0;
    setFrameSize({width, height});
}

std::vector<ButtonCell*> Matrix::selectedCells() const
{
    std::vector<ButtonCell*> selected;
    for (const auto& cell : m_cells)
        if (cell->isHighlighted())
            selected.push_back(cell.get());
    return selected;
}

void Matrix::selectCell(ButtonCell* cell)
{
    int row = 0, column = 0;
    if (getRowColumnOfCell(cell, row, column))
        selectCellAtRow(row, column);
}

void Matrix::setPrototype(std::unique_ptr<ButtonCell> prototype)
{
    m_prototype = prototype ? std::move(prototype) : std::make_unique<ButtonCell>();
}

void Matrix::selectCellAtRow(int row, int column)
{
    ButtonCell* cell = cellAtRow(row, column);
    if (cell == nullptr)
        return;
    if (m_mode == Mode::Radio)
    {
        for (const auto& other : m_cells)
        {
            other->setHighlighted(false);
            other->setState(0);
        }
        cell->setState(1);
    }
    cell->setHighlighted(true);
    m_pSelected = cell;
    setNeedsDisplay(true);
}

void Matrix::deselectAllCells()
{
    for (const auto& cell : m_cells)
    {
        cell->setHighlighted(false);
        if (m_mode == Mode::Radio)
            cell->setState(0);
    }
    m_pSelected = nullptr;
    setNeedsDisplay(true);
}

int Matrix::tagOfSelectedItem() const
{
    return m_pSelected != nullptr ? m_pSelected->tag() : kNotFound;
}

void Matrix::highlightCell(bool flag, int row, int column)
{
    if (ButtonCell* cell = cellAtRow(row, column))
    {
        cell->setHighlighted(flag);
        setNeedsDisplay(true);
    }
}

namespace
{

// The matrices sending an action now, innermost last, each with the sender it handed.
std::vector<std::pair<const Matrix*, const void*>> g_sending;

class SendingScope
{
public:
    SendingScope(const Matrix* matrix, const void* sender) { g_sending.emplace_back(matrix, sender); }
    ~SendingScope() { g_sending.pop_back(); }
    SendingScope(const SendingScope&) = delete;
    SendingScope& operator=(const SendingScope&) = delete;
};

} // namespace

const Matrix* Matrix::sendingAction(const void* sender)
{
    if (sender == nullptr)
        return nullptr;
    for (auto it = g_sending.rbegin(); it != g_sending.rend(); ++it)
        if (it->second == sender)
            return it->first;
    return nullptr;
}

bool Matrix::sendActionForCell(ButtonCell* cell)
{
    if (cell == nullptr)
        return false;
    const SendingScope scope(this, cell);
    if (!cell->action().empty())
        return sendAction(cell->action(), cell->target(), cell);
    return !m_action.empty() && sendAction(m_action, m_pTarget, cell);
}

void Matrix::mouseDown(const Event& event)
{
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    int row = 0, column = 0;
    m_pPressed = getRowColumnForPoint(point, row, column) ? cellAtRow(row, column) : nullptr;
    if (m_pPressed != nullptr && m_pPressed->isEnabled())
    {
        m_pPressed->setHighlighted(true);
        setNeedsDisplay(true);
    }
}

void Matrix::mouseUp(const Event& event)
{
    ButtonCell* pressed = m_pPressed;
    m_pPressed = nullptr;
    if (pressed == nullptr || !pressed->isEnabled())
        return;
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    int row = 0, column = 0;
    const bool over = getRowColumnForPoint(point, row, column) && cellAtRow(row, column) == pressed;
    if (!over)
    {
        pressed->setHighlighted(pressed == m_pSelected);
        setNeedsDisplay(true);
        return;
    }
    deselectAllCells();
    selectCell(pressed);
    if (pressed->buttonType() == kPushOnPushOffButton)
        pressed->setState(pressed->state() == 0 ? 1 : 0);
    sendActionForCell(pressed);
}

void Matrix::drawRect(Rect dirtyRect)
{
    for (int r = 0; r < m_rows; ++r)
    {
        for (int c = 0; c < m_columns; ++c)
        {
            const Rect frame = cellFrameAtRow(r, c);
            if (!frame.intersection(dirtyRect).isEmpty())
                cellAtRow(r, c)->drawWithFrame(frame, *this);
        }
    }
}

void Matrix::setToolTip(const String& toolTip, ButtonCell* cell)
{
    if (cell != nullptr)
        cell->m_toolTip = toolTip;
}

void Matrix::removeToolTipForCell(ButtonCell* cell)
{
    if (cell != nullptr)
        cell->m_toolTip.reset();
}

const String* Matrix::toolTipForCell(const ButtonCell* cell) const
{
    return cell != nullptr && cell->m_toolTip ? &*cell->m_toolTip : nullptr;
}

} // namespace platform
