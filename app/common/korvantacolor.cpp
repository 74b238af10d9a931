/*
 * Implements a colour that can also carry a texture: material type 0 is a plain colour, 1 an
 * image, 2 an image shifted towards the colour. The encoded image bytes are shared between copies
 * and decoded again when an image is needed, so drawing never alters the stored texture. The
 * factories build new colours, the setters change one in place, and the two archive methods must
 * handle the fields in the same order. A second class draws the swatches for the default and the
 * mixed colour, each of which exists as one shared instance.
 */
#include "app/common/korvantacolor.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/common/materialutils.h"
#include "foundation/CString.h"
#include "foundation/color.h"
#include "image/fileimage.h"
#include "image/platformimage.h"
#include "model/materials/materialnames.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "platform/base/archiver.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/string.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"

using platform::ColorRef;
using platform::Rect;
using tavrel::utils::CColor;

// Compared as text in setColor and colorUsingColorSpaceName, so the exact spelling matters. The
// class name given to the archiver in RegisterKorvantaColor is a separate string.
const char* const KorvantaColorSpace = "KorvatnaColor";
const char* const KorvantaDefaultColorSpace = "KorvantaDefaultColor";

namespace
{

// Kept in the low byte of the archive header. The reader expects a filename from version 3 on and
// a file image from version 4 on.
constexpr unsigned kArchiveVersion = 4;
// Swatches narrower or lower than this show the texture's corner at its natural size.
constexpr double kSmallSwatch = 25.0;
// Wide enough for components that went through the archive's 32-bit floats: 0.1 comes back as
// about 0.1000000015, a difference of 1.5e-9.
constexpr double kComponentTolerance = 1e-6;
// Coarser than the equality tolerance: in setColor a change of 0.0005 counts as none, while one
// step of an 8-bit channel, about 0.0039, counts.
constexpr double kChangeTolerance = 0.001;

// Reads the whole file; empty when it cannot be read.
std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    unsigned char buffer[65536];
    size_t count;
    // Only the bytes actually read are appended, and a count of 0 ends the loop: a file of 100000
    // bytes arrives as 65536 and then 34464.
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    std::fclose(file);
    return bytes;
}

// The bytes are const behind a shared pointer, so copies of a colour can share one buffer.
// Changing a texture means installing a new buffer, which leaves the other colours alone.
KorvantaColor::ImageData MakeData(std::vector<unsigned char> bytes)
{
    return std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
}

// The bitmap of encoded bytes as an image of its pixel size; null when the bytes hold none.
std::shared_ptr<platform::Image> ImageOfBitmap(std::shared_ptr<platform::BitmapImageRep> bitmap)
{
    if (!bitmap)
        return nullptr;
    // The size in points equals the size in pixels, so a resolution stored with the picture has no
    // effect. It has to be read before the bitmap is moved into the image.
    auto image = platform::Image::withSize({double(bitmap->pixelsWide()), double(bitmap->pixelsHigh())});
    image->addRepresentation(std::move(bitmap));
    return image;
}

// A file image belongs to one colour, so copying a colour needs a second one. Null comes back for
// a null source and also when the copying fails; the copied colour then simply has no file image.
std::unique_ptr<FileImage> CopyFileImage(const FileImage* pSource)
{
    if (pSource == nullptr)
        return nullptr;
    auto copy = std::make_unique<FileImage>();
    if (!copy->CopyFrom(*pSource))
        return nullptr;
    return copy;
}

// A difference equal to the tolerance does not count. Neither does a NaN, since a comparison with
// it is false.
bool Differs(double a, double b, double tolerance)
{
    return std::fabs(a - b) > tolerance;
}

std::string ToUTF8(const CString& text)
{
    return text.ToUTF8();
}

CString FromUTF8(const std::string& text)
{
    return CString(platform::String::fromUTF8(text));
}

// The thinnest line the device draws: one device pixel.
void SetThinnestLine(cairo_t* cairo)
{
    // Turns a step of one device pixel back into user units: under a scale of 2 it is 0.5. The
    // absolute values keep the width positive in a flipped context, and the larger one is used
    // when the axes are scaled differently.
    double dx = 1.0, dy = 1.0;
    cairo_device_to_user_distance(cairo, &dx, &dy);
    cairo_set_line_width(cairo, std::max(std::fabs(dx), std::fabs(dy)));
}

void SetColorOf(cairo_t* cairo, const CColor& color)
{
    // When no platform colour can be made, the context keeps the source it had.
    if (ColorRef platformColor = MakeNSColor(color))
        platformColor->set(cairo);
}

// Copy empties the target before drawing, so old pixels do not show through transparent parts of
// the image; SourceOver blends with what is there.
enum class Operation
{
    Copy,
    SourceOver,
};

