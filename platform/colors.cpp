/*
 * Builds colours through factory methods and gives them back as calibrated RGB or as a log line.
 * All kinds share the same fields, and the space tag tells which of them count: a catalogue colour
 * adds its list and name to the components, while a pattern keeps its image name in the list
 * field.
 */
#include "platform/colors.h"

#include <cstdio>

namespace platform
{

Color Color::colorWithCalibratedRed(double red, double green, double blue, double alpha)
{
    return Color(ColorSpace::CalibratedRGB, red, green, blue, alpha);
}

Color Color::colorWithDeviceRed(double red, double green, double blue, double alpha)
{
    return Color(ColorSpace::DeviceRGB, red, green, blue, alpha);
}

Color Color::colorWithCalibratedWhite(double white, double alpha)
{
    // The level goes into all three channels, so the conversion needs no case for white: 0.5 gives
    // red, green and blue of 0.5.
    return Color(ColorSpace::CalibratedWhite, white, white, white, alpha);
}

Color Color::colorWithCatalogName(const std::string& list, const std::string& name, double red, double green,
                                  double blue, double alpha)
{
    Color color(ColorSpace::Named, red, green, blue, alpha);
    color.m_list = list;
    color.m_name = name;
    return color;
}

Color Color::colorWithPatternImage(const std::string& imageName)
{
    Color color(ColorSpace::Pattern, 0.0, 0.0, 0.0, 1.0);
    color.m_list = imageName;
    return color;
}

std::optional<Color> Color::colorUsingCalibratedRGB() const
{
    if (m_space == ColorSpace::Pattern)
        return std::nullopt;
    // The components are taken over unchanged, device RGB included; a catalogue colour loses its
    // list and name here.
    return colorWithCalibratedRed(m_red, m_green, m_blue, m_alpha);
}

std::string Color::description() const
{
    // snprintf cuts a longer text to 159 characters and still terminates it.
    char buffer[160];
    switch (m_space)
    {
    case ColorSpace::Pattern:
        std::snprintf(buffer, sizeof buffer, "NSPatternColorSpace %s", m_list.c_str());
        return buffer;
    case ColorSpace::Named:
        std::snprintf(buffer, sizeof buffer, "NSNamedColorSpace %s %s", m_list.c_str(), m_name.c_str());
        return buffer;
    case ColorSpace::CalibratedWhite:
        std::snprintf(buffer, sizeof buffer, "NSCalibratedWhiteColorSpace %g %g", m_red, m_alpha);
        return buffer;
    case ColorSpace::DeviceRGB:
        std::snprintf(buffer, sizeof buffer, "NSDeviceRGBColorSpace %g %g %g %g", m_red, m_green, m_blue,
                      m_alpha);
        return buffer;
    case ColorSpace::CalibratedRGB:
        break;
    }
    std::snprintf(buffer, sizeof buffer, "NSCalibratedRGBColorSpace %g %g %g %g", m_red, m_green, m_blue,
                  m_alpha);
    return buffer;
}

} // namespace platform
