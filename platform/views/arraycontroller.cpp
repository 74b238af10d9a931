/*
 * Holds a list and its selected indexes and mirrors the selection with a bound table. A change
 * made here is stored, pushed to the table and then announced to the observer; a change made in
 * the table comes back through tableSelectionChanged into the same setSelectionIndexes. One flag,
 * m_bSyncing, stops either direction from echoing into the other.
 */
#include "platform/views/arraycontroller.h"

#include <algorithm>

#include "platform/views/view.h"

namespace platform
{

ArrayController::~ArrayController()
{
    // The table's callback captures this controller, so it must be taken back before the object
    // goes.
    bindTableView(nullptr);
}

void ArrayController::setContent(std::vector<std::any> content)
{
    m_content = std::move(content);
    const int size = count();
    // An upper check is enough, as stored indexes are never negative; the ascending order survives
    // the erase.
    std::erase_if(m_selection, [size](int index) { return index >= size; });
    pushSelectionToTable();
    if (m_pTable != nullptr)
        m_pTable->setNeedsDisplay(true);
    changed();
}

bool ArrayController::setSelectionIndexes(std::vector<int> indexes)
{
    const int size = count();
    // With four objects, {3, 1, 1, 9} loses 9, sorts to {1, 1, 3} and ends as {1, 3}; unique needs
    // the sort, and so does the comparison with the stored selection.
    std::erase_if(indexes, [size](int index) { return index < 0 || index >= size; });
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (indexes == m_selection)
        return false;
    m_selection = std::move(indexes);
    pushSelectionToTable();
    changed();
    return true;
}

int ArrayController::selectionIndex() const
{
    return m_selection.empty() ? kNotFound : m_selection.front();
}

bool ArrayController::setSelectionIndex(int index)
{
    if (index == kNotFound || index < 0 || index >= count())
        return setSelectionIndexes({});
    return setSelectionIndexes({index});
}

std::vector<std::any> ArrayController::selectedObjects() const
{
    std::vector<std::any> objects;
    for (int index : m_selection)
        objects.push_back(m_content[static_cast<size_t>(index)]);
    return objects;
}

void ArrayController::setColumnValue(const std::string& identifier, ColumnValue value)
{
    for (auto& column : m_columns)
    {
        if (column.first == identifier)
        {
            column.second = std::move(value);
            return;
        }
    }
    m_columns.emplace_back(identifier, std::move(value));
}

void ArrayController::bindTableView(TableView* table)
{
    if (m_pTable != nullptr && m_pTable != table)
    {
        // Another data source set on the table since then is left in place.
        if (m_pTable->dataSource() == this)
            m_pTable->setDataSource(nullptr);
        m_pTable->setSelectionObserver(nullptr);
    }
    m_pTable = table;
    if (m_pTable == nullptr)
        return;
    m_pTable->setDataSource(this);
    m_pTable->setSelectionObserver([this] { tableSelectionChanged(); });
    pushSelectionToTable();
}

std::optional<String> ArrayController::objectValueForTableColumn(TableView&, const TableColumn& column,
                                                                 int row)
{
    if (row < 0 || row >= count())
        return std::nullopt;
    for (const auto& entry : m_columns)
    {
        if (entry.first == column.identifier() && entry.second)
            return entry.second(m_content[static_cast<size_t>(row)]);
    }
    return std::nullopt;
}

void ArrayController::pushSelectionToTable()
{
    if (m_pTable == nullptr || m_bSyncing)
        return;
    m_bSyncing = true;
    m_pTable->selectRowIndexes(m_selection);
    m_bSyncing = false;
}

void ArrayController::tableSelectionChanged()
{
    if (m_bSyncing || m_pTable == nullptr)
        return;
    // Keeps setSelectionIndexes from pushing the rows back to the table; the observer still hears
    // of the change.
    m_bSyncing = true;
    setSelectionIndexes(m_pTable->selectedRows());
    m_bSyncing = false;
}

void ArrayController::changed()
{
    if (m_observer)
    {
        // Called through a copy, so the observer may replace itself through setObserver while it
        // runs.
        const std::function<void()> observer = m_observer;
        observer();
    }
}

} // namespace platform
