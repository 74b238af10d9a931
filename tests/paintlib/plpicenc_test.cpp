/*
 * Encodes bitmaps as PNG, BMP, TIFF and JPEG, decodes them again and compares the pixels.
 * makePattern builds most of the sources, and roundTrip carries a bitmap through a memory sink and
 * back through PLAnyPicDecoder. The lossless formats must return a difference of 0, while JPEG
 * gets a small tolerance. The last test goes through real files instead and covers the failures.
 */
#include "paintlib/planybmp.h"
#include "paintlib/planydec.h"
#include "paintlib/plbmpenc.h"
#include "paintlib/plexcept.h"
#include "paintlib/pljpegenc.h"
#include "paintlib/plmemsink.h"
#include "paintlib/plpngenc.h"
#include "paintlib/pltiffenc.h"
#include "tests/paintlib/paintlib_helpers.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
// A bitmap of every format with pixels that vary in every channel.
void makePattern(PLAnyBmp& bmp, const PLPixelFormat& pf, int w = 37, int h = 23)
{
    PLAnyBmp rgba;
    // The default width of 37 suits formats that pad their rows: at 3 bytes a pixel a row takes
    // 111 bytes, which is not a multiple of 4.
    rgba.Create(w, h, PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            PLBYTE* p = rgba.GetLine(y) + 4 * x;
            // The casts wrap modulo 256: x = 36, y = 22 gives 274, stored as 18.
            p[0] = PLBYTE(x * 7 + y);
            p[1] = PLBYTE(y * 11 + 3 * x);
            p[2] = PLBYTE((x * y) ^ 0x5a);
            p[3] = PLBYTE(x * 13 + y * 5);
        }
    // Converting to pf can lose colour or alpha, so the tests compare with bmp after this step,
    // never with the RGBA source.
    bmp.CreateCopy(rgba, pf);
}

std::vector<PLPixel32> roundTrip(PLPicEncoder& encoder, PLAnyBmp& bmp, int expectedFormat)
{
    PLMemSink sink;
    sink.Open("test", 16);
    encoder.SaveBmp(&bmp, &sink);
    PLAnyPicDecoder decoder;
    PLAnyBmp back;
    // The decoder gets only the bytes, with no file name or format hint, so it has to recognise
    // the format from the content.
    decoder.MakeBmpFromMemory(sink.GetBytes(), static_cast<int>(sink.GetDataSize()), &back);
    // A wrong format is reported without ending the test, so the pixels are still compared.
    EXPECT_EQ(decoder.GetFileFormat(), expectedFormat);
    return PixelsOf(back);
}

const PLPixelFormat LosslessFormats[] = {PLPixelFormat::I8, PLPixelFormat::R8G8B8, PLPixelFormat::X8R8G8B8,
                                         PLPixelFormat::A8R8G8B8, PLPixelFormat::A8B8G8R8};

TEST(Encoders, PngSurvivesEncodeAndDecodeExactly)
{
    for (const PLPixelFormat& pf : LosslessFormats)
        for (unsigned short level : {0, 4, 9})
        {
            PLAnyBmp bmp;
            makePattern(bmp, pf);
            PLPNGEncoder encoder;
            // The level trades size against time only, so the pixels must come back the same at 0,
            // 4 and 9.
            encoder.SetCompressionLevel(level);
            EXPECT_EQ(MaxDifference(roundTrip(encoder, bmp, PL_FT_PNG), PixelsOf(bmp)), 0) << pf.GetName();
        }

    // An 8-bit bitmap with a palette of colours keeps them.
    PLAnyBmp palette;
    makePattern(palette, PLPixelFormat::I8);
    PLPixel32 colours[256];
    // The pixels keep their indices and only the colours behind them change: entry 100 becomes
    // (100, 155, 44), because 300 wraps to 44.
    for (int i = 0; i < 256; ++i)
        colours[i] = PLPixel32(PLBYTE(i), PLBYTE(255 - i), PLBYTE(i * 3));
    palette.SetPalette(colours, 256);
    PLPNGEncoder encoder;
    EXPECT_EQ(MaxDifference(roundTrip(encoder, palette, PL_FT_PNG), PixelsOf(palette)), 0);
}

TEST(Encoders, BmpAndTiffSurviveEncodeAndDecodeExactly)
{
    for (const PLPixelFormat& pf : LosslessFormats)
    {
        PLAnyBmp bmp;
        makePattern(bmp, pf);
        PLBmpEncoder bmpEncoder;
        EXPECT_EQ(MaxDifference(roundTrip(bmpEncoder, bmp, PL_FT_WINBMP), PixelsOf(bmp)), 0) << pf.GetName();
        PLTIFFEncoder tiffEncoder;
        EXPECT_EQ(MaxDifference(roundTrip(tiffEncoder, bmp, PL_FT_TIFF), PixelsOf(bmp)), 0) << pf.GetName();
    }
}

TEST(Encoders, JpegIsCloseAndDropsAlpha)
{
    PLAnyBmp bmp;
    bmp.Create(32, 32, PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            PLBYTE* p = bmp.GetLine(y) + 4 * x;
            // Neighbours differ by 4 at most and the ramps end at 31 * 4 = 124; such smooth
            // content keeps the JPEG loss small.
            p[0] = PLBYTE(x * 4);
            p[1] = PLBYTE(y * 4);
            p[2] = 128;
            p[3] = 10;
        }
    PLJPEGEncoder encoder;
    encoder.SetQuality(95);
    std::vector<PLPixel32> back = roundTrip(encoder, bmp, PL_FT_JPEG);
    std::vector<PLPixel32> expected = PixelsOf(bmp);
    // JPEG stores no alpha, so decoded pixels come back opaque; the source's 10 would otherwise
    // count as a difference of 245.
    for (PLPixel32& p : expected)
        p.a = 255;
    EXPECT_LE(MaxDifference(back, expected), 10);

    // Quality is clamped to the range 1 to 100 instead of being refused.
    encoder.SetQuality(0);
    EXPECT_EQ(encoder.GetQuality(), 1);
    encoder.SetQuality(500);
    EXPECT_EQ(encoder.GetQuality(), 100);
}

TEST(Encoders, FileIsWrittenWholeOrNotAtAll)
{
    const auto dir = std::filesystem::temp_directory_path() / "paintlib_encoders";
    std::filesystem::create_directories(dir);
    PLAnyBmp bmp;
    makePattern(bmp, PLPixelFormat::R8G8B8);
    PLPNGEncoder encoder;
    const std::string good = (dir / "out.png").string();
    encoder.MakeFileFromBmp(good.c_str(), &bmp);
    PLAnyPicDecoder decoder;
    PLAnyBmp back;
    decoder.MakeBmpFromFile(good.c_str(), &back);
    EXPECT_EQ(MaxDifference(PixelsOf(back), PixelsOf(bmp)), 0);

    // An empty bitmap fails before anything is created.
    PLAnyBmp empty;
    const std::string none = (dir / "none.png").string();
    EXPECT_THROW(encoder.MakeFileFromBmp(none.c_str(), &empty), PLTextException);
    EXPECT_FALSE(std::filesystem::exists(none));
    // The "missing" directory is never created, so the file cannot be opened.
    EXPECT_THROW(encoder.MakeFileFromBmp((dir / "missing" / "x.png").c_str(), &bmp), PLTextException);
    // A failed expectation above does not end the test, so the directory is still removed.
    std::filesystem::remove_all(dir);
}
} // namespace
