// Swatch grids. BrowserMatrix is a matrix whose clicks, double clicks and context menus work on the
// cell under the press, with a count of the cells that hold something, a column count that fits the
// enclosing view and a marker between cells while a drop passes over it. ColorBrowserMatrix shows a
// colour list in such a grid, one swatch per colour, edits the list, drags colours out and takes
// colours and image files in. ColorCell draws one colour as a swatch, framed while it is on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/colors/colorlist.h"
#include "platform/colors/colors.h"
#include "platform/pasteboard/dragging.h"
#include "platform/views/matrix.h"

namespace platform
{
class Menu;
}

class ColorCell : public platform::ButtonCell
{
public:
    ColorCell() = default;
    explicit ColorCell(platform::ColorRef color) : m_color(std::move(color)) {}
    static std::unique_ptr<ColorCell> colorCellWithColor(platform::ColorRef color);
    static std::unique_ptr<ColorCell> colorCell();
    // The copy shares the colour object.
    std::unique_ptr<platform::ButtonCell> copy() const override;

    const platform::ColorRef& color() const { return m_color; }
    void setColor(platform::ColorRef color) { m_color = std::move(color); }
    // The cell's value is its colour.
    const platform::ColorRef& objectValue() const { return m_color; }
    void setObjectValue(const platform::ColorRef& color) { setColor(color); }
    // No colour: logged, and the colour stays.
    void setObjectValue(const platform::String& value) override;
    // The colour's key in the list shown.
    const std::optional<std::string>& representedObject() const { return m_key; }
    void setRepresentedObject(std::optional<std::string> key) { m_key = std::move(key); }

    // The swatch, flipped as the view is, and the selection frame while the cell is on.
    void drawInteriorWithFrame(platform::Rect frame, platform::View& view) override;

private:
    platform::ColorRef m_color;
    std::optional<std::string> m_key;
};

class BrowserMatrix : public platform::Matrix, public platform::DraggingDestination
{
public:
    explicit BrowserMatrix(platform::Rect frame, std::unique_ptr<platform::ButtonCell> prototype = nullptr);

    // The context menu of a click on no valid cell.
    const std::shared_ptr<platform::Menu>& noSelectionMenu() const { return m_noSelectionMenu; }
    void setNoSelectionMenu(std::shared_ptr<platform::Menu> menu) { m_noSelectionMenu = std::move(menu); }
    virtual bool canDisplayNoSelectionMenu() const { return true; }

    // ---- events. The press is remembered, never tracked: a single click acts on release, a double
    // click sends the double action at once.
    void mouseDown(const platform::Event& event) override;
    void mouseUp(const platform::Event& event) override;
    void rightMouseDown(const platform::Event& event) override;
    // Selects the valid cell under the event and answers the matrix's menu; else noSelectionMenu when it
    // may be shown.
    virtual std::shared_ptr<platform::Menu> menuForEvent(const platform::Event& event);
    bool acceptsFirstMouse(const platform::Event*) const override { return true; }
    unsigned draggingSourceOperationMaskForLocal(bool) const { return platform::kDragOperationGeneric; }
    // Where the last press or context click was, in the matrix's coordinates.
    platform::Point mouseDownPoint() const { return m_mouseDownPoint; }

    // ---- cells. A point of the matrix's coordinates.
    platform::ButtonCell* cellAtPoint(platform::Point point) const;
    // The cells that hold something: the count set, else every cell.
    int numberOfCells() const;
    void setNumberOfCells(int count) { m_numberOfCells = count; }
    // Only cells below the count set are valid (none until it is set).
    bool isValidCell(const platform::ButtonCell* cell) const;
    // The enclosing view's width in whole cells; one at least.
    int bestNumberOfColumns() const;
    // The cells' size; in a scroll view's clip at least the clip's size, and the scroller follows.
    void sizeToCells();

    // ---- the drop marker. Points of the window's coordinates.
    // The gap nearest to the point: before the cell under it, or after the last cell when the point is
    // past it.
    void getRowColumnIndexForPoint(int& row, int& column, int& index, platform::Point pointInWindow) const;
    int indexAtPoint(platform::Point pointInWindow) const;
    void updateInsertionPoint(platform::Point pointInWindow);
    bool showInsertionLocation() const { return m_bShowInsertionLocation; }
    void setShowInsertionLocation(bool show);
    int insertionIndex() const { return m_insertionIndex; }
    int insertionRow() const { return m_insertionRow; }
    int insertionColumn() const { return m_insertionColumn; }

