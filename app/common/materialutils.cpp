/*
 * Translates between the colours of the user interface and the materials of the model, and between
 * platform images and model bitmaps. In one direction a colour is first described by a
 * CMaterialSpec, which the material functions then use to find, make, name or change a material;
 * the picture in it is a callback, so pixels are converted only when it is called. In the other
 * direction a material becomes a KorvantaColor that carries its texture and points back to it. The
 * rest finds texture files, shortens their paths for storage, and keeps one process-wide default
 * texture size.
 */
#include "app/common/materialutils.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/common/korvantacolor.h"
#include "foundation/color.h"
#include "foundation/supportfolders.h"
#include "foundation/unitsoptions.h"
#include "image/fileimage.h"
#include "model/entity/attribute.h"
#include "model/entity/attributecontainer.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/materialspec.h"
#include "model/materials/texture.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "platform/base/pathtext.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "viewapi/isketchview.h"

using platform::BitmapImageRep;
using platform::ColorRef;
using tavrel::utils::CColor;

namespace
{

const int kThumbnailSize = 64;
const double kPatternTextureSize = 36.0;
const double kUnsetTextureSize = 0.0001;

double& DefaultTextureSize()
{
    // The negative start lies below kUnsetTextureSize, which GetDefaultTextureSize reads as "not
    // chosen yet". The reference lets the getter and the setter share this one value.
    static double s_size = -1.0;
    return s_size;
}

void Report(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Names and texture paths alike: a path's bytes that are not UTF-8 are kept (platform/base/pathtext.h).
CString FromUTF8(const std::string& text)
{
    return CString(platform::pathStringFromBytes(text));
}

bool IsPatternColor(const ColorRef& color)
{
    // The colour must not be null. The test goes by colour-space name, so a KorvantaColor, which
    // answers its own name, is not taken for a pattern.
    return color->colorSpaceName() == platform::NSPatternColorSpace;
}

// A fresh bitmap of the image: its own bitmap (decoded from its file when it has one), made into
// uncompressed TIFF and read back.
std::unique_ptr<BitmapImageRep> BitmapOfImage(const platform::Image& image)
{
    // Only the first representation counts; an image whose first one has no bitmap gives null even
    // if a later one has. The result belongs to the caller and is separate from the image's own
    // bitmap.
    const std::vector<platform::ImageRepresentation>& representations = image.representations();
    if (representations.empty() || !representations.front().bitmap)
        return nullptr;
    return BitmapImageRep::fromData(representations.front().bitmap->TIFFRepresentation());
}

// The pattern image as a model bitmap; null (reported) when there is none.
CDib* DibFromPatternColor(const ColorRef& color)
{
    const std::shared_ptr<platform::Image> image = color->patternImage();
    if (!image)
    {
        Report("Cannot get image from color");
        return nullptr;
    }
    const std::unique_ptr<BitmapImageRep> bitmap = BitmapOfImage(*image);
    CDib* pDib = bitmap ? DibFromBitmapImageRep(bitmap.get()) : nullptr;
    if (pDib == nullptr)
        Report("Cannot create DIB from image");
    return pDib;
}

// The colour filled into a square image of the thumbnail's size.
std::shared_ptr<platform::Image> FilledImage(const ColorRef& color)
{
    std::shared_ptr<BitmapImageRep> bitmap(BitmapImageRep::create(
        kThumbnailSize, kThumbnailSize, 8, 4, true, false, BitmapImageRep::ColorSpace::CalibratedRGB,
        BitmapImageRep::kAlphaNonpremultiplied, 0, 0));
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kThumbnailSize, kThumbnailSize);
    // Either allocation may fail. The surface is released here too, since cairo hands back an
    // object even in the error case; the bitmap frees itself.
    if (!bitmap || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cairo = cairo_create(surface);
    color->set(cairo);
    cairo_rectangle(cairo, 0, 0, kThumbnailSize, kThumbnailSize);
    cairo_fill(cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    // Cairo keeps premultiplied native-endian words; the bitmap wants plain RGBA bytes.
    const unsigned char* source = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kThumbnailSize; ++y)
    {
        for (int x = 0; x < kThumbnailSize; ++x)
        {
            uint32_t word;
            // memcpy reads the word without relying on the alignment of the byte pointer. The
            // stride comes from cairo because a surface row may be longer than its pixels.
            std::memcpy(&word, source + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
            const unsigned alpha = word >> 24;
            unsigned char* pixel =
                bitmap->bitmapData() + static_cast<size_t>(y) * bitmap->bytesPerRow() + x * 4;
            for (int c = 0; c < 3; ++c)
            {
                // The shifts for c = 0, 1, 2 are 16, 8 and 0, which pick red, green and blue out
                // of the ARGB word.
                const unsigned premultiplied = (word >> (16 - 8 * c)) & 0xFF;
                // Undoes the premultiplication, rounded to nearest by adding half the divisor:
                // with alpha 128 a stored 64 gives (16320 + 64) / 128 = 128. Alpha 0 would divide
                // by zero and has no colour to recover, so it gives 0.
                pixel[c] =
                    static_cast<unsigned char>(alpha == 0 ? 0 : (premultiplied * 255 + alpha / 2) / alpha);
            }
            pixel[3] = static_cast<unsigned char>(alpha);
        }
    }
    cairo_surface_destroy(surface);
    std::shared_ptr<platform::Image> image =
        platform::Image::withSize(platform::Size{kThumbnailSize, kThumbnailSize});
    image->addRepresentation(bitmap);
    return image;
}

bool HasExtension(const CString& path)
{
    return !CTexture::GetFileExtension(path).IsEmpty();
}

bool IsExistingFile(const CString& path)
{
    // A directory is turned away because a texture path has to name a file that can be read.
    return !path.IsEmpty() && PathExists(path) && !IsDirectory(path);
}

} // namespace

namespace
{

// The colour and opacity of a material colour, and its picture when it has one.
void TakeMaterialColor(CMaterialSpec& spec, const std::shared_ptr<KorvantaColor>& material, bool bPicture)
{
    // The opacity is set first because the colour built next takes it as its fourth component.
    spec.m_alpha = material->alphaComponent();
    spec.m_color =
        CColor(material->redComponent(), material->greenComponent(), material->blueComponent(), spec.m_alpha);
    if (!bPicture)
        return;
    // The lambda holds its own shared_ptr, so the colour and its file image live as long as the
    // spec, even if the caller drops the colour before the picture is made.
    spec.m_makePicture = [material]() -> CDib*
    {
        CDib* pDib = DibFromImageFileRep(material->imageFileRep());
        if (pDib == nullptr)
            Report("Cannot create DIB from image");
        return pDib;
    };
    // Without a file name the material's name stands in, so a texture still gets a file label.
    spec.m_textureFile =
        FromUTF8(!material->imageFilename().empty() ? material->imageFilename() : material->materialName());
    spec.m_textureXScale = material->xScale();
    spec.m_textureYScale = material->yScale();
    // Any type other than colorized is written as a plain texture here, since a picture is present
    // whatever the colour's own type says.
    if (material->materialType() == kMaterialColorizedTexture)
    {
        spec.m_type = kMaterialColorizedTexture;
        spec.m_colorizeType = material->colorizeType();
    }
    else
    {
        spec.m_type = kMaterialTexture;
    }
}

// The pattern's picture is the texture, coloured by its average.
void TakePattern(CMaterialSpec& spec, const ColorRef& color)
{
    spec.m_makePicture = [color] { return DibFromPatternColor(color); };
    // A pattern has no RGB of its own to put into the spec, hence the flag instead of a value in
    // m_color.
    spec.m_bColorFromPicture = true;
    spec.m_textureXScale = kPatternTextureSize;
    spec.m_textureYScale = kPatternTextureSize;
    spec.m_type = kMaterialTexture;
}

// Without a match the colour of a pattern is not asked for: its conversion would report that it has
// none.
CMaterialSpec SpecForColor(const ColorRef& color, bool bMatched)
{
    CMaterialSpec spec;
    if (!color)
        return spec;
    // bMatched is true when the spec serves to look a material up, which needs the match colour.
    // Plain colours pass this test either way, and the last branch below relies on that when it
    // copies m_matchColor into m_color.
    if (bMatched || (AsKorvantaColor(color) == nullptr && !IsPatternColor(color)))
        spec.m_matchColor = ColorFromNSColor(color);
    spec.m_name = FromUTF8(NameOfColor(color));
    if (const std::shared_ptr<KorvantaColor> material = AsKorvantaColor(color))
    {
        spec.m_pMaterial = material->material();
        spec.m_bNamed = true;
        spec.m_matchType = material->materialType();
        spec.m_pAttributes = material->attributes();
        // Type, scales and file name are filled in only if the colour holds a file image;
        // otherwise just its colour and opacity are taken.
        TakeMaterialColor(spec, material, material->imageFileRep() != nullptr);
    }
    else if (IsPatternColor(color))
    {
        TakePattern(spec, color);
    }
    else
    {
        spec.m_color = spec.m_matchColor;
        spec.m_alpha = color->alphaComponent();
    }
    return spec;
}

// An existing material changed to the colour keeps its name and attributes, and its texture where
// the colour brings no picture. A material colour brings one when it carries image bytes; a plain
// colour that has no RGB form gives an unset colour, opaque, without a word.
CMaterialSpec UpdateSpecForColor(const ColorRef& color)
{
    CMaterialSpec spec;
    // The colour must not be null here; UpdateMaterialFromColor checks that before it calls. The
    // flag is set for every kind of colour, while the name and attributes are left unset in the
    // spec.
    spec.m_bKeepTexture = true;
    if (const std::shared_ptr<KorvantaColor> material = AsKorvantaColor(color))
    {
        TakeMaterialColor(spec, material, material->imageData() != nullptr);
    }
    else if (IsPatternColor(color))
    {
        TakePattern(spec, color);
    }
    else if (const ColorRef rgb = color->colorUsingCalibratedRGB())
    {
        spec.m_alpha = rgb->alphaComponent();
        spec.m_color.SetFloatRGBA(rgb->redComponent(), rgb->greenComponent(), rgb->blueComponent(),
                                  spec.m_alpha);
    }
    return spec;
}

} // namespace

CMaterialSpec MaterialSpecForColor(const ColorRef& color)
{
    return SpecForColor(color, true);
}

CMaterial* MaterialForColor(const ColorRef& color, CMaterialManager* pManager)
{
    // The default colour stands for "no material", so it gives null rather than a new material.
    if (!color || color->isDefaultColor() || pManager == nullptr)
        return nullptr;
    return MaterialForSpec(pManager, MaterialSpecForColor(color));
}

CMaterial* FindMaterialForColor(const ColorRef& color, CMaterialManager* pManager)
{
    if (!color || pManager == nullptr)
        return nullptr;
    return FindMaterialForSpec(pManager, MaterialSpecForColor(color));
}

void NameMaterialFromColor(CMaterial* pMaterial, const ColorRef& color, CMaterialManager* pManager)
{
    // Passing false keeps a pattern or material colour from being asked for its match colour,
    // which is only needed for lookups.
    NameMaterialFromSpec(pMaterial, SpecForColor(color, false), pManager);
}

void ApplyColorToMaterial(CMaterial* pMaterial, const ColorRef& color)
{
    if (pMaterial == nullptr || !color)
        return;
    ApplyMaterialSpec(pMaterial, SpecForColor(color, false));
}

bool UpdateMaterialFromColor(CMaterial* pMaterial, const ColorRef& color)
{
    if (pMaterial == nullptr || !color)
        return false;
    ISketchView* pView = GetActiveView();
    // Without an active view the update still runs, with null rendering options.
    return UpdateMaterialFromSpec(pMaterial, UpdateSpecForColor(color),
                                  pView != nullptr ? pView->GetRenderingOptions() : nullptr);
}

ColorRef ColorForMaterial(CMaterial* pMaterial)
{
    if (pMaterial == nullptr)
        return defaultColor();
    const CColor packed = pMaterial->GetColor();
    // Components go from 0..255 to 0..1, so 51 becomes 0.2. Transparency is the reverse of alpha:
    // 0.25 gives 0.75, and it counts only while the material uses it.
    const double red = packed.GetRed() / 255.0;
    const double green = packed.GetGreen() / 255.0;
    const double blue = packed.GetBlue() / 255.0;
    const double alpha = pMaterial->GetUseTransparency() ? 1.0 - pMaterial->GetTransparency() : 1.0;
    const std::string name = pMaterial->GetName().ToUTF8();
    std::shared_ptr<KorvantaColor> color;
    if (pMaterial->IsTextured())
    {
        CTexture* pTexture = pMaterial->GetTexture();
        CDib* pDib = pTexture != nullptr ? pTexture->GetDib() : nullptr;
        BitmapImageRep* pBitmap = pDib != nullptr ? pDib->GetBitmapImageRep() : nullptr;
        // A textured material whose bitmap cannot be reached ends as a plain colour, without name
        // or link to the material. Past this check pTexture and pDib are known to be non-null,
        // since pBitmap could only come through them.
        if (pBitmap == nullptr)
            return platform::Color::colorWithCalibratedRed(red, green, blue, alpha);
        color = KorvantaColor::colorWithName(name, pMaterial->GetType(), *pBitmap, pTexture->GetXScale(),
                                             pTexture->GetYScale(), pMaterial->GetColorizeType(), red, green,
                                             blue, alpha);
        color->setImageFilename(pTexture->GetFileName().ToUTF8());
        if (const FileImage* pFileImage = pDib->GetFileImage())
        {
            // The colour owns its file image through a unique_ptr, so it gets a copy and the DIB
            // keeps its own. If copying fails, the colour simply goes without one.
            auto copy = std::make_unique<FileImage>();
            if (copy->CopyFrom(*pFileImage))
                color->setImageFileRep(std::move(copy));
        }
    }
    else
    {
        color = KorvantaColor::colorWithName(name, red, green, blue, alpha);
    }
    // A plain pointer that does not keep the material alive; the colour must not be used to reach
    // it once the material is deleted.
    color->setMaterial(pMaterial);
    return color;
}

std::string NameOfColor(const ColorRef& color)
{
    if (!color)
        return std::string();
    if (const std::shared_ptr<KorvantaColor> material = AsKorvantaColor(color))
        return material->materialName();
    if (IsPatternColor(color))
    {
        const std::shared_ptr<platform::Image> image = color->patternImage();
        return image ? image->name() : std::string();
    }
    return std::string();
}

CDib* MaterialThumbnailDib(CMaterial* pMaterial)
{
    if (pMaterial == nullptr)
        return nullptr;
    // A textured material shows its texture thumbnail. If there is no thumbnail, or the colour
    // came back plain, a square filled with the colour is used instead.
    const ColorRef color = ColorForMaterial(pMaterial);
    std::shared_ptr<platform::Image> image;
    if (const std::shared_ptr<KorvantaColor> material = AsKorvantaColor(color))
        image = material->thumbnailImage();
    if (!image)
        image = FilledImage(color);
    return image ? DibFromImage(image.get()) : nullptr;
}

CDib* DibFromBitmapImageRep(const BitmapImageRep* pBitmap)
{
    if (pBitmap == nullptr)
        return nullptr;
    // pSource points either at the caller's bitmap or into redrawn, which is declared at this
    // level so that it outlives the pixel reads below.
    const BitmapImageRep* pSource = pBitmap;
    std::unique_ptr<BitmapImageRep> redrawn;
    // The model keeps 8-bit RGB or RGBA pixels row after row; anything else is drawn again first.
    const bool bModelLayout = pBitmap->bitsPerPixel() > 23 && pBitmap->bitsPerSample() == 8 &&
                              !pBitmap->isPlanar() &&
                              (pBitmap->samplesPerPixel() == 3 || pBitmap->samplesPerPixel() == 4) &&
                              pBitmap->bitsPerPixel() == pBitmap->samplesPerPixel() * 8;
    // 8-bit RGB (24 bits) and RGBA (32 bits) pass as they are. 16-bit RGBA, 8-bit grey, and RGB
    // padded to 32 bits fail the test and are redrawn.
    if (!bModelLayout)
    {
        std::unique_ptr<BitmapImageRep> canvas = pBitmap->redrawnAsRGBA();
        redrawn = canvas ? BitmapImageRep::fromData(canvas->TIFFRepresentation()) : nullptr;
        if (!redrawn)
            return nullptr;
        if (redrawn->bitsPerPixel() <= 23)
        {
            std::printf("Only have %d bitsPerPixel\n", redrawn->bitsPerPixel());
            std::fflush(stdout);
            return nullptr;
        }
        pSource = redrawn.get();
    }
    const int width = pSource->pixelsWide();
    const int height = pSource->pixelsHigh();
    const int bytesPerPixel = pSource->bitsPerPixel() / 8;
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    // Rows padded past their pixels are packed first.
    std::vector<unsigned char> packed;
    const unsigned char* pixels = pSource->bitmapData();
    // Create receives no row length, so the rows must follow each other without gaps. An RGB row 5
    // pixels wide has 15 bytes; if the bitmap stores 16, the last one is dropped from each row.
    if (static_cast<size_t>(pSource->bytesPerRow()) != rowBytes)
    {
        packed.resize(rowBytes * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(packed.data() + rowBytes * y,
                        pixels + static_cast<size_t>(pSource->bytesPerRow()) * y, rowBytes);
        pixels = packed.data();
    }
    auto* pDib = new CDib;
    if (!pDib->Create(width, height, pSource->bitsPerPixel(), pixels, 1.0))
    {
        delete pDib;
        return nullptr;
    }
    if (CKorvantaModel* pModel = CKorvantaModel::GetActiveModel())
    {
        // If the model already holds a matching DIB, the new one is deleted and the model's is
        // returned. The caller may therefore get a shared object and must not assume that it is
        // the sole owner.
        if (CDib* pShared = pModel->FindSharedDib(pDib))
        {
            delete pDib;
            return pShared;
        }
    }
    return pDib;
}

CDib* DibFromImage(const platform::Image* pImage)
{
    if (pImage == nullptr)
        return nullptr;
    const std::unique_ptr<BitmapImageRep> bitmap = BitmapOfImage(*pImage);
    return bitmap ? DibFromBitmapImageRep(bitmap.get()) : nullptr;
}

CDib* DibFromImageData(const std::vector<unsigned char>& data)
{
    // The platform reads images with the same library as bitmaps: bytes it refuses as the one it
    // refuses as the other.
    const std::unique_ptr<BitmapImageRep> bitmap = BitmapImageRep::fromData(data);
    return bitmap ? DibFromBitmapImageRep(bitmap.get()) : nullptr;
}

CDib* DibFromImageFileRep(const FileImage* pFileImage)
{
    if (pFileImage == nullptr)
        return nullptr;
    auto* pDib = new CDib;
    // The DIB is built from the file image directly, without the search for a shared DIB that
    // DibFromBitmapImageRep makes.
    if (!pDib->SetFileImage(pFileImage))
    {
        delete pDib;
        return nullptr;
    }
    return pDib;
}

CString FindTextureFile(const CString& path)
{
    if (path.IsEmpty())
        return CString();
    // The order decides which file wins: the path as given, then "Textures", then "Materials".
    // Extensions are tried last and only for a path without one, so "Oak" may become "Oak.jpg",
    // and "Oak.png" only if that is not found.
    if (IsExistingFile(path))
        return path;
    for (const char16_t* folder : {u"Textures", u"Materials"})
    {
        const CString found = FindSupportFolder(path, folder);
        if (!found.IsEmpty())
            return found;
    }
    if (HasExtension(path))
        return CString();
    for (const char16_t* extension : {u".jpg", u".png", u".jpeg", u".tif"})
    {
        const CString found = FindSupportFolder(path + extension, u"Textures");
        if (!found.IsEmpty())
            return found;
    }
    return CString();
}

CString TextureFileFolder(const CString& path)
{
    const CString found = FindTextureFile(path);
    if (found.IsEmpty())
        return CString();
    // "/a/b/oak.jpg" gives "/a/b", without the closing slash. A found path with no slash gives an
    // empty string.
    const int slash = found.ReverseFind(u'/');
    return slash >= 0 ? found.Left(slash) : CString();
}

CString TexturePathForStorage(const CString& path)
{
    const int slash = path.ReverseFind(u'/');
    const CString name = slash >= 0 ? path.Mid(slash + 1) : path;
    // The bare name is stored only if looking it up in "Textures" leads back to this very path. A
    // file of the same name elsewhere keeps its full path, as the short form would find the wrong
    // one.
    if (!name.IsEmpty() && FindSupportFolder(name, u"Textures") == path)
        return name;
    return path;
}

bool ResolveTextureFilePath(CString& path)
{
    const CString found = FindTextureFile(path);
    // On failure the caller's path stays as it was.
    if (found.IsEmpty())
        return false;
    path = found;
    return true;
}

double GetDefaultTextureSize()
{
    double& size = DefaultTextureSize();
    // The unit is read only while no size is set; the result is then kept, so a later change of
    // unit does not alter it. Setting a size below 0.0001, such as 0, makes the next call choose
    // again.
    if (size < kUnsetTextureSize)
    {
        const int unit = CUnitsOptions::GetLengthUnit();
        // Three feet in inch and foot models, one metre in metric ones.
        size = unit == tavrel::utils::CUnitsInfo::kInches || unit == tavrel::utils::CUnitsInfo::kFeet
                   ? 36.0
                   : 39.37007874015748;
    }
    return size;
}

void SetDefaultTextureSize(double size)
{
    DefaultTextureSize() = size;
}

std::string ImageExtensionForData(const unsigned char* bytes, size_t length)
{
    // The longest heads compared below have four bytes, so shorter data is refused at once. This
    // also covers an empty vector, whose data() may be null.
    if (bytes == nullptr || length <= 3)
        return std::string();
    const auto starts = [bytes, length](std::initializer_list<unsigned char> head)
    { return head.size() <= length && std::equal(head.begin(), head.end(), bytes); };
    if (starts({0x4D, 0x4D, 0x00, 0x2A}) || starts({0x49, 0x49, 0x2A, 0x00}))
        return "tif";
    if (starts({0x89, 0x50, 0x4E, 0x47}))
        return "png";
    if (starts({0xFF, 0xD8}))
        return "jpg";
    if (starts({0x47, 0x49, 0x46, 0x38}))
        return "png";
    // Only the leading bytes are compared, so an extension does not promise that the data decodes.
    // An unknown head gives an empty string, which callers have to handle.
    return std::string();
}

std::string ImageExtensionForData(const std::vector<unsigned char>& data)
{
    return ImageExtensionForData(data.data(), data.size());
}

void ClearCurrentMaterialData()
{
    // Without an active material manager there is no placement to clear, and nothing happens.
    if (CMaterialManager* pManager = GetActiveMaterialManager())
        pManager->SetCurrentPlacement(nullptr);
}
