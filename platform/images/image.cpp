/*
 * Turns image files into pictures in two stages: the first bytes name the format, and the pixels
 * are decoded when the representation list is first asked for. Validity, bitmap choice and drawing
 * go through that list, so the first of them on a file's image reads the file again. To draw, a
 * bitmap is chosen by the device pixels it has to cover, copied into a temporary cairo surface and
 * painted under a matrix that sets it the right way up. Named images sit in a process-wide map
 * that shares their ownership until the name is freed or replaced.
 */
#include "platform/images/image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/base/bundle.h"
#include "platform/images/bitmapimagerep.h"

namespace platform
{

namespace
{

std::shared_ptr<BitmapImageRep> decodeFile(const std::filesystem::path& path)
{
    // Images without a double-scale file pass an empty path here, which counts as no bitmap.
    if (path.empty())
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return BitmapImageRep::fromData(bytes);
}

// Device pixels per unit of the context's user space, across.
double deviceScale(cairo_t* cairo)
{
    cairo_matrix_t ctm;
    cairo_get_matrix(cairo, &ctm);
    // The length of the transformed x unit, so a rotation does not change it: a context scaled by
    // 2 and turned by 90 degrees has xx 0 and yx 2, which gives 2.
    return std::hypot(ctm.xx, ctm.yx);
}

unsigned be32(const unsigned char* p)
{
    // PNG stores its integers high byte first: 00 00 01 2C gives 300. The casts to unsigned come
    // before the shifts because a byte of 0x80 or more, shifted by 24 as an int, would not fit.
    return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3];
}

// PNG sizes run to 2^31 - 1: a larger one tells no size.
int pngSize(const unsigned char* p)
{
    const unsigned size = be32(p);
    return size <= 0x7FFFFFFFu ? int(size) : 0;
}

} // namespace

std::shared_ptr<Image> Image::fromFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    unsigned char head[32] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // A file shorter than the buffer fails the read but still delivers its bytes; the count tells
    // how many, and each test below asks for enough of them first.
    std::streamsize n = in.gcount();
    auto image = std::make_shared<Image>();
    image->m_path = path;
    if (n >= 24 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
    {
        image->m_format = "PNG";
        // After the 8 signature bytes come the length and type of the first chunk, 4 bytes each,
        // then the width at offset 16 and the height at 20: hence the 24 bytes asked for.
        image->m_width = pngSize(head + 16);
        image->m_height = pngSize(head + 20);
    }
    else if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
    {
        // No size is taken from this header, so width() and height() stay 0 and size() decodes the
        // file unless a size is set.
        image->m_format = "JPEG";
    }
    else if (n >= 10 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
    {
        image->m_format = "GIF";
        // GIF stores the low byte first: 40 01 gives 0x0140, 320.
        image->m_width = head[6] | (head[7] << 8);
        image->m_height = head[8] | (head[9] << 8);
    }
    else if (n >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0))
    {
        image->m_format = "TIFF";
    }
    else if (n >= 2 && head[0] == 'B' && head[1] == 'M')
    {
        image->m_format = "BMP";
    }
    else
    {
        return nullptr;
    }
    return image;
}

std::shared_ptr<Image> Image::named(const std::string& name)
{
    const Bundle& bundle = Bundle::main();
    // The name is tried as it stands, which serves "name.ext"; the extensions follow in order
    // until one gives a path.
    std::filesystem::path p = bundle.pathForResource(name);
    for (const char* ext : {"png", "tiff", "tif", "jpg", "gif"})
    {
        if (!p.empty())
            break;
        p = bundle.pathForResource(name, ext);
    }
    if (p.empty())
        return nullptr;
    std::shared_ptr<Image> image = fromFile(p);
    if (image)
    {
        std::filesystem::path twice = p;
        twice.replace_filename(p.stem().string() + "@2x" + p.extension().string());
        // With an error code, a path that cannot be examined counts as no file instead of
        // throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(twice, error))
            image->m_doubleScalePath = twice;
    }
    return image;
}

namespace
{

std::map<std::string, std::shared_ptr<Image>>& imageRegistry()
{
    static std::map<std::string, std::shared_ptr<Image>> registry;
    return registry;
}

} // namespace

