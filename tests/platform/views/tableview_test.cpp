#include "platform/views/tableview.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/menus/menu.h"
#include "platform/pasteboard/pasteboard.h"
#include "platform/views/event.h"
#include "platform/views/responder.h"

using platform::Pasteboard;
using platform::String;
using platform::TableColumn;
using platform::TableView;

namespace
{

// Three rows of three columns; the cell of row 1, column "b" has no value.
class Source : public platform::TableDataSource
{
public:
    int numberOfRowsInTableView(TableView&) override { return 3; }
    std::optional<String> objectValueForTableColumn(TableView&, const TableColumn& column, int row) override
    {
        if (row == 1 && column.identifier() == "b")
            return std::nullopt;
        return String::fromUTF8(column.identifier() + std::to_string(row));
    }
};

std::string pasteboardText()
{
    const auto bytes = Pasteboard::general().dataForType(Pasteboard::kTypeString);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

void putText(const std::string& text)
{
    Pasteboard::general().declareTypes({Pasteboard::kTypeString});
    Pasteboard::general().setData(Pasteboard::kTypeString,
                                  std::vector<unsigned char>(text.begin(), text.end()));
}

} // namespace

TEST(TableViewTest, CopyPutsTheSelectedRowsAsTabbedLines)
{
    Source source;
    TableView table(platform::Rect{0, 0, 300, 100});
    table.setDataSource(&source);
    for (const char* id : {"a", "b", "c"})
        table.addTableColumn(std::make_unique<TableColumn>(id, 90));

    struct Case
    {
        const char* name;
        std::vector<int> rows; // selected in this order, extending
        std::string expected;
    };
    const Case cases[] = {
        {"two rows", {0, 2}, "a0\tb0\tc0\na2\tb2\tc2\n"},
        {"ascending whatever the order of selection", {2, 0}, "a0\tb0\tc0\na2\tb2\tc2\n"},
        {"a cell without value is an empty field", {1}, "a1\t\tc1\n"},
        {"no selection keeps the pasteboard", {}, "kept"},
        {"rows beyond the table are not selected", {7}, "kept"},
    };
    for (const Case& c : cases)
    {
        putText("kept");
        table.deselectAll();
        for (const int row : c.rows)
            table.selectRow(row, true);
        // Through the action, as the Edit menu's Copy reaches the table.
        ASSERT_TRUE(table.performSelector("copy:", nullptr));
        EXPECT_EQ(pasteboardText(), c.expected) << c.name;
    }

    // Selecting without extending leaves one row selected.
    table.selectRow(0, true);
    table.selectRow(2, true);
    EXPECT_EQ(table.numberOfSelectedRows(), 2);
    EXPECT_EQ(table.selectedRow(), 2);
    table.selectRow(1);
    EXPECT_EQ(table.selectedRows(), std::vector<int>{1});

    // No columns: nothing for each row (the system clipboard may keep no empty text: the old one is gone).
    TableView bare(platform::Rect{0, 0, 100, 100});
    bare.setDataSource(&source);
    bare.selectRow(0);
    putText("kept");
    bare.copy(nullptr);
    EXPECT_TRUE(pasteboardText() == "" || pasteboardText() == "<none>") << pasteboardText();
}

namespace
{

// Gives a menu for the cells of the first column and records where it was asked.
class MenuDelegate : public platform::TableViewDelegate
{
public:
    std::shared_ptr<platform::Menu> tableViewMenuForRow(TableView&, int row, int column) override
    {
        asked.emplace_back(row, column);
        return row >= 0 && column == 0 ? menu : nullptr;
    }
    std::shared_ptr<platform::Menu> menu = platform::Menu::create(u"Row");
    std::vector<std::pair<int, int>> asked;
};

} // namespace

TEST(TableViewTest, ARightClickPopsUpTheDelegatesMenuForTheCellUnderThePointer)
{
    Source source;
    MenuDelegate delegate;
    TableView table(platform::Rect{0, 0, 200, 100});
    table.setDataSource(&source);
    table.setDelegate(&delegate);
    table.addTableColumn(std::make_unique<TableColumn>("a", 90));
    table.addTableColumn(std::make_unique<TableColumn>("b", 90));
    std::vector<std::shared_ptr<platform::Menu>> shown;
    platform::setContextMenuPresenter(
        [&shown](const std::shared_ptr<platform::Menu>& menu, void*)
        {
            shown.push_back(menu);
            return true;
        });
    // Points of the table (flipped: row 0 at the top).
    auto rightClick = [&table](platform::Point point)
    {
        const platform::Point at = table.convertPointToView(point, nullptr);
        table.rightMouseDown(
            platform::Event::mouseEvent(platform::Event::Type::RightMouseDown, at, 0, 0.0, nullptr, 1));
    };
    const double rowHeight = table.rectOfRow(0).height;
    struct Case
    {
        const char* name;
        platform::Point at;
        size_t shownAfter;
    };
    const Case cases[] = {
        {"row 2, column 0: the menu", {10, 2.5 * rowHeight}, 1},
        {"column 1: no menu", {120, 1.5 * rowHeight}, 1},
        {"below the rows: row -1, no menu", {10, 3.5 * rowHeight}, 1},
    };
    for (const Case& c : cases)
    {
        rightClick(c.at);
        EXPECT_EQ(shown.size(), c.shownAfter) << c.name;
    }
    const std::vector<std::pair<int, int>> asked = {{2, 0}, {1, 1}, {-1, 0}};
    EXPECT_EQ(delegate.asked, asked);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], delegate.menu);
    // A right click selects nothing.
    EXPECT_EQ(table.numberOfSelectedRows(), 0);
    platform::setContextMenuPresenter(nullptr);
}
