/*
 * Decodes the image fixtures through PLAnyPicDecoder and checks what comes out, or how the input
 * is refused. A table of expected results drives one parameterised test, which decodes each file
 * from disk and again from memory. The tests after it cover colour JPEGs, a requested pixel
 * format, opening a file for its header alone, and input that must fail. A refusal means a
 * PLTextException and, where a bitmap was passed and is checked, one that stayed empty. Two tests
 * walk whole fixture folders, so a file added there is tried without a new table row.
 */
#include "paintlib/planybmp.h"
#include "paintlib/planydec.h"
#include "paintlib/plexcept.h"
#include "tests/paintlib/paintlib_helpers.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{
const PLPixel32 Red(255, 0, 0), Green(0, 255, 0), Blue(0, 0, 255), White(255, 255, 255), Black(0, 0, 0),
    Grey(128, 128, 128);
// Three pixels by two, top row first: red, green, blue above white, black, grey.
const std::vector<PLPixel32> Picture = {Red, Green, Blue, White, Black, Grey};
// The third pixel is blue with alpha 0, so a decoder that blackens fully transparent pixels fails
// against this picture.
const std::vector<PLPixel32> PictureAlpha = {PLPixel32(255, 0, 0, 255), PLPixel32(0, 255, 0, 128),
                                             PLPixel32(0, 0, 255, 0),   PLPixel32(255, 255, 255, 64),
                                             PLPixel32(0, 0, 0, 255),   PLPixel32(128, 128, 128, 200)};
const std::vector<PLPixel32> PictureGrey = {PLPixel32(0, 0, 0),       PLPixel32(50, 50, 50),
                                            PLPixel32(100, 100, 100), PLPixel32(150, 150, 150),
                                            PLPixel32(200, 200, 200), PLPixel32(255, 255, 255)};

// The pixels come in by value, so the shared pictures stay unchanged. The alpha list is indexed
// without a check and needs at least one entry for each pixel.
std::vector<PLPixel32> withAlpha(std::vector<PLPixel32> pixels, const std::vector<PLBYTE>& alpha)
{
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i].a = alpha[i];
    return pixels;
}

// One row of the table: the fixture and what decoding it with no requested format must give.
struct DecodeCase
{
    const char* file;
    int format;
    PLPixelFormat pf;
    int width, height;
    std::vector<PLPixel32> pixels;
    // Largest difference accepted in any channel: 0 demands exact pixels, the lossy or low-depth
    // files get a little more.
    int tolerance;
};

class DecodeFixture : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeFixture, DecodesToFormatSizeAndPixels)
{
    const DecodeCase& c = GetParam();
    PLAnyPicDecoder decoder;
    PLAnyBmp bmp;
    decoder.MakeBmpFromFile(ImageFixture(c.file).c_str(), &bmp);
    EXPECT_EQ(decoder.GetFileFormat(), c.format);
    EXPECT_EQ(bmp.GetPixelFormat(), c.pf) << bmp.GetPixelFormat().GetName();
    // The size is asserted, not just expected: on a different pixel count MaxDifference returns
    // -1, which would pass the tolerance check below.
    ASSERT_EQ(bmp.GetWidth(), c.width);
    ASSERT_EQ(bmp.GetHeight(), c.height);
    EXPECT_LE(MaxDifference(PixelsOf(bmp), c.pixels), c.tolerance);

    // The same bytes from memory give the same bitmap.
    const std::vector<PLBYTE> bytes = ReadBytes(ImageFixture(c.file));
    PLAnyBmp fromMemory;
    // The decoder is the one that just read the file, so this also shows that a second decode is
    // not disturbed by the first.
    decoder.MakeBmpFromMemory(bytes.data(), static_cast<int>(bytes.size()), &fromMemory);
    EXPECT_EQ(MaxDifference(PixelsOf(fromMemory), PixelsOf(bmp)), 0);
}

