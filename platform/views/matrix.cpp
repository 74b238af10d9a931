/*
 * Draws plain cells and button cells with cairo, and keeps a grid of button cells that the mouse
 * selects and that send actions. The matrix owns its cells in one vector, row by row, whose length
 * is rows times columns, and points into it with two raw pointers, for the selected and the
 * pressed cell. Code that destroys cells or hands them out has to clear these pointers too, or
 * they dangle. A press lights the cell under it; a release over the same cell selects it and then
 * sends the action. For drawing, the matrix gives a cell its frame, and the cell draws its bezel
 * and then its interior.
 */
#include "platform/views/matrix.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/images/image.h"
#include "platform/menus/menu.h"
#include "platform/text/fonts.h"

namespace platform
{

namespace
{

constexpr double kCellFontSize = 12.0;
constexpr double kTextInset = 2.0;
// The selection's colour, as tables and browsers fill a chosen row.
constexpr double kSelectionColour[3] = {0.22, 0.46, 0.84};

// A square path inside the frame, or one with rounded corners for the rounded bezels.
void BezelPath(cairo_t* cr, Rect f, bool square)
{
    // A one-point line is centred on its path, so the half point puts it on whole points inside
    // the frame: for x 10 and width 20 the path runs from 10.5 to 29.5, and the line covers 10 to
    // 11 and 29 to 30.
    const double x0 = f.x + 0.5, y0 = f.y + 0.5, x1 = f.maxX() - 0.5, y1 = f.maxY() - 0.5;
    // A frame under 8 points has a path under 7, where two corners of radius 3 would leave less
    // than a point of straight edge, so it gets square corners too.
    if (square || f.width < 8.0 || f.height < 8.0)
    {
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        return;
    }
    const double r = 3.0;
    // The new sub path keeps the first arc from being joined to an earlier current point. Between
    // the arcs cairo adds the straight edges itself, and closing the path adds the last one.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2.0, 0.0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0.0, M_PI / 2.0);
    cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2.0, M_PI);
    cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// The image within the box, shrunk (never enlarged) to fit, centred; whole points so that an
// image of its own size is not blurred by half a pixel.
Rect FittedImageRect(const Image& image, Rect box)
{
    Size size = image.size();
    // An image without area would make the scale below divide by zero.
    if (size.width <= 0.0 || size.height <= 0.0)
        return {};
    // A 64 by 32 image in a 32 by 32 box gets min(1, 0.5, 1) = 0.5: it becomes 32 by 16 and lies 8
    // points in from the box's lower y.
    const double scale = std::min({1.0, box.width / size.width, box.height / size.height});
    size = {size.width * scale, size.height * scale};
    return {std::floor(box.x + (box.width - size.width) / 2.0),
            std::floor(box.y + (box.height - size.height) / 2.0), size.width, size.height};
}

} // namespace

void Cell::drawInteriorWithFrame(Rect frame, View&)
{
    cairo_t* cr = View::drawingContext();
    const std::shared_ptr<const Font> font = systemFont(kCellFontSize);
    if (cr == nullptr || font == nullptr || m_value.empty())
        return;
    // Clip and colour are this cell's alone; the restore gives the context back as it came, for
    // whatever draws next.
    cairo_save(cr);
    cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
    cairo_clip(cr);
    const double grey = m_bHighlighted ? 1.0 : 0.0;
    cairo_set_source_rgb(cr, grey, grey, grey);
    drawStringInBox(cr, m_value.utf8(), *font, frame.x + kTextInset, frame.y, frame.width - 2.0 * kTextInset,
                    frame.height, false);
    cairo_restore(cr);
}

void ButtonCell::drawWithFrame(Rect frame, View& view)
{
    cairo_t* cr = View::drawingContext();
    // The state makes only a push-on push-off button look chosen. The other types go by the
    // highlight, whatever their state.
    const bool chosen = isHighlighted() || (m_state != 0 && m_buttonType == kPushOnPushOffButton);
    // A cell that shows neither image nor title (a swatch drawn by a subclass, a grid's spare place)
    // has no bezel of its own.
    const bool shows = m_image != nullptr || !m_title.empty();
    // Switch and radio buttons draw a box or circle of their own in the interior, so they get no
    // bezel. A cell with m_bBorderWhileInside gets one only when chosen.
    const bool bezel = shows && m_bBordered && m_buttonType != kSwitchButton &&
                       m_buttonType != kRadioButton && (!m_bBorderWhileInside || chosen);
    if (cr != nullptr && bezel && !frame.isEmpty())
    {
        cairo_save(cr);
        const bool square =
            m_bezelStyle == kShadowlessSquareBezelStyle || m_bezelStyle == kRegularSquareBezelStyle;
        BezelPath(cr, frame, square);
        const double shade = chosen ? 0.72 : 0.93;
        cairo_set_source_rgb(cr, shade, shade, shade);
        // The fill keeps the path, so the stroke below follows the same outline.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        if (chosen)
        {
            // The chosen one framed twice as thick in the selection's colour, inside its edge.
            cairo_rectangle(cr, frame.x + 1.0, frame.y + 1.0, frame.width - 2.0, frame.height - 2.0);
            // The line is 2 points wide on a path 1 point inside the frame, so it covers the
            // frame's outer 2 points, and the grey line with them.
            cairo_set_source_rgb(cr, kSelectionColour[0], kSelectionColour[1], kSelectionColour[2]);
            cairo_set_line_width(cr, 2.0);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
    // Comes last, to lie over the bezel's fill, and runs with or without a bezel. The call is
    // virtual: a subclass can replace the interior and keep the bezel.
    drawInteriorWithFrame(frame, view);
}

void ButtonCell::drawInteriorWithFrame(Rect frame, View& view)
{
    cairo_t* cr = View::drawingContext();
    if (cr == nullptr || frame.isEmpty())
        return;
    const std::shared_ptr<const Font> font = systemFont(kCellFontSize);
    const std::string title = m_title.utf8();
    const double ink = m_bEnabled ? 0.1 : 0.6;
    cairo_save(cr);
    cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
    cairo_clip(cr);
    if (m_buttonType == kRadioButton)
    {
        // The circle at the left, a dot in it when on; the title beside it.
        const double side = std::min(frame.height, 14.0);
        // In a row 17 high the side is 14: the centre is 8 from the frame's left and the radius
        // 6.5, so with its line the circle spans 1 to 15, and the title starts at 19.
        const double cx = frame.x + 1.0 + side / 2.0;
        const double cy = frame.y + frame.height / 2.0;
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, side / 2.0 - 0.5, 0.0, 2.0 * M_PI);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, ink, ink, ink);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        // Any state but 0 puts the dot in, a negative one too; only the switch button draws a
        // mixed state apart.
        if (m_state != 0)
        {
            // The stroke has used up the circle's path, so this arc starts a new one. It is filled
            // with the ink still set.
            cairo_arc(cr, cx, cy, side / 4.0, 0.0, 2.0 * M_PI);
            cairo_fill(cr);
        }
        if (font && !title.empty())
            drawStringInBox(cr, title, *font, frame.x + side + 5.0, frame.y, frame.width - side - 5.0,
                            frame.height, false);
        cairo_restore(cr);
        return;
    }
    if (m_buttonType == kSwitchButton)
    {
        // The box at the left, ticked when on, a bar when mixed; the title beside it.
        const double side = std::min(frame.height, 14.0);
        const double y = frame.y + (frame.height - side) / 2.0;
        // With a side of 14 the box and its line span 1 to 15 from the frame's left, as the radio
        // button's circle does, so the titles of both kinds line up.
        cairo_rectangle(cr, frame.x + 1.5, y + 0.5, side - 1.0, side - 1.0);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, ink, ink, ink);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 2.0);
        // Tested before the on state, because a negative state is not 0 either.
        if (m_state < 0)
        {
            cairo_move_to(cr, frame.x + 4.0, y + side / 2.0);
            cairo_line_to(cr, frame.x + side - 2.0, y + side / 2.0);
            cairo_stroke(cr);
        }
        else if (m_state != 0)
        {
            // The tick's point is at the box's bottom, whichever way the view's y runs.
            const double bottom = view.isFlipped() ? y + side - 3.0 : y + 3.0;
            const double middle = y + side / 2.0;
            // With a side of 14 in a flipped view the tick goes from (4, 7) to (6.3, 11) to (12,
            // 3), counted from the frame's left and the box's y. In a y-up view the 11 and the 3
            // change places.
            cairo_move_to(cr, frame.x + 4.0, middle);
            cairo_line_to(cr, frame.x + side * 0.45, bottom);
            cairo_line_to(cr, frame.x + side - 2.0, view.isFlipped() ? y + 3.0 : y + side - 3.0);
            cairo_stroke(cr);
        }
        if (font && !title.empty())
            drawStringInBox(cr, title, *font, frame.x + side + 5.0, frame.y, frame.width - side - 5.0,
                            frame.height, false);
        cairo_restore(cr);
        return;
    }
    // An image-only cell that has no image falls back to its title, so it is not left blank.
    const bool showsTitle = !title.empty() && font && (m_imagePosition != kImageOnly || !m_image);
    // A new cell's position is 0, which is kNoImage, so its image is drawn only after another
    // position is set.
    const bool showsImage = m_image && m_imagePosition != kNoImage;
    Rect imageBox = frame;
    Rect titleBox = frame;
    if (showsImage && showsTitle)
    {
        const TextExtent text = measureText(title, *font);
        if (m_imagePosition == kImageLeft)
        {
            // The image takes its width and 4 points more, and the title the rest: a 16-point
            // image in a cell 100 wide leaves 80. An image wider than the cell leaves the title no
            // width.
            imageBox.width = std::min(frame.width, m_image->size().width + 4.0);
            titleBox = {imageBox.maxX(), frame.y, frame.width - imageBox.width, frame.height};
        }
        else
        {
            // The title below the image: at the bottom edge, whichever way the view's y runs.
            const double band = std::min(frame.height, std::ceil(text.height) + 2.0);
            // For text 14.2 high the band is 15 + 2 = 17, and a frame 60 high leaves the image 43.
            // A frame no higher than the band leaves it nothing, and the image shrinks to no size.
            imageBox.height = frame.height - band;
            titleBox.height = band;
            if (view.isFlipped())
                titleBox.y = frame.maxY() - band;
            else
                imageBox.y = frame.y + band;
        }
    }
    if (showsImage)
        m_image->drawInRect(cr, FittedImageRect(*m_image, imageBox), m_bEnabled ? 1.0 : 0.35);
    if (showsTitle)
    {
        cairo_set_source_rgb(cr, ink, ink, ink);
        drawCenteredString(cr, title, *font, titleBox.x, titleBox.y, titleBox.width, titleBox.height);
    }
    cairo_restore(cr);
}

