/*
 * Checks how bitmaps are created, decoded, encoded, read pixel by pixel and drawn onto one
 * another. Sources are either fixture files from the test data folder or small bitmaps whose bytes
 * are written straight into their buffer. Results of different sample layouts are compared by
 * turning each bitmap into a flat list of four-byte colours, so that a palette, planar or packed
 * picture can be held against the same expectation. The drawing tests use canvases of a few pixels
 * and look at single bytes, so row widths and pixel offsets matter there.
 */
#include "platform/images/bitmapimagerep.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/images/image.h"
#include "tests/support/allocationmeter.h"

using platform::BitmapImageRep;
using CS = BitmapImageRep::ColorSpace;

namespace
{

// Reads the whole file. One that cannot be opened gives an empty vector rather than an error, so a
// caller that needs the fixture has to check for that itself.
std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Fixture(const std::string& name)
{
    return Bytes(std::string(KV_TEST_DATA) + "/image/" + name);
}

// Fills the whole buffer with bytes that step by 37 from 11 and wrap at 256: 11, 48, 85, and at
// index 7 the sum 270 becomes 14. As 37 is odd, any 256 bytes in a row all differ, so swapped
// samples or shifted rows show up in a comparison. Fewer than three samples make a white-based
// bitmap, otherwise it is RGB.
std::unique_ptr<BitmapImageRep> Pattern(int width, int height, int samples, bool alpha)
{
    auto rep = BitmapImageRep::create(width, height, 8, samples, alpha, false,
                                      samples < 3 ? CS::CalibratedWhite : CS::CalibratedRGB, 0, 0, 0);
    for (size_t i = 0; i < rep->bitmapDataSize(); ++i)
        rep->bitmapData()[i] = static_cast<uint8_t>(i * 37 + 11);
    return rep;
}

// Walks the pixels row by row from the top and appends four bytes for each, whatever the bitmap's
// own layout is. Width and height are not part of the result; they show only through its length.
std::vector<uint8_t> Pixels(const BitmapImageRep& rep)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < rep.pixelsHigh(); ++y)
        for (int x = 0; x < rep.pixelsWide(); ++x)
        {
            uint8_t c[4];
            rep.colorAt(x, y, c);
            out.insert(out.end(), c, c + 4);
        }
    return out;
}

} // namespace

