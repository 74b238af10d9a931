/*
 * Lays out a colour list as a grid of swatches, turns mouse events into selection, actions and
 * drags, and writes drops back into the list. The list holds the data and the cells are a copy of
 * it: setColorList only marks the cells as outdated, and the next drawRect or a direct
 * setCellsFromColorList fills them again. The point stored at a press links the later steps, since
 * release, drag-out, lazy pasteboard delivery and a drop on the same grid look up the pressed
 * swatch through it. During a drop the window point becomes a gap between cells, which serves both
 * as the marker's place and as the list index for the insertion.
 */
#include "app/colors/colorbrowsermatrix.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <utility>

#include "app/common/korvantacolor.h"
#include "foundation/CString.h"
#include "model/materials/material.h"
#include "platform/base/log.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "platform/menus/menu.h"
#include "platform/views/event.h"
#include "platform/views/scrollview.h"

namespace
{

constexpr double kSelectionFrameWidth = 3.0;
constexpr double kMarkerWidth = 3.0;
// Shared by the bitmap, the image and the drag session's image size, so that the three agree.
constexpr double kDragImageSide = 16.0;
constexpr int kMostKeyTries = 99999;
constexpr double kDroppedTextureScale = 36.0;

std::string DisplayName(const std::string& name)
{
    return CMaterial::MakeDisplayName(CString(name.c_str())).ToUTF8();
}

bool HasKey(const std::vector<std::string>& keys, const std::string& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A file the platform's images read, by its extension.
bool IsAcceptedImageFile(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    if (extension.empty())
        return false;
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return HasKey(platform::Image::imageFileTypes(), extension);
}

// A square image filled with the colour, as the pointer carries it.
std::shared_ptr<platform::Image> DragImage(const platform::Color& color)
{
    const int side = static_cast<int>(kDragImageSide);
    std::shared_ptr<platform::BitmapImageRep> bitmap = platform::BitmapImageRep::create(
        side, side, 8, 4, true, false, platform::BitmapImageRep::ColorSpace::CalibratedRGB,
        platform::BitmapImageRep::kAlphaNonpremultiplied, 0, 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cairo = cairo_create(surface);
    color.set(cairo);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    // Cairo requires a flush before the surface's memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; bitmap != nullptr && y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            // ARGB32 pixels are native-endian 32-bit words with alpha in the top byte, so reading
            // whole words and shifting by 16, 8 and 0 gives red, green and blue on either byte
            // order.
            const uint32_t argb = *reinterpret_cast<const uint32_t*>(pixels + y * stride + x * 4);
            const unsigned alpha = argb >> 24;
            unsigned char* out = bitmap->bitmapData() + y * bitmap->bytesPerRow() + x * 4;
            for (int i = 0; i < 3; ++i)
            {
                // Cairo keeps premultiplied samples; the bitmap does not.
                const unsigned sample = (argb >> (16 - 8 * i)) & 0xFFu;
                // Undoes the premultiplication with rounding: sample 64 at alpha 128 gives (64 *
                // 255 + 64) / 128 = 128. Alpha 0 is handled apart to avoid dividing by zero, and
                // the minimum keeps the result within a byte.
                out[i] = static_cast<unsigned char>(
                    alpha == 0 ? 0 : std::min(255u, (sample * 255 + alpha / 2) / alpha));
            }
            out[3] = static_cast<unsigned char>(alpha);
        }
    }
    // The pixel pointer belongs to the surface, so this has to come after the loop.
    cairo_surface_destroy(surface);
    std::shared_ptr<platform::Image> image = platform::Image::withSize({kDragImageSide, kDragImageSide});
    if (bitmap != nullptr)
        image->addRepresentation(std::move(bitmap));
    return image;
}

} // namespace

// ---- ColorCell

std::unique_ptr<ColorCell> ColorCell::colorCellWithColor(platform::ColorRef color)
{
    return std::make_unique<ColorCell>(std::move(color));
}

std::unique_ptr<ColorCell> ColorCell::colorCell()
{
    return std::make_unique<ColorCell>();
}

