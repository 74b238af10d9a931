#include "app/common/materialutils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/common/korvantacolor.h"
#include "foundation/color.h"
#include "foundation/notificationcenter.h"
#include "foundation/unitsoptions.h"
#include "image/fileimage.h"
#include "model/components/component.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/materials/dib.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/materialpersister.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelhost.h"
#include "model/undo/undomanager.h"
#include "platform/colors/colors.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/supportfolders_helpers.h"
#include "tests/support/zippackage_helpers.h"

using platform::BitmapImageRep;
using platform::ColorRef;
using tavrel::utils::CColor;
namespace fs = std::filesystem;

namespace
{

// A bitmap of the size in one colour, 8-bit samples, with or without alpha.
std::unique_ptr<BitmapImageRep> SolidBitmap(int width, int height, const unsigned char rgba[4], bool bAlpha)
{
    const int samples = bAlpha ? 4 : 3;
    std::unique_ptr<BitmapImageRep> bitmap = BitmapImageRep::create(
        width, height, 8, samples, bAlpha, false, BitmapImageRep::ColorSpace::CalibratedRGB,
        BitmapImageRep::kAlphaNonpremultiplied, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < samples; ++c)
                bitmap->bitmapData()[y * bitmap->bytesPerRow() + x * samples + c] = rgba[c];
    return bitmap;
}

// The encoded bytes of a solid picture, as a texture file holds them.
std::vector<unsigned char> SolidPNG(int width, int height, const unsigned char rgba[4])
{
    return SolidBitmap(width, height, rgba, true)->representationUsingType(BitmapImageRep::FileType::PNG, {});
}

class MaterialUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pModel = new CKorvantaModel;
        m_pPrevious = CKorvantaModel::SetActiveModel(m_pModel);
        m_pManager = m_pModel->GetRootComponent()->GetMaterialManager();
        // Materials change freely here, outside any undo operation.
        g_bUndoRecording = false;
    }
    void TearDown() override
    {
        g_bUndoRecording = true;
        CKorvantaModel::SetActiveModel(m_pPrevious);
        m_pModel->Release();
    }

    CMaterial* AddMaterial(const char16_t* name, CColor color)
    {
        auto* pMaterial = new CMaterial;
        pMaterial->SetName(name);
        pMaterial->SetColor(color);
        SetTransparencyOff(pMaterial);
        m_pManager->AddMaterial(pMaterial);
        return pMaterial;
    }
    static void SetTransparencyOff(CMaterial* pMaterial)
    {
        pMaterial->SetTransparency(1.0);
        pMaterial->SetUseTransparency(false);
    }
    // A textured material of a 4 x 4 grey picture, 12 inches a repeat.
    CMaterial* AddTextured(const char16_t* name)
    {
        CMaterial* pMaterial = AddMaterial(name, CColor(90, 90, 90, 255));
        const std::vector<unsigned char> pixels(4 * 4 * 3, 90);
        auto* pDib = new CDib;
        pDib->Create(4, 4, 24, pixels.data(), 1.0);
        pMaterial->SetTexture(new CTexture(u"stone.png", pDib, 12.0, 12.0));
        pMaterial->SetType(kMaterialTexture);
        return pMaterial;
    }

    CKorvantaModel* m_pModel = nullptr;
    CKorvantaModel* m_pPrevious = nullptr;
    CMaterialManager* m_pManager = nullptr;
};

// The kinds of "Material Notification" about one material while it lives.
class NoticeKinds : public IObserver
{
public:
    NoticeKinds(CMaterial* pMaterial, std::vector<int>& kinds) : m_pMaterial(pMaterial), m_kinds(kinds)
    {
        CNotificationCenter::GetInstance()->AddObserver("Material Notification", this);
    }
    ~NoticeKinds() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char*, void* data) override
    {
        const auto* pData = static_cast<const MaterialNotificationData*>(data);
        if (pData->pMaterial == m_pMaterial)
            m_kinds.push_back(pData->kind);
    }

private:
    CMaterial* m_pMaterial;
    std::vector<int>& m_kinds;
};

} // namespace