// The same alpha values as in PictureAlpha, here to be laid over other colours.
const PLBYTE AlphaBytes[] = {255, 128, 0, 64, 255, 200};
const std::vector<PLBYTE> Alphas(AlphaBytes, AlphaBytes + 6);

// googletest finds this through the namespace of DecodeCase, so it has to stay in that namespace;
// a failing case is then shown by its file name.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.file;
}

// googletest wants parameter names that are unique and free of punctuation. The extension is kept
// for that reason: rgb.png and rgb.tif become rgb_png and rgb_tif.
std::string caseName(const testing::TestParamInfo<DecodeCase>& info)
{
    std::string name = info.param.file;
    // isalnum is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Palette files from PNG, BMP and GIF stay I8 unless they carry transparency, which turns them
// into A8R8G8B8; palette.tif comes out as R8G8B8. Transparent pixels differ by format: in
// palette_trns.png the third pixel keeps its blue under alpha 0, in transparent.gif it is expected
// as 0, 0, 0, 0. For bgrx32.bmp alpha 0 is expected in each pixel, not 255.
INSTANTIATE_TEST_SUITE_P(
    Files, DecodeFixture,
    testing::Values(
        DecodeCase{"rgb.png", PL_FT_PNG, PLPixelFormat::R8G8B8, 3, 2, Picture, 0},
        // Text, time, gamma and resolution chunks beside the pixels, passed over.
        DecodeCase{"text_chunks.png", PL_FT_PNG, PLPixelFormat::R8G8B8, 3, 2, Picture, 0},
        DecodeCase{"rgba.png", PL_FT_PNG, PLPixelFormat::A8R8G8B8, 3, 2, PictureAlpha, 0},
        DecodeCase{"grey.png", PL_FT_PNG, PLPixelFormat::I8, 3, 2, PictureGrey, 0},
        DecodeCase{"grey_alpha.png", PL_FT_PNG, PLPixelFormat::A8R8G8B8, 3, 2, withAlpha(PictureGrey, Alphas),
                   0},
        DecodeCase{"rgb16.png", PL_FT_PNG, PLPixelFormat::R8G8B8, 3, 2, Picture, 0},
        DecodeCase{"palette.png", PL_FT_PNG, PLPixelFormat::I8, 3, 2, Picture, 0},
        DecodeCase{"palette_trns.png", PL_FT_PNG, PLPixelFormat::A8R8G8B8, 3, 2,
                   withAlpha(Picture, {255, 255, 0, 255, 255, 255}), 0},
        DecodeCase{"rgb24.bmp", PL_FT_WINBMP, PLPixelFormat::R8G8B8, 3, 2, Picture, 0},
        DecodeCase{"rgb24_topdown.bmp", PL_FT_WINBMP, PLPixelFormat::R8G8B8, 3, 2, Picture, 0},
        DecodeCase{"rgb24_core.bmp", PL_FT_WINBMP, PLPixelFormat::R8G8B8, 3, 2, Picture, 0},
        DecodeCase{"bgra32.bmp", PL_FT_WINBMP, PLPixelFormat::A8R8G8B8, 3, 2, PictureAlpha, 0},
        DecodeCase{"bgrx32.bmp", PL_FT_WINBMP, PLPixelFormat::A8R8G8B8, 3, 2,
                   withAlpha(Picture, {0, 0, 0, 0, 0, 0}), 0},
        DecodeCase{"argb32_v5.bmp", PL_FT_WINBMP, PLPixelFormat::A8R8G8B8, 3, 2, PictureAlpha, 0},
        DecodeCase{"pal8.bmp", PL_FT_WINBMP, PLPixelFormat::I8, 3, 2, Picture, 0},
        DecodeCase{"pal4.bmp", PL_FT_WINBMP, PLPixelFormat::I8, 3, 2, Picture, 0},
        DecodeCase{"mono1.bmp",
                   PL_FT_WINBMP,
                   PLPixelFormat::I8,
                   3,
                   2,
                   {White, Black, White, Black, White, Black},
                   0},
        // Five or six bits per channel: 128 comes back as 132 or 130.
        DecodeCase{"rgb555.bmp", PL_FT_WINBMP, PLPixelFormat::R8G8B8, 3, 2, Picture, 4},
        DecodeCase{"rgb565.bmp", PL_FT_WINBMP, PLPixelFormat::R8G8B8, 3, 2, Picture, 4},
        DecodeCase{"palette.gif", PL_FT_GIF, PLPixelFormat::I8, 3, 2, Picture, 0},
        DecodeCase{"transparent.gif",
                   PL_FT_GIF,
                   PLPixelFormat::A8R8G8B8,
                   3,
                   2,
                   {Red, Green, PLPixel32(0, 0, 0, 0), White, Black, Grey},
                   0},
        DecodeCase{"interlaced.gif", PL_FT_GIF, PLPixelFormat::I8, 1, 5, {Red, Green, Blue, White, Black}, 0},
        DecodeCase{"offset.gif", PL_FT_GIF, PLPixelFormat::I8, 3, 2, {Red, Red, Red, Red, Blue, Red}, 0},
        DecodeCase{"rgb.tif", PL_FT_TIFF, PLPixelFormat::R8G8B8, 3, 2, Picture, 0},
        DecodeCase{"strips.tif", PL_FT_TIFF, PLPixelFormat::R8G8B8, 3, 2, Picture, 0},
        DecodeCase{"rgb_motorola.tif", PL_FT_TIFF, PLPixelFormat::R8G8B8, 3, 2, Picture, 0},
        DecodeCase{"rgba.tif", PL_FT_TIFF, PLPixelFormat::A8R8G8B8, 3, 2, PictureAlpha, 0},
        DecodeCase{"grey.tif", PL_FT_TIFF, PLPixelFormat::I8, 3, 2, PictureGrey, 0},
        DecodeCase{"palette.tif", PL_FT_TIFF, PLPixelFormat::R8G8B8, 3, 2, Picture, 0},
        DecodeCase{"grey.jpg", PL_FT_JPEG, PLPixelFormat::I8, 8, 8,
                   std::vector<PLPixel32>(64, PLPixel32(100, 100, 100)), 2}),
    caseName);

// Chroma subsampling blurs colour across block edges, so only the inner pixels of each block count; the
// progressive files, Huffman- and arithmetic-coded, hold the same picture.
TEST(AnyPicDecoder, DecodesColourJpeg)
{
    for (const char* file : {"rgb.jpg", "progressive.jpg", "progressive_arithmetic.jpg"})
    {
        // Names the file in failure messages, which would otherwise not tell the three apart.
        SCOPED_TRACE(file);
        PLAnyPicDecoder decoder;
        PLAnyBmp bmp;
        decoder.MakeBmpFromFile(ImageFixture(file).c_str(), &bmp);
        EXPECT_EQ(decoder.GetFileFormat(), PL_FT_JPEG);
        ASSERT_EQ(bmp.GetPixelFormat(), PLPixelFormat::R8G8B8);
        // The loops below index a 16 x 16 vector, so a wrong size has to end the test here.
        ASSERT_EQ(bmp.GetWidth(), 16);
        ASSERT_EQ(bmp.GetHeight(), 16);
        const std::vector<PLPixel32> pixels = PixelsOf(bmp);
        // One colour for each 8 x 8 quarter: red and green on top, blue and white below.
        const PLPixel32 blocks[4] = {Red, Green, Blue, White};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                // Keeps columns and rows 2 to 5 of each block, 16 pixels out of 64.
                if (x % 8 >= 2 && x % 8 < 6 && y % 8 >= 2 && y % 8 < 6)
                {
                    // At x = 10, y = 3 this compares pixel 58 with block 0 * 2 + 1, green. The
                    // vectors of one element let MaxDifference compare single pixels.
                    EXPECT_LE(MaxDifference({pixels[y * 16 + x]}, {blocks[(y / 8) * 2 + x / 8]}), 12)
                        << x << "," << y;
                }
            }
    }
}

