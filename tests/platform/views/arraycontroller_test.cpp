/*
 * Keeps a list of objects and a selection in an array controller and checks them alone and bound
 * to a table. A bound controller is the table's data source: it supplies rows and cell values,
 * takes the selection from clicks and pushes its own changes back to the table. The table asks its
 * delegate before a click selects, so a refused row reaches neither the controller nor the double
 * action.
 */
#include "platform/views/arraycontroller.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/event.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"

using platform::ArrayController;
using platform::TableColumn;
using platform::TableView;

namespace
{

std::vector<std::any> Names(std::initializer_list<const char*> names)
{
    std::vector<std::any> objects;
    // Stores std::string and not the pointer, because the any_cast calls below ask for exactly
    // that type and would throw on another.
    for (const char* name : names)
        objects.emplace_back(std::string(name));
    return objects;
}

// A click at the middle of a row, in the window's coordinates.
platform::Event ClickOnRow(TableView& table, int row, int clicks = 1)
{
    // The middle of the height keeps the click away from the borders with neighbouring rows, and x
    // + 5 falls in the first column.
    const platform::Rect rect = table.rectOfRow(row);
    return platform::Event::mouseEvent(
        platform::Event::Type::LeftMouseDown,
        table.convertPointToView({rect.x + 5, rect.y + rect.height / 2}, nullptr), 0, 0.0, nullptr, clicks);
}

class RefusesRowOne : public platform::TableViewDelegate
{
public:
    bool tableViewShouldSelectRow(TableView&, int row) override { return row != 1; }
};

} // namespace

TEST(ArrayController, SelectionIndexesStayInsideTheContent)
{
    ArrayController controller;
    int changes = 0;
    // Counts calls for new content and for a changed selection alike.
    controller.setObserver([&] { ++changes; });
    EXPECT_EQ(controller.selectionIndex(), platform::kNotFound);
    controller.setContent(Names({"a", "b", "c"}));
    EXPECT_EQ(changes, 1);
    // The indexes are sorted, the second 2 is dropped, and 7 and -1 fall outside the three
    // objects, which leaves 0 and 2.
    EXPECT_TRUE(controller.setSelectionIndexes({2, 0, 2, 7, -1}));
    EXPECT_EQ(controller.selectionIndexes(), (std::vector<int>{0, 2}));
    EXPECT_EQ(controller.selectionIndex(), 0);
    ASSERT_EQ(controller.selectedObjects().size(), 2u);
    EXPECT_EQ(std::any_cast<std::string>(controller.selectedObjects()[1]), "c");
    // The same selection again is no change.
    EXPECT_FALSE(controller.setSelectionIndexes({0, 2}));
    // One for the content and one for the first selection; the repeated selection told nobody.
    EXPECT_EQ(changes, 2);
    // Shorter content drops the indexes beyond it and keeps the others.
    controller.setContent(Names({"x", "y"}));
    // Index 2 no longer exists with two objects, while 0 does.
    EXPECT_EQ(controller.selectionIndexes(), (std::vector<int>{0}));
    EXPECT_EQ(controller.arrangedObjects().size(), 2u);
    // Out of range or not found clears.
    controller.setSelectionIndex(5);
    EXPECT_EQ(controller.selectionIndex(), platform::kNotFound);
    controller.setSelectionIndex(1);
    // Row 1 is selected first so that there is something for kNotFound to clear.
    controller.setSelectionIndex(platform::kNotFound);
    EXPECT_TRUE(controller.selectionIndexes().empty());
}

TEST(ArrayController, BoundTableShowsTheObjectsAndSharesTheSelection)
{
    TableView table(platform::Rect{0, 0, 200, 100});
    table.addTableColumn(std::make_unique<TableColumn>("name", 200));
    table.addTableColumn(std::make_unique<TableColumn>("other", 50));
    ArrayController controller;
    controller.setColumnValue("name", [](const std::any& object)
                              { return platform::String::fromUTF8(std::any_cast<std::string>(object)); });
    controller.setContent(Names({"a", "b", "c"}));
    controller.setSelectionIndex(2);
    // Content and selection were set before binding, so the binding itself has to bring both to
    // the table.
    controller.bindTableView(&table);
    EXPECT_EQ(table.numberOfRows(), 3);
    EXPECT_EQ(table.selectedRows(), (std::vector<int>{2}));
    EXPECT_EQ(controller.objectValueForTableColumn(table, *table.tableColumns()[0], 1),
              platform::String::fromUTF8("b"));
    // No value function was set for the "other" column, so it has no value; row 3 below is one
    // past the last.
    EXPECT_EQ(controller.objectValueForTableColumn(table, *table.tableColumns()[1], 1), std::nullopt);
    EXPECT_EQ(controller.objectValueForTableColumn(table, *table.tableColumns()[0], 3), std::nullopt);

    // A click selects in the controller; the controller's selection shows in the table.
    table.mouseDown(ClickOnRow(table, 0));
    EXPECT_EQ(controller.selectionIndex(), 0);
    controller.setSelectionIndexes({1, 2});
    EXPECT_EQ(table.selectedRows(), (std::vector<int>{1, 2}));
    // New content: the table follows its length and the selection kept.
    controller.setContent(Names({"p", "q"}));
    EXPECT_EQ(table.numberOfRows(), 2);
    // Of the selected rows 1 and 2 only row 1 is left in the shorter content.
    EXPECT_EQ(table.selectedRows(), (std::vector<int>{1}));

    // A row the delegate refuses is not selected by a click.
    RefusesRowOne delegate;
    table.setDelegate(&delegate);
    // Starting from row 0 makes a wrongly accepted click on row 1 visible.
    controller.setSelectionIndex(0);
    table.mouseDown(ClickOnRow(table, 1));
    EXPECT_EQ(controller.selectionIndex(), 0);
    EXPECT_EQ(table.selectedRows(), (std::vector<int>{0}));

    controller.bindTableView(nullptr);
    // Unbinding takes the controller away as data source, and a table without one has no rows.
    EXPECT_EQ(table.dataSource(), nullptr);
    EXPECT_EQ(table.numberOfRows(), 0);
}

TEST(ArrayController, DoubleClickSendsTheDoubleActionOnlyForARowTaken)
{
    struct Target : platform::Responder
    {
        int count = 0;
        const platform::ActionTable* actionTable() const override
        {
            static const platform::ActionTable table = {{"edit:", [](platform::Responder& receiver, void*)
                                                         { ++static_cast<Target&>(receiver).count; }}};
            return &table;
        }
    } target;
    TableView table(platform::Rect{0, 0, 200, 100});
    table.addTableColumn(std::make_unique<TableColumn>("name", 200));
    ArrayController controller;
    controller.setContent(Names({"a", "b"}));
    controller.bindTableView(&table);
    table.setTarget(&target);
    table.setDoubleAction("edit:");
    // A single click selects the row but does not send the double action.
    table.mouseDown(ClickOnRow(table, 0, 1));
    EXPECT_EQ(target.count, 0);
    table.mouseDown(ClickOnRow(table, 0, 2));
    EXPECT_EQ(target.count, 1);
    RefusesRowOne delegate;
    table.setDelegate(&delegate);
    // Two clicks on the refused row send nothing: the count stays at 1 and row 0 stays selected.
    table.mouseDown(ClickOnRow(table, 1, 2));
    EXPECT_EQ(target.count, 1);
    EXPECT_EQ(controller.selectionIndex(), 0);
}
