/*
 * Tests how image sizes are fitted to OpenGL textures and how images are uploaded. The size limit
 * combines a stored preference with the current context's own limit and is cached; setting the
 * preference drops the cached value, and the next query works it out again. Whether a context is
 * current at that query therefore decides the result, and the fixture resets the limit around the
 * tests.
 */
#include "model/draw/glimagehelper.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "image/imagerep.h"
#include "tests/support/gltesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"

using tavrel::imageutils::ImageRep;

namespace
{

// Every test starts and ends with the cache unset, so no test sees another's limit.
class GLImage : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        SetMaxTextureSize(1024);
    }
    void TearDown() override
    {
        SetMaxTextureSize(1024);
        ModelTest::TearDown();
    }
    // Sets the cache to a known value without a context: the preference alone counts.
    static void UseMaxSize(int size)
    {
        SetMaxTextureSize(size);
        // Called for its side effect: it fills the cache now, before a context could lower the
        // value.
        GetMaxTextureSize();
    }
};

GLint BoundTexture(GLenum binding)
{
    GLint name = 0;
    glGetIntegerv(binding, &name);
    return name;
}

// Reads level 0 of whatever is bound to target, so the texture meant must be bound at the call.
GLint LevelSize(GLenum target, GLenum which)
{
    GLint value = 0;
    glGetTexLevelParameteriv(target, 0, which, &value);
    return value;
}

} // namespace

