// Colours that carry materials. KorvantaColor holds one material as the colour panel, the colour
// lists and the wells hand it around: its type, name, texture bytes and repetition size, its colour,
// and (for a material of the open model) the material itself. KorvantaDefaultColor stands for "no
// material"; its shared instances are the default colour and the mixed colour (a selection of
// several materials).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/colors/colors.h"

class CAttributeContainer;
class CMaterial;
struct FileImage;

namespace platform
{
class BitmapImageRep;
class Image;
} // namespace platform

// The colour-space names the two classes answer; code that holds an arbitrary colour compares
// colorSpaceName() with them. The first keeps its historic spelling: archives and lists carry it.
extern const char* const KorvantaColorSpace;        // "KorvatnaColor"
extern const char* const KorvantaDefaultColorSpace; // "KorvantaDefaultColor"

class KorvantaColor : public platform::Color
{
public:
    // Encoded image bytes (a file's encoding), shared between copies; null = none.
    using ImageData = std::shared_ptr<const std::vector<unsigned char>>;

    // Every field from the arguments (an empty file name = none); no material, attributes or file
    // image. A type above 2 is kept as given (and traced).
    KorvantaColor(int materialType, const std::string& name, const std::string& imageFilename, ImageData data,
                  double xScale, double yScale, int colorizeType, double red, double green, double blue,
                  double alpha);
    ~KorvantaColor() override;

    static std::shared_ptr<KorvantaColor> colorWithName(const std::string& name, int materialType,
                                                        ImageData data, double xScale, double yScale,
                                                        int colorizeType, double red, double green,
                                                        double blue, double alpha);
    // The bitmap's TIFF form as the data.
    static std::shared_ptr<KorvantaColor> colorWithName(const std::string& name, int materialType,
                                                        const platform::BitmapImageRep& bitmap, double xScale,
                                                        double yScale, int colorizeType, double red,
                                                        double green, double blue, double alpha);
    // A texture of the image's TIFF form; colour black.
    static std::shared_ptr<KorvantaColor> colorWithName(const std::string& name,
                                                        const std::shared_ptr<platform::Image>& image,
                                                        double xScale, double yScale, double alpha);
    // A texture read from the file, coloured by its average; a plain white colour (logged) when the
    // file holds no image.
    static std::shared_ptr<KorvantaColor> colorWithName(const std::string& name, const std::string& filename,
                                                        double xScale, double yScale, double alpha);
    // A colorized texture of the file's bytes as read.
    static std::shared_ptr<KorvantaColor> colorWithName(const std::string& name, const std::string& filename,
                                                        double xScale, double yScale, int colorizeType,
                                                        double red, double green, double blue, double alpha);
    static std::shared_ptr<KorvantaColor> colorWithName(const std::string& name, double red, double green,
                                                        double blue, double alpha);
    static std::shared_ptr<KorvantaColor> colorWithRed(double red, double green, double blue, double alpha);
    // The colour renamed: a material colour's fields (not its material, attributes or file image),
    // else the calibrated RGB of any other colour (white when it has none).
    static std::shared_ptr<KorvantaColor> colorWithName(const std::string& name,
                                                        const platform::ColorRef& color);
    // Null for null or a colour without RGB form; a material colour itself; else a plain one.
    static std::shared_ptr<KorvantaColor> colorWithColor(const platform::ColorRef& color);

    int materialType() const { return m_materialType; }
    int colorizeType() const { return m_colorizeType; }
    const std::string& materialName() const { return m_materialName; }
    const std::string& imageFilename() const { return m_imageFilename; } // empty: none
    const ImageData& imageData() const { return m_imageData; }
    double xScale() const { return m_xScale; }
    double yScale() const { return m_yScale; }
    CAttributeContainer* attributes() const { return m_pAttributes; }
    CMaterial* material() const { return m_pMaterial; }
    const FileImage* imageFileRep() const { return m_pImageFileRep.get(); }

