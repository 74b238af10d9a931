#include "platform/images/image.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/bundle.h"
#include "platform/images/bitmapimagerep.h"

namespace fs = std::filesystem;

namespace
{

// A PNG header whose size does not fit 31 bits (a damaged file) tells no size, never a negative one.
TEST(ImageTest, PNGSizesPast31BitsTellNoSize)
{
    auto image = platform::Image::fromFile(fs::path(KV_TEST_DATA) / "invalid" /
                                           "platform_image_png_size_past_31_bits.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format(), "PNG");
    EXPECT_EQ(image->width(), 0);
    EXPECT_EQ(image->height(), 2);
}

using Rgba = std::array<int, 4>;

// A 4 x 4 picture of four 2 x 2 quadrants: red, green on top; blue, white below. One point per pixel.
std::shared_ptr<platform::Image> Quadrants()
{
    using platform::BitmapImageRep;
    std::shared_ptr<BitmapImageRep> bitmap =
        BitmapImageRep::create(4, 4, 8, 4, true, false, BitmapImageRep::ColorSpace::CalibratedRGB, 0, 0, 0);
    const unsigned char colours[4][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::copy(colours[(y / 2) * 2 + x / 2], colours[(y / 2) * 2 + x / 2] + 4,
                      bitmap->bitmapData() + y * bitmap->bytesPerRow() + x * 4);
    std::shared_ptr<platform::Image> image = platform::Image::withSize({4, 4});
    image->addRepresentation(bitmap);
    return image;
}

const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kWhite = {255, 255, 255, 255};
const Rgba kBlack = {0, 0, 0, 255};
const Rgba kClear = {0, 0, 0, 0};

// An opaque black canvas of device pixels (top row first) whose user space runs y up or down.
class Canvas
{
public:
    Canvas(int width, int height, bool yUp)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          m_cairo(cairo_create(m_surface))
    {
        cairo_set_source_rgb(m_cairo, 0, 0, 0);
        cairo_paint(m_cairo);
        if (yUp)
        {
            cairo_translate(m_cairo, 0, height);
            cairo_scale(m_cairo, 1, -1);
        }
    }
    ~Canvas()
    {
        cairo_destroy(m_cairo);
        cairo_surface_destroy(m_surface);
    }
    cairo_t* cairo() const { return m_cairo; }
    // Premultiplied, as cairo keeps it.
    Rgba at(int x, int y) const
    {
        cairo_surface_flush(m_surface);
        const unsigned char* row =
            cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
        const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF), int(p >> 24)};
    }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cairo;
};

// A part of the image, named in the image's points from its bottom left, fills the rectangle upright in
// either user space, scaled, without colour from beyond the part; a flipped image counts from its top.
TEST(ImageTest, DrawsAPartOfItselfIntoARectangle)
{
    struct Case
    {
        const char* what;
        bool flipped;
        platform::Rect source;
        Rgba colour;
    };
    const Case cases[] = {
        {"bottom left", false, {0, 0, 2, 2}, kBlue},        {"top right", false, {2, 2, 2, 2}, kGreen},
        {"bottom right", false, {2, 0, 2, 2}, kWhite},      {"flipped, first rows", true, {0, 0, 2, 2}, kRed},
        {"flipped, last rows", true, {2, 2, 2, 2}, kWhite}, {"one pixel", false, {0.5, 3.25, 0.5, 0.5}, kRed},
    };
    for (const bool yUp : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (yUp ? ", y up" : ", y down"));
            std::shared_ptr<platform::Image> image = Quadrants();
            image->setFlipped(c.flipped);
            Canvas canvas(10, 10, yUp);
            image->drawInRect(canvas.cairo(), {1, 1, 8, 8}, c.source,
                              platform::CompositingOperation::SourceOver, 1.0);
            for (int y = 1; y < 9; ++y)
                for (int x = 1; x < 9; ++x)
                    ASSERT_EQ(canvas.at(x, y), c.colour) << x << "," << y;
            EXPECT_EQ(canvas.at(0, 0), kBlack);
            EXPECT_EQ(canvas.at(9, 9), kBlack);
        }