std::unique_ptr<platform::ButtonCell> ColorCell::copy() const
{
    return std::make_unique<ColorCell>(*this);
}

void ColorCell::setObjectValue(const platform::String&)
{
    // Text is the only other value a cell is handed.
    platform::logLine("setObjectValue sent to ColorCell with wrong type: String\n");
}

// The swatch goes first so that the selection frame lies on top of it. A cell without a colour
// draws nothing at all, not even the frame when it is on.
void ColorCell::drawInteriorWithFrame(platform::Rect frame, platform::View& view)
{
    cairo_t* cairo = platform::View::drawingContext();
    if (m_color == nullptr || cairo == nullptr)
        return;
    m_color->drawSwatchInRect(cairo, frame, view.isFlipped());
    if (state() != 1)
        return;
    cairo_save(cairo);
    cairo_set_source_rgba(cairo, 130.0 / 255.0, 153.0 / 255.0, 184.0 / 255.0, 1.0);
    cairo_set_line_width(cairo, kSelectionFrameWidth);
    // Inside the frame: the stroke's middle runs half its width in.
    const double inset = kSelectionFrameWidth / 2.0;
    // For a frame 20 wide at x 0 the path runs from 1.5 to 18.5, and the 3-wide stroke covers 0 to
    // 3 and 17 to 20, so nothing spills into the neighbouring cells.
    cairo_rectangle(cairo, frame.x + inset, frame.y + inset, frame.width - kSelectionFrameWidth,
                    frame.height - kSelectionFrameWidth);
    cairo_stroke(cairo);
    cairo_restore(cairo);
}

// ---- BrowserMatrix

BrowserMatrix::BrowserMatrix(platform::Rect frame, std::unique_ptr<platform::ButtonCell> prototype)
    : Matrix(frame, std::move(prototype))
{
    // The chosen swatch alone is on: that is what draws its frame.
    setMode(Mode::Radio);
}

// Answers null where the matrix finds no cell. Blank cells after the last colour are still
// returned, which is why callers that act on the cell also ask isValidCell.
platform::ButtonCell* BrowserMatrix::cellAtPoint(platform::Point point) const
{
    int row = 0, column = 0;
    return getRowColumnForPoint(point, row, column) ? cellAtRow(row, column) : nullptr;
}

// A negative count means that none was set, and the whole grid counts. isValidCell reads the raw
// member instead, so in that state it accepts no cell.
int BrowserMatrix::numberOfCells() const
{
    return m_numberOfCells >= 0 ? m_numberOfCells : numberOfRows() * numberOfColumns();
}

bool BrowserMatrix::isValidCell(const platform::ButtonCell* cell) const
{
    int row = 0, column = 0;
    if (cell == nullptr || !getRowColumnOfCell(cell, row, column))
        return false;
    // Cells are numbered row by row. With 4 columns and a count of 10, row 2 column 1 is number 9
    // and valid, while row 2 column 2 is number 10 and blank.
    return row * numberOfColumns() + column < m_numberOfCells;
}

// Measures the enclosing view rather than the matrix, whose own width follows from the column
// count. A view 100 wide with cells 16 wide gives 6.25, hence 6 columns.
int BrowserMatrix::bestNumberOfColumns() const
{
    const double enclosing = superview() != nullptr ? superview()->frame().width : frame().width;
    const double width = cellSize().width;
    // Written as negated comparisons so that a NaN also ends up at one column. Callers divide by
    // the result, so it must not be 0.
    if (!(width > 0.0) || !(enclosing / width >= 1.0))
        return 1;
    // The cap keeps the quotient within the range of int before the cast.
    return static_cast<int>(std::min(enclosing / width, 1e6));
}

void BrowserMatrix::sizeToCells()
{
    Matrix::sizeToCells();
    auto* clip = dynamic_cast<platform::ClipView*>(superview());
    if (clip == nullptr)
        return;
    const platform::Size size = frame().size();
    const platform::Size shown = clip->frame().size();
    // Stretching the matrix over the whole clip lets the empty area around a few swatches still
    // belong to it, so that clicks and drops there reach the grid.
    setFrameSize({std::max(size.width, shown.width), std::max(size.height, shown.height)});
    if (auto* scroll = dynamic_cast<platform::ScrollView*>(clip->superview()))
        scroll->reflectScrolledClipView(clip);
}

