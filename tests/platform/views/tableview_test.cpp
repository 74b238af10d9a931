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
#include "platform/views/window.h"
#include "tests/platform/views/shownpixels_helpers.h"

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

TEST(TableViewTest, TheTipOfACellIsTheDataSourcesElseTheTablesOwn)
{
    // Tips for the cells of column "b" only; notes what it was asked.
    class TipSource : public Source
    {
    public:
        std::optional<String> toolTipForCell(TableView&, platform::Rect cellRect, const TableColumn& column,
                                             int row, platform::Point) override
        {
            asked.push_back(cellRect);
            if (column.identifier() != "b")
                return std::nullopt;
            return String::fromUTF8("tip b" + std::to_string(row));
        }
        std::vector<platform::Rect> asked;
    };
    TipSource source;
    // The last column runs 40 points past the table's right edge.
    TableView table(platform::Rect{0, 0, 200, 100});
    table.setDataSource(&source);
    table.addTableColumn(std::make_unique<TableColumn>("a", 90));
    table.addTableColumn(std::make_unique<TableColumn>("b", 140));
    table.setToolTip(String(u"table"));
    struct Case
    {
        const char* name;
        platform::Point at;
        std::string tip;
        double askedWidth; // -1: not asked
    };
    const double rowMiddle = table.rectOfRow(2).y + 2.0;
    const Case cases[] = {
        {"a cell without a tip", {10, rowMiddle}, "table", table.frameOfCellAtColumn(0, 2).width},
        {"a cell with one, its width cut at the edge",
         {120, rowMiddle},
         "tip b2",
         200.0 - table.frameOfCellAtColumn(1, 2).x},
        {"below the rows", {10, 95}, "table", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        source.asked.clear();
        EXPECT_EQ(table.toolTipAtPoint(c.at).utf8(), c.tip);
        std::vector<double> widths;
        for (const platform::Rect& asked : source.asked)
            widths.push_back(asked.width);
        EXPECT_EQ(widths, c.askedWidth < 0 ? std::vector<double>{} : std::vector<double>{c.askedWidth});
    }
}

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

namespace
{

// Named rows, one column, whose cells may be edited in place; what the edits gave is kept.
class Names : public platform::TableDataSource
{
public:
    std::vector<std::string> names = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
    int numberOfRowsInTableView(TableView&) override { return static_cast<int>(names.size()); }
    std::optional<String> objectValueForTableColumn(TableView&, const TableColumn&, int row) override
    {
        return String::fromUTF8(names[static_cast<size_t>(row)]);
    }
    void setObjectValueForTableColumn(TableView&, const String& value, const TableColumn&, int row) override
    {
        names[static_cast<size_t>(row)] = value.utf8();
    }
};

// A table of 120 x 60 points under a title band of 17: rows of 17 with 2 between them, so two
// whole rows show and the six rows reach 114 - 43 = 71 points past the bottom.
class ShownTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<TableView>(platform::Rect{0, 0, 120, 60});
        table = owned.get();
        auto column = std::make_unique<TableColumn>("name", 117);
        column->setHeaderTitle(String(u"Name"));
        table->addTableColumn(std::move(column));
        table->setDataSource(&source);
        window.setContentView(std::move(owned));
        // A click on a window behind would only bring it forward.
        window.makeKeyAndOrderFront(nullptr);
    }
    // Through the window, at a point of the table's (flipped) coordinates.
    void click(double x, double yFromTop, int clicks = 1)
    {
        using platform::Event;
        window.sendEvent(
            Event::mouseEvent(Event::Type::LeftMouseDown, {x, 60 - yFromTop}, 0, 0, &window, clicks));
        window.sendEvent(
            Event::mouseEvent(Event::Type::LeftMouseUp, {x, 60 - yFromTop}, 0, 0, &window, clicks));
    }
    void type(const std::u16string& keys)
    {
        using platform::Event;
        for (char16_t unit : keys)
        {
            const String key(std::u16string(1, unit));
            window.sendEvent(Event::keyEvent(Event::Type::KeyDown, {}, 0, 0, &window, key, key, false, 0));
        }
    }

    Names source;
    platform::Window window{platform::Rect{0, 0, 120, 60}, platform::kTitledWindowMask};
    TableView* table = nullptr;
};

} // namespace

