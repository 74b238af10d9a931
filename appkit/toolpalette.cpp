#include "appkit/toolpalette.h"

#include <cairo.h>

#include <cmath>

#include "appkit/imagecategory.h"
#include "appkit/inspector.h"
#include "appkit/screencategory.h"
#include "platform/cursor.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "platform/screen.h"

namespace appkit
{

using platform::Rect;
using platform::Size;

namespace
{

constexpr double kTurnDistance = 30.0;
constexpr double kSideClearance = 90.0;

double cellSide(int controlSize)
{
    return controlSize == 0 ? 32.0 : 24.0;
}

double miniTitleHeight()
{
    return RKWindowTitleView::heightForControlSize(kMiniControlSize);
}

void logBadIndex(int index, int count)
{
    platform::logLine("bad button index " + std::to_string(index) + " (" + std::to_string(count) +
                      " buttons)");
}

} // namespace

std::shared_ptr<platform::Image> ImageWithAdjustedSize(std::shared_ptr<platform::Image> image,
                                                       int controlSize)
{
    if (!image)
        return nullptr;
    const double target = controlSize == 0 ? 24.0 : 16.0;
    const Size size = image->size();
    if (std::fabs(size.width - target) <= 2.0 && std::fabs(size.height - target) <= 2.0)
        return image;
    std::shared_ptr<platform::Image> adjusted = platform::Image::withSize({target, target});
    adjusted->addRepresentation(renderImage(*image, int(target), int(target)));
    return adjusted;
}

// ---- the matrix

RKButtonCell* RKButtonMatrix::cellAtRowColumn(int row, int column)
{
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return nullptr;
    return &m_cells[size_t(row * m_columns + column)];
}

void RKButtonMatrix::addRow()
{
    m_cells.resize(m_cells.size() + size_t(m_columns));
    ++m_rows;
}

void RKButtonMatrix::addColumn()
{
    std::vector<RKButtonCell> cells(size_t(m_rows * (m_columns + 1)));
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            cells[size_t(r * (m_columns + 1) + c)] = m_cells[size_t(r * m_columns + c)];
    m_cells = std::move(cells);
    ++m_columns;
}

void RKButtonMatrix::renewRows(int rows, int columns, std::vector<RKButtonCell> cells)
{
    m_rows = rows;
    m_columns = columns;
    cells.resize(size_t(rows * columns));
    m_cells = std::move(cells);
}

void RKButtonMatrix::sizeToCells()
{
    setFrameSize({m_cellSize.width * m_columns, m_cellSize.height * m_rows});
}

int RKButtonMatrix::indexAt(platform::Point point) const
{
    if (point.x < 0 || point.y < 0 || m_cellSize.width <= 0 || m_cellSize.height <= 0)
        return -1;
    const int column = int(point.x / m_cellSize.width);
    // Rows count from the top.
    const int row = int((frame().height - point.y) / m_cellSize.height);
    if (column >= m_columns || row < 0 || row >= m_rows)
        return -1;
    return row * m_columns + column;
}

void RKButtonMatrix::mouseDown(const platform::Event& event)
{
    m_pressed = indexAt(convertPointFromView(event.locationInWindow(), nullptr));
}

void RKButtonMatrix::mouseUp(const platform::Event& event)
{
    const int index = indexAt(convertPointFromView(event.locationInWindow(), nullptr));
    const int pressed = m_pressed;
    m_pressed = -1;
    if (index < 0 || index != pressed)
        return;
    RKButtonCell& cell = m_cells[size_t(index)];
    cell.state = cell.state == 0 ? 1 : 0;
    setNeedsDisplay(true);
    if (cell.target != nullptr && !cell.action.empty())
        cell.target->performSelector(cell.action, &cell, &event);
}

void RKButtonMatrix::drawRect(Rect)
{
    cairo_t* cr = drawingContext();
    if (cr == nullptr)
        return;
    for (int r = 0; r < m_rows; ++r)
    {
        for (int c = 0; c < m_columns; ++c)
        {
            const RKButtonCell& cell = m_cells[size_t(r * m_columns + c)];
            const Rect box{c * m_cellSize.width, frame().height - (r + 1) * m_cellSize.height,
                           m_cellSize.width, m_cellSize.height};
            if (cell.state != 0)
            {
                cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
                cairo_rectangle(cr, box.x, box.y, box.width, box.height);
                cairo_fill(cr);
            }
            if (cell.image)
            {
                const Size s = cell.image->size();
                cell.image->drawInRect(cr,
                                       {box.x + std::floor((box.width - s.width) / 2),
                                        box.y + std::floor((box.height - s.height) / 2), s.width, s.height});
            }
        }
    }
}

// ---- the palette

RKToolPalette::RKToolPalette(int controlSize)
    : Panel({0, 0, 1, 1}, platform::kBorderlessWindowMask), m_controlSize(controlSize)
{
    const double c = cellSide(controlSize);
    const double t = miniTitleHeight();
    const platform::Screen* main = platform::Screen::mainScreen();
    const Rect v = main != nullptr ? main->visibleFrame() : Rect{};
    setFrame({v.x, v.maxY() - (c + 4 + t), c + 4, c + 4 + t}, false);
    setFloatingPanel(true);
    setContentView(std::make_unique<platform::View>(Rect{0, 0, c + 4, c + 4 + t}));
    std::unique_ptr<RKWindowTitleView> title = RKWindowTitleView::withControlSize(kMiniControlSize);
    title->setShouldDrawTitle(false);
    m_pTitleView = title.get();
    contentView()->addSubview(std::move(title));
    auto matrix = std::make_unique<RKButtonMatrix>(Rect{2, 2, c, c});
    matrix->setCellSize({c, c});
    m_pMatrix = matrix.get();
    contentView()->addSubview(std::move(matrix));
}

RKButtonCell* RKToolPalette::buttonAtIndex(int index)
{
    if (index < 0 || index >= m_numberOfButtons)
    {
        logBadIndex(index, m_numberOfButtons);
        return nullptr;
    }
    return m_orientation == 0 ? m_pMatrix->cellAtRowColumn(index, 0) : m_pMatrix->cellAtRowColumn(0, index);
}

void RKToolPalette::growBy(Size oldMatrixSize)
{
    const double dw = m_pMatrix->frame().width - oldMatrixSize.width;
    const double dh = m_pMatrix->frame().height - oldMatrixSize.height;
    const Rect f = frame();
    // The matrix keeps its place at the bottom left; the title bar keeps to its edge.
    const Rect matrixFrame = m_pMatrix->frame();
    setFrame({f.x, f.y - dh, f.width + dw, f.height + dh}, true);
    m_pMatrix->setFrame(matrixFrame);
    if (isVisible())
        saveDefaultFrame();
}

RKButtonCell* RKToolPalette::addButton(std::shared_ptr<platform::Image> image, platform::Object* target,
                                       std::string action, int tag)
{
    if (m_numberOfButtons >= m_pMatrix->numberOfRows() * m_pMatrix->numberOfColumns())
    {
        const Size old = m_pMatrix->frame().size();
        if (m_orientation == 0)
            m_pMatrix->addRow();
        else
            m_pMatrix->addColumn();
        m_pMatrix->sizeToCells();
        growBy(old);
    }
    RKButtonCell* cell = m_orientation == 0 ? m_pMatrix->cellAtRowColumn(m_numberOfButtons, 0)
                                            : m_pMatrix->cellAtRowColumn(0, m_numberOfButtons);
    if (cell == nullptr)
        return nullptr;
    cell->image = ImageWithAdjustedSize(std::move(image), m_controlSize);
    cell->target = target;
    cell->action = std::move(action);
    cell->tag = tag >= 0 ? tag : m_numberOfButtons;
    ++m_numberOfButtons;
    return cell;
}

void RKToolPalette::setImageForButtonAtIndex(std::shared_ptr<platform::Image> image, int index)
{
    if (index < 0 || index >= m_numberOfButtons)
    {
        logBadIndex(index, m_numberOfButtons);
        return;
    }
    buttonAtIndex(index)->image = ImageWithAdjustedSize(std::move(image), m_controlSize);
    m_pMatrix->setNeedsDisplay(true);
}

void RKToolPalette::setOrientation(int orientation)
{
    if (orientation == m_orientation)
        return;
    const int along = m_orientation == 0 ? m_pMatrix->numberOfRows() : m_pMatrix->numberOfColumns();
    std::vector<RKButtonCell> cells = m_pMatrix->cells();
    cells.resize(size_t(along));
    m_numberOfButtons = along;
    m_orientation = orientation;
    if (orientation == 1)
        m_pMatrix->renewRows(1, along, std::move(cells));
    else
        m_pMatrix->renewRows(along, 1, std::move(cells));
    m_pMatrix->sizeToCells();
    const Size m = m_pMatrix->frame().size();
    const double t = miniTitleHeight();
    const Rect f = frame();
    const double top = f.maxY();
    // The bar is placed by hand here: its own following of the window's size is off meanwhile.
    m_pTitleView->setAutoresizingMask(platform::kViewNotSizable);
    Rect frameNew;
    if (orientation == 0)
    {
        frameNew = {f.x, top - (m.height + 4 + t), m.width + 4, m.height + 4 + t};
        setFrame(frameNew, true);
        m_pTitleView->setFrame({0, m.height + 4, m.width + 4, t});
        m_pTitleView->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewMinYMargin);
        m_pMatrix->setFrameOrigin({2, 2});
    }
    else
    {
        frameNew = {f.x, top - (m.height + 4), m.width + 4 + t, m.height + 4};
        setFrame(frameNew, true);
        m_pTitleView->setFrame({0, 0, t, m.height + 4});
        m_pTitleView->setAutoresizingMask(platform::kViewHeightSizable | platform::kViewMaxXMargin);
        m_pMatrix->setFrameOrigin({t + 2, 2});
    }
    m_pMatrix->setFrame({m_pMatrix->frame().x, m_pMatrix->frame().y, m.width, m.height});
}