    // Clamped to 0..2; a plain colour or texture that becomes colorized replaces the hue (type 1).
    void setMaterialType(int type);
    void setColorizeType(int type); // clamped to 0..1
    void setMaterialName(const std::string& name);
    void setImageFilename(const std::string& filename);
    void setImageData(ImageData data);
    void setImageFileRep(std::unique_ptr<FileImage> fileImage);
    void setXScale(double xScale, double yScale);
    void setRed(double red, double green, double blue, double alpha);
    void setAttributes(CAttributeContainer* attributes) { m_pAttributes = attributes; }
    void setMaterial(CMaterial* material) { m_pMaterial = material; }
    // Loads the texture from the image file (empty path: back to a plain colour); an unreadable file
    // changes nothing.
    void setTexturePath(const std::string& path);
    // Takes over another colour: a texture's whole texture, otherwise its RGB (a texture whose colour
    // changes becomes colorized) or its alpha alone.
    void setColor(const platform::ColorRef& color);

    // The texture decoded from the data; null (logged) without data.
    std::shared_ptr<platform::Image> patternImage() const override;
    // What a swatch shows: null without data; the colorized texture for type 2 when it can be made;
    // else the texture.
    std::shared_ptr<platform::Image> imageForDrawing(platform::Rect rect) const;
    // The texture with its hues moved towards the colour; null when that cannot be done.
    std::shared_ptr<platform::Image> colorizedImage(platform::Rect rect) const;
    std::shared_ptr<platform::Image> thumbnailImage() const;

    platform::ColorSpace colorSpace() const override { return platform::ColorSpace::Custom; }
    std::string colorSpaceName() const override;
    platform::ColorRef colorUsingColorSpaceName(const std::string& spaceName) const override;
    platform::ColorRef colorWithAlphaComponent(double alpha) const override;
    void set(cairo_t* cairo) const override;
    void drawSwatchInRect(cairo_t* cairo, platform::Rect rect, bool flipped) const override;
    using platform::Color::drawSwatchInRect;
    bool isEqualTo(const platform::ColorRef& other) const override;
    platform::ColorRef copy() const override;
    std::string description() const override;

    std::string archiveClassName() const override { return "KorvantaColor"; }
    void encodeWithCoder(platform::Archiver& coder) const override;
    bool initWithCoder(platform::Unarchiver& coder) override;
    // An empty colour for the archive to fill.
    static platform::ColorRef makeForDecoding();

private:
    int m_materialType = 0;
    int m_colorizeType = 0;
    std::string m_materialName;
    std::string m_imageFilename;
    ImageData m_imageData;
    double m_xScale = 1.0;
    double m_yScale = 1.0;
    CAttributeContainer* m_pAttributes = nullptr;
    CMaterial* m_pMaterial = nullptr;
    std::unique_ptr<FileImage> m_pImageFileRep;
};

class KorvantaDefaultColor : public platform::Color
{
public:
    explicit KorvantaDefaultColor(std::shared_ptr<platform::Image> image);

    const std::shared_ptr<platform::Image>& image() const { return m_image; }

    platform::ColorSpace colorSpace() const override { return platform::ColorSpace::Custom; }
    std::string colorSpaceName() const override;
    platform::ColorRef colorUsingColorSpaceName(const std::string& spaceName) const override;
    // The receiver itself: the default colour has no alpha of its own.
    platform::ColorRef colorWithAlphaComponent(double alpha) const override;
    void set(cairo_t* cairo) const override;
    // With an image: the image fitted on white. Without: the active model's front and back face
    // colours split by the diagonal; without a model, a crossed grey box.
    void drawSwatchInRect(cairo_t* cairo, platform::Rect rect, bool flipped) const override;
    using platform::Color::drawSwatchInRect;
    bool isDefaultColor() const override { return true; }
    platform::ColorRef copy() const override;
    std::string description() const override;

private:
    std::shared_ptr<platform::Image> m_image;
};

// The shared instances, made on first use and kept for the life of the process: "no material", and
// a selection of several materials (drawn with the image "mixedMaterial").
const platform::ColorRef& defaultColor();
const platform::ColorRef& mixedColor();

// The material colour behind a colour reference, or null for any other colour.
std::shared_ptr<KorvantaColor> AsKorvantaColor(const platform::ColorRef& color);
// The material a colour stands for; null for plain colours and for unbound material colours.
CMaterial* ColorMaterial(const platform::ColorRef& color);
// Binds a material colour to a model material (null unbinds); other colours ignore it.
void SetColorMaterial(const platform::ColorRef& color, CMaterial* material);

// The name as lists and editors show it: "[Key]" becomes the "Material" table's text for Key (the key
// itself without one); other names are shown as they are.
std::string LocalizedMaterialName(const std::string& name);

// Registers the material colour with the colour archive; called once at start-up.
void RegisterKorvantaColor();
