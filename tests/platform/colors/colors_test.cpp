/*
 * Checks Color's conversions, equality, drawing and archiving against values worked out by hand.
 * The drawing tests paint on a Canvas whose black ground shows what stayed unpainted, and read
 * single device pixels back as channel triples. The archive tests assemble byte strings with
 * Object and Concat and use them both ways: the encoder must produce them and the decoder must
 * turn them back into an equal colour. TaggedColor plays a subclass with a field of its own, and
 * its archive decodes only while its class name is registered. That registry and the general
 * pasteboard outlive a single test, so the tests that change them put them back at the end.
 */
#include "platform/colors/colors.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/base/archiver.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "platform/pasteboard/pasteboard.h"

using namespace platform;
using Bytes = std::vector<unsigned char>;
using Rgb = std::array<int, 3>;

namespace
{

// A colour of the application's kind: its own space, one field of its own after the platform's items.
class TaggedColor : public Color
{
public:
    // Placeholder components for the object make() hands out; decoding replaces them through
    // initWithCoder.
    TaggedColor() : Color(ColorSpace::Custom, 0.0, 0.0, 0.0, 1.0) {}
    // Green and blue are fixed at 0.5 and 0.25; the expected components and archive bytes of the
    // tagged rows below rely on them.
    TaggedColor(double red, int tag) : Color(ColorSpace::Custom, red, 0.5, 0.25, 1.0), m_tag(tag) {}
    static ColorRef make() { return std::make_shared<TaggedColor>(); }

    std::string colorSpaceName() const override { return "TaggedColorSpace"; }
    // Has to match the name given to registerColorClass, since the archive starts with this string
    // and the decoder finds the factory by it.
    std::string archiveClassName() const override { return "TaggedColor"; }
    // The copy constructor carries m_tag along and keeps the dynamic type, which the copy test
    // compares with typeid.
    ColorRef copy() const override { return std::make_shared<TaggedColor>(*this); }
    bool isEqualTo(const ColorRef& other) const override
    {
        // A dynamic_cast of null yields null, so an absent colour and a colour of another class
        // both compare unequal here. The tag is compared before the base class looks at space and
        // components.
        auto* tagged = dynamic_cast<const TaggedColor*>(other.get());
        return tagged != nullptr && tagged->m_tag == m_tag && Color::isEqualTo(other);
    }
    void encodeWithCoder(Archiver& coder) const override
    {
        // The base items go first and the tag last; initWithCoder has to read in the same order,
        // or the tag's bytes would be taken for part of a component.
        Color::encodeWithCoder(coder);
        coder.encodeValueOfObjCType("i", &m_tag);
    }
    bool initWithCoder(Unarchiver& coder) override
    {
        // The && stops at the first failure, so the tag is not read after a failed base part, and
        // an archive cut inside the tag still reports failure.
        return Color::initWithCoder(coder) && coder.decodeValueOfObjCType("i", &m_tag);
    }
    int tag() const { return m_tag; }

private:
    // Exactly 32 bits wide, because the hand-made archive holds four bytes for it.
    int32_t m_tag = 0;
};

// A 2 x 2 image: red, green on the top row; blue, white below. One point per pixel.
std::shared_ptr<Image> QuadImage()
{
    std::shared_ptr<BitmapImageRep> bitmap =
        BitmapImageRep::create(2, 2, 8, 4, true, false, BitmapImageRep::ColorSpace::CalibratedRGB, 0, 0, 0);
    // Every pixel has alpha 255, so the channel values are the same whether or not they are
    // multiplied by alpha.
    const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // Copies both rows in one go, which relies on rows without padding: 2 pixels of 4 bytes make 8
    // bytes a row, 16 in all.
    std::copy(pixels, pixels + 16, bitmap->bitmapData());
    std::shared_ptr<Image> image = Image::withSize({2, 2});
    image->addRepresentation(bitmap);
    return image;
}

const Rgb kRed = {255, 0, 0};
const Rgb kGreen = {0, 255, 0};
const Rgb kBlue = {0, 0, 255};
const Rgb kWhite = {255, 255, 255};

// An opaque canvas in device pixels, top row first, with a user space that runs y up or down.
class Canvas
{
public:
    // The black ground is painted before the axes are turned. For y up, user y lands on device
    // height - y: with height 20, user 0 is the bottom edge and user 20 the top edge.
    Canvas(int width, int height, bool yUp)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          m_cairo(cairo_create(m_surface))
    {
        cairo_set_source_rgb(m_cairo, 0.0, 0.0, 0.0);
        cairo_paint(m_cairo);
        if (yUp)
        {
            cairo_translate(m_cairo, 0, height);
            cairo_scale(m_cairo, 1, -1);
        }
    }
    ~Canvas()
    {
        // The context holds its own reference to the surface, so the pixels are freed only once
        // both have been released.
        cairo_destroy(m_cairo);
        cairo_surface_destroy(m_surface);
    }
    cairo_t* cairo() const { return m_cairo; }
    // Takes device coordinates whichever way the user space runs, so one expected position serves
    // both directions.
    Rgb at(int x, int y) const
    {
        // Cairo may hold back drawing; without the flush the memory read below could be out of
        // date.
        cairo_surface_flush(m_surface);
        // Rows are stepped by the stride, which cairo may make larger than width * 4.
        const unsigned char* row =
            cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
        // ARGB32 is one 32-bit word in the machine's byte order, so reading whole words makes the
        // shifts below right on any machine. The top byte, alpha, is left out; the canvas is
        // opaque, so the premultiplied channels are the plain ones.
        const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
        return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
    }

private:
    // Declared before m_cairo because members are initialised in this order and the context is
    // created from the surface.
    cairo_surface_t* m_surface;
    cairo_t* m_cairo;
};

// Allows a difference of 1 per channel: half of 255 is 127.5, which may come out as 127 or 128.
bool Near(const Rgb& a, const Rgb& b)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 1)
            return false;
    return true;
}

