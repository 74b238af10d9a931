/*
 * Puts a four-row table with two columns into a window and sends it mouse events, then checks hit
 * testing, selection, link following and the end of editing. The fixture is a template, so the
 * same layout serves the plain table and both derived ones. Clicks are given in table coordinates,
 * turned into window coordinates and sent through the window, so they take the route of real
 * events.
 */
#include "appkit/rktableview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/views/event.h"
#include "platform/views/window.h"

namespace
{

using platform::Event;
using platform::Point;
using platform::Rect;

class Rows : public platform::TableDataSource
{
public:
    explicit Rows(int count) : m_count(count) {}
    int numberOfRowsInTableView(platform::TableView&) override { return m_count; }

private:
    int m_count;
};

// A cell whose link is its left half; it notes each question and each link followed.
class LinkTextCell : public platform::Cell, public appkit::LinkCell
{
public:
    // Notes the frame before answering, so a miss counts as asked too. In column 0 the frame
    // starts at 1.5 and is 97 wide, so the link ends at 1.5 + 48.5 = 50.
    bool isLinkAtPoint(Point point, Rect frame) override
    {
        asked.push_back(frame);
        return point.x < frame.x + frame.width / 2;
    }
    void performLinkActionAtPoint(Point point, Rect) override { followed.push_back(point); }
    std::vector<Rect> asked;
    std::vector<Point> followed;
};

// A table filling a window, with the given columns' data cells.
template <class Table> struct Fixture
{
    // The raw table and links pointers are taken before ownership moves on, the cell to its column
    // and the table to the window. They are borrowed and must not be deleted.
    Fixture() : window({0, 0, 300, 200}, platform::kTitledWindowMask), rows(4)
    {
        auto owned = std::make_unique<Table>(Rect{0, 0, 300, 200});
        table = owned.get();
        table->setDataSource(&rows);
        auto cell = std::make_unique<LinkTextCell>();
        links = cell.get();
        table->addTableColumn(std::make_unique<platform::TableColumn>("link", 97, std::move(cell)));
        table->addTableColumn(std::make_unique<platform::TableColumn>("plain", 47));
        window.setContentView(std::move(owned));
        window.makeKeyAndOrderFront(nullptr);
    }
    // Window coordinates of a point of the table (flipped, filling the window).
    Point inWindow(Point p) const { return {p.x, 200 - p.y}; }
    void click(Point p)
    {
        window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseDown, inWindow(p), 0, 0, &window, 1));
        window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseUp, inWindow(p), 0, 0, &window, 1));
    }
    platform::Window window;
    Rows rows;
    Table* table = nullptr;
    LinkTextCell* links = nullptr;
};

TEST(TableViewTest, PointsFindTheirColumnAndRow)
{
    Fixture<platform::TableView> f;
    struct Case
    {
        Point at;
        int column, row;
    };
    // Columns 100 and 50 wide with their spacing, rows 19 high.
    const Case cases[] = {
        {{0, 0}, 0, 0},      {{99.9, 18.9}, 0, 0}, {{100, 19}, 1, 1},
        {{149.9, 75}, 1, 3}, {{150, 75}, -1, 3},   {{10, 76}, 0, -1},
    };
    // A boundary belongs to the next cell: 99.9 is still column 0, 100 is column 1. Four rows of
    // 19 end at 76, so y = 76 already gives row -1.
    for (const Case& c : cases)
    {
        EXPECT_EQ(f.table->columnAtPoint(c.at), c.column) << c.at.x;
        EXPECT_EQ(f.table->rowAtPoint(c.at), c.row) << c.at.y;
    }
    // The cell is its slot less the spacing: x = 100 + 1.5, y = 2 * 19 + 1, width 50 - 3, height
    // 19 - 2.
    EXPECT_EQ(f.table->frameOfCellAtColumn(1, 2), (Rect{101.5, 39, 47, 17}));
    EXPECT_EQ(f.table->frameOfCellAtColumn(2, 2), Rect{});
}

TEST(DetailTableViewTest, AClickSelectsAndFollowsALinkUnderIt)
{
    struct Case
    {
        const char* name;
        Point at;
        int selected;
        int asked, followed;
    };
    // y = 45 lies in row 2 (38 to 57). A click right of the columns still selects its row, while
    // one below the rows leaves -1.
    const Case cases[] = {
        {"on the link", {20, 45}, 2, 1, 1},
        {"beside the link", {80, 45}, 2, 1, 0},
        {"a column without links", {120, 45}, 2, 0, 0},
        {"right of the last column", {200, 45}, 2, 0, 0},
        {"below the last row", {20, 150}, -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so selection and notes start empty.
        Fixture<appkit::DetailTableView> f;
        f.click(c.at);
        EXPECT_EQ(f.table->selectedRow(), c.selected);
        EXPECT_EQ(static_cast<int>(f.links->asked.size()), c.asked);
        EXPECT_EQ(static_cast<int>(f.links->followed.size()), c.followed);
        if (c.asked > 0)
        {
            // The frame and point are the table's: the cell is not given the row's value first.
            EXPECT_EQ(f.links->asked[0], f.table->frameOfCellAtColumn(0, 2));
            EXPECT_TRUE(f.links->objectValue().empty());
        }
        if (c.followed > 0)
        {
            EXPECT_EQ(f.links->followed[0], c.at);
        }
    }
}

TEST(RKTableViewTest, ItRemembersThePressAndEditsEndWithoutMoving)
{
    Fixture<appkit::RKTableView> f;
    f.click({120, 30});
    EXPECT_EQ(f.table->mouseDownPoint(), (Point{120, 30}));
    EXPECT_EQ(f.table->selectedRow(), 1);

    for (int movement : {platform::kReturnTextMovement, platform::kTabTextMovement})
    {
        f.window.makeFirstResponder(nullptr);
        f.table->editColumn(0, 1);
        // The end of editing is reported by hand with the key that caused it. The table must drop
        // the edited cell and hold the focus itself afterwards.
        f.table->textDidEndEditing(movement);
        EXPECT_EQ(f.table->editedRow(), -1);
        EXPECT_EQ(f.table->editedColumn(), -1);
        EXPECT_EQ(f.window.firstResponder(), f.table);
    }
    // The plain table goes on to the next cell.
    Fixture<platform::TableView> plain;
    plain.table->editColumn(0, 1);
    plain.table->textDidEndEditing(platform::kReturnTextMovement);
    // Return moves down from row 1 to row 2; Tab then moves right from column 0 to column 1 in the
    // same row.
    EXPECT_EQ(plain.table->editedRow(), 2);
    plain.table->textDidEndEditing(platform::kTabTextMovement);
    EXPECT_EQ(plain.table->editedColumn(), 1);
    EXPECT_EQ(plain.table->editedRow(), 2);
}

} // namespace
