/*
 * Makes colours in several spaces, converts, compares and paints them with cairo, and turns them
 * into bytes for archives and the pasteboard. A colour keeps a space tag, four components and, for
 * named and pattern colours, extra strings or an image; the tag decides which of these count.
 * Painting reads the components directly, except for patterns, which become a repeating cairo
 * source. Archiving writes a class name, then a space code, then fields that depend on the space;
 * reading must take them back in exactly that order and gives null when something does not fit.
 */
#include "platform/colors/colors.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/base/archiver.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "platform/pasteboard/pasteboard.h"

namespace platform
{

// Callers pass these names as strings and they are compared by content, so changing the text
// changes which conversions are recognised.
const char* const NSCalibratedRGBColorSpace = "NSCalibratedRGBColorSpace";
const char* const NSDeviceRGBColorSpace = "NSDeviceRGBColorSpace";
const char* const NSCalibratedWhiteColorSpace = "NSCalibratedWhiteColorSpace";
const char* const NSNamedColorSpace = "NSNamedColorSpace";
const char* const NSPatternColorSpace = "NSPatternColorSpace";
const char* const NSColorPboardType = "NSColorPboardType";

namespace
{

constexpr double kTolerance = 1e-6;

// The map is built on the first call, so a class can be registered from another file's static
// initialiser whatever the initialisation order.
std::map<std::string, Color::ColorMaker>& ColorClasses()
{
    static std::map<std::string, Color::ColorMaker> s_classes;
    return s_classes;
}

bool Near(double a, double b)
{
    return std::fabs(a - b) <= kTolerance;
}

// Answers the first representation that has a bitmap, or null when there is none. The pointer is
// borrowed: it is good only while the image keeps that representation.
const BitmapImageRep* FirstBitmap(const Image& image)
{
    for (const ImageRepresentation& rep : image.representations())
        if (rep.bitmap)
            return rep.bitmap.get();
    return nullptr;
}

// Two images paint alike: the same object, or bitmaps of one size with the same pixels.
bool SameImage(const std::shared_ptr<Image>& a, const std::shared_ptr<Image>& b)
{
    // Also covers two null pointers, which is how pattern colours known only by name pass this
    // test.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    const BitmapImageRep* pa = FirstBitmap(*a);
    const BitmapImageRep* pb = FirstBitmap(*b);
    // Without a bitmap on both sides there are no pixels to compare, so such images are equal only
    // as the same object. Checking the dimensions first keeps the loop below inside both bitmaps.
    if (pa == nullptr || pb == nullptr || pa->pixelsWide() != pb->pixelsWide() ||
        pa->pixelsHigh() != pb->pixelsHigh())
        return false;
    for (int y = 0; y < pa->pixelsHigh(); ++y)
        for (int x = 0; x < pa->pixelsWide(); ++x)
        {
            // Four bytes are compared per pixel, and the loop stops at the first difference; equal
            // images cost a full scan.
            uint8_t ca[4];
            uint8_t cb[4];
            pa->colorAt(x, y, ca);
            pb->colorAt(x, y, cb);
            if (std::memcmp(ca, cb, 4) != 0)
                return false;
        }
    return true;
}

// Archive codes of the spaces; they never change once written.
unsigned char SpaceCode(ColorSpace space)
{
    switch (space)
    {
    case ColorSpace::CalibratedRGB:
        return 0;
    case ColorSpace::DeviceRGB:
        return 1;
    case ColorSpace::CalibratedWhite:
        return 2;
    case ColorSpace::Named:
        return 3;
    case ColorSpace::Pattern:
        return 4;
    case ColorSpace::Custom:
        break;
    }
    return 5;
}

// The reverse of SpaceCode: the position in the table is the code, so the order must match the
// numbers there. Code 4 gives Pattern; code 6 is past the end and gives nothing, which makes the
// reader refuse the archive.
std::optional<ColorSpace> SpaceFromCode(unsigned char code)
{
    static const ColorSpace spaces[] = {ColorSpace::CalibratedRGB,   ColorSpace::DeviceRGB,
                                        ColorSpace::CalibratedWhite, ColorSpace::Named,
                                        ColorSpace::Pattern,         ColorSpace::Custom};
    if (code >= sizeof spaces / sizeof spaces[0])
        return std::nullopt;
    return spaces[code];
}

// A repeating source of the image's pixels, one tile per image size in points, its top-left tile
// corner at (x, y); upright whether the user space runs y up or down.
cairo_pattern_t* TilePattern(const Image& image, double x, double y, bool flipped)
{
    cairo_surface_t* surface = image.newCairoSurface();
    if (surface == nullptr)
        return nullptr;
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    Size size = image.size();
    // An image without a usable size is tiled at one point per pixel, which also keeps the
    // divisions below away from zero.
    if (size.width <= 0.0 || size.height <= 0.0)
        size = {double(w), double(h)};
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    // The pattern holds its own reference to the surface, so this one can be released at once.
    cairo_surface_destroy(surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // The pattern matrix maps user space to the image's pixels.
    cairo_matrix_t m;
    // Rows run down the user space when it runs y down, unless the image itself is flipped.
    const bool rowsDown = flipped != image.isFlipped();
    // A 32 by 32 pixel image of 16 by 16 points gets a scale of 2, so a tile repeats every 16
    // points. When y runs up and the image is not flipped, the vertical scale is -2: a point 8
    // below the tile's top has an offset of -8 and lands on pixel row 16.
    cairo_matrix_init_scale(&m, w / size.width, (rowsDown ? h : -h) / size.height);
    // Cairo applies this translation before the scale, so x and y are in user units and the point
    // (x, y) lands on pixel (0, 0).
    cairo_matrix_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pattern, &m);
    return pattern;
}

} // namespace

ColorRef Color::colorWithCalibratedRed(double red, double green, double blue, double alpha)
{
    return ColorRef(new Color(ColorSpace::CalibratedRGB, red, green, blue, alpha));
}

ColorRef Color::colorWithDeviceRed(double red, double green, double blue, double alpha)
{
    return ColorRef(new Color(ColorSpace::DeviceRGB, red, green, blue, alpha));
}

// The white level goes into all three components, so code that reads red, green and blue works on
// grey colours without a special case.
ColorRef Color::colorWithCalibratedWhite(double white, double alpha)
{
    return ColorRef(new Color(ColorSpace::CalibratedWhite, white, white, white, alpha));
}

// The components are stored beside the names, so painting and converting a named colour need no
// catalogue lookup.
ColorRef Color::colorWithCatalogName(const std::string& list, const std::string& name, double red,
                                     double green, double blue, double alpha)
{
    ColorRef color(new Color(ColorSpace::Named, red, green, blue, alpha));
    color->m_list = list;
    color->m_name = name;
    return color;
}

ColorRef Color::colorWithPatternImage(std::shared_ptr<Image> image)
{
    if (!image)
        return nullptr;
    ColorRef color(new Color(ColorSpace::Pattern, 0.0, 0.0, 0.0, 1.0));
    color->m_pattern = std::move(image);
    return color;
}

// Pattern colours reuse m_list for the image's name. Only the name is kept here; patternImage
// looks the image up each time it is asked.
ColorRef Color::colorWithPatternImageNamed(const std::string& imageName)
{
    ColorRef color(new Color(ColorSpace::Pattern, 0.0, 0.0, 0.0, 1.0));
    color->m_list = imageName;
    return color;
}

// Each call makes a new object, so compare such colours with isEqualTo and not by pointer.
ColorRef Color::whiteColor()
{
    return colorWithCalibratedWhite(1.0, 1.0);
}

ColorRef Color::blackColor()
{
    return colorWithCalibratedWhite(0.0, 1.0);
}

ColorRef Color::lightGrayColor()
{
    return colorWithCalibratedWhite(2.0 / 3.0, 1.0);
}

ColorRef Color::windowBackgroundColor()
{
    return colorWithCatalogName("System", "windowBackgroundColor", 0.93, 0.93, 0.93, 1.0);
}

std::string Color::colorSpaceName() const
{
    switch (m_space)
    {
    case ColorSpace::CalibratedRGB:
        return NSCalibratedRGBColorSpace;
    case ColorSpace::DeviceRGB:
        return NSDeviceRGBColorSpace;
    case ColorSpace::CalibratedWhite:
        return NSCalibratedWhiteColorSpace;
    case ColorSpace::Named:
        return NSNamedColorSpace;
    case ColorSpace::Pattern:
        return NSPatternColorSpace;
    case ColorSpace::Custom:
        break;
    }
    return std::string();
}

ColorRef Color::colorUsingColorSpaceName(const std::string& spaceName) const
{
    // This test comes first so that pattern and named colours can still answer for their own
    // space; the next test refuses them as targets.
    if (spaceName == colorSpaceName())
    {
        // Colours made by reference answer themselves; one living elsewhere answers a copy.
        if (ColorRef self = std::const_pointer_cast<Color>(weak_from_this().lock()))
            return self;
        return copy();
    }
    // A pattern has no single colour to convert, and a plain colour has no catalogue name or image
    // to gain. A named colour does convert to the other spaces, by its stored components.
    if (colorSpace() == ColorSpace::Pattern || spaceName == NSPatternColorSpace ||
        spaceName == NSNamedColorSpace)
        return nullptr;
    const double red = redComponent();
    const double green = greenComponent();
    const double blue = blueComponent();
    const double alpha = alphaComponent();
    if (spaceName == NSCalibratedRGBColorSpace)
        return colorWithCalibratedRed(red, green, blue, alpha);
    if (spaceName == NSDeviceRGBColorSpace)
        return colorWithDeviceRed(red, green, blue, alpha);
    // The weights add up to 1, so a grey keeps its level: 0.5 in all three gives 0.5. Pure red
    // gives 0.299 and pure green 0.587, and the hue is lost.
    if (spaceName == NSCalibratedWhiteColorSpace)
        return colorWithCalibratedWhite(0.299 * red + 0.587 * green + 0.114 * blue, alpha);
    return nullptr;
}

// A null pointer skips that component, so a caller can ask for just the ones it needs.
void Color::getRed(double* red, double* green, double* blue, double* alpha) const
{
    if (red != nullptr)
        *red = redComponent();
    if (green != nullptr)
        *green = greenComponent();
    if (blue != nullptr)
        *blue = blueComponent();
    if (alpha != nullptr)
        *alpha = alphaComponent();
}

ColorRef Color::colorWithAlphaComponent(double alpha) const
{
    // Changing a copy leaves this colour untouched for others who share it.
    ColorRef color = copy();
    color->m_alpha = alpha;
    return color;
}

std::shared_ptr<Image> Color::patternImage() const
{
    if (m_space != ColorSpace::Pattern)
        return nullptr;
    // An image given directly wins over the name; the lookup by name happens only when no image is
    // held.
    if (m_pattern)
        return m_pattern;
    return Image::imageNamed(m_list);
}

void Color::set(cairo_t* cairo) const
{
    if (cairo == nullptr)
        return;
    if (colorSpace() == ColorSpace::Pattern)
    {
        std::shared_ptr<Image> image = patternImage();
        cairo_matrix_t ctm;
        cairo_get_matrix(cairo, &ctm);
        // The tiles start at the user space origin, so neighbouring shapes filled under the same
        // transform continue one pattern. A positive ctm.yy means user y runs down, as device y
        // does, and that decides which way the image's rows go.
        cairo_pattern_t* pattern = image ? TilePattern(*image, 0.0, 0.0, ctm.yy > 0.0) : nullptr;
        if (pattern == nullptr)
        {
            // An image that is gone paints nothing.
            cairo_set_source_rgba(cairo, 0.0, 0.0, 0.0, 0.0);
            return;
        }
        cairo_set_source(cairo, pattern);
        // Cairo's context now holds its own reference to the pattern, so dropping ours does not
        // free it.
        cairo_pattern_destroy(pattern);
        return;
    }
    cairo_set_source_rgba(cairo, redComponent(), greenComponent(), blueComponent(), alphaComponent());
}

void Color::drawSwatchInRect(cairo_t* cairo, Rect rect, bool flipped) const
{
    if (cairo == nullptr || rect.isEmpty())
        return;
    // The clip and the source set below must not leak into the caller's context, so each path
    // after this line ends with cairo_restore.
    cairo_save(cairo);
    cairo_rectangle(cairo, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cairo);
    if (colorSpace() == ColorSpace::Pattern)
    {
        std::shared_ptr<Image> image = patternImage();
        // Tiling starts at the swatch's own top left corner and not at the origin, so the swatch
        // looks the same wherever it is drawn. With y running up, the top is at y + height.
        const double top = flipped ? rect.y : rect.y + rect.height;
        if (cairo_pattern_t* pattern = image ? TilePattern(*image, rect.x, top, flipped) : nullptr)
        {
            cairo_set_source(cairo, pattern);
            cairo_pattern_destroy(pattern);
            cairo_paint_with_alpha(cairo, alphaComponent());
        }
        cairo_restore(cairo);
        return;
    }
    // The two-tone ground makes transparency visible. Red at alpha 0.5 painted over it comes out
    // as (1, 0.5, 0.5) on the white half and (0.5, 0, 0) on the black half.
    if (alphaComponent() < 1.0)
    {
        // White above the diagonal from the bottom left to the top right, black below it.
        const double top = flipped ? rect.y : rect.y + rect.height;
        const double bottom = flipped ? rect.y + rect.height : rect.y;
        cairo_set_source_rgb(cairo, 1.0, 1.0, 1.0);
        cairo_paint(cairo);
        cairo_move_to(cairo, rect.x, bottom);
        cairo_line_to(cairo, rect.x + rect.width, top);
        cairo_line_to(cairo, rect.x + rect.width, bottom);
        cairo_close_path(cairo);
        cairo_set_source_rgb(cairo, 0.0, 0.0, 0.0);
        cairo_fill(cairo);
    }
    cairo_set_source_rgba(cairo, redComponent(), greenComponent(), blueComponent(), alphaComponent());
    cairo_paint(cairo);
    cairo_restore(cairo);
}

bool Color::isEqualTo(const ColorRef& other) const
{
    if (!other)
        return false;
    if (other.get() == this)
        return true;
    // Custom spaces share one enum value, so the names are compared too.
    if (colorSpace() != other->colorSpace() || colorSpaceName() != other->colorSpaceName())
        return false;
    if (colorSpace() == ColorSpace::Pattern)
    {
        if (!Near(alphaComponent(), other->alphaComponent()))
            return false;
        // Images are compared as held, without a lookup: two colours made from the same image name
        // match by name alone, and one made by name never equals one holding an image.
        return m_list == other->m_list && SameImage(m_pattern, other->m_pattern);
    }
    // Named colours must agree in list and name as well as in the components below; the same shade
    // under another name is a different colour.
    if (colorSpace() == ColorSpace::Named && (m_list != other->m_list || m_name != other->m_name))
        return false;
    return Near(redComponent(), other->redComponent()) && Near(greenComponent(), other->greenComponent()) &&
           Near(blueComponent(), other->blueComponent()) && Near(alphaComponent(), other->alphaComponent());
}

ColorRef Color::copy() const
{
    return ColorRef(new Color(*this));
}

std::string Color::description() const
{
    // snprintf stops at the buffer's end, so a long name is cut and the text stays terminated.
    char buffer[160];
    switch (colorSpace())
    {
    case ColorSpace::Pattern:
        std::snprintf(buffer, sizeof buffer, "NSPatternColorSpace %s", m_list.c_str());
        return buffer;
    case ColorSpace::Named:
        std::snprintf(buffer, sizeof buffer, "NSNamedColorSpace %s %s", m_list.c_str(), m_name.c_str());
        return buffer;
    case ColorSpace::CalibratedWhite:
        // The red component stands for the white level here. %g keeps six significant digits, so
        // the light grey above prints as 0.666667 and the text is not an exact record.
        std::snprintf(buffer, sizeof buffer, "NSCalibratedWhiteColorSpace %g %g", m_red, m_alpha);
        return buffer;
    case ColorSpace::CalibratedRGB:
    case ColorSpace::DeviceRGB:
    case ColorSpace::Custom:
        break;
    }
    std::snprintf(buffer, sizeof buffer, "%s %g %g %g %g", colorSpaceName().c_str(), redComponent(),
                  greenComponent(), blueComponent(), alphaComponent());
    return buffer;
}

// Writes the space code first, since it tells the reader which fields follow. Grey and pattern
// colours write their own fields and return; named colours write two strings and then go on to the
// four components at the end, as the RGB and custom spaces do. A change in order or type here
// needs the same change in initWithCoder.
void Color::encodeWithCoder(Archiver& coder) const
{
    const unsigned char code = SpaceCode(colorSpace());
    coder.encodeValueOfObjCType("C", &code);
    switch (colorSpace())
    {
    case ColorSpace::CalibratedWhite:
        coder.encodeValueOfObjCType("d", &m_red);
        coder.encodeValueOfObjCType("d", &m_alpha);
        return;
    case ColorSpace::Named:
        coder.encodeObject(m_list);
        coder.encodeObject(m_name);
        break;
    case ColorSpace::Pattern:
    {
        if (m_list.empty())
            coder.encodeNilObject();
        else
            coder.encodeObject(m_list);
        std::vector<uint8_t> png;
        const BitmapImageRep* bitmap = m_pattern ? FirstBitmap(*m_pattern) : nullptr;
        if (bitmap != nullptr)
        {
            try
            {
                png = bitmap->representationUsingType(BitmapImageRep::FileType::PNG, {});
            }
            catch (const ImageException&)
            {
                // A bitmap that cannot be written as PNG is left out; the flag then says 0 and the
                // colour is archived without its image.
                png.clear();
            }
        }
        const unsigned char hasImage = png.empty() ? 0 : 1;
        coder.encodeValueOfObjCType("C", &hasImage);
        if (hasImage)
        {
            coder.encodeDataObject(png);
            // The size in points is stored apart from the pixels because the two can differ, and
            // it sets how large a tile is. A PNG exists only if m_pattern gave a bitmap, so the
            // pointer is not null here.
            const Size size = m_pattern->size();
            coder.encodeValueOfObjCType("d", &size.width);
            coder.encodeValueOfObjCType("d", &size.height);
        }
        coder.encodeValueOfObjCType("d", &m_alpha);
        return;
    }
    case ColorSpace::CalibratedRGB:
    case ColorSpace::DeviceRGB:
    case ColorSpace::Custom:
        break;
    }
    const double components[4] = {redComponent(), greenComponent(), blueComponent(), alphaComponent()};
    for (const double& component : components)
        coder.encodeValueOfObjCType("d", &component);
}

// Reads the fields in the order encodeWithCoder wrote them. On false the colour may be half
// filled, so the caller must drop it, as colorFromArchivedData does.
bool Color::initWithCoder(Unarchiver& coder)
{
    unsigned char code = 0;
    if (!coder.decodeValueOfObjCType("C", &code))
        return false;
    const std::optional<ColorSpace> space = SpaceFromCode(code);
    if (!space)
        return false;
    m_space = *space;
    // The object may come from a registered maker with values already set; clearing them keeps
    // strings or an image of another space from staying behind.
    m_list.clear();
    m_name.clear();
    m_pattern.reset();
    switch (m_space)
    {
    case ColorSpace::CalibratedWhite:
        coder.decodeValueOfObjCType("d", &m_red);
        coder.decodeValueOfObjCType("d", &m_alpha);
        // Only one level is archived for greys, so green and blue are filled in again from red.
        m_green = m_blue = m_red;
        return !coder.failed();
    case ColorSpace::Named:
    {
        std::optional<std::string> list = coder.decodeString();
        std::optional<std::string> name = coder.decodeString();
        if (!list || !name)
            return false;
        m_list = std::move(*list);
        m_name = std::move(*name);
        break;
    }
    case ColorSpace::Pattern:
    {
        std::optional<std::string> name = coder.decodeString();
        unsigned char hasImage = 0;
        // The flag must be exactly 0 or 1; another value means the bytes are not in this layout.
        if (!name || !coder.decodeValueOfObjCType("C", &hasImage) || hasImage > 1)
            return false;
        m_red = m_green = m_blue = 0.0;
        if (hasImage == 1)
        {
            std::optional<std::vector<unsigned char>> png = coder.decodeData();
            Size size;
            coder.decodeValueOfObjCType("d", &size.width);
            coder.decodeValueOfObjCType("d", &size.height);
            // The reads above are checked together here, before the image is built. Infinite or
            // NaN sizes are refused, since they would spoil the tile scale.
            if (!png || coder.failed() || !std::isfinite(size.width) || !std::isfinite(size.height))
                return false;
            std::shared_ptr<BitmapImageRep> bitmap = BitmapImageRep::fromData(png->data(), png->size());
            if (!bitmap)
                return false;
            m_pattern = Image::withSize(size.width > 0.0 && size.height > 0.0 ? size : Size{});
            m_pattern->addRepresentation(std::move(bitmap));
        }
        else if (name->empty())
        {
            // A pattern with neither image nor name paints nothing: no colour.
            return false;
        }
        m_list = std::move(*name);
        return coder.decodeValueOfObjCType("d", &m_alpha);
    }
    case ColorSpace::CalibratedRGB:
    case ColorSpace::DeviceRGB:
    case ColorSpace::Custom:
        break;
    }
    // The RGB, custom and named spaces meet here. Failure is asked for once, after all four reads.
    coder.decodeValueOfObjCType("d", &m_red);
    coder.decodeValueOfObjCType("d", &m_green);
    coder.decodeValueOfObjCType("d", &m_blue);
    coder.decodeValueOfObjCType("d", &m_alpha);
    return !coder.failed();
}

// The class name goes in front so that the reader can make the right kind of object before it
// decodes the rest.
std::vector<unsigned char> Color::archivedData(const Color& color)
{
    Archiver coder;
    coder.encodeObject(color.archiveClassName());
    color.encodeWithCoder(coder);
    return coder.archiverData();
}

ColorRef Color::colorFromArchivedData(const unsigned char* bytes, size_t length)
{
    Unarchiver coder(bytes, length);
    std::optional<std::string> className = coder.decodeString();
    if (!className)
        return nullptr;
    ColorRef color;
    // The base class is made directly, with placeholder components that initWithCoder overwrites;
    // other names need a maker registered beforehand, or the archive is refused.
    if (*className == "NSColor")
        color = ColorRef(new Color(ColorSpace::CalibratedRGB, 0.0, 0.0, 0.0, 1.0));
    else
    {
        const auto found = ColorClasses().find(*className);
        if (found == ColorClasses().end() || found->second == nullptr)
            return nullptr;
        color = found->second();
    }
    // The colour counts only if the bytes end exactly where it does: leftover data gives null just
    // as a short archive does.
    if (!color || !color->initWithCoder(coder) || coder.failed() || !coder.isAtEnd())
        return nullptr;
    // Only a subclass has a space of its own.
    if (*className == "NSColor" && color->m_space == ColorSpace::Custom)
        return nullptr;
    return color;
}

// Registering a name again replaces its maker, and a null maker removes it. An empty name and
// "NSColor" are ignored, the latter because colorFromArchivedData handles it without the map.
void Color::registerColorClass(const std::string& className, ColorMaker maker)
{
    if (className.empty() || className == "NSColor")
        return;
    if (maker == nullptr)
        ColorClasses().erase(className);
    else
        ColorClasses()[className] = maker;
}

// The pasteboard carries the same bytes as an archive, so a colour of a subclass can be read back
// only where its class name is registered.
void Color::writeToPasteboard(Pasteboard& pasteboard) const
{
    pasteboard.setData(NSColorPboardType, archivedData(*this));
}

// Null means either that the pasteboard has no data of this type or that the data does not decode
// to a colour; the caller cannot tell which.
ColorRef Color::colorFromPasteboard(const Pasteboard& pasteboard)
{
    const std::optional<std::vector<unsigned char>> bytes = pasteboard.dataForType(NSColorPboardType);
    if (!bytes)
        return nullptr;
    return colorFromArchivedData(bytes->data(), bytes->size());
}

} // namespace platform
