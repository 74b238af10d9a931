/*
 * Checks image placement and drawing in a view. The first test moves one image through several
 * alignments and compares the computed rectangles, and the second renders a tiny bitmap through
 * cairo and reads the pixels back.
 */
#include "platform/views/imageview.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/images/bitmapimagerep.h"

using namespace platform;

TEST(ImageView, PlacesTheImageByItsAlignment)
{
    ImageView view(Rect{0, 0, 100, 50});
    // Without an image there is nothing to place, so the rectangle is empty.
    EXPECT_TRUE(view.imageRect().isEmpty());
    std::shared_ptr<const BitmapImageRep> image(
        BitmapImageRep::create(20, 10, 8, 4, true, false, BitmapImageRep::ColorSpace::DeviceRGB, 0, 0, 0));
    ASSERT_TRUE(image);
    view.setImage(image);
    struct Case
    {
        int alignment;
        Rect rect;
    };
    // The view's y axis points up, so a top-aligned image sits at y = 50 - 10 = 40 and a bottom
    // one at 0. Centred, it sits at ((100 - 20) / 2, (50 - 10) / 2) = (40, 20).
    const Case cases[] = {
        {kImageAlignCenter, {40, 20, 20, 10}},     {kImageAlignTopLeft, {0, 40, 20, 10}},
        {kImageAlignBottomRight, {80, 0, 20, 10}}, {kImageAlignTop, {40, 40, 20, 10}},
        {kImageAlignLeft, {0, 20, 20, 10}},
    };
    for (const Case& c : cases)
    {
        view.setImageAlignment(c.alignment);
        EXPECT_EQ(view.imageRect(), c.rect) << c.alignment;
    }
}

TEST(ImageView, DrawsTheImagesTopRowAtTheTop)
{
    // Two rows: red on top, blue below.
    std::unique_ptr<BitmapImageRep> rep =
        BitmapImageRep::create(2, 2, 8, 4, true, false, BitmapImageRep::ColorSpace::DeviceRGB, 0, 0, 0);
    ASSERT_TRUE(rep);
    const unsigned char rows[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    for (int y = 0; y < 2; ++y)
        std::copy(rows + y * 8, rows + y * 8 + 8, rep->bitmapData() + y * rep->bytesPerRow());
    ImageView view(Rect{0, 0, 2, 2});
    view.setImage(std::shared_ptr<const BitmapImageRep>(std::move(rep)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    cairo_t* cr = cairo_create(surface);
    // Cairo's y axis points down and the view's up, so y becomes 2 - y.
    cairo_translate(cr, 0, 2);
    cairo_scale(cr, 1, -1);
    view.drawHierarchy(cr, view.bounds());
    cairo_destroy(cr);
    // Pending drawing must reach memory before the bytes are read.
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(data)[0], 0xffff0000u);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(data + stride)[1], 0xff0000ffu);
    cairo_surface_destroy(surface);
}