    // The whole picture, upright in both spaces; a flipped one upside down.
    for (const bool yUp : {true, false})
        for (const bool flipped : {false, true})
        {
            SCOPED_TRACE(std::string(yUp ? "y up" : "y down") + (flipped ? ", flipped" : ""));
            std::shared_ptr<platform::Image> image = Quadrants();
            image->setFlipped(flipped);
            Canvas canvas(8, 8, yUp);
            image->drawInRect(canvas.cairo(), {0, 0, 8, 8}, {}, platform::CompositingOperation::Copy, 1.0);
            EXPECT_EQ(canvas.at(1, 1), flipped ? kBlue : kRed);
            EXPECT_EQ(canvas.at(6, 1), flipped ? kWhite : kGreen);
            EXPECT_EQ(canvas.at(1, 6), flipped ? kRed : kBlue);
            EXPECT_EQ(canvas.at(6, 6), flipped ? kGreen : kWhite);
        }
}

// Source over lays the faded image over what is there; copy puts the faded image in its place, and
// beyond the image's edge it leaves transparency.
TEST(ImageTest, DrawsWithAnOperationAndAFraction)
{
    std::shared_ptr<platform::Image> image = Quadrants();
    {
        Canvas canvas(4, 4, true);
        image->drawInRect(canvas.cairo(), {0, 0, 4, 4}, {}, platform::CompositingOperation::SourceOver, 0.5);
        EXPECT_EQ(canvas.at(0, 0), (Rgba{128, 0, 0, 255}));
        EXPECT_EQ(canvas.at(3, 3), (Rgba{128, 128, 128, 255}));
    }
    {
        Canvas canvas(4, 4, true);
        image->drawInRect(canvas.cairo(), {0, 0, 4, 4}, {}, platform::CompositingOperation::Copy, 0.5);
        EXPECT_EQ(canvas.at(0, 0), (Rgba{128, 0, 0, 128}));
        EXPECT_EQ(canvas.at(3, 3), (Rgba{128, 128, 128, 128}));
    }
    // The right half of the image, and as much again beyond it.
    for (const auto operation :
         {platform::CompositingOperation::SourceOver, platform::CompositingOperation::Copy})
    {
        const bool copy = operation == platform::CompositingOperation::Copy;
        SCOPED_TRACE(copy ? "copy" : "source over");
        Canvas canvas(5, 4, false);
        image->drawInRect(canvas.cairo(), {0, 0, 4, 4}, {2, 0, 4, 4}, operation, 1.0);
        EXPECT_EQ(canvas.at(0, 0), kGreen);
        EXPECT_EQ(canvas.at(1, 3), kWhite);
        EXPECT_EQ(canvas.at(3, 0), copy ? kClear : kBlack);
        EXPECT_EQ(canvas.at(4, 0), kBlack); // outside the rectangle
    }
    // Nothing to draw, nowhere to draw: nothing happens.
    Canvas canvas(2, 2, true);
    platform::Image::withSize({2, 2})->drawInRect(canvas.cairo(), {0, 0, 2, 2}, {},
                                                  platform::CompositingOperation::Copy, 1.0);
    image->drawInRect(canvas.cairo(), {0, 0, 0, 2}, {}, platform::CompositingOperation::Copy, 1.0);
    image->drawInRect(nullptr, {0, 0, 2, 2}, {}, platform::CompositingOperation::Copy, 1.0);
    EXPECT_EQ(canvas.at(0, 0), kBlack);
}