// Colours that stand for no material give none; a material colour must match its namesake in type,
// colour and opacity, else a new material takes a numbered variant of the name; a plain colour
// without its material gets an automatic name, and is found again afterwards.
TEST_F(MaterialUtilsTest, MaterialsFoundOrMadeForColours)
{
    CMaterial* pBrick = AddMaterial(u"Brick", CColor(0.6, 0.2, 0.1, 1.0));
    const int before = m_pManager->GetCount();
    EXPECT_EQ(MaterialForColor(mixedColor(), m_pManager), nullptr);
    EXPECT_EQ(MaterialForColor(defaultColor(), m_pManager), nullptr);
    EXPECT_EQ(MaterialForColor(nullptr, m_pManager), nullptr);
    EXPECT_EQ(m_pManager->GetCount(), before);

    // The namesake, opaque: found.
    EXPECT_EQ(MaterialForColor(KorvantaColor::colorWithName("Brick", 0.6, 0.2, 0.1, 1.0), m_pManager),
              pBrick);
    // Half transparent against the opaque one: a new material under the next free name.
    CMaterial* pHalf =
        MaterialForColor(KorvantaColor::colorWithName("Brick", 0.6, 0.2, 0.1, 0.5), m_pManager);
    ASSERT_NE(pHalf, nullptr);
    EXPECT_NE(pHalf, pBrick);
    EXPECT_EQ(pHalf->GetName(), CString(u"Brick1"));
    EXPECT_TRUE(m_pManager->HasMaterial(pHalf));
    EXPECT_TRUE(pHalf->GetUseTransparency());
    EXPECT_DOUBLE_EQ(pHalf->GetTransparency(), 0.5);
    // Its namesake of another colour does not match either.
    EXPECT_EQ(FindMaterialForColor(KorvantaColor::colorWithName("Brick", 0.1, 0.2, 0.6, 1.0), m_pManager),
              nullptr);

    const ColorRef teal = platform::Color::colorWithCalibratedRed(0.0, 0.5, 0.5, 1.0);
    EXPECT_EQ(FindMaterialForColor(teal, m_pManager), nullptr);
    CMaterial* pTeal = MaterialForColor(teal, m_pManager);
    ASSERT_NE(pTeal, nullptr);
    EXPECT_TRUE(pTeal->HasAutomaticName());
    EXPECT_EQ(pTeal->GetName().Left(1), CString(u"*"));
    EXPECT_GT(pTeal->GetName().GetLength(), 1);
    EXPECT_EQ(pTeal->GetName().Mid(1).SpanIncluding(u"0123456789"), pTeal->GetName().Mid(1));
    EXPECT_EQ(pTeal->GetColor(), ColorFromNSColor(teal));
    EXPECT_EQ(MaterialForColor(teal, m_pManager), pTeal);

    // A colour bound to a material of the list is that material, whatever its fields say.
    ColorRef bound = KorvantaColor::colorWithName("Elsewhere", 0.0, 0.0, 0.0, 1.0);
    SetColorMaterial(bound, pBrick);
    EXPECT_EQ(FindMaterialForColor(bound, m_pManager), pBrick);
}

// Alpha below one switches transparency on at 1 - alpha; an opaque colour leaves it off at 1.0.
TEST_F(MaterialUtilsTest, AppliedColoursSetTheTransparency)
{
    struct Case
    {
        ColorRef color;
        double transparency;
        bool bOn;
    };
    const Case cases[] = {
        {platform::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.25), 0.75, true},
        {platform::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 1.0), 1.0, false},
        {KorvantaColor::colorWithName("Glass", 0.2, 0.4, 0.6, 0.25), 0.75, true},
        {KorvantaColor::colorWithName("Glass", 0.2, 0.4, 0.6, 1.0), 1.0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.color->description());
        CMaterial material;
        material.SetTransparency(0.4);
        material.SetUseTransparency(!c.bOn);
        ApplyColorToMaterial(&material, c.color);
        EXPECT_DOUBLE_EQ(material.GetTransparency(), c.transparency);
        EXPECT_EQ(material.GetUseTransparency(), c.bOn);
        EXPECT_EQ(material.GetType(), kMaterialColor);
        EXPECT_EQ(material.GetColor().GetRGB(), CColor(0.2, 0.4, 0.6, 1.0).GetRGB());
    }
}

