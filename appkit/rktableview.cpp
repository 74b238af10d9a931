#include "appkit/rktableview.h"

#include "foundation/diagnostics.h"
#include "platform/views/window.h"

namespace appkit
{

RKTableView::RKTableView(platform::Rect frame) : TableView(frame)
{
    // A developer's note: the program's standard output carries its own results.
    DiagnosticLine("RKTableView initWithFrame");
}

void RKTableView::mouseDown(const platform::Event& event)
{
    m_mouseDownPoint = convertPointFromView(event.locationInWindow(), nullptr);
    TableView::mouseDown(event);
}

void RKTableView::textDidEndEditing(int)
{
    TableView::textDidEndEditing(platform::kIllegalTextMovement);
    if (platform::Window* w = window())
        w->makeFirstResponder(this);
}

void DetailTableView::mouseDown(const platform::Event& event)
{
    TableView::mouseDown(event);
    const platform::Point p = convertPointFromView(event.locationInWindow(), nullptr);
    const int column = columnAtPoint(p);
    const int row = rowAtPoint(p);
    // Right of the last column, or below the last row, there is no cell to ask.
    if (column < 0 || row < 0)
        return;
    const platform::Rect frame = frameOfCellAtColumn(column, row);
    auto* cell = dynamic_cast<LinkCell*>(tableColumns()[static_cast<size_t>(column)]->dataCellForRow(row));
    if (cell != nullptr && cell->isLinkAtPoint(p, frame))
        cell->performLinkActionAtPoint(p, frame);
}

} // namespace appkit
