// A small floating panel with one row or column of image buttons under (or beside) a mini title bar.
// Dragged near the screen's top a column turns into a row, near a side a row turns into a column;
// the frame is kept in the user defaults under the palette's title.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "appkit/windowtitleview.h"
#include "platform/views/window.h"

namespace platform
{
class ButtonCell;
class Image;
class Matrix;
} // namespace platform

namespace appkit
{

class RKToolPalette : public platform::Panel, public RKWindowSnapping, public RKMovingWindow
{
public:
    explicit RKToolPalette(int controlSize);

    int controlSize() const { return m_controlSize; }
    int numberOfButtons() const { return m_numberOfButtons; }
    platform::Matrix* buttonMatrix() const { return m_pMatrix; }
    RKWindowTitleView* titleView() const { return m_pTitleView; }
    int orientation() const { return m_orientation; }

    platform::ButtonCell* buttonAtIndex(int index);
    platform::ButtonCell* addButton(std::shared_ptr<platform::Image> image, platform::Responder* target,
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
    platform::Matrix* m_pMatrix = nullptr;
    int m_numberOfButtons = 0;
    int m_orientation = 0;
    int m_controlSize = 0;
};

// The image brought to a palette button's size: 24 points for the regular size, else 16; used as
// it is when both sides are within 2 points of that, else redrawn whole at that size.
std::shared_ptr<platform::Image> ImageWithAdjustedSize(std::shared_ptr<platform::Image> image,
                                                       int controlSize);

} // namespace appkit