TEST_F(ShownTableTest, ShowsItsTitlesRowsAndSelectionOnScreenAsHeadless)
{
    table->selectRow(1);
    const platform::qt::ShownImage shown = ShownPixels(window);
    ASSERT_EQ(shown.width, 120);
    // The title band, its title's ink in it.
    EXPECT_GT(InkIn(shown, 0, 0, 60, 17), 10);
    // Row 0's text (17..34), on white to its right.
    EXPECT_GT(InkIn(shown, 0, 18, 60, 16), 10);
    EXPECT_TRUE(IsColour(shown.at(110, 25), 0xffffff, 5));
    // Row 1 (36..53) selected: the selection's blue across it, its text white on it.
    EXPECT_TRUE(IsColour(shown.at(110, 44), 0x3875d6, 10)) << std::hex << shown.at(110, 44);
    EXPECT_EQ(InkIn(shown, 0, 37, 60, 15), 0);
    int white = 0;
    for (int x = 0; x < 60; ++x)
        white += IsColour(shown.at(x, 44), 0xffffff, 30) ? 1 : 0;
    EXPECT_GT(white, 2);
}

TEST_F(ShownTableTest, TheWheelAndTheArrowsScrollAndClicksHitTheRowShownThere)
{
    using platform::Event;
    EXPECT_EQ(table->headerHeight(), 17.0);
    // Down the wheel: three rows at a time, no further than the last row.
    window.sendEvent(Event::scrollEvent({60, 30}, 0, 0, &window, 0, -1, false));
    EXPECT_EQ(table->scrollOffset(), 57.0);
    window.sendEvent(Event::scrollEvent({60, 30}, 0, 0, &window, 0, -1, false));
    EXPECT_EQ(table->scrollOffset(), 71.0);
    // The last row shows at the bottom; a click there picks it, one on the titles picks nothing.
    click(20, 50);
    EXPECT_EQ(table->selectedRow(), 5);
    click(20, 5);
    EXPECT_EQ(table->selectedRow(), 5);
    EXPECT_EQ(table->rowAtPoint({20, 20}), 3);
    // Up the arrows: the selection leaves the top, and the rows follow it.
    type({platform::kUpArrowFunctionKey, platform::kUpArrowFunctionKey, platform::kUpArrowFunctionKey,
          platform::kUpArrowFunctionKey});
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_EQ(table->scrollOffset(), 19.0);
    EXPECT_EQ(table->rectOfRow(1).y, 17.0);
    const platform::qt::ShownImage shown = ShownPixels(window);
    EXPECT_TRUE(IsColour(shown.at(110, 25), 0x3875d6, 10)) << std::hex << shown.at(110, 25);
    window.sendEvent(Event::scrollEvent({60, 30}, 0, 0, &window, 0, 5, false));
    EXPECT_EQ(table->scrollOffset(), 0.0);
}

TEST_F(ShownTableTest, ADoubleClickEditsAnEditableCellInPlace)
{
    // Not editable: a double click selects and edits nothing.
    click(20, 25, 2);
    EXPECT_EQ(table->selectedRow(), 0);
    EXPECT_EQ(table->editedRow(), -1);
    table->tableColumns()[0]->setEditable(true);
    click(20, 25, 2);
    ASSERT_EQ(table->editedRow(), 0);
    EXPECT_EQ(table->editedText(), String(u"alpha"));
    // Delete takes the last letter, typing adds; Return gives the text and edits the next row.
    type({platform::kDeleteCharacter, u'Z'});
    EXPECT_EQ(table->editedText(), String(u"alphZ"));
    const platform::qt::ShownImage shown = ShownPixels(window);
    // The field: white where the row would be blue, its text and frame in ink.
    EXPECT_TRUE(IsColour(shown.at(100, 25), 0xffffff, 5)) << std::hex << shown.at(100, 25);
    EXPECT_GT(InkIn(shown, 0, 18, 60, 16), 10);
    type(u"\r");
    EXPECT_EQ(source.names[0], "alphZ");
    EXPECT_EQ(table->editedRow(), 1);
    // Escape drops the edit: the cell keeps its value.
    type(u"xx\x1b");
    EXPECT_EQ(table->editedRow(), -1);
    EXPECT_EQ(source.names[1], "beta");
    // A press elsewhere ends an edit and keeps what was typed.
    click(20, 25, 2);
    type(u"!");
    click(20, 44);
    EXPECT_EQ(source.names[0], "alphZ!");
    EXPECT_EQ(table->editedRow(), -1);
    EXPECT_EQ(table->selectedRow(), 1);
}
