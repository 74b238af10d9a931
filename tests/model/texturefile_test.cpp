/*
 * Checks that a texture writes its stored image bytes unchanged when nothing has to be resampled,
 * and that it refuses file types it cannot write. Results are compared byte for byte with the
 * source, in a folder below the fixture's preferences directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/geometry/boundingbox.h"
#include "common/geometry/matrix.h"
#include "common/image/imagerep.h"
#include "model/dib.h"
#include "model/texture.h"
#include "model/undomanager.h"
#include "tests/model/model_helpers.h"

using namespace tavrel::geometry;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, which cannot equal the image loaded in the
// test.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CString PathText(const fs::path& path)
{
    return CString(path.u16string().c_str());
}

class TextureFileTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // The base class has to run first, since it provides the directory this folder is put in.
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
    whole.Add(CPoint3d(2, 3, 0));
    // The bounds measure 5 - 2 = 3 by 7 - 3 = 4, whole numbers of repeats for a texture of size 1
    // by 1.
    whole.Add(CPoint3d(5, 7, 0));
    const fs::path again = m_folder / "again.jpg";
    EXPECT_EQ(texture.WriteTextureFile(PathText(again), nullptr, &whole, false), 0);
    EXPECT_EQ(ReadAll(again), ReadAll(jpg));

    const fs::path gif = m_folder / "copy.gif";
    // Returns 1 for a type that cannot be written and leaves no file behind; a texture without an
    // image returns 2.
    EXPECT_EQ(texture.WriteTextureFile(PathText(gif), nullptr, nullptr, false), 1);
    EXPECT_FALSE(fs::exists(gif));
    CTexture bare;
    EXPECT_EQ(bare.WriteTextureFile(PathText(m_folder / "bare.jpg"), nullptr, nullptr, false), 2);
}
