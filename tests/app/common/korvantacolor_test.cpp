/*
 * Checks KorvantaColor, a platform colour that can also carry a texture, its scales and a link to
 * a material: setters, conversion, equality, copying, loading from files, colorizing, drawing and
 * archiving. Textures are made in memory as PNG bytes or written to a directory of the test's own,
 * while archives come from fixture files or from a round trip. Drawing is checked by reading
 * single pixels back from a Canvas. The fixture registers the colour class, turns undo recording
 * off and catches the log in one string; TearDown undoes the last two.
 */
#include "app/common/korvantacolor.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/color.h"
#include "image/fileimage.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/base/archiver.h"
#include "platform/base/bundle.h"
#include "platform/base/log.h"
#include "platform/colors/colors.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"

namespace
{

using platform::ColorRef;
using tavrel::utils::CColor;

// A texture of size x size pixels: red in the corner x, y < corner from the top left of its rows (the
// corner at the image's origin when drawn upright), blue elsewhere; PNG bytes.
std::vector<unsigned char> TwoColourTexture(int size, int corner, bool bCornerAtBottom)
{
    auto bitmap = platform::BitmapImageRep::create(
        size, size, 8, 4, true, false, platform::BitmapImageRep::ColorSpace::CalibratedRGB, 0, 0, 0);
    // The row length is asked of the bitmap below instead of being taken as 4 * size, since rows
    // may be padded.
    unsigned char* pixels = bitmap->bitmapData();
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // Rows count from the top, so a corner at the bottom mirrors y. With size 128 and
            // corner 20 the red rows are then 108 to 127, as row 108 gives 127 - 108 = 19.
            const int row = bCornerAtBottom ? size - 1 - y : y;
            const bool bRed = x < corner && row < corner;
            unsigned char* p = pixels + y * bitmap->bytesPerRow() + 4 * x;
            p[0] = bRed ? 255 : 0;
            p[1] = 0;
            p[2] = bRed ? 0 : 255;
            p[3] = 255;
        }
    }
    return bitmap->representationUsingType(platform::BitmapImageRep::FileType::PNG, {});
}

// Three bytes a pixel and no alpha. One colour throughout makes the texture's average known
// exactly, which the loading and colorizing tests rely on.
std::vector<unsigned char> UniformTexture(int width, int height, unsigned char r, unsigned char g,
                                          unsigned char b)
{
    auto bitmap = platform::BitmapImageRep::create(
        width, height, 8, 3, false, false, platform::BitmapImageRep::ColorSpace::CalibratedRGB, 0, 0, 0);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            unsigned char* p = bitmap->bitmapData() + y * bitmap->bytesPerRow() + 3 * x;
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
    return bitmap->representationUsingType(platform::BitmapImageRep::FileType::PNG, {});
}

// A file that cannot be opened gives an empty vector, not an error, so callers whose check would
// pass on empty input assert that it is not empty.
std::vector<unsigned char> Fixture(const std::string& name)
{
    std::ifstream file(std::string(KV_TEST_DATA) + "/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

ColorRef Decoded(const std::vector<unsigned char>& bytes)
{
    return platform::Color::colorFromArchivedData(bytes.data(), bytes.size());
}

// The bytes are const and shared, so comparing two imageData() pointers tells whether colours
// share one texture or merely hold equal ones.
KorvantaColor::ImageData Data(std::vector<unsigned char> bytes)
{
    return std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
}

// An RGBA canvas whose user space runs y up (as a view that is not flipped), white to start.
struct Canvas
{
    explicit Canvas(int width, int height) : width(width), height(height)
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo = cairo_create(surface);
        // Painted before the transform, and opaque, so later drawing over it leaves alpha at 255
        // and the stored channels equal the visible colour.
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_paint(cairo);
        // Together these map user y to device height - y: in a canvas 40 high, y = 10 lands at 30.
        // The translation has to come first, or the flip would act on it as well.
        cairo_translate(cairo, 0, height);
        cairo_scale(cairo, 1, -1);
    }
    ~Canvas()
    {
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    // The pixel at (x, y) of the y-up user space, as red, green, blue (0..255).
    std::array<int, 3> at(int x, int y)
    {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        uint32_t pixel;
        // Row 0 is the top, so y counts back from height - 1: y = 10 of 40 is row 29. ARGB32 is
        // one 32-bit value in the machine's byte order, hence the copy into an integer and the
        // shifts rather than single bytes.
        std::memcpy(&pixel, data + (height - 1 - y) * stride + 4 * x, 4);
        return {int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)};
    }
    int width;
    int height;
    cairo_surface_t* surface;
    cairo_t* cairo;
};

void ExpectNear(std::array<int, 3> actual, std::array<int, 3> expected, int tolerance,
                const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
}

class KorvantaColorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterKorvantaColor();
        // Materials and options change here outside any undo operation.
        m_bSavedRecording = g_bUndoRecording;
        g_bUndoRecording = false;
        // Process id and test name keep the directories of tests running at the same time apart.
        m_dir = std::filesystem::temp_directory_path() /
                ("korvantacolor-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        // Lines are joined into one string for the tests to search; the sink holds this, so
        // TearDown removes it before the fixture goes.
        platform::setLogSink([this](const std::string& line) { m_log += line; });
    }
    void TearDown() override
    {
        platform::setLogSink({});
        g_bUndoRecording = m_bSavedRecording;
        std::filesystem::remove_all(m_dir);
    }
    std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const std::filesystem::path path = m_dir / name;
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // when the caller gets the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }

    std::filesystem::path m_dir;
    std::string m_log;
    bool m_bSavedRecording = true;
};

} // namespace

