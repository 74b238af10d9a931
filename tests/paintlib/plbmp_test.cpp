/*
 * Checks how PLAnyBmp stores, converts and refuses pixels, with bitmaps small enough to compare
 * byte by byte. Most tests create a bitmap from an array, convert or relabel it, then look at the
 * raw bytes or at the pixels as PixelsOf reads them.
 */
#include "paintlib/planybmp.h"
#include "paintlib/plexcept.h"
#include "tests/paintlib/paintlib_helpers.h"

#include <gtest/gtest.h>

namespace
{
TEST(Bmp, CreateCopiesPixelsWithStride)
{
    // Two rows of two RGB pixels, each row followed by two padding bytes.
    const PLBYTE pixels[] = {1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10, 11, 12, 99, 99};
    PLAnyBmp bmp;
    // The last argument is the distance between source rows, 8 bytes here for 6 bytes of pixels.
    // The 99s must not reach the bitmap, whose own rows are packed.
    bmp.Create(2, 2, PLPixelFormat::R8G8B8, pixels, 8);
    EXPECT_EQ(bmp.GetBytesPerLine(), 6);
    const PLBYTE packed[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_TRUE(std::equal(packed, packed + 12, bmp.GetPixels()));
}

TEST(Bmp, CreateRefusesBadSizesAndFormats)
{
    PLAnyBmp bmp;
    EXPECT_THROW(bmp.Create(0, 5, PLPixelFormat::R8G8B8), PLTextException);
    EXPECT_THROW(bmp.Create(5, -1, PLPixelFormat::R8G8B8), PLTextException);
    EXPECT_THROW(bmp.Create(5, 5, PLPixelFormat::DONTCARE), PLTextException);
    EXPECT_THROW(bmp.Create(PLBmpBase::MaxSide + 1, 1, PLPixelFormat::I8), PLTextException);
    // At one byte a pixel this would take 1.6 billion bytes.
    EXPECT_THROW(bmp.Create(40000, 40000, PLPixelFormat::I8), PLTextException);
    EXPECT_TRUE(bmp.IsEmpty());
    const PLBYTE row[] = {1, 2, 3};
    // A stride of 3 is shorter than the row, which needs 4 bytes.
    EXPECT_THROW(bmp.Create(1, 1, PLPixelFormat::A8R8G8B8, row, 3), PLTextException);
}

TEST(Bmp, ConversionsKeepRedGreenBlueAlphaInMemoryOrder)
{
    // A8R8G8B8 lies in memory as red, green, blue, alpha, and A8B8G8R8 as blue, green, red, alpha;
    // the format names do not give the byte order.
    const PLBYTE rgba[] = {10, 20, 30, 40, 200, 100, 50, 255};
    PLAnyBmp source;
    source.Create(2, 1, PLPixelFormat::A8R8G8B8, rgba);

    PLAnyBmp rgb;
    rgb.CreateCopy(source, PLPixelFormat::R8G8B8);
    const PLBYTE expectRgb[] = {10, 20, 30, 200, 100, 50};
    EXPECT_TRUE(std::equal(expectRgb, expectRgb + 6, rgb.GetPixels()));

    PLAnyBmp bgra;
    bgra.CreateCopy(source, PLPixelFormat::A8B8G8R8);
    const PLBYTE expectBgra[] = {30, 20, 10, 40, 50, 100, 200, 255};
    EXPECT_TRUE(std::equal(expectBgra, expectBgra + 8, bgra.GetPixels()));

    PLAnyBmp opaque;
    opaque.CreateCopy(rgb, PLPixelFormat::X8R8G8B8);
    EXPECT_FALSE(opaque.HasAlpha());
    // The source has no alpha, so the fourth byte is filled with 255.
    const PLBYTE expectX[] = {10, 20, 30, 255, 200, 100, 50, 255};
    EXPECT_TRUE(std::equal(expectX, expectX + 8, opaque.GetPixels()));

    PLAnyBmp grey;
    grey.CreateCopy(source, PLPixelFormat::I8);
    EXPECT_TRUE(grey.IsGreyscale());
    // The added 500 rounds to nearest: 18650 / 1000 gives 18.
    EXPECT_EQ(grey.GetPixels()[0], (10 * 299 + 20 * 587 + 30 * 114 + 500) / 1000);

    PLAnyBmp packed;
    packed.CreateCopy(source, PLPixelFormat::R5G6B5);
    EXPECT_EQ(packed.GetBitsPerPixel(), 16);
    PLAnyBmp back;
    back.CreateCopy(packed, PLPixelFormat::R8G8B8);
    // Five or six bits a channel drop the low bits, hence the tolerance.
    EXPECT_LE(MaxDifference(PixelsOf(back), PixelsOf(rgb)), 8);
}

TEST(Bmp, SetHasAlphaKeepsTheBytes)
{
    const PLBYTE rgba[] = {1, 2, 3, 4};
    PLAnyBmp bmp;
    bmp.Create(1, 1, PLPixelFormat::A8R8G8B8, rgba);
    // Only the format changes: byte 3 is still 4 but reads as opaque until alpha is switched back
    // on.
    bmp.SetHasAlpha(false);
    EXPECT_EQ(bmp.GetPixelFormat(), PLPixelFormat::X8R8G8B8);
    EXPECT_EQ(bmp.GetPixels()[3], 4);
    EXPECT_EQ(PixelsOf(bmp)[0].a, 255);
    bmp.SetHasAlpha(true);
    EXPECT_EQ(PixelsOf(bmp)[0].a, 4);
}

TEST(Bmp, CopyOfItselfAndOfPalette)
{
    const PLPixel32 palette[] = {PLPixel32(255, 0, 0), PLPixel32(0, 0, 255)};
    const PLBYTE indices[] = {0, 1, 1, 0};
    PLAnyBmp bmp;
    bmp.Create(2, 2, PLPixelFormat::I8, indices);
    bmp.SetPalette(palette, 2);
    EXPECT_FALSE(bmp.IsGreyscale());
    // Source and target are one object, so the indices and palette must outlast the making of the
    // new pixels.
    bmp.CreateCopy(bmp, PLPixelFormat::A8R8G8B8);
    const std::vector<PLPixel32> expected = {palette[0], palette[1], palette[1], palette[0]};
    EXPECT_EQ(MaxDifference(PixelsOf(bmp), expected), 0);
}
} // namespace