std::string Show(const Rgb& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

TEST(Color, ConvertsBetweenSpaces)
{
    struct Case
    {
        const char* what;
        ColorRef color;
        const char* space;
        bool converts;
        // Rows that expect no conversion leave the components out; they are not looked at then.
        double red = 0, green = 0, blue = 0, alpha = 0;
    };
    const ColorRef rgb = Color::colorWithCalibratedRed(1.0, 0.5, 0.0, 0.25);
    const ColorRef device = Color::colorWithDeviceRed(0.2, 0.4, 0.6, 1.0);
    const ColorRef white = Color::colorWithCalibratedWhite(0.3, 0.5);
    const ColorRef named = Color::colorWithCatalogName("Basic", "Sky", 0.1, 0.2, 0.9, 1.0);
    const ColorRef pattern = Color::colorWithPatternImage(QuadImage());
    const ColorRef tagged = std::make_shared<TaggedColor>(0.75, 3);
    // The expected grey is the weighted sum of the channels of rgb: 0.299 + 0.2935 = 0.5925. Blue
    // is 0 there, so its term drops out.
    const double grey = 0.299 * 1.0 + 0.587 * 0.5;
    const Case cases[] = {
        {"rgb to device", rgb, NSDeviceRGBColorSpace, true, 1.0, 0.5, 0.0, 0.25},
        {"rgb to white", rgb, NSCalibratedWhiteColorSpace, true, grey, grey, grey, 0.25},
        {"rgb to pattern", rgb, NSPatternColorSpace, false},
        {"rgb to named", rgb, NSNamedColorSpace, false},
        {"rgb to nonsense", rgb, "NSNoSuchColorSpace", false},
        {"device to rgb", device, NSCalibratedRGBColorSpace, true, 0.2, 0.4, 0.6, 1.0},
        {"white to rgb", white, NSCalibratedRGBColorSpace, true, 0.3, 0.3, 0.3, 0.5},
        {"white to device", white, NSDeviceRGBColorSpace, true, 0.3, 0.3, 0.3, 0.5},
        {"named to rgb", named, NSCalibratedRGBColorSpace, true, 0.1, 0.2, 0.9, 1.0},
        {"pattern to rgb", pattern, NSCalibratedRGBColorSpace, false},
        {"pattern to white", pattern, NSCalibratedWhiteColorSpace, false},
        {"own space to rgb", tagged, NSCalibratedRGBColorSpace, true, 0.75, 0.5, 0.25, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ColorRef converted = c.color->colorUsingColorSpaceName(c.space);
        // A mismatch ends the whole test, so the calls below never go through a null pointer. For
        // rows where null is expected, the check passes and the loop moves on.
        ASSERT_EQ(converted != nullptr, c.converts);
        if (!converted)
            continue;
        EXPECT_EQ(converted->colorSpaceName(), c.space);
        EXPECT_NEAR(converted->redComponent(), c.red, 1e-9);
        EXPECT_NEAR(converted->greenComponent(), c.green, 1e-9);
        EXPECT_NEAR(converted->blueComponent(), c.blue, 1e-9);
        EXPECT_NEAR(converted->alphaComponent(), c.alpha, 1e-9);
    }
    // A colour asked for its own space is itself.
    for (const ColorRef& color : {rgb, device, white, named, pattern, tagged})
        EXPECT_EQ(color->colorUsingColorSpaceName(color->colorSpaceName()), color) << color->description();
    EXPECT_EQ(device->colorUsingCalibratedRGB()->colorSpace(), ColorSpace::CalibratedRGB);
    // A pattern has no components of its own.
    double r = 9, g = 9, b = 9, a = 9;
    // The variables start at 9, so an output the call left untouched would show up against the
    // expected opaque black.
    pattern->getRed(&r, &g, &b, &a);
    EXPECT_EQ((std::array<double, 4>{r, g, b, a}), (std::array<double, 4>{0, 0, 0, 1}));
}

TEST(Color, ComparesCopiesAndTakesAnotherAlpha)
{
    const ColorRef rgb = Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 0.4);
    const std::shared_ptr<Image> quad = QuadImage();
    struct Case
    {
        const char* what;
        ColorRef a;
        ColorRef b;
        bool equal;
    };
    // The component rows bracket the tolerance: a difference of 5e-7 still counts as equal, 1e-5
    // does not. Looks alone are not enough, since white 0.5 and RGB 0.5, 0.5, 0.5 differ by space.
    // Patterns compare by picture: the two QuadImage() results are separate objects with the same
    // pixels.
    const Case cases[] = {
        {"same object", rgb, rgb, true},
        {"same components", rgb, Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 0.4 + 5e-7), true},
        {"one component off", rgb, Color::colorWithCalibratedRed(0.1, 0.2, 0.3 + 1e-5, 0.4), false},
        {"other space", rgb, Color::colorWithDeviceRed(0.1, 0.2, 0.3, 0.4), false},
        {"none", rgb, nullptr, false},
        {"white against its RGB", Color::colorWithCalibratedWhite(0.5, 1.0),
         Color::colorWithCalibratedRed(0.5, 0.5, 0.5, 1.0), false},
        {"catalogue, same name", Color::colorWithCatalogName("L", "A", 1, 0, 0, 1),
         Color::colorWithCatalogName("L", "A", 1, 0, 0, 1), true},
        {"catalogue, other name", Color::colorWithCatalogName("L", "A", 1, 0, 0, 1),
         Color::colorWithCatalogName("L", "B", 1, 0, 0, 1), false},
        {"catalogue, other list", Color::colorWithCatalogName("L", "A", 1, 0, 0, 1),
         Color::colorWithCatalogName("M", "A", 1, 0, 0, 1), false},
        {"pattern, same pixels", Color::colorWithPatternImage(quad),
         Color::colorWithPatternImage(QuadImage()), true},
        {"pattern, same name", Color::colorWithPatternImageNamed("Paper"),
         Color::colorWithPatternImageNamed("Paper"), true},
        {"pattern, other name", Color::colorWithPatternImageNamed("Paper"),
         Color::colorWithPatternImageNamed("Cloth"), false},
        {"tagged, same tag", std::make_shared<TaggedColor>(0.5, 1), std::make_shared<TaggedColor>(0.5, 1),
         true},
        {"tagged, other tag", std::make_shared<TaggedColor>(0.5, 1), std::make_shared<TaggedColor>(0.5, 2),
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a->isEqualTo(c.b), c.equal);
        if (c.b)
        {
            // Asked the other way round too, because equality has to be symmetric, also where a
            // subclass adds its own condition.
            EXPECT_EQ(c.b->isEqualTo(c.a), c.equal);
        }
        // A copy is another object holding the same colour, of the same class.
        const ColorRef copy = c.a->copy();
        EXPECT_NE(copy, c.a);
        EXPECT_TRUE(copy->isEqualTo(c.a));
        // Dereferencing gives the dynamic type, so a subclass that inherited copy() and came back
        // as a plain Color would fail here.
        EXPECT_EQ(typeid(*copy), typeid(*c.a));
    }
    EXPECT_EQ(Color::colorWithPatternImage(nullptr), nullptr);

    // The new alpha goes to a new object; the checks below also see that the source still has its
    // 0.4.
    const ColorRef faded = rgb->colorWithAlphaComponent(0.9);
    EXPECT_NE(faded, rgb);
    EXPECT_EQ(faded->colorSpace(), ColorSpace::CalibratedRGB);
    EXPECT_DOUBLE_EQ(faded->alphaComponent(), 0.9);
    EXPECT_DOUBLE_EQ(faded->blueComponent(), 0.3);
    EXPECT_DOUBLE_EQ(rgb->alphaComponent(), 0.4);
    // A catalogue colour keeps its name under another alpha and does not turn into a plain RGB
    // colour.
    const ColorRef namedFaded =
        Color::colorWithCatalogName("L", "A", 1, 0, 0, 1)->colorWithAlphaComponent(0.5);
    EXPECT_EQ(namedFaded->colorName(), "A");
    EXPECT_DOUBLE_EQ(namedFaded->alphaComponent(), 0.5);
}