// A material colour brings the attributes of its material along; applied back to its own material
// it adds nothing (the list would otherwise grow while it is copied).
TEST_F(MaterialUtilsTest, AppliedMaterialColoursBringAttributes)
{
    CMaterial* pBrick = AddMaterial(u"Brick", CColor(153, 51, 25, 255));
    pBrick->AddAttribute(new CAttributeNamed(u"Info"));
    const ColorRef brick = ColorForMaterial(pBrick);
    {
        CUndoSuspend suspend;
        auto* pCopy = new CMaterial;
        ApplyColorToMaterial(pCopy, brick);
        const CAttributeContainer* pContainer = pCopy->GetAttributeContainer();
        EXPECT_TRUE(pContainer != nullptr && pContainer->GetCount() == 1);
        // Never part of a model: it and what it owns go now.
        pCopy->DiscardOwnedObjects(true);
        pCopy->Erase();
    }
    ApplyColorToMaterial(pBrick, brick);
    EXPECT_EQ(pBrick->GetAttributeContainer()->GetCount(), 1);
    EXPECT_EQ(pBrick->GetColor(), CColor(153, 51, 25, 255));
}

// A textured material given a plain colour keeps its picture, tinted: a colorized texture that takes
// the colour's hue. The result tells whether the transparency changed.
TEST_F(MaterialUtilsTest, UpdatingMaterialsFromColours)
{
    CMaterial* pStone = AddTextured(u"Stone");
    CTexture* pTexture = pStone->GetTexture();
    EXPECT_FALSE(
        UpdateMaterialFromColor(pStone, platform::Color::colorWithCalibratedRed(1.0, 0.0, 0.0, 1.0)));
    EXPECT_EQ(pStone->GetType(), kMaterialColorizedTexture);
    EXPECT_EQ(pStone->GetColorizeType(), 1);
    EXPECT_EQ(pStone->GetTexture(), pTexture);
    EXPECT_EQ(pStone->GetColor(), CColor(255, 0, 0, 255));
    EXPECT_FALSE(pStone->GetUseTransparency());

    // Opaque to half transparent and back: both change it; opaque to opaque does not.
    CMaterial* pPlain = AddMaterial(u"Plain", CColor::kWhite);
    EXPECT_TRUE(UpdateMaterialFromColor(pPlain, platform::Color::colorWithCalibratedRed(0, 0, 1, 0.5)));
    EXPECT_TRUE(pPlain->GetUseTransparency());
    EXPECT_DOUBLE_EQ(pPlain->GetTransparency(), 0.5);
    EXPECT_FALSE(UpdateMaterialFromColor(pPlain, platform::Color::colorWithCalibratedRed(0, 1, 0, 0.5)));
    EXPECT_TRUE(UpdateMaterialFromColor(pPlain, platform::Color::colorWithCalibratedRed(0, 1, 0, 1.0)));
    EXPECT_FALSE(pPlain->GetUseTransparency());
    EXPECT_DOUBLE_EQ(pPlain->GetTransparency(), 1.0);
    EXPECT_FALSE(UpdateMaterialFromColor(pPlain, KorvantaColor::colorWithName("Plain", 0, 0, 1, 1.0)));
    EXPECT_EQ(pPlain->GetColor(), CColor(0, 0, 255, 255));
}

