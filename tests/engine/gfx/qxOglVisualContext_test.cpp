#include <gtest/gtest.h>

#include "tests/engine/gfx/qxGfxTest_helpers.h"

namespace Qon::Gfx
{

TEST_F(qxGfxTest, ClearColourReadsBackOnEveryPixel)
{
    context->setClearColor(Math::qxVec4f(1.0f, 0.5f, 0.0f, 1.0f).packColor(1));
    context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
    std::vector<unsigned char> pixels = readPixels();
    ASSERT_EQ(pixels.size(), size_t(4 * kWidth * kHeight));
    const unsigned int expected = Math::qxVec4f(1.0f, 0.5f, 0.0f, 1.0f).packColor(1);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            wrong += pixel(pixels, x, y) != expected;
    EXPECT_EQ(wrong, 0);
}

} // namespace Qon::Gfx