// Whichever way the user space runs, a swatch shows the same picture: opaque colours fill it; a
// translucent one lies over white in the top-left half and black in the bottom-right half.
TEST(Color, SwatchesShowTheColourUprightInEitherSpace)
{
    for (const bool yUp : {true, false})
    {
        SCOPED_TRACE(yUp ? "y up" : "y down");
        Canvas canvas(40, 20, yUp);
        // Both swatches span the full height of the canvas, so the same rectangles fit either
        // direction; only the last argument, true when y runs down, changes.
        Color::colorWithCalibratedRed(0.0, 0.0, 1.0, 1.0)
            ->drawSwatchInRect(canvas.cairo(), {0, 0, 20, 20}, !yUp);
        Color::colorWithCalibratedRed(1.0, 0.0, 0.0, 0.5)
            ->drawSwatchInRect(canvas.cairo(), {20, 0, 20, 20}, !yUp);
        EXPECT_EQ(canvas.at(1, 1), kBlue);
        EXPECT_EQ(canvas.at(18, 18), kBlue);
        // Half red over white gives 255, 127.5, 127.5, and over black 127.5, 0, 0. Counted from
        // the swatch's corner, the halves meet where x + y = 20: device (21, 12) is (1, 12), sum
        // 13, over white; (30, 17) is (10, 17), sum 27, over black. A split along the other
        // diagonal would separate (21, 12) from (30, 2).
        EXPECT_TRUE(Near(canvas.at(22, 2), {255, 128, 128})) << Show(canvas.at(22, 2));
        EXPECT_TRUE(Near(canvas.at(37, 17), {128, 0, 0})) << Show(canvas.at(37, 17));
        EXPECT_TRUE(Near(canvas.at(21, 12), {255, 128, 128})) << Show(canvas.at(21, 12));
        EXPECT_TRUE(Near(canvas.at(30, 2), {255, 128, 128})) << Show(canvas.at(30, 2));
        EXPECT_TRUE(Near(canvas.at(30, 17), {128, 0, 0})) << Show(canvas.at(30, 17));
    }
    // Nothing outside the rectangle.
    Canvas canvas(10, 10, false);
    // Covers pixels 2 to 5 in both directions, so (1, 1) and (6, 6) are the nearest diagonal
    // neighbours outside.
    Color::whiteColor()->drawSwatchInRect(canvas.cairo(), {2, 2, 4, 4});
    EXPECT_EQ(canvas.at(1, 1), (Rgb{0, 0, 0}));
    EXPECT_EQ(canvas.at(6, 6), (Rgb{0, 0, 0}));
    EXPECT_EQ(canvas.at(3, 3), kWhite);
}