// The prototype has to be in place before renewRows, which copies it to fill the grid. Here and in
// setPrototype a null one becomes a plain button cell, so m_prototype is never null and is copied
// without a test.
Matrix::Matrix(Rect frame, std::unique_ptr<ButtonCell> prototype, int rows, int columns)
    : View(frame), m_prototype(prototype ? std::move(prototype) : std::make_unique<ButtonCell>())
{
    renewRows(rows, columns);
}

// Cells keep their index in the vector, not their place. When a grid of 2 rows goes from 2 columns
// to 3, cell 2 moves from row 1, column 0 to row 0, column 2. Use addColumn to keep the rows
// together; a change of rows alone moves no cell.
void Matrix::renewRows(int rows, int columns)
{
    rows = std::max(0, rows);
    columns = std::max(0, columns);
    // Each factor is widened before the product, so it is not worked out in int.
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    // Cells past the new count go; the selection must not point at them.
    for (size_t i = count; i < m_cells.size(); ++i)
    {
        if (m_cells[i].get() == m_pSelected)
            m_pSelected = nullptr;
        if (m_cells[i].get() == m_pPressed)
            m_pPressed = nullptr;
    }
    // This can only shorten the vector. Growing it by resize would put null cells in, and other
    // methods use the cells without a test, so the new places are filled with copies below.
    m_cells.resize(std::min(m_cells.size(), count));
    while (m_cells.size() < count)
        m_cells.push_back(m_prototype->copy());
    m_rows = rows;
    m_columns = columns;
    setNeedsDisplay(true);
}

