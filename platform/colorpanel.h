// The shared colour panel, headless: it keeps the colour the user chose last. Until a colour is
// chosen the panel shows its default colour, which names no material. An active colour well
// (platform/colorwell.h) is the panel's well: the colours the user chooses go to it.
#pragma once

#include <cstdint>
#include <optional>

namespace platform
{

class ColorWell;

struct PanelColor
{
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t alpha;
};

class ColorPanel
{
public:
    static ColorPanel& shared();

    // Empty while the panel shows its default colour.
    const std::optional<PanelColor>& color() const { return m_color; }
    void setColor(const PanelColor& color) { m_color = color; }
    // Back to the default colour.
    void resetColor() { m_color.reset(); }

    // What the user does in the panel: the colour becomes the panel's, and the active well takes it
    // (sending its action).
    void chooseColor(const PanelColor& color);

    // Shown since a well or the Colors item brought the panel up; with a display the backend shows it.
    bool isVisible() const { return m_bVisible; }
    void orderFront();
    void orderOut();

    // The active well; null when none. Wells attach and detach themselves as they activate.
    ColorWell* activeWell() const { return m_pWell; }
    void attachWell(ColorWell* well);
    void detachWell(ColorWell* well);

private:
    std::optional<PanelColor> m_color;
    ColorWell* m_pWell = nullptr;
    bool m_bVisible = false;
};

} // namespace platform