TEST(BitmapImageRepTest, CreateChecksItsParameters)
{
    struct Case
    {
        const char* what;
        int w, h, bps, spp;
        bool alpha, planar;
        int rowBytes, bpp;
        bool made;
        // Read only when the bitmap is made, so refused cases leave them at 0.
        int expectRow, expectBpp;
    };
    // A row width or pixel size of 0 asks for the computed one. Nine one-bit pixels need 9 bits,
    // hence 2 bytes; three 16-bit greys need 6. Among the refusals, 5 pixels of 3 bytes need 15
    // bytes where 14 are given, three 8-bit samples do not fit into 16 bits, and 4-bit samples set
    // 6 bits apart would put the second pixel across bits 6 to 9, over a byte boundary.
    const Case cases[] = {
        {"rgb computed", 5, 2, 8, 3, false, false, 0, 0, true, 15, 24},
        {"rgba padded rows", 5, 2, 8, 4, true, false, 24, 32, true, 24, 32},
        {"one bit rows round up", 9, 1, 1, 1, false, false, 0, 0, true, 2, 1},
        {"planar rows per plane", 4, 4, 8, 3, false, true, 0, 0, true, 4, 8},
        {"sixteen bit grey", 3, 3, 16, 1, false, false, 0, 0, true, 6, 16},
        {"zero width", 0, 2, 8, 3, false, false, 0, 0, false, 0, 0},
        {"negative height", 2, -1, 8, 3, false, false, 0, 0, false, 0, 0},
        {"side beyond limit", 70000, 1, 8, 3, false, false, 0, 0, false, 0, 0},
        {"pixels beyond limit", 60000, 60000, 8, 1, false, false, 0, 0, false, 0, 0},
        {"three bits per sample", 2, 2, 3, 3, false, false, 0, 0, false, 0, 0},
        {"alpha alone", 2, 2, 8, 1, true, false, 0, 0, false, 0, 0},
        {"six samples", 2, 2, 8, 6, false, false, 0, 0, false, 0, 0},
        {"rows too short", 5, 2, 8, 3, false, false, 14, 0, false, 0, 0},
        {"pixel smaller than its samples", 2, 2, 8, 3, false, false, 0, 16, false, 0, 0},
        {"samples straddling bytes", 2, 2, 4, 1, false, false, 0, 6, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto rep = BitmapImageRep::create(c.w, c.h, c.bps, c.spp, c.alpha, c.planar, CS::CalibratedRGB, 0,
                                          c.rowBytes, c.bpp);
        ASSERT_EQ(rep != nullptr, c.made);
        if (!rep)
            continue;
        EXPECT_EQ(rep->bytesPerRow(), c.expectRow);
        EXPECT_EQ(rep->bitsPerPixel(), c.expectBpp);
        // A planar bitmap holds one full set of rows per sample: 4 bytes by 4 rows by 3 planes is
        // 48 bytes, while the row width and pixel size describe a single plane.
        EXPECT_EQ(rep->bitmapDataSize(), static_cast<size_t>(c.expectRow) * c.h * (c.planar ? c.spp : 1));
    }
}

TEST(BitmapImageRepTest, DecodesFixturesToTheirSampleLayout)
{
    struct Case
    {
        const char* file;
        int w, h, samples;
        bool alpha;
        CS space;
    };
    // Palettes are expanded on decoding: the GIF becomes three samples, and the PNG with palette
    // transparency becomes four with alpha. Grey pictures stay at one sample.
    const Case cases[] = {
        {"rgb.png", 0, 0, 3, false, CS::CalibratedRGB},
        {"rgba.png", 0, 0, 4, true, CS::CalibratedRGB},
        {"grey.png", 0, 0, 1, false, CS::CalibratedWhite},
        {"palette_trns.png", 0, 0, 4, true, CS::CalibratedRGB},
        {"rgb.jpg", 0, 0, 3, false, CS::CalibratedRGB},
        {"grey.tif", 0, 0, 1, false, CS::CalibratedWhite},
        {"rgb24.bmp", 0, 0, 3, false, CS::CalibratedRGB},
        {"palette.gif", 0, 0, 3, false, CS::CalibratedRGB},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = Fixture(c.file);
        // Tells a missing fixture apart from a decoder that refuses a good one.
        ASSERT_FALSE(bytes.empty());
        auto rep = BitmapImageRep::fromData(bytes);
        ASSERT_NE(rep, nullptr);
        EXPECT_EQ(rep->samplesPerPixel(), c.samples);
        EXPECT_EQ(rep->hasAlpha(), c.alpha);
        EXPECT_EQ(rep->colorSpaceName(), c.space);
        EXPECT_EQ(rep->bitsPerSample(), 8);
        // Pixels are packed without filler, so RGB takes 24 bits and not 32.
        EXPECT_EQ(rep->bitsPerPixel(), 8 * c.samples);
        EXPECT_FALSE(rep->isPlanar());
        EXPECT_GT(rep->pixelsWide(), 0);
        EXPECT_GT(rep->pixelsHigh(), 0);
    }
}

// Broken data gives nothing, taking no more than its bytes could back: a PNG of 102 bytes whose text
// chunk declares 2 GB, a progressive JPEG declaring 9000 x 9000 without its end marker.
TEST(BitmapImageRepTest, RefusesBrokenData)
{
    for (const char* name :
         {"image_truncated.png", "image_truncated.jpg", "image_garbage.jpg", "image_huge.png",
          "image_truncated.tif", "image_truncated.gif", "image_lying_offset.bmp",
          "image_chunk_declares_2gb.png", "image_progressive_no_end.jpg"})
    {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = Bytes(std::string(KV_TEST_DATA) + "/invalid/" + name);
        // Created once the file is already in memory, just before the decoding that is to be
        // measured.
        kvtest::AllocationMeter meter;
        EXPECT_EQ(BitmapImageRep::fromData(bytes), nullptr);
        // The bound is 1 MiB. A bitmap of 9000 x 9000 RGB pixels alone would take 243,000,000
        // bytes, so reserving space on the word of the header fails here.
        EXPECT_LT(meter.GetPeak(), 1u << 20);
    }
    // A null pointer is refused even when it comes with a length.
    EXPECT_EQ(BitmapImageRep::fromData(nullptr, 10), nullptr);
    EXPECT_EQ(BitmapImageRep::fromData(std::vector<uint8_t>()), nullptr);
}

TEST(BitmapImageRepTest, LosslessEncodingsGiveThePixelsBack)
{
    // Alpha goes with four samples only; a single sample that is alpha as well cannot be created.
    for (int samples : {1, 3, 4})
    {
        SCOPED_TRACE(samples);
        auto rep = Pattern(7, 5, samples, samples == 4);
        BitmapImageRep::Properties fastest;
        fastest.fastest = true;
        const struct
        {
            BitmapImageRep::FileType type;
            BitmapImageRep::Properties properties;
        } encodings[] = {{BitmapImageRep::FileType::TIFF, {}},
                         {BitmapImageRep::FileType::PNG, {}},
                         {BitmapImageRep::FileType::PNG, fastest}};
        for (const auto& encoding : encodings)
        {
            // Names the properties only, so the TIFF and the first PNG share the label "default".
            SCOPED_TRACE(encoding.properties.fastest ? "fastest" : "default");
            const std::vector<uint8_t> data =
                rep->representationUsingType(encoding.type, encoding.properties);
            auto back = BitmapImageRep::fromData(data);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->samplesPerPixel(), samples);
            // With four samples the pattern's alpha varies from pixel to pixel (the first is 122),
            // so this also demands that colours under partial alpha return unchanged.
            EXPECT_EQ(Pixels(*back), Pixels(*rep));
        }
        // Compares the files byte for byte, not just their pixels: the short form must be the TIFF
        // encoding with default properties.
        EXPECT_EQ(rep->TIFFRepresentation(),
                  rep->representationUsingType(BitmapImageRep::FileType::TIFF, {}));
    }
}