// Stores the point before anything else, because mouseUp, mouseDragged and the drop code read it.
// The first click of a double click has already gone through mouseUp with a count of 1, so a
// target gets the single action before the double one.
void BrowserMatrix::mouseDown(const platform::Event& event)
{
    m_mouseDownPoint = convertPointFromView(event.locationInWindow(), nullptr);
    if (event.clickCount() != 2)
        return;
    platform::ButtonCell* cell = cellAtPoint(m_mouseDownPoint);
    platform::Responder* target = this->target();
    if (isValidCell(cell) && target != nullptr && !doubleAction().empty() &&
        target->respondsToSelector(doubleAction()))
        target->performSelector(doubleAction(), cell);
}

void BrowserMatrix::mouseUp(const platform::Event& event)
{
    platform::ButtonCell* cell = cellAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
    // A click counts only if press and release hit the same cell; sliding to another swatch before
    // letting go does nothing here. The count test keeps the release of a double click from
    // sending the single action again.
    if (event.clickCount() == 1 && cell != nullptr && cell == cellAtPoint(m_mouseDownPoint) &&
        isValidCell(cell))
    {
        platform::Responder* target = this->target();
        // The action goes out before selectCell, so while it runs the matrix's selection may still
        // be the previous one. The clicked swatch is the argument passed along.
        if (target != nullptr && !action().empty() && target->respondsToSelector(action()))
            target->performSelector(action(), cell);
        selectCell(cell);
    }
    Matrix::mouseUp(event);
}

// Also moves the stored press point, so code run from the menu can find the clicked place through
// mouseDownPoint.
std::shared_ptr<platform::Menu> BrowserMatrix::menuForEvent(const platform::Event& event)
{
    m_mouseDownPoint = convertPointFromView(event.locationInWindow(), nullptr);
    platform::ButtonCell* cell = cellAtPoint(m_mouseDownPoint);
    if (isValidCell(cell))
    {
        selectCell(cell);
        return menu();
    }
    return canDisplayNoSelectionMenu() ? m_noSelectionMenu : nullptr;
}

void BrowserMatrix::rightMouseDown(const platform::Event& event)
{
    if (std::shared_ptr<platform::Menu> shown = menuForEvent(event))
        platform::popUpContextMenu(shown, this);
}

// Turns a window point into a gap: the row, the column the gap lies before, and the list index for
// an insertion there. A column equal to the column count means the gap after the row's last cell.
void BrowserMatrix::getRowColumnIndexForPoint(int& row, int& column, int& index,
                                              platform::Point pointInWindow) const
{
    const platform::Point point = convertPointFromView(pointInWindow, nullptr);
    const platform::Size cell = cellSize();
    const platform::Size spacing = intercellSpacing();
    const int columns = numberOfColumns();
    const double stepX = cell.width + spacing.width;
    const double stepY = cell.height + spacing.height;
    // Half cells counted from the left: the left half of a cell is the gap before it, the right half
    // the gap after it. A point above or left of the grid is its first gap, one right of it the gap
    // after the row's last cell (far points would otherwise name places no cell has).
    const double halves = stepX > 0.0 ? std::trunc(point.x / (stepX * 0.5)) : 0.0;
    const double rows = stepY > 0.0 ? std::trunc(point.y / stepY) : 0.0;
    // With a step of 20, x 25 is half cell 2 and gives (2 + 1) / 2 = 1, the gap before cell 1; x
    // 35 is half cell 3 and gives 2, the gap after it. Clamping is done on doubles, before the
    // cast, because a huge value would not fit an int.
    column =
        static_cast<int>(std::clamp(std::trunc((halves + 1.0) / 2.0), 0.0, static_cast<double>(columns)));
    row = static_cast<int>(std::clamp(rows, 0.0, 1e6));
    // Computed in 64 bits, since a row of up to a million times the column count can exceed an
    // int.
    const long long place = static_cast<long long>(row) * columns + column;
    const int count = numberOfCells();
    index = static_cast<int>(std::min<long long>(place, count));
    // Past the last cell, the gap moves back to the end of the contents: with 4 columns and 5
    // cells, row 1 column 3 is place 7 and becomes row 1 column 1, index 5. A place equal to the
    // count stays as it is, so with 8 cells the marker can stand at the end of row 1 instead of at
    // the start of row 2.
    if (place > count)
    {
        if (columns > 0)
        {
            row = count / columns;
            column = count % columns;
            index = count;
        }
        else
        {
            row = column = index = 0;
        }
    }
}