std::shared_ptr<Image> Image::withSize(Size size)
{
    auto image = std::make_shared<Image>();
    image->m_size = size;
    // There is no file to decode, so the step is marked done and the list holds just what is
    // added.
    image->m_bDecoded = true;
    return image;
}

std::shared_ptr<Image> Image::registeredImage(const std::string& name)
{
    auto it = imageRegistry().find(name);
    return it == imageRegistry().end() ? nullptr : it->second;
}

std::shared_ptr<Image> Image::imageNamed(const std::string& name)
{
    if (std::shared_ptr<Image> known = registeredImage(name))
        return known;
    std::shared_ptr<Image> image = named(name);
    // isValid() decodes the file, so a broken one is not registered and the next call looks in the
    // bundle again.
    if (!image || !image->isValid())
        return nullptr;
    setImageName(image, name);
    return image;
}

bool Image::setImageName(const std::shared_ptr<Image>& image, const std::string& name)
{
    if (name.empty())
        return false;
    if (!image)
    {
        imageRegistry().erase(name);
        return true;
    }
    // An image may be registered under several names; it remembers the last one given.
    image->m_name = name;
    imageRegistry()[name] = image;
    return true;
}

Size Image::size() const
{
    // One positive side is enough: a set size of 100 by 0 is returned as it is, not completed from
    // the file.
    if (m_size.width > 0.0 || m_size.height > 0.0)
        return m_size;
    // A size known from the header spares the decoding.
    if (m_width > 0 && m_height > 0)
        return {double(m_width), double(m_height)};
    const std::vector<ImageRepresentation>& reps = representations();
    return reps.empty() ? Size{} : Size{double(reps.front().pixelsWide), double(reps.front().pixelsHigh)};
}

const std::vector<ImageRepresentation>& Image::representations() const
{
    if (!m_bDecoded)
    {
        // Set before the attempt, so a file that does not decode is tried once and not at every
        // call.
        m_bDecoded = true;
        std::shared_ptr<BitmapImageRep> single = decodeFile(m_path);
        if (!single)
            return m_representations;
        // The file's own bitmap comes first: those who want one bitmap take the first.
        auto at =
            m_representations.insert(m_representations.begin(),
                                     ImageRepresentation{single, single->pixelsWide(), single->pixelsHigh()});
        // A double-scale file is kept only when it is what its name says, twice the pixels each way.
        if (std::shared_ptr<BitmapImageRep> twice = decodeFile(m_doubleScalePath);
            twice && twice->pixelsWide() == 2 * single->pixelsWide() &&
            twice->pixelsHigh() == 2 * single->pixelsHigh())
            m_representations.insert(std::next(at),
                                     ImageRepresentation{twice, twice->pixelsWide(), twice->pixelsHigh()});
    }
    return m_representations;
}

void Image::addRepresentation(ImageRepresentation representation)
{
    // Decodes the file's own bitmaps now, so that the added one comes after them.
    representations();
    m_representations.push_back(std::move(representation));
}

void Image::addRepresentation(std::shared_ptr<BitmapImageRep> bitmap)
{
    if (!bitmap)
        return;
    // The sizes are read before the move below, which leaves bitmap null.
    const int w = bitmap->pixelsWide();
    const int h = bitmap->pixelsHigh();
    addRepresentation(ImageRepresentation{std::move(bitmap), w, h});
}

// Compares widths alone. For a 16 point image with bitmaps 16 and 32 pixels wide, a scale of 1
// wants 15.99 and takes the 16, 1.5 wants 23.99 and takes the 32, and 3 wants 47.99, which neither
// has, and takes the largest. The representation list keeps ownership of the result.
const BitmapImageRep* Image::bitmapForScale(double pixelsPerPoint) const
{
    const BitmapImageRep* first = nullptr;
    const BitmapImageRep* largest = nullptr;
    const BitmapImageRep* best = nullptr;
    const double points = size().width;
    // A little under the exact width still counts: rounding of the rectangle must not pick the larger.
    const double wanted = points * pixelsPerPoint - 0.01;
    for (const ImageRepresentation& rep : representations())
    {
        if (!rep.bitmap)
            continue;
        const BitmapImageRep* bitmap = rep.bitmap.get();
        if (first == nullptr)
            first = bitmap;
        if (largest == nullptr || bitmap->pixelsWide() > largest->pixelsWide())
            largest = bitmap;
        if (bitmap->pixelsWide() >= wanted && (best == nullptr || bitmap->pixelsWide() < best->pixelsWide()))
            best = bitmap;
    }
    // Without a scale or a width there is nothing to measure by; newCairoSurface's default
    // argument of 0 comes this way.
    if (pixelsPerPoint <= 0.0 || points <= 0.0)
        return first;
    return best != nullptr ? best : largest;
}

