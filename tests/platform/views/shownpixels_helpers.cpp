/*
 * Turns a window's content into packed 32-bit pixels and answers simple questions about them.
 * ShownPixels takes the Qt image if there is one and otherwise draws the view tree with cairo into
 * the same form. The pixel tests work on the values alone, so they need not know which way was
 * taken.
 */
#include "tests/platform/views/shownpixels_helpers.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>

#include "platform/views/view.h"
#include "platform/views/window.h"

platform::qt::ShownImage ShownPixels(const platform::Window& window)
{
    platform::qt::ShownImage shown = platform::qt::shownContentImage(window);
    // Without a content view there is nothing to draw, so the empty image goes back as it is.
    if (!shown.pixels.empty() || window.contentView() == nullptr)
        return shown;
    platform::View& content = *window.contentView();
    const platform::Rect bounds = content.bounds();
    shown.width = static_cast<int>(bounds.width);
    shown.height = static_cast<int>(bounds.height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, shown.width, shown.height);
    cairo_t* cr = cairo_create(surface);
    // The views draw y up, as the peer sets them up.
    cairo_translate(cr, 0.0, bounds.height);
    // With the shift before it, this puts view height y at row height - y, so the top of the view
    // lands in row 0.
    cairo_scale(cr, 1.0, -1.0);
    content.drawHierarchy(cr, bounds);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    shown.pixels.resize(static_cast<size_t>(shown.width) * shown.height);
    for (int y = 0; y < shown.height; ++y)
    {
        // Cairo's rows lie stride bytes apart, while the result is packed: pixel (x, y) goes to
        // index y * width + x.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        std::copy(row, row + shown.width, shown.pixels.begin() + static_cast<ptrdiff_t>(y) * shown.width);
    }
    cairo_surface_destroy(surface);
    return shown;
}

bool IsInk(uint32_t pixel)
{
    const int alpha = static_cast<int>(pixel >> 24);
    const int red = static_cast<int>((pixel >> 16) & 0xff), green = static_cast<int>((pixel >> 8) & 0xff),
              blue = static_cast<int>(pixel & 0xff);
    // The mean must stay below 100: an opaque grey of 99 is ink, one of 100 is not.
    return alpha > 128 && (red + green + blue) / 3 < 100;
}

bool IsColour(uint32_t pixel, uint32_t rgb, int tolerance)
{
    if ((pixel >> 24) < 250)
        return false;
    // Every channel must fit, limit included: at tolerance 40, 215 passes for 255 and 214 fails.
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xff) - static_cast<int>((rgb >> shift) & 0xff)) >
            tolerance)
            return false;
    return true;
}

int InkIn(const platform::qt::ShownImage& image, int x, int y, int width, int height)
{
    int count = 0;
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i)
            count += IsInk(image.at(i, j)) ? 1 : 0;
    return count;
}