int BrowserMatrix::indexAtPoint(platform::Point pointInWindow) const
{
    int row = 0, column = 0, index = 0;
    getRowColumnIndexForPoint(row, column, index, pointInWindow);
    return index;
}

// Called for each movement of a drag, so it redraws only when the gap changes.
void BrowserMatrix::updateInsertionPoint(platform::Point pointInWindow)
{
    // While the marker is hidden the old gap is forgotten. Otherwise a drag that returns to the
    // same gap would match below and return without showing the marker.
    if (!m_bShowInsertionLocation)
    {
        m_insertionRow = -1;
        m_insertionColumn = -1;
    }
    int row = 0, column = 0, index = 0;
    getRowColumnIndexForPoint(row, column, index, pointInWindow);
    if (row == m_insertionRow && column == m_insertionColumn)
        return;
    m_insertionRow = row;
    m_insertionColumn = column;
    m_insertionIndex = index;
    m_bShowInsertionLocation = true;
    display();
}

void BrowserMatrix::setShowInsertionLocation(bool show)
{
    if (show == m_bShowInsertionLocation)
        return;
    m_bShowInsertionLocation = show;
    display();
}

// The marker is drawn after the cells, or the swatches would cover it.
void BrowserMatrix::drawRect(platform::Rect dirtyRect)
{
    Matrix::drawRect(dirtyRect);
    if (m_bShowInsertionLocation)
        drawInsertionPosition();
}

void BrowserMatrix::drawInsertionPosition()
{
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr)
        return;
    const platform::Size cell = cellSize();
    const platform::Size spacing = intercellSpacing();
    // Kept clear of the edges so that the whole line shows.
    double x = std::max((cell.width + spacing.width) * m_insertionColumn, 2.0);
    // The gap after the last column lies on the grid's right edge. With 4 columns of 20 the line
    // moves from 80 to 77 and covers 75.5 to 78.5; at column 0 the minimum of 2 does the same for
    // the left edge.
    if (m_insertionColumn == numberOfColumns())
        x -= 3.0;
    const double y = (cell.height + spacing.height) * m_insertionRow;
    cairo_save(cairo);
    cairo_set_source_rgb(cairo, 0.0, 0.0, 0.0);
    cairo_set_line_width(cairo, kMarkerWidth);
    cairo_move_to(cairo, x, y);
    cairo_line_to(cairo, x, y + cell.height);
    cairo_stroke(cairo);
    cairo_restore(cairo);
}

// ---- ColorBrowserMatrix

ColorBrowserMatrix::ColorBrowserMatrix(platform::Rect frame) : BrowserMatrix(frame)
{
    checkCellClass();
}

void ColorBrowserMatrix::awakeFromNib()
{
    m_bModified = false;
    m_draggedTypes = {platform::NSColorPboardType, platform::NSFilenamesPboardType};
}

// Makes sure that the grid holds ColorCells, which the colour code needs because it reaches cells
// through dynamic_cast and skips other kinds. The prototype is dealt with first, then the cells
// already in place are replaced one by one.
void ColorBrowserMatrix::checkCellClass()
{
    if (dynamic_cast<ColorCell*>(prototype()) == nullptr)
        setPrototype(ColorCell::colorCell());
    for (int r = 0; r < numberOfRows(); ++r)
        for (int c = 0; c < numberOfColumns(); ++c)
            if (dynamic_cast<ColorCell*>(cellAtRow(r, c)) == nullptr)
                putCell(ColorCell::colorCell(), r, c);
}