cairo_surface_t* Image::newCairoSurface(double pixelsPerPoint) const
{
    const BitmapImageRep* bitmap = bitmapForScale(pixelsPerPoint);
    if (bitmap == nullptr)
        return nullptr;
    const int w = bitmap->pixelsWide();
    const int h = bitmap->pixelsHigh();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo reports failure through an error surface, not a null one, and that has to be destroyed
    // as well.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Cairo wants a flush before its pixels are touched directly and a mark_dirty afterwards, or
    // it may work from stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
    {
        // Rows lie a stride apart, which cairo chooses; the cast makes the product a size_t, so it
        // cannot overflow an int.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x)
        {
            uint8_t rgba[4];
            bitmap->colorAt(x, y, rgba);
            // A pixel is one 32-bit word with alpha in the top byte. Red 200 at alpha 128 is
            // stored as 200 * 128 / 255 = 100.
            const unsigned a = rgba[3];
            // Cairo's pixels are premultiplied.
            row[x] =
                (a << 24) | ((rgba[0] * a / 255) << 16) | ((rgba[1] * a / 255) << 8) | (rgba[2] * a / 255);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

void Image::drawInRect(cairo_t* cairo, Rect rect, double opacity) const
{
    if (cairo == nullptr || rect.isEmpty())
        return;
    const Size points = size();
    // Device pixels per image point: 16 points drawn 32 units wide at a device scale of 2 ask for
    // 32 / 16 * 2 = 4. An image without a width asks for 0 and gets its first bitmap.
    cairo_surface_t* surface =
        newCairoSurface(points.width > 0.0 ? rect.width / points.width * deviceScale(cairo) : 0.0);
    if (surface == nullptr)
        return;
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    cairo_save(cairo);
    cairo_matrix_t ctm;
    cairo_get_matrix(cairo, &ctm);
    // A user space that runs y up shows the top row at the rectangle's top.
    const bool yUp = ctm.yy < 0.0;
    // A y-up space and a flipped image each turn the rows over, and together they cancel out; so
    // the two are compared.
    if (yUp != m_bFlipped)
    {
        // The origin moves to the edge at rect.y + rect.height and y is negated, which puts bitmap
        // row 0 there. One unit is then one bitmap pixel.
        cairo_translate(cairo, rect.x, rect.y + rect.height);
        cairo_scale(cairo, rect.width / w, -rect.height / h);
    }
    else
    {
        cairo_translate(cairo, rect.x, rect.y);
        cairo_scale(cairo, rect.width / w, rect.height / h);
    }
    cairo_set_source_surface(cairo, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_BILINEAR);
    // The clip cuts off the soft fringe that bilinear scaling would spread past the rectangle.
    cairo_rectangle(cairo, 0, 0, w, h);
    cairo_clip(cairo);
    cairo_paint_with_alpha(cairo, opacity);
    cairo_restore(cairo);
    cairo_surface_destroy(surface);
}

void Image::drawInRect(cairo_t* cairo, Rect rect, Rect source, CompositingOperation operation,
                       double fraction) const
{
    if (cairo == nullptr || rect.isEmpty())
        return;
    // Measured over the part drawn, not the whole image: a 10 point strip drawn 40 units wide at
    // device scale 1 asks for 4 pixels per point.
    const double across = source.isEmpty() ? size().width : source.width;
    cairo_surface_t* surface = newCairoSurface(across > 0.0 ? rect.width / across * deviceScale(cairo) : 0.0);
    if (surface == nullptr)
        return;
    const double w = cairo_image_surface_get_width(surface);
    const double h = cairo_image_surface_get_height(surface);
    // An image without a size counts one point per bitmap pixel.
    Size points = size();
    if (points.width <= 0.0 || points.height <= 0.0)
        points = {w, h};
    if (source.isEmpty())
        source = {0.0, 0.0, points.width, points.height};
    cairo_matrix_t ctm;
    cairo_get_matrix(cairo, &ctm);
    const bool yUp = ctm.yy < 0.0;
    // User space to the image's points: upright means the source's top edge lies at the rectangle's
    // top, whichever way y runs.
    const double kx = source.width / rect.width;
    // A user y becomes the image point y * ky + y0. With the rectangle at y 10, 20 high, and a
    // source from 0 to 10, y up gives ky 0.5 and y0 -5, so the top edge at 30 meets point 10; y
    // down gives -0.5 and 15, so the top edge at 10 meets point 10 too.
    const double ky = yUp ? source.height / rect.height : -source.height / rect.height;
    const double x0 = source.x - rect.x * kx;
    const double y0 = yUp ? source.y - rect.y * ky : source.y + source.height - rect.y * ky;
    // The image's points to its pixels: rows run down from the top, or up for a flipped image.
    const double sx = w / points.width;
    const double sy = h / points.height;
    // A cairo pattern matrix leads from user space to the pattern's pixels, so the two mappings
    // above are multiplied in that direction.
    cairo_matrix_t toPixels;
    if (m_bFlipped)
        cairo_matrix_init(&toPixels, sx * kx, 0.0, 0.0, sy * ky, sx * x0, sy * y0);
    else
        cairo_matrix_init(&toPixels, sx * kx, 0.0, 0.0, -sy * ky, sx * x0, sy * (points.height - y0));
    // The inversion works in place, hence the copy; cairo needs a pattern matrix that can be
    // inverted.
    cairo_matrix_t check = toPixels;
    if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return;
    }
    // A source inside the image is cut out and its edge pixels extended, so that scaling blends in
    // neither its neighbours nor the transparency around it.
    const double left = source.x * sx;
    const double right = source.maxX() * sx;
    const double top = m_bFlipped ? source.y * sy : (points.height - source.maxY()) * sy;
    const double bottom = m_bFlipped ? source.maxY() * sy : (points.height - source.y) * sy;
    constexpr double kSlack = 1e-6;
    cairo_surface_t* drawn = surface;
    // The slack absorbs rounding: a right edge of 16.0000001 in a 16 pixel bitmap still lies
    // inside. A source that reaches further out keeps the whole surface, with transparency around
    // it.
    if (left >= -kSlack && top >= -kSlack && right <= w + kSlack && bottom <= h + kSlack)
    {
        // The cut grows to whole pixels and is at least one wide: edges at 2.3 and 5.6 give x 2
        // and width 4.
        const double x = std::floor(left + kSlack);
        const double y = std::floor(top + kSlack);
        const double cutWidth = std::max(1.0, std::min(w, std::ceil(right - kSlack)) - x);
        const double cutHeight = std::max(1.0, std::min(h, std::ceil(bottom - kSlack)) - y);
        drawn = cairo_surface_create_for_rectangle(surface, x, y, cutWidth, cutHeight);
        // The cut surface counts from its own corner, so the matrix shifts by the same amount.
        toPixels.x0 -= x;
        toPixels.y0 -= y;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(drawn);
    cairo_pattern_set_extend(pattern, drawn == surface ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD);
    // The pattern holds a reference to its surface, and a cut surface one to its parent, so both
    // can be released here.
    if (drawn != surface)
        cairo_surface_destroy(drawn);
    cairo_surface_destroy(surface);
    cairo_pattern_set_matrix(pattern, &toPixels);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_save(cairo);
    cairo_rectangle(cairo, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cairo);
    if (operation == CompositingOperation::Copy)
    {
        // The rectangle takes the faded image, transparent where it has no pixels.
        cairo_push_group(cairo);
        cairo_set_source(cairo, pattern);
        cairo_paint_with_alpha(cairo, fraction);
        // The fade is finished inside the group because cairo treats the alpha of a paint as a
        // mask: SOURCE painted at 0.5 would keep half of the old pixels.
        cairo_pop_group_to_source(cairo);
        cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cairo);
    }
    else
    {
        cairo_set_source(cairo, pattern);
        cairo_paint_with_alpha(cairo, fraction);
    }
    cairo_restore(cairo);
    cairo_pattern_destroy(pattern);
}

const std::vector<std::string>& Image::imageFileTypes()
{
    // A format added to the signature tests in fromFile needs its extensions here as well.
    static const std::vector<std::string> types = {"bmp", "gif", "jpeg", "jpg", "png", "tif", "tiff"};
    return types;
}

} // namespace platform
