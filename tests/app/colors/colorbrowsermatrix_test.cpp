/*
 * Tests the colour grid: how it lays out swatches, finds the gap a drop falls in, draws its marker
 * and selection, answers clicks and menus, takes drops and passes edits on to its colour list.
 * Most tests build a Grid, which places the matrix in a real window, and send it mouse events or
 * dragging information in window coordinates. Results are read from the matrix, the list, the
 * recording Target and Receiver, or the pixels of a Drawn. The last tests cover the colour cell
 * and the making of unique keys.
 */
#include "app/colors/colorbrowsermatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cairo.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/common/korvantacolor.h"
#include "platform/base/log.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "platform/menus/menu.h"
#include "platform/views/event.h"
#include "platform/views/window.h"

namespace
{

using platform::ColorList;
using platform::ColorRef;
using platform::DraggingInfo;
using platform::DragPasteboard;
using platform::Event;
using platform::Point;
using platform::Rect;
using platform::Size;

// Cells are square and set without spacing, so column boundaries fall at 32, 64 and 96 and the
// expected numbers below can be worked out by hand.
constexpr double kCell = 32.0;

// Gives a colour without a material name, in contrast to the named KorvantaColor entries of
// MaterialList.
ColorRef Plain(double red, double green, double blue)
{
    return platform::Color::colorWithCalibratedRed(red, green, blue, 1.0);
}

// A list whose editability a test chooses.
class TestList : public ColorList
{
public:
    explicit TestList(std::string name) : ColorList(std::move(name)) {}
    // The matrix asks the list whether it may be changed, so this switch decides whether drops are
    // accepted and which context menu appears.
    void setEditable(bool editable) { m_bEditable = editable; }
};

// A list of material colours "C0", "C1", ... each of its own grey.
std::shared_ptr<TestList> MaterialList(int count, const std::string& name = "Colors")
{
    auto list = std::make_shared<TestList>(name);
    for (int i = 0; i < count; ++i)
    {
        const std::string key = "C" + std::to_string(i);
        // The colour follows from the index, so a test can rebuild it without the list: C0 is (0,
        // 0.5, 1) and C200 is (0.2, 0.5, 0.8). The name in the colour and the key in the list are
        // the same.
        list->setColor(KorvantaColor::colorWithName(key, i / 1000.0, 0.5, 1.0 - i / 1000.0, 1.0), key);
    }
    return list;
}

std::vector<std::string> Keys(ColorList& list)
{
    return list.allKeys();
}

// A window whose content view is the enclosing view of the grid; the grid sits at its top left.
struct Grid
{
    // An enclosing width of 3.5 cells gives three whole columns and a strip to the right that
    // belongs to no cell.
    explicit Grid(double enclosingWidth, platform::ColorListRef list, double height = 400)
        : window({0, 0, enclosingWidth, height}, platform::kTitledWindowMask)
    {
        auto content = std::make_unique<platform::View>(Rect{0, 0, enclosingWidth, height});
        auto owned = std::make_unique<ColorBrowserMatrix>(Rect{0, 0, enclosingWidth, height});
        // The raw pointer is taken before ownership moves to the content view, which the window
        // then owns.
        matrix = owned.get();
        content->addSubview(std::move(owned));
        window.setContentView(std::move(content));
        // No nib is loaded here, so the call is made by hand. The cell size and spacing come after
        // it, which makes them the values in force when the cells are built at the end.
        matrix->awakeFromNib();
        matrix->setCellSize({kCell, kCell});
        matrix->setIntercellSpacing({0, 0});
        matrix->setColorList(std::move(list));
        matrix->setCellsFromColorList();
    }
    // A point of the grid's flipped coordinates in the window's.
    Point inWindow(Point p) const { return matrix->convertPointToView(p, nullptr); }
    // Events carry window coordinates, so the point is converted first; tests can then write
    // positions in the grid's own flipped system.
    Event mouse(Event::Type type, Point p, int clicks = 1)
    {
        return Event::mouseEvent(type, inWindow(p), 0, 0.0, &window, clicks);
    }
    // Press and release at the same point, both with the same click count.
    void click(Point p, int clicks = 1)
    {
        matrix->mouseDown(mouse(Event::Type::LeftMouseDown, p, clicks));
        matrix->mouseUp(mouse(Event::Type::LeftMouseUp, p, clicks));
    }
    // The column gives x and the row gives y: row 1, column 2 is the point (80, 48).
    static Point centreOf(int row, int column)
    {
        return {column * kCell + kCell / 2, row * kCell + kCell / 2};
    }
    // The information keeps a pointer to the pasteboard, which must outlive it. A null source
    // stands for a drag from outside the grid; passing the matrix makes it a move within the grid.
    DraggingInfo drop(DragPasteboard& pasteboard, Point p, platform::View* source = nullptr)
    {
        return DraggingInfo{inWindow(p), &pasteboard, source};
    }

    platform::Window window;
    // Not owned: the window's content view holds the matrix, so the pointer is good for as long as
    // the window lives.
    ColorBrowserMatrix* matrix = nullptr;
};

// The grid drawn as it shows, pixels row by row from the top.
class Drawn
{
public:
    // All drawing happens in the constructor, so creating a Drawn is also how a test makes the
    // matrix go through a drawing pass.
    explicit Drawn(platform::View& view)
        : m_width(static_cast<int>(view.frame().width)), m_height(static_cast<int>(view.frame().height))
    {
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height);
        cairo_t* cairo = cairo_create(m_surface);
        // The surface starts white, so a pixel that the view leaves alone reads 0xFFFFFF.
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_paint(cairo);
        // The view's drawing space has y up from its bottom left corner.
        cairo_translate(cairo, 0, m_height);
        // Together with the translation this maps view height y to row m_height - y: in a view 64
        // high, y = 64 lands on the top row.
        cairo_scale(cairo, 1, -1);
        view.drawHierarchy(cairo, view.bounds());
        cairo_destroy(cairo);
        cairo_surface_flush(m_surface);
    }
    ~Drawn() { cairo_surface_destroy(m_surface); }
    // RGB24 stores each pixel in four bytes with the top one unused, so it is masked off and the
    // answer is 0xRRGGBB. Rows are stepped by the stride, which can be wider than the pixels.
    // Coordinates are not checked and must lie inside the view.
    uint32_t at(int x, int yFromTop) const
    {
        const unsigned char* data = cairo_image_surface_get_data(m_surface);
        const int stride = cairo_image_surface_get_stride(m_surface);
        return *reinterpret_cast<const uint32_t*>(data + yFromTop * stride + x * 4) & 0xFFFFFFu;
    }

private:
    int m_width;
    int m_height;
    cairo_surface_t* m_surface;
};