// A pattern tiles its image from the swatch's top-left corner, top row at the top in either space;
// a flipped image shows its rows the other way up.
TEST(Color, PatternSwatchesTileTheirImage)
{
    for (const bool yUp : {true, false})
        for (const bool imageFlipped : {false, true})
        {
            SCOPED_TRACE(std::string(yUp ? "y up" : "y down") + (imageFlipped ? ", image flipped" : ""));
            std::shared_ptr<Image> image = QuadImage();
            image->setFlipped(imageFlipped);
            Canvas canvas(8, 8, yUp);
            // With y up, user y 1 to 6 becomes device 8 - 6 = 2 to 8 - 1 = 7, the same rows as the
            // other rectangle. The odd size of 5 cuts the last tile and shows the anchor: tiles
            // laid from the bottom edge would start row 2 with the image's bottom row.
            const Rect rect = yUp ? Rect{1, 1, 5, 5} : Rect{1, 2, 5, 5}; // device columns 1..5, rows 2..6
            Color::colorWithPatternImage(image)->drawSwatchInRect(canvas.cairo(), rect, !yUp);
            // Flipping swaps the rows but not the columns: blue and white move to the top, with
            // blue still on the left.
            const Rgb top[2] = {imageFlipped ? kBlue : kRed, imageFlipped ? kWhite : kGreen};
            const Rgb bottom[2] = {imageFlipped ? kRed : kBlue, imageFlipped ? kGreen : kWhite};
            for (int y = 2; y <= 6; ++y)
                for (int x = 1; x <= 5; ++x)
                {
                    // Row and column are counted from the swatch's corner (1, 2), not from the
                    // canvas's. Pixel (4, 3) gives row 1 % 2 = 1 and column 3 % 2 = 1, the tile's
                    // bottom right, white when unflipped.
                    const Rgb* row = (y - 2) % 2 == 0 ? top : bottom;
                    const Rgb expected = row[(x - 1) % 2];
                    EXPECT_EQ(canvas.at(x, y), expected) << x << "," << y;
                }
            EXPECT_EQ(canvas.at(0, 2), (Rgb{0, 0, 0}));
            EXPECT_EQ(canvas.at(6, 2), (Rgb{0, 0, 0}));
            EXPECT_EQ(canvas.at(1, 1), (Rgb{0, 0, 0}));
        }
}