// Draws the part source of the image (in the image's points, from its corner at the context's
// origin side) into target, at the fraction; copy replaces what is under the target.
void DrawImagePart(cairo_t* cairo, const platform::Image& image, Rect target, Rect source,
                   Operation operation, double fraction)
{
    const platform::Size size = image.size();
    // The divisions below need a source with a real extent; an empty image has nothing to draw.
    if (source.width <= 0 || source.height <= 0 || size.width <= 0 || size.height <= 0)
        return;
    const double sx = target.width / source.width;
    const double sy = target.height / source.height;
    // Places the whole image so that the source part lands on the target. A 64 by 64 image with
    // source {16, 0, 32, 32} and target {0, 0, 64, 64} has a scale of 2 and goes to {-32, 0, 128,
    // 128}; the clip hides what falls outside.
    const Rect whole{target.x - source.x * sx, target.y - source.y * sy, size.width * sx, size.height * sy};
    cairo_save(cairo);
    cairo_rectangle(cairo, target.x, target.y, target.width, target.height);
    cairo_clip(cairo);
    if (operation == Operation::Copy)
    {
        // The paint is bounded by the clip alone; without it the whole surface would be wiped. The
        // operator must return to OVER before the image is drawn, or drawing it would clear as
        // well.
        cairo_set_operator(cairo, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cairo);
        cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
    }
    image.drawInRect(cairo, whole, fraction);
    cairo_restore(cairo);
}

} // namespace

// ---- KorvantaColor

KorvantaColor::KorvantaColor(int materialType, const std::string& name, const std::string& imageFilename,
                             ImageData data, double xScale, double yScale, int colorizeType, double red,
                             double green, double blue, double alpha)
    : platform::Color(platform::ColorSpace::Custom, red, green, blue, alpha), m_materialType(materialType),
      m_colorizeType(colorizeType), m_materialName(name), m_imageFilename(imageFilename),
      m_imageData(std::move(data)), m_xScale(xScale), m_yScale(yScale)
{
    // A type above 2 is reported but stored as given; the clamping to 0 to 2 is done in
    // setMaterialType and initWithCoder.
    if (materialType > 2)
        std::printf("Setting material type to %d\n", materialType);
}

// Defined here, where FileImage is a complete type, as the owning pointer needs in order to delete
// it.
KorvantaColor::~KorvantaColor() = default;

// The bitmap, image and plain-colour factories end here. The filename stays empty, so such a
// colour has its texture in the bytes alone.
std::shared_ptr<KorvantaColor> KorvantaColor::colorWithName(const std::string& name, int materialType,
                                                            ImageData data, double xScale, double yScale,
                                                            int colorizeType, double red, double green,
                                                            double blue, double alpha)
{
    return std::make_shared<KorvantaColor>(materialType, name, std::string(), std::move(data), xScale, yScale,
                                           colorizeType, red, green, blue, alpha);
}

std::shared_ptr<KorvantaColor> KorvantaColor::colorWithName(const std::string& name, int materialType,
                                                            const platform::BitmapImageRep& bitmap,
                                                            double xScale, double yScale, int colorizeType,
                                                            double red, double green, double blue,
                                                            double alpha)
{
    // The bitmap is encoded at once, so the colour does not depend on the bitmap's lifetime or on
    // later changes to it.
    return colorWithName(name, materialType, MakeData(bitmap.TIFFRepresentation()), xScale, yScale,
                         colorizeType, red, green, blue, alpha);
}

std::shared_ptr<KorvantaColor> KorvantaColor::colorWithName(const std::string& name,
                                                            const std::shared_ptr<platform::Image>& image,
                                                            double xScale, double yScale, double alpha)
{
    ImageData data;
    if (image)
    {
        std::vector<unsigned char> tiff;
        // The first representation that has a bitmap is used and the rest are ignored. Only when
        // this gives no bytes is the image as a whole converted.
        for (const platform::ImageRepresentation& representation : image->representations())
        {
            if (representation.bitmap)
            {
                tiff = representation.bitmap->TIFFRepresentation();
                break;
            }
        }
        if (tiff.empty())
            tiff = platform::BitmapImageRep::TIFFRepresentationOfImage(*image);
        // Without bytes the data stays null and the colour is still made as type 1; drawing then
        // uses its components.
        if (!tiff.empty())
            data = MakeData(std::move(tiff));
    }
    return colorWithName(name, 1, std::move(data), xScale, yScale, 1, 0.0, 0.0, 0.0, alpha);
}

std::shared_ptr<KorvantaColor> KorvantaColor::colorWithName(const std::string& name,
                                                            const std::string& filename, double xScale,
                                                            double yScale, double alpha)
{
    std::vector<unsigned char> bytes = ReadFileBytes(filename);
    float red = 0, green = 0, blue = 0;
    platform::BitmapImageRep* bitmap = bytes.empty() ? nullptr : BitmapImageRepFromData(bytes);
    // The average of the picture becomes the colour's components, which serve wherever a single
    // colour is needed instead of the image, such as a conversion to RGB.
    if (bitmap == nullptr || !AverageColorOfBitmapImageRep(bitmap, red, green, blue))
    {
        platform::logLine("Could not create valid image from file: " + filename + "\n");
        // Falls back to a plain opaque white under the same name, without the scales and alpha
        // passed in, so a caller gets a usable colour and not null.
        return colorWithName(name, 1.0, 1.0, 1.0, 1.0);
    }
    return std::make_shared<KorvantaColor>(1, name, filename, MakeData(std::move(bytes)), xScale, yScale, 1,
                                           red, green, blue, alpha);
}

std::shared_ptr<KorvantaColor> KorvantaColor::colorWithName(const std::string& name,
                                                            const std::string& filename, double xScale,
                                                            double yScale, int colorizeType, double red,
                                                            double green, double blue, double alpha)
{
    std::vector<unsigned char> bytes = ReadFileBytes(filename);
    // The components here are the colour the texture is to be shifted to, so no average is taken.
    // An unreadable file leaves the data null but keeps the filename, and the colour then draws as
    // its plain components.
    return std::make_shared<KorvantaColor>(2, name, filename,
                                           bytes.empty() ? nullptr : MakeData(std::move(bytes)), xScale,
                                           yScale, colorizeType, red, green, blue, alpha);
}

