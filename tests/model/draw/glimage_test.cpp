/*
 * Tests mask weights, tile plans, block extraction and scale checks by plain calls, and loading
 * and drawing by rendering into an off-screen buffer. The drawing tests share a fixture that makes
 * a context current, clears to white and reads single pixels back, so black at a point means the
 * image was painted there. Without a usable context they are skipped, while the arithmetic tests
 * still run.
 */
#include "model/draw/glimage.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/gltesting.h"

namespace
{

// A 32-pixel square pbuffer seen through an orthographic projection of one unit a pixel.
class GLImageDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_context = platform::gl::Context::create({}, &m_why);
        if (m_context)
            m_pbuffer = m_context->createPbuffer(32, 32, &m_why);
        // The skip returns from SetUp, so no GL call below runs without a current context. The
        // test body is left out, but TearDown still runs and may find m_context null.
        if (!m_pbuffer || !m_context->makeCurrent(m_pbuffer.get()))
            GTEST_SKIP() << "no GL: " << m_why;
        glViewport(0, 0, 32, 32);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 32, 0, 32, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor4d(0, 0, 0, 1);
    }
    void TearDown() override
    {
        if (m_context)
            m_context->doneCurrent();
    }
    // Red of the pixel at (x, y), y counted from the bottom.
    int Red(int x, int y)
    {
        unsigned char rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return rgba[0];
    }

    // Declared before the pbuffer, so it is destroyed after it: members go in reverse order.
    std::unique_ptr<platform::gl::Context> m_context;
    std::unique_ptr<platform::gl::Pbuffer> m_pbuffer;
    std::string m_why;
};

} // namespace

TEST(GLImageTest, MaskValues)
{
    const unsigned char white[3] = {255, 255, 255}, black[3] = {0, 0, 0}, grey[3] = {128, 128, 128};
    EXPECT_EQ(MaskValue(white), 0);
    EXPECT_EQ(MaskValue(black), 255);
    EXPECT_EQ(MaskValue(grey), 127);
    // Weights 30, 59, 11 on the first three bytes.
    const unsigned char red[3] = {255, 0, 0};
    // 255 * 30 / 100 is 76.5; the expected 179 needs the fraction dropped before the subtraction,
    // as cutting 178.5 afterwards would give 178.
    EXPECT_EQ(MaskValue(red), 255 - 76);
}

TEST(GLImageTest, TilePlanning)
{
    // Tiles before the last are filled whole; the last holds the remainder and is strictly larger
    // than it. For 900, 512 + 256 + 128 = 896 leaves 4, put in a 16; for 1056 the 32 left over
    // take a 64, not a 32.
    struct Case
    {
        int extent;
        std::vector<int> tiles;
        int last;
    } cases[] = {{1000, {1024}, 1000},
                 {900, {512, 256, 128, 16}, 4},
                 {1040, {1024, 32}, 16},
                 {1056, {1024, 64}, 32},
                 {1100, {1024, 64, 16}, 12},
                 {1, {32}, 1},
                 {31, {32}, 31},
                 {32, {64}, 32},
                 {10216, {1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024}, 1000}};
    for (const Case& c : cases)
    {
        int sizes[CGLTiledImage::kMaxTiles] = {};
        int last = 0;
        const int count = CGLTiledImage::PlanTiles(c.extent, sizes, last);
        // Has to stop the test on a mismatch: the next line uses count as a length, and a negative
        // one would make an invalid range.
        ASSERT_EQ(count, static_cast<int>(c.tiles.size())) << c.extent;
        EXPECT_EQ(std::vector<int>(sizes, sizes + count), c.tiles) << c.extent;
        EXPECT_EQ(last, c.last) << c.extent;
    }
    int sizes[CGLTiledImage::kMaxTiles] = {};
    int last = 0;
    // Refusal is a negative count, to be tested before the sizes are used.
    EXPECT_LT(CGLTiledImage::PlanTiles(10240, sizes, last), 0);
}