// Setting the list already shown changes nothing, so its modified mark survives. For another list
// the old cells stay until the next drawing or a call of setCellsFromColorList; code that looks at
// cells straight after this call has to fill them first.
void ColorBrowserMatrix::setColorList(platform::ColorListRef list)
{
    if (list == m_colorList)
        return;
    m_colorList = std::move(list);
    m_bNeedToCreateCells = true;
    m_bModified = false;
}

bool ColorBrowserMatrix::hasEditableList() const
{
    return m_colorList != nullptr && m_colorList->isEditable();
}

bool ColorBrowserMatrix::canDisplayNoSelectionMenu() const
{
    return hasEditableList();
}

// Null when no cell is selected, and also when the selected cell holds no colour.
platform::ColorRef ColorBrowserMatrix::selectedColor() const
{
    const ColorCell* cell = dynamic_cast<const ColorCell*>(selectedCell());
    return cell != nullptr ? cell->color() : nullptr;
}

ColorCell* ColorBrowserMatrix::colorCellAtPoint(platform::Point point) const
{
    return dynamic_cast<ColorCell*>(cellAtPoint(point));
}

// Edits the list and sets the modified mark, without filling the cells again; that remains the
// work of setCellsFromColorList. A null colour or a missing list leaves everything unchanged.
void ColorBrowserMatrix::insertColor(const platform::ColorRef& color, const std::string& key, size_t index)
{
    if (color == nullptr || m_colorList == nullptr)
        return;
    m_colorList->insertColor(color, key, index);
    m_bModified = true;
}

void ColorBrowserMatrix::removeColorNamed(const std::string& key)
{
    if (m_colorList == nullptr)
        return;
    m_colorList->deleteColorWithKey(key);
    m_bModified = true;
}

void ColorBrowserMatrix::renameColor(const std::string& oldKey, const std::string& newKey)
{
    // The mark is set only if the list reports that the rename took place.
    if (m_colorList != nullptr && m_colorList->renameColorFrom(oldKey, newKey))
        m_bModified = true;
}

void ColorBrowserMatrix::replaceColorNamed(const std::string& oldKey, const platform::ColorRef& color,
                                           const std::string& newKey)
{
    if (m_colorList == nullptr)
        return;
    // The position has to be taken before the removal. Replacing B in A, B, C finds index 1; the
    // removal leaves A, C, and inserting at 1 puts the new colour back between them.
    const std::vector<std::string> keys = m_colorList->allKeys();
    const auto found = std::find(keys.begin(), keys.end(), oldKey);
    if (found == keys.end())
        return;
    // The old colour lives until the new one is in: it may be the very object handed in.
    const platform::ColorRef old = m_colorList->colorWithKey(oldKey);
    m_colorList->removeColorWithKey(oldKey);
    insertColor(color, newKey, static_cast<size_t>(found - keys.begin()));
    display();
    m_bModified = true;
}

// Empties the cells but keeps them in the grid. The count of 0 at the end makes every cell
// invalid, so clicks find nothing until setCellsFromColorList sets the new count.
void ColorBrowserMatrix::clearCells()
{
    deselectAllCells();
    for (platform::ButtonCell* cell : cells())
    {
        if (auto* colorCell = dynamic_cast<ColorCell*>(cell))
        {
            colorCell->setColor(nullptr);
            colorCell->setRepresentedObject(std::nullopt);
        }
        cell->setState(0);
        removeToolTipForCell(cell);
    }
    setNumberOfCells(0);
}

