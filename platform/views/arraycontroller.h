// An array controller: a list of objects (its content) in their arranged order (the content's own:
// it neither sorts nor filters) and the indexes of the selected ones. Bound to a table view it is the
// table's data source, and the two selections follow each other both ways.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/string.h"
#include "platform/views/tableview.h"

namespace platform
{

class ArrayController : public TableDataSource
{
public:
    using ColumnValue = std::function<std::optional<String>(const std::any& object)>;

    ArrayController() = default;
    ~ArrayController() override;
    ArrayController(const ArrayController&) = delete;
    ArrayController& operator=(const ArrayController&) = delete;

    const std::vector<std::any>& content() const { return m_content; }
    // The selected indexes still inside the new content stay selected.
    void setContent(std::vector<std::any> content);
    const std::vector<std::any>& arrangedObjects() const { return m_content; }
    int count() const { return static_cast<int>(m_content.size()); }

    // Ascending, without duplicates.
    const std::vector<int>& selectionIndexes() const { return m_selection; }
    // Indexes outside the content are dropped; false when the selection stays as it was.
    bool setSelectionIndexes(std::vector<int> indexes);
    // The first selected index; kNotFound when none is selected.
    int selectionIndex() const;
    // kNotFound, or an index outside the content, clears the selection.
    bool setSelectionIndex(int index);
    std::vector<std::any> selectedObjects() const;

    // Told after every change of content or selection.
    void setObserver(std::function<void()> observer) { m_observer = std::move(observer); }

    // ---- the table binding: each column's value of an object, by the column's identifier
    void setColumnValue(const std::string& identifier, ColumnValue value);
    // The controller becomes the table's data source and keeps its selection; null unbinds.
    void bindTableView(TableView* table);
    TableView* tableView() const { return m_pTable; }

    int numberOfRowsInTableView(TableView& table) override { return count(); }
    std::optional<String> objectValueForTableColumn(TableView& table, const TableColumn& column,
                                                    int row) override;

private:
    void pushSelectionToTable();
    void tableSelectionChanged();
    void changed();

    std::vector<std::any> m_content;
    std::vector<int> m_selection;
    std::vector<std::pair<std::string, ColumnValue>> m_columns;
    std::function<void()> m_observer;
    TableView* m_pTable = nullptr;
    bool m_bSyncing = false;
};

} // namespace platform

using NSArrayController = platform::ArrayController;
