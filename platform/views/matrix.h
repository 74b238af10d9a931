// Cells, button cells and the matrix that lays them out in rows and columns. A cell is no view: it holds a
// button's state (title, image, state, highlight, target and action) and draws itself into a frame
// of the view that shows it. The matrix is a flipped view (row 0 at the top) drawn with cairo like
// every plain view; its peer shows it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/string.h"
#include "platform/views/view.h"

namespace platform
{

class Image;
class Menu;

// Bezel styles and button types that the kit's cells use (values as Cocoa has them).
enum : int
{
    kRegularSquareBezelStyle = 2,
    kShadowlessSquareBezelStyle = 6,
    kMomentaryPushInButton = 7,
    kPushOnPushOffButton = 1,
    kSwitchButton = 3,
    kRadioButton = 4,
    kNoImage = 0,
    kImageOnly = 1,
    kImageLeft = 2,
};

// What every cell has: a value, and drawing into a frame of the view that shows it.
class Cell
{
public:
    virtual ~Cell() = default;
    const String& objectValue() const { return m_value; }
    virtual void setObjectValue(const String& value) { m_value = value; }
    // A highlighted cell draws as chosen: a table's selected row, a pressed or selected button.
    bool isHighlighted() const { return m_bHighlighted; }
    void setHighlighted(bool flag) { m_bHighlighted = flag; }
    // Draws into the view's drawing context (View::drawingContext) within the frame, given in the
    // view's coordinates: the interior, nothing more by default.
    virtual void drawWithFrame(Rect frame, View& view) { drawInteriorWithFrame(frame, view); }
    // The value as one line of text from the frame's left edge, cut at its right edge; white on a
    // highlighted cell, which stands on the selection's colour.
    virtual void drawInteriorWithFrame(Rect frame, View& view);

private:
    String m_value;
    bool m_bHighlighted = false;
};

class ButtonCell : public Cell
{
public:
    ButtonCell() = default;
    // A copy of the cell's state, as a matrix makes new cells from its prototype.
    virtual std::unique_ptr<ButtonCell> copy() const { return std::make_unique<ButtonCell>(*this); }

    const String& title() const { return m_title; }
    virtual void setTitle(const String& title) { m_title = title; }
    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool flag) { m_bEnabled = flag; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // Null: the matrix's target, or the responder chain.
    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action) { m_action = action; }

    // Appearance words, kept for drawing.
    int bezelStyle() const { return m_bezelStyle; }
    void setBezelStyle(int style) { m_bezelStyle = style; }
    bool isBordered() const { return m_bBordered; }
    void setBordered(bool flag) { m_bBordered = flag; }
    bool showsBorderOnlyWhileMouseInside() const { return m_bBorderWhileInside; }
    void setShowsBorderOnlyWhileMouseInside(bool flag) { m_bBorderWhileInside = flag; }
    int buttonType() const { return m_buttonType; }
    void setButtonType(int type) { m_buttonType = type; }
    int imagePosition() const { return m_imagePosition; }
    void setImagePosition(int position) { m_imagePosition = position; }

    // The bezel when bordered and showing an image or a title (darker while highlighted or on, as a
    // chosen tool's button shows), then the interior.
    void drawWithFrame(Rect frame, View& view) override;
    // A check box draws its box and title, a radio button its circle (dotted when on) and title; other
    // buttons their image (shrunk to fit, faint while disabled) and title, placed as the image position
    // says.
    void drawInteriorWithFrame(Rect frame, View& view) override;

private:
    String m_title;
    std::shared_ptr<Image> m_image;
    int m_state = 0;
    bool m_bEnabled = true;
    int m_tag = 0;
    Responder* m_pTarget = nullptr;
    std::string m_action;
    int m_bezelStyle = kRegularSquareBezelStyle;
    bool m_bBordered = true;
    bool m_bBorderWhileInside = false;
    int m_buttonType = kMomentaryPushInButton;
    int m_imagePosition = 0;
    // The matrix's tool tip of the cell travels with the cell.
    friend class Matrix;
    std::optional<String> m_toolTip;
};

class Matrix : public View
{
public:
    // New cells are copies of the prototype (a plain button cell when none is given).
    explicit Matrix(Rect frame, std::unique_ptr<ButtonCell> prototype = nullptr, int rows = 0,
                    int columns = 0);
    bool isFlipped() const override { return true; }