TEST_F(KorvantaColorTest, SettersKeepTypesInRangeAndRecolouringMakesTexturesColorized)
{
    // The message goes to standard output and not to the log sink, so it is captured there. The
    // constructor keeps the 5 as given, unlike setMaterialType below.
    testing::internal::CaptureStdout();
    auto odd = std::make_shared<KorvantaColor>(5, "Odd", "", nullptr, 1.0, 1.0, 0, 0.0, 0.0, 0.0, 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Setting material type to 5\n");
    EXPECT_EQ(odd->materialType(), 5);

    // A row holds the starting type, the type asked for, and the type and colorize type expected;
    // the colours start with colorize type 0. Asking for 5 gives 2 and asking for -1 gives 0.
    // Setting 2 on a colour that is already 2 leaves the colorize type at 0, because nothing
    // changes over.
    struct Case
    {
        int from;
        int to;
        int type;
        int colorize;
    };
    // From a plain colour or a texture into a colorized texture, the hue is replaced.
    const Case cases[] = {{0, 5, 2, 1}, {0, -1, 0, 0}, {1, 2, 2, 1}, {2, 2, 2, 0}, {2, 1, 1, 0}};
    for (const Case& c : cases)
    {
        auto color = KorvantaColor::colorWithName("C", c.from, nullptr, 1.0, 1.0, 0, 0.5, 0.5, 0.5, 1.0);
        color->setMaterialType(c.to);
        EXPECT_EQ(color->materialType(), c.type) << c.from << " -> " << c.to;
        EXPECT_EQ(color->colorizeType(), c.colorize) << c.from << " -> " << c.to;
    }
    auto color = KorvantaColor::colorWithRed(0, 0, 0, 1);
    color->setColorizeType(7);
    EXPECT_EQ(color->colorizeType(), 1);
    color->setColorizeType(-3);
    EXPECT_EQ(color->colorizeType(), 0);

    auto texture = KorvantaColor::colorWithName("Wood", 1, Data(UniformTexture(4, 4, 120, 80, 40)), 10, 10, 0,
                                                0.47, 0.31, 0.16, 1.0);
    // Red, green and blue are those the texture already has; only a change in them counts as
    // recolouring, so the type stays 1 and just the alpha moves.
    texture->setColor(platform::Color::colorWithCalibratedRed(0.47, 0.31, 0.16, 0.5));
    EXPECT_EQ(texture->materialType(), 1) << "alpha alone";
    EXPECT_DOUBLE_EQ(texture->alphaComponent(), 0.5);
    texture->setColor(platform::Color::colorWithCalibratedRed(0.0, 0.4, 0.9, 0.5));
    EXPECT_EQ(texture->materialType(), 2);
    EXPECT_EQ(texture->colorizeType(), 1);
    EXPECT_DOUBLE_EQ(texture->blueComponent(), 0.9);

    // A pattern names no colour; a texture colour hands over its whole texture.
    texture->setColor(platform::Color::colorWithPatternImageNamed("TransparencyBackground"));
    EXPECT_DOUBLE_EQ(texture->blueComponent(), 0.9);
    auto plain = KorvantaColor::colorWithName("Plain", 0.1, 0.2, 0.3, 1.0);
    plain->setColor(texture);
    EXPECT_EQ(plain->materialType(), 2);
    EXPECT_EQ(plain->imageData(), texture->imageData());
    EXPECT_DOUBLE_EQ(plain->xScale(), 10.0);
    EXPECT_EQ(plain->materialName(), "Plain");
}

TEST_F(KorvantaColorTest, TheDefaultColoursStandForNoMaterial)
{
    EXPECT_TRUE(defaultColor()->isDefaultColor());
    EXPECT_TRUE(mixedColor()->isDefaultColor());
    // defaultColor() gives one shared object and mixedColor() a different one. Being white is not
    // enough to count as a default colour, although the default converts to white below.
    EXPECT_EQ(defaultColor(), defaultColor());
    EXPECT_NE(defaultColor(), mixedColor());
    EXPECT_FALSE(KorvantaColor::colorWithRed(1, 1, 1, 1)->isDefaultColor());
    EXPECT_FALSE(platform::Color::whiteColor()->isDefaultColor());
    EXPECT_EQ(defaultColor()->colorSpaceName(), "KorvantaDefaultColor");
    // Alpha is not applied: the same object comes back, still opaque.
    EXPECT_EQ(defaultColor()->colorWithAlphaComponent(0.2), defaultColor());
    EXPECT_DOUBLE_EQ(defaultColor()->alphaComponent(), 1.0);

    auto asMaterial = AsKorvantaColor(defaultColor()->colorUsingColorSpaceName(KorvantaColorSpace));
    ASSERT_TRUE(asMaterial);
    EXPECT_EQ(asMaterial->materialName(), "Defalut");
    EXPECT_EQ(asMaterial->materialType(), 0);
    EXPECT_DOUBLE_EQ(asMaterial->redComponent() + asMaterial->greenComponent() + asMaterial->blueComponent() +
                         asMaterial->alphaComponent(),
                     4.0);
    EXPECT_EQ(defaultColor()->colorUsingColorSpaceName(platform::NSPatternColorSpace), nullptr);
    ColorRef device = defaultColor()->colorUsingColorSpaceName(platform::NSDeviceRGBColorSpace);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->colorSpace(), platform::ColorSpace::DeviceRGB);
    EXPECT_DOUBLE_EQ(device->greenComponent(), 1.0);
}

