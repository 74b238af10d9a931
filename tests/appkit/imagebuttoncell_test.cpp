/*
 * Checks where an image button cell places its image, how it draws image, border and title, and
 * how it shortens a long title. The placement and title tests ask a bare cell for its numbers. The
 * drawing test puts a cell in a one-cell matrix, renders that into a cairo surface and compares
 * single pixels around the rectangle the cell reports.
 */
#include "appkit/imagebuttoncell.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "platform/text/fonts.h"
#include "platform/views/matrix.h"

namespace
{

using appkit::RKImageButtonCell;
using platform::Rect;

// An opaque red image of the size, in pixels and points.
std::shared_ptr<platform::Image> RedImage(int w, int h)
{
    auto bitmap = platform::BitmapImageRep::create(w, h, 8, 4, true, false,
                                                   platform::BitmapImageRep::ColorSpace::DeviceRGB, 0, 0, 0);
    unsigned char* p = bitmap->bitmapData();
    // Fills the bitmap as one run of w * h pixels, which relies on rows without padding between
    // them.
    for (int i = 0; i < w * h; ++i)
    {
        p[4 * i] = 255;
        p[4 * i + 1] = 0;
        p[4 * i + 2] = 0;
        p[4 * i + 3] = 255;
    }
    auto image = platform::Image::withSize({double(w), double(h)});
    image->addRepresentation(std::shared_ptr<platform::BitmapImageRep>(std::move(bitmap)));
    return image;
}

// The matrix drawn as its window shows it; pixels by the matrix's own (flipped) coordinates.
struct Drawing
{
    explicit Drawing(platform::View& view)
    {
        const Rect b = view.bounds();
        w = static_cast<int>(b.width);
        h = static_cast<int>(b.height);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        // White ground: a pixel the view leaves alone reads 255, 255, 255, which the drawing test
        // uses to find where the border ends.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        // Cairo's y runs down from the top; this puts the origin at the bottom left with y running
        // up, so for h = 80 the point y = 80 lands on the top row. The flipped matrix turns it
        // round once more, which makes surface rows equal matrix rows.
        cairo_translate(cr, 0, h);
        cairo_scale(cr, 1, -1);
        view.drawHierarchy(cr, b);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    ~Drawing() { cairo_surface_destroy(surface); }
    std::vector<int> at(int x, int y) const
    {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // The stride counts bytes, so the row is found before the cast. Each pixel is a 32-bit
        // word in the machine's byte order, and the shifts therefore work on any machine.
        const auto word =
            reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
        return {int((word >> 16) & 0xFF), int((word >> 8) & 0xFF), int(word & 0xFF)};
    }
    int w = 0, h = 0;
    cairo_surface_t* surface = nullptr;
};

// Pinned fonts: the same title heights on every machine.
class ImageButtonCellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test's body from running with other fonts.
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    }
};

std::unique_ptr<platform::Matrix> OneCellMatrix()
{
    auto matrix =
        std::make_unique<platform::Matrix>(Rect{0, 0, 64, 80}, std::make_unique<RKImageButtonCell>(), 1, 1);
    // Cell size equal to the matrix's frame and no spacing: the cell fills the matrix, so a
    // rectangle computed for {0, 0, 64, 80} can be looked up directly in the drawing.
    matrix->setCellSize({64, 80});
    matrix->setIntercellSpacing({0, 0});
    return matrix;
}

