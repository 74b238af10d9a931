#include "platform/views/tableview.h"

#include <algorithm>
#include <cmath>

#include "platform/menus/menu.h"
#include "platform/pasteboard/pasteboard.h"

namespace platform
{

void TableView::addTableColumn(std::unique_ptr<TableColumn> column)
{
    if (column)
        m_columns.push_back(std::move(column));
    setNeedsDisplay(true);
}

int TableView::numberOfRows() const
{
    return m_pDataSource != nullptr
               ? std::max(0, m_pDataSource->numberOfRowsInTableView(const_cast<TableView&>(*this)))
               : 0;
}

Rect TableView::rectOfColumn(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return {};
    double x = 0.0;
    for (int c = 0; c < column; ++c)
        x += m_columns[static_cast<size_t>(c)]->width() + m_spacing.width;
    return {x, 0.0, m_columns[static_cast<size_t>(column)]->width() + m_spacing.width,
            numberOfRows() * (m_rowHeight + m_spacing.height)};
}

Rect TableView::rectOfRow(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    double width = 0.0;
    for (const auto& column : m_columns)
        width += column->width() + m_spacing.width;
    return {0.0, row * (m_rowHeight + m_spacing.height), width, m_rowHeight + m_spacing.height};
}

int TableView::columnAtPoint(Point point) const
{
    double x = 0.0;
    for (size_t c = 0; c < m_columns.size(); ++c)
    {
        const double next = x + m_columns[c]->width() + m_spacing.width;
        if (point.x >= x && point.x < next)
            return static_cast<int>(c);
        x = next;
    }
    return -1;
}

int TableView::rowAtPoint(Point point) const
{
    const double step = m_rowHeight + m_spacing.height;
    if (point.y < 0.0 || !(step > 0.0))
        return -1;
    const double row = std::floor(point.y / step);
    return row < numberOfRows() ? static_cast<int>(row) : -1;
}

Rect TableView::frameOfCellAtColumn(int column, int row) const
{
    const Rect c = rectOfColumn(column);
    const Rect r = rectOfRow(row);
    if (c.width <= 0.0 || r.height <= 0.0)
        return {};
    return {c.x + m_spacing.width / 2.0, r.y + m_spacing.height / 2.0, c.width - m_spacing.width,
            r.height - m_spacing.height};
}

void TableView::selectRow(int row, bool extendingSelection)
{
    const std::set<int> before = m_selectedRows;
    if (!extendingSelection)
        m_selectedRows.clear();
    if (row >= 0 && row < numberOfRows())
    {
        m_selectedRows.insert(row);
        m_selectedRow = row;
    }
    else if (!extendingSelection)
    {
        m_selectedRow = -1;
    }
    setNeedsDisplay(true);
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
            m_selectedRow = row;
        }
    }
    setNeedsDisplay(true);
    selectionChanged(before);
}

void TableView::selectionChanged(const std::set<int>& before)
{
    if (before != m_selectedRows && m_selectionObserver)
    {
        // The observer may replace itself while it runs.
        const std::function<void()> observer = m_selectionObserver;
        observer();
    }
}

const ActionTable* TableView::actionTable() const
{
    static const ActionTable table = {
        {"copy:", [](Responder& receiver, void* sender) { static_cast<TableView&>(receiver).copy(sender); }},
    };
    return &table;
}

void TableView::copy(void*)
{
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
            text += value ? value->utf8() : std::string();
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
    m_editedColumn = valid ? column : -1;
    m_editedRow = valid ? row : -1;
}

void TableView::textDidEndEditing(int movement)
{
    const int column = m_editedColumn, row = m_editedRow;
    m_editedColumn = m_editedRow = -1;
    if (column < 0 || row < 0)
        return;
    if (movement == kReturnTextMovement && row + 1 < numberOfRows())
        editColumn(column, row + 1);
    else if (movement == kTabTextMovement && column + 1 < static_cast<int>(m_columns.size()))
        editColumn(column + 1, row);
}

void TableView::mouseDown(const Event& event)
{
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    const int row = rowAtPoint(point);
    if (row < 0)
    {
        deselectAll();
        return;
    }
    if (m_pDelegate != nullptr && !m_pDelegate->tableViewShouldSelectRow(*this, row))
        return;
    selectRow(row);
    if (event.clickCount() == 2 && !m_doubleAction.empty() && m_pTarget != nullptr)
        m_pTarget->performSelector(m_doubleAction, this);
}

void TableView::rightMouseDown(const Event& event)
{
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    std::shared_ptr<Menu> menu =
        m_pDelegate != nullptr
            ? m_pDelegate->tableViewMenuForRow(*this, rowAtPoint(point), columnAtPoint(point))
            : nullptr;
    if (!menu || !popUpContextMenu(menu, this))
        View::rightMouseDown(event);
}

bool TableView::acceptsFirstMouse(const Event* event) const
{
    return event != nullptr && event->type() == Event::Type::RightMouseDown;
}

void TableView::drawRect(Rect dirtyRect)
{
    const int rows = numberOfRows();
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < static_cast<int>(m_columns.size()); ++c)
        {
            const Rect frame = frameOfCellAtColumn(c, r);
            if (frame.intersection(dirtyRect).isEmpty())
                continue;
            if (Cell* cell = m_columns[static_cast<size_t>(c)]->dataCellForRow(r))
                cell->drawWithFrame(frame, *this);
        }
    }
}

} // namespace platform