TEST(BitmapImageRepTest, JPEGFollowsTheCompressionFactor)
{
    auto rep = Pattern(32, 32, 3, false);
    BitmapImageRep::Properties small, large;
    small.compressionFactor = 0.1f;
    large.compressionFactor = 1.0f;
    const std::vector<uint8_t> a = rep->representationUsingType(BitmapImageRep::FileType::JPEG, small);
    const std::vector<uint8_t> b = rep->representationUsingType(BitmapImageRep::FileType::JPEG, large);
    ASSERT_GE(a.size(), 3u);
    // 0xFF 0xD8 is the marker that starts every JPEG stream.
    EXPECT_EQ(a[0], 0xFF);
    EXPECT_EQ(a[1], 0xD8);
    EXPECT_LT(a.size(), b.size());
    // GIF can be read and is a named file type, yet asking to write it throws instead of returning
    // empty data.
    EXPECT_THROW(rep->representationUsingType(BitmapImageRep::FileType::GIF, {}), platform::ImageException);
}

TEST(BitmapImageRepTest, ReadsEveryLayoutAsEightBitColour)
{
    // One-bit grey: 1 0 1 in the top bits of one byte.
    auto bits = BitmapImageRep::create(3, 1, 1, 1, false, false, CS::CalibratedWhite, 0, 0, 0);
    // 0xA0 is 1010 0000 in binary. The leftmost pixel is the highest bit, and the five low bits
    // are row filler.
    bits->bitmapData()[0] = 0xA0;
    // Four-bit grey with alpha: samples 0xF, 0x8.
    auto nibbles = BitmapImageRep::create(1, 1, 4, 2, true, false, CS::CalibratedWhite, 0, 0, 0);
    // Four-bit samples widen by 17: 15 gives 255 and 8 gives 136. The grey goes to all three
    // colours, and alpha does not scale it.
    nibbles->bitmapData()[0] = 0xF8;
    // Sixteen-bit RGB, big-endian samples.
    auto wide = BitmapImageRep::create(1, 1, 16, 3, false, false, CS::CalibratedRGB, 0, 0, 0);
    // The middle sample is 0x8000, which becomes 128. Read in the other byte order it would be
    // 0x0080 and come out near 0.
    const uint8_t w[] = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00};
    std::copy(w, w + 6, wide->bitmapData());
    // Planar RGB: one plane per sample.
    auto planar = BitmapImageRep::create(2, 1, 8, 3, false, true, CS::CalibratedRGB, 0, 0, 0);
    // Each plane is one row of 2 bytes, so the first pixel takes bytes 0, 2 and 4 (10, 20, 30) and
    // the second takes bytes 1, 3 and 5.
    const uint8_t p[] = {10, 11, 20, 21, 30, 31};
    std::copy(p, p + 6, planar->bitmapData());

    EXPECT_EQ(Pixels(*bits), (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}));
    EXPECT_EQ(Pixels(*nibbles), (std::vector<uint8_t>{255, 255, 255, 136}));
    EXPECT_EQ(Pixels(*wide), (std::vector<uint8_t>{255, 128, 0, 255}));
    EXPECT_EQ(Pixels(*planar), (std::vector<uint8_t>{10, 20, 30, 255, 11, 21, 31, 255}));

    auto redrawn = planar->redrawnAsRGBA();
    EXPECT_EQ(redrawn->samplesPerPixel(), 4);
    EXPECT_TRUE(redrawn->hasAlpha());
    EXPECT_FALSE(redrawn->isPlanar());
    // Two pixels of four bytes are 8 bytes, compared directly with the buffer because the redrawn
    // samples lie interleaved in RGBA order.
    EXPECT_EQ(std::vector<uint8_t>(redrawn->bitmapData(), redrawn->bitmapData() + 8), Pixels(*planar));
    // Layouts the codec library has no format for are written through that redrawing.
    auto back = BitmapImageRep::fromData(planar->TIFFRepresentation());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Pixels(*back), Pixels(*planar));
}