std::shared_ptr<KorvantaColor> KorvantaColor::colorWithName(const std::string& name, double red, double green,
                                                            double blue, double alpha)
{
    // Type 0 has no texture to scale, but the x scale of 1.0 is not idle: setTexturePath later
    // derives the y scale from it.
    return colorWithName(name, 0, nullptr, 1.0, 1.0, 1, red, green, blue, alpha);
}

std::shared_ptr<KorvantaColor> KorvantaColor::colorWithRed(double red, double green, double blue,
                                                           double alpha)
{
    return colorWithName(std::string(), red, green, blue, alpha);
}

std::shared_ptr<KorvantaColor> KorvantaColor::colorWithName(const std::string& name, const ColorRef& color)
{
    if (auto material = AsKorvantaColor(color))
    {
        // Takes over texture, scales and components under the new name and shares the image bytes.
        // The file image, the bound material and the attributes are not taken along, unlike in
        // copy.
        return std::make_shared<KorvantaColor>(material->m_materialType, name, material->m_imageFilename,
                                               material->m_imageData, material->m_xScale, material->m_yScale,
                                               material->m_colorizeType, material->m_red, material->m_green,
                                               material->m_blue, material->m_alpha);
    }
    // A null colour and one without an RGB form both end as opaque white, so this factory does not
    // return null, whereas colorWithColor does.
    ColorRef rgb = color ? color->colorUsingCalibratedRGB() : nullptr;
    if (!rgb)
        return colorWithName(name, 1.0, 1.0, 1.0, 1.0);
    return colorWithName(name, rgb->redComponent(), rgb->greenComponent(), rgb->blueComponent(),
                         rgb->alphaComponent());
}

std::shared_ptr<KorvantaColor> KorvantaColor::colorWithColor(const ColorRef& color)
{
    if (!color)
        return nullptr;
    // An instance of this class comes back as the same object, so a change made through the result
    // reaches the original. Other colours are converted into a new, unnamed one.
    if (auto material = AsKorvantaColor(color))
        return material;
    ColorRef rgb = color->colorUsingCalibratedRGB();
    if (!rgb)
        return nullptr;
    return colorWithRed(rgb->redComponent(), rgb->greenComponent(), rgb->blueComponent(),
                        rgb->alphaComponent());
}

void KorvantaColor::setMaterialType(int type)
{
    // Clamped before the test, so 7 counts as 2 and -1 as 0. Entering type 2 from a lower type
    // starts with colorize type 1; setting 2 again keeps the colorize type already chosen.
    type = std::clamp(type, 0, 2);
    if (type == 2 && m_materialType < 2)
        m_colorizeType = 1;
    m_materialType = type;
}

void KorvantaColor::setColorizeType(int type)
{
    // 0 makes the hue change relative and 1 replaces the hue, as colorizedImage reads it. Other
    // values are clamped, so 5 becomes 1.
    m_colorizeType = std::clamp(type, 0, 1);
}

void KorvantaColor::setMaterialName(const std::string& name)
{
    if (name != m_materialName)
        m_materialName = name;
}

void KorvantaColor::setImageFilename(const std::string& filename)
{
    m_imageFilename = filename;
}

// Replaces the bytes alone. Type, filename, scales and components stay as they are, so a caller
// that swaps the texture this way must bring them into line; setTexturePath derives them from the
// file.
void KorvantaColor::setImageData(ImageData data)
{
    m_imageData = std::move(data);
}

// Takes ownership and destroys the file image held before; null removes it.
void KorvantaColor::setImageFileRep(std::unique_ptr<FileImage> fileImage)
{
    m_pImageFileRep = std::move(fileImage);
}

void KorvantaColor::setXScale(double xScale, double yScale)
{
    m_xScale = xScale;
    m_yScale = yScale;
}

// Sets the components without touching the material type. Only setColor turns an image into a
// colorized one when the colour changes.
void KorvantaColor::setRed(double red, double green, double blue, double alpha)
{
    m_red = red;
    m_green = green;
    m_blue = blue;
    m_alpha = alpha;
}

void KorvantaColor::setTexturePath(const std::string& path)
{
    // An empty path takes the texture away and leaves a plain colour with the components it had,
    // for instance the average of the former picture.
    if (path.empty())
    {
        m_materialType = 0;
        m_imageData.reset();
        m_imageFilename.clear();
        return;
    }
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    if (bytes.empty())
        return;
    platform::BitmapImageRep* bitmap = BitmapImageRepFromData(bytes);
    float red = 0, green = 0, blue = 0;
    // The checks that can reject the file come before the first member is written, so a file that
    // cannot be read or decoded leaves the colour as it was.
    if (bitmap == nullptr || !AverageColorOfBitmapImageRep(bitmap, red, green, blue))
        return;
    const int pixelsWide = bitmap->pixelsWide();
    const int pixelsHigh = bitmap->pixelsHigh();
    setRed(red, green, blue, 1.0);
    m_colorizeType = 1;
    m_materialType = 1;
    auto fileImage = std::make_unique<FileImage>();
    // Must run before the next statement, which moves the bytes away into the shared data.
    const bool bFileImage = fileImage->SetData(static_cast<uint32_t>(bytes.size()), bytes.data(), -1);
    m_imageData = MakeData(std::move(bytes));
    // The stored name is the one TexturePathForStorage gives, which need not equal the path that
    // was just read.
    m_imageFilename = ToUTF8(TexturePathForStorage(FromUTF8(path)));
    if (bFileImage)
        m_pImageFileRep = std::move(fileImage);
    // Keeps the x scale and fits the y scale to the picture: 200 by 100 pixels give an aspect of
    // 2, so an x scale of 10 makes the y scale 5. A height of 0 gives an aspect of 0, and the y
    // scale then stays unchanged, which also avoids a division by zero.
    const double aspect = pixelsHigh > 0 ? double(pixelsWide) / double(pixelsHigh) : 0.0;
    if (aspect > 0.001)
        m_yScale = m_xScale / aspect;
}

