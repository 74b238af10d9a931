// The platform's colour: components in a colour space, as the window side hands colours around.
// RGB and white colours convert to calibrated RGB; a catalogue (named) colour keeps its list and name
// beside its RGB value; a pattern colour has no RGB form.
#pragma once

#include <optional>
#include <string>

namespace platform
{

enum class ColorSpace
{
    CalibratedRGB,
    DeviceRGB,
    CalibratedWhite,
    Named,
    Pattern,
};

class Color
{
public:
    // Components in [0, 1]; values outside are kept, as given.
    static Color colorWithCalibratedRed(double red, double green, double blue, double alpha);
    static Color colorWithDeviceRed(double red, double green, double blue, double alpha);
    static Color colorWithCalibratedWhite(double white, double alpha);
    // A catalogue colour: its list, its name, and the RGB value the list gives it.
    static Color colorWithCatalogName(const std::string& list, const std::string& name, double red,
                                      double green, double blue, double alpha);
    // A colour that paints with the named image.
    static Color colorWithPatternImage(const std::string& imageName);

    ColorSpace colorSpace() const { return m_space; }
    // The colour in calibrated RGB; nothing for a pattern.
    std::optional<Color> colorUsingCalibratedRGB() const;

    double redComponent() const { return m_red; }
    double greenComponent() const { return m_green; }
    double blueComponent() const { return m_blue; }
    double alphaComponent() const { return m_alpha; }
    const std::string& catalogName() const { return m_list; }
    const std::string& colorName() const { return m_name; }
    // The colour as a log line shows it.
    std::string description() const;

private:
    Color(ColorSpace space, double red, double green, double blue, double alpha)
        : m_space(space), m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
    {
    }

    ColorSpace m_space;
    double m_red;
    double m_green;
    double m_blue;
    double m_alpha;
    std::string m_list; // of a catalogue colour, or the image of a pattern
    std::string m_name;
};

} // namespace platform
