#include "platform/views/matrix.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/views/window.h"

namespace
{

using platform::ButtonCell;
using platform::Event;
using platform::Matrix;
using platform::Point;
using platform::Rect;

class Target : public platform::Responder
{
public:
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = {
            {"act:", [](Responder& r, void* sender) { static_cast<Target&>(r).senders.push_back(sender); }},
        };
        return &table;
    }
    std::vector<void*> senders;
};

TEST(MatrixTest, TheGridKeepsItsCellsAsItGrows)
{
    auto prototype = std::make_unique<ButtonCell>();
    prototype->setTag(7);
    Matrix matrix({0, 0, 10, 10}, std::move(prototype), 1, 2);
    ButtonCell* first = matrix.cellAtRow(0, 0);
    ButtonCell* second = matrix.cellAtRow(0, 1);
    EXPECT_EQ(first->tag(), 7); // copies of the prototype
    matrix.addRow();
    EXPECT_EQ(matrix.numberOfRows(), 2);
    EXPECT_EQ(matrix.cellAtRow(0, 0), first);
    EXPECT_EQ(matrix.cellAtRow(0, 1), second);
    matrix.addColumn();
    EXPECT_EQ(matrix.numberOfColumns(), 3);
    EXPECT_EQ(matrix.cellAtRow(0, 0), first);
    EXPECT_EQ(matrix.cellAtRow(0, 1), second);
    EXPECT_NE(matrix.cellAtRow(1, 2), nullptr);
    EXPECT_EQ(matrix.cellAtRow(2, 0), nullptr);
    EXPECT_EQ(matrix.cellAtRow(-1, 0), nullptr);
    // A selected cell that loses its place is no longer selected.
    matrix.selectCellAtRow(1, 2);
    matrix.renewRows(1, 3);
    EXPECT_EQ(matrix.selectedCell(), nullptr);
    matrix.setCellSize({32, 24});
    matrix.setIntercellSpacing({2, 3});
    matrix.sizeToCells();
    EXPECT_EQ(matrix.frame().size(), (platform::Size{100, 24}));
}

TEST(MatrixTest, PointsFindTheirPlaceEvenWhereCellsOverlap)
{
    Matrix matrix({0, 0, 300, 300}, nullptr, 2, 3);
    matrix.setCellSize({80, 50});
    matrix.setIntercellSpacing({-10, 5});
    struct Case
    {
        Point at;
        bool found;
        int row, column;
    };
    const Case cases[] = {
        {{0, 0}, true, 0, 0},     {{69.9, 10}, true, 0, 0}, {{70, 10}, true, 0, 1}, // the overlap goes right
        {{75, 52}, false, 0, 0},  {{75, 55}, true, 1, 1},   {{209.9, 104.9}, true, 1, 2},
        {{210, 10}, false, 0, 0}, {{-1, 10}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        int row = -1, column = -1;
        EXPECT_EQ(matrix.getRowColumnForPoint(c.at, row, column), c.found) << c.at.x << ", " << c.at.y;
        if (c.found)
        {
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, c.column);
        }
    }
    EXPECT_EQ(matrix.cellFrameAtRow(1, 2), (Rect{140, 55, 80, 50}));
}

TEST(MatrixTest, AClickOnACellSelectsItAndActsOnce)
{
    platform::Window window({0, 0, 200, 100}, platform::kTitledWindowMask);
    auto owned = std::make_unique<Matrix>(Rect{0, 0, 200, 100}, nullptr, 1, 2);
    Matrix* matrix = owned.get();
    window.setContentView(std::move(owned));
    matrix->setCellSize({100, 100});
    matrix->setIntercellSpacing({0, 0});
    Target target;
    matrix->setTarget(&target);
    matrix->setAction("act:");
    ButtonCell* right = matrix->cellAtRow(0, 1);
    right->setButtonType(platform::kPushOnPushOffButton);
    auto click = [&](Point down, Point up)
    {
        // Window coordinates: y up; the matrix is flipped and fills the window.
        matrix->mouseDown(Event::mouseEvent(Event::Type::LeftMouseDown, down, 0, 0, &window, 1));
        matrix->mouseUp(Event::mouseEvent(Event::Type::LeftMouseUp, up, 0, 0, &window, 1));
    };
    click({150, 50}, {150, 60});
    EXPECT_EQ(target.senders, std::vector<void*>{right});
    EXPECT_EQ(matrix->selectedCell(), right);
    EXPECT_EQ(right->state(), 1);
    // Released over the other cell: nothing.
    click({150, 50}, {50, 50});
    EXPECT_EQ(target.senders.size(), 1u);
    EXPECT_EQ(right->state(), 1);
    // A cell's own action goes first.
    ButtonCell* left = matrix->cellAtRow(0, 0);
    Target own;
    left->setTarget(&own);
    left->setAction("act:");
    click({50, 50}, {50, 50});
    EXPECT_EQ(own.senders, std::vector<void*>{left});
    EXPECT_EQ(target.senders.size(), 1u);
    EXPECT_EQ(matrix->selectedCells(), std::vector<ButtonCell*>{left});
}

} // namespace