void Matrix::addColumn()
{
    // Each row keeps its cells; a new one goes at its end.
    std::vector<std::unique_ptr<ButtonCell>> cells;
    for (int r = 0; r < m_rows; ++r)
    {
        for (int c = 0; c < m_columns; ++c)
            cells.push_back(std::move(m_cells[static_cast<size_t>(r * m_columns + c)]));
        cells.push_back(m_prototype->copy());
    }
    m_cells = std::move(cells);
    // Raised only now, because the indexes above need the old width. The cells moved by pointer,
    // so m_pSelected and m_pPressed still point at the right ones.
    ++m_columns;
    setNeedsDisplay(true);
}

ButtonCell* Matrix::cellAtRow(int row, int column) const
{
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return nullptr;
    return m_cells[static_cast<size_t>(row * m_columns + column)].get();
}

// The pointers are borrowed; they last until the matrix drops the cell, as renewRows and putCell
// may.
std::vector<ButtonCell*> Matrix::cells() const
{
    std::vector<ButtonCell*> all;
    for (const auto& cell : m_cells)
        all.push_back(cell.get());
    return all;
}

// The matrix takes ownership and destroys the cell that stood there. The new cell does not inherit
// the selection. When the place is outside the grid, the cell handed in is destroyed with the
// argument.
void Matrix::putCell(std::unique_ptr<ButtonCell> cell, int row, int column)
{
    if (!cell || cellAtRow(row, column) == nullptr)
        return;
    auto& place = m_cells[static_cast<size_t>(row * m_columns + column)];
    if (place.get() == m_pSelected)
        m_pSelected = nullptr;
    if (place.get() == m_pPressed)
        m_pPressed = nullptr;
    place = std::move(cell);
    setNeedsDisplay(true);
}