// Every kind of colour changes an existing material, through the active view's options: a plain or a
// material colour without image bytes tints a plain texture and keeps it; a material colour's bytes, or
// a pattern, replace it, and bytes without a readable image stop the change after the colour, reported.
// Every change is announced, and once more as a whole when the change went through.
TEST_F(MaterialUtilsTest, UpdatesFromEveryKindOfColour)
{
    const unsigned char green[4] = {0, 200, 0, 255};
    const std::vector<unsigned char> png = SolidPNG(8, 4, green);
    const auto pngData = std::make_shared<const std::vector<unsigned char>>(png);
    const auto fileImageOfPng = [&png]
    {
        auto fileImage = std::make_unique<FileImage>();
        EXPECT_TRUE(fileImage->SetData(static_cast<uint32_t>(png.size()), png.data(), -1));
        return fileImage;
    };
    const std::shared_ptr<KorvantaColor> grass = KorvantaColor::colorWithName(
        "Grass", kMaterialColorizedTexture, pngData, 24.0, 12.0, 0, 0.0, 0.8, 0.0, 1.0);
    grass->setImageFilename("grass.png");
    grass->setImageFileRep(fileImageOfPng());
    const std::shared_ptr<KorvantaColor> bytesOnly =
        KorvantaColor::colorWithName("Bytes", kMaterialTexture, pngData, 24.0, 12.0, 0, 0.0, 0.8, 0.0, 1.0);
    const std::shared_ptr<KorvantaColor> imageOnly =
        KorvantaColor::colorWithName("Image", kMaterialTexture, nullptr, 24.0, 12.0, 0, 0.0, 0.8, 0.0, 1.0);
    imageOnly->setImageFileRep(fileImageOfPng());
    const unsigned char orange[4] = {200, 100, 0, 255};
    const std::shared_ptr<platform::Image> tile = platform::Image::withSize(platform::Size{4, 4});
    tile->addRepresentation(std::shared_ptr<BitmapImageRep>(SolidBitmap(4, 4, orange, true)));

    enum Texture
    {
        kNone,
        kKept,
        kNew
    };
    struct Case
    {
        const char* what;
        bool bTextured;
        ColorRef color;
        int type;
        int colorizeType;
        Texture texture;
        CColor materialColor;
        bool bUse;
        double transparency;
        bool bChanged;
        size_t notices;
        bool bArmed;
        const char* printed;
        // A new texture's file and repeat size.
        const char16_t* file = u"";
        double xScale = 0.0;
        double yScale = 0.0;
    } cases[] = {
        {"a plain colour tints a texture", true, platform::Color::colorWithCalibratedRed(1.0, 0.0, 0.0, 1.0),
         kMaterialColorizedTexture, 1, kKept, CColor(255, 0, 0, 255), false, 1.0, false, 4, false, ""},
        {"a clear colour", true, platform::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.25),
         kMaterialColorizedTexture, 1, kKept, CColor(0.2, 0.4, 0.6, 1.0), true, 0.75, true, 6, true, ""},
        {"a material colour", false, KorvantaColor::colorWithName("Blue", 0.0, 0.0, 1.0, 1.0), kMaterialColor,
         0, kNone, CColor(0, 0, 255, 255), false, 1.0, false, 2, false, ""},
        {"a material colour's picture", false, grass, kMaterialColorizedTexture, 0, kNew,
         CColor(0.0, 0.8, 0.0, 1.0), false, 1.0, false, 4, false, "", u"grass.png", 24.0, 12.0},
        {"bytes without an image", false, bytesOnly, kMaterialColor, 0, kNone, CColor(0.0, 0.8, 0.0, 1.0),
         false, 1.0, false, 1, false, "Cannot create DIB from image"},
        {"an image without bytes", true, imageOnly, kMaterialColorizedTexture, 1, kKept,
         CColor(0.0, 0.8, 0.0, 1.0), false, 1.0, false, 4, false, ""},
        {"a pattern", false, platform::Color::colorWithPatternImage(tile), kMaterialTexture, 0, kNew,
         CColor(200, 100, 0, 255), false, 1.0, false, 4, false, "", u"", 36.0, 36.0},
    };
    char16_t letter = u'A';
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A name of its own: the manager holds one material of a name.
        const std::u16string name = std::u16string(u"Material ") + letter++;
        CMaterial* pMaterial =
            c.bTextured ? AddTextured(name.c_str()) : AddMaterial(name.c_str(), CColor(90, 90, 90, 255));
        CTexture* pStone = pMaterial->GetTexture();
        CRenderingOptions options;
        options.SetMaterialTransparency(false);
        kvtest::RecordingView view;
        view.answers.pRenderingOptions = &options;
        SetActiveView(&view);
        std::vector<int> kinds;
        NoticeKinds notices(pMaterial, kinds);

        testing::internal::CaptureStdout();
        const bool bChanged = UpdateMaterialFromColor(pMaterial, c.color);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        SetActiveView(nullptr);
        EXPECT_EQ(bChanged, c.bChanged);
        EXPECT_EQ(pMaterial->GetType(), c.type);
        EXPECT_EQ(pMaterial->GetColorizeType(), c.colorizeType);
        EXPECT_EQ(pMaterial->GetColor().GetRGB(), c.materialColor.GetRGB());
        EXPECT_EQ(pMaterial->GetUseTransparency(), c.bUse);
        EXPECT_DOUBLE_EQ(pMaterial->GetTransparency(), c.transparency);
        EXPECT_EQ(options.GetMaterialTransparency(), c.bArmed);
        EXPECT_EQ(kinds, std::vector<int>(c.notices, 2));
        CTexture* pTexture = pMaterial->GetTexture();
        switch (c.texture)
        {
        case kNone:
            EXPECT_EQ(pTexture, nullptr);
            break;
        case kKept:
            EXPECT_EQ(pTexture, pStone);
            break;
        case kNew:
            ASSERT_NE(pTexture, nullptr);
            EXPECT_NE(pTexture, pStone);
            EXPECT_EQ(pTexture->GetFileName(), CString(c.file));
            EXPECT_DOUBLE_EQ(pTexture->GetXScale(), c.xScale);
            EXPECT_DOUBLE_EQ(pTexture->GetYScale(), c.yScale);
            break;
        }
    }
}