void KorvantaColor::setColor(const ColorRef& color)
{
    if (!color || color.get() == this)
        return;
    double red, green, blue, alpha;
    if (color->colorSpaceName() == KorvantaColorSpace)
    {
        auto material = AsKorvantaColor(color);
        if (!material)
            return;
        red = material->m_red;
        green = material->m_green;
        blue = material->m_blue;
        alpha = material->m_alpha;
        // A textured source is taken over with image, type and scales, while this colour keeps its
        // own name and bound material. A source of type 0 goes on to the component comparison
        // below, like a foreign colour.
        if (material->m_materialType > 0)
        {
            m_imageData = material->m_imageData;
            m_imageFilename = material->m_imageFilename;
            m_materialType = material->m_materialType;
            m_colorizeType = material->m_colorizeType;
            m_xScale = material->m_xScale;
            m_yScale = material->m_yScale;
            setRed(red, green, blue, alpha);
            return;
        }
    }
    else
    {
        // Only components are taken from foreign colours, so a pattern is ignored, as is a colour
        // that has no RGB form.
        if (color->colorSpaceName() == platform::NSPatternColorSpace)
            return;
        ColorRef rgb = color->colorUsingCalibratedRGB();
        if (!rgb)
            return;
        red = rgb->redComponent();
        green = rgb->greenComponent();
        blue = rgb->blueComponent();
        alpha = rgb->alphaComponent();
    }
    // A new RGB value on an image of type 1 makes it type 2, with the new components as the target
    // of the shift. Red going from 0.500 to 0.502 is enough, as 0.002 exceeds the tolerance. A
    // change of alpha alone ends in the other branch and leaves the image uncolorized.
    if (Differs(red, m_red, kChangeTolerance) || Differs(green, m_green, kChangeTolerance) ||
        Differs(blue, m_blue, kChangeTolerance))
    {
        setRed(red, green, blue, alpha);
        if (m_materialType == 1)
            setMaterialType(2);
    }
    else if (Differs(alpha, m_alpha, kChangeTolerance))
    {
        m_alpha = alpha;
    }
}

std::shared_ptr<platform::Image> KorvantaColor::patternImage() const
{
    if (!m_imageData)
    {
        platform::logLine("patternImage called on KorvantaColor with no image\n");
        return nullptr;
    }
    // Decoded on each call, so drawSwatchInRect can flip the result without affecting this colour.
    // Null when the bytes do not decode.
    return ImageOfBitmap(platform::BitmapImageRep::fromData(*m_imageData));
}

std::shared_ptr<platform::Image> KorvantaColor::imageForDrawing(Rect) const
{
    if (!m_imageData)
        return nullptr;
    if (m_materialType == 2)
    {
        // When the shift cannot be applied, for example because of the pixel format, the unshifted
        // texture is shown instead of nothing.
        if (auto colorized = colorizedImage({}))
            return colorized;
    }
    return patternImage();
}

std::shared_ptr<platform::Image> KorvantaColor::colorizedImage(Rect) const
{
    if (!m_imageData)
        return nullptr;
    // A fresh bitmap is needed because AdjustImageHSL rewrites its pixels. The stored bytes remain
    // the original texture, so repeated drawing does not add one shift to another.
    std::shared_ptr<platform::BitmapImageRep> bitmap = platform::BitmapImageRep::fromData(*m_imageData);
    if (!bitmap)
        return nullptr;
    float red = 0, green = 0, blue = 0;
    if (!AverageColorOfBitmapImageRep(bitmap.get(), red, green, blue))
        return nullptr;
    const bool bRelativeHue = m_colorizeType == 0;
    double dh = 0, dl = 0, ds = 0;
    // The offset leads from the picture's average to this colour's components. The same hue flag
    // must go to both calls, since the offset is computed for one way of treating the hue and
    // applied in that way.
    tavrel::utils::ComputeHSLOffset(dh, dl, ds, CColor(double(red), double(green), double(blue), 1.0),
                                    CColor(m_red, m_green, m_blue, 1.0), bRelativeHue);
    const int bitsPerPixel = bitmap->bitsPerPixel();
    // Only interleaved samples of 8 bits are handled, in pixels of 3 or 4 bytes. A picture with 16
    // bits per sample or with one grey byte per pixel gives null, and imageForDrawing falls back
    // to the plain texture.
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || bitmap->bitsPerSample() != 8 || bitmap->isPlanar())
        return nullptr;
    if (!tavrel::utils::AdjustImageHSL(bitmap->bitmapData(), bitmap->pixelsWide(), bitmap->pixelsHigh(),
                                       bitsPerPixel, bitmap->bytesPerRow(), dh, dl, ds, bRelativeHue))
        return nullptr;
    return ImageOfBitmap(std::move(bitmap));
}

