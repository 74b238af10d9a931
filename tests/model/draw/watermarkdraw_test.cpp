// A screen image's texture: made from its own picture where that has the GL size already, else from a
// copy at the GL size in the picture's own pixel format, and opaque where the picture has no alpha;
// all screen images' copies, textures included, stay within half a model's picture budget, those past
// it made smaller. What the copies take is metered as the heap sees it, the GL driver's share too.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "model/materials/dib.h"
#include "model/materials/picturereadscope.h"
#include "model/styles/watermark.h"
#include "model/undo/undomanager.h"
#include "tests/support/allocationmeter.h"
#include "tests/support/gltesting.h"
#include "tests/support/model_helpers.h"

namespace
{

CWatermark* GreyScreenImage(int width, int height, unsigned char level)
{
    auto* pWatermark = new CWatermark(u"Grey");
    auto* pDib = new CDib;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height, level);
    pDib->Create(width, height, 8, pixels.data(), 1.0);
    pWatermark->SetDib(pDib);
    pWatermark->AddRef();
    return pWatermark;
}

struct Texels
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

Texels TexelsOf(GLuint name)
{
    Texels t;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
    t.rgba.resize(static_cast<size_t>(t.width) * t.height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

class ScreenImageTextureTest : public ModelTest
{
protected:
    void TearDown() override
    {
        CPictureReadScope::SetModelBudget(256ull << 20);
        ModelTest::TearDown();
    }
};

} // namespace

// A grey picture draws as its grey, opaque, whether its texture is the picture itself (8 x 8) or a copy
// at the GL size (6 x 6 to 8 x 8).
TEST_F(ScreenImageTextureTest, AGreyPictureMakesAnOpaqueTextureOfItsGrey)
{
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    CUndoSuspend suspend(true);
    for (int side : {8, 6})
    {
        SCOPED_TRACE(side);
        CWatermark* pWatermark = GreyScreenImage(side, side, 90);
        ASSERT_TRUE(pWatermark->PrepareTexture(false, 1.0));
        const Texels t = TexelsOf(pWatermark->GetTextureId());
        EXPECT_EQ(t.width, 8);
        EXPECT_EQ(t.height, 8);
        for (size_t i = 0; i < t.rgba.size(); i += 4)
        {
            EXPECT_EQ(t.rgba[i], 90);
            EXPECT_EQ(t.rgba[i + 1], 90);
            EXPECT_EQ(t.rgba[i + 2], 90);
            EXPECT_EQ(t.rgba[i + 3], 255);
        }
        pWatermark->Release();
    }
}

// Twenty screen images of a megabyte of grey each, whose copies at their GL size (1024 x 1024) would
// take 9 MB each: together they take no more than half the budget (8 of 16 MB), the first made at 512
// x 512 and each later one no larger, and every one still has its texture.
TEST_F(ScreenImageTextureTest, AllScreenImagesCopiesStayWithinHalfTheBudget)
{
    if (!kvtest::AllocationMeter::Available())
        GTEST_SKIP() << "the heap is metered through the address sanitizer";
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    CUndoSuspend suspend(true);
    CPictureReadScope::SetModelBudget(16u << 20);
    std::vector<CWatermark*> screenImages;
    for (int i = 0; i < 20; ++i)
        screenImages.push_back(GreyScreenImage(1000, 1000, static_cast<unsigned char>(10 * i)));
    std::vector<int> sides;
    {
        kvtest::AllocationMeter meter;
        for (CWatermark* pWatermark : screenImages)
        {
            ASSERT_TRUE(pWatermark->PrepareTexture(false, 1.0));
            ASSERT_NE(pWatermark->GetTextureId(), 0u);
            GLint width = 0;
            glBindTexture(GL_TEXTURE_2D, pWatermark->GetTextureId());
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            sides.push_back(width);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_LE(meter.GetPeak(), (8u << 20) + (1u << 20));
    }
    EXPECT_EQ(sides[0], 512);
    EXPECT_LT(sides.back(), 512);
    for (size_t i = 1; i < sides.size(); ++i)
        EXPECT_LE(sides[i], sides[i - 1]);
    // Those that go give their share back: a screen image made now has the whole half again.
    for (CWatermark* pWatermark : screenImages)
        pWatermark->Release();
    CWatermark* pNew = GreyScreenImage(1000, 1000, 7);
    ASSERT_TRUE(pNew->PrepareTexture(false, 1.0));
    EXPECT_EQ(TexelsOf(pNew->GetTextureId()).width, 512);
    pNew->Release();
}
