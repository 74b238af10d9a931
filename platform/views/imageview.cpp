/*
 * Shows a shared bitmap at one view unit per pixel. The setters store their value and mark the
 * view for redrawing; drawRect later copies the pixels into a temporary cairo surface and paints
 * it where imageRect puts it. Without an image, imageRect is empty and drawRect paints nothing.
 */
#include "platform/views/imageview.h"

#include <cstdint>
#include <vector>

#include <cairo.h>

#include "platform/images/bitmapimagerep.h"

namespace platform
{

void ImageView::setImage(std::shared_ptr<const BitmapImageRep> image)
{
    m_image = std::move(image);
    setNeedsDisplay(true);
}

void ImageView::setImageAlignment(int alignment)
{
    m_alignment = alignment;
    setNeedsDisplay(true);
}

Rect ImageView::imageRect() const
{
    if (!m_image)
        return Rect{};
    const double width = m_image->pixelsWide();
    const double height = m_image->pixelsHigh();
    const Rect area = bounds();
    // Start centred on both axes: a 40 wide image in a 100 wide view gets x = 30, a 140 wide one x
    // = -20 and overhangs both sides.
    double x = (area.width - width) / 2.0;
    double y = (area.height - height) / 2.0;
    switch (m_alignment)
    {
    case kImageAlignTopLeft:
    case kImageAlignLeft:
    case kImageAlignBottomLeft:
        x = 0.0;
        break;
    case kImageAlignTopRight:
    case kImageAlignRight:
    case kImageAlignBottomRight:
        x = area.width - width;
        break;
    default:
        break;
    }
    // The two switches settle one axis each, so kImageAlignTop changes y and leaves x centred.
    // Zero is the bottom edge, as y runs up.
    switch (m_alignment)
    {
    case kImageAlignTop:
    case kImageAlignTopLeft:
    case kImageAlignTopRight:
        y = area.height - height;
        break;
    case kImageAlignBottom:
    case kImageAlignBottomLeft:
    case kImageAlignBottomRight:
        y = 0.0;
        break;
    default:
        break;
    }
    return Rect{x, y, width, height};
}

void ImageView::drawRect(Rect)
{
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr || !m_image)
        return;
    const int width = m_image->pixelsWide();
    const int height = m_image->pixelsHigh();
    if (width <= 0 || height <= 0)
        return;
    // Cairo's pixels: premultiplied ARGB in native 32-bit words, rows top first.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // The surface made below uses this buffer without copying it, so the buffer must outlive the
    // surface.
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(pixels.data() + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x)
        {
            uint8_t rgba[4];
            m_image->colorAt(x, y, rgba);
            const uint32_t a = rgba[3];
            // Colours are scaled by alpha as cairo expects: red 200 at alpha 128 is stored as 200
            // * 128 / 255 = 100.
            row[x] =
                (a << 24) | ((rgba[0] * a / 255) << 16) | ((rgba[1] * a / 255) << 8) | (rgba[2] * a / 255);
        }
    }
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width, height, stride);
    const Rect place = imageRect();
    cairo_save(cairo);
    // Views draw with y up; the image's rows run down from its top.
    cairo_translate(cairo, place.x, place.y + place.height);
    // With the origin moved to the image's top edge, the flip makes rows run downwards: at place.y
    // 10 and height 20, row 0 starts at y = 30 and the last ends at 10.
    cairo_scale(cairo, 1.0, -1.0);
    cairo_set_source_surface(cairo, surface, 0.0, 0.0);
    cairo_paint(cairo);
    cairo_restore(cairo);
    cairo_surface_destroy(surface);
}

} // namespace platform