// Records which action arrived and with what sender. The sender is kept as a bare address, which
// is enough to compare it with the cell that should have sent it.
class Target : public platform::Responder
{
public:
    const platform::ActionTable* actionTable() const override
    {
        // One table serves all instances, since the handlers reach the object through the
        // responder passed to them.
        static const platform::ActionTable table = {
            {"pick:",
             [](Responder& r, void* sender) {
                 static_cast<Target&>(r).heard.push_back({"pick", sender});
             }},
            {"edit:",
             [](Responder& r, void* sender) {
                 static_cast<Target&>(r).heard.push_back({"edit", sender});
             }},
        };
        return &table;
    }
    std::vector<std::pair<std::string, void*>> heard;
};

// Stands in for the delegate that would make a colour of a dropped file; it keeps the path and
// adds nothing to the list.
class Receiver : public ColorBrowserDelegate
{
public:
    void browserReceivedFilename(ColorBrowserMatrix* browser, const std::string& path) override
    {
        received.push_back({browser, path});
    }
    std::vector<std::pair<ColorBrowserMatrix*, std::string>> received;
};

class ColorBrowserMatrixTest : public testing::Test
{
protected:
    // Runs once before the first test of the suite, so each test finds the colour class
    // registered.
    static void SetUpTestSuite() { RegisterKorvantaColor(); }
    void SetUp() override
    {
        // Drag sessions are kept outside the fixture, so one left by an earlier test would
        // otherwise answer lastDragSession in this one.
        platform::clearDragSessions();
        platform::setLogSink([this](const std::string& line) { log.push_back(line); });
    }
    // The sink captures this fixture, so it has to go before the fixture does.
    void TearDown() override { platform::setLogSink(nullptr); }
    std::vector<std::string> log;
};

TEST_F(ColorBrowserMatrixTest, TheGridFillsRowByRowInTheColumnsThatFit)
{
    struct Case
    {
        double enclosingCells;
        int colors;
        int rows, columns;
    };
    // Columns are the whole cells that fit, at least one, and rows are the colours divided by
    // that, rounded up: 3.5 cells give 3 columns, and 10 colours then need 4 rows. No colours give
    // no rows but keep the 8 columns.
    const Case cases[] = {
        {3.5, 10, 4, 3},
        {3.0, 9, 3, 3},
        // Narrower than one cell: one column still.
        {0.5, 4, 4, 1},
        {8.0, 0, 0, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.enclosingCells << " cells, " << c.colors << " colours");
        auto list = MaterialList(c.colors);
        Grid grid(c.enclosingCells * kCell, list);
        ColorBrowserMatrix& m = *grid.matrix;
        EXPECT_EQ(m.numberOfColumns(), c.columns);
        EXPECT_EQ(m.numberOfRows(), c.rows);
        EXPECT_EQ(m.numberOfCells(), c.colors);
        EXPECT_EQ(m.frame().size(), (Size{c.columns * kCell, c.rows * kCell}));
        // Counts the valid cells in order, so it is also the index that the tag, key and tool tip
        // of the next one must show.
        int valid = 0;
        for (platform::ButtonCell* cell : m.cells())
        {
            auto* colorCell = dynamic_cast<ColorCell*>(cell);
            ASSERT_NE(colorCell, nullptr);
            // Rows are filled up with cells that stand for no colour: 4 rows of 3 make 12 cells
            // for 10 colours. These two must carry neither a colour nor a key.
            if (!m.isValidCell(cell))
            {
                EXPECT_EQ(colorCell->color(), nullptr);
                EXPECT_FALSE(colorCell->representedObject());
                continue;
            }
            const std::string key = "C" + std::to_string(valid);
            EXPECT_EQ(colorCell->tag(), valid);
            EXPECT_EQ(colorCell->representedObject(), key);
            EXPECT_EQ(colorCell->color(), list->colorWithKey(key));
            ASSERT_NE(m.toolTipForCell(cell), nullptr);
            EXPECT_EQ(m.toolTipForCell(cell)->utf8(), key);
            ++valid;
        }
        EXPECT_EQ(valid, c.colors);
    }
    // 10 in 3 columns: the last row holds one swatch, and its two empty cells are not valid.
    Grid grid(3.5 * kCell, MaterialList(10));
    EXPECT_TRUE(grid.matrix->isValidCell(grid.matrix->cellAtRow(3, 0)));
    EXPECT_FALSE(grid.matrix->isValidCell(grid.matrix->cellAtRow(3, 1)));
    EXPECT_FALSE(grid.matrix->isValidCell(grid.matrix->cellAtRow(3, 2)));
    EXPECT_FALSE(grid.matrix->isValidCell(nullptr));
}

// Making the cells and declaring how many of them count are separate steps. In the 2 by 2 grid a
// count of 3 makes indices 0 to 2 valid, so row 1, column 0 (index 2) is valid and row 1, column 1
// (index 3) is not.
TEST_F(ColorBrowserMatrixTest, NoCellIsValidBeforeTheCountIsSet)
{
    BrowserMatrix matrix({0, 0, 64, 64}, nullptr);
    matrix.renewRows(2, 2);
    // The number reads 4 as soon as the cells exist, although none of them is valid yet.
    EXPECT_EQ(matrix.numberOfCells(), 4);
    EXPECT_FALSE(matrix.isValidCell(matrix.cellAtRow(0, 0)));
    matrix.setNumberOfCells(3);
    EXPECT_EQ(matrix.numberOfCells(), 3);
    EXPECT_TRUE(matrix.isValidCell(matrix.cellAtRow(1, 0)));
    EXPECT_FALSE(matrix.isValidCell(matrix.cellAtRow(1, 1)));
}