TEST_F(GLImage, ComputesPowerOfTwoSizesWithinTheMaximum)
{
    UseMaxSize(1024);
    // Sides are rounded up to powers of two, then halved together: 1025 x 1024 becomes 2048 x
    // 1024, then 1024 x 512. Neither side drops below 1, so 4096 x 2 stops at 2048 x 1.
    struct Case
    {
        int w, h, ew, eh;
        bool changed;
    } cases[] = {{300, 200, 512, 256, true},   {256, 256, 256, 256, false}, {1, 1, 1, 1, false},
                 {0, 3, 2, 4, true},           {4096, 64, 1024, 16, true},  {4096, 2, 2048, 1, true},
                 {1025, 1024, 1024, 512, true}};
    for (const Case& c : cases)
    {
        int w = c.w, h = c.h;
        EXPECT_EQ(ComputeGLTextureSize(w, h), c.changed) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

TEST_F(GLImage, MaximumFromPreferenceWithoutContext)
{
    // No context is current here, so OpenGL reports an error and the preference alone decides.
    struct Case
    {
        int pref, expected;
    } cases[] = {{2048, 2048}, {3000, 1024}, {1, 1024}, {0, 0}, {512, 512}};
    for (const Case& c : cases)
    {
        UseMaxSize(c.pref);
        EXPECT_EQ(GetMaxTextureSize(), c.expected) << c.pref;
        // The fallback is not written back: 3000 stays stored. The default -5 matches no case, so
        // a missing entry would show.
        EXPECT_EQ(GetProfileInt(u"Textures", u"MaxGLSize", -5), c.pref);
    }
}

TEST_F(GLImage, PushAndPopRestoreTheCache)
{
    int saved = 0;
    SetMaxTextureSize(256); // cache unset
    // Pushing hands out the cached value, -1 for unset, and leaves 1024 in force, which is why the
    // next query does not give the preferred 256.
    PushMaxTextureSize(saved);
    EXPECT_EQ(saved, -1);
    EXPECT_EQ(GetMaxTextureSize(), 1024);
    PopMaxTextureSize(saved);
    EXPECT_EQ(GetMaxTextureSize(), 256); // computed again after the pop
    PushMaxTextureSize(saved);
    EXPECT_EQ(saved, 256);
    PopMaxTextureSize(saved);
    EXPECT_EQ(GetMaxTextureSize(), 256);
}

TEST_F(GLImage, SettingTheMaximumNotifies)
{
    // Created after SetUp has already set the maximum, so that earlier change is not counted.
    kvtest::NotificationLog log("Max texture size changed");
    SetMaxTextureSize(512);
    EXPECT_EQ(log.values.size(), 1u);
}

TEST_F(GLImage, FormatsAndResizeForGL)
{
    UseMaxSize(1024);
    ImageRep rgb, rgba, grey;
    rgb.Create(3, 5, ImageRep::kFormatRGB, 0, nullptr);
    rgba.Create(4, 4, ImageRep::kFormatRGBA, 0, nullptr);
    grey.Create(2, 2, ImageRep::kFormatGrey, 0, nullptr);
    EXPECT_EQ(GetGLFormat(&rgb), static_cast<GLenum>(GL_RGB));
    // OpenGL accepts a plain component count, 3 or 4, as internal format.
    EXPECT_EQ(GetGLInternalFormat(&rgb), 3);
    EXPECT_EQ(GetGLFormat(&rgba), static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(GetGLInternalFormat(&rgba), 4);
    EXPECT_EQ(GetGLFormat(&grey), static_cast<GLenum>(GL_LUMINANCE));
    EXPECT_EQ(GetGLInternalFormat(&grey), GL_LUMINANCE);
    EXPECT_FALSE(NeedsGLResize(nullptr));
    EXPECT_FALSE(NeedsGLResize(&rgba));
    EXPECT_TRUE(NeedsGLResize(&rgb));
    ResizeForGL(&rgb);
    EXPECT_EQ(rgb.GetWidth(), 4);
    EXPECT_EQ(rgb.GetHeight(), 8);
}

TEST_F(GLImage, TableHoldsAgainstTheGLLimit)
{
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GT(limit, 0);
    // The driver's limit counts only up to 4096: with a limit of 16384, preference 0 gives 4096.
    const int capped = limit > 4096 ? 4096 : limit;
    struct Case
    {
        int pref, expected;
    } cases[] = {{2048, 2048 < capped ? 2048 : capped}, {0, capped}, {3000, 1024 < capped ? 1024 : capped}};
    for (const Case& c : cases)
    {
        SetMaxTextureSize(c.pref);
        EXPECT_EQ(GetMaxTextureSize(), c.expected) << c.pref;
    }
}

TEST_F(GLImage, UploadsAtPowerOfTwoSizeAndRestoresAlignment)
{
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    SetMaxTextureSize(1024);
    // A value other than the default 4 makes the restore visible. At 8, as at 4, GL would step 8
    // bytes for a row of 6, so the upload needs an alignment of its own.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);

    ImageRep odd;
    std::vector<unsigned char> pixels(2 * 3 * 3, 100);
    odd.Create(2, 3, ImageRep::kFormatRGB, 0, pixels.data()); // 6 bytes a row
    GLuint name = CreateGLTextureFromImage(&odd, false);
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(glIsTexture(name));
    // The upload leaves its texture bound, which the LevelSize calls below rely on.
    EXPECT_EQ(BoundTexture(GL_TEXTURE_BINDING_2D), static_cast<GLint>(name));
    EXPECT_EQ(LevelSize(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 2);
    EXPECT_EQ(LevelSize(GL_TEXTURE_2D, GL_TEXTURE_HEIGHT), 4);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(odd.GetHeight(), 3); // the caller's image is not touched

    ImageRep big;
    big.Create(300, 200, ImageRep::kFormatRGBA, 0, nullptr);
    GLuint mip = CreateGLTextureFromImage(&big, true);
    EXPECT_EQ(LevelSize(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(LevelSize(GL_TEXTURE_2D, GL_TEXTURE_HEIGHT), 256);
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &name);
    glDeleteTextures(1, &mip);
    EXPECT_FALSE(glIsTexture(name));
    // GL never hands out 0 as a texture name, so it can stand for no texture.
    EXPECT_EQ(CreateGLTextureFromImage(nullptr, false), 0u);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

TEST_F(GLImage, OnePixelHighBecomes1DTexture)
{
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    ImageRep row;
    std::vector<unsigned char> pixels(8 * 4, 200);
    row.Create(8, 1, ImageRep::kFormatRGBA, 0, pixels.data());
    // Mipmaps are asked for here, and a height of 1 still picks the 1D target, so the binding and
    // width are queried there.
    GLuint name = CreateGLTextureFromImage(&row, true);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(BoundTexture(GL_TEXTURE_BINDING_1D), static_cast<GLint>(name));
    EXPECT_EQ(LevelSize(GL_TEXTURE_1D, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &name);
}
