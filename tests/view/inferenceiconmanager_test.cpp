/*
 * Checks the icon manager against a folder of generated PNG files, and the project's own icon
 * images against the expected size and depth. The fixture redirects the main bundle's resource
 * path for the length of a test and puts the old path back afterwards, because that bundle is
 * shared state. The first test needs a GL context, since asking for an icon creates textures; the
 * second one only decodes images.
 */
#include "view/inferenceiconmanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "image/imagerep.h"
#include "platform/base/bundle.h"
#include "tests/support/gltesting.h"

using tavrel::imageutils::ImageRep;

namespace
{

GLint TextureWidth(GLuint name)
{
    // Stays 0 if the query writes nothing. The texture is left bound to GL_TEXTURE_2D afterwards.
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    return width;
}

// A resources folder with the icons of every slot but the one left out; one slot's icon has the
// wrong size.
class InferenceIcons : public ::testing::Test
{
protected:
    static constexpr int kMissing = 9;
    static constexpr int kOddSize = 3;

    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of one another's folder.
        m_dir = std::filesystem::temp_directory_path() / ("kv_icons_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        // Saved before the loop, because TearDown runs even when an ASSERT ends SetUp early, and
        // it needs a path to restore.
        m_saved = platform::Bundle::main().resourcePath();
        for (int slot = 0; slot < InferenceIconManager::kIconCount; ++slot)
        {
            if (slot == kMissing)
                continue;
            const int side = slot == kOddSize ? 8 : 16;
            ImageRep image;
            image.Create(side, side, ImageRep::kFormatRGBA, 0, nullptr);
            image.SetAllAlpha(1.0);
            ASSERT_TRUE(image.SaveToFile(
                ustring((m_dir / (std::string(InferenceIconManager::GetIconName(slot)) + ".png")).string())));
        }
        platform::Bundle::main().setResourcePath(m_dir);
    }
    void TearDown() override
    {
        platform::Bundle::main().setResourcePath(m_saved);
        std::filesystem::remove_all(m_dir);
    }

    std::filesystem::path m_dir;
    std::filesystem::path m_saved;
};

} // namespace

TEST_F(InferenceIcons, LoadsEveryIconOnFirstUse)
{
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    InferenceIconManager manager;
    EXPECT_FALSE(manager.loaded_);
    EXPECT_EQ(manager.icon_size_, 16);
    // The icon of the wrong size is loaded all the same, with both checks saying so.
    testing::internal::CaptureStderr();
    // Asking for slot 5 loads the whole set, so the capture also catches the messages about the
    // 8-pixel icon in slot 3. A failed check prints and loading goes on.
    const GLuint intersection = manager.GetIcon(5);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("failed assertion `image.width() == 16'"), std::string::npos) << printed;
    EXPECT_NE(printed.find("failed assertion `image.height() == 16'"), std::string::npos) << printed;
    EXPECT_TRUE(manager.loaded_);
    EXPECT_NE(intersection, 0u);
    EXPECT_EQ(std::string(InferenceIconManager::GetIconName(5)), "inf_intersection_16x16");
    // Slot 9 has no file and keeps the name 0, so it adds nothing; the 8-pixel icon does count.
    int made = 0;
    for (GLuint name : manager.icon_textures_)
        made += name != 0 && glIsTexture(name);
    EXPECT_EQ(made, 13);
    EXPECT_EQ(manager.GetIcon(kMissing), 0u);
    EXPECT_EQ(TextureWidth(manager.GetIcon(kOddSize)), 8);
    EXPECT_EQ(TextureWidth(manager.GetIcon(0)), 16);
    EXPECT_EQ(manager.GetIcon(5), intersection); // nothing is loaded again

    const GLuint first = manager.GetIcon(0);
    // After a release the manager does not load again: the old texture is deleted and a later
    // request gives 0.
    manager.ReleaseTextures();
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_EQ(manager.GetIcon(0), 0u);
}

TEST(InferenceIconResources, EveryShippedIconIs16By16)
{
    const std::filesystem::path saved = platform::Bundle::main().resourcePath();
    platform::Bundle::main().setResourcePath(std::filesystem::path(KV_TEST_DATA) / ".." / ".." / "Resources");
    for (int slot = 0; slot < InferenceIconManager::kIconCount; ++slot)
    {
        ImageRep image;
        // The name carries no extension; it is looked up through the resource path set above.
        ASSERT_TRUE(image.LoadNamedImage(ustring(InferenceIconManager::GetIconName(slot)))) << slot;
        EXPECT_EQ(image.GetWidth(), 16) << slot;
        EXPECT_EQ(image.GetHeight(), 16) << slot;
        EXPECT_EQ(image.GetBytesPerPixel(), 4) << slot;
    }
    platform::Bundle::main().setResourcePath(saved);
}
