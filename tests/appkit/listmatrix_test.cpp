#include "appkit/listmatrix.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/images/image.h"
#include "platform/menus/menu.h"
#include "platform/views/event.h"
#include "platform/views/window.h"

namespace
{

using appkit::RKListMatrix;
using platform::Event;
using platform::Point;
using platform::Rect;
using platform::Size;

// A window whose content view is the enclosing view, the matrix inside it at the origin.
struct Fixture
{
    explicit Fixture(Size enclosing, Size minCell = {64, 80}, int items = 10)
        : window({0, 0, enclosing.width, enclosing.height}, platform::kTitledWindowMask)
    {
        auto content = std::make_unique<platform::View>(Rect{0, 0, enclosing.width, enclosing.height});
        auto owned = std::make_unique<RKListMatrix>(Rect{0, 0, enclosing.width, enclosing.height});
        matrix = owned.get();
        content->addSubview(std::move(owned));
        window.setContentView(std::move(content));
        matrix->setMinCellSize(minCell);
        matrix->setNumberOfItems(items);
        matrix->recomputeLayout();
    }
    // A point of the matrix's flipped coordinates in the window's.
    Point inWindow(Point p) const { return matrix->convertPointToView(p, nullptr); }
    Event mouse(Event::Type type, Point p, unsigned flags = 0, int clicks = 1)
    {
        return Event::mouseEvent(type, inWindow(p), flags, 0.0, &window, clicks);
    }
    // Press and release on a point of the matrix.
    void click(Point p, unsigned flags = 0)
    {
        matrix->mouseDown(mouse(Event::Type::LeftMouseDown, p, flags));
        matrix->mouseUp(mouse(Event::Type::LeftMouseUp, p, flags));
    }
    Point centreOf(int index) const
    {
        const Rect f = matrix->cellFrameAtIndex(index);
        return {f.x + f.width / 2, f.y + f.height / 2};
    }

    platform::Window window;
    RKListMatrix* matrix = nullptr;
};

class Recorder : public platform::Responder, public appkit::RKListMatrixDelegate
{
public:
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = {
            {"open:",
             [](Responder& r, void* sender) {
                 static_cast<Recorder&>(r).heard.push_back({"open", sender});
             }},
            {"pick:",
             [](Responder& r, void* sender) {
                 static_cast<Recorder&>(r).heard.push_back({"pick", sender});
             }},
        };
        return &table;
    }
    void moveItems(const std::vector<int>& indexes, int insertionIndex) override
    {
        moved = indexes;
        movedTo = insertionIndex;
    }
    std::vector<std::pair<std::string, void*>> heard;
    std::vector<int> moved;
    int movedTo = -1;
};

