/*
 * A floating palette whose buttons form a strip one cell wide, either upright or lying flat. The
 * matrix holds the buttons; when its size changes, the window's frame is changed to match, with
 * the top left corner kept in place. Code that resizes the matrix therefore notes its old size
 * first and adjusts the window afterwards. The frame is saved in the user defaults, and its shape
 * tells the orientation when it is read back. Dragging near a screen edge may turn the strip
 * before the frame is snapped.
 */
#include "appkit/toolpalette.h"

#include <cmath>

#include "appkit/imagecategory.h"
#include "appkit/inspector.h"
#include "appkit/screencategory.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/images/image.h"
#include "platform/views/matrix.h"
#include "platform/views/screen.h"

namespace appkit
{

using platform::Rect;
using platform::Size;

namespace
{

// The palette turns when an edge is less than this far from the screen edge, and only with more
// than the clearance below to the neighbouring edges, so that one place in a corner does not call
// for both orientations.
constexpr double kTurnDistance = 30.0;
constexpr double kSideClearance = 90.0;

// Goes with the image sizes in ImageWithAdjustedSize: 32 for 24 and 24 for 16, which leaves 8 over
// in each direction.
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
    // Up to 2 off in each direction is close enough to keep the caller's image unscaled: for a
    // target of 24, 26 by 22 is kept, while 27 by 24 is drawn anew. The new drawing goes into a
    // separate image, so the caller's own is not changed.
    if (std::fabs(size.width - target) <= 2.0 && std::fabs(size.height - target) <= 2.0)
        return image;
    std::shared_ptr<platform::Image> adjusted = platform::Image::withSize({target, target});
    adjusted->addRepresentation(renderImage(*image, int(target), int(target)));
    return adjusted;
}

// ---- the palette

RKToolPalette::RKToolPalette(int controlSize)
    : Panel({0, 0, 1, 1}, platform::kBorderlessWindowMask), m_controlSize(controlSize)
{
    // Close with the panel in front is the document's, as Save and Print are.
    setHandsCloseToMainWindow(true);
    const double c = cellSide(controlSize);
    const double t = miniTitleHeight();
    const platform::Screen* main = platform::Screen::mainScreen();
    const Rect v = main != nullptr ? main->visibleFrame() : Rect{};
    // Starts at the top left of the visible area. The window is the matrix plus a margin of 2 on
    // each side, with the title bar above: for a 32 cell, 36 wide and 36 plus the bar high. The
    // bar is mini for every control size.
    setFrame({v.x, v.maxY() - (c + 4 + t), c + 4, c + 4 + t}, false);
    setFloatingPanel(true);
    setContentView(std::make_unique<platform::View>(Rect{0, 0, c + 4, c + 4 + t}));
    std::unique_ptr<RKWindowTitleView> title = RKWindowTitleView::withControlSize(kMiniControlSize);
    title->setShouldDrawTitle(false);
    m_pTitleView = title.get();
    contentView()->addSubview(std::move(title));
    auto prototype = std::make_unique<platform::ButtonCell>();
    prototype->setBezelStyle(platform::kShadowlessSquareBezelStyle);
    prototype->setButtonType(platform::kPushOnPushOffButton);
    prototype->setImagePosition(platform::kImageOnly);
    // The matrix starts with one cell while the button count is 0, so the first addButton fills
    // that cell and the window need not grow.
    auto matrix = std::make_unique<platform::Matrix>(Rect{2, 2, c, c}, std::move(prototype), 1, 1);
    matrix->setCellSize({c, c});
    matrix->setIntercellSpacing({0, 0});
    m_pMatrix = matrix.get();
    contentView()->addSubview(std::move(matrix));
}

platform::ButtonCell* RKToolPalette::buttonAtIndex(int index)
{
    // The limit is the number of buttons, not of cells, so the starting cell is out of range until
    // a button has been put in it.
    if (index < 0 || index >= m_numberOfButtons)
    {
        logBadIndex(index, m_numberOfButtons);
        return nullptr;
    }
    return m_orientation == 0 ? m_pMatrix->cellAtRow(index, 0) : m_pMatrix->cellAtRow(0, index);
}

// Called after the matrix has its new size, with the size it had before. Lowering y by the added
// height keeps the top edge still: a 32 high button added to an upright strip moves y down 32 and
// makes the window 32 taller. A shrinking matrix gives negative differences and works the same
// way.
void RKToolPalette::growBy(Size oldMatrixSize)
{
    const double dw = m_pMatrix->frame().width - oldMatrixSize.width;
    const double dh = m_pMatrix->frame().height - oldMatrixSize.height;
    const Rect f = frame();
    // The matrix keeps its place at the bottom left; the title bar keeps to its edge.
    const Rect matrixFrame = m_pMatrix->frame();
    setFrame({f.x, f.y - dh, f.width + dw, f.height + dh}, true);
    m_pMatrix->setFrame(matrixFrame);
    // Nothing is saved while the palette is hidden, so buttons added before it is shown do not
    // overwrite the frame saved earlier.
    if (isVisible())
        saveDefaultFrame();
}

platform::ButtonCell* RKToolPalette::addButton(std::shared_ptr<platform::Image> image,
                                               platform::Responder* target, std::string action, int tag)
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
    platform::ButtonCell* cell = m_orientation == 0 ? m_pMatrix->cellAtRow(m_numberOfButtons, 0)
                                                    : m_pMatrix->cellAtRow(0, m_numberOfButtons);
    if (cell == nullptr)
        return nullptr;
    cell->setImage(ImageWithAdjustedSize(std::move(image), m_controlSize));
    cell->setTarget(target);
    cell->setAction(action);
    // A negative tag asks for the button's own index; the count goes up only afterwards, so the
    // first button gets 0.
    cell->setTag(tag >= 0 ? tag : m_numberOfButtons);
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
    buttonAtIndex(index)->setImage(ImageWithAdjustedSize(std::move(image), m_controlSize));
    m_pMatrix->setNeedsDisplay(true);
}