std::shared_ptr<platform::Image> KorvantaColor::thumbnailImage() const
{
    // The rectangle has no effect on the result: imageForDrawing leaves it unread and returns the
    // picture at its own size.
    return imageForDrawing({0, 0, 64, 64});
}

std::string KorvantaColor::colorSpaceName() const
{
    return KorvantaColorSpace;
}

ColorRef KorvantaColor::colorUsingColorSpaceName(const std::string& spaceName) const
{
    // The colour must be owned by a shared pointer, as the factories make it; shared_from_this
    // throws for one that is not. The cast is needed because ColorRef points to a non-const
    // colour.
    if (spaceName == KorvantaColorSpace)
        return std::const_pointer_cast<platform::Color>(shared_from_this());
    // The pattern is the stored texture without the colour shift, even for type 2. Without image
    // data there is no pattern form.
    if (spaceName == platform::NSPatternColorSpace)
        return m_imageData ? Color::colorWithPatternImage(patternImage()) : nullptr;
    if (spaceName == platform::NSDeviceRGBColorSpace)
        return Color::colorWithDeviceRed(m_red, m_green, m_blue, m_alpha);
    ColorRef calibrated = Color::colorWithCalibratedRed(m_red, m_green, m_blue, m_alpha);
    if (spaceName == platform::NSCalibratedRGBColorSpace)
        return calibrated;
    // Other spaces are reached from the components by way of calibrated RGB, so the texture plays
    // no part in the result.
    return calibrated->colorUsingColorSpaceName(spaceName);
}

ColorRef KorvantaColor::colorWithAlphaComponent(double alpha) const
{
    auto color =
        std::make_shared<KorvantaColor>(m_materialType, m_materialName, m_imageFilename, m_imageData,
                                        m_xScale, m_yScale, m_colorizeType, m_red, m_green, m_blue, alpha);
    // The file image is duplicated, but the bound material and the attributes are left behind, so
    // the result is an unbound colour.
    color->m_pImageFileRep = CopyFileImage(m_pImageFileRep.get());
    return color;
}

void KorvantaColor::set(cairo_t* cairo) const
{
    if (m_imageData)
    {
        if (ColorRef pattern = Color::colorWithPatternImage(patternImage()))
            pattern->set(cairo);
        // Returns even when no pattern could be made; the context then keeps its former source and
        // the components are not used.
        return;
    }
    Color::colorWithCalibratedRed(m_red, m_green, m_blue, m_alpha)->set(cairo);
}

void KorvantaColor::drawSwatchInRect(cairo_t* cairo, Rect rect, bool flipped) const
{
    std::shared_ptr<platform::Image> image = m_imageData ? imageForDrawing(rect) : nullptr;
    // Taken by plain colours and by textures whose bytes do not decode; the swatch then shows the
    // components.
    if (!image)
    {
        Color::colorWithCalibratedRed(m_red, m_green, m_blue, m_alpha)
            ->drawSwatchInRect(cairo, rect, flipped);
        return;
    }
    image->setFlipped(flipped);
    Operation operation = Operation::SourceOver;
    // A translucent texture is blended at its alpha over the background picture. If that picture
    // is not available, the texture is drawn with Copy, which empties the rectangle first so that
    // earlier contents do not shine through.
    if (m_alpha < 0.99)
    {
        std::shared_ptr<platform::Image> background = platform::Image::imageNamed("TransparencyBackground");
        if (background && background->isValid())
        {
            background->setFlipped(flipped);
            const platform::Size extent = background->size();
            DrawImagePart(cairo, *background, rect, {0, 0, extent.width, extent.height}, Operation::Copy,
                          1.0);
        }
        else
        {
            operation = Operation::Copy;
        }
    }
    const platform::Size size = image->size();
    Rect source{0, 0, size.width, size.height};
    // For a texture of 256 by 256, a swatch of 16 by 16 shows a corner of 16 by 16 at scale 1,
    // while one of 64 by 64 shows the whole picture reduced. The minimum keeps the source inside a
    // small picture: one of 8 by 8 is stretched to fill the swatch.
    if (rect.width < kSmallSwatch || rect.height < kSmallSwatch)
        source = {0, 0, std::min(size.width, rect.width), std::min(size.height, rect.height)};
    DrawImagePart(cairo, *image, rect, source, operation, m_alpha);
}