TEST_F(ColorBrowserMatrixTest, ADropMarksTheNearestGap)
{
    // Three columns of 32 points, ten colours: rows of 3, 3, 3 and 1.
    Grid grid(3.5 * kCell, MaterialList(10));
    struct Case
    {
        Point point; // in the grid
        int row, column, index;
    };
    // The gap is the boundary nearest to x: 40 / 32 = 1.25 gives 1, and 50 / 32 = 1.56 gives 2.
    // The index is row * 3 + column, so (90, 40) is row 1, gap 3, index 6. The last row has one
    // colour, which limits its gap to 1 and the index to 10; below the grid the answer is that end
    // gap, even at x = 10.
    const Case cases[] = {
        {{40, 10}, 0, 1, 1}, // left half of the second cell
        {{50, 10}, 0, 2, 2}, // right half of it
        {{10, 10}, 0, 0, 0},   {{20, 10}, 0, 1, 1},
        {{90, 40}, 1, 3, 6},                          // right half of a row's last cell: after it
        {{63, 70}, 2, 2, 8},                          // just left of the gap between 2nd and 3rd
        {{10, 100}, 3, 0, 9},  {{50, 100}, 3, 1, 10}, // past the last colour
        {{90, 100}, 3, 1, 10}, {{10, 300}, 3, 1, 10}, // below the last row
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        // Starting from -1, an output that is never written cannot match an expected value.
        int row = -1, column = -1, index = -1;
        grid.matrix->getRowColumnIndexForPoint(row, column, index, grid.inWindow(c.point));
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(index, c.index);
        // The shorter call must agree with the index from the full one.
        EXPECT_EQ(grid.matrix->indexAtPoint(grid.inWindow(c.point)), c.index);
    }
}