TEST(BitmapImageRepTest, CopyIsClippedToTheCanvas)
{
    auto canvas = BitmapImageRep::create(3, 3, 8, 4, true, false, CS::CalibratedRGB, 2, 0, 0);
    auto dot = BitmapImageRep::create(2, 2, 8, 4, true, false, CS::CalibratedRGB, 2, 0, 0);
    std::fill(dot->bitmapData(), dot->bitmapData() + dot->bitmapDataSize(), 200);
    // The dot would cover columns 2 to 3 and rows -1 to 0. Only its lower left pixel falls on the
    // canvas, at (2, 0).
    canvas->copyFrom(*dot, 2, -1);
    uint8_t c[4];
    canvas->colorAt(2, 0, c);
    EXPECT_EQ(c[3], 200);
    canvas->colorAt(2, 1, c);
    // Nothing has written this pixel, so the check also relies on a new bitmap starting out as
    // zeros.
    EXPECT_EQ(c[3], 0);
    canvas->colorAt(1, 0, c);
    EXPECT_EQ(c[3], 0);
}

// Colour times alpha, truncated; fully opaque pixels keep theirs, transparent ones lose it.
TEST(BitmapImageRepTest, PremultiplyingScalesColourByAlpha)
{
    // Each colour becomes colour * alpha / 255 without rounding: 51 * 254 / 255 is 50.8 and gives
    // 50, and 254 * 1 / 255 gives 0. Alpha itself is never changed.
    const struct
    {
        uint8_t in[4];
        uint8_t out[4];
    } rows[] = {
        {{255, 255, 255, 128}, {128, 128, 128, 128}}, {{200, 100, 7, 0}, {0, 0, 0, 0}},
        {{200, 100, 7, 255}, {200, 100, 7, 255}},     {{255, 254, 1, 1}, {1, 0, 0, 1}},
        {{100, 51, 255, 254}, {99, 50, 254, 254}},
    };
    auto bitmap = BitmapImageRep::create(5, 1, 8, 4, true, false, CS::CalibratedRGB, 0, 0, 0);
    ASSERT_NE(bitmap, nullptr);
    for (int i = 0; i < 5; ++i)
        std::copy_n(rows[i].in, 4, bitmap->bitmapData() + i * 4);
    bitmap->premultiplyAlpha();
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(bitmap->bitmapData()[i * 4 + c], rows[i].out[c]) << "pixel " << i << ", sample " << c;
}