void ColorBrowserMatrix::setCellsFromColorList()
{
    // Cleared before the work starts, since the display at the end leads to drawRect, which would
    // otherwise fill the cells a second time.
    m_bNeedToCreateCells = false;
    clearCells();
    if (m_colorList == nullptr)
        return;
    const std::vector<std::string> keys = m_colorList->allKeys();
    const int count = static_cast<int>(keys.size());
    const int columns = bestNumberOfColumns();
    // Rounds up: 10 colours in 4 columns give 2 full rows and one more for the remaining 2. The
    // last 2 cells of that row stay blank.
    const int rows = count / columns + (count % columns > 0 ? 1 : 0);
    renewRows(rows, columns);
    // Cells a caller put in by hand must not stay without a colour to hold.
    checkCellClass();
    // Follows renewRows because the size depends on the new row and column counts.
    sizeToCells();
    for (int i = 0; i < count; ++i)
    {
        auto* cell = dynamic_cast<ColorCell*>(cellAtRow(i / columns, i % columns));
        if (cell == nullptr)
            continue;
        cell->setColor(m_colorList->colorWithKey(keys[static_cast<size_t>(i)]));
        cell->setTag(i);
        cell->setRepresentedObject(keys[static_cast<size_t>(i)]);
        setToolTip(platform::String::fromUTF8(LocalizedMaterialName(keys[static_cast<size_t>(i)])), cell);
    }
    // Set after the filling, so that the blank cells at the end of the last row are not valid.
    setNumberOfCells(count);
    // Drawing itself asked for the cells: it shows them already.
    if (!m_bDrawing)
        display();
}

// Rules out colours that can't be in the grid, then searches the cells as they stand; a list set
// but not yet drawn is not found in them. When it returns -1 the selection is left alone.
int ColorBrowserMatrix::selectCellWithColor(const platform::ColorRef& color)
{
    if (color == nullptr)
        return -1;
    // A material colour must be in the list under its display name and equal the entry found
    // there, so one that merely shares the name with a listed colour is refused.
    if (const std::shared_ptr<KorvantaColor> material = AsKorvantaColor(color))
    {
        const std::string key = DisplayName(material->materialName());
        if (key.empty() || m_colorList == nullptr)
            return -1;
        const platform::ColorRef listed = m_colorList->colorWithKey(key);
        if (listed == nullptr || !color->isEqualTo(listed))
            return -1;
    }
    else if (!color->isDefaultColor())
    {
        return -1;
    }
    const int count = numberOfCells();
    const int columns = numberOfColumns();
    // The column test in the condition keeps the division in the body from running on a grid
    // without columns.
    for (int index = 0; index < count && columns > 0; ++index)
    {
        const auto* cell = dynamic_cast<const ColorCell*>(cellAtRow(index / columns, index % columns));
        if (cell != nullptr && color->isEqualTo(cell->color()))
        {
            selectCellAtRow(index / columns, index % columns);
            return index;
        }
    }
    return -1;
}

// Fills outdated cells just before they are needed, so several changes of list between two
// drawings cost one filling. The m_bDrawing flag stops setCellsFromColorList from calling display
// from inside a drawing.
void ColorBrowserMatrix::drawRect(platform::Rect dirtyRect)
{
    if (m_bNeedToCreateCells)
    {
        m_bDrawing = true;
        setCellsFromColorList();
        m_bDrawing = false;
    }
    BrowserMatrix::drawRect(dirtyRect);
}

void ColorBrowserMatrix::mouseDragged(const platform::Event& event)
{
    const platform::Point point = convertPointFromView(event.locationInWindow(), nullptr);
    platform::ButtonCell* pressed = cellAtPoint(mouseDownPoint());
    const auto* cell = dynamic_cast<const ColorCell*>(pressed);
    // The drag starts when the pointer leaves the pressed swatch, so small movements within it
    // remain a click. Blank cells have no colour and start no drag.
    if (pressed != cellAtPoint(point) && cell != nullptr && cell->color() != nullptr)
    {
        // Only the type is announced here, with this grid as owner; the bytes are produced in
        // pasteboardProvideDataForType when asked for.
        platform::DragPasteboard::shared().declareTypes({platform::NSColorPboardType}, this);
        platform::DragSession session;
        session.source = this;
        session.imageLocation = point;
        session.imageSize = {kDragImageSide, kDragImageSide};
        session.offset = {0.0, 0.0};
        session.slideBack = true;
        session.itemCount = 1;
        session.image = DragImage(*cell->color());
        platform::beginDrag(session);
    }
    BrowserMatrix::mouseDragged(event);
}

