/*
 * Checks the operations that change or measure an image's pixels, using images small enough to
 * work out the results by hand. They are made from literal bytes or by MakePattern, where format 0
 * has 3 bytes per pixel, format 1 has 4 with alpha last, and format 2 has a single grey byte.
 * Expected values are cut down to whole numbers, not rounded, so half of 255 is 127.
 */
#include "foundation/color.h"
#include "image/imagerep.h"
#include "tests/image/image_helpers.h"

#include <cstdlib>
#include <gtest/gtest.h>

using tavrel::imageutils::ImageRep;
using tavrel::utils::CColor;

namespace
{
// Takes every fourth byte, so the image must have 4 bytes per pixel; with fewer, the index would
// run past its pixels.
std::vector<unsigned char> alphasOf(const ImageRep& image)
{
    std::vector<unsigned char> out;
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
        out.push_back(image.GetBits()[4 * i + 3]);
    return out;
}

TEST(PixelOps, ColorKeyClearsExactlyTheKeyColour)
{
    const unsigned char rgba[] = {255, 0, 255, 255, 255, 0, 254, 10, 255, 0, 255, 90, 0, 0, 0, 0};
    ImageRep image;
    image.Create(4, 1, 1, 0, rgba);
    ASSERT_TRUE(image.SetColorKey(255, 0, 255));
    // Alpha is rewritten for every pixel, not just for matches: the second is off the key by one
    // in blue and goes from 10 to 255, and the third matches whatever its old alpha of 90.
    EXPECT_EQ(alphasOf(image), (std::vector<unsigned char>{0, 255, 0, 255}));

    ImageRep rgb;
    MakePattern(rgb, 3, 3, 0);
    // A 24-bit image has no room for alpha, so setting a key widens it to 4 bytes per pixel.
    ASSERT_TRUE(rgb.SetColorKey(1, 2, 3));
    EXPECT_EQ(rgb.GetBytesPerPixel(), 4);
}

TEST(PixelOps, UniformAlphaAndOpacity)
{
    ImageRep image;
    MakePattern(image, 2, 2, 0);
    EXPECT_TRUE(image.ApplyOpacity(1.0));
    EXPECT_EQ(image.GetBytesPerPixel(), 3); // no conversion for a factor of 1
    EXPECT_FALSE(image.ApplyOpacity(-1.0));
    ASSERT_TRUE(image.SetAllAlpha(0.5));
    EXPECT_EQ(alphasOf(image), std::vector<unsigned char>(4, 127));
    // Opacity scales the alpha already there, while SetAllAlpha replaces it: 127 * 0.5 = 63.5, cut
    // to 63.
    ASSERT_TRUE(image.ApplyOpacity(0.5));
    EXPECT_EQ(alphasOf(image), std::vector<unsigned char>(4, 63));

    ImageRep grey;
    MakePattern(grey, 3, 1, 2);
    // An image without alpha counts as opaque and is widened first, so 255 * 0.5 gives 127.
    ASSERT_TRUE(grey.ApplyOpacity(0.5));
    EXPECT_EQ(grey.GetBytesPerPixel(), 4);
    EXPECT_EQ(alphasOf(grey), std::vector<unsigned char>(3, 127));

    ImageRep empty;
    EXPECT_FALSE(empty.SetAllAlpha(0.5));
}

// Alpha written into a picture that was decoded as opaque is kept when the picture is saved.
TEST(PixelOps, WrittenAlphaSurvivesSaving)
{
    ScratchFolder scratch;
    ImageRep image;
    ASSERT_TRUE(image.LoadFromFile(ImagePath("rgba_opaque.png")));
    ASSERT_TRUE(image.SetAllAlpha(0.25));
    ASSERT_TRUE(image.SaveToFile(scratch.Path("out.png")));
    ImageRep back;
    ASSERT_TRUE(back.LoadFromFile(scratch.Path("out.png")));
    EXPECT_EQ(back.GetFormat(), 1);
    // 0.25 * 255 = 63.75, cut to 63, for each of the six pixels.
    EXPECT_EQ(alphasOf(back), std::vector<unsigned char>(6, 63));
}

TEST(PixelOps, GreyToAlphaAndBack)
{
    const unsigned char rgba[] = {30, 60, 90, 17, 255, 255, 255, 200};
    ImageRep image;
    image.Create(2, 1, 1, 0, rgba);
    // Alpha becomes 255 less the mean of the colours, and the colours become white: (30 + 60 + 90)
    // / 3 = 60 gives 195. The old alpha of 17 plays no part. The way back gives 255 - 195 = 60 as
    // an opaque grey.
    ASSERT_TRUE(image.ConvertGreyToAlpha());
    EXPECT_EQ(BytesOf(image), (std::vector<unsigned char>{255, 255, 255, 195, 255, 255, 255, 0}));
    ASSERT_TRUE(image.ConvertAlphaToGrey());
    EXPECT_EQ(BytesOf(image), (std::vector<unsigned char>{60, 60, 60, 255, 255, 255, 255, 255}));
    ImageRep empty;
    EXPECT_FALSE(empty.ConvertGreyToAlpha());
    EXPECT_FALSE(empty.ConvertAlphaToGrey());
}

TEST(PixelOps, GaussianBlur)
{
    ImageRep image;
    MakePattern(image, 5, 5, 0);
    const std::vector<unsigned char> before = BytesOf(image);
    // A zero in either argument is refused, and the pixels must stay untouched.
    EXPECT_FALSE(image.GaussianBlur(0, 1));
    EXPECT_FALSE(image.GaussianBlur(1, 0));
    EXPECT_EQ(BytesOf(image), before);

    // One white pixel on black: it stays the brightest at 255, its light spreads evenly.
    std::vector<unsigned char> dot(49, 0);
    // Index 24 is row 3, column 3, the centre of the 7 by 7 image. Its neighbours are 23 and 25 in
    // the row, 17 and 31 in the column.
    dot[24] = 255;
    ImageRep spot;
    spot.Create(7, 7, 2, 0, dot.data());
    ASSERT_TRUE(spot.GaussianBlur(1.0, 1.0));
    ASSERT_EQ(spot.GetBytesPerPixel(), 1);
    const unsigned char* p = spot.GetBits();
    EXPECT_EQ(p[24], 255);
    EXPECT_GT(p[23], 0);
    EXPECT_LT(p[23], 255);
    EXPECT_EQ(p[23], p[25]);
    EXPECT_EQ(p[17], p[31]);
    EXPECT_EQ(p[23], p[17]);

    // A colour image is blurred as grey and stays grey.
    ImageRep colour;
    MakePattern(colour, 9, 4, 1);
    ASSERT_TRUE(colour.GaussianBlur(2.5, 1.5));
    EXPECT_EQ(colour.GetFormat(), 2);
}

TEST(PixelOps, FloatBuffer)
{
    ImageRep rgb;
    MakePattern(rgb, 2, 2, 0);
    float* buffer = nullptr;
    // Only grey images are turned into floats; for others the pointer stays null.
    EXPECT_FALSE(rgb.ToFloatBuffer(buffer));
    EXPECT_EQ(buffer, nullptr);
    // FromFloatBuffer takes the buffer over and sets the pointer to null even when it refuses, so
    // the caller must not free it afterwards.
    buffer = static_cast<float*>(std::malloc(4 * sizeof(float)));
    EXPECT_FALSE(rgb.FromFloatBuffer(buffer)); // released all the same
    EXPECT_EQ(buffer, nullptr);

    const unsigned char levels[] = {0, 10, 20, 40};
    ImageRep grey;
    grey.Create(2, 2, 2, 0, levels);
    ASSERT_TRUE(grey.ToFloatBuffer(buffer));
    EXPECT_FLOAT_EQ(buffer[3], 40.0f);
    ASSERT_TRUE(grey.FromFloatBuffer(buffer)); // stretched so that the brightest is 255
    EXPECT_EQ(buffer, nullptr);
    // The factor is 255 / 40 = 6.375, so 10 becomes 63.75 and 20 becomes 127.5, both cut down.
    EXPECT_EQ(BytesOf(grey), (std::vector<unsigned char>{0, 63, 127, 255}));

    ASSERT_TRUE(grey.ToFloatBuffer(buffer));
    // With all values 0 there is no brightest one to stretch to 255; the pixels must simply stay
    // 0.
    for (int i = 0; i < 4; ++i)
        buffer[i] = 0.0f;
    ASSERT_TRUE(grey.FromFloatBuffer(buffer));
    EXPECT_EQ(BytesOf(grey), std::vector<unsigned char>(4, 0));
}
TEST(PixelOps, AverageColour)
{
    const unsigned char grey[] = {10, 20};
    ImageRep image;
    image.Create(2, 1, 2, 0, grey);
    EXPECT_EQ(image.GetAverageColor(), CColor(15, 15, 15, 255));

    const unsigned char rgba[] = {10, 0, 200, 0, 21, 100, 0, 255};
    image.Create(2, 1, 1, 0, rgba);
    // Each channel is averaged by itself without weighting by alpha, so the fully transparent
    // first pixel counts as much as the second: blue is (200 + 0) / 2 = 100.
    EXPECT_EQ(image.GetAverageColor(), CColor(15, 50, 100, 127));

    const unsigned char rgb[] = {1, 2, 3, 4, 5, 6};
    image.Create(2, 1, 0, 0, rgb);
    EXPECT_EQ(image.GetAverageColor(), CColor(2, 3, 4, 255));

    EXPECT_EQ(ImageRep().GetAverageColor().GetRGBA(), 0u);
}

TEST(PixelOps, FlattenOntoColour)
{
    const unsigned char rgba[] = {255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 128};
    ImageRep image;
    image.Create(3, 1, 1, 0, rgba);
    // A default colour leaves the image as it is, alpha included.
    image.FlattenOntoColor(CColor());
    EXPECT_EQ(BytesOf(image), std::vector<unsigned char>(rgba, rgba + 12));

    image.FlattenOntoColor(CColor(0, 0, 255, 255));
    // The last pixel mixes by its alpha of 128: red 255 * 128 / 255 = 128 and blue 255 * 127 / 255
    // = 127. All pixels end up opaque.
    EXPECT_EQ(BytesOf(image), (std::vector<unsigned char>{0, 0, 255, 255, 255, 0, 0, 255, 128, 0, 127, 255}));

    ImageRep rgb;
    MakePattern(rgb, 2, 2, 0);
    const std::vector<unsigned char> before = BytesOf(rgb);
    rgb.FlattenOntoColor(CColor(0, 0, 255, 255)); // only 32-bit images
    EXPECT_EQ(BytesOf(rgb), before);
}

TEST(PixelOps, LuminanceMask)
{
    const unsigned char rgba[] = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0};
    ImageRep image;
    image.Create(3, 1, 1, 0, rgba);
    image.ApplyLuminanceMask(CColor(), 1.0);
    // Dark turns opaque and light turns clear: white gets alpha 0, opaque black 255. The
    // transparent black pixel comes out like the white one.
    EXPECT_EQ(BytesOf(image), (std::vector<unsigned char>{255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0}));

