// The platform's colours: a family of colour objects, handed around by reference. A plain colour has
// components in a colour space; a catalogue (named) colour keeps its list and name beside its RGB value;
// a pattern colour paints with an image and has no RGB form. The application derives colours of its
// own (materials) and registers them with the archive so that they travel over the pasteboard.
//
// Colours are shared objects (ColorRef, null = no colour). The plain ones never change once made;
// subclasses may be mutable.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/geometry.h"

typedef struct _cairo cairo_t;

namespace platform
{

class Archiver;
class Unarchiver;
class Image;
class Pasteboard;
class Color;
using ColorRef = std::shared_ptr<Color>;

// Colour-space names, as colour objects answer colorSpaceName().
extern const char* const NSCalibratedRGBColorSpace;   // "NSCalibratedRGBColorSpace"
extern const char* const NSDeviceRGBColorSpace;       // "NSDeviceRGBColorSpace"
extern const char* const NSCalibratedWhiteColorSpace; // "NSCalibratedWhiteColorSpace"
extern const char* const NSNamedColorSpace;           // "NSNamedColorSpace"
extern const char* const NSPatternColorSpace;         // "NSPatternColorSpace"

// The pasteboard type of one archived colour.
extern const char* const NSColorPboardType; // "NSColorPboardType"

enum class ColorSpace
{
    CalibratedRGB,
    DeviceRGB,
    CalibratedWhite,
    Named,
    Pattern,
    Custom, // a subclass's own space (colorSpaceName tells which)
};

class Color : public std::enable_shared_from_this<Color>
{
public:
    virtual ~Color() = default;

    // Components in [0, 1]; values outside are kept, as given.
    static ColorRef colorWithCalibratedRed(double red, double green, double blue, double alpha);
    static ColorRef colorWithDeviceRed(double red, double green, double blue, double alpha);
    static ColorRef colorWithCalibratedWhite(double white, double alpha);
    // A catalogue colour: its list, its name, and the RGB value the list gives it.
    static ColorRef colorWithCatalogName(const std::string& list, const std::string& name, double red,
                                         double green, double blue, double alpha);
    // A colour that paints with the image (null image: null colour).
    static ColorRef colorWithPatternImage(std::shared_ptr<Image> image);
    // A colour that paints with the bundle image of that name (kept by name; the image is looked up
    // when drawn).
    static ColorRef colorWithPatternImageNamed(const std::string& imageName);
    static ColorRef whiteColor();
    static ColorRef blackColor();
    static ColorRef lightGrayColor();
    // The window background the platform draws (a light grey).
    static ColorRef windowBackgroundColor();

    virtual ColorSpace colorSpace() const { return m_space; }
    // "NSCalibratedRGBColorSpace" and the like; subclasses answer their own name.
    virtual std::string colorSpaceName() const;
    // The colour in the named space: itself when already there; calibrated or device RGB, white from
    // RGB (luminance), RGB from white; null when it cannot be converted (a pattern has no RGB form;
    // only a pattern answers the pattern space).
    virtual ColorRef colorUsingColorSpaceName(const std::string& spaceName) const;
    // colorUsingColorSpaceName(NSCalibratedRGBColorSpace).
    ColorRef colorUsingCalibratedRGB() const { return colorUsingColorSpaceName(NSCalibratedRGBColorSpace); }

    // RGB components (white for all three in a white space). A pattern answers 0, 0, 0, 1.
    virtual double redComponent() const { return m_red; }
    virtual double greenComponent() const { return m_green; }
    virtual double blueComponent() const { return m_blue; }
    virtual double alphaComponent() const { return m_alpha; }
    void getRed(double* red, double* green, double* blue, double* alpha) const;
    // The same colour with another alpha (a new object).
    virtual ColorRef colorWithAlphaComponent(double alpha) const;

    const std::string& catalogName() const { return m_list; }
    const std::string& colorName() const { return m_name; }
    // The pattern's image; null for other colours (and for a pattern named after a missing image).
    virtual std::shared_ptr<Image> patternImage() const;

    // Makes the colour the cairo context's source (a pattern paints its image tiled).
    virtual void set(cairo_t* cairo) const;
    // Draws the colour's swatch into the rectangle of the context's user space: a plain colour fills
    // it (an opaque swatch when alpha is 1, else the colour over a black/white split so alpha shows);
    // a pattern tiles its image. flipped: the context's user space runs y down.
    virtual void drawSwatchInRect(cairo_t* cairo, Rect rect, bool flipped) const;
    void drawSwatchInRect(cairo_t* cairo, Rect rect) const { drawSwatchInRect(cairo, rect, false); }

    // The default colour stands for "no material"; only the application's default colours say yes.
    virtual bool isDefaultColor() const { return false; }
    // Same object; else the same space and components within 1e-6 (catalogue colours: same list and
    // name too). Subclasses refine it.
    virtual bool isEqualTo(const ColorRef& other) const;
    // A new object holding the same colour (subclasses copy their own fields).
    virtual ColorRef copy() const;
    // The colour as a log line shows it.
    virtual std::string description() const;

    // Archiving (the unkeyed coder of platform/base/archiver.h). encodeWithCoder writes the platform
    // colour's own items (space code, components, list, name, pattern image name); a subclass calls
    // the base first, then writes its own. The class name written in front of the colour selects the
    // decoder: "NSColor" for the platform's, subclasses register theirs (registerColorClass).
    virtual std::string archiveClassName() const { return "NSColor"; }
    virtual void encodeWithCoder(Archiver& coder) const;
    // Reads what encodeWithCoder wrote into this object; false when the bytes do not hold it (then the
    // caller drops the object).
    virtual bool initWithCoder(Unarchiver& coder);

    // The archive of the colour (class name, then encodeWithCoder) and back. Null for bytes that hold
    // no colour, whatever they are.
    static std::vector<unsigned char> archivedData(const Color& color);
    static ColorRef colorFromArchivedData(const unsigned char* bytes, size_t length);
    // Subclasses register a maker of an empty object for their archive class name.
    using ColorMaker = ColorRef (*)();
    static void registerColorClass(const std::string& className, ColorMaker maker);

    // The pasteboard road: declares nothing; writes the archive under NSColorPboardType.
    void writeToPasteboard(Pasteboard& pasteboard) const;
    // The colour on the pasteboard, or null.
    static ColorRef colorFromPasteboard(const Pasteboard& pasteboard);

protected:
    Color(ColorSpace space, double red, double green, double blue, double alpha)
        : m_space(space), m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
    {
    }
    Color(const Color&) = default;
    Color& operator=(const Color&) = default;

    ColorSpace m_space;
    double m_red;
    double m_green;
    double m_blue;
    double m_alpha;
    std::string m_list; // of a catalogue colour, or the image name of a named pattern
    std::string m_name;
    std::shared_ptr<Image> m_pattern;
};

} // namespace platform

using NSColor = platform::Color;
