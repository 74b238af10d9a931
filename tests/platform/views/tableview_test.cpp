#include "platform/views/tableview.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pasteboard/pasteboard.h"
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
