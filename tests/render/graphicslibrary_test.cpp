// What the render pipeline relies on of the engine's graphics library: the numeric codes it passes
// and an image that keeps its own copy of the pixels it was loaded from.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/qxSmartPointer.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxImage.h"
#include "render/renderengine.h"

namespace korvanta::graphics
{

using namespace Qon::Gfx;

// Checked while compiling: a code with another value stops the build instead of changing what is
// drawn.
static_assert(QX_GFX_DRAW_POINTS == 0 && QX_GFX_DRAW_LINES == 1 && QX_GFX_DRAW_LINE_STRIP == 2 &&
              QX_GFX_DRAW_TRIANGLES == 3 && QX_GFX_DRAW_TRIANGLE_STRIP == 4 && QX_GFX_DRAW_TRIANGLE_FAN == 5);
static_assert(QX_GFX_TEXTURE_FORMAT_L8 == 0 && QX_GFX_TEXTURE_FORMAT_R8G8B8 == 5 &&
              QX_GFX_TEXTURE_FORMAT_R8G8B8A8 == 7);
static_assert(QX_GFX_TEXTURE_FILTER_LINEAR == 1 && QX_GFX_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR == 5);
static_assert(QX_GFX_TEXTURE_WRAP_REPEAT == 1 && QX_GFX_ALPHA_FUNCTION_GREATER == 4);
static_assert(QX_GFX_CULL_FACE_MODE_BACK == 0 && QX_GFX_CULL_FACE_MODE_FRONT == 1);
static_assert(QX_GFX_WINDING_ORDER_CW == 0 && QX_GFX_WINDING_ORDER_CCW == 1 &&
              QX_GFX_RENDER_MODE_OUTLINE == 1);
static_assert(QX_GFX_CAPABILITY_TEXTURE_UNITS == 8 && QX_GFX_CAPABILITY_DOT3_COMBINE == 17 &&
              QX_GFX_CAPABILITY_CUBE_MAPS == 21);

TEST(GraphicsLibraryTest, ImagesKeepTheirOwnCopyOfTheLoadedPixels)
{
    // Images are made and released between Initialize and Shutdown.
    RenderEngine::Initialize();
    {
        struct Case
        {
            QX_GFX_TEXTURE_FORMAT format;
            int bytesPerPixel;
        };
        for (const Case& c : {Case{QX_GFX_TEXTURE_FORMAT_L8, 1}, Case{QX_GFX_TEXTURE_FORMAT_R8G8B8, 3},
                              Case{QX_GFX_TEXTURE_FORMAT_R8G8B8A8, 4}})
        {
            // Three by two pixels without padding: 6, 18 or 24 bytes. Rows of 3 and 9 bytes are
            // not multiples of four, so an image that padded its rows would fail the comparison
            // below.
            std::vector<unsigned char> pixels(static_cast<size_t>(3 * 2 * c.bytesPerPixel));
            // The bytes run 1, 8, 15 and so on up to 23 * 7 + 1 = 162: no wrap, no two alike and
            // none zero, so a shifted, swapped or erased byte shows.
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<unsigned char>(i * 7 + 1);
            Qon::qxSmartPointer<qxImage> image;
            image = Qon::qxTypeWrapper<qxImage>();
            ASSERT_EQ(image->loadBuffer(pixels.data(), c.format, 3, 2), Qon::kSuccess);
            // The expected bytes are saved before the source is zeroed. An image that merely
            // pointed at the source would now read zeros and differ at the first byte.
            const std::vector<unsigned char> loaded(pixels);
            std::memset(pixels.data(), 0, pixels.size());
            EXPECT_EQ(image->getWidth(), 3);
            EXPECT_EQ(image->getHeight(), 2);
            EXPECT_EQ(image->getPixelFormat(), c.format);
            EXPECT_EQ(std::memcmp(image->getPixels(), loaded.data(), loaded.size()), 0) << c.format;
        }
    }
    RenderEngine::Shutdown();
}

} // namespace korvanta::graphics