TEST_F(KorvantaColorTest, ConversionsAnswerTheMaterialsColour)
{
    auto plain = KorvantaColor::colorWithName("Red", 1.0, 0.0, 0.0, 0.5);
    EXPECT_EQ(plain->colorSpaceName(), "KorvatnaColor");
    EXPECT_EQ(plain->colorUsingColorSpaceName("KorvatnaColor"), plain);
    EXPECT_EQ(plain->colorUsingColorSpaceName(platform::NSPatternColorSpace), nullptr);
    ColorRef rgb = plain->colorUsingCalibratedRGB();
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->colorSpace(), platform::ColorSpace::CalibratedRGB);
    EXPECT_DOUBLE_EQ(rgb->redComponent(), 1.0);
    EXPECT_DOUBLE_EQ(rgb->alphaComponent(), 0.5);

    auto texture = KorvantaColor::colorWithName("Wood", 1, Data(UniformTexture(4, 2, 10, 20, 30)), 5, 6, 1,
                                                0.1, 0.1, 0.1, 1);
    // A texture can answer as a pattern, with its own image: 4 points wide from 4 pixels. The
    // plain colour above has no image and gives null.
    ColorRef pattern = texture->colorUsingColorSpaceName(platform::NSPatternColorSpace);
    ASSERT_TRUE(pattern);
    ASSERT_TRUE(pattern->patternImage());
    EXPECT_DOUBLE_EQ(pattern->patternImage()->size().width, 4.0);

    // A changed alpha makes a new colour, so the original keeps its own, but both share one set of
    // bytes.
    auto half = AsKorvantaColor(texture->colorWithAlphaComponent(0.25));
    ASSERT_TRUE(half);
    EXPECT_NE(half, texture);
    EXPECT_EQ(half->materialName(), "Wood");
    EXPECT_EQ(half->imageData(), texture->imageData());
    EXPECT_DOUBLE_EQ(half->yScale(), 6.0);
    EXPECT_DOUBLE_EQ(half->alphaComponent(), 0.25);

    // Null gives null, a colour of this class is handed back as it is, a pattern cannot be
    // converted, and the grey platform colour is converted under an empty name.
    EXPECT_EQ(KorvantaColor::colorWithColor(nullptr), nullptr);
    EXPECT_EQ(KorvantaColor::colorWithColor(texture), texture);
    EXPECT_EQ(KorvantaColor::colorWithColor(platform::Color::colorWithPatternImageNamed("mixedMaterial")),
              nullptr);
    auto fromWhite = KorvantaColor::colorWithColor(platform::Color::colorWithCalibratedWhite(0.5, 1.0));
    ASSERT_TRUE(fromWhite);
    EXPECT_EQ(fromWhite->materialName(), "");
    EXPECT_NEAR(fromWhite->greenComponent(), 0.5, 1e-9);

    auto renamed = KorvantaColor::colorWithName("Oak", texture);
    EXPECT_EQ(renamed->materialName(), "Oak");
    EXPECT_EQ(renamed->materialType(), 1);
    EXPECT_EQ(renamed->imageData(), texture->imageData());
    // With a name given, a pattern still yields a colour, plain with red at 1.0, where the call
    // without a name gave null.
    auto renamedPattern =
        KorvantaColor::colorWithName("P", platform::Color::colorWithPatternImageNamed("mixedMaterial"));
    EXPECT_DOUBLE_EQ(renamedPattern->redComponent(), 1.0);
    EXPECT_EQ(renamedPattern->materialType(), 0);
}