void RKToolPalette::setOrientation(int orientation)
{
    if (orientation == m_orientation)
        return;
    const int along = m_orientation == 0 ? m_pMatrix->numberOfRows() : m_pMatrix->numberOfColumns();
    // The cells are taken out before the matrix is laid out anew and then put back in order, so
    // the buttons keep their images, targets, actions and tags.
    std::vector<std::unique_ptr<platform::ButtonCell>> cells = m_pMatrix->takeCells();
    cells.resize(size_t(along));
    m_numberOfButtons = along;
    m_orientation = orientation;
    if (orientation == 1)
        m_pMatrix->renewRows(1, along);
    else
        m_pMatrix->renewRows(along, 1);
    for (int i = 0; i < along; ++i)
    {
        if (cells[size_t(i)])
            m_pMatrix->putCell(std::move(cells[size_t(i)]), orientation == 1 ? 0 : i,
                               orientation == 1 ? i : 0);
    }
    m_pMatrix->sizeToCells();
    const Size m = m_pMatrix->frame().size();
    const double t = miniTitleHeight();
    const Rect f = frame();
    // The top left corner stays put through the turn. Four buttons of 32 make a matrix of 32 by
    // 128 and an upright window of 36 by 132 plus the bar; lying flat, it is 132 plus the bar wide
    // and 36 high.
    const double top = f.maxY();
    // The bar is placed by hand here: its own following of the window's size is off meanwhile.
    m_pTitleView->setAutoresizingMask(platform::kViewNotSizable);
    Rect frameNew;
    if (orientation == 0)
    {
        frameNew = {f.x, top - (m.height + 4 + t), m.width + 4, m.height + 4 + t};
        setFrame(frameNew, true);
        m_pTitleView->setFrame({0, m.height + 4, m.width + 4, t});
        // With a flexible margin below, the bar keeps to the top edge and follows the width; the
        // flat form uses a flexible right margin to keep it at the left.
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
    // Resizing the window may have resized the matrix as its subview, so the size measured before
    // is set again at the new origin.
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
    // For five upright buttons going from 32 to 24, the matrix loses 40 in height and 8 in width,
    // and the window shrinks by as much under a fixed top edge.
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
    // A saved frame wider than tall means a flat strip, and a taller one an upright strip; a
    // square one leaves the orientation alone. The turn must come before the origin is set, as it
    // changes the height used there.
    if (m_orientation == 0 && r->width > r->height)
        setOrientation(1);
    else if (m_orientation == 1 && r->height > r->width)
        setOrientation(0);
    // Only the top left corner of the saved frame is used, since the number of buttons may differ
    // now. Saved at y 500 with height 200, a palette now 136 high goes to y 564, with its top
    // still at 700.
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
    // The later corrections win when the palette does not fit: the left edge over the right, and
    // the top over the bottom. On a visible area 1000 wide from 0, a palette 36 wide at x 980
    // moves to 964.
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
        // On a visible area of 1000 by 800, an upright palette 36 wide at x 300 with its top at
        // 780 turns flat: it is 20 from the top and well clear of both sides. At x 50 it stays
        // upright, as the left side is too near.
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
        // The turn has changed the window's own size, so the proposed frame no longer fits and the
        // actual one is snapped instead.
        if (turned)
            proposed = frame();
    }
    return RKWindowTitleView::snapToScreen(proposed);
}

} // namespace appkit