// The colour of a material carries its opacity and stands for it; no material is the default colour.
TEST_F(MaterialUtilsTest, ColoursOfMaterials)
{
    EXPECT_EQ(ColorForMaterial(nullptr), defaultColor());
    CMaterial* pGlass = AddMaterial(u"Glass", CColor(51, 102, 153, 255));
    pGlass->SetTransparency(0.3);
    pGlass->SetUseTransparency(true);
    const ColorRef glass = ColorForMaterial(pGlass);
    const std::shared_ptr<KorvantaColor> material = AsKorvantaColor(glass);
    ASSERT_TRUE(material);
    EXPECT_NEAR(glass->alphaComponent(), 0.7, 1e-6);
    EXPECT_NEAR(glass->redComponent(), 0.2, 1e-6);
    EXPECT_EQ(material->materialName(), "Glass");
    EXPECT_EQ(material->materialType(), kMaterialColor);
    EXPECT_EQ(ColorMaterial(glass), pGlass);
    EXPECT_EQ(FindMaterialForColor(glass, m_pManager), pGlass);

    CMaterial* pStone = AddTextured(u"Stone");
    const std::shared_ptr<KorvantaColor> stone = AsKorvantaColor(ColorForMaterial(pStone));
    ASSERT_TRUE(stone);
    EXPECT_EQ(stone->materialType(), kMaterialTexture);
    EXPECT_TRUE(stone->imageData());
    EXPECT_EQ(stone->imageFilename(), "stone.png");
    EXPECT_DOUBLE_EQ(stone->xScale(), 12.0);
    EXPECT_NEAR(stone->alphaComponent(), 1.0, 1e-9);
    EXPECT_EQ(stone->material(), pStone);
}

