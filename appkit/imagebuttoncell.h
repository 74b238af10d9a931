// A button cell for thumbnail grids (the list matrix's): an image fitted into the cell above a
// centred title (each paragraph one line, cut in the middle when too long), an optional drop shadow,
// and a border that shows selection: yellow when on, the selection colour when highlighted, else grey.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/matrix.h"

namespace appkit
{

class RKImageButtonCell : public platform::ButtonCell
{
public:
    RKImageButtonCell();
    std::unique_ptr<platform::ButtonCell> copy() const override
    {
        return std::make_unique<RKImageButtonCell>(*this);
    }

    // Forgets the laid-out title.
    void setTitle(const platform::String& title) override;
    // Lays the title out for a container of that size (nothing kept for an empty title).
    void setUpTitleLayoutWithSize(platform::Size size);
    // The laid-out lines and their height; none before a layout or for an empty title.
    const std::vector<std::string>& titleLines() const { return m_titleText; }
    double titleHeight() const { return m_titleHeight; }

    bool dropShadow() const { return m_bDropShadow; }
    void setDropShadow(bool flag) { m_bDropShadow = flag; }

    // Where the image goes within a cell frame of a flipped or unflipped view (after the title
    // layout); none without an image.
    std::optional<platform::Rect> imageRectForFrame(platform::Rect frame, bool flipped);
    void drawInteriorWithFrame(platform::Rect frame, platform::View& view) override;

    // Border colours.
    static constexpr double kOnColour[3] = {1.0, 1.0, 0.0};
    static constexpr double kHighlightColour[3] = {56 / 255.0, 117 / 255.0, 214 / 255.0};
    static constexpr double kGrayColour[3] = {0.5, 0.5, 0.5};

private:
    std::vector<std::string> m_titleText;
    platform::Size m_layoutSize;
    double m_titleHeight = 0.0;
    bool m_bLaidOut = false;
    bool m_bDropShadow = true;
};

} // namespace appkit