// The caller owns the old cells from here on, with their state, highlight and tool tip as they
// were. Each place is refilled at once, so the grid keeps its size and holds no empty pointer.
std::vector<std::unique_ptr<ButtonCell>> Matrix::takeCells()
{
    std::vector<std::unique_ptr<ButtonCell>> taken;
    for (auto& cell : m_cells)
    {
        taken.push_back(std::move(cell));
        cell = m_prototype->copy();
    }
    m_pSelected = nullptr;
    m_pPressed = nullptr;
    return taken;
}

// Searches by address, and writes row and column only when it finds the cell. The division cannot
// be by zero: with no columns there are no cells to loop over.
bool Matrix::getRowColumnOfCell(const ButtonCell* cell, int& row, int& column) const
{
    for (size_t i = 0; cell != nullptr && i < m_cells.size(); ++i)
    {
        if (m_cells[i].get() == cell)
        {
            row = static_cast<int>(i) / m_columns;
            column = static_cast<int>(i) % m_columns;
            return true;
        }
    }
    return false;
}

bool Matrix::getRowColumnForPoint(Point point, int& row, int& column) const
{
    // Each place runs from its cell's start to the next one's, so overlapping cells (a negative
    // spacing) leave no point to two of them.
    const double stepX = m_cellSize.width + m_spacing.width;
    const double stepY = m_cellSize.height + m_spacing.height;
    // Written as a negated comparison, the test refuses a step that is not a number as well as one
    // of zero or less, before the divisions.
    if (!(stepX > 0.0) || !(stepY > 0.0) || point.x < 0.0 || point.y < 0.0)
        return false;
    const double c = std::floor(point.x / stepX);
    const double r = std::floor(point.y / stepY);
    // Compared as doubles before the casts, so a point far outside cannot overflow an int.
    if (c >= m_columns || r >= m_rows)
        return false;
    // With cells 100 wide and a spacing of 1 the step is 101: x 205 falls 3 points into column 2,
    // while x 100 leaves a rest of 100 in column 0, which is the gap and belongs to no cell.
    if (point.x - c * stepX >= m_cellSize.width || point.y - r * stepY >= m_cellSize.height)
        return false;
    row = static_cast<int>(r);
    column = static_cast<int>(c);
    return true;
}

