/*
 * Runs five paintlib filters on bitmaps of a few pixels and compares the results with values
 * worked out by hand. The geometric tests start from makeIndexed, whose red byte numbers the
 * pixels, so reds() shows where each one ended up. ApplyInPlace puts its result in the bitmap it
 * was given, so later checks in a test see the filtered bitmap.
 */
#include "paintlib/planybmp.h"
#include "paintlib/plexcept.h"
#include "paintlib/plfiltercrop.h"
#include "paintlib/plfilterflip.h"
#include "paintlib/plfilterfliprgb.h"
#include "paintlib/plfiltergrayscale.h"
#include "paintlib/plfilterresizebilinear.h"
#include "tests/paintlib/paintlib_helpers.h"

#include <gtest/gtest.h>

namespace
{
// 3 x 2 RGBA pixels whose red byte is the pixel's index.
void makeIndexed(PLAnyBmp& bmp)
{
    PLBYTE pixels[24];
    for (int i = 0; i < 6; ++i)
    {
        pixels[4 * i] = PLBYTE(i);
        pixels[4 * i + 1] = 100;
        pixels[4 * i + 2] = 200;
        // Alpha falls as red rises, and no two channels of a pixel are equal, so a swapped or lost
        // channel shows.
        pixels[4 * i + 3] = PLBYTE(250 - i);
    }
    bmp.Create(3, 2, PLPixelFormat::A8R8G8B8, pixels);
}

std::vector<int> reds(const PLBmpBase& bmp)
{
    std::vector<int> out;
    for (const PLPixel32& p : PixelsOf(bmp))
        out.push_back(p.r);
    return out;
}

TEST(Filters, CropKeepsTheRectangle)
{
    PLAnyBmp bmp;
    makeIndexed(bmp);
    // The arguments are left, top, right and bottom, the last two exclusive: columns 1 and 2 of
    // rows 0 and 1 hold pixels 1, 2, 4 and 5.
    PLFilterCrop(1, 0, 3, 2).ApplyInPlace(&bmp);
    EXPECT_EQ(reds(bmp), (std::vector<int>{1, 2, 4, 5}));
    // The bitmap is now 2 wide, so a right edge of 3 lies outside it.
    EXPECT_THROW(PLFilterCrop(0, 0, 3, 1).ApplyInPlace(&bmp), PLTextException);
    EXPECT_EQ(bmp.GetWidth(), 2); // unchanged by the failed crop
}

TEST(Filters, FlipReversesRows)
{
    PLAnyBmp bmp;
    makeIndexed(bmp);
    PLFilterFlip().ApplyInPlace(&bmp);
    EXPECT_EQ(reds(bmp), (std::vector<int>{3, 4, 5, 0, 1, 2}));
}

TEST(Filters, FlipRGBExchangesRedAndBlue)
{
    PLAnyBmp bmp;
    makeIndexed(bmp);
    PLFilterFlipRGB().ApplyInPlace(&bmp);
    // Pixel 4 starts as 4, 100, 200, 246; green and alpha must stay put.
    const PLPixel32 p = PixelsOf(bmp)[4];
    EXPECT_EQ(p, PLPixel32(200, 100, 4, 246));
}

TEST(Filters, GrayscaleMakesEightBitGrey)
{
    const PLBYTE rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    PLAnyBmp bmp;
    bmp.Create(4, 1, PLPixelFormat::R8G8B8, rgb);
    PLFilterGrayscale().ApplyInPlace(&bmp);
    EXPECT_EQ(bmp.GetPixelFormat(), PLPixelFormat::I8);
    EXPECT_TRUE(bmp.IsGreyscale());
    // The channels weigh about 0.299, 0.587 and 0.114: pure red gives 255 * 0.299 = 76 after
    // rounding, and white stays 255.
    const PLBYTE expected[] = {76, 150, 29, 255};
    EXPECT_TRUE(std::equal(expected, expected + 4, bmp.GetPixels()));
}

TEST(Filters, ResizeBilinear)
{
    PLAnyBmp bmp;
    makeIndexed(bmp);
    PLAnyBmp same;
    PLFilterResizeBilinear(3, 2).Apply(&bmp, &same);
    EXPECT_EQ(MaxDifference(PixelsOf(same), PixelsOf(bmp)), 0);

    // Two pixels 0 and 200 stretched to four: the ends keep their values, the middle blends.
    const PLBYTE two[] = {0, 0, 0, 200, 200, 200};
    PLAnyBmp line;
    line.Create(2, 1, PLPixelFormat::R8G8B8, two);
    PLFilterResizeBilinear(4, 3).ApplyInPlace(&line);
    ASSERT_EQ(line.GetWidth(), 4);
    ASSERT_EQ(line.GetHeight(), 3);
    // Samples are taken at pixel centres: column 1 maps to (1 + 0.5) * 2 / 4 - 0.5 = 0.25, a
    // quarter of the way from 0 to 200, hence 50. Column 0 maps to -0.25 and is held at the edge.
    // The single source row fills all three rows.
    EXPECT_EQ(reds(line), (std::vector<int>{0, 50, 150, 200, 0, 50, 150, 200, 0, 50, 150, 200}));

    // Grey resizes in its own depth; a palette of colours cannot be blended by index.
    const PLBYTE greys[] = {0, 200};
    PLAnyBmp grey;
    grey.Create(2, 1, PLPixelFormat::I8, greys);
    PLFilterResizeBilinear(4, 1).ApplyInPlace(&grey);
    EXPECT_EQ(grey.GetPixelFormat(), PLPixelFormat::I8);
    EXPECT_TRUE(grey.IsGreyscale());
    EXPECT_EQ(std::vector<int>(grey.GetPixels(), grey.GetPixels() + 4), (std::vector<int>{0, 50, 150, 200}));
    PLAnyBmp coloured;
    coloured.Create(2, 2, PLPixelFormat::I8);
    const PLPixel32 palette[] = {PLPixel32(255, 0, 0), PLPixel32(0, 0, 255)};
    coloured.SetPalette(palette, 2);
    EXPECT_THROW(PLFilterResizeBilinear(4, 4).ApplyInPlace(&coloured), PLTextException);
    EXPECT_THROW(PLFilterResizeBilinear(0, 4).ApplyInPlace(&line), PLTextException);
}
} // namespace