    void drawRect(platform::Rect dirtyRect) override;

protected:
    // The operation offered to the drag passing over the matrix.
    unsigned m_dragOperation = platform::kDragOperationNone;

private:
    void drawInsertionPosition();

    std::shared_ptr<platform::Menu> m_noSelectionMenu;
    platform::Point m_mouseDownPoint;
    int m_insertionRow = -1;
    int m_insertionColumn = -1;
    int m_insertionIndex = 0;
    bool m_bShowInsertionLocation = false;
    int m_numberOfCells = -1;
};

class ColorBrowserMatrix;

// Told of an image file dropped on a grid (the picker makes a texture colour of it at the drop).
class ColorBrowserDelegate
{
public:
    virtual ~ColorBrowserDelegate() = default;
    virtual void browserReceivedFilename(ColorBrowserMatrix* browser, const std::string& path) = 0;
};

class ColorBrowserMatrix : public BrowserMatrix, public platform::DragPasteboardOwner
{
public:
    explicit ColorBrowserMatrix(platform::Rect frame);

    // Registers the drop types.
    void awakeFromNib() override;
    const std::vector<std::string>& registeredDraggedTypes() const { return m_draggedTypes; }

    // Another list is shown from the next drawing on, unmodified.
    const platform::ColorListRef& colorList() const { return m_colorList; }
    void setColorList(platform::ColorListRef list);
    // The list changed through the grid since it was set.
    bool isModified() const { return m_bModified; }
    void setIsModified(bool modified) { m_bModified = modified; }
    bool needToCreateCells() const { return m_bNeedToCreateCells; }
    void setNeedToCreateCells(bool flag) { m_bNeedToCreateCells = flag; }
    ColorBrowserDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(ColorBrowserDelegate* delegate) { m_pDelegate = delegate; }

    platform::ColorRef selectedColor() const;
    ColorCell* colorCellAtPoint(platform::Point point) const;

    // ---- editing, through the list
    void insertColor(const platform::ColorRef& color, const std::string& key, size_t index);
    void removeColorNamed(const std::string& key);
    void renameColor(const std::string& oldKey, const std::string& newKey);
    // The colour under the new key where the old key was; nothing when the old key is missing.
    void replaceColorNamed(const std::string& oldKey, const platform::ColorRef& color,
                           const std::string& newKey);

    // One swatch per colour of the list, row by row, in as many columns as fit.
    void setCellsFromColorList();
    // Selects the swatch of a material colour of the list (or of the default colour); its index, or -1.
    int selectCellWithColor(const platform::ColorRef& color);
    // Only over an editable list.
    bool canDisplayNoSelectionMenu() const override;

    void drawRect(platform::Rect dirtyRect) override;
    // Leaving the pressed swatch drags its colour out.
    void mouseDragged(const platform::Event& event) override;
    void pasteboardProvideDataForType(platform::DragPasteboard& pasteboard, const std::string& type) override;

    unsigned draggingEntered(const platform::DraggingInfo& info) override;
    unsigned draggingUpdated(const platform::DraggingInfo& info) override;
    void draggingExited(const platform::DraggingInfo& info) override;
    bool prepareForDragOperation(const platform::DraggingInfo& info) override;
    bool performDragOperation(const platform::DraggingInfo& info) override;

    // What the pasteboard brings as a colour: its colour; else, for a single image file, a new texture
    // colour named after the file (without extension), one repetition 36 by 36; else null.
    platform::ColorRef colorFromPasteboard(platform::DragPasteboard& pasteboard) const;

private:
    bool hasEditableList() const;
    void checkCellClass();
    void clearCells();
    // The one file of a drop; several are refused.
    std::optional<std::string> singleFile(platform::DragPasteboard& pasteboard) const;

    platform::ColorListRef m_colorList;
    bool m_bModified = false;
    bool m_bNeedToCreateCells = false;
    bool m_bDrawing = false;
    ColorBrowserDelegate* m_pDelegate = nullptr;
    std::vector<std::string> m_draggedTypes;
};

// A key for a colour named so (or unnamed) that no key of the list shows as: the name itself when
// free, else the name without its trailing digits (or the list's name) numbered from 1.
std::string UniqueColorKey(platform::ColorList& list, const std::optional<std::string>& name);