// The place is not checked against the grid; one outside gets the frame it would have there.
Rect Matrix::cellFrameAtRow(int row, int column) const
{
    return {column * (m_cellSize.width + m_spacing.width), row * (m_cellSize.height + m_spacing.height),
            m_cellSize.width, m_cellSize.height};
}

void Matrix::sizeToCells()
{
    // There is one gap fewer than cells: 3 columns of 100 with a spacing of 1 make 302. Zero
    // columns are taken apart, since the formula would give minus one spacing.
    const double width =
        m_columns > 0 ? m_columns * m_cellSize.width + (m_columns - 1) * m_spacing.width : 0.0;
    const double height = m_rows > 0 ? m_rows * m_cellSize.height + (m_rows - 1) * m_spacing.height : 0.0;
    setFrameSize({width, height});
}

// Goes by the highlight alone, so a cell lit by highlightCell or by a press still held counts too,
// though selectedCell may be another.
std::vector<ButtonCell*> Matrix::selectedCells() const
{
    std::vector<ButtonCell*> selected;
    for (const auto& cell : m_cells)
        if (cell->isHighlighted())
            selected.push_back(cell.get());
    return selected;
}

// The search turns null, or a cell of another matrix, into a call that does nothing.
void Matrix::selectCell(ButtonCell* cell)
{
    int row = 0, column = 0;
    if (getRowColumnOfCell(cell, row, column))
        selectCellAtRow(row, column);
}

void Matrix::setPrototype(std::unique_ptr<ButtonCell> prototype)
{
    m_prototype = prototype ? std::move(prototype) : std::make_unique<ButtonCell>();
}

// In Highlight mode the cells already lit stay lit, so a caller that wants this one alone
// deselects first, as mouseUp does. No action is sent.
void Matrix::selectCellAtRow(int row, int column)
{
    ButtonCell* cell = cellAtRow(row, column);
    if (cell == nullptr)
        return;
    if (m_mode == Mode::Radio)
    {
        // The loop clears the chosen cell as well, so it has to run before that cell is turned on.
        for (const auto& other : m_cells)
        {
            other->setHighlighted(false);
            other->setState(0);
        }
        cell->setState(1);
    }
    cell->setHighlighted(true);
    m_pSelected = cell;
    setNeedsDisplay(true);
}

// Outside Radio mode the states stay as they are. The toggling in mouseUp counts on that, since it
// reads the state after this call.
void Matrix::deselectAllCells()
{
    for (const auto& cell : m_cells)
    {
        cell->setHighlighted(false);
        if (m_mode == Mode::Radio)
            cell->setState(0);
    }
    m_pSelected = nullptr;
    setNeedsDisplay(true);
}

int Matrix::tagOfSelectedItem() const
{
    return m_pSelected != nullptr ? m_pSelected->tag() : kNotFound;
}

// Changes the look, and with it selectedCells, but neither m_pSelected nor any state, in Radio
// mode too.
void Matrix::highlightCell(bool flag, int row, int column)
{
    if (ButtonCell* cell = cellAtRow(row, column))
    {
        cell->setHighlighted(flag);
        setNeedsDisplay(true);
    }
}

namespace
{

// The matrices sending an action now, innermost last, each with the sender it handed.
std::vector<std::pair<const Matrix*, const void*>> g_sending;

// The entry goes on every way out of the sending method, an exception included. Scopes are locals
// and end in reverse order, so each pops its own entry; a copy would pop a second time.
class SendingScope
{
public:
    SendingScope(const Matrix* matrix, const void* sender) { g_sending.emplace_back(matrix, sender); }
    ~SendingScope() { g_sending.pop_back(); }
    SendingScope(const SendingScope&) = delete;
    SendingScope& operator=(const SendingScope&) = delete;
};

} // namespace