// A texture's colour made into a new material brings its picture, repeat size and kind along.
TEST_F(MaterialUtilsTest, TextureColoursMakeTexturedMaterials)
{
    const unsigned char green[4] = {0, 200, 0, 255};
    const std::vector<unsigned char> png = SolidPNG(8, 4, green);
    auto fileImage = std::make_unique<FileImage>();
    ASSERT_TRUE(fileImage->SetData(static_cast<uint32_t>(png.size()), png.data(), -1));
    const std::shared_ptr<KorvantaColor> grass = KorvantaColor::colorWithName(
        "Grass", kMaterialColorizedTexture, std::make_shared<const std::vector<unsigned char>>(png), 24.0,
        12.0, 1, 0.0, 0.8, 0.0, 1.0);
    grass->setImageFilename("grass.png");
    grass->setImageFileRep(std::move(fileImage));
    CMaterial* pGrass = MaterialForColor(grass, m_pManager);
    ASSERT_NE(pGrass, nullptr);
    EXPECT_EQ(pGrass->GetName(), CString(u"Grass"));
    EXPECT_EQ(pGrass->GetType(), kMaterialColorizedTexture);
    EXPECT_EQ(pGrass->GetColorizeType(), 1);
    ASSERT_NE(pGrass->GetTexture(), nullptr);
    EXPECT_EQ(pGrass->GetTexture()->GetFileName(), CString(u"grass.png"));
    EXPECT_DOUBLE_EQ(pGrass->GetTexture()->GetXScale(), 24.0);
    EXPECT_EQ(pGrass->GetTexture()->GetWidth(), 8);
    // Found again rather than made twice.
    EXPECT_EQ(MaterialForColor(grass, m_pManager), pGrass);
}

// Three feet a repeat in inch and foot models, one metre in metric ones, until the user proposes
// another size.
TEST_F(MaterialUtilsTest, DefaultTextureSizeFollowsTheUnits)
{
    using tavrel::utils::CUnitsInfo;
    const int format = CUnitsOptions::GetLengthFormat();
    const int unit = CUnitsOptions::GetLengthUnit();
    CUnitsOptions::SetLengthFormat(CUnitsInfo::kDecimal);
    SetDefaultTextureSize(0.0);
    CUnitsOptions::SetLengthUnit(CUnitsInfo::kFeet);
    EXPECT_EQ(GetDefaultTextureSize(), 36.0);
    SetDefaultTextureSize(0.0);
    CUnitsOptions::SetLengthUnit(CUnitsInfo::kMeters);
    EXPECT_EQ(GetDefaultTextureSize(), 39.37007874015748);
    // Kept once worked out, until set.
    CUnitsOptions::SetLengthUnit(CUnitsInfo::kInches);
    EXPECT_EQ(GetDefaultTextureSize(), 39.37007874015748);
    SetDefaultTextureSize(12.0);
    CUnitsOptions::SetLengthUnit(CUnitsInfo::kCentimeters);
    EXPECT_EQ(GetDefaultTextureSize(), 12.0);
    SetDefaultTextureSize(0.00005);
    EXPECT_EQ(GetDefaultTextureSize(), 39.37007874015748);
    SetDefaultTextureSize(0.0);
    CUnitsOptions::SetLengthUnit(CUnitsInfo::kInches);
    EXPECT_EQ(GetDefaultTextureSize(), 36.0);
    CUnitsOptions::SetLengthFormat(format);
    CUnitsOptions::SetLengthUnit(unit);
    SetDefaultTextureSize(-1.0);
}

// Texture files are looked for in the support folders, under a data home of the test's own: a name
// without extension takes the first of jpg, png, jpeg and tif; no other extension is tried, and a name
// with one is never extended.
TEST_F(MaterialUtilsTest, TextureFilesInTheSupportFolders)
{
    kvtest::SupportFoldersScope scope(fs::temp_directory_path() /
                                      ("kv_mutils_" + std::to_string(::getpid())));
    const fs::path textures = scope.UserFolder() / "Textures";
    const fs::path materials = scope.UserFolder() / "Materials";
    for (const fs::path& file : {textures / "brick.png", textures / "wall.bmp", textures / "roof.png",
                                 textures / "roof.jpg", materials / "oak.jpg", scope.Folder() / "own.tif"})
        kvtest::WriteTextFile(file, "picture");
    const CString brick = kvtest::PathText(textures / "brick.png");

    struct Case
    {
        CString path;
        CString found;
    };
    const Case cases[] = {
        {CString(u"brick"), brick},
        {CString(u"brick.png"), brick},
        {CString(u"roof"), kvtest::PathText(textures / "roof.jpg")},
        {CString(u"oak.jpg"), kvtest::PathText(materials / "oak.jpg")},
        {kvtest::PathText(scope.Folder() / "own.tif"), kvtest::PathText(scope.Folder() / "own.tif")},
        {CString(u"wall"), CString()},
        {CString(u"brick.gif"), CString()},
        {CString(u"oak"), CString()},
        {CString(), CString()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.ToUTF8());
        EXPECT_EQ(FindTextureFile(c.path), c.found);
        CString path = c.path;
        EXPECT_EQ(ResolveTextureFilePath(path), !c.found.IsEmpty());
        EXPECT_EQ(path, c.found.IsEmpty() ? c.path : c.found);
    }
    EXPECT_EQ(TextureFileFolder(CString(u"brick")), kvtest::PathText(textures));
    EXPECT_EQ(TextureFileFolder(CString(u"wall")), CString());

    // Textures of the support folders are stored by name alone; others by their path.
    EXPECT_EQ(TexturePathForStorage(brick), CString(u"brick.png"));
    const CString own = kvtest::PathText(scope.Folder() / "own.tif");
    EXPECT_EQ(TexturePathForStorage(own), own);

    // The material files resolve their textures through the model's host, which the application's
    // registration puts in place.
    CString path(u"brick");
    EXPECT_TRUE(GetModelHost().ResolveTextureFile(path));
    EXPECT_EQ(path, brick);
}