// Every extension listed names a format the image class reads: a file of that format under that name
// is an image.
// A bundle image takes the file of twice its pixels beside it, "name@2x", as its second bitmap and
// draws it where the context has two device pixels a point, in both drawing forms; a file of another
// size is no double-scale picture.
TEST(ImageTest, ABundleImageDrawsItsDoubleScaleFileWhereAPointHasTwoPixels)
{
    struct Case
    {
        const char* what;
        int doubleSide; // 0: no such file
        size_t bitmaps;
        Rgba atTwoPixels;
    };
    const Case cases[] = {
        {"twice the pixels", 8, 2, kBlue},
        {"no double-scale file", 0, 1, kRed},
        {"a double-scale file of the wrong size", 6, 1, kRed},
    };
    using platform::BitmapImageRep;
    const auto write = [](const fs::path& file, int side, const Rgba& colour)
    {
        std::shared_ptr<BitmapImageRep> bitmap = BitmapImageRep::create(
            side, side, 8, 4, true, false, BitmapImageRep::ColorSpace::CalibratedRGB, 0, 0, 0);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int i = 0; i < 4; ++i)
                    bitmap->bitmapData()[y * bitmap->bytesPerRow() + x * 4 + i] =
                        static_cast<unsigned char>(colour[i]);
        const std::vector<uint8_t> png = bitmap->representationUsingType(BitmapImageRep::FileType::PNG, {});
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    };
    platform::Bundle& bundle = platform::Bundle::main();
    const fs::path resources = bundle.resourcePath();
    const fs::path dir = fs::temp_directory_path() / ("kv_image_scales_" + std::to_string(::getpid()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(dir / "dot.png", 4, kRed);
        if (c.doubleSide != 0)
            write(dir / "dot@2x.png", c.doubleSide, kBlue);
        bundle.setResourcePath(dir);
        const std::shared_ptr<platform::Image> image = platform::Image::named("dot");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size(), (platform::Size{4, 4}));
        EXPECT_EQ(image->representations().size(), c.bitmaps);
        EXPECT_EQ(image->representations().front().pixelsWide, 4) << "the one-pixel-a-point file first";
        for (const bool whole : {true, false})
        {
            Canvas one(4, 4, false);
            Canvas two(8, 8, false);
            cairo_scale(two.cairo(), 2, 2);
            for (const Canvas* canvas : {&one, &two})
            {
                if (whole)
                    image->drawInRect(canvas->cairo(), {0, 0, 4, 4});
                else
                    image->drawInRect(canvas->cairo(), {0, 0, 4, 4}, {}, platform::CompositingOperation::Copy,
                                      1.0);
            }
            // Inside, away from the edges that scaling blends with what lies beyond.
            EXPECT_EQ(one.at(2, 2), kRed) << (whole ? "whole" : "with a source");
            EXPECT_EQ(two.at(4, 4), c.atTwoPixels) << (whole ? "whole" : "with a source");
        }
    }
    bundle.setResourcePath(resources);
    fs::remove_all(dir);
}

TEST(ImageTest, ImageFileTypesAreTheFormatsItReads)
{
    const std::vector<std::string>& types = platform::Image::imageFileTypes();
    EXPECT_EQ(types, (std::vector<std::string>{"bmp", "gif", "jpeg", "jpg", "png", "tif", "tiff"}));
    const std::vector<std::pair<std::string, std::vector<unsigned char>>> heads = {
        {"bmp", {'B', 'M', 0, 0}},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0}},
        {"jpg", {0xFF, 0xD8, 0xFF, 0xE0}},
        {"png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                 'I',  'H', 'D', 'R', 0,    0,    0,    1,    0, 0, 0, 1}},
        {"tif", {'I', 'I', '*', 0}},
        {"tiff", {'M', 'M', 0, '*'}},
    };
    ASSERT_EQ(heads.size(), types.size());
    const fs::path dir = fs::temp_directory_path() / ("kv_image_types_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const auto& [type, head] : heads)
    {
        const fs::path file = dir / ("picture." + type);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
        EXPECT_NE(platform::Image::fromFile(file), nullptr) << type;
    }
    fs::remove_all(dir);
}

} // namespace