void RKToolPalette::setControlSize(int controlSize)
{
    if (controlSize == m_controlSize)
        return;
    m_controlSize = controlSize;
    const double c = cellSide(controlSize);
    const Size old = m_pMatrix->frame().size();
    m_pMatrix->setCellSize({c, c});
    m_pMatrix->sizeToCells();
    growBy(old);
}

bool RKToolPalette::setFrameFromDefault()
{
    const std::optional<std::string> text = platform::UserDefaults::standard().stringForKey(frameKey());
    if (!text || text->size() < 2)
        return false;
    const std::optional<Rect> r = rectFromSavedFrame(*text);
    if (!r)
        return false;
    if (m_orientation == 0 && r->width > r->height)
        setOrientation(1);
    else if (m_orientation == 1 && r->height > r->width)
        setOrientation(0);
    setFrameOrigin({r->x, r->maxY() - frame().height});
    constrainToScreen();
    return true;
}

void RKToolPalette::saveDefaultFrame()
{
    platform::UserDefaults::standard().setString(frameKey(), stringWithSavedFrame().utf8());
}

bool RKToolPalette::constrainToScreen()
{
    const platform::Screen* screen = screenForPoint(frame().origin());
    if (screen == nullptr)
        return false;
    const Rect v = screen->visibleFrame();
    Rect f = frame();
    const Rect old = f;
    if (f.maxX() > v.maxX())
        f.x -= f.maxX() - v.maxX();
    if (f.y < v.y)
        f.y = v.y;
    if (f.x < v.x)
        f.x = v.x;
    if (f.maxY() > v.maxY())
        f.y -= f.maxY() - v.maxY();
    if (f == old)
        return false;
    setFrameOrigin(f.origin());
    return true;
}

Rect RKToolPalette::snapFrame(Rect proposed)
{
    const platform::Screen* screen = screenForPoint(proposed.origin());
    if (screen != nullptr)
    {
        const Rect v = screen->visibleFrame();
        bool turned = false;
        if (m_orientation == 0 && std::fabs(proposed.maxY() - v.maxY()) < kTurnDistance &&
            proposed.x - v.x > kSideClearance && v.maxX() - proposed.maxX() > kSideClearance)
        {
            setOrientation(1);
            turned = true;
        }
        // Near the left side by its left edge, near the right side by its right edge.
        else if (m_orientation == 1 &&
                 (std::fabs(proposed.x - v.x) < kTurnDistance ||
                  std::fabs(proposed.maxX() - v.maxX()) < kTurnDistance) &&
                 v.maxY() - proposed.maxY() > kSideClearance)
        {
            setOrientation(0);
            turned = true;
        }
        if (turned)
            proposed = frame();
    }
    return RKWindowTitleView::snapToScreen(proposed);
}

} // namespace appkit
