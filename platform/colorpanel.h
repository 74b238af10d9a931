// The shared colour panel, headless: it keeps the colour the user chose last. Until a colour is
// chosen the panel shows its default colour, which names no material.
#pragma once

#include <cstdint>
#include <optional>

namespace platform
{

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

private:
    std::optional<PanelColor> m_color;
};

} // namespace platform