TEST_F(ColorBrowserMatrixTest, PointsOutsideTheGridMarkAGapOfIt)
{
    Grid grid(3.5 * kCell, MaterialList(10));
    struct Case
    {
        Point point;
        int row, column, index;
    };
    // Negative coordinates are brought to the first row or gap, and x = 400 to gap 3 after the
    // last column. The index therefore stays between 0 and the number of colours, fit for an
    // insertion.
    const Case cases[] = {
        {{-40, 10}, 0, 0, 0},
        {{10, -40}, 0, 0, 0},
        {{-40, -40}, 0, 0, 0},
        {{400, 10}, 0, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        int row = -1, column = -1, index = -1;
        grid.matrix->getRowColumnIndexForPoint(row, column, index, grid.inWindow(c.point));
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(ColorBrowserMatrixTest, TheMarkerIsDrawnInsideTheGrid)
{
    // White swatches, so that only the marker is dark.
    auto list = std::make_shared<TestList>("White");
    // Six swatches in three columns fill both rows, so no empty cell affects the pixels.
    for (int i = 0; i < 6; ++i)
        list->setColor(Plain(1, 1, 1), "W" + std::to_string(i));
    Grid grid(3.5 * kCell, list);
    ColorBrowserMatrix& m = *grid.matrix;
    // The pixel positions below hold for this size only, so the test stops here if the layout
    // differs.
    ASSERT_EQ(m.frame().size(), (Size{96, 64}));
    struct Case
    {
        Point point;
        std::vector<int> dark;  // columns of pixels fully black
        std::vector<int> light; // columns left white
        int top;                // the first pixel row of the marker
    };
    // The marker is two pixels wide around its x: at the boundary 32 it covers pixels 31 and 32. A
    // line at 0 or 96 would be partly cut off, so the outer ones move in: x = 2 covers 1 and 2,
    // and x = 93 covers 92 and 93.
    const Case cases[] = {
        // The first gap is moved in to x = 2.
        {{5, 40}, {1, 2}, {4, 5}, 32},
        // A gap between cells: on the boundary.
        {{40, 10}, {31, 32}, {29, 34}, 0},
        // After the row's last cell: 3 points left of the boundary at 96.
        {{90, 10}, {92, 93}, {90, 95}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        m.updateInsertionPoint(grid.inWindow(c.point));
        ASSERT_TRUE(m.showInsertionLocation());
        const Drawn drawn(m);
        for (int x : c.dark)
        {
            EXPECT_EQ(drawn.at(x, c.top), 0u) << x;
            EXPECT_EQ(drawn.at(x, c.top + 31), 0u) << x;
            // The marker is one cell high.
            const int outside = c.top == 0 ? 32 : 31;
            EXPECT_EQ(drawn.at(x, outside), 0xFFFFFFu) << x;
        }
        for (int x : c.light)
            EXPECT_EQ(drawn.at(x, c.top + 16), 0xFFFFFFu) << x;
        // Hidden again, so that the next case has to show the marker itself.
        m.setShowInsertionLocation(false);
    }
    // Hidden: no marker.
    const Drawn drawn(m);
    // This pixel was black in the last case, so white here proves that hiding removed the marker.
    EXPECT_EQ(drawn.at(92, 16), 0xFFFFFFu);
}

// Both swatches are the same green, so a difference between them can come only from the on state.
TEST_F(ColorBrowserMatrixTest, AnOnSwatchIsFramedInTheSelectionColour)
{
    auto list = std::make_shared<TestList>("Greens");
    list->setColor(Plain(0, 1, 0), "G0");
    list->setColor(Plain(0, 1, 0), "G1");
    Grid grid(4 * kCell, list);
    grid.matrix->selectCellAtRow(0, 1);
    ASSERT_EQ(grid.matrix->cellAtRow(0, 1)->state(), 1);
    const Drawn drawn(*grid.matrix);
    // Packed as Drawn::at answers, red in the high byte.
    const uint32_t frame = (130u << 16) | (153u << 8) | 184u;
    const uint32_t green = 0x00FF00u;
    // The second cell spans pixels 32 to 63. Its frame takes 32 to 34 and 61 to 63, so 35 and 60,
    // checked after the loop as left + 3 and left + 28, are the first green ones.
    const int left = 32;
    for (int d : {0, 1, 2})
    {
        // Each edge, three pixels in.
        EXPECT_EQ(drawn.at(left + d, 16), frame) << d;
        EXPECT_EQ(drawn.at(left + 31 - d, 16), frame) << d;
        EXPECT_EQ(drawn.at(left + 16, d), frame) << d;
        EXPECT_EQ(drawn.at(left + 16, 31 - d), frame) << d;
    }
    EXPECT_EQ(drawn.at(left + 3, 16), green);
    EXPECT_EQ(drawn.at(left + 28, 16), green);
    EXPECT_EQ(drawn.at(left + 16, 16), green);
    // The swatch that is off shows its colour to the edge.
    EXPECT_EQ(drawn.at(0, 16), green);
    EXPECT_EQ(drawn.at(16, 0), green);
    EXPECT_EQ(drawn.at(31, 31), green);
}

// Ten colours in three columns leave row 3, column 2 as index 11, a cell without a colour. It is
// clicked first, while nothing is selected, so the test sees that it neither sends an action nor
// becomes the selection.
TEST_F(ColorBrowserMatrixTest, ClicksActOnValidCellsOnly)
{
    Grid grid(3.5 * kCell, MaterialList(10));
    ColorBrowserMatrix& m = *grid.matrix;
    Target target;
    m.setTarget(&target);
    m.setAction("pick:");
    m.setDoubleAction("edit:");
    // A double click on an empty cell, then a single click there: nothing.
    grid.click(Grid::centreOf(3, 2), 2);
    grid.click(Grid::centreOf(3, 2), 1);
    EXPECT_TRUE(target.heard.empty());
    EXPECT_EQ(m.selectedCell(), nullptr);
    // A single click: the action with the cell, then the cell is selected.
    platform::ButtonCell* cell = m.cellAtRow(1, 1);
    grid.click(Grid::centreOf(1, 1), 1);
    ASSERT_EQ(target.heard.size(), 1u);
    // The sender is the cell itself, not the matrix, so a target can tell which swatch was meant.
    EXPECT_EQ(target.heard[0], (std::pair<std::string, void*>{"pick", cell}));
    EXPECT_EQ(m.selectedCell(), cell);
    EXPECT_EQ(m.selectedColor(), dynamic_cast<ColorCell*>(cell)->color());
    // A double click on a valid cell sends the double action at the press.
    m.mouseDown(grid.mouse(Event::Type::LeftMouseDown, Grid::centreOf(0, 2), 2));
    ASSERT_EQ(target.heard.size(), 2u);
    EXPECT_EQ(target.heard[1], (std::pair<std::string, void*>{"edit", m.cellAtRow(0, 2)}));
    // Pressed on one cell, released on another: no action.
    m.mouseDown(grid.mouse(Event::Type::LeftMouseDown, Grid::centreOf(0, 0)));
    m.mouseUp(grid.mouse(Event::Type::LeftMouseUp, Grid::centreOf(0, 1)));
    EXPECT_EQ(target.heard.size(), 2u);
    // The point kept is that of the press, in the grid's coordinates, and the release elsewhere
    // does not change it.
    EXPECT_EQ(m.mouseDownPoint(), Grid::centreOf(0, 0));
}

TEST_F(ColorBrowserMatrixTest, TheContextMenuDependsOnTheCellAndTheList)
{
    struct Case
    {
        const char* name;
        bool editable;
        Point point;
        bool gridMenu, noSelectionMenu;
    };
    // A valid cell gets the grid's menu whether or not the list can be edited. An empty cell gets
    // the other menu, and that only when the list can be edited; otherwise there is no menu.
    const Case cases[] = {
        {"valid cell", true, Grid::centreOf(0, 1), true, false},
        {"valid cell of a fixed list", false, Grid::centreOf(0, 1), true, false},
        {"empty cell", true, Grid::centreOf(3, 2), false, true},
        {"empty cell of a fixed list", false, Grid::centreOf(3, 2), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto list = MaterialList(10);
        list->setEditable(c.editable);
        Grid grid(3.5 * kCell, list);
        auto gridMenu = platform::Menu::create(platform::String(u"grid"));
        auto noSelection = platform::Menu::create(platform::String(u"none"));
        grid.matrix->setMenu(gridMenu);
        grid.matrix->setNoSelectionMenu(noSelection);
        const auto answered = grid.matrix->menuForEvent(grid.mouse(Event::Type::RightMouseDown, c.point));
        EXPECT_EQ(answered, c.gridMenu ? gridMenu : c.noSelectionMenu ? noSelection : nullptr);
        // A right press also records its point and selects a valid cell, so commands in the menu
        // have a swatch to work on. On an empty cell nothing becomes selected.
        EXPECT_EQ(grid.matrix->mouseDownPoint(), c.point);
        EXPECT_EQ(grid.matrix->selectedCell() != nullptr, c.gridMenu);
    }
}

TEST_F(ColorBrowserMatrixTest, ColorsDroppedFromOutsideGetAKeyOfTheirOwn)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> listed;
        ColorRef dropped;
        std::string key;
    };
    // A free name is kept. A taken one loses its trailing digits and gets a dash and the first
    // free number: Brick2 becomes Brick-1, or Brick-2 when that is listed too. A colour without a
    // name is numbered after the list, here Colors.
    const Case cases[] = {
        {"a free material name",
         {"Red"},
         KorvantaColor::colorWithName("Brick2", 0.6, 0.2, 0.1, 1.0),
         "Brick2"},
        {"a taken material name",
         {"Brick2"},
         KorvantaColor::colorWithName("Brick2", 0.6, 0.2, 0.1, 1.0),
         "Brick-1"},
        {"the next number",
         {"Brick2", "Brick-1"},
         KorvantaColor::colorWithName("Brick2", 0.6, 0.2, 0.1, 1.0),
         "Brick-2"},
        {"an unnamed plain colour", {"Red"}, Plain(0, 0, 1), "Colors-1"},
        {"an unnamed material", {"Colors-1"}, KorvantaColor::colorWithRed(0, 0, 1, 1), "Colors-2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto list = std::make_shared<TestList>("Colors");
        for (const std::string& key : c.listed)
            list->setColor(KorvantaColor::colorWithName(key, 1, 0, 0, 1), key);
        Grid grid(4 * kCell, list);
        DragPasteboard pasteboard;
        pasteboard.declareTypes({platform::NSColorPboardType});
        // The colour travels as archived bytes, so the grid works with a decoded copy and not with
        // the object in the case.
        pasteboard.setData(platform::NSColorPboardType, platform::Color::archivedData(*c.dropped));
        const DraggingInfo info = grid.drop(pasteboard, {5, 5});
        // The calls follow the order of a real drag: entered, updated, prepare, perform. The
        // marker shows from the first and is gone from prepare on, before the list changes.
        EXPECT_EQ(grid.matrix->draggingEntered(info), platform::kDragOperationCopy);
        EXPECT_TRUE(grid.matrix->showInsertionLocation());
        EXPECT_EQ(grid.matrix->draggingUpdated(info), platform::kDragOperationCopy);
        EXPECT_TRUE(grid.matrix->prepareForDragOperation(info));
        EXPECT_FALSE(grid.matrix->showInsertionLocation());
        EXPECT_TRUE(grid.matrix->performDragOperation(info));
        EXPECT_FALSE(grid.matrix->showInsertionLocation());
        EXPECT_TRUE(grid.matrix->isModified());
        const std::vector<std::string> keys = list->allKeys();
        ASSERT_EQ(keys.size(), c.listed.size() + 1);
        // The point (5, 5) is nearest to gap 0, so the new colour comes first.
        EXPECT_EQ(keys.front(), c.key);
        // What is inserted is a KorvantaColor even for a plain colour, and its material name is
        // set to the new key, so name and key agree. The blue component is compared with a
        // tolerance to show that the colour itself came through.
        const auto inserted = AsKorvantaColor(list->colorWithKey(c.key));
        ASSERT_NE(inserted, nullptr);
        EXPECT_EQ(inserted->materialName(), c.key);
        EXPECT_NEAR(inserted->blueComponent(), c.dropped->blueComponent(), 1e-6);
    }
}

TEST_F(ColorBrowserMatrixTest, ADropBetweenTheSecondAndThirdSwatchesInsertsAtTwo)
{
    auto list = MaterialList(5);
    Grid grid(6 * kCell, list);
    DragPasteboard pasteboard;
    pasteboard.declareTypes({platform::NSColorPboardType});
    pasteboard.setData(platform::NSColorPboardType, platform::Color::archivedData(*Plain(0, 0, 1)));
    // x = 67 lies just past the boundary at 64: 67 / 32 = 2.09 gives gap 2.
    const DraggingInfo info = grid.drop(pasteboard, {2 * kCell + 3, 10});
    ASSERT_EQ(grid.matrix->draggingEntered(info), platform::kDragOperationCopy);
    EXPECT_EQ(grid.matrix->insertionIndex(), 2);
    EXPECT_TRUE(grid.matrix->performDragOperation(info));
    // The entries from index 2 on move up by one; the drop replaces none of them.
    EXPECT_EQ(Keys(*list), (std::vector<std::string>{"C0", "C1", "Colors-1", "C2", "C3", "C4"}));
}

TEST_F(ColorBrowserMatrixTest, ASwatchMovedInsideTheGridKeepsItsKey)
{
    auto list = MaterialList(5);
    Grid grid(6 * kCell, list);
    ColorBrowserMatrix& m = *grid.matrix;
    // Held before the move, so that the entry found afterwards can be compared with what was there
    // at the start.
    const ColorRef moved = list->colorWithKey("C0");
    // Pressed on the first swatch; still over it the pointer drags nothing.
    m.mouseDown(grid.mouse(Event::Type::LeftMouseDown, Grid::centreOf(0, 0)));
    // The point (20, 20) is still in the first cell, which ends at 32. The next drag, at x = 116,
    // is over the fourth cell and starts the session.
    m.mouseDragged(grid.mouse(Event::Type::LeftMouseDragged, {20, 20}));
    EXPECT_FALSE(platform::lastDragSession());
    m.mouseDragged(grid.mouse(Event::Type::LeftMouseDragged, {3 * kCell + 20, 16}));
    const auto& session = platform::lastDragSession();
    ASSERT_TRUE(session);
    // The matrix names itself as the source, which lets a later drop tell a move within the grid
    // from a colour brought from outside.
    EXPECT_EQ(session->source, &m);
    EXPECT_EQ(session->offset, (Point{0, 0}));
    EXPECT_TRUE(session->slideBack);
    EXPECT_EQ(session->imageSize, (Size{16, 16}));
    // The drag image is the swatch's colour.
    ASSERT_NE(session->image, nullptr);
    ASSERT_FALSE(session->image->representations().empty());
    const auto& bitmap = session->image->representations().front().bitmap;
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->pixelsWide(), 16);
    uint8_t rgba[4] = {};
    // The middle of the 16 by 16 image. C0 is (0, 0.5, 1), so green is 0.5 * 255 = 127.5, and the
    // tolerance of 1 allows rounding either way.
    bitmap->colorAt(8, 8, rgba);
    EXPECT_EQ(rgba[0], 0);
    EXPECT_NEAR(rgba[1], 128, 1);
    EXPECT_EQ(rgba[2], 255);
    EXPECT_EQ(rgba[3], 255);

    // The colour is written when the drop reads it.
    DragPasteboard& pasteboard = DragPasteboard::shared();
    EXPECT_EQ(pasteboard.types(), std::vector<std::string>{platform::NSColorPboardType});
    EXPECT_EQ(pasteboard.owner(), &m);
    // x = 131 gives 131 / 32 = 4.09, gap 4. The matrix is passed as source, so the drop is handled
    // as a move.
    const DraggingInfo info = grid.drop(pasteboard, {4 * kCell + 3, 10}, &m);
    ASSERT_EQ(m.draggingEntered(info), platform::kDragOperationCopy);
    EXPECT_TRUE(m.prepareForDragOperation(info));
    EXPECT_TRUE(m.performDragOperation(info));
    EXPECT_EQ(m.insertionIndex(), 4);
    // The entry moved: no new key, the same five, the first one gone from the front.
    const std::vector<std::string> keys = Keys(*list);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "C0"), 1);
    EXPECT_EQ(keys.front(), "C1");
    // Compared by value, since the entry may be another object after its trip over the pasteboard.
    EXPECT_TRUE(moved->isEqualTo(list->colorWithKey("C0")));
    EXPECT_EQ(AsKorvantaColor(list->colorWithKey("C0"))->materialName(), "C0");
}

// The pasteboard holds a colour that an editable list would take, so the refusal comes from the
// list alone. Each stage of the drag has to refuse, and no marker may appear.
TEST_F(ColorBrowserMatrixTest, OnlyAnEditableListTakesDrops)
{
    auto fixed = MaterialList(2);
    fixed->setEditable(false);
    Grid grid(4 * kCell, fixed);
    DragPasteboard pasteboard;
    pasteboard.declareTypes({platform::NSColorPboardType});
    pasteboard.setData(platform::NSColorPboardType, platform::Color::archivedData(*Plain(1, 0, 0)));
    const DraggingInfo info = grid.drop(pasteboard, {5, 5});
    EXPECT_EQ(grid.matrix->draggingEntered(info), platform::kDragOperationNone);
    EXPECT_EQ(grid.matrix->draggingUpdated(info), platform::kDragOperationNone);
    EXPECT_FALSE(grid.matrix->prepareForDragOperation(info));
    EXPECT_FALSE(grid.matrix->showInsertionLocation());
    // No list at all.
    grid.matrix->setColorList(nullptr);
    EXPECT_EQ(grid.matrix->draggingEntered(info), platform::kDragOperationNone);
    EXPECT_FALSE(grid.matrix->prepareForDragOperation(info));
}

TEST_F(ColorBrowserMatrixTest, ASingleImageFileGoesToTheDelegate)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> files;
        unsigned sourceMask;
        unsigned operation;
        std::string printed;
    };
    const std::string line = "Can only accept a single file for drop\n";
    // The test creates none of these files, so the path alone decides: the extension matches in
    // either case, and a file called png without a dot has none. Several files are refused with a
    // printed line, no files without one. A source that does not allow copying is refused too.
    const Case cases[] = {
        {"one image", {"/tmp/Brick.PNG"}, platform::kDragOperationEvery, platform::kDragOperationCopy, ""},
        {"one image, no copying",
         {"/tmp/Brick.png"},
         platform::kDragOperationGeneric,
         platform::kDragOperationNone,
         ""},
        {"no image", {"/tmp/notes.txt"}, platform::kDragOperationEvery, platform::kDragOperationNone, ""},
        {"no extension", {"/tmp/png"}, platform::kDragOperationEvery, platform::kDragOperationNone, ""},
        {"several",
         {"/tmp/a.png", "/tmp/b.png"},
         platform::kDragOperationEvery,
         platform::kDragOperationNone,
         line},
        {"none", {}, platform::kDragOperationEvery, platform::kDragOperationNone, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto list = MaterialList(3);
        Grid grid(4 * kCell, list);
        Receiver receiver;
        grid.matrix->setDelegate(&receiver);
        DragPasteboard pasteboard;
        pasteboard.declareTypes({platform::NSFilenamesPboardType});
        pasteboard.setFilenames(c.files);
        // x = 52 is nearest to gap 2, a place where the marker would show if the drag were
        // accepted.
        DraggingInfo info = grid.drop(pasteboard, {kCell + 20, 5});
        info.sourceOperationMask = c.sourceMask;
        // The message goes to standard output, so it is captured around each call; both
        // draggingEntered and performDragOperation print it.
        testing::internal::CaptureStdout();
        EXPECT_EQ(grid.matrix->draggingEntered(info), c.operation);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(grid.matrix->showInsertionLocation(), c.operation != platform::kDragOperationNone);
        testing::internal::CaptureStdout();
        // The answer is true for each case, including those in which nothing reaches the delegate.
        EXPECT_TRUE(grid.matrix->performDragOperation(info));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        // The case without copying is meant to pass this test: draggingEntered refuses it by its
        // mask, but performDragOperation, when called, still hands the image to the delegate.
        if (c.files.size() == 1 && c.name != std::string("no image") && c.name != std::string("no extension"))
        {
            ASSERT_EQ(receiver.received.size(), 1u);
            EXPECT_EQ(receiver.received[0].first, grid.matrix);
            EXPECT_EQ(receiver.received[0].second, c.files[0]);
        }
        else
        {
            EXPECT_TRUE(receiver.received.empty());
        }
        // The file itself adds no colour: the delegate makes it.
        EXPECT_EQ(list->allKeys().size(), 3u);
        EXPECT_FALSE(grid.matrix->isModified());
    }
}

