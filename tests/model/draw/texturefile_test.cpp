/*
 * Checks writing a texture to a picture file by two routes: copying the stored picture bytes
 * unchanged, and drawing the texture afresh when power-of-two sides, a part of a repeat or a
 * placement is asked for. The copy is compared byte by byte, while drawn files are loaded back and
 * judged by size and by colours sampled at a few points. Results are read as codes: 0 for a
 * written file, 1 for a file type that cannot be written, 2 for no picture or no drawing context.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/matrix3x3.h"
#include "image/imagerep.h"
#include "model/materials/dib.h"
#include "model/materials/texture.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

using namespace tavrel::geometry;
namespace fs = std::filesystem;

namespace
{

// Binary mode keeps line-end translation from altering picture bytes. A file that cannot be opened
// reads as an empty string.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Goes through UTF-16, so folder names outside ASCII keep their characters.
CString PathText(const fs::path& path)
{
    return CString(path.u16string().c_str());
}

class TextureFileTest : public ModelTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first because m_prefsDir, the parent of the output folder, belongs
        // to ModelTest.
        ModelTest::SetUp();
        m_folder = m_prefsDir / "files";
        fs::create_directories(m_folder);
    }
    fs::path m_folder;
};

} // namespace

TEST_F(TextureFileTest, StoredBytesAreWrittenAsTheyAreAndUnwritableTypesRefused)
{
    Bytes jpeg;
    {
        std::ifstream in(std::string(KV_TEST_DATA) + "/image/rgb.jpg", std::ios::binary);
        jpeg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    CUndoSuspend suspend(true);
    auto* pDib = new CDib;
    ASSERT_TRUE(pDib->LoadFromMemory(static_cast<unsigned>(jpeg.size()), jpeg.data()));
    CTexture texture(u"photo.jpg", pDib, 1, 1);
    const fs::path jpg = m_folder / "copy.jpg";
    EXPECT_EQ(texture.WriteTextureFile(PathText(jpg), nullptr, nullptr, false), 0);
    EXPECT_EQ(ReadAll(jpg), std::string(jpeg.begin(), jpeg.end()));
    // Bounds that cover whole repeats and an identity placement still take the stored bytes.
    CBoundingBox3d whole;
    // With a repeat of 1 x 1 these bounds span 3 repeats across and 4 up, starting at whole
    // numbers, so no repeat is cut.
    whole.Add(CPoint3d(2, 3, 0));
    whole.Add(CPoint3d(5, 7, 0));
    const fs::path again = m_folder / "again.jpg";
    EXPECT_EQ(texture.WriteTextureFile(PathText(again), nullptr, &whole, false), 0);
    EXPECT_EQ(ReadAll(again), ReadAll(jpg));

    const fs::path gif = m_folder / "copy.gif";
    EXPECT_EQ(texture.WriteTextureFile(PathText(gif), nullptr, nullptr, false), 1);
    // A refused type must leave nothing behind, not even an empty file.
    EXPECT_FALSE(fs::exists(gif));
    CTexture bare;
    EXPECT_EQ(bare.WriteTextureFile(PathText(m_folder / "bare.jpg"), nullptr, nullptr, false), 2);
}

namespace
{

// A size x size picture, top half red and bottom half blue, with the colours given as rows top first.
CDib* SplitPicture(int size)
{
    // The vector starts as zeros, so the green byte, which the loop never sets, stays 0.
    std::vector<unsigned char> pixels(static_cast<size_t>(size * size * 3));
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            unsigned char* p = &pixels[static_cast<size_t>((y * size + x) * 3)];
            const bool bTop = y < size / 2;
            p[0] = bTop ? 255 : 0;
            p[2] = bTop ? 0 : 255;
        }
    }
    auto* pDib = new CDib;
    pDib->Create(size, size, 24, pixels.data(), 1.0);
    return pDib;
}

// The colour at a point of a picture file, rows top first.
std::vector<int> ColourAt(const fs::path& path, int x, int y)
{
    CDib dib;
    // A failed load gives an empty vector, which Near rejects by its size, so a missing file fails
    // the check instead of reading pixels.
    if (!dib.LoadFromFile(PathText(path)))
        return {};
    const tavrel::imageutils::ImageRep* pImage = dib.GetImageRep();
    // Rows are stepped by the image's own row size, since it can exceed width times bytes per
    // pixel.
    const unsigned char* p = pImage->GetPixelData() + static_cast<size_t>(y) * pImage->GetRowBytes() +
                             static_cast<size_t>(x) * static_cast<size_t>(pImage->GetBytesPerPixel());
    return {p[0], p[1], p[2]};
}

// The tolerance allows for JPEG loss and is strict: a red of 216 passes for 255, one of 215 does
// not.
bool Near(const std::vector<int>& colour, int r, int g, int b)
{
    return colour.size() == 3 && std::abs(colour[0] - r) < 40 && std::abs(colour[1] - g) < 40 &&
           std::abs(colour[2] - b) < 40;
}

} // namespace

TEST_F(TextureFileTest, RendersPowerOfTwoAndPlacedParts)
{
    CUndoSuspend suspend(true);
    CTexture texture(u"split.jpg", SplitPicture(300), 1, 1);
    // Power-of-two sides: 300 x 300 becomes 256 x 256, drawn whole and upright.
    const fs::path square = m_folder / "square.jpg";
    const int result = texture.WriteTextureFile(PathText(square), nullptr, nullptr, true);
    // Code 2 can only mean a missing context here, since the texture has a picture. Once this
    // first drawing works, the later ones must return 0.
    if (result == 2)
        GTEST_SKIP() << "no off-screen context";
    ASSERT_EQ(result, 0);
    CDib written;
    ASSERT_TRUE(written.LoadFromFile(PathText(square)));
    EXPECT_EQ(written.GetWidth(), 256);
    EXPECT_EQ(written.GetHeight(), 256);
    // Rows 40 and 216 lie well away from the colour change at row 128, where scaling and JPEG blur
    // the two halves. Swapped colours would mean an upside-down drawing.
    EXPECT_TRUE(Near(ColourAt(square, 128, 40), 255, 0, 0));
    EXPECT_TRUE(Near(ColourAt(square, 128, 216), 0, 0, 255));
    EXPECT_TRUE(Near(ColourAt(square, 5, 5), 255, 0, 0));

    // The lower half of one repeat, moved up by two whole repeats: the blue half fills the file.
    CBoundingBox3d lower;
    lower.Add(CPoint3d(0, 2, 0));
    // Half a repeat in height gives 0.5 x 300 = 150 rows, at the full 300 columns. Model y runs
    // upwards, so y from 2 to 2.5 is the bottom of the picture.
    lower.Add(CPoint3d(1, 2.5, 0));
    const fs::path half = m_folder / "half.png";
    ASSERT_EQ(texture.WriteTextureFile(PathText(half), nullptr, &lower, false), 0);
    CDib halfDib;
    ASSERT_TRUE(halfDib.LoadFromFile(PathText(half)));
    EXPECT_EQ(halfDib.GetWidth(), 300);
    EXPECT_EQ(halfDib.GetHeight(), 150);
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{150, 75}, std::pair{290, 140}})
        EXPECT_TRUE(Near(ColourAt(half, x, y), 0, 0, 255)) << x << " " << y;

    // A placement doubling the picture's size shows half of it: the top half of the rectangle red.
    CMatrix3x3 scale;
    // At scale 0.5 the unit square covers half the picture each way, so the file has 0.5 x 300 =
    // 150 pixels a side.
    scale.SetScale(0.5, 0.5);
    CBoundingBox3d unit;
    unit.Add(CPoint3d(0, 0, 0));
    unit.Add(CPoint3d(1, 1, 0));
    const fs::path scaled = m_folder / "scaled.png";
    ASSERT_EQ(texture.WriteTextureFile(PathText(scaled), &scale, &unit, false), 0);
    CDib scaledDib;
    ASSERT_TRUE(scaledDib.LoadFromFile(PathText(scaled)));
    EXPECT_EQ(scaledDib.GetWidth(), 150);
    EXPECT_EQ(scaledDib.GetHeight(), 150);
}