// Source over: opaque covers, transparent leaves, half mixes; clipped to the canvas.
TEST(BitmapImageRepTest, CompositingDrawsSourceOverTheCanvas)
{
    auto canvas = BitmapImageRep::create(4, 1, 8, 4, true, false, CS::CalibratedRGB, 2, 0, 0);
    auto source = BitmapImageRep::create(4, 1, 8, 4, true, false, CS::CalibratedRGB, 2, 0, 0);
    const uint8_t below[4][4] = {{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 0, 0}};
    // The third pixel mixes to 255 * 128 / 255 = 128 red and 127 blue, with alpha 128 + 127 = 255.
    // The fourth lies over a transparent canvas and keeps red at 255 with alpha 128, so the result
    // is not premultiplied.
    const uint8_t over[4][4] = {{255, 0, 0, 255}, {255, 0, 0, 0}, {255, 0, 0, 128}, {255, 0, 0, 128}};
    const uint8_t expected[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {128, 0, 127, 255}, {255, 0, 0, 128}};
    for (int i = 0; i < 4; ++i)
    {
        std::copy_n(below[i], 4, canvas->bitmapData() + i * 4);
        std::copy_n(over[i], 4, source->bitmapData() + i * 4);
    }
    canvas->compositeFrom(*source, 0, 0);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(canvas->bitmapData()[i * 4 + c], expected[i][c]) << "pixel " << i << ", sample " << c;
    // Beyond the canvas nothing is touched.
    canvas->compositeFrom(*source, 3, 0);
    // Only the source's first pixel lands on the canvas here, on the fourth pixel, which starts at
    // byte 3 * 4 = 12.
    EXPECT_EQ(canvas->bitmapData()[12], 255);
    // Row 1 is already past the end of a canvas one row high, so the whole source is clipped.
    canvas->compositeFrom(*source, 0, 1);
    EXPECT_EQ(canvas->bitmapData()[0], 255);
}

TEST(BitmapImageRepTest, ImageFilesGiveTheirTIFFForm)
{
    auto image = platform::Image::fromFile(std::string(KV_TEST_DATA) + "/image/rgb.png");
    ASSERT_NE(image, nullptr);
    const std::vector<uint8_t> tiff = BitmapImageRep::TIFFRepresentationOfImage(*image);
    ASSERT_GE(tiff.size(), 4u);
    // A TIFF file opens with its byte order, "II" for little-endian or "MM" for big-endian, and
    // either is accepted.
    EXPECT_TRUE((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M'));
    EXPECT_EQ(Pixels(*BitmapImageRep::fromData(tiff)), Pixels(*BitmapImageRep::fromData(Fixture("rgb.png"))));
}