bool KorvantaColor::isEqualTo(const ColorRef& other) const
{
    if (!other)
        return false;
    if (other.get() == this)
        return true;
    if (auto material = AsKorvantaColor(other))
    {
        // Unbound colours (library and panel colours) compare by their fields.
        if (m_pMaterial != nullptr && m_pMaterial == material->m_pMaterial)
            return true;
        if (m_materialType != material->m_materialType)
            return false;
        // The colorize type has a visible effect for type 2 only, so for the other types it is not
        // compared.
        if (m_materialType == 2 && m_colorizeType != material->m_colorizeType)
            return false;
        if (m_materialName != material->m_materialName)
            return false;
        if (m_imageData && !material->m_imageData)
            return false;
        return !Differs(m_red, material->m_red, kComponentTolerance) &&
               !Differs(m_green, material->m_green, kComponentTolerance) &&
               !Differs(m_blue, material->m_blue, kComponentTolerance) &&
               !Differs(m_alpha, material->m_alpha, kComponentTolerance);
    }
    // Only a plain colour without image data can equal a colour of another class; the comparison
    // is then made in calibrated RGB.
    if (m_materialType != 0 || m_imageData)
        return false;
    ColorRef rgb = other->colorUsingCalibratedRGB();
    if (!rgb)
        return false;
    return !Differs(m_red, rgb->redComponent(), kComponentTolerance) &&
           !Differs(m_green, rgb->greenComponent(), kComponentTolerance) &&
           !Differs(m_blue, rgb->blueComponent(), kComponentTolerance) &&
           !Differs(m_alpha, rgb->alphaComponent(), kComponentTolerance);
}

ColorRef KorvantaColor::copy() const
{
    auto color =
        std::make_shared<KorvantaColor>(m_materialType, m_materialName, m_imageFilename, m_imageData,
                                        m_xScale, m_yScale, m_colorizeType, m_red, m_green, m_blue, m_alpha);
    color->m_pImageFileRep = CopyFileImage(m_pImageFileRep.get());
    // The binding goes along, so a copy of a bound colour equals the original by its material
    // pointer, even after its components are changed.
    color->m_pMaterial = m_pMaterial;
    color->m_pAttributes = m_pAttributes;
    return color;
}

std::string KorvantaColor::description() const
{
    char text[160];
    std::snprintf(text, sizeof text, "%s type %d colorize %d %g %g %g %g", KorvantaColorSpace, m_materialType,
                  m_colorizeType, m_red, m_green, m_blue, m_alpha);
    // The name is appended outside the fixed buffer, so a long one is not cut off.
    return std::string(text) + " \"" + m_materialName + "\"";
}

void KorvantaColor::encodeWithCoder(platform::Archiver& coder) const
{
    // The base part goes first because initWithCoder reads it first. From here on each value must
    // be written with the type code and in the position the reader expects.
    Color::encodeWithCoder(coder);
    // Folds both types into one number: 0 and 1 are the material type itself, 2 and 3 are type 2
    // with colorize type 0 or 1. A colorized texture with replaced hue has kind 3 and header
    // 0x304. For types 0 and 1 the colorize type is not stored.
    const unsigned kind = m_materialType == 2 ? unsigned(m_colorizeType + 2) : unsigned(m_materialType);
    const uint32_t header = (kind << 8) | kArchiveVersion;
    coder.encodeValueOfObjCType("I", &header);
    coder.encodeObject(m_materialName);
    // Each optional part is preceded by a byte of 0 or 1, which tells the reader whether the value
    // follows.
    const unsigned char hasData = m_imageData ? 1 : 0;
    coder.encodeValueOfObjCType("C", &hasData);
    if (hasData)
        coder.encodeDataObject(*m_imageData);
    coder.encodeValueOfObjCType("d", &m_xScale);
    coder.encodeValueOfObjCType("d", &m_yScale);
    for (double component : {m_red, m_green, m_blue, m_alpha})
    {
        // Components are written as 4-byte floats, whereas the scales above keep their 8-byte
        // doubles; the conversion gives the encoder an object of the size its type code names.
        const float value = static_cast<float>(component);
        coder.encodeValueOfObjCType("f", &value);
    }
    const unsigned char hasFilename = m_imageFilename.empty() ? 0 : 1;
    coder.encodeValueOfObjCType("C", &hasFilename);
    if (hasFilename)
        coder.encodeObject(m_imageFilename);
    // A file image that is present but not valid is written as absent, so the reader does not look
    // for its bytes.
    const unsigned char hasFileImage = m_pImageFileRep && m_pImageFileRep->IsValid() ? 1 : 0;
    coder.encodeValueOfObjCType("C", &hasFileImage);
    if (hasFileImage)
    {
        coder.encodeDataObject(std::vector<unsigned char>(m_pImageFileRep->data_,
                                                          m_pImageFileRep->data_ + m_pImageFileRep->length_));
        const int32_t format = static_cast<int32_t>(m_pImageFileRep->format_);
        const int32_t quality = m_pImageFileRep->quality_;
        coder.encodeValueOfObjCType("i", &format);
        coder.encodeValueOfObjCType("i", &quality);
    }
}