TEST(GLImageTest, ExtractsBlocksWithFill)
{
    // 2 x 2 pixels, 24 bits, rows of 8 bytes (padded).
    const unsigned char pixels[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    unsigned char block[3 * 3 * 4] = {};
    // Row 1, column 1 starts at byte 1 * 8 + 1 * 3 = 11, which holds 10. Only that one pixel of
    // the block lies inside the picture, so the rest is fill.
    ASSERT_EQ(ExtractImageBlock(pixels, 2, 2, 24, 8, 1, 1, 4, 4, block, 32, 0xEE), block);
    const std::vector<unsigned char> expected = {10,   11,   12,   0xEE, 0xEE, 0xEE,
                                                 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::vector<unsigned char>(block, block + 12), expected);
    EXPECT_EQ(block[35], 0xEE);
    // A row length shorter than the pixels is refused, and reported.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExtractImageBlock(pixels, 2, 2, 24, 4, 0, 0, 1, 1, block, 0, 0), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `w * bytesPerPixel <= rowBytes'"),
              std::string::npos);
}

TEST(GLImageTest, ScaleValidity)
{
    CGLImage image;
    EXPECT_TRUE(image.HasValidScale());
    // NaN needs its own case because comparisons such as scale <= 0 are false for it.
    for (double scale :
         {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        image.m_scale = scale;
        EXPECT_FALSE(image.HasValidScale());
    }
}

TEST_F(GLImageDraw, TextureSizesArePowersOfTwo)
{
    struct Case
    {
        int w, h, wGl, hGl;
    } cases[] = {{1, 1, 2, 2}, {100, 30, 128, 32}, {2, 3, 2, 4}};
    for (const Case& c : cases)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(c.w * c.h * 3), 0);
        CGLImage image;
        image.Load(c.w, c.h, pixels.data(), 24, 0, false, 1.0, false);
        EXPECT_TRUE(image.IsLoaded());
        EXPECT_EQ(image.m_wGl, c.wGl);
        EXPECT_EQ(image.m_hGl, c.hGl);
        image.Unload();
        EXPECT_FALSE(image.IsLoaded());
        EXPECT_EQ(image.m_w, 0);
        EXPECT_EQ(image.m_scale, 1.0);
    }
}

// A picture black in its top row only: with flipped rows that row is drawn at the top of the rectangle.
TEST_F(GLImageDraw, FlippedRowsPutTheFirstRowOnTop)
{
    std::vector<unsigned char> pixels(4 * 4 * 4, 255);
    for (int x = 0; x < 4; ++x)
        pixels[static_cast<size_t>(x * 4)] = pixels[static_cast<size_t>(x * 4 + 1)] =
            pixels[static_cast<size_t>(x * 4 + 2)] = 0;
    for (bool tiled : {false, true})
    {
        // Wipes the first pass, or its pixels could make the tiled pass succeed without drawing.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        CGLImage single;
        CGLTiledImage tiles;
        CGLImageBase& image = tiled ? static_cast<CGLImageBase&>(tiles) : single;
        // Scale 4 turns 4 x 4 pixels into 16 x 16. Without the flip the black row would land at y
        // 0..3 and the sample at y 14 would be white.
        image.Load(4, 4, pixels.data(), 32, 0, true, 4.0, false);
        ASSERT_TRUE(image.IsLoaded());
        DrawGLImageWithAlpha(image);
        // 16 x 16 pixels: the top band (y 12..15) black, the rest white, nothing beyond.
        EXPECT_EQ(Red(8, 14), 0) << tiled;
        EXPECT_EQ(Red(8, 4), 255) << tiled;
        EXPECT_EQ(Red(20, 14), 255) << tiled;
    }
}

TEST_F(GLImageDraw, UnloadedImagesDrawNothing)
{
    CGLImage single;
    CGLTiledImage tiles;
    single.Draw();
    tiles.Draw();
    EXPECT_EQ(Red(0, 0), 255);
    // Too large a picture is refused: the image stays empty.
    std::vector<unsigned char> row(3, 0);
    // The buffer holds a single pixel, so the height has to be refused before the pixel data is
    // read.
    tiles.Load(1, 10240, row.data(), 24, 0, false, 1.0, false);
    EXPECT_FALSE(tiles.IsLoaded());
}