TEST(AnyPicDecoder, ConvertsToTheAskedFormat)
{
    PLAnyPicDecoder decoder;
    PLAnyBmp bmp;
    // With no format asked for, palette.png decodes to I8, as the table above expects, so the
    // result here shows that the argument takes effect and that indices are resolved to colours.
    decoder.MakeBmpFromFile(ImageFixture("palette.png").c_str(), &bmp, PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(bmp.GetPixelFormat(), PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(MaxDifference(PixelsOf(bmp), Picture), 0);
}

TEST(AnyPicDecoder, ReadsTheHeaderWithoutDecoding)
{
    PLAnyPicDecoder decoder;
    // No bitmap is involved: format, size, depth and alpha have to be known once the file is open.
    decoder.OpenFile(ImageFixture("rgba.tif").c_str());
    EXPECT_EQ(decoder.GetFileFormat(), PL_FT_TIFF);
    EXPECT_EQ(decoder.GetWidth(), 3);
    EXPECT_EQ(decoder.GetHeight(), 2);
    EXPECT_EQ(decoder.GetBitsPerPixel(), 32);
    EXPECT_TRUE(decoder.HasAlpha());
    decoder.Close();
    // The format found stays readable after Close.
    EXPECT_EQ(decoder.GetFileFormat(), PL_FT_TIFF);
}

TEST(AnyPicDecoder, RecognisesAndRefusesPictAndPhotoshop)
{
    for (auto [file, format] : {std::pair{"refused.psd", PL_FT_PSD}, std::pair{"refused.pct", PL_FT_MACPICT}})
    {
        PLAnyPicDecoder decoder;
        PLAnyBmp bmp;
        // EXPECT_THROW checks only the type of an exception; the catch here is needed to look at
        // its code.
        try
        {
            decoder.MakeBmpFromFile(ImageFixture(file).c_str(), &bmp);
            ADD_FAILURE() << file << " was decoded";
        }
        catch (const PLTextException& e)
        {
            EXPECT_EQ(e.GetCode(), PL_ERRFORMAT_NOT_SUPPORTED) << file;
        }
        // The format must have been recorded before the refusal, so that a caller can still say
        // what kind of file it was.
        EXPECT_EQ(decoder.GetFileFormat(), format) << file;
        EXPECT_TRUE(bmp.IsEmpty());
    }
}

TEST(AnyPicDecoder, MissingFileThrows)
{
    PLAnyPicDecoder decoder;
    PLAnyBmp bmp;
    EXPECT_THROW(decoder.MakeBmpFromFile(ImageFixture("no-such-file.png").c_str(), &bmp), PLTextException);
    // No data at all is refused by exception as well.
    EXPECT_THROW(decoder.MakeBmpFromMemory(nullptr, 0, &bmp), PLTextException);
}

// Every broken image is refused with the library's exception: no crash, no exit, nothing printed,
// no bitmap left behind.
TEST(AnyPicDecoder, RefusesEveryBrokenImage)
{
    int count = 0;
    // An empty name gives the path of the folder itself.
    for (const auto& entry : std::filesystem::directory_iterator(InvalidFixture("")))
    {
        const std::string name = entry.path().filename().string();
        // True when the name does not begin with "image_"; such files in the folder are passed
        // over.
        if (name.rfind("image_", 0) != 0)
            continue;
        ++count;
        const std::vector<PLBYTE> bytes = ReadBytes(entry.path().string());
        // googletest allows one stderr capture at a time. The checks up to the matching
        // GetCapturedStderr do not leave the loop early, so each capture is ended before the next
        // begins.
        testing::internal::CaptureStderr();
        PLAnyPicDecoder decoder;
        PLAnyBmp fromFile, fromMemory;
        EXPECT_THROW(decoder.MakeBmpFromFile(entry.path().c_str(), &fromFile), PLTextException) << name;
        EXPECT_THROW(decoder.MakeBmpFromMemory(bytes.data(), static_cast<int>(bytes.size()), &fromMemory),
                     PLTextException)
            << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
        EXPECT_TRUE(fromFile.IsEmpty()) << name;
        EXPECT_TRUE(fromMemory.IsEmpty()) << name;
    }
    // A loop over a nearly empty folder would pass without testing much; the minimum prevents
    // that.
    EXPECT_GE(count, 20);
}

TEST(AnyPicDecoder, OversizedHeadersAreRefusedBeforeAllocating)
{
    // A picture of a few bytes whose size is under the caps is refused too: its bytes could never
    // fill it.
    for (const char* name : {"image_huge.png", "image_huge_area.png", "image_huge.jpg", "image_huge.gif",
                             "image_huge_screen.gif", "image_huge.tif", "image_huge.bmp",
                             "image_unfilled.tif", "image_unfilled.png", "image_unfilled.jpg"})
    {
        PLAnyPicDecoder decoder;
        try
        {
            // Only opened, never decoded: the refusal has to come from OpenFile.
            decoder.OpenFile(InvalidFixture(name).c_str());
            ADD_FAILURE() << name << " was opened";
        }
        catch (const PLTextException& e)
        {
            // Two codes are accepted, as a file may be refused for its size or for bytes that do
            // not fit its header.
            EXPECT_TRUE(e.GetCode() == PL_ERRDIB_TOO_LARGE || e.GetCode() == PL_ERRBAD_DATA)
                << name << ": " << e.what();
        }
    }
}
} // namespace

namespace
{
// Cut short at many lengths and with bytes overwritten, every fixture either decodes or is refused
// with the library's exception, silently.
TEST(AnyPicDecoder, DamagedFixturesDecodeOrAreRefused)
{
    // A fixed seed damages the files the same way on each run over the same files in the same
    // order.
    unsigned seed = 12345;
    auto next = [&seed]
    {
        // Unsigned arithmetic wraps by definition. The result is taken from the upper bits and
        // lies between 0 and 32767.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ImageFixture("")))
    {
        const std::vector<PLBYTE> good = ReadBytes(entry.path().string());
        // Files that are not images the library recognises are no use here and do not count.
        if (PLAnyPicDecoder::DetermineFormat(good.data(), static_cast<int>(good.size())) == PL_FT_UNKNOWN)
            continue;
        ++files;
        std::vector<std::vector<PLBYTE>> variants;
        // A file of 4800 bytes gets a step of 100 and is cut at 1, 101 and so on to 4701, 48
        // lengths; one of 30 bytes is cut at every length from 1 to 29.
        const size_t step = std::max<size_t>(1, good.size() / 48);
        for (size_t n = 1; n < good.size(); n += step)
            variants.emplace_back(good.begin(), good.begin() + n);
        for (int i = 0; i < 48; ++i)
        {
            // Each of the 48 copies gets one to four bytes overwritten. Positions may repeat and a
            // byte may get the value it had, so a copy can still be a valid image.
            std::vector<PLBYTE> bad = good;
            for (int k = 0, count = 1 + next() % 4; k < count; ++k)
                bad[next() % bad.size()] = PLBYTE(next());
            variants.push_back(std::move(bad));
        }
        testing::internal::CaptureStderr();
        for (const std::vector<PLBYTE>& bytes : variants)
        {
            // A new decoder and bitmap for each variant, so that no result depends on the one
            // before.
            PLAnyPicDecoder decoder;
            PLAnyBmp bmp;
            try
            {
                decoder.MakeBmpFromMemory(bytes.data(), static_cast<int>(bytes.size()), &bmp);
                EXPECT_FALSE(bmp.IsEmpty());
            }
            catch (const PLTextException&)
            {
                // Other exception types are not caught here and fail the test.
                EXPECT_TRUE(bmp.IsEmpty());
            }
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << entry.path();
    }
    EXPECT_GE(files, 30);
}
} // namespace
