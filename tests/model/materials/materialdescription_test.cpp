/*
 * Tests the readers that turn text files into material descriptions, and the functions that make
 * materials and textures from descriptions, picture files, bitmaps and raw pixels. A record file
 * is read in three steps: opening takes the header, each read hands back one record or null, and
 * closing ends the reading. A keyword file describes a single texture and is read in one call.
 * Descriptions are then turned into materials whose name, colour, scales and transparency are
 * compared with the expected values. Prepared input comes from KV_TEST_DATA, while files written
 * by a test go under m_prefsDir.
 */
#include "model/materials/materialdescription.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/textfile.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

using tavrel::utils::CColor;
namespace fs = std::filesystem;

namespace
{

// The temporary path lives until the end of the full expression, so its c_str() is still valid
// while the CString is built from it.
CString Fixture(const char* folder, const char* name)
{
    return CString((fs::path(KV_TEST_DATA) / folder / name).c_str());
}

// A picture file of the size, opaque red or with a see-through left column.
void WritePicture(const fs::path& path, int w, int h, bool bSeeThrough = false)
{
    // The vector starts zeroed, so green and blue stay 0 and only red and alpha need to be
    // written.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    for (int i = 0; i < w * h; ++i)
    {
        pixels[i * 4] = 255;
        // Pixels run row by row, so i % w == 0 picks the first pixel of each row. With w = 8 and h
        // = 4 these are pixels 0, 8, 16 and 24.
        pixels[i * 4 + 3] = bSeeThrough && i % w == 0 ? 0 : 255;
    }
    CDib dib;
    // ASSERT macros return from the function they stand in, so this helper has to return void. A
    // failure here ends the helper, not the calling test.
    ASSERT_TRUE(dib.Create(w, h, 32, pixels.data(), 1.0));
    ASSERT_TRUE(dib.SaveToFile(CString(path.c_str())));
}

class MaterialDescriptionTest : public ModelTest
{
protected:
    CMaterialManager* Materials() const { return m_pModel->GetRootComponent()->GetMaterialManager(); }