// The kind of an image from its first bytes.
TEST_F(MaterialUtilsTest, ImageExtensionsFromTheFirstBytes)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        const char* extension;
    };
    const Case cases[] = {
        {{0x4D, 0x4D, 0x00, 0x2A, 0x00}, "tif"},
        {{0x49, 0x49, 0x2A, 0x00, 0x08}, "tif"},
        {{0x89, 0x50, 0x4E, 0x47, 0x0D}, "png"},
        {{0xFF, 0xD8, 0xFF, 0xE0}, "jpg"},
        {{0x47, 0x49, 0x46, 0x38, 0x39}, "png"},
        {{0x42, 0x4D, 0x00, 0x00}, ""},
        {{0xFF, 0xD8, 0xFF}, ""},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageExtensionForData(c.bytes), c.extension) << c.bytes.size();
    EXPECT_EQ(ImageExtensionForData(nullptr, 8), "");
}

// Bitmaps of every layout become model bitmaps of 8-bit samples; one the model holds already is
// shared; nothing comes of nothing.
TEST_F(MaterialUtilsTest, ModelBitmapsFromPlatformBitmaps)
{
    EXPECT_EQ(DibFromBitmapImageRep(nullptr), nullptr);
    EXPECT_EQ(DibFromImage(nullptr), nullptr);
    EXPECT_EQ(DibFromImageFileRep(nullptr), nullptr);
    EXPECT_EQ(DibFromImageData({1, 2, 3, 4}), nullptr);
    FileImage empty;
    EXPECT_EQ(DibFromImageFileRep(&empty), nullptr);

    const unsigned char orange[4] = {250, 120, 10, 255};
    // Grey, padded rows and 16-bit samples are drawn again first.
    std::unique_ptr<BitmapImageRep> grey = BitmapImageRep::create(
        5, 3, 8, 1, false, false, BitmapImageRep::ColorSpace::CalibratedWhite, 0, 0, 0);
    std::fill(grey->bitmapData(), grey->bitmapData() + grey->bitmapDataSize(), 100);
    std::unique_ptr<BitmapImageRep> padded =
        BitmapImageRep::create(5, 3, 8, 3, false, false, BitmapImageRep::ColorSpace::CalibratedRGB, 0, 20, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            std::copy(orange, orange + 3, padded->bitmapData() + y * 20 + x * 3);
    std::unique_ptr<BitmapImageRep> deep =
        BitmapImageRep::create(5, 3, 16, 4, true, false, BitmapImageRep::ColorSpace::CalibratedRGB, 0, 0, 0);
    std::fill(deep->bitmapData(), deep->bitmapData() + deep->bitmapDataSize(), 0xFF);
    struct Case
    {
        const char* what;
        const BitmapImageRep* pBitmap;
        CColor average;
    };
    const std::unique_ptr<BitmapImageRep> rgba = SolidBitmap(5, 3, orange, true);
    const Case cases[] = {
        {"rgba", rgba.get(), CColor(250, 120, 10, 255)},
        {"grey", grey.get(), CColor(100, 100, 100, 255)},
        {"padded", padded.get(), CColor(250, 120, 10, 255)},
        {"deep", deep.get(), CColor(255, 255, 255, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CDib* pDib = DibFromBitmapImageRep(c.pBitmap);
        ASSERT_NE(pDib, nullptr);
        EXPECT_EQ(pDib->GetWidth(), 5);
        EXPECT_EQ(pDib->GetHeight(), 3);
        EXPECT_GE(pDib->GetBitsPerPixel(), 24);
        EXPECT_EQ(pDib->GetAverageColor().GetRGB(), c.average.GetRGB());
        EXPECT_EQ(pDib->GetReferenceCount(), 0);
        delete pDib;
    }

    // The model's stone picture, met again, is the model's own bitmap.
    CMaterial* pStone = AddTextured(u"Stone");
    CDib* pHeld = pStone->GetTexture()->GetDib();
    EXPECT_EQ(DibFromBitmapImageRep(pHeld->GetBitmapImageRep()), pHeld);

    const std::vector<unsigned char> png = SolidPNG(6, 2, orange);
    CDib* pDib = DibFromImageData(png);
    ASSERT_NE(pDib, nullptr);
    EXPECT_EQ(pDib->GetWidth(), 6);
    delete pDib;
}

// The thumbnail of a material file: the texture, or a square of the colour.
TEST_F(MaterialUtilsTest, ThumbnailsOfMaterials)
{
    EXPECT_EQ(MaterialThumbnailDib(nullptr), nullptr);
    CMaterial* pRed = AddMaterial(u"Red", CColor(255, 0, 0, 255));
    CDib* pSquare = MaterialThumbnailDib(pRed);
    ASSERT_NE(pSquare, nullptr);
    EXPECT_EQ(pSquare->GetWidth(), 64);
    EXPECT_EQ(pSquare->GetHeight(), 64);
    EXPECT_EQ(pSquare->GetAverageColor().GetRGB(), CColor(255, 0, 0, 255).GetRGB());
    delete pSquare;

    CMaterial* pStone = AddTextured(u"Stone");
    CDib* pPicture = MaterialThumbnailDib(pStone);
    ASSERT_NE(pPicture, nullptr);
    EXPECT_EQ(pPicture->GetWidth(), 4);
    EXPECT_EQ(pPicture->GetAverageColor().GetRGB(), CColor(90, 90, 90, 255).GetRGB());
    // The stone's own picture: the model's bitmap comes back.
    EXPECT_EQ(pPicture, pStone->GetTexture()->GetDib());

    // Through the model's host the application registered, material files get these thumbnails.
    const fs::path file =
        fs::temp_directory_path() / ("kv_mutils_red_" + std::to_string(::getpid()) + ".kvm");
    EXPECT_TRUE(SaveMaterialFile(pRed, kvtest::PathText(file)));
    const std::string thumbnail = kvtest::ZipEntryBytes(file.string(), "doc_thumbnail.png");
    CDib saved;
    ASSERT_TRUE(saved.LoadFromMemory(static_cast<unsigned int>(thumbnail.size()),
                                     reinterpret_cast<const unsigned char*>(thumbnail.data())));
    EXPECT_EQ(saved.GetWidth(), 64);
    fs::remove(file);
}

// Picking a colour drops the placement kept with the current material; the material stays current.
TEST_F(MaterialUtilsTest, ClearingTheCurrentMaterialData)
{
    CMaterial* pRed = AddMaterial(u"Red", CColor(255, 0, 0, 255));
    CFaceTextureSide placement;
    m_pManager->SetCurrentMaterial(pRed, &placement);
    ASSERT_NE(m_pManager->GetCurrentPlacement(), nullptr);
    ClearCurrentMaterialData();
    EXPECT_EQ(m_pManager->GetCurrentPlacement(), nullptr);
    EXPECT_EQ(m_pManager->GetCurrentMaterial(), pRed);
    CKorvantaModel::SetActiveModel(nullptr);
    ClearCurrentMaterialData();
    CKorvantaModel::SetActiveModel(m_pModel);
}