    image.Create(3, 1, 1, 0, rgba);
    image.ApplyLuminanceMask(CColor(10, 20, 30, 255), 0.5);
    // A given colour replaces that of every pixel, even the clear ones, and the factor scales the
    // alpha: 255 * 0.5 is cut to 127.
    EXPECT_EQ(BytesOf(image), (std::vector<unsigned char>{10, 20, 30, 0, 10, 20, 30, 127, 10, 20, 30, 0}));

    ImageRep grey;
    MakePattern(grey, 2, 2, 2);
    const std::vector<unsigned char> before = BytesOf(grey);
    grey.ApplyLuminanceMask(CColor(), 1.0);
    EXPECT_EQ(BytesOf(grey), before);
}

TEST(PixelOps, HueShift)
{
    const unsigned char red[] = {255, 0, 0, 255, 0, 0};
    ImageRep image;
    image.Create(2, 1, 0, 0, red);
    // Offsets of zero succeed and must give back the very same bytes.
    EXPECT_TRUE(image.ApplyHSLOffset(0.0, 0.0, 0.0, true));
    EXPECT_EQ(BytesOf(image), std::vector<unsigned char>(red, red + 6));
    // The hue is in degrees: a third of the circle takes red to green.
    ASSERT_TRUE(image.ApplyHSLOffset(120.0, 0.0, 0.0, true));
    EXPECT_EQ(BytesOf(image), (std::vector<unsigned char>{0, 255, 0, 0, 255, 0}));

    ImageRep grey;
    MakePattern(grey, 2, 2, 2);
    // A grey image is refused, as is an empty one.
    EXPECT_FALSE(grey.ApplyHSLOffset(10.0, 0.0, 0.0, true));
    EXPECT_FALSE(ImageRep().ApplyHSLOffset(10.0, 0.0, 0.0, true));
}

} // namespace
