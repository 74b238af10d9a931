// A table of rows and columns: each column draws its rows with its data cell, the data source tells
// how many rows there are, a click selects the row under it, and a cell being edited ends by the key
// that left it (Return moves to the next row, Tab to the next column). Flipped: row 0 at the top,
// under a band of column titles when a column has one. The table is its own clip: rows that do not
// fit scroll by the wheel and the arrow keys, and every rectangle and point it answers is where the
// row shows now.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/string.h"
#include "platform/views/matrix.h"
#include "platform/views/view.h"

namespace platform
{

class Menu;
class TableView;

class TableColumn
{
public:
    TableColumn(std::string identifier, double width, std::unique_ptr<Cell> dataCell = nullptr)
        : m_identifier(std::move(identifier)), m_width(width),
          m_dataCell(dataCell ? std::move(dataCell) : std::make_unique<Cell>())
    {
    }
    virtual ~TableColumn() = default;
    const std::string& identifier() const { return m_identifier; }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    // The cell that draws a row; the same for every row unless a subclass says otherwise.
    virtual Cell* dataCellForRow(int row) const { return m_dataCell.get(); }
    // The title over the column; empty for none.
    const String& headerTitle() const { return m_headerTitle; }
    void setHeaderTitle(const String& title) { m_headerTitle = title; }
    // Whether a double click edits the column's cells in place; no by default.
    bool isEditable() const { return m_bEditable; }
    void setEditable(bool editable) { m_bEditable = editable; }

private:
    std::string m_identifier;
    double m_width;
    std::unique_ptr<Cell> m_dataCell;
    String m_headerTitle;
    bool m_bEditable = false;
};

class TableDataSource
{
public:
    virtual ~TableDataSource() = default;
    virtual int numberOfRowsInTableView(TableView& table) = 0;
    // The value a cell shows, as text; none (Cocoa's nil) by default.
    virtual std::optional<String> objectValueForTableColumn(TableView& table, const TableColumn& column,
                                                            int row)
    {
        return std::nullopt;
    }
    // Takes the text of a cell edited in place; nothing by default.
    virtual void setObjectValueForTableColumn(TableView& table, const String& value,
                                              const TableColumn& column, int row)
    {
    }
    // The tip of the cell under the pointer (the cell's frame and the pointer in the table's
    // coordinates): the whole text of a cell too narrow for it, as a rule; none by default, and then
    // the table's own tip shows.
    virtual std::optional<String> toolTipForCell(TableView& table, Rect cellRect, const TableColumn& column,
                                                 int row, Point mouseLocation)
    {
        return std::nullopt;
    }
};

// What the table asks its owner about the rows the user picks and tells it after.
class TableViewDelegate
{
public:
    virtual ~TableViewDelegate() = default;
    // Asked before a click selects the row; a refused row stays as it was.
    virtual bool tableViewShouldSelectRow(TableView& table, int row) { return true; }
    // The context menu of a right click on the cell (-1 outside the rows or columns); none by default.
    virtual std::shared_ptr<Menu> tableViewMenuForRow(TableView& table, int row, int column)
    {
        return nullptr;
    }
    // Asked before a double click edits a cell of an editable column.
    virtual bool tableViewShouldEditTableColumn(TableView& table, const TableColumn& column, int row)
    {
        return true;
    }
};

// How an edit ended: the key that left the cell.
enum TextMovement : int
{
    kIllegalTextMovement = 0,
    kReturnTextMovement = 0x10,
    kTabTextMovement = 0x11,
};

class TableView : public View
{
public:
    using View::View;
    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }

    void addTableColumn(std::unique_ptr<TableColumn> column);
    const std::vector<std::unique_ptr<TableColumn>>& tableColumns() const { return m_columns; }
    TableDataSource* dataSource() const { return m_pDataSource; }
    void setDataSource(TableDataSource* source) { m_pDataSource = source; }
    int numberOfRows() const;
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height; }
    Size intercellSpacing() const { return m_spacing; }
    void setIntercellSpacing(Size spacing) { m_spacing = spacing; }

    // -1 right of the last column (or left of the first), below the last row (or above the first,
    // or on the titles).
    int columnAtPoint(Point point) const;
    int rowAtPoint(Point point) const;
    Rect rectOfColumn(int column) const;
    Rect rectOfRow(int row) const;
    // The cell's frame: its column's part of the row, less the spacing.
    Rect frameOfCellAtColumn(int column, int row) const;

    // The data source's tip for the cell under the point, else the view's.
    String toolTipAtPoint(Point point) override;

    // The band of column titles at the top: 0 high when no column has a title.
    double headerHeight() const;
    // How far the rows are scrolled up, in points: from 0 to what the rows reach past the bounds.
    double scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(double offset);
    // Scrolls as little as needed for the whole row to show.
    void scrollRowToVisible(int row);

    TableViewDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(TableViewDelegate* delegate) { m_pDelegate = delegate; }
    // Sent to the target by a double click on a row.
    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }
    const std::string& doubleAction() const { return m_doubleAction; }
    void setDoubleAction(const std::string& action) { m_doubleAction = action; }
    // Told after every change of the selected rows, however made (the binding of a controller).
    void setSelectionObserver(std::function<void()> observer) { m_selectionObserver = std::move(observer); }

    // The row selected last; -1 when none is.
    int selectedRow() const { return m_selectedRow; }
    // Selects only that row (none outside the rows).
    void selectRow(int row) { selectRow(row, false); }
    // Adds the row to the selection when extending, else selects it alone.
    void selectRow(int row, bool extendingSelection);
    void deselectAll();
    // Exactly these rows (those outside the rows dropped); the last becomes the selected row.
    void selectRowIndexes(const std::vector<int>& rows);
    int numberOfSelectedRows() const { return static_cast<int>(m_selectedRows.size()); }
    // Ascending.
    std::vector<int> selectedRows() const { return {m_selectedRows.begin(), m_selectedRows.end()}; }
    bool isRowSelected(int row) const { return m_selectedRows.count(row) != 0; }

    // "copy:": the selected rows on the general pasteboard as text, a tab between the fields of a row
    // (the data source's values, columns in their order) and a line feed after each row. Nothing, and
    // the pasteboard kept, without a selected row.
    const ActionTable* actionTable() const override;
    void copy(void* sender);

    // Editing: the cell being edited (-1, -1 when none), starting from the value it shows.
    void editColumn(int column, int row);
    int editedColumn() const { return m_editedColumn; }
    int editedRow() const { return m_editedRow; }
    // The text typed into the cell being edited.
    const String& editedText() const { return m_editedText; }
    // The edit ends and its text goes to the data source; Return edits the same column of the next
    // row, Tab the next column, other movements nothing more.
    virtual void textDidEndEditing(int movement);
    // The edit ends and the cell keeps its value.
    void abortEditing();

    // Selects the row under the press (none below the last) unless the delegate refuses it; a double
    // click on a row also sends the double action, or without one edits the cell of an editable
    // column. A press elsewhere ends an edit first.
    void mouseDown(const Event& event) override;
    // Pops up the delegate's menu for the cell under the pointer; without one the event goes up.
    void rightMouseDown(const Event& event) override;
    // A row's menu comes with the right click that brings the window forward, as the user expects.
    bool acceptsFirstMouse(const Event* event) const override;
    // While a cell is edited: typing, Delete, Return and Tab (ending the edit), Escape (dropping it).
    // Otherwise the up and down arrows move the selection, Home and End and the page keys scroll.
    void keyDown(const Event& event) override;
    void scrollWheel(const Event& event) override;
    // The rows, the selected ones on the selection's colour, the column titles over them, and the
    // cell being edited as a field.
    void drawRect(Rect dirtyRect) override;

private:
    void selectionChanged(const std::set<int>& before);
    // The height of all the rows.
    double rowsHeight() const;
    // Moves the selection by the arrow keys to the row, as a click would.
    void selectRowByKey(int row);
    void drawHeader(cairo_t* cr, Rect bounds) const;

    std::vector<std::unique_ptr<TableColumn>> m_columns;
    TableViewDelegate* m_pDelegate = nullptr;
    Responder* m_pTarget = nullptr;
    std::string m_doubleAction;
    std::function<void()> m_selectionObserver;
    TableDataSource* m_pDataSource = nullptr;
    double m_rowHeight = 17.0;
    Size m_spacing{3.0, 2.0};
    int m_selectedRow = -1;
    std::set<int> m_selectedRows;
    int m_editedColumn = -1;
    int m_editedRow = -1;
    String m_editedText;
    double m_scrollOffset = 0.0;
};

} // namespace platform

using NSTableView = platform::TableView;