// Each row: two colours and whether the first takes the second as equal.
TEST_F(KorvantaColorTest, EqualityComparesMaterialsThenFields)
{
    auto data = Data(UniformTexture(2, 2, 1, 2, 3));
    CMaterial brick;
    CMaterial stone;
    auto bound = [](std::shared_ptr<KorvantaColor> color, CMaterial* pMaterial)
    {
        color->setMaterial(pMaterial);
        return color;
    };
    auto red = [](const char* name) { return KorvantaColor::colorWithName(name, 1.0, 0.0, 0.0, 1.0); };
    struct Case
    {
        const char* what;
        std::shared_ptr<KorvantaColor> a;
        ColorRef b;
        bool equal;
    };
    // A shared material decides at once, whatever the fields; with two different materials the
    // fields decide, and here they match. The colorize type counts for type 2 but not for type 1,
    // so 0 against 1 is unequal in one row and equal in the other. A plain platform colour is
    // equal by its components despite the name R, but a texture is not, even with the same
    // components.
    const Case cases[] = {
        {"null", red("R"), nullptr, false},
        {"same fields", red("R"), red("R"), true},
        {"other name", red("R"), red("S"), false},
        {"within 1e-6", red("R"), KorvantaColor::colorWithName("R", 1.0, 0.0, 0.0000005, 1.0), true},
        {"other alpha", red("R"), KorvantaColor::colorWithName("R", 1.0, 0.0, 0.0, 0.9), false},
        {"same material, other fields", bound(red("R"), &brick), bound(red("S"), &brick), true},
        {"other materials, same fields", bound(red("R"), &brick), bound(red("R"), &stone), true},
        {"texture against plain", KorvantaColor::colorWithName("R", 1, data, 1, 1, 0, 1, 0, 0, 1),
         KorvantaColor::colorWithName("R", 1, nullptr, 1, 1, 0, 1, 0, 0, 1), false},
        {"colorize types of type 2", KorvantaColor::colorWithName("R", 2, data, 1, 1, 0, 1, 0, 0, 1),
         KorvantaColor::colorWithName("R", 2, data, 1, 1, 1, 1, 0, 0, 1), false},
        {"colorize types of type 1", KorvantaColor::colorWithName("R", 1, data, 1, 1, 0, 1, 0, 0, 1),
         KorvantaColor::colorWithName("R", 1, data, 1, 1, 1, 1, 0, 0, 1), true},
        {"plain platform colour", red("R"), platform::Color::colorWithCalibratedRed(1, 0, 0, 1), true},
        {"texture against a platform colour", KorvantaColor::colorWithName("R", 1, data, 1, 1, 0, 1, 0, 0, 1),
         platform::Color::colorWithCalibratedRed(1, 0, 0, 1), false},
        {"pattern", red("R"), platform::Color::colorWithPatternImageNamed("mixedMaterial"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a->isEqualTo(c.b), c.equal) << c.what;
    auto self = red("R");
    EXPECT_TRUE(self->isEqualTo(self));
}

TEST_F(KorvantaColorTest, CopiesCarryEveryFieldAndTheirOwnFileImage)
{
    const std::string path = writeFile("wood.png", UniformTexture(8, 4, 100, 50, 0));
    auto color = KorvantaColor::colorWithName("Wood", 0.0, 0.0, 0.0, 1.0);
    color->setXScale(30.0, 30.0);
    color->setTexturePath(path);
    CMaterial material;
    color->setMaterial(&material);
    // Loading by path also made a file image. The copy shares the bytes but gets a file image of
    // its own with the same content, which is why one check compares pointers and the other asks
    // IsSame.
    ASSERT_NE(color->imageFileRep(), nullptr);
    auto copy = AsKorvantaColor(color->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, color);
    EXPECT_EQ(copy->material(), &material);
    EXPECT_EQ(copy->imageFilename(), color->imageFilename());
    EXPECT_EQ(copy->imageData(), color->imageData());
    ASSERT_NE(copy->imageFileRep(), nullptr);
    EXPECT_NE(copy->imageFileRep(), color->imageFileRep());
    EXPECT_TRUE(copy->imageFileRep()->IsSame(color->imageFileRep()));
    EXPECT_TRUE(copy->isEqualTo(color));
}

TEST_F(KorvantaColorTest, TexturesLoadFromFiles)
{
    // 51, 102 and 204 of 255 are 0.2, 0.4 and 0.8, the averages expected below.
    const std::string path = writeFile("grass.png", UniformTexture(64, 32, 51, 102, 204));
    auto color = KorvantaColor::colorWithName("Grass", 0.9, 0.9, 0.9, 0.5);
    color->setXScale(30.0, 7.0);
    // Replaces the 0.9 components with the texture's average, raises alpha from 0.5 to 1.0 and
    // keeps the x scale: 30 across for 64 x 32 pixels gives a y scale of 30 * 32 / 64 = 15, not
    // the 7 set before.
    color->setTexturePath(path);
    EXPECT_EQ(color->materialType(), 1);
    EXPECT_EQ(color->colorizeType(), 1);
    EXPECT_NEAR(color->redComponent(), 0.2, 1e-6);
    EXPECT_NEAR(color->blueComponent(), 0.8, 1e-6);
    EXPECT_DOUBLE_EQ(color->alphaComponent(), 1.0);
    EXPECT_EQ(color->imageFilename(), path);
    ASSERT_TRUE(color->imageData());
    ASSERT_NE(color->imageFileRep(), nullptr);
    EXPECT_EQ(color->imageFileRep()->format_, FileImage::kFormatPNG);
    EXPECT_DOUBLE_EQ(color->xScale(), 30.0);
    EXPECT_DOUBLE_EQ(color->yScale(), 15.0);

    // An unreadable file or one of no image changes nothing.
    const std::string notes = writeFile("notes.txt", {'h', 'i'});
    for (const std::string& bad : {notes, (m_dir / "missing.png").string()})
    {
        color->setTexturePath(bad);
        EXPECT_EQ(color->imageFilename(), path) << bad;
        EXPECT_DOUBLE_EQ(color->yScale(), 15.0) << bad;
    }
    // An empty path is not a failed load: it drops the texture and turns the colour plain.
    color->setTexturePath("");
    EXPECT_EQ(color->materialType(), 0);
    EXPECT_FALSE(color->imageData());
    EXPECT_EQ(color->imageFilename(), "");

    auto fromFile = KorvantaColor::colorWithName("Grass", path, 12.0, 6.0, 0.5);
    EXPECT_EQ(fromFile->materialType(), 1);
    EXPECT_EQ(fromFile->imageFilename(), path);
    EXPECT_NEAR(fromFile->greenComponent(), 0.4, 1e-6);
    EXPECT_DOUBLE_EQ(fromFile->alphaComponent(), 0.5);

    // When the file holds no image, the scales and alpha passed in are dropped too: the result is
    // plain and opaque with scale 1, and the failure is logged.
    auto fromNotes = KorvantaColor::colorWithName("Notes", notes, 12.0, 6.0, 0.5);
    EXPECT_EQ(fromNotes->materialType(), 0);
    EXPECT_FALSE(fromNotes->imageData());
    EXPECT_EQ(fromNotes->imageFilename(), "");
    EXPECT_DOUBLE_EQ(fromNotes->alphaComponent(), 1.0);
    EXPECT_DOUBLE_EQ(fromNotes->xScale(), 1.0);
    EXPECT_NE(m_log.find("Could not create valid image from file: " + notes), std::string::npos) << m_log;

    // This form keeps the file's bytes even though they make no image: the two bytes of the notes
    // are there and the type is 2.
    auto colorized = KorvantaColor::colorWithName("Grass", notes, 12.0, 6.0, 0, 0.1, 0.2, 0.3, 1.0);
    EXPECT_EQ(colorized->materialType(), 2);
    ASSERT_TRUE(colorized->imageData());
    EXPECT_EQ(colorized->imageData()->size(), 2u);
}

TEST_F(KorvantaColorTest, PatternImageWithoutDataIsLogged)
{
    EXPECT_EQ(KorvantaColor::colorWithRed(0, 0, 0, 1)->patternImage(), nullptr);
    EXPECT_NE(m_log.find("patternImage called on KorvantaColor with no image"), std::string::npos);
}

TEST_F(KorvantaColorTest, LocalizedNamesLookUpBracketedKeys)
{
    // The application's form, on text (the model has one on its own strings).
    const auto Localized = [](const std::string& name) { return LocalizedMaterialName(name); };
    // A name is a key only with both brackets around it; with one missing it comes back unchanged.
    // Between "[]" the key is empty, and so is the result.
    EXPECT_EQ(Localized(""), "");
    EXPECT_EQ(Localized("["), "[");
    EXPECT_EQ(Localized("[Brick"), "[Brick");
    EXPECT_EQ(Localized("Brick]"), "Brick]");
    EXPECT_EQ(Localized("[]"), "");
    EXPECT_EQ(Localized("Oak"), "Oak");
    // A key the table does not know shows as itself.
    EXPECT_EQ(Localized("[Zz Unknown]"), "Zz Unknown");

    // A bracketed key goes through the material names' table.
    const std::filesystem::path resources = m_dir / "Resources";
    std::filesystem::create_directories(resources);
    // The same entry goes under both file names, so the check holds whichever table the lookup
    // reads.
    for (const char* table : {"Material.en.strings", "en.strings"})
        std::ofstream(resources / table) << "Brick = Brique rouge\n";
    platform::Bundle& bundle = platform::Bundle::main();
    // The bundle is shared by the process, so its path is put back at the end. The checks in
    // between are EXPECTs, which do not leave the test early.
    const std::filesystem::path saved = bundle.resourcePath();
    bundle.setResourcePath(resources);
    EXPECT_EQ(Localized("[Brick]"), "Brique rouge");
    EXPECT_EQ(Localized("Brick"), "Brick");
    bundle.setResourcePath(saved);
}

// Colorizing moves every pixel's hue, lightness and saturation by the offsets from the texture's
// average to the colour: a uniform texture becomes the colour itself.
TEST_F(KorvantaColorTest, ColorizedTexturesTakeTheColour)
{
    for (int colorize : {0, 1})
    {
        auto color = KorvantaColor::colorWithName("Tint", 2, Data(UniformTexture(6, 6, 200, 60, 60)), 1, 1,
                                                  colorize, 0.2, 0.3, 0.8, 1.0);
        // 0.2, 0.3 and 0.8 of 255 are 51, 76.5 and 204. In a uniform texture every pixel is the
        // average, so both colorize types land on the colour, up to rounding.
        std::shared_ptr<platform::Image> image = color->colorizedImage({0, 0, 6, 6});
        ASSERT_TRUE(image) << colorize;
        ASSERT_FALSE(image->representations().empty());
        uint8_t rgba[4];
        image->representations().front().bitmap->colorAt(3, 3, rgba);
        EXPECT_NEAR(rgba[0], 51, 3) << colorize;
        EXPECT_NEAR(rgba[1], 77, 3) << colorize;
        EXPECT_NEAR(rgba[2], 204, 3) << colorize;
        EXPECT_EQ(color->imageForDrawing({}).get() != nullptr, true);
    }
    EXPECT_EQ(KorvantaColor::colorWithName("T", 2, Data({1, 2, 3}), 1, 1, 1, 0, 0, 0, 1)->colorizedImage({}),
              nullptr);
    EXPECT_EQ(KorvantaColor::colorWithRed(0, 0, 0, 1)->thumbnailImage(), nullptr);
}

TEST_F(KorvantaColorTest, SmallSwatchesShowTheTextureCornerLargeOnesTheWholeTexture)
{
    // The red corner covers 20 of 128 pixels and sits in the bottom rows, which is the origin of a
    // canvas with y up.
    auto color =
        KorvantaColor::colorWithName("Corner", 1, Data(TwoColourTexture(128, 20, true)), 1, 1, 1, 0, 0, 1, 1);
    Canvas small(40, 40);
    color->drawSwatchInRect(small.cairo, {10, 10, 20, 20});
    // The swatch covers points 10 to 29 and takes one texture pixel per point, so its 20 points
    // lie wholly in the red corner, the far edge at 29 included.
    for (auto [x, y] : {std::pair{10, 10}, {29, 29}, {20, 20}, {10, 29}, {29, 10}})
        ExpectNear(small.at(x, y), {255, 0, 0}, 2,
                   "20-point swatch at " + std::to_string(x) + "," + std::to_string(y));
    ExpectNear(small.at(5, 5), {255, 255, 255}, 0, "outside the swatch");

    Canvas large(50, 50);
    color->drawSwatchInRect(large.cairo, {10, 10, 30, 30});
    // 20 * 30 / 128 is about 4.7 points, so the red ends near 14.7: 11 lies inside and 20 beyond.
    ExpectNear(large.at(25, 25), {0, 0, 255}, 2, "centre of the 30-point swatch");
    // The red corner shrinks with the texture: 20 / 128 of 30 points.
    ExpectNear(large.at(11, 11), {255, 0, 0}, 2, "corner of the 30-point swatch");
    ExpectNear(large.at(20, 20), {0, 0, 255}, 2, "beyond the shrunken corner");
}

TEST_F(KorvantaColorTest, TranslucentSwatchesShowTheCheckerThroughTheTexture)
{
    auto color = KorvantaColor::colorWithName("Glass", 1, Data(UniformTexture(64, 64, 0, 0, 255)), 1, 1, 1, 0,
                                              0, 1, 0.5);
    Canvas canvas(32, 32);
    color->drawSwatchInRect(canvas.cairo, {0, 0, 32, 32});
    // The 16-point checker drawn over 32 points: its white square at the top left.
    ExpectNear(canvas.at(4, 28), {128, 128, 255}, 2, "over white");
    // Half of blue 255 over white gives 128, 128, 255. The grey square is 204: half of it is 102
    // in red and green, and 127.5 + 102 = 229.5 in blue.
    ExpectNear(canvas.at(20, 28), {102, 102, 230}, 2, "over grey");
    ExpectNear(canvas.at(4, 4), {102, 102, 230}, 2, "over grey, bottom left");
    ExpectNear(canvas.at(28, 4), {128, 128, 255}, 2, "over white, bottom right");

    auto opaque = KorvantaColor::colorWithName("Glass", 1, color->imageData(), 1, 1, 1, 0, 0, 1, 1.0);
    Canvas plain(32, 32);
    opaque->drawSwatchInRect(plain.cairo, {0, 0, 32, 32});
    ExpectNear(plain.at(4, 28), {0, 0, 255}, 1, "opaque");
}

TEST_F(KorvantaColorTest, DefaultSwatchShowsTheModelsFaceColours)
{
    auto* pModel = new CKorvantaModel;
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
    pModel->GetRenderingOptions()->SetFaceFrontColor(CColor(200, 100, 50, 255));
    pModel->GetRenderingOptions()->SetFaceBackColor(CColor(20, 40, 160, 255));
    Canvas canvas(40, 40);
    defaultColor()->drawSwatchInRect(canvas.cairo, {0, 0, 40, 40});
    ExpectNear(canvas.at(30, 30), {200, 100, 50}, 1, "front colour, top right");
    ExpectNear(canvas.at(8, 8), {20, 40, 160}, 1, "back colour, bottom left");
    // A limit of 120 lets an antialiased line pass, yet not either face colour: the front has red
    // 200 and the back blue 160.
    ExpectNear(canvas.at(19, 20), {0, 0, 0}, 120, "the diagonal, in the foreground colour");
    // Put back before the model is deleted. The second half counts on there being no active model
    // then, which shows as light grey.
    CKorvantaModel::SetActiveModel(pPrevious);
    delete pModel;

    Canvas none(40, 40);
    defaultColor()->drawSwatchInRect(none.cairo, {0, 0, 40, 40});
    const int grey = int(ColorFromNSColor(platform::Color::lightGrayColor()).GetRed());
    ExpectNear(none.at(20, 8), {grey, grey, grey}, 1, "light grey without a model");
    ExpectNear(none.at(0, 20), {0, 0, 0}, 1, "the black frame");
    ExpectNear(none.at(20, 20), {0, 0, 0}, 120, "the crossing diagonals");
}

// The fixtures are written by hand from the item layout: the class name, the platform colour's items,
// then the material colour's header, name, data, scales, components, file name and file image.
TEST_F(KorvantaColorTest, ArchivesHoldTheItemsInTheirOrder)
{
    const std::vector<unsigned char> v4 = Fixture("app/korvantacolor_v4.bin");
    ASSERT_FALSE(v4.empty());
    auto color = KorvantaColor::colorWithName("Brick", 2, Data({'D', 'A', 'T', 'A'}), 36.0, 24.0, 1, 0.25,
                                              0.5, 0.75, 1.0);
    // Sets the name alone, without loading anything, so the bytes stay the four given above and no
    // file image exists.
    color->setImageFilename("brick.png");
    // Compared byte for byte, so a change in the order or form of the items shows up here even if
    // reading still agrees with writing.
    EXPECT_EQ(platform::Color::archivedData(*color), v4);

    auto decoded = AsKorvantaColor(Decoded(v4));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqualTo(color));
    EXPECT_TRUE(color->isEqualTo(decoded));
    EXPECT_EQ(decoded->materialType(), 2);
    EXPECT_EQ(decoded->colorizeType(), 1);
    EXPECT_EQ(decoded->imageFilename(), "brick.png");
    ASSERT_TRUE(decoded->imageData());
    EXPECT_EQ(*decoded->imageData(), (std::vector<unsigned char>{'D', 'A', 'T', 'A'}));
    EXPECT_DOUBLE_EQ(decoded->yScale(), 24.0);
    EXPECT_EQ(decoded->material(), nullptr);
    EXPECT_EQ(decoded->imageFileRep(), nullptr);

    struct Case
    {
        const char* fixture;
        int type;
        int colorize;
        const char* name;
        const char* file;
        bool bFileImage;
    };
    // Versions below 3 are the type themselves and carry no file name; version 3 no file image. A kind
    // no writer makes reads as the last known one.
    const Case cases[] = {
        {"app/korvantacolor_v1.bin", 1, 0, "Old", "", false},
        {"app/korvantacolor_v3.bin", 1, 0, "Oak", "oak.jpg", false},
        {"app/korvantacolor_fileimage.bin", 1, 0, "Checker", "", true},
        {"app/korvantacolor_kind127.bin", 2, 1, "Odd", "", false},
    };
    for (const Case& c : cases)
    {
        auto read = AsKorvantaColor(Decoded(Fixture(c.fixture)));
        ASSERT_TRUE(read) << c.fixture;
        EXPECT_EQ(read->materialType(), c.type) << c.fixture;
        EXPECT_EQ(read->colorizeType(), c.colorize) << c.fixture;
        EXPECT_EQ(read->materialName(), c.name) << c.fixture;
        EXPECT_EQ(read->imageFilename(), c.file) << c.fixture;
        EXPECT_EQ(read->imageFileRep() != nullptr, c.bFileImage) << c.fixture;
    }
}

TEST_F(KorvantaColorTest, FileImagesTravelWithTheirQuality)
{
    const std::string path = writeFile("wood.png", UniformTexture(8, 4, 100, 50, 0));
    auto color = KorvantaColor::colorWithName("Wood", 0.0, 0.0, 0.0, 1.0);
    color->setTexturePath(path);
    ASSERT_NE(color->imageFileRep(), nullptr);
    // A full round trip; quality_ is compared on its own beside IsSame, so the test does not lean
    // on IsSame covering it.
    auto back = AsKorvantaColor(Decoded(platform::Color::archivedData(*color)));
    ASSERT_TRUE(back);
    ASSERT_NE(back->imageFileRep(), nullptr);
    EXPECT_TRUE(back->imageFileRep()->IsSame(color->imageFileRep()));
    EXPECT_EQ(back->imageFileRep()->quality_, color->imageFileRep()->quality_);
    EXPECT_TRUE(back->isEqualTo(color));
    EXPECT_EQ(back->imageFilename(), color->imageFilename());

    // Every type and colorize type comes back.
    for (int type : {0, 1, 2})
    {
        for (int colorize : {0, 1})
        {
            auto original = KorvantaColor::colorWithName("T", type, type ? color->imageData() : nullptr, 2.0,
                                                         3.0, colorize, 0.1, 0.2, 0.3, 0.4);
            auto copy = AsKorvantaColor(Decoded(platform::Color::archivedData(*original)));
            ASSERT_TRUE(copy) << type << colorize;
            EXPECT_EQ(copy->materialType(), type);
            // The colorize type returns only for type 2. For the others it reads back as 0, and
            // the colours are still equal because the comparison ignores it there.
            EXPECT_EQ(copy->colorizeType(), type == 2 ? colorize : 0);
            EXPECT_TRUE(copy->isEqualTo(original));
        }
    }
}

TEST_F(KorvantaColorTest, BrokenArchivesDecodeToNoColour)
{
    for (const char* name : {"invalid/korvantacolor_truncated.bin", "invalid/korvantacolor_kind3.bin",
                             "invalid/korvantacolor_length.bin", "invalid/korvantacolor_trailing.bin"})
    {
        const std::vector<unsigned char> bytes = Fixture(name);
        // An unreadable fixture would be empty and decode to null too, passing the next check for
        // the wrong reason.
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(Decoded(bytes), nullptr) << name;
    }
    // Cut anywhere, the archive holds no colour.
    const std::vector<unsigned char> whole = Fixture("app/korvantacolor_fileimage.bin");
    // Covers each shorter length, from 0 up to one byte less than the whole. The full archive is
    // decoded at the end to show that the cut, not the content, made the others fail.
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_EQ(platform::Color::colorFromArchivedData(whole.data(), length), nullptr) << length;
    EXPECT_TRUE(Decoded(whole));
}