TEST(Color, SetMakesTheColourTheSource)
{
    Canvas canvas(4, 4, false);
    Color::colorWithCalibratedWhite(1.0, 1.0)->set(canvas.cairo());
    cairo_paint(canvas.cairo());
    EXPECT_EQ(canvas.at(2, 2), kWhite);
    Color::colorWithDeviceRed(0.0, 1.0, 0.0, 0.5)->set(canvas.cairo());
    cairo_paint(canvas.cairo());
    // Half green over the white just painted: red and blue fall to 127.5 while green stays at 255.
    EXPECT_TRUE(Near(canvas.at(2, 2), {128, 255, 128})) << Show(canvas.at(2, 2));
    // A pattern paints its tiles from the user space's origin.
    Color::colorWithPatternImage(QuadImage())->set(canvas.cairo());
    cairo_paint(canvas.cairo());
    // The 2 x 2 tile repeats over the 4 x 4 canvas: (3, 0) is column 1 of row 0, green, and (2, 3)
    // is column 0 of row 1, blue.
    EXPECT_EQ(canvas.at(0, 0), kRed);
    EXPECT_EQ(canvas.at(3, 0), kGreen);
    EXPECT_EQ(canvas.at(2, 3), kBlue);
    // A pattern whose image is missing paints nothing.
    Color::colorWithPatternImageNamed("no such image anywhere")->set(canvas.cairo());
    cairo_paint(canvas.cairo());
    // The red left by the tiles above is still there; a plain colour painted in place of the
    // missing image would have covered it.
    EXPECT_EQ(canvas.at(0, 0), kRed);
}

// Each braced list in a call becomes a byte string of its own, so {0} stands for a single zero
// byte.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Object(unsigned char kind, const std::string& text)
{
    // A kind byte, then a four-byte length with the low byte first. Only the low byte is filled
    // in, so text must stay under 256 bytes. Object(1, "Red") is 1, 3, 0, 0, 0 and the three
    // letters.
    Bytes bytes = {kind, static_cast<unsigned char>(text.size()), 0, 0, 0};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Doubles as they stand in the archive: eight bytes each, low byte first.
const Bytes kOne = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};     // 1.0
const Bytes kHalf = {0, 0, 0, 0, 0, 0, 0xE0, 0x3F};    // 0.5
const Bytes kQuarter = {0, 0, 0, 0, 0, 0, 0xD0, 0x3F}; // 0.25
const Bytes kZero = {0, 0, 0, 0, 0, 0, 0, 0};          // 0.0