// Reads the fields in the order encodeWithCoder writes them. Members are overwritten as the
// reading goes on, so after a false result the colour is only partly filled and should be dropped.
bool KorvantaColor::initWithCoder(platform::Unarchiver& coder)
{
    if (!Color::initWithCoder(coder))
        return false;
    uint32_t header = 0;
    if (!coder.decodeValueOfObjCType("I", &header))
        return false;
    const unsigned version = header & 0xff;
    // In these old archives the low byte is the material type itself: 2 means type 2, with the hue
    // treated as relative.
    if (version <= 2)
    {
        m_materialType = static_cast<int>(version);
        m_colorizeType = 0;
    }
    else
    {
        // Undoes the folding of the writer: 0x304 has version 4 and kind 3, which gives type 2 and
        // colorize type 1.
        const unsigned kind = header >> 8;
        m_materialType = static_cast<int>(std::min(kind, 2u));
        // Kinds above 3 come from no writer; they read as a replaced hue, the last known kind.
        m_colorizeType = kind > 2 ? static_cast<int>(std::min(kind - 2, 1u)) : 0;
    }
    std::optional<std::string> name = coder.decodeString();
    if (!name)
        return false;
    m_materialName = std::move(*name);
    unsigned char hasData = 0;
    if (!coder.decodeValueOfObjCType("C", &hasData))
        return false;
    m_imageData.reset();
    if (hasData)
    {
        std::optional<std::vector<unsigned char>> data = coder.decodeData();
        if (!data)
            return false;
        m_imageData = MakeData(std::move(*data));
    }
    if (!coder.decodeValueOfObjCType("d", &m_xScale) || !coder.decodeValueOfObjCType("d", &m_yScale))
        return false;
    float components[4] = {};
    for (float& component : components)
    {
        if (!coder.decodeValueOfObjCType("f", &component))
            return false;
    }
    setRed(components[0], components[1], components[2], components[3]);
    // Archives may lack the filename and the file image, and the material and attributes are never
    // archived, so values from before the decoding must not survive.
    m_imageFilename.clear();
    m_pImageFileRep.reset();
    m_pMaterial = nullptr;
    m_pAttributes = nullptr;
    // Archives of version 1 or 2 end before this point; reading on would consume what belongs to
    // the next value in the stream.
    if (version > 2)
    {
        unsigned char hasFilename = 0;
        if (!coder.decodeValueOfObjCType("C", &hasFilename))
            return false;
        if (hasFilename)
        {
            std::optional<std::string> filename = coder.decodeString();
            if (!filename)
                return false;
            m_imageFilename = std::move(*filename);
        }
    }
    if (version > 3)
    {
        unsigned char hasFileImage = 0;
        if (!coder.decodeValueOfObjCType("C", &hasFileImage))
            return false;
        if (hasFileImage)
        {
            std::optional<std::vector<unsigned char>> bytes = coder.decodeData();
            int32_t format = 0, quality = 0;
            // The format is not used afterwards but has to be read, as the quality lies behind it.
            // Missing values fail the decoding, while bytes that SetData refuses only leave the
            // colour without a file image.
            if (!bytes || !coder.decodeValueOfObjCType("i", &format) ||
                !coder.decodeValueOfObjCType("i", &quality))
                return false;
            // The format is told by the bytes themselves.
            auto fileImage = std::make_unique<FileImage>();
            if (bytes && !bytes->empty() &&
                fileImage->SetData(static_cast<uint32_t>(bytes->size()), bytes->data(), quality))
                m_pImageFileRep = std::move(fileImage);
        }
    }
    return true;
}

// Makes a blank colour for initWithCoder to fill.
ColorRef KorvantaColor::makeForDecoding()
{
    return std::make_shared<KorvantaColor>(0, std::string(), std::string(), nullptr, 1.0, 1.0, 0, 0.0, 0.0,
                                           0.0, 1.0);
}

// ---- KorvantaDefaultColor

KorvantaDefaultColor::KorvantaDefaultColor(std::shared_ptr<platform::Image> image)
    : platform::Color(platform::ColorSpace::Custom, 1.0, 1.0, 1.0, 1.0), m_image(std::move(image))
{
}

std::string KorvantaDefaultColor::colorSpaceName() const
{
    return KorvantaDefaultColorSpace;
}

ColorRef KorvantaDefaultColor::colorUsingColorSpaceName(const std::string& spaceName) const
{
    if (spaceName == KorvantaDefaultColorSpace)
        return std::const_pointer_cast<platform::Color>(shared_from_this());
    // The result is a new plain white colour; it is no longer recognised as the default colour.
    if (spaceName == KorvantaColorSpace)
        return KorvantaColor::colorWithName("Defalut", 1.0, 1.0, 1.0, 1.0);
    if (spaceName == platform::NSPatternColorSpace)
        return nullptr;
    if (spaceName == platform::NSDeviceRGBColorSpace)
        return Color::colorWithDeviceRed(1.0, 1.0, 1.0, 1.0);
    if (spaceName == platform::NSCalibratedRGBColorSpace)
        return Color::colorWithCalibratedRed(1.0, 1.0, 1.0, 1.0);
    return Color::colorWithCalibratedWhite(1.0, 1.0)->colorUsingColorSpaceName(spaceName);
}

ColorRef KorvantaDefaultColor::colorWithAlphaComponent(double) const
{
    // The alpha is ignored and the same object returned, so a comparison of pointers with the
    // shared instance still holds.
    return std::const_pointer_cast<platform::Color>(shared_from_this());
}

void KorvantaDefaultColor::set(cairo_t* cairo) const
{
    // Used as a fill, this colour is the window background; the picture or the two-tone drawing
    // appears only in a swatch.
    Color::windowBackgroundColor()->set(cairo);
}