namespace
{

TEST(MatrixTest, ToolTipsBelongToTheirCells)
{
    Matrix matrix({0, 0, 10, 10}, nullptr, 1, 2);
    ButtonCell* first = matrix.cellAtRow(0, 0);
    EXPECT_EQ(matrix.toolTipForCell(first), nullptr); // none is not an empty one
    matrix.setToolTip(platform::String(u""), first);
    ASSERT_NE(matrix.toolTipForCell(first), nullptr);
    EXPECT_TRUE(matrix.toolTipForCell(first)->empty());
    matrix.setToolTip(platform::String(u"Orbit [O]"), first);
    EXPECT_EQ(matrix.toolTipForCell(first)->utf8(), "Orbit [O]");
    EXPECT_EQ(matrix.toolTipForCell(matrix.cellAtRow(0, 1)), nullptr);
    // A cell moved by a reshape keeps its tip; new cells come without one.
    matrix.renewRows(2, 2);
    EXPECT_EQ(matrix.toolTipForCell(matrix.cellAtRow(0, 0))->utf8(), "Orbit [O]");
    EXPECT_EQ(matrix.toolTipForCell(matrix.cellAtRow(1, 1)), nullptr);
    matrix.removeToolTipForCell(first);
    EXPECT_EQ(matrix.toolTipForCell(first), nullptr);
    EXPECT_EQ(matrix.toolTipForCell(nullptr), nullptr);
}

} // namespace

namespace
{

TEST(MatrixTest, InRadioModeTheSelectedCellAloneIsOn)
{
    Matrix matrix({0, 0, 10, 10}, nullptr, 2, 2);
    const std::vector<ButtonCell*> cells = matrix.cells();
    auto states = [&]
    {
        std::vector<int> all;
        for (ButtonCell* cell : cells)
            all.push_back(cell->state());
        return all;
    };
    // The default mode keeps states as they are.
    matrix.selectCellAtRow(0, 1);
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 0, 0}));
    matrix.setMode(Matrix::Mode::Radio);
    matrix.selectCellAtRow(1, 0);
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(matrix.selectedCells(), std::vector<ButtonCell*>{cells[2]});
    matrix.selectCell(cells[3]);
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(matrix.selectedCells(), std::vector<ButtonCell*>{cells[3]});
    matrix.deselectAllCells();
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(matrix.selectedCell(), nullptr);
}

TEST(MatrixTest, ANewPrototypeMakesTheCellsThatComeLater)
{
    Matrix matrix({0, 0, 10, 10}, nullptr, 1, 1);
    ButtonCell* kept = matrix.cellAtRow(0, 0);
    auto prototype = std::make_unique<ButtonCell>();
    prototype->setTag(9);
    matrix.setPrototype(std::move(prototype));
    EXPECT_EQ(matrix.prototype()->tag(), 9);
    matrix.renewRows(1, 2);
    EXPECT_EQ(matrix.cellAtRow(0, 0), kept);
    EXPECT_EQ(kept->tag(), 0);
    EXPECT_EQ(matrix.cellAtRow(0, 1)->tag(), 9);
    // None: plain cells again.
    matrix.setPrototype(nullptr);
    ASSERT_NE(matrix.prototype(), nullptr);
    EXPECT_EQ(matrix.prototype()->tag(), 0);
}

} // namespace