// Archives laid out by hand: the class name as a string object, the space code, then the space's items.
TEST(ColorArchive, HoldsTheItemsOfEachSpaceInOrder)
{
    struct Case
    {
        const char* what;
        ColorRef color;
        Bytes bytes;
    };
    const Bytes nsColor = Object(1, "NSColor");
    // The items depend on the space: white has two doubles, its level and alpha, while a catalogue
    // colour puts list and colour name before four doubles. The calibrated row is 12 bytes of
    // class name, 1 of space code and 32 of components, 45 in all. The tag 0x01020304 ends its row
    // as 4, 3, 2, 1.
    const Case cases[] = {
        {"calibrated", Color::colorWithCalibratedRed(1.0, 0.5, 0.25, 1.0),
         Concat({nsColor, {0}, kOne, kHalf, kQuarter, kOne})},
        {"device", Color::colorWithDeviceRed(0.0, 0.25, 0.5, 0.5),
         Concat({nsColor, {1}, kZero, kQuarter, kHalf, kHalf})},
        {"white", Color::colorWithCalibratedWhite(0.5, 0.25), Concat({nsColor, {2}, kHalf, kQuarter})},
        {"catalogue", Color::colorWithCatalogName("Basic", "Red", 1.0, 0.0, 0.0, 1.0),
         Concat({nsColor, {3}, Object(1, "Basic"), Object(1, "Red"), kOne, kZero, kZero, kOne})},
        {"named pattern", Color::colorWithPatternImageNamed("Paper"),
         Concat({nsColor, {4}, Object(1, "Paper"), {0}, kOne})},
        {"tagged", std::make_shared<TaggedColor>(1.0, 0x01020304),
         Concat({Object(1, "TaggedColor"), {5}, kOne, kHalf, kQuarter, kOne, {4, 3, 2, 1}})},
    };
    // Needed before the loop, since the tagged row cannot be decoded without its factory.
    Color::registerColorClass("TaggedColor", &TaggedColor::make);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Color::archivedData(*c.color), c.bytes);
        const ColorRef decoded = Color::colorFromArchivedData(c.bytes.data(), c.bytes.size());
        ASSERT_NE(decoded, nullptr);
        EXPECT_TRUE(decoded->isEqualTo(c.color)) << decoded->description();
        EXPECT_EQ(decoded->colorSpaceName(), c.color->colorSpaceName());
        EXPECT_EQ(decoded->catalogName(), c.color->catalogName());
        EXPECT_EQ(decoded->colorName(), c.color->colorName());
        // Every cut of the archive, and one byte too many, holds no colour.
        for (size_t n = 0; n < c.bytes.size(); ++n)
            EXPECT_EQ(Color::colorFromArchivedData(c.bytes.data(), n), nullptr) << n;
        // A valid colour at the front is not enough; the decoder must also have used up the data
        // exactly.
        Bytes longer = c.bytes;
        longer.push_back(0);
        EXPECT_EQ(Color::colorFromArchivedData(longer.data(), longer.size()), nullptr);
    }
    // The class's own field came back too.
    const Bytes& tagged = cases[5].bytes;
    // The index above picks the tagged row, so a row inserted before it would shift it. The cast
    // shows that the registered factory made the object and not a plain Color.
    auto decoded =
        std::dynamic_pointer_cast<TaggedColor>(Color::colorFromArchivedData(tagged.data(), tagged.size()));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->tag(), 0x01020304);
    // Once the class is gone, so is its decoder.
    Color::registerColorClass("TaggedColor", nullptr);
    EXPECT_EQ(Color::colorFromArchivedData(tagged.data(), tagged.size()), nullptr);
}

TEST(ColorArchive, RoundTripsAPatternWithItsImage)
{
    const ColorRef pattern = Color::colorWithPatternImage(QuadImage())->colorWithAlphaComponent(0.5);
    const Bytes bytes = Color::archivedData(*pattern);
    const ColorRef decoded = Color::colorFromArchivedData(bytes.data(), bytes.size());
    ASSERT_NE(decoded, nullptr);
    EXPECT_TRUE(decoded->isEqualTo(pattern));
    EXPECT_DOUBLE_EQ(decoded->alphaComponent(), 0.5);
    ASSERT_NE(decoded->patternImage(), nullptr);
    EXPECT_EQ(decoded->patternImage()->size().width, 2.0);
    Canvas canvas(2, 2, false);
    // Drawn with alpha 1, because at 0.5 the pixels would be mixed with the white and black
    // backing.
    decoded->colorWithAlphaComponent(1.0)->drawSwatchInRect(canvas.cairo(), {0, 0, 2, 2}, true);
    EXPECT_EQ(canvas.at(1, 0), kGreen);
    // Green at top right and blue at bottom left together show that neither rows nor columns were
    // swapped on the way.
    EXPECT_EQ(canvas.at(0, 1), kBlue);
    for (size_t n = 0; n < bytes.size(); ++n)
        ASSERT_EQ(Color::colorFromArchivedData(bytes.data(), n), nullptr) << n;
}

