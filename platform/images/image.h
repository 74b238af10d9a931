// Images: pictures read from files or made in memory, drawn with cairo.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform
{

class BitmapImageRep;

// How drawn pixels meet those already there: Copy replaces them (alpha too), SourceOver lays the
// new ones over them.
enum class CompositingOperation
{
    Copy,
    SourceOver,
};

// One representation of an image: a bitmap, or (bitmap null) another kind that only tells its
// pixel size.
struct ImageRepresentation
{
    std::shared_ptr<BitmapImageRep> bitmap;
    int pixelsWide = 0;
    int pixelsHigh = 0;
};

// An image: a size in points and its representations. An image read from a file holds the file's
// bitmap (decoded on first use); an image made in memory holds what is added to it. Images may be
// registered by name, process-wide.
class Image
{
public:
    // An image read from a file; null when the file cannot be read or holds no known image format
    // (PNG, JPEG, GIF, TIFF, BMP).
    static std::shared_ptr<Image> fromFile(const std::filesystem::path& path);
    // An image of the application bundle by name ("name" or "name.ext"; PNG is tried first). A file of
    // twice the pixels beside it, "name@2x.ext", becomes its second representation, for screens of
    // more pixels than points.
    static std::shared_ptr<Image> named(const std::string& name);

    // An empty image of a size in points, to add representations to or draw into.
    static std::shared_ptr<Image> withSize(Size size);
    // The image registered under the name; else the bundle's (named()), registered when valid.
    static std::shared_ptr<Image> imageNamed(const std::string& name);
    // Registers the image under the name (replacing another; a null image frees the name); false for
    // an empty name.
    static bool setImageName(const std::shared_ptr<Image>& image, const std::string& name);
    // The image registered under the name, without looking in the bundle; null when none.
    static std::shared_ptr<Image> registeredImage(const std::string& name);
    const std::string& name() const { return m_name; }

    const std::filesystem::path& path() const { return m_path; }
    // The "@2x" file of a bundle image; empty when it has none.
    const std::filesystem::path& doubleScalePath() const { return m_doubleScalePath; }
    const std::string& format() const { return m_format; }
    int width() const { return m_width; } // 0 when the header does not tell
    int height() const { return m_height; }

    // In points: the size set, else the file's pixel size (a 72-dpi reading).
    Size size() const;
    void setSize(Size size) { m_size = size; }
    bool isFlipped() const { return m_bFlipped; }
    void setFlipped(bool flipped) { m_bFlipped = flipped; }
    // Representations in order; a file's first use decodes its bitmap (none when it is broken).
    const std::vector<ImageRepresentation>& representations() const;
    void addRepresentation(ImageRepresentation representation);
    // A bitmap representation that is added keeps the bitmap's own pixel size.
    void addRepresentation(std::shared_ptr<BitmapImageRep> bitmap);
    // Whether the image has something to draw: a representation, or a file that decodes.
    bool isValid() const { return !representations().empty(); }
    // Draws the image into the rectangle of the cairo context's user space, source over, at the
    // opacity; upright whether the space runs y up (a view) or y down. Of several bitmaps, the one
    // drawn is the smallest that has as many pixels as the rectangle covers on the device, else the
    // largest. Nothing without a bitmap.
    void drawInRect(cairo_t* cairo, Rect rect, double opacity = 1.0) const;
    // Draws the part source of the image, scaled, into the rectangle of the context's user space with
    // the operation, its alpha multiplied by fraction; only the rectangle changes. source is in the
    // image's points with the origin at its bottom left (an empty source: the whole image); what lies
    // outside the image is transparent. The picture is upright whether the space runs y up or down; a
    // flipped image's rows run the other way up, so its source origin is at the top left of its pixels.
    void drawInRect(cairo_t* cairo, Rect rect, Rect source, CompositingOperation operation,
                    double fraction) const;
    // A bitmap representation as a new cairo image surface (premultiplied ARGB, one pixel per bitmap
    // pixel) the caller destroys: the first, or for a number of device pixels per point the one
    // drawInRect would draw; null without a bitmap.
    cairo_surface_t* newCairoSurface(double pixelsPerPoint = 0.0) const;

    // The file name extensions, lower case, of the formats fromFile reads.
    static const std::vector<std::string>& imageFileTypes();

private:
    const BitmapImageRep* bitmapForScale(double pixelsPerPoint) const;

    std::filesystem::path m_path;
    std::filesystem::path m_doubleScalePath;
    std::string m_format;
    std::string m_name;
    int m_width = 0;
    int m_height = 0;
    Size m_size;
    bool m_bFlipped = false;
    mutable bool m_bDecoded = false;
    mutable std::vector<ImageRepresentation> m_representations;
};

} // namespace platform