void ColorBrowserMatrix::pasteboardProvideDataForType(platform::DragPasteboard& pasteboard,
                                                      const std::string& type)
{
    if (type != platform::NSColorPboardType)
        return;
    // Finds the colour again through the press point, so that point and the cells must stay as
    // they were at the start of the drag until the data has been fetched.
    const auto* cell = dynamic_cast<const ColorCell*>(cellAtPoint(mouseDownPoint()));
    if (cell != nullptr && cell->color() != nullptr)
        pasteboard.setData(platform::NSColorPboardType, platform::Color::archivedData(*cell->color()));
}

// A colour takes precedence over a file. If the colour type is present but yields no data, the
// answer is null and the files are not tried.
platform::ColorRef ColorBrowserMatrix::colorFromPasteboard(platform::DragPasteboard& pasteboard) const
{
    if (pasteboard.hasType(platform::NSColorPboardType))
    {
        if (const auto bytes = pasteboard.dataForType(platform::NSColorPboardType))
            return platform::Color::colorFromArchivedData(bytes->data(), bytes->size());
        return nullptr;
    }
    if (!pasteboard.hasType(platform::NSFilenamesPboardType))
        return nullptr;
    const std::optional<std::string> file = singleFile(pasteboard);
    if (!file || !IsAcceptedImageFile(*file))
        return nullptr;
    return KorvantaColor::colorWithName(std::filesystem::path(*file).stem().string(), *file,
                                        kDroppedTextureScale, kDroppedTextureScale, 1.0);
}

// Gives nothing for an empty list of files as well as for several; only the latter prints the
// message.
std::optional<std::string> ColorBrowserMatrix::singleFile(platform::DragPasteboard& pasteboard) const
{
    const std::optional<std::vector<std::string>> files = pasteboard.filenames();
    if (!files)
        return std::nullopt;
    if (files->size() > 1)
    {
        std::fputs("Can only accept a single file for drop\n", stdout);
        std::fflush(stdout);
    }
    if (files->size() != 1)
        return std::nullopt;
    return files->front();
}

// Decides once per drag whether the grid takes it, and keeps the answer in m_dragOperation for
// draggingUpdated, which then need not read the pasteboard at each movement. A colour is taken
// whatever the source offers, while a file also needs the source to allow copying.
unsigned ColorBrowserMatrix::draggingEntered(const platform::DraggingInfo& info)
{
    if (!hasEditableList() || info.pasteboard == nullptr)
        return platform::kDragOperationNone;
    m_dragOperation = platform::kDragOperationNone;
    platform::DragPasteboard& pasteboard = *info.pasteboard;
    if (pasteboard.hasType(platform::NSColorPboardType))
    {
        m_dragOperation = platform::kDragOperationCopy;
    }
    else if (pasteboard.hasType(platform::NSFilenamesPboardType) &&
             (info.sourceOperationMask & platform::kDragOperationCopy) != 0)
    {
        const std::optional<std::string> file = singleFile(pasteboard);
        if (file && IsAcceptedImageFile(*file))
            m_dragOperation = platform::kDragOperationCopy;
    }
    if (m_dragOperation != platform::kDragOperationNone)
        updateInsertionPoint(info.locationInWindow);
    return m_dragOperation;
}

unsigned ColorBrowserMatrix::draggingUpdated(const platform::DraggingInfo& info)
{
    if (!hasEditableList())
        return platform::kDragOperationNone;
    if (m_dragOperation != platform::kDragOperationNone)
        updateInsertionPoint(info.locationInWindow);
    return m_dragOperation;
}

void ColorBrowserMatrix::draggingExited(const platform::DraggingInfo&)
{
    setShowInsertionLocation(false);
}

bool ColorBrowserMatrix::prepareForDragOperation(const platform::DraggingInfo&)
{
    if (!hasEditableList())
        return false;
    setShowInsertionLocation(false);
    return true;
}