TEST(ListMatrixLayoutTest, CellsFillTheEnclosingViewExactly)
{
    struct Case
    {
        Size enclosing;
        Size minCell;
        int items;
        int rows, columns;
        Size cell;
        double spacing;
        Size frame;
    };
    const Case cases[] = {
        // 300 - 4 x 64 = 44 spare: gaps of 8.8, cells 81.6 wide overlapping by 8.8.
        {{300, 400}, {64, 80}, 10, 3, 4, {81.6, 88.8}, -8.8, {300, 272}},
        // 7 items in 3 columns: 3 rows.
        {{210, 1000}, {64, 80}, 7, 3, 3, {64 + 2 * 4.5, 84.5}, -4.5, {210, 259}},
        // Narrower than one cell: still one column, no gap, the spacing left as it was (1).
        {{50, 100}, {64, 80}, 3, 3, 1, {64, 80}, 1, {64, 246}},
        // Rows that do not fit the height: the cells keep theirs, and the frame grows 6 more.
        {{132, 100},
         {64, 80},
         4,
         2,
         2,
         {64 + 8.0 / 3, 80 + 4.0 / 3},
         -4.0 / 3,
         {132, 2 * (80 + 4.0 / 3) + 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.enclosing.width << " x " << c.enclosing.height);
        Fixture f(c.enclosing, c.minCell, c.items);
        EXPECT_EQ(f.matrix->numberOfRows(), c.rows);
        EXPECT_EQ(f.matrix->numberOfColumns(), c.columns);
        EXPECT_NEAR(f.matrix->cellSize().width, c.cell.width, 1e-9);
        EXPECT_NEAR(f.matrix->cellSize().height, c.cell.height, 1e-9);
        EXPECT_NEAR(f.matrix->intercellSpacing().width, c.spacing, 1e-9);
        EXPECT_EQ(f.matrix->intercellSpacing().height, 0);
        EXPECT_NEAR(f.matrix->frame().width, c.frame.width, 1e-9);
        EXPECT_NEAR(f.matrix->frame().height, c.frame.height, 1e-9);
    }
}

TEST(ListMatrixLayoutTest, SpareCellsAreBlankAndIndexesStopAtTheLastItem)
{
    Fixture f({210, 1000}, {64, 80}, 7);
    for (platform::ButtonCell* cell : f.matrix->cells())
    {
        EXPECT_TRUE(cell->title().empty());
        EXPECT_EQ(cell->image(), nullptr);
    }
    struct Case
    {
        int index;
        bool valid;
        int row, column;
    };
    for (const Case& c :
         {Case{0, true, 0, 0}, Case{6, true, 2, 0}, Case{7, false, 0, 0}, Case{-1, false, 0, 0}})
    {
        int row = 0, column = 0;
        EXPECT_EQ(f.matrix->getRowColumnForIndex(row, column, c.index), c.valid) << c.index;
        if (c.valid)
        {
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(f.matrix->indexOfCell(f.matrix->cellAtIndex(c.index)), c.index);
        }
        else
        {
            EXPECT_EQ(f.matrix->cellAtIndex(c.index), nullptr);
            EXPECT_EQ(f.matrix->cellFrameAtIndex(c.index), Rect{});
        }
    }
    // The blank cells past the items are no items.
    EXPECT_EQ(f.matrix->indexAtRow(2, 2), 6);
    EXPECT_EQ(f.matrix->indexOfCell(f.matrix->cellAtRow(2, 2)), -1);
    EXPECT_FALSE(f.matrix->isValidCell(f.matrix->cellAtRow(2, 1)));
    EXPECT_EQ(f.matrix->indexOfCell(nullptr), -1);
    platform::ButtonCell foreign;
    EXPECT_EQ(f.matrix->indexOfCell(&foreign), -1);
    EXPECT_EQ(f.matrix->indexAtPoint({-5, 10}), -1);
    EXPECT_EQ(f.matrix->bestNumberOfColumns(), 2); // 210 / 73
}

TEST(ListMatrixInsertionTest, TheBarStandsWhereADropWouldInsert)
{
    Fixture f({300, 400});
    struct Case
    {
        const char* name;
        Point at; // matrix coordinates
        int index, row, column;
        double x; // the bar's x
    };
    const Case cases[] = {
        {"left half of item 0", {20, 40}, 0, 0, 0, 1.5},
        {"right half of item 1", {72.8 + 60, 40}, 2, 0, 2, 2 * 72.8 + 4.4},
        {"right half of item 3, the last of its row", {3 * 72.8 + 60, 40}, 4, 0, 4, 295.6},
        {"left half of item 5", {72.8 + 10, 88.8 + 10}, 5, 1, 1, 72.8 + 4.4},
        {"a blank cell after the last item", {2 * 72.8 + 10, 2 * 88.8 + 10}, 9, 2, 2, 2 * 72.8 + 4.4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        f.matrix->setShowInsertionLocation(false);
        f.matrix->updateInsertionPoint(f.inWindow(c.at));
        EXPECT_TRUE(f.matrix->showsInsertionLocation());
        EXPECT_EQ(f.matrix->insertionIndex(), c.index);
        EXPECT_EQ(f.matrix->insertionRow(), c.row);
        EXPECT_EQ(f.matrix->insertionColumn(), c.column);
        const auto line = f.matrix->insertionLine();
        ASSERT_TRUE(line);
        EXPECT_NEAR(line->first.x, c.x, 1e-9);
        EXPECT_NEAR(line->first.y, c.row * 88.8, 1e-9);
        EXPECT_NEAR(line->second.y - line->first.y, 88.8, 1e-9);
    }
    // Outside every cell nothing changes.
    f.matrix->updateInsertionPoint(f.inWindow({10, 399}));
    EXPECT_EQ(f.matrix->insertionIndex(), 9);
    f.matrix->setShowInsertionLocation(false);
    EXPECT_FALSE(f.matrix->insertionLine());
}

TEST(ListMatrixInsertionTest, OneColumnPutsAHorizontalBarBelowTheMiddle)
{
    Fixture f({60, 1000}, {50, 40}, 3);
    ASSERT_EQ(f.matrix->numberOfColumns(), 1);
    const double h = f.matrix->cellSize().height;
    f.matrix->updateInsertionPoint(f.inWindow({10, 5}));
    EXPECT_EQ(f.matrix->insertionIndex(), 0);
    EXPECT_EQ(f.matrix->insertionLine()->first.y, 1.5);
    f.matrix->updateInsertionPoint(f.inWindow({10, h + h * 0.75}));
    EXPECT_EQ(f.matrix->insertionIndex(), 2);
    EXPECT_EQ(f.matrix->insertionRow(), 2);
    const auto line = f.matrix->insertionLine();
    EXPECT_NEAR(line->first.y, 2 * h, 1e-9);
    EXPECT_EQ(line->first.x, 0);
    EXPECT_EQ(line->second.x, f.matrix->frame().width);
}

TEST(ListMatrixClickTest, ClicksSelectShiftExtendsCommandToggles)
{
    Fixture f({300, 400});
    Recorder target;
    f.matrix->setTarget(&target);
    f.matrix->setAction("pick:");
    f.matrix->setDoubleAction("open:");

    f.click(f.centreOf(2));
    EXPECT_EQ(f.matrix->selectedIndexes(), (std::vector<int>{2}));
    ASSERT_EQ(target.heard.size(), 1u);
    EXPECT_EQ(target.heard[0].second, f.matrix->cellAtIndex(2));

    f.click(f.centreOf(5), platform::kShiftKeyMask);
    EXPECT_EQ(f.matrix->selectedIndexes(), (std::vector<int>{2, 3, 4, 5}));
    f.click(f.centreOf(4), platform::kCommandKeyMask);
    EXPECT_EQ(f.matrix->selectedIndexes(), (std::vector<int>{2, 3, 5}));
    f.click(f.centreOf(8), platform::kCommandKeyMask);
    EXPECT_EQ(f.matrix->selectedIndexes(), (std::vector<int>{2, 3, 5, 8}));
    // Modified clicks do not act.
    EXPECT_EQ(target.heard.size(), 1u);

    // A press on one cell released over another does nothing.
    f.matrix->mouseDown(f.mouse(Event::Type::LeftMouseDown, f.centreOf(0)));
    f.matrix->mouseUp(f.mouse(Event::Type::LeftMouseUp, f.centreOf(1)));
    EXPECT_EQ(f.matrix->selectedIndexes(), (std::vector<int>{2, 3, 5, 8}));

    // A blank cell is no item.
    f.click({2 * 72.8 + 10, 2 * 88.8 + 10});
    EXPECT_EQ(f.matrix->selectedIndexes(), (std::vector<int>{2, 3, 5, 8}));

    // A double click opens the item.
    f.matrix->mouseDown(f.mouse(Event::Type::LeftMouseDown, f.centreOf(7), 0, 2));
    ASSERT_EQ(target.heard.size(), 2u);
    EXPECT_EQ(target.heard[1].first, "open");
    EXPECT_EQ(target.heard[1].second, f.matrix->cellAtIndex(7));
}

TEST(ListMatrixClickTest, TheContextMenuSelectsTheClickedItem)
{
    Fixture f({300, 400});
    std::shared_ptr<platform::Menu> menu = platform::Menu::create(u"Pages");
    f.matrix->setMenu(menu);
    EXPECT_EQ(f.matrix->menuForEvent(f.mouse(Event::Type::RightMouseDown, f.centreOf(6))), menu);
    EXPECT_EQ(f.matrix->selectedIndexes(), (std::vector<int>{6}));
}

class ListMatrixDragTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::clearDragSessions();
        platform::setLogSink([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override { platform::setLogSink(nullptr); }
    std::vector<std::string> log;
};

TEST_F(ListMatrixDragTest, AnUnselectedCellDragsOnlyItsOwnIndex)
{
    struct Case
    {
        const char* name;
        int pressed;
        std::string payload;
        int count;
    };
    for (const Case& c : {Case{"not selected", 7, "(7)", 1}, Case{"selected", 3, "(1, 3, 4)", 3}})
    {
        SCOPED_TRACE(c.name);
        Fixture f({300, 400});
        for (int i : {1, 3, 4})
            f.matrix->selectCell(f.matrix->cellAtIndex(i));
        const Point start = f.centreOf(c.pressed);
        f.matrix->mouseDown(f.mouse(Event::Type::LeftMouseDown, start));
        // Still over the pressed cell: no drag.
        f.matrix->mouseDragged(f.mouse(Event::Type::LeftMouseDragged, {start.x + 5, start.y}));
        EXPECT_FALSE(platform::lastDragSession());
        f.matrix->mouseDragged(f.mouse(Event::Type::LeftMouseDragged, {start.x + 70, start.y + 20}));
        ASSERT_TRUE(platform::lastDragSession());
        EXPECT_EQ(platform::lastDragSession()->itemCount, c.count);
        EXPECT_EQ(platform::lastDragSession()->offset, (Point{70, 20}));
        auto& pasteboard = platform::DragPasteboard::shared();
        EXPECT_EQ(pasteboard.types(), std::vector<std::string>{"RKIndexArrayPBoardType"});
        const auto bytes = pasteboard.dataForType(appkit::kIndexArrayPBoardType);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.payload);
        platform::clearDragSessions();
    }
}

TEST_F(ListMatrixDragTest, ADropHandsTheIndexesToTheDelegate)
{
    Fixture f({300, 400});
    Recorder delegate;
    f.matrix->setDelegate(&delegate);
    f.matrix->selectCell(f.matrix->cellAtIndex(1));
    platform::DragPasteboard pasteboard;
    pasteboard.declareTypes({appkit::kIndexArrayPBoardType});
    pasteboard.setData(appkit::kIndexArrayPBoardType, appkit::encodeIndexArray({1, 2}));
    platform::DraggingInfo info{f.inWindow({3 * 72.8 + 60, 40}), &pasteboard};
    EXPECT_EQ(f.matrix->draggingEntered(info), platform::kDragOperationGeneric);
    EXPECT_TRUE(f.matrix->prepareForDragOperation(info));
    EXPECT_TRUE(f.matrix->performDragOperation(info));
    EXPECT_EQ(delegate.moved, (std::vector<int>{1, 2}));
    EXPECT_EQ(delegate.movedTo, 4);
    EXPECT_FALSE(f.matrix->showsInsertionLocation());
    EXPECT_TRUE(f.matrix->selectedIndexes().empty());
}

TEST_F(ListMatrixDragTest, DropsWithoutIndexesAreRefused)
{
    struct Case
    {
        const char* name;
        std::string payload; // empty: the type is missing
        bool entered;
        std::string logged;
    };
    const Case cases[] = {
        {"a string", "\"pages\"", true, "Pasteboard contains wrong type (NSString)\n"},
        {"a bare word", "pages", true, "Pasteboard contains wrong type (NSString)\n"},
        {"no property list", "(1, x)", true, "Pasteboard contains wrong type ((null))\n"},
        {"another type", "", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        Fixture f({300, 400});
        Recorder delegate;
        f.matrix->setDelegate(&delegate);
        platform::DragPasteboard pasteboard;
        if (c.payload.empty())
            pasteboard.declareTypes({"public.text"});
        else
            pasteboard.setData(appkit::kIndexArrayPBoardType, {c.payload.begin(), c.payload.end()});
        platform::DraggingInfo info{f.inWindow(f.centreOf(2)), &pasteboard};
        EXPECT_EQ(f.matrix->draggingEntered(info),
                  c.entered ? platform::kDragOperationGeneric : platform::kDragOperationNone);
        EXPECT_EQ(f.matrix->prepareForDragOperation(info), c.entered);
        if (!c.entered)
            continue;
        EXPECT_FALSE(f.matrix->performDragOperation(info));
        EXPECT_EQ(log, std::vector<std::string>{c.logged});
        EXPECT_EQ(delegate.movedTo, -1);
    }
}

TEST(ListMatrixPropertyListTest, IndexArraysReadBackAndBrokenTextIsNone)
{
    struct Case
    {
        std::string text;
        const char* className; // null: none
        std::vector<int> integers;
    };
    const Case cases[] = {
        {"()", "NSArray", {}},
        {" ( 0 ,3,-2 ) ", "NSArray", {0, 3, -2}},
        {"(2147483647, -2147483648)", "NSArray", {2147483647, -2147483647 - 1}},
        {"(2147483648)", nullptr, {}},
        {"(99999999999999999999999)", nullptr, {}},
        {"(1,)", nullptr, {}},
        {"(,1)", nullptr, {}},
        {"(1 2)", nullptr, {}},
        {"(1", nullptr, {}},
        {"(1) x", nullptr, {}},
        {"(-)", nullptr, {}},
        {"\"a \\\" b\"", "NSString", {}},
        {"\"open", nullptr, {}},
        {"\"ends in escape\\\"", nullptr, {}},
        {"word", "NSString", {}},
        {"", nullptr, {}},
        {"{a = b;}", nullptr, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto list = appkit::parsePropertyList({c.text.begin(), c.text.end()});
        ASSERT_EQ(list.has_value(), c.className != nullptr);
        if (list)
        {
            EXPECT_EQ(list->className, c.className);
            EXPECT_EQ(list->integers, c.integers);
        }
    }
    const auto bytes = appkit::encodeIndexArray({4, 0, 12});
    EXPECT_EQ(appkit::parsePropertyList(bytes)->integers, (std::vector<int>{4, 0, 12}));
}

} // namespace