// What a pasteboard brings as a colour: its colour, or a texture colour of a single image file named
// after the file, one repetition 36 by 36; nothing else.
TEST_F(ColorBrowserMatrixTest, APasteboardsColourOrSingleImageFileBecomesAColour)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv_colorfrompasteboard_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string image = (dir / "Brick.png").string();
    // A real 4 by 4 picture is written, because here the matrix itself makes a texture colour from
    // the file, unlike the drop test, where the delegate only receives the path.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 0.5, 0.25, 0.0);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    ASSERT_EQ(cairo_surface_write_to_png(surface, image.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    const std::string text = (dir / "notes.txt").string();
    std::FILE* file = std::fopen(text.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("no picture\n", file);
    std::fclose(file);

    Grid grid(4 * kCell, MaterialList(3));
    {
        DragPasteboard pasteboard;
        pasteboard.declareTypes({platform::NSColorPboardType});
        pasteboard.setData(platform::NSColorPboardType, platform::Color::archivedData(*Plain(0, 1, 0)));
        const ColorRef color = grid.matrix->colorFromPasteboard(pasteboard);
        ASSERT_NE(color, nullptr);
        EXPECT_TRUE(color->isEqualTo(Plain(0, 1, 0)));
    }
    {
        DragPasteboard pasteboard;
        pasteboard.declareTypes({platform::NSFilenamesPboardType});
        pasteboard.setFilenames({image});
        const auto texture = AsKorvantaColor(grid.matrix->colorFromPasteboard(pasteboard));
        ASSERT_NE(texture, nullptr);
        // The name is the file's, without folder and extension, while the image path is kept
        // whole.
        EXPECT_EQ(texture->materialName(), "Brick");
        EXPECT_EQ(texture->imageFilename(), image);
        EXPECT_GE(texture->materialType(), 1);
        EXPECT_DOUBLE_EQ(texture->xScale(), 36.0);
        EXPECT_DOUBLE_EQ(texture->yScale(), 36.0);
        EXPECT_DOUBLE_EQ(texture->alphaComponent(), 1.0);
    }
    // Two images, a file that is no image, and an empty list of files each give no colour.
    const std::vector<std::vector<std::string>> nothing = {{image, image}, {text}, {}};
    for (const std::vector<std::string>& files : nothing)
    {
        DragPasteboard pasteboard;
        pasteboard.declareTypes({platform::NSFilenamesPboardType});
        pasteboard.setFilenames(files);
        // Captured just to keep a printed message out of the test's output; the text is not
        // compared here.
        testing::internal::CaptureStdout();
        EXPECT_EQ(grid.matrix->colorFromPasteboard(pasteboard), nullptr) << files.size();
        testing::internal::GetCapturedStdout();
    }
    // No type was declared on this pasteboard, neither a colour nor file names.
    DragPasteboard empty;
    EXPECT_EQ(grid.matrix->colorFromPasteboard(empty), nullptr);
    std::filesystem::remove_all(dir);
}