TEST_F(ImageButtonCellTest, ImagesAreFittedNeverEnlarged)
{
    struct Case
    {
        const char* name;
        int w, h;
        bool title;
        Rect expected; // in a flipped 64 x 80 cell at the origin
    };
    // The title's height depends on the font, so a probe cell measures it, laid out 56 wide, the
    // cell's 64 less 8. The expected rectangles are then built from that height.
    RKImageButtonCell probe;
    probe.setTitle(u"Page 1");
    probe.setUpTitleLayoutWithSize({56, 80});
    const double t = probe.titleHeight();
    ASSERT_GT(t, 0);
    const double areaHeight = 80 - t - 8;
    // Were t 14, areaHeight would be 58 and the small image would sit at x = (64 - 16) / 2 = 24, y
    // = (58 - 16) / 2 = 21. Width and height are limited separately: the 100 x 10 image becomes 64
    // wide and stays 10 high.
    const Case cases[] = {
        {"small, centred", 16, 16, true, {24, std::floor((areaHeight - 16) / 2), 16, 16}},
        {"wider than the cell", 100, 10, true, {0, std::floor((areaHeight - 10) / 2), 64, 10}},
        {"higher than the area", 20, 200, true, {22, 0, 20, areaHeight}},
        {"no title: the whole cell less 8", 64, 100, false, {0, 0, 64, 72}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RKImageButtonCell cell;
        if (c.title)
            cell.setTitle(u"Page 1");
        cell.setImage(RedImage(c.w, c.h));
        const auto rect = cell.imageRectForFrame({0, 0, 64, 80}, true);
        ASSERT_TRUE(rect);
        EXPECT_EQ(*rect, c.expected);
    }
    // Unflipped, the image area sits above the title band.
    RKImageButtonCell cell;
    cell.setTitle(u"Page 1");
    cell.setImage(RedImage(16, 16));
    const auto rect = cell.imageRectForFrame({0, 0, 64, 80}, false);
    // With the same t of 14 this is 14 + 8 + 21 = 43, counted from the bottom.
    EXPECT_EQ(rect->y, std::floor(t + 8 + (areaHeight - 16) / 2));
    cell.setImage(nullptr);
    EXPECT_FALSE(cell.imageRectForFrame({0, 0, 64, 80}, false));
}

TEST_F(ImageButtonCellTest, TheImageIsDrawnInTheMiddleWithTheBorderOfItsState)
{
    struct Case
    {
        const char* name;
        int state;
        bool highlighted;
        std::vector<int> border;
    };
    // The "on" colour wins over the highlight; the highlight's own colour shows when the state is
    // 0.
    const Case cases[] = {
        {"on", 1, false, {255, 255, 0}},
        {"on and highlighted", 1, true, {255, 255, 0}},
        {"highlighted", 0, true, {56, 117, 214}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto matrix = OneCellMatrix();
        auto* cell = static_cast<RKImageButtonCell*>(matrix->cellAtRow(0, 0));
        cell->setTitle(u"Page 1");
        cell->setImage(RedImage(16, 16));
        cell->setState(c.state);
        cell->setHighlighted(c.highlighted);
        // The shadow is on by default and would tint the pixels beside the image, one of which
        // must be pure white below.
        cell->setDropShadow(false);
        const Rect r = *cell->imageRectForFrame({0, 0, 64, 80}, true);
        Drawing drawing(*matrix);
        const int x = static_cast<int>(r.x), y = static_cast<int>(r.y);
        EXPECT_EQ(drawing.at(x + 8, y + 8), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(drawing.at(x + 2, y + 13), (std::vector<int>{255, 0, 0}));
        // A 2-point border over the edge: the pixel outside and the image's outermost one.
        EXPECT_EQ(drawing.at(x - 1, y + 8), c.border);
        // With the image at x = 24, columns 23 and 24 carry the left border and column 22 is still
        // white; x + 16 = 40 is the first column past the right edge.
        EXPECT_EQ(drawing.at(x, y + 8), c.border);
        EXPECT_EQ(drawing.at(x + 16, y + 8), c.border);
        EXPECT_EQ(drawing.at(x + 8, y - 1), c.border);
        EXPECT_EQ(drawing.at(x - 2, y + 8), (std::vector<int>{255, 255, 255}));
        // The title is below the image, in the bottom band.
        bool dark = false;
        // Scans the band that ends 4 above the cell's bottom for a pixel with little red. White
        // ground, the red image and a yellow border all have red at 255, so they cannot pass for
        // the title.
        for (int px = 0; px < 64; ++px)
            for (int py = 80 - 4 - static_cast<int>(cell->titleHeight()); py < 76; ++py)
                dark = dark || drawing.at(px, py)[0] < 100;
        EXPECT_TRUE(dark);
    }
}

TEST_F(ImageButtonCellTest, LongTitlesAreCutInTheMiddle)
{
    RKImageButtonCell cell;
    cell.setTitle(u"A title much too long for one small cell\nsecond");
    cell.setUpTitleLayoutWithSize({56, 80});
    ASSERT_EQ(cell.titleLines().size(), 2u);
    const std::string& first = cell.titleLines()[0];
    // The bytes are the UTF-8 form of the ellipsis. With the first and last letters of the line
    // kept, the cut must lie between them; the short second line stays whole.
    EXPECT_NE(first.find("\xE2\x80\xA6"), std::string::npos);
    EXPECT_EQ(first.front(), 'A');
    EXPECT_EQ(first.back(), 'l');
    EXPECT_EQ(cell.titleLines()[1], "second");
    // A new title forgets the old layout; an empty one keeps none.
    cell.setTitle(platform::String());
    // The same size as before, so lines kept from the old title would show up here.
    cell.setUpTitleLayoutWithSize({56, 80});
    EXPECT_TRUE(cell.titleLines().empty());
    EXPECT_EQ(cell.titleHeight(), 0);
    EXPECT_TRUE(cell.dropShadow());
}

} // namespace