const Matrix* Matrix::sendingAction(const void* sender)
{
    if (sender == nullptr)
        return nullptr;
    // Searched from the innermost send outwards, so a sender on its way twice is answered with the
    // latest matrix. Addresses are only compared, never followed, so the sender may be of any
    // type.
    for (auto it = g_sending.rbegin(); it != g_sending.rend(); ++it)
        if (it->second == sender)
            return it->first;
    return nullptr;
}

bool Matrix::sendActionForCell(ButtonCell* cell)
{
    if (cell == nullptr)
        return false;
    // Lasts until the send has returned, so a handler can ask sendingAction about its sender in
    // the meantime.
    const SendingScope scope(this, cell);
    // Action and target go in pairs: the cell's action is sent with the cell's target, even a null
    // one, and the matrix's target goes only with the matrix's action.
    if (!cell->action().empty())
        return sendAction(cell->action(), cell->target(), cell);
    return !m_action.empty() && sendAction(m_action, m_pTarget, cell);
}

void Matrix::mouseDown(const Event& event)
{
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    int row = 0, column = 0;
    // A disabled cell is remembered too, and mouseUp then ignores it; a press in a gap stores
    // null. The selection itself changes only at the release.
    m_pPressed = getRowColumnForPoint(point, row, column) ? cellAtRow(row, column) : nullptr;
    if (m_pPressed != nullptr && m_pPressed->isEnabled())
    {
        m_pPressed->setHighlighted(true);
        setNeedsDisplay(true);
    }
}

void Matrix::mouseUp(const Event& event)
{
    ButtonCell* pressed = m_pPressed;
    // Cleared before anything else, so that no way out of this method leaves a finished press
    // behind.
    m_pPressed = nullptr;
    if (pressed == nullptr || !pressed->isEnabled())
        return;
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    int row = 0, column = 0;
    const bool over = getRowColumnForPoint(point, row, column) && cellAtRow(row, column) == pressed;
    if (!over)
    {
        // Released elsewhere, the press is called off: the cell stays lit only if it was the
        // selected one, and no action is sent.
        pressed->setHighlighted(pressed == m_pSelected);
        setNeedsDisplay(true);
        return;
    }
    deselectAllCells();
    selectCell(pressed);
    // In Highlight mode the calls above have left the state alone, so a click turns 0 into 1 and
    // any other state into 0.
    if (pressed->buttonType() == kPushOnPushOffButton)
        pressed->setState(pressed->state() == 0 ? 1 : 0);
    // Sent last, so the handler finds the new selection and state.
    sendActionForCell(pressed);
}

void Matrix::drawRect(Rect dirtyRect)
{
    for (int r = 0; r < m_rows; ++r)
    {
        for (int c = 0; c < m_columns; ++c)
        {
            const Rect frame = cellFrameAtRow(r, c);
            // Cells outside the dirty rectangle are skipped. Where a negative spacing makes cells
            // overlap, the later one is drawn over the earlier.
            if (!frame.intersection(dirtyRect).isEmpty())
                cellAtRow(r, c)->drawWithFrame(frame, *this);
        }
    }
}

void Matrix::setToolTip(const String& toolTip, ButtonCell* cell)
{
    if (cell != nullptr)
        cell->m_toolTip = toolTip;
}

void Matrix::removeToolTipForCell(ButtonCell* cell)
{
    if (cell != nullptr)
        cell->m_toolTip.reset();
}

// The pointer leads into the cell, so it is good only until the tip is changed or removed or the
// cell goes.
const String* Matrix::toolTipForCell(const ButtonCell* cell) const
{
    return cell != nullptr && cell->m_toolTip ? &*cell->m_toolTip : nullptr;
}

String Matrix::toolTipAtPoint(Point point)
{
    int row = 0, column = 0;
    if (getRowColumnForPoint(point, row, column))
        if (const String* toolTip = toolTipForCell(cellAtRow(row, column)))
            return *toolTip;
    return View::toolTipAtPoint(point);
}

} // namespace platform