    // Puts a material with this name in the root component's list, so that a test can make the
    // name count as taken.
    CMaterial* AddNamed(const char16_t* name)
    {
        CUndoSuspend suspend(true);
        auto* pMaterial = new CMaterial;
        pMaterial->SetName(name);
        Materials()->AddMaterial(pMaterial);
        return pMaterial;
    }
};

// Expected values of one record. The texture members have defaults, so a plain colour record is
// written with its first six values alone.
struct Record
{
    const char16_t* name;
    int type;
    CColor color;
    int colorizeType;
    double transparency;
    bool useTransparency;
    bool hasTexture = false;
    const char16_t* textureFile = u"";
    double xScale = 0.0;
    double yScale = 0.0;
};

TEST_F(MaterialDescriptionTest, FilesReadRecordByRecordUntilTheFirstMalformedOne)
{
    struct Case
    {
        const char* folder;
        const char* file;
        int number; // what the header hands back; -1: the opening fails
        std::vector<Record> records;
    };
    const CColor red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    const Case cases[] = {
        // 255 is red: red sits in the low byte.
        {"model", "description_v1.txt", 1, {{u"Oak", 0, red, 0, 0.5, false}}},
        // The transparency of version 2 is read and ignored.
        {"model", "description_v2.txt", 7, {{u"Pine", 2, green, 3, 0.5, false}}},
        // A texture without its texture line ends the file; the record before it stands.
        {"invalid",
         "description_missing_texture_line.txt",
         0,
         {{u"Stone", 0, CColor(128, 128, 128, 255), 0, 0.3, true}}},
        // Version 4 has no name.
        {"model", "description_v4.txt", 12, {{u"", 0, blue, 0, 0.25, true}}},
        {"invalid", "description_empty_texture_file.txt", 0, {}},
        // A byte-order mark: the first line is a title, the version comes from the second.
        {"model", "description_utf8.txt", 5, {{u"Oak", 0, red, 0, 0.5, false}}},
        // A count of values far past the line stops at its end: malformed.
        {"invalid", "description_count_2_31.txt", 0, {}},
        {"model",
         "description_texture_lines.txt",
         0,
         {{u"Wood", 1, CColor(0, 0, 0, 255), 0, 0.5, false, true, u"wood.png", 24.5, 12.0},
          {u"Slate", 0, CColor(255, 255, 0, 255), 0, 0.5, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        CTextFile file;
        // Starts at a value that no case expects, so a header that leaves the number unset fails
        // the comparison instead of passing as 0.
        int number = -99;
        // Opening succeeds for the malformed files too: it deals with the header only, and a bad
        // record shows up at the read that meets it.
        ASSERT_TRUE(OpenMaterialDescriptionFile(file, Fixture(c.folder, c.file), &number));
        EXPECT_EQ(number, c.number);
        for (const Record& r : c.records)
        {
            // The caller owns the returned record; the unique_ptr deletes it at the end of each
            // pass.
            std::unique_ptr<MaterialDescription> d(ReadMaterialDescription(file));
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->name, CString(r.name));
            EXPECT_EQ(d->type, r.type);
            EXPECT_EQ(d->color.GetRGBA(), r.color.GetRGBA());
            EXPECT_EQ(d->colorizeType, r.colorizeType);
            EXPECT_DOUBLE_EQ(d->transparency, r.transparency);
            EXPECT_EQ(d->useTransparency, r.useTransparency);
            EXPECT_EQ(d->hasTexture, r.hasTexture);
            EXPECT_EQ(d->textureFile, CString(r.textureFile));
            EXPECT_DOUBLE_EQ(d->xScale, r.xScale);
            EXPECT_DOUBLE_EQ(d->yScale, r.yScale);
        }
        // Null stands both for the end of the file and for a malformed record, so a caller cannot
        // tell the two apart from this result.
        EXPECT_EQ(ReadMaterialDescription(file), nullptr);
        EXPECT_TRUE(CloseMaterialDescriptionFile(file));
        // Closed, nothing more is read even from an open reader.
        ASSERT_TRUE(file.Open(Fixture(c.folder, c.file)));
        // The file was opened through CTextFile itself, without OpenMaterialDescriptionFile, so no
        // header was taken. Reading records depends on that call and gives null without it.
        EXPECT_EQ(ReadMaterialDescription(file), nullptr);
    }
}

// The return value and the number are checked apart, because a file may open and still yield no
// record.
TEST_F(MaterialDescriptionTest, HeadersThatAreNoVersionRefuseTheFile)
{
    struct Case
    {
        const char* name;
        const char* bytes;
        bool bOpens;
        int number;
    };
    // The results differ by header: 0 and text without a number refuse the file, -3 opens it but
    // leaves the number untouched at -99, and a lone 2 opens it and sets the number to 0.
    const Case cases[] = {
        {"version 0", "0\nOak,0,255,0\n", false, -99},
        {"no number", "colours\nOak,0,255,0\n", false, -99},
        {"negative", "-3\nOak,0,255,0\n", true, -99},
        {"number missing", "2\n", true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path path = m_prefsDir / "header.txt";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs(c.bytes, f);
        // Closing flushes the bytes to disk; without it the reader below could find an empty file.
        std::fclose(f);
        CTextFile file;
        int number = -99;
        EXPECT_EQ(OpenMaterialDescriptionFile(file, CString(path.c_str()), &number), c.bOpens);
        EXPECT_EQ(number, c.number);
        // Reading after a refused opening has to be harmless and give null, as it does after an
        // opening that found no usable version.
        EXPECT_EQ(ReadMaterialDescription(file), nullptr);
        CloseMaterialDescriptionFile(file);
    }
    CTextFile file;
    // The number is optional: a caller that does not need it passes null.
    EXPECT_FALSE(OpenMaterialDescriptionFile(file, CString(u"/no/such/colours.txt"), nullptr));
}

TEST_F(MaterialDescriptionTest, RecordsBecomeMaterials)
{
    CUndoSuspend suspend(true);
    CTextFile file;
    ASSERT_TRUE(OpenMaterialDescriptionFile(file, Fixture("model", "description_v1.txt"), nullptr));
    std::unique_ptr<MaterialDescription> d(ReadMaterialDescription(file));
    // Closed before the assertion, because a failing ASSERT_NE returns from the test and would
    // skip a close placed after it.
    CloseMaterialDescriptionFile(file);
    ASSERT_NE(d, nullptr);
    CMaterial oak;
    EXPECT_TRUE(MaterialFromDescription(&oak, *d, true));
    EXPECT_EQ(oak.GetName(), CString(u"Oak"));
    EXPECT_EQ(oak.GetType(), kMaterialColor);
    EXPECT_EQ(oak.GetColor().GetRGBA(), CColor(255, 0, 0, 255).GetRGBA());
    // The transparency is taken over even though its use flag is off; the two settings are
    // independent.
    EXPECT_DOUBLE_EQ(oak.GetTransparency(), 0.5);
    EXPECT_FALSE(oak.GetUseTransparency());
    EXPECT_EQ(oak.GetTexture(), nullptr);

    // A texture whose picture is found: the material is textured and shows the picture's colour.
    const fs::path picture = m_prefsDir / "wood.png";
    WritePicture(picture, 4, 2);
    MaterialDescription wood;
    wood.name = u"Wood";
    wood.type = kMaterialTexture;
    // Blue on purpose: the picture is red, so the colour of the finished material shows whether it
    // came from the description or from the picture.
    wood.color = CColor(0, 0, 255, 255);
    wood.hasTexture = true;
    wood.textureFile = CString(picture.c_str());
    wood.xScale = 24.0;
    wood.yScale = 12.0;
    CMaterial textured;
    EXPECT_TRUE(MaterialFromDescription(&textured, wood, true));
    ASSERT_NE(textured.GetTexture(), nullptr);
    EXPECT_TRUE(textured.IsTextured());
    EXPECT_EQ(textured.GetTexture()->GetWidth(), 4);
    EXPECT_DOUBLE_EQ(textured.GetTexture()->GetXScale(), 24.0);
    // Every pixel of the picture is red, so its average is red as well. Only RGB is compared;
    // alpha is left out.
    EXPECT_EQ(textured.GetColor().GetRGB(), CColor(255, 0, 0, 255).GetRGB());

    // A picture that cannot be loaded still gives a texture, without image; the colour stays.
    wood.textureFile = u"/no/such/wood.png";
    CMaterial missing;
    EXPECT_TRUE(MaterialFromDescription(&missing, wood, true));
    ASSERT_NE(missing.GetTexture(), nullptr);
    EXPECT_EQ(missing.GetTexture()->GetDib(), nullptr);
    // A texture object and the texture type are not enough to count as textured: without an image
    // IsTextured() stays false. Code that needs the picture must not rely on GetTexture() alone.
    EXPECT_FALSE(missing.IsTextured());
    EXPECT_EQ(missing.GetColor().GetRGB(), CColor(0, 0, 255, 255).GetRGB());

    // No texture can be made without a file name: false, the settings stay.
    wood.textureFile.Empty();
    CMaterial nameless;
    // hasTexture is still true, so the empty file name alone causes the failure. The name is set
    // all the same: false does not mean that the material was left untouched.
    EXPECT_FALSE(MaterialFromDescription(&nameless, wood, true));
    EXPECT_EQ(nameless.GetName(), CString(u"Wood"));
    EXPECT_EQ(nameless.GetTexture(), nullptr);
}

TEST_F(MaterialDescriptionTest, ImageMaterialsTakeThePicturesAlpha)
{
    CUndoSuspend suspend(true);
    const fs::path opaque = m_prefsDir / "opaque.png";
    const fs::path clear = m_prefsDir / "clear.png";
    // Both pictures are 8 x 4 and differ only in alpha: in the second one 4 of the 32 pixels are
    // clear.
    WritePicture(opaque, 8, 4);
    WritePicture(clear, 8, 4, true);
    for (bool bSeeThrough : {false, true})
    {
        SCOPED_TRACE(bSeeThrough);
        // The returned material belongs to the caller here, so the unique_ptr deletes it after
        // each pass.
        std::unique_ptr<CMaterial> pMaterial(
            CreateImageMaterial(m_pModel, u"Picture", CString((bSeeThrough ? clear : opaque).c_str()), true));
        ASSERT_NE(pMaterial, nullptr);
        EXPECT_EQ(pMaterial->GetName(), CString(u"Picture"));
        EXPECT_EQ(pMaterial->GetType(), kMaterialTexture);
        EXPECT_TRUE(pMaterial->GetUsedByImageFlag());
        EXPECT_EQ(pMaterial->GetUseTransparency(), bSeeThrough);
        if (bSeeThrough)
        {
            // The flag is on while the value is 0.0: clear pixels switch transparency on without
            // changing the material's own amount.
            EXPECT_DOUBLE_EQ(pMaterial->GetTransparency(), 0.0);
        }
        ASSERT_NE(pMaterial->GetTexture(), nullptr);
        EXPECT_EQ(pMaterial->GetTexture()->GetWidth(), 8);
        // Compared with the picture's own average rather than with a fixed red, so the check holds
        // however clear pixels are weighed.
        EXPECT_EQ(pMaterial->GetColor().GetRGB(),
                  pMaterial->GetTexture()->GetDib()->GetAverageColor().GetRGB());
    }
    // The name ends in .png but the content is text, so the extension alone must not be enough to
    // get a material.
    const fs::path text = m_prefsDir / "notes.png";
    FILE* f = std::fopen(text.c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);
    EXPECT_EQ(CreateImageMaterial(m_pModel, u"Picture", CString(text.c_str()), true), nullptr);
    EXPECT_EQ(CreateImageMaterial(m_pModel, u"Picture", u"/no/such/picture.png", true), nullptr);

    // Makes only the texture, without a material around it. The file name is kept as it was
    // passed, and so is the scale.
    std::unique_ptr<CTexture> pTexture(
        TextureFromImageFile(m_pModel, CString(opaque.c_str()), 3.0, 2.0, false));
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(pTexture->GetFileName(), CString(opaque.c_str()));
    EXPECT_DOUBLE_EQ(pTexture->GetXScale(), 3.0);
    EXPECT_EQ(pTexture->GetHeight(), 4);
}

TEST_F(MaterialDescriptionTest, BitmapsAndPixelsBecomeMaterials)
{
    CUndoSuspend suspend(true);
    // 18 pixels of four bytes, all opaque white. Byte 3 is the alpha of the first pixel, and
    // clearing that single one must be enough to turn transparency on.
    std::vector<unsigned char> pixels(6 * 3 * 4, 255);
    pixels[3] = 0; // one see-through pixel
    auto* pDib = new CDib;
    ASSERT_TRUE(pDib->Create(6, 3, 32, pixels.data(), 1.0));
    // Takes the name first. The new material is named after the last part of its path, so
    // "/pictures/tiles" gives "tiles", which is in use and becomes "tiles#1".
    AddNamed(u"tiles");
    CMaterial* pMaterial = CreateMaterialFromDib(Materials(), pDib, 0.0, 5.0, u"/pictures/tiles");
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_TRUE(Materials()->HasMaterial(pMaterial));
    EXPECT_EQ(pMaterial->GetName(), CString(u"tiles#1"));
    EXPECT_TRUE(pMaterial->GetUseTransparency());
    EXPECT_DOUBLE_EQ(pMaterial->GetTransparency(), 0.0);
    ASSERT_NE(pMaterial->GetTexture(), nullptr);
    // A zero scale: width over height across, 1 up.
    EXPECT_DOUBLE_EQ(pMaterial->GetTexture()->GetXScale(), 2.0);
    // The 5.0 passed beside the zero is dropped too: one zero replaces both scales. The bitmap is
    // 6 x 3, so they become 6 / 3 = 2.0 and 1.0.
    EXPECT_DOUBLE_EQ(pMaterial->GetTexture()->GetYScale(), 1.0);
    EXPECT_EQ(pMaterial->GetTexture()->GetFileName(), CString(u"/pictures/tiles.png"));
    EXPECT_EQ(CreateMaterialFromDib(nullptr, pDib, 1.0, 1.0, u"x"), nullptr);
    EXPECT_EQ(CreateMaterialFromDib(Materials(), nullptr, 1.0, 1.0, u"x"), nullptr);

    // Unlike CreateMaterialFromDib, this takes no list, so the material is the caller's to delete.
    std::unique_ptr<CMaterial> pPixels(CreateMaterialFromPixels(u"Pixels", 6, 3, 32, pixels.data(), true));
    ASSERT_NE(pPixels, nullptr);
    EXPECT_EQ(pPixels->GetName(), CString(u"Pixels"));
    EXPECT_TRUE(pPixels->GetUsedByImageFlag());
    EXPECT_EQ(pPixels->GetType(), kMaterialTexture);
    EXPECT_EQ(pPixels->GetTexture()->GetWidth(), 6);
    EXPECT_EQ(TextureFromPixels(0, 0, 32, nullptr), nullptr);
    // The pixels are valid here, so the negative width alone makes the call give null.
    EXPECT_EQ(CreateMaterialFromPixels(u"None", -1, 3, 32, pixels.data(), false), nullptr);
}

TEST_F(MaterialDescriptionTest, UniqueNamesNumberAfterAHash)
{
    struct Case
    {
        std::vector<const char16_t*> taken;
        const char16_t* name;
        const char16_t* unique;
    };
    // A number after the last hash is cut before counting starts at 1: "Brick#3" becomes "Brick",
    // then "Brick#1", or "Brick#2" if that is taken. The x in "Brick#x" is no number, so the whole
    // name is kept and gets "#1". A bare hash at the end is reused. A free name comes back
    // unchanged.
    const Case cases[] = {
        {{u"Brick"}, u"Stone", u"Stone"},
        {{u"Brick#3"}, u"Brick#3", u"Brick#1"},
        {{u"Brick#3", u"Brick#1"}, u"Brick#3", u"Brick#2"},
        {{u"Brick#x"}, u"Brick#x", u"Brick#x#1"},
        {{u"Brick#"}, u"Brick#", u"Brick#1"},
        {{u"Brick"}, u"Brick", u"Brick#1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.name)));
        CUndoSuspend suspend(true);
        // The list is emptied for each case, otherwise names left by earlier cases would count as
        // taken.
        Materials()->DeleteAllMaterials();
        for (const char16_t* name : c.taken)
            AddNamed(name);
        EXPECT_EQ(GetUniqueMaterialName(Materials(), c.name), CString(c.unique));
    }
    // Without a list no name can be taken, so the name comes back as it is.
    EXPECT_EQ(GetUniqueMaterialName(nullptr, u"Brick"), CString(u"Brick"));
}

TEST_F(MaterialDescriptionTest, KeywordFilesDescribeOneTexture)
{
    const CString keywords = Fixture("model", "material_keywords.txt");
    EXPECT_TRUE(IsMaterialKeywordFile(keywords));
    EXPECT_TRUE(IsMaterialKeywordFile(Fixture("model", "material_keywords_latin1.txt")));
    EXPECT_FALSE(IsMaterialKeywordFile(Fixture("model", "description_v1.txt")));
    // A missing file is simply not a keyword file; the check answers false.
    EXPECT_FALSE(IsMaterialKeywordFile(u"/no/such/material.txt"));

    std::unique_ptr<MaterialDescription> d(ReadMaterialKeywordFile(keywords));
    EXPECT_EQ(d->name, CString(u"Old Oak"));
    EXPECT_TRUE(d->hasTexture);
    EXPECT_EQ(d->textureFromFile, 1);
    EXPECT_EQ(d->type, kMaterialTexture);
    // The picture's name is completed with the folder of the keyword file, and a name with a space
    // in it is kept whole.
    EXPECT_EQ(d->textureFile, CString((fs::path(KV_TEST_DATA) / "model" / "oak planks.png").c_str()));
    EXPECT_DOUBLE_EQ(d->xScale, 24.0);
    EXPECT_DOUBLE_EQ(d->yScale, 12.5);
    EXPECT_EQ(d->color.GetRGBA(), CColor(64, 64, 64, 255).GetRGBA());
    EXPECT_DOUBLE_EQ(d->transparency, 0.5);

    // 8-bit text: each byte its Latin-1 character; a texture flag other than 1 leaves no texture.
    d.reset(ReadMaterialKeywordFile(Fixture("model", "material_keywords_latin1.txt")));
    EXPECT_EQ(d->name, CString(u"Caf\u00e9 cr\u00e8me"));
    EXPECT_FALSE(d->hasTexture);
    EXPECT_TRUE(d->textureFile.IsEmpty());
    EXPECT_EQ(d->type, kMaterialColor);
    EXPECT_DOUBLE_EQ(d->xScale, 0.0);

    // A missing file gives an empty description, not null as ReadMaterialDescription does. Callers
    // have to look at the content to notice the failure.
    d.reset(ReadMaterialKeywordFile(u"/no/such/material.txt"));
    EXPECT_TRUE(d->name.IsEmpty());
    EXPECT_FALSE(d->hasTexture);
}

// Only a line end is cut from a name or a file: a last line without one keeps its last character.
TEST_F(MaterialDescriptionTest, KeywordValuesLoseTheirLineEndOnly)
{
    struct Case
    {
        const char* bytes;
        const char16_t* name;
        const char16_t* texture; // relative to the file's folder; null: no texture
    };
    // Cutting the last character unasked would turn the first case into "Oa". The keyword may be
    // in lower case and be followed by a tab. A texture needs both the flag and a name: "1" with
    // nothing after it gives none, and neither does a name without the flag.
    const Case cases[] = {
        {"Material: Oak", u"Oak", nullptr},
        {"Material: Oak\r\n", u"Oak", nullptr},
        {"material:\tPine\nTexture: 1 pine.jpg", u"Pine", u"pine.jpg"},
        {"Material: Ash\nTexture: 1 ash.png\r\n", u"Ash", u"ash.png"},
        {"Material: Elm\nTexture: 1 \n", u"Elm", nullptr},
        {"Material: Yew\nTexture: yew.png\n", u"Yew", nullptr},
    };
    const fs::path path = m_prefsDir / "keywords.txt";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        // Binary mode writes \n and \r\n exactly as the cases spell them, with no translation of
        // line ends.
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs(c.bytes, f);
        std::fclose(f);
        std::unique_ptr<MaterialDescription> d(ReadMaterialKeywordFile(CString(path.c_str())));
        EXPECT_EQ(d->name, CString(c.name));
        EXPECT_EQ(d->hasTexture, c.texture != nullptr);
        if (c.texture != nullptr)
        {
            EXPECT_EQ(d->textureFile, CString((m_prefsDir / c.texture).c_str()));
        }
    }
}

} // namespace