bool ColorBrowserMatrix::performDragOperation(const platform::DraggingInfo& info)
{
    // prepareForDragOperation has hidden the marker, so this call works out the gap afresh from
    // the drop point and shows the marker again. The index is read next, and then the marker is
    // hidden for good.
    updateInsertionPoint(info.locationInWindow);
    int index = insertionIndex();
    setShowInsertionLocation(false);
    if (info.pasteboard == nullptr)
        return true;
    platform::DragPasteboard& pasteboard = *info.pasteboard;
    platform::ColorRef color;
    if (pasteboard.hasType(platform::NSColorPboardType))
        if (const auto bytes = pasteboard.dataForType(platform::NSColorPboardType))
            color = platform::Color::colorFromArchivedData(bytes->data(), bytes->size());
    // Not an alternative to the colour: a pasteboard with both types reports the file to the
    // delegate and also inserts the colour.
    if (pasteboard.hasType(platform::NSFilenamesPboardType) && m_pDelegate != nullptr)
    {
        const std::optional<std::string> file = singleFile(pasteboard);
        if (file && IsAcceptedImageFile(*file))
            m_pDelegate->browserReceivedFilename(this, *file);
    }
    // The delegate may have replaced the list.
    if (color == nullptr || m_colorList == nullptr)
        return true;
    // The index was worked out from the cells shown, and the list may have fewer colours by now.
    // An index equal to the list's size appends.
    index = std::clamp(index, 0, static_cast<int>(m_colorList->allKeys().size()));

    std::optional<std::string> key;
    std::shared_ptr<KorvantaColor> material = AsKorvantaColor(color);
    // A colour from elsewhere gets a key that is free in this list, based on its material name if
    // it has one. A swatch dropped on the grid it came from keeps the key it already has, found
    // through the press point.
    if (info.source != this)
    {
        if (material != nullptr && !material->materialName().empty())
            key = UniqueColorKey(*m_colorList, material->materialName());
    }
    else if (const ColorCell* cell = colorCellAtPoint(mouseDownPoint()))
    {
        key = cell->representedObject();
    }
    // Covers plain colours from outside and own cells without a key: the new key is built from the
    // list's name and a number.
    if (!key || key->empty())
        key = UniqueColorKey(*m_colorList, std::nullopt);
    if (material != nullptr)
    {
        // The name is brought in line with the key, because selectCellWithColor looks a material
        // up in the list by its name.
        if (info.source != this)
            material->setMaterialName(*key);
    }
    else
    {
        // A plain colour is wrapped in a material colour named after the key, so that the entry
        // can be found by name like the others.
        color = KorvantaColor::colorWithName(*key, color);
    }
    m_colorList->insertColor(color, *key, static_cast<size_t>(index));
    m_bModified = true;
    return true;
}

// Compares display names with the keys but returns the raw name. If Oak and Oak-1 are taken and
// display as themselves, asking for Oak tries Oak-1, then returns Oak-2. An empty name counts as
// none.
std::string UniqueColorKey(platform::ColorList& list, const std::optional<std::string>& name)
{
    const std::vector<std::string> all = list.allKeys();
    // The set keeps each try cheap, since the loop may test many candidates against a long list.
    const std::unordered_set<std::string> keys(all.begin(), all.end());
    const bool named = name && !name->empty();
    if (named && keys.count(DisplayName(*name)) == 0)
        return *name;
    const std::string base = named ? StripTrailingDigits(CString(name->c_str())).ToUTF8() : list.name();
    // Automatic material names run on without a dash: "*1", "*2".
    const std::string separator = base == "*" ? "" : "-";
    std::string candidate;
    for (int i = 1; i <= kMostKeyTries; ++i)
    {
        candidate = base + separator + std::to_string(i);
        if (keys.count(DisplayName(candidate)) == 0)
            return candidate;
    }
    // Reached only when every number up to the limit is taken. The last candidate is still
    // returned, so in this case the key is one the list already shows.
    platform::logLine("Could not find unique color name\n");
    return candidate;
}
