/*
 * Exercises a grid of button cells: its growth and shrinking, its geometry, selection, clicks,
 * tool tips and drawing. Clicks go either straight to the matrix or through a window, and a
 * recording target notes which cell sent the action. Tests that need a window hand the matrix over
 * to it and keep a raw pointer, which is good while the window holds that view. Cell pointers are
 * compared by identity, because a reshape has to keep the surviving cells rather than make equal
 * new ones.
 */
#include "platform/views/matrix.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "platform/views/window.h"
#include "tests/platform/views/shownpixels_helpers.h"

namespace
{

using platform::ButtonCell;
using platform::Event;
using platform::Matrix;
using platform::Point;
using platform::Rect;

// Records the sender of each "act:" it receives, so a test can check both how many actions came
// and which cell sent them.
class Target : public platform::Responder
{
public:
    const platform::ActionTable* actionTable() const override
    {
        // The cast to Target holds because this table is handed out by Target's own override.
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
    // The last place of the 2 by 3 grid: cells are made for the places where the new row and the
    // new column meet too.
    EXPECT_NE(matrix.cellAtRow(1, 2), nullptr);
    // Places outside the grid, on either side, answer null.
    EXPECT_EQ(matrix.cellAtRow(2, 0), nullptr);
    EXPECT_EQ(matrix.cellAtRow(-1, 0), nullptr);
    // A selected cell that loses its place is no longer selected.
    matrix.selectCellAtRow(1, 2);
    // Going back to one row drops row 1 and with it the selected cell at (1, 2).
    matrix.renewRows(1, 3);
    EXPECT_EQ(matrix.selectedCell(), nullptr);
    matrix.setCellSize({32, 24});
    matrix.setIntercellSpacing({2, 3});
    matrix.sizeToCells();
    // Spacing counts between cells, not after the last: 3 * 32 + 2 * 2 = 100 wide. One row has no
    // gap, so the height is the cell's 24.
    EXPECT_EQ(matrix.frame().size(), (platform::Size{100, 24}));
}

TEST(MatrixTest, PointsFindTheirPlaceEvenWhereCellsOverlap)
{
    Matrix matrix({0, 0, 300, 300}, nullptr, 2, 3);
    matrix.setCellSize({80, 50});
    // Negative spacing makes neighbours overlap. Columns start every 80 - 10 = 70 points and rows
    // every 50 + 5 = 55.
    matrix.setIntercellSpacing({-10, 5});
    struct Case
    {
        Point at;
        bool found;
        int row, column;
    };
    // x = 70 lies in column 0 (0 to 80) and column 1 (70 to 150), and the later column wins. y =
    // 52 falls in the gap between row 0, ending at 50, and row 1, starting at 55. The last column
    // answers up to 3 * 70 = 210, although its cell is drawn to 220.
    const Case cases[] = {
        {{0, 0}, true, 0, 0},     {{69.9, 10}, true, 0, 0}, {{70, 10}, true, 0, 1}, // the overlap goes right
        {{75, 52}, false, 0, 0},  {{75, 55}, true, 1, 1},   {{209.9, 104.9}, true, 1, 2},
        {{210, 10}, false, 0, 0}, {{-1, 10}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        int row = -1, column = -1;
        EXPECT_EQ(matrix.getRowColumnForPoint(c.at, row, column), c.found) << c.at.x << ", " << c.at.y;
        // Where no cell is expected the zeros in the table are fillers, so row and column are not
        // compared.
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
    // Taken before the move below, which leaves the unique pointer empty.
    Matrix* matrix = owned.get();
    window.setContentView(std::move(owned));
    matrix->setCellSize({100, 100});
    matrix->setIntercellSpacing({0, 0});
    Target target;
    matrix->setTarget(&target);
    matrix->setAction("act:");
    ButtonCell* right = matrix->cellAtRow(0, 1);
    // This type flips its state with each completed click, so the state shows whether a click
    // counted.
    right->setButtonType(platform::kPushOnPushOffButton);
    auto click = [&](Point down, Point up)
    {
        // Window coordinates: y up; the matrix is flipped and fills the window.
        matrix->mouseDown(Event::mouseEvent(Event::Type::LeftMouseDown, down, 0, 0, &window, 1));
        matrix->mouseUp(Event::mouseEvent(Event::Type::LeftMouseUp, up, 0, 0, &window, 1));
    };
    // The release is 10 points away from the press but in the same cell, which still makes a
    // click.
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
    // The cell's own action replaces the matrix's instead of adding to it, so the matrix's target
    // still has its single entry from the first click.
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
    // The tip goes with the cell, which keeps its place at (0, 0) when the second row is added.
    EXPECT_EQ(matrix.toolTipForCell(matrix.cellAtRow(0, 0))->utf8(), "Orbit [O]");
    EXPECT_EQ(matrix.toolTipForCell(matrix.cellAtRow(1, 1)), nullptr);
    matrix.removeToolTipForCell(first);
    EXPECT_EQ(matrix.toolTipForCell(first), nullptr);
    EXPECT_EQ(matrix.toolTipForCell(nullptr), nullptr);
    // What the pointer shows: the tip of the cell under it, else the matrix's own.
    matrix.setCellSize({5, 5});
    matrix.setIntercellSpacing({0, 0});
    matrix.setToolTip(platform::String(u"Orbit [O]"), matrix.cellAtRow(1, 0));
    // The qualified call sets the tip of the whole view, as opposed to the matrix's own
    // two-argument form for one cell.
    matrix.View::setToolTip(platform::String(u"Tools"));
    // With 5-point cells, (2, 7) is row 1, column 0, which has a tip. (7, 7) is row 1, column 1,
    // which never had one, and (2, 2) is the first cell, whose tip was removed, so both fall back
    // to the view's.
    EXPECT_EQ(matrix.toolTipAtPoint({2, 7}).utf8(), "Orbit [O]");
    EXPECT_EQ(matrix.toolTipAtPoint({7, 7}).utf8(), "Tools");
    EXPECT_EQ(matrix.toolTipAtPoint({2, 2}).utf8(), "Tools");
}

} // namespace

namespace
{

TEST(MatrixTest, InRadioModeTheSelectedCellAloneIsOn)
{
    Matrix matrix({0, 0, 10, 10}, nullptr, 2, 2);
    // The cells come row by row, so index = row * 2 + column: cells[2] is at (1, 0) and cells[3]
    // at (1, 1).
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
    // Selecting by pointer follows the same rule as by place: the cell that was on goes off.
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
    // Existing cells are not remade from the new prototype, so the first keeps the default tag.
    EXPECT_EQ(kept->tag(), 0);
    EXPECT_EQ(matrix.cellAtRow(0, 1)->tag(), 9);
    // None: plain cells again.
    matrix.setPrototype(nullptr);
    // Passing null puts a default prototype in place, so the getter still answers a cell.
    ASSERT_NE(matrix.prototype(), nullptr);
    EXPECT_EQ(matrix.prototype()->tag(), 0);
}

} // namespace

namespace
{

// A square image of one opaque colour (0xRRGGBB).
std::shared_ptr<platform::Image> SolidImage(int side, uint32_t rgb)
{
    std::shared_ptr<platform::BitmapImageRep> rep = platform::BitmapImageRep::create(
        side, side, 8, 4, true, false, platform::BitmapImageRep::ColorSpace::DeviceRGB, 0, 0, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // Rows are found through bytesPerRow, since a row may be longer than side * 4 bytes.
            unsigned char* p = rep->bitmapData() + y * rep->bytesPerRow() + x * 4;
            // Each cast keeps the low eight bits of the shifted value: 0x00c000 gives the bytes 0,
            // 192, 0.
            p[0] = static_cast<unsigned char>(rgb >> 16);
            p[1] = static_cast<unsigned char>(rgb >> 8);
            p[2] = static_cast<unsigned char>(rgb);
            p[3] = 255;
        }
    auto image = platform::Image::withSize({double(side), double(side)});
    image->addRepresentation(rep);
    return image;
}

// The tool palette's kind of grid: image buttons, one lit as the chosen tool, one with a title, one
// disabled; shown the same on screen (through the peer) as headless.
TEST(MatrixTest, ButtonCellsShowTheirImagesTitlesAndTheChosenOne)
{
    platform::Window window({0, 0, 160, 40}, platform::kTitledWindowMask);
    auto prototype = std::make_unique<ButtonCell>();
    prototype->setBezelStyle(platform::kShadowlessSquareBezelStyle);
    prototype->setButtonType(platform::kPushOnPushOffButton);
    prototype->setImagePosition(platform::kImageOnly);
    auto owned = std::make_unique<Matrix>(Rect{0, 0, 160, 40}, std::move(prototype), 1, 4);
    Matrix* matrix = owned.get();
    window.setContentView(std::move(owned));
    matrix->setCellSize({40, 40});
    matrix->setIntercellSpacing({0, 0});
    matrix->cellAtRow(0, 0)->setImage(SolidImage(24, 0xff0000));
    matrix->cellAtRow(0, 1)->setImage(SolidImage(24, 0x0000ff));
    // An image larger than its cell is shrunk to fit, not cut.
    matrix->cellAtRow(0, 2)->setImage(SolidImage(64, 0x00c000));
    // The cells copied the prototype's image-only position, so the title needs this cell to be
    // switched over.
    matrix->cellAtRow(0, 3)->setImagePosition(platform::kNoImage);
    matrix->cellAtRow(0, 3)->setTitle(platform::String(u"Wm"));
    matrix->selectCellAtRow(0, 1);

    const platform::qt::ShownImage shown = ShownPixels(window);
    ASSERT_EQ(shown.width, 160);
    ASSERT_EQ(shown.height, 40);
    // Cells are 40 wide, so x = 20 and x = 60 are the middles of the first two.
    EXPECT_TRUE(IsColour(shown.at(20, 20), 0xff0000));
    EXPECT_TRUE(IsColour(shown.at(60, 20), 0x0000ff));
    // This point and the next lie near opposite corners of the third cell, which covers x from 80
    // to 120.
    EXPECT_TRUE(IsColour(shown.at(81, 2), 0x00c000));
    EXPECT_TRUE(IsColour(shown.at(118, 37), 0x00c000));
    EXPECT_GT(InkIn(shown, 125, 10, 30, 20), 10);
    // The chosen cell stands out: its edge in the selection's blue, the others' grey, and its
    // ground darker than theirs.
    const auto blue = [](uint32_t p) { return (p & 0xff) > 180 && ((p >> 16) & 0xff) < 100; };
    EXPECT_TRUE(blue(shown.at(40, 20))) << std::hex << shown.at(40, 20);
    EXPECT_FALSE(blue(shown.at(0, 20))) << std::hex << shown.at(0, 20);
    // Both points are 4 in from their own cell's corner, so the two grounds are compared at the
    // same spot.
    EXPECT_LT(shown.at(44, 4) & 0xff, shown.at(4, 4) & 0xff);

    // Disabled, an image shows faint: lighter than its own colour.
    matrix->cellAtRow(0, 0)->setEnabled(false);
    // Asks for a redraw before the pixels are taken again.
    matrix->setNeedsDisplay(true);
    const uint32_t faint = ShownPixels(window).at(20, 20);
    EXPECT_FALSE(IsColour(faint, 0xff0000, 20)) << std::hex << faint;
    // Still more red than blue: the image is paled, not turned grey.
    EXPECT_GT((faint >> 16) & 0xff, (faint & 0xff));
}

// The press and the release come through the window, as the peer hands them on.
TEST(MatrixTest, AClickThroughTheWindowChoosesTheCellUnderIt)
{
    platform::Window window({0, 0, 80, 40}, platform::kTitledWindowMask);
    auto owned = std::make_unique<Matrix>(Rect{0, 0, 80, 40}, nullptr, 1, 2);
    Matrix* matrix = owned.get();
    window.setContentView(std::move(owned));
    matrix->setCellSize({40, 40});
    matrix->setIntercellSpacing({0, 0});
    Target target;
    matrix->setTarget(&target);
    matrix->setAction("act:");
    window.makeKeyAndOrderFront(nullptr);
    window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseDown, {60, 20}, 0, 0, &window, 1));
    // The highlight belongs to the time between press and release, so it has to be checked before
    // the release is sent.
    EXPECT_TRUE(matrix->cellAtRow(0, 1)->isHighlighted());
    window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseUp, {60, 20}, 0, 0, &window, 1));
    EXPECT_EQ(target.senders, std::vector<void*>{matrix->cellAtRow(0, 1)});
    EXPECT_EQ(matrix->selectedCell(), matrix->cellAtRow(0, 1));
}

} // namespace