TEST_F(ColorBrowserMatrixTest, TheCellOfAListedColourIsFoundAndSelected)
{
    // 250 numbered colours and the default one make 251 entries. In ten columns index 200 is row
    // 20, column 0, and the default colour is index 250.
    auto list = MaterialList(250);
    list->setColor(defaultColor(), "Default");
    Grid grid(10 * kCell, list);
    ColorBrowserMatrix& m = *grid.matrix;
    // A new object with the name and components of entry C200, so the match cannot rest on the
    // object's identity.
    const ColorRef sought = KorvantaColor::colorWithName("C200", 0.2, 0.5, 0.8, 1.0);
    EXPECT_EQ(m.selectCellWithColor(sought), 200);
    EXPECT_EQ(m.selectedCell(), m.cellAtRow(20, 0));
    EXPECT_EQ(m.selectedCell()->state(), 1);
    EXPECT_EQ(m.selectCellWithColor(defaultColor()), 250);
    EXPECT_EQ(m.selectedCell()->state(), 1);
    // Selecting the second colour must switch the first swatch off again.
    EXPECT_EQ(m.cellAtRow(20, 0)->state(), 0);
    struct Case
    {
        const char* name;
        ColorRef color;
    };
    // Both the name and the colour have to match: each of the first two cases gets one of them
    // wrong, and the next two have no name to look for. A null colour also answers -1.
    const Case missing[] = {
        {"another colour under the name", KorvantaColor::colorWithName("C200", 1, 0, 0, 1)},
        {"a name not listed", KorvantaColor::colorWithName("Stone", 0.2, 0.5, 0.8, 1.0)},
        {"no name", KorvantaColor::colorWithRed(0.2, 0.5, 0.8, 1.0)},
        {"a plain colour", Plain(0.2, 0.5, 0.8)},
        {"none", nullptr},
    };
    for (const Case& c : missing)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.selectCellWithColor(c.color), -1);
    }
}

