// A matrix that shows a flat list of items (page thumbnails, say) row by row in as many columns as
// fit its enclosing view, with click, Shift-click and Command-click selection, a double-click action,
// a context menu that selects the clicked item, and reordering by drag and drop: the dragged item
// indexes travel on the drag pasteboard, an insertion bar shows where they would land, and the
// matrix's delegate moves them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pasteboard/dragging.h"
#include "platform/views/matrix.h"

namespace platform
{
class Menu;
}

namespace appkit
{

// The drag pasteboard type of the dragged item indexes.
extern const char* const kIndexArrayPBoardType; // "RKIndexArrayPBoardType"

// A property list as the drag pasteboard carries it (old-style text: "(0, 3)" for an array of
// integers, a quoted or bare word for a string).
struct PropertyList
{
    std::string className; // "NSArray", "NSString"
    std::vector<int> integers;
};
std::vector<unsigned char> encodeIndexArray(const std::vector<int>& indexes);
// Nothing for bytes that are no property list, or an array of anything but integers.
std::optional<PropertyList> parsePropertyList(const std::vector<unsigned char>& bytes);

class RKListMatrixDelegate
{
public:
    virtual ~RKListMatrixDelegate() = default;
    virtual void moveItems(const std::vector<int>& indexes, int insertionIndex) = 0;
};

class RKListMatrix : public platform::Matrix, public platform::DraggingDestination
{
public:
    explicit RKListMatrix(platform::Rect frame, std::unique_ptr<platform::ButtonCell> prototype = nullptr);

    // ---- items over the grid: the item at (row, column) is row x columns + column
    int numberOfItems() const { return m_numberOfItems; }
    void setNumberOfItems(int count);
    int insertionIndex() const { return m_insertionIndex; }
    int insertionRow() const { return m_insertionRow; }
    int insertionColumn() const { return m_insertionColumn; }
    bool showsInsertionLocation() const { return m_bShowInsertionLocation; }
    platform::ButtonCell* cellAtPoint(platform::Point point) const;
    bool isValidCell(const platform::ButtonCell* cell) const;
    // Clamped to the last item.
    int indexAtRow(int row, int column) const;
    // -1 when no cell is there.
    int indexAtPoint(platform::Point point) const;
    bool getRowColumnForIndex(int& row, int& column, int index) const;
    platform::ButtonCell* cellAtIndex(int index) const;
    // -1 for null, a foreign cell or a cell past the items.
    int indexOfCell(const platform::ButtonCell* cell) const;
    int indexOfSelectedCell() const { return indexOfCell(selectedCell()); }
    // Ascending.
    std::vector<int> selectedIndexes() const;
    // The zero rectangle for an index that is no item.
    platform::Rect cellFrameAtIndex(int index) const;
    int bestNumberOfColumns() const;
    platform::Size minCellSize() const { return m_minCellSize; }
    void setMinCellSize(platform::Size size) { m_minCellSize = size; }

    // Fits the cells to the enclosing view.
    void recomputeLayout();
    void clearAllCells();
    void setShowInsertionLocation(bool show);
    // A point of the window's coordinates.
    void updateInsertionPoint(platform::Point pointInWindow);
    // The bar's line (from, to) in the matrix's coordinates; none while it is hidden.
    std::optional<std::pair<platform::Point, platform::Point>> insertionLine() const;
    void drawInsertionPosition();

    RKListMatrixDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(RKListMatrixDelegate* delegate) { m_pDelegate = delegate; }

    // ---- events
    void mouseDown(const platform::Event& event) override;
    void mouseUp(const platform::Event& event) override;
    void mouseDragged(const platform::Event& event) override;
    void rightMouseDown(const platform::Event& event) override;
    std::shared_ptr<platform::Menu> menuForEvent(const platform::Event& event);
    bool acceptsFirstMouse(const platform::Event*) const override { return true; }
    void drawRect(platform::Rect dirtyRect) override;

    // ---- dragging
    unsigned draggingSourceOperationMaskForLocal(bool) const { return platform::kDragOperationGeneric; }
    bool hasReorderPBoardType(const platform::DraggingInfo& info) const;
    unsigned draggingEntered(const platform::DraggingInfo& info) override;
    unsigned draggingUpdated(const platform::DraggingInfo& info) override;
    void draggingExited(const platform::DraggingInfo& info) override;
    bool prepareForDragOperation(const platform::DraggingInfo& info) override;
    bool performDragOperation(const platform::DraggingInfo& info) override;
    const std::vector<std::string>& registeredDraggedTypes() const { return m_draggedTypes; }

private:
    // The enclosing view's frame (the superview's bounds; the own frame without one).
    platform::Rect enclosingFrame() const;
    platform::ButtonCell* pressedCell() const { return cellAtPoint(m_downPoint); }

    platform::Point m_downPoint;
    bool m_bShowInsertionLocation = false;
    int m_insertionIndex = -1;
    int m_insertionRow = -1;
    int m_insertionColumn = -1;
    int m_numberOfItems = 0;
    platform::Size m_minCellSize;
    RKListMatrixDelegate* m_pDelegate = nullptr;
    std::vector<std::string> m_draggedTypes;
};

} // namespace appkit