// Carries no expected colour, as null is the answer for each row.
struct Case2
{
    const char* what;
    Bytes bytes;
};

// Whatever the bytes, a colour or null.
TEST(ColorArchive, BytesOfTheWrongShapeHoldNoColour)
{
    const Bytes nsColor = Object(1, "NSColor");
    // A complete set of components to end a row with, so that a row with one wrong item before it
    // is not refused merely for being short.
    const Bytes rgb = Concat({kOne, kHalf, kQuarter, kOne});
    // The length rows claim more than is there: FF FF FF 7F is 2147483647 with seven bytes
    // following, and 200 is followed by only 32. Lengths must therefore be held against the bytes
    // left before anything is taken. Codes are checked for range as well: 6 lies past the last
    // space code, 5, and the pattern's image flag is either 0 or 1.
    const Case2 cases[] = {
        {"nothing", {}},
        {"unknown class", Concat({Object(1, "NSColour"), {0}, rgb})},
        {"class name as data", Concat({Object(2, "NSColor"), {0}, rgb})},
        {"class name nil", Concat({Object(0, ""), {0}, rgb})},
        {"object kind 3", Concat({Object(3, "NSColor"), {0}, rgb})},
        {"class length past the end", Concat({{1, 0xFF, 0xFF, 0xFF, 0x7F}, Bytes(7, 'N')})},
        {"space code 6", Concat({nsColor, {6}, rgb})},
        {"own space without a class of its own", Concat({nsColor, {5}, rgb})},
        {"catalogue list as data", Concat({nsColor, {3}, Object(2, "Basic"), Object(1, "Red"), rgb})},
        {"catalogue name length past the end",
         Concat({nsColor, {3}, Object(1, "Basic"), {1, 200, 0, 0, 0}, rgb})},
        {"pattern without image or name", Concat({nsColor, {4}, Object(0, ""), {0}, kOne})},
        {"pattern image flag 2", Concat({nsColor, {4}, Object(1, "Paper"), {2}, kOne})},
        {"pattern image of no picture",
         Concat({nsColor, {4}, Object(0, ""), {1}, Object(2, "not a png"), kOne, kOne, kOne})},
        {"pattern image as a string",
         Concat({nsColor, {4}, Object(0, ""), {1}, Object(1, "x"), kOne, kOne, kOne})},
    };
    for (const Case2& c : cases)
        EXPECT_EQ(Color::colorFromArchivedData(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    // A null pointer is refused even with a length that claims 40 bytes, so nothing may be read
    // before that check.
    EXPECT_EQ(Color::colorFromArchivedData(nullptr, 40), nullptr);
}

// The pasteboard road: the archive goes under its type beside what is there already, and comes back.
TEST(ColorArchive, TravelsOverThePasteboard)
{
    // This board is shared by the whole process, so the test first declares its own contents and
    // clears them at the end.
    Pasteboard& board = Pasteboard::general();
    board.declareTypes({"other"});
    board.setData("other", {1});
    EXPECT_EQ(Color::colorFromPasteboard(board), nullptr);
    const ColorRef color = Color::colorWithCatalogName("Basic", "Red", 1.0, 0.0, 0.0, 1.0);
    color->writeToPasteboard(board);
    // Writing the colour adds its type and does not declare the board anew, which would have
    // dropped "other".
    EXPECT_TRUE(board.hasType("other"));
    EXPECT_EQ(*board.dataForType(NSColorPboardType), Color::archivedData(*color));
    // A newly constructed Pasteboard finds the colour written through general(), so the contents
    // do not belong to the single object.
    const ColorRef back = Color::colorFromPasteboard(Pasteboard());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEqualTo(color));
    // Three bytes are fewer than the five a kind and length need, so decoding fails at the class
    // name although the type is present.
    board.setData(NSColorPboardType, {1, 2, 3});
    EXPECT_EQ(Color::colorFromPasteboard(board), nullptr);
    board.clear();
}

} // namespace