TEST_F(ColorBrowserMatrixTest, CellsFollowTheListAtTheNextDrawing)
{
    auto first = MaterialList(4);
    Grid grid(4 * kCell, first);
    ColorBrowserMatrix& m = *grid.matrix;
    m.setIsModified(true);
    // Setting the list already in place changes nothing: the modified mark stays and the cells are
    // not due for rebuilding.
    m.setColorList(first);
    EXPECT_TRUE(m.isModified());
    EXPECT_FALSE(m.needToCreateCells());
    auto second = MaterialList(6);
    m.setColorList(second);
    EXPECT_FALSE(m.isModified());
    EXPECT_TRUE(m.needToCreateCells());
    // The old four cells remain until a drawing pass, so between setColorList and that pass the
    // cells do not yet describe the new list.
    EXPECT_EQ(m.numberOfCells(), 4);
    // Drawing is what rebuilds the cells: six colours in four columns then take two rows.
    const Drawn drawn(m);
    EXPECT_FALSE(m.needToCreateCells());
    EXPECT_EQ(m.numberOfCells(), 6);
    EXPECT_EQ(m.numberOfRows(), 2);
    // Without a list the grid is empty.
    m.setColorList(nullptr);
    // Called directly this time, so the rebuild does not wait for a drawing.
    m.setCellsFromColorList();
    EXPECT_EQ(m.numberOfCells(), 0);
    for (platform::ButtonCell* cell : m.cells())
    {
        EXPECT_EQ(dynamic_cast<ColorCell*>(cell)->color(), nullptr);
        EXPECT_EQ(m.toolTipForCell(cell), nullptr);
    }
}

