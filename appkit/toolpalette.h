// A small floating panel with one row or column of image buttons under (or beside) a mini title bar.
// Dragged near the screen's top a column turns into a row, near a side a row turns into a column;
// the frame is kept in the user defaults under the palette's title.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "appkit/windowtitleview.h"
#include "platform/window.h"

namespace platform
{
class Image;
}

namespace appkit
{

// One button of the palette: an image that is pushed on and off.
struct RKButtonCell
{
    std::shared_ptr<platform::Image> image;
    platform::Object* target = nullptr;
    std::string action;
    int tag = 0;
    int state = 0;
};

// Cells in rows and columns of one size, without spacing.
class RKButtonMatrix : public platform::View
{
public:
    explicit RKButtonMatrix(platform::Rect frame) : View(frame) {}
    int numberOfRows() const { return m_rows; }
    int numberOfColumns() const { return m_columns; }
    platform::Size cellSize() const { return m_cellSize; }
    void setCellSize(platform::Size size) { m_cellSize = size; }
    // Null outside the matrix.
    RKButtonCell* cellAtRowColumn(int row, int column);
    void addRow();
    void addColumn();
    // The cells become rows x columns, in order, the rest empty.
    void renewRows(int rows, int columns, std::vector<RKButtonCell> cells);
    const std::vector<RKButtonCell>& cells() const { return m_cells; }
    void sizeToCells();

    bool acceptsFirstMouse(const platform::Event*) const override { return true; }
    void mouseDown(const platform::Event& event) override;
    void mouseUp(const platform::Event& event) override;
    void drawRect(platform::Rect dirtyRect) override;

private:
    // The cell under a point of the view; -1 outside.
    int indexAt(platform::Point point) const;

    int m_rows = 1;
    int m_columns = 1;
    platform::Size m_cellSize;
    std::vector<RKButtonCell> m_cells{RKButtonCell{}};
    int m_pressed = -1;
};

class RKToolPalette : public platform::Panel, public RKWindowSnapping, public RKMovingWindow
{
public:
    explicit RKToolPalette(int controlSize);

    int controlSize() const { return m_controlSize; }
    int numberOfButtons() const { return m_numberOfButtons; }
    RKButtonMatrix* buttonMatrix() const { return m_pMatrix; }
    RKWindowTitleView* titleView() const { return m_pTitleView; }
    int orientation() const { return m_orientation; }

    RKButtonCell* buttonAtIndex(int index);
    RKButtonCell* addButton(std::shared_ptr<platform::Image> image, platform::Object* target,
                            std::string action, int tag);
    void setImageForButtonAtIndex(std::shared_ptr<platform::Image> image, int index);
    void setOrientation(int orientation);
    void toggleOrientation(void* sender) { setOrientation(m_orientation == 0 ? 1 : 0); }
    void setControlSize(int controlSize);

    bool setFrameFromDefault();
    void saveDefaultFrame();
    bool constrainToScreen();
    platform::Rect snapFrame(platform::Rect proposed) override;
    void finishedMoving() override { saveDefaultFrame(); }

    std::string frameKey() const { return "RKToolPalette_" + title().utf8() + "_frame"; }

private:
    void growBy(platform::Size oldMatrixSize);

    RKWindowTitleView* m_pTitleView = nullptr;
    RKButtonMatrix* m_pMatrix = nullptr;
    int m_numberOfButtons = 0;
    int m_orientation = 0;
    int m_controlSize = 0;
};

// The image brought to a palette button's size: 24 points for the regular size, else 16; used as
// it is when both sides are within 2 points of that, else redrawn whole at that size.
std::shared_ptr<platform::Image> ImageWithAdjustedSize(std::shared_ptr<platform::Image> image,
                                                       int controlSize);

} // namespace appkit