void KorvantaDefaultColor::drawSwatchInRect(cairo_t* cairo, Rect rect, bool flipped) const
{
    const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // Both ways out of the function need a matching restore, the early return after the image
    // included.
    cairo_save(cairo);
    if (m_image && m_image->isValid())
    {
        // White fills the bars that remain when the picture's shape differs from the swatch's.
        // Drawing the picture with Copy clears its own part again, so white does not lie behind
        // its transparent pixels.
        cairo_set_source_rgb(cairo, 1.0, 1.0, 1.0);
        cairo_rectangle(cairo, x, y, w, h);
        cairo_fill(cairo);
        const platform::Size size = m_image->size();
        Rect target = rect;
        // Fits the longer side and centres the other. In a swatch of 40 by 40, a picture of 200 by
        // 100 becomes 40 by 20 and moves down the y axis by 10; one of 100 by 200 becomes 20 by 40
        // and moves along x by 10. A square picture takes the second branch.
        if (size.width > size.height)
        {
            target.height = w * (size.height / size.width);
            target.y = y + (h - target.height) / 2.0;
        }
        else if (size.height > 0)
        {
            target.width = h * (size.width / size.height);
            target.x = x + (w - target.width) / 2.0;
        }
        m_image->setFlipped(flipped);
        DrawImagePart(cairo, *m_image, target, {0, 0, size.width, size.height}, Operation::Copy, 1.0);
        cairo_restore(cairo);
        return;
    }
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    const CRenderingOptions* pOptions = pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
    if (pOptions != nullptr)
    {
        SetColorOf(cairo, pOptions->GetFaceFrontColor());
        cairo_rectangle(cairo, x, y, w, h);
        cairo_fill(cairo);
        // The back colour covers the triangle at the corner (x, y), over a rectangle already
        // filled with the front colour, so this order of fills matters.
        SetColorOf(cairo, pOptions->GetFaceBackColor());
        cairo_move_to(cairo, x + w, y);
        cairo_line_to(cairo, x, y + h);
        cairo_line_to(cairo, x, y);
        cairo_close_path(cairo);
        cairo_fill(cairo);
        SetColorOf(cairo, pOptions->GetForegroundColor());
        SetThinnestLine(cairo);
        // Diagonal and frame form one path and are drawn by a single stroke.
        cairo_move_to(cairo, x + w, y);
        cairo_line_to(cairo, x, y + h);
        cairo_rectangle(cairo, x, y, w, h);
        cairo_stroke(cairo);
    }
    else
    {
        // Without an active model or its options there are no face colours to show, so a grey
        // field with a frame and a cross takes their place.
        Color::lightGrayColor()->set(cairo);
        cairo_rectangle(cairo, x, y, w, h);
        cairo_fill(cairo);
        cairo_set_source_rgb(cairo, 0.0, 0.0, 0.0);
        // A frame of width 1 inside the rectangle.
        cairo_set_line_width(cairo, 1.0);
        // Cairo centres a stroke on its path, hence the inset by half the line width: a rectangle
        // 20 wide gets a path from 0.5 to 19.5, whose stroke covers exactly 0 to 20.
        cairo_rectangle(cairo, x + 0.5, y + 0.5, w - 1.0, h - 1.0);
        cairo_stroke(cairo);
        SetThinnestLine(cairo);
        cairo_move_to(cairo, x, y);
        cairo_line_to(cairo, x + w, y + h);
        cairo_move_to(cairo, x + w, y);
        cairo_line_to(cairo, x, y + h);
        cairo_stroke(cairo);
    }
    cairo_restore(cairo);
}

ColorRef KorvantaDefaultColor::copy() const
{
    // The shared instances stand for themselves.
    return std::const_pointer_cast<platform::Color>(shared_from_this());
}

std::string KorvantaDefaultColor::description() const
{
    // The presence of a picture is what tells the mixed colour from the default one.
    return std::string(KorvantaDefaultColorSpace) + (m_image ? " mixed" : "");
}

// ---- shared instances and free functions

const ColorRef& defaultColor()
{
    // Created on the first call and never deleted, so the reference stays valid until the process
    // ends, even for code that runs during static destruction.
    static const ColorRef* color = new ColorRef(std::make_shared<KorvantaDefaultColor>(nullptr));
    return *color;
}

const ColorRef& mixedColor()
{
    // The picture is looked up once, on the first call. If none is found, this instance draws its
    // swatch like the default colour.
    static const ColorRef* color =
        new ColorRef(std::make_shared<KorvantaDefaultColor>(platform::Image::imageNamed("mixedMaterial")));
    return *color;
}

std::shared_ptr<KorvantaColor> AsKorvantaColor(const ColorRef& color)
{
    // Gives null both for a null colour and for one of another class, so callers need to test only
    // the result.
    return std::dynamic_pointer_cast<KorvantaColor>(color);
}

CMaterial* ColorMaterial(const ColorRef& color)
{
    auto material = AsKorvantaColor(color);
    // The pointer is borrowed from the colour; null means either an unbound colour or one of
    // another class.
    return material ? material->material() : nullptr;
}

void SetColorMaterial(const ColorRef& color, CMaterial* material)
{
    // Colours of other classes cannot hold a material, so the call has no effect on them.
    if (auto materialColor = AsKorvantaColor(color))
        materialColor->setMaterial(material);
}

std::string LocalizedMaterialName(const std::string& name)
{
    // Empty names and names of one byte are returned as they are, without a lookup.
    if (name.size() < 2)
        return name;
    // The CString argument selects the other overload, so this is not a recursive call.
    return ToUTF8(LocalizedMaterialName(FromUTF8(name)));
}

void RegisterKorvantaColor()
{
    // Has to run before a colour archived under this class name is decoded, since it ties the name
    // to the function that makes the blank object.
    platform::Color::registerColorClass("KorvantaColor", &KorvantaColor::makeForDecoding);
}