TEST_F(ColorBrowserMatrixTest, EditsGoThroughTheListAndMarkTheGridModified)
{
    auto list = MaterialList(4);
    Grid grid(4 * kCell, list);
    ColorBrowserMatrix& m = *grid.matrix;
    // A null colour is not inserted and does not mark the grid. The mark is cleared again between
    // the edits below, so that each one has to set it by itself.
    m.insertColor(nullptr, "None", 0);
    EXPECT_FALSE(m.isModified());
    m.insertColor(Plain(1, 0, 0), "Red", 1);
    EXPECT_TRUE(m.isModified());
    EXPECT_EQ(Keys(*list), (std::vector<std::string>{"C0", "Red", "C1", "C2", "C3"}));
    m.setIsModified(false);
    // Renaming or replacing a key that is not listed leaves both the list and the mark alone.
    m.renameColor("Missing", "Other");
    EXPECT_FALSE(m.isModified());
    m.renameColor("Red", "Rouge");
    EXPECT_TRUE(m.isModified());
    m.setIsModified(false);
    m.replaceColorNamed("Missing", Plain(0, 1, 0), "Green");
    EXPECT_FALSE(m.isModified());
    m.replaceColorNamed("C2", Plain(0, 1, 0), "Green");
    EXPECT_TRUE(m.isModified());
    // Renamed and replaced entries keep their places: Rouge stays at index 1 and Green takes the
    // place of C2 at index 3.
    EXPECT_EQ(Keys(*list), (std::vector<std::string>{"C0", "Rouge", "C1", "Green", "C3"}));
    // The very colour listed under the old key may come back under the new one.
    const ColorRef kept = list->colorWithKey("C3");
    m.replaceColorNamed("C3", kept, "Three");
    EXPECT_EQ(list->colorWithKey("Three"), kept);
    m.removeColorNamed("C0");
    EXPECT_EQ(Keys(*list), (std::vector<std::string>{"Rouge", "C1", "Green", "Three"}));
}

TEST_F(ColorBrowserMatrixTest, AColorCellTakesColoursOnly)
{
    const ColorRef red = Plain(1, 0, 0);
    auto cell = ColorCell::colorCellWithColor(red);
    cell->setTag(4);
    cell->setRepresentedObject("Red");
    // A copy must still be a ColorCell and carry the colour, tag and key along, not just what a
    // plain button cell has.
    const auto copy = cell->copy();
    const auto* colorCopy = dynamic_cast<const ColorCell*>(copy.get());
    ASSERT_NE(colorCopy, nullptr);
    EXPECT_EQ(colorCopy->color(), red);
    EXPECT_EQ(colorCopy->tag(), 4);
    EXPECT_EQ(colorCopy->representedObject(), "Red");
    // An object that is not a colour is logged and ignored, so the red set before is still there.
    // A null colour, in contrast, is accepted and clears the cell without a log line.
    cell->setObjectValue(platform::String(u"Red"));
    EXPECT_EQ(cell->objectValue(), red);
    EXPECT_EQ(log, std::vector<std::string>{"setObjectValue sent to ColorCell with wrong type: String\n"});
    cell->setObjectValue(ColorRef());
    EXPECT_EQ(cell->color(), nullptr);
    EXPECT_EQ(ColorCell::colorCell()->color(), nullptr);
}

TEST_F(ColorBrowserMatrixTest, OtherCellsGiveWayToColourCells)
{
    ColorBrowserMatrix matrix({0, 0, 64, 64});
    EXPECT_NE(dynamic_cast<ColorCell*>(matrix.prototype()), nullptr);
    matrix.renewRows(1, 2);
    // Puts a plain button cell in the second place; filling from the list has to exchange it for a
    // ColorCell, since a plain one cannot hold a colour.
    matrix.putCell(std::make_unique<platform::ButtonCell>(), 0, 1);
    matrix.setColorList(MaterialList(2));
    matrix.setCellsFromColorList();
    for (platform::ButtonCell* cell : matrix.cells())
        EXPECT_NE(dynamic_cast<ColorCell*>(cell), nullptr);
    EXPECT_EQ(matrix.numberOfCells(), 2);
}

// A list that claims every numbered key of its name.
class FullList : public ColorList
{
public:
    FullList() : ColorList("Full") {}
    std::vector<std::string> allKeys() override
    {
        std::vector<std::string> keys = {"Full", "Brick"};
        // With 1 to 99999 all claimed, the search for a free number has to run to its end. Names
        // other than Full remain open from 1.
        for (int i = 1; i <= 99999; ++i)
            keys.push_back("Full-" + std::to_string(i));
        return keys;
    }
};

TEST_F(ColorBrowserMatrixTest, UniqueKeysNumberTheNameOrTheList)
{
    auto list = std::make_shared<TestList>("Colors");
    for (const char* key : {"Brick2", "Brick-1", "*4", "*1", "Colors-1"})
        list->setColor(Plain(1, 0, 0), key);
    struct Case
    {
        std::optional<std::string> name;
        std::string key;
    };
    // Brick2 goes to Brick-2 because Brick-1 is listed, while Brick itself is free and stays as it
    // is. For *4 the numbers start again at 1, which is taken, so *2 is next. Without a name the
    // list's own is used, and Colors-1 being taken gives Colors-2.
    const Case cases[] = {
        {"Stone", "Stone"},         {"Brick2", "Brick-2"},
        {"Brick", "Brick"},         {"*4", "*2"}, // automatic names number on without a dash
        {std::nullopt, "Colors-2"}, {std::string(), "Colors-2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UniqueColorKey(*list, c.name), c.key) << c.name.value_or("(none)");
    EXPECT_TRUE(log.empty());
    FullList full;
    // When no number is free the last one tried is returned although it is listed, and the log
    // line is the sign of it. Callers cannot take the result as unique in that case.
    EXPECT_EQ(UniqueColorKey(full, std::nullopt), "Full-99999");
    EXPECT_EQ(log, std::vector<std::string>{"Could not find unique color name\n"});
    // The same list still yields a free key for another name, as only Brick itself is taken there.
    EXPECT_EQ(UniqueColorKey(full, std::string("Brick")), "Brick-1");
}

} // namespace