    // ---- the grid
    int numberOfRows() const { return m_rows; }
    int numberOfColumns() const { return m_columns; }
    // Keeps the cells that still have a place (by their order, row by row) and makes the rest.
    void renewRows(int rows, int columns);
    void addRow() { renewRows(m_rows + 1, m_columns); }
    void addColumn();
    // Null outside the grid.
    ButtonCell* cellAtRow(int row, int column) const;
    // Row by row.
    std::vector<ButtonCell*> cells() const;
    // Replaces the cell at a place of the grid (ignored outside it).
    void putCell(std::unique_ptr<ButtonCell> cell, int row, int column);
    // Takes the cells out in order, leaving copies of the prototype in their places.
    std::vector<std::unique_ptr<ButtonCell>> takeCells();
    bool getRowColumnOfCell(const ButtonCell* cell, int& row, int& column) const;
    // The place under a point of the matrix's coordinates, spacing excluded; false when none.
    bool getRowColumnForPoint(Point point, int& row, int& column) const;
    Rect cellFrameAtRow(int row, int column) const;
    Size cellSize() const { return m_cellSize; }
    void setCellSize(Size size) { m_cellSize = size; }
    Size intercellSpacing() const { return m_spacing; }
    void setIntercellSpacing(Size spacing) { m_spacing = spacing; }
    // The frame's size becomes the cells' with their spacing.
    void sizeToCells();
    ButtonCell* prototype() const { return m_prototype.get(); }
    // New cells are copies of this one from now on (null: a plain button cell); the cells there stay.
    void setPrototype(std::unique_ptr<ButtonCell> prototype);

    // ---- selection: the highlighted cells are the selected ones; the selected cell is the last chosen.
    // In radio mode one cell at most is selected, and it alone is on (state 1): choosing a cell turns
    // the others off, deselecting turns every cell off.
    enum class Mode
    {
        Highlight,
        Radio,
    };
    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }
    ButtonCell* selectedCell() const { return m_pSelected; }
    std::vector<ButtonCell*> selectedCells() const;
    void selectCell(ButtonCell* cell);
    void selectCellAtRow(int row, int column);
    void deselectAllCells();
    void highlightCell(bool flag, int row, int column);
    // The selected cell's tag; kNotFound when no cell is selected.
    int tagOfSelectedItem() const override;

    // ---- actions: sent with the cell as the sender
    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action) { m_action = action; }
    const std::string& doubleAction() const { return m_doubleAction; }
    void setDoubleAction(const std::string& action) { m_doubleAction = action; }
    // The cell's action to its target, else the matrix's; false when nobody takes it.
    bool sendActionForCell(ButtonCell* cell);
    // The matrix whose action is on its way with this sender, null for any other sender: a handler
    // that menu items reach too tells a matrix's cell from an item by it.
    static const Matrix* sendingAction(const void* sender);

    // ---- tool tips per cell; a cell without one answers null
    void setToolTip(const String& toolTip, ButtonCell* cell);
    void removeToolTipForCell(ButtonCell* cell);
    const String* toolTipForCell(const ButtonCell* cell) const;
    // The tool tip of the cell under the point, else the view's.
    String toolTipAtPoint(Point point) override;

    const std::shared_ptr<Menu>& menu() const { return m_menu; }
    void setMenu(std::shared_ptr<Menu> menu) { m_menu = std::move(menu); }

    // Tracking: the press highlights the cell under it; the release over the same cell selects it and
    // sends its action.
    void mouseDown(const Event& event) override;
    void mouseUp(const Event& event) override;
    void drawRect(Rect dirtyRect) override;

private:
    std::unique_ptr<ButtonCell> m_prototype;
    std::vector<std::unique_ptr<ButtonCell>> m_cells;
    int m_rows = 0;
    int m_columns = 0;
    Size m_cellSize{100, 17};
    Size m_spacing{1, 1};
    ButtonCell* m_pSelected = nullptr;
    ButtonCell* m_pPressed = nullptr;
    Responder* m_pTarget = nullptr;
    std::string m_action;
    std::string m_doubleAction;
    std::shared_ptr<Menu> m_menu;
    Mode m_mode = Mode::Highlight;
};

} // namespace platform

using NSButtonCell = platform::ButtonCell;
using NSMatrix = platform::Matrix;
