/*
 * Checks the functions that carry pictures between platform bitmaps, encoded bytes and ImageRep:
 * encoding by format code, normalising, averaging, padding, decoding and writing TIFF. Test
 * bitmaps are built in memory by Solid or MakePattern, or read from the image fixtures. Several
 * functions return either the bitmap they were given or a different one, so the tests compare
 * pointers as well as pixels. The fixture drains the autorelease pool after each test, so nothing
 * that lives in the pool may be kept beyond the test body.
 */
#include "image/platformimage.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/color.h"
#include "image/fileimage.h"
#include "image/imagerep.h"
#include "platform/base/autorelease.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "tests/image/image_helpers.h"

using platform::BitmapImageRep;
using tavrel::imageutils::ImageRep;
using CS = BitmapImageRep::ColorSpace;

namespace
{

class PlatformImage : public ::testing::Test
{
protected:
    // TearDown runs after the locals of the test body are destroyed, so pooled objects outlive
    // every check that uses them.
    void TearDown() override { platform::drainAutoreleasePool(); }
};

// Fills a bitmap by repeating the bytes of one pixel over the whole buffer. The repetition runs on
// across row ends, so pixel must have as many bytes as samples, and it must not be empty because
// its size is the divisor.
std::unique_ptr<BitmapImageRep> Solid(int width, int height, int samples, const std::vector<uint8_t>& pixel)
{
    // Four samples mean that the last is alpha; one sample selects the white colour space, three
    // or four the RGB one.
    auto rep = BitmapImageRep::create(width, height, 8, samples, samples == 4, false,
                                      samples == 1 ? CS::CalibratedWhite : CS::CalibratedRGB, 0, 0, 0);
    for (size_t i = 0; i < rep->bitmapDataSize(); ++i)
        rep->bitmapData()[i] = pixel[i % pixel.size()];
    return rep;
}

// Compares only the byte order mark that opens a TIFF file, "II" or "MM". The size is tested first
// so that short or empty data is never indexed.
bool IsTIFF(const std::vector<uint8_t>& d)
{
    return d.size() > 4 && ((d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M'));
}

} // namespace

TEST_F(PlatformImage, RepresentationDataByFormatCode)
{
    auto rep = Solid(8, 8, 3, {10, 200, 30});
    // The code asked for and the code left in the variable after the call. JPEG, PNG and TIFF keep
    // theirs; the others turn into TIFF.
    struct Case
    {
        uint32_t format;
        uint32_t after;
    };
    const Case cases[] = {
        {FileImage::kFormatJPEG, FileImage::kFormatJPEG}, {FileImage::kFormatPNG, FileImage::kFormatPNG},
        {FileImage::kFormatTIFF, FileImage::kFormatTIFF}, {FileImage::kFormatBMP, FileImage::kFormatTIFF},
        {FileImage::kFormatGIF, FileImage::kFormatTIFF},  {FileImage::kFormatNone, FileImage::kFormatTIFF}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // GetRepresentationData changes its format argument to what it really produced, so each
        // case needs its own variable.
        uint32_t format = c.format;
        const std::vector<uint8_t> data = GetRepresentationData(rep.get(), format, 0.7f);
        EXPECT_EQ(format, c.after);
        FileImage file;
        // Reading the bytes back checks that the data agrees with the reported code.
        ASSERT_TRUE(file.SetData(static_cast<uint32_t>(data.size()), data.data(), -1));
        EXPECT_EQ(file.format_, c.after);
    }
    EXPECT_TRUE(IsTIFF(GetRepresentationDataForExtension(rep.get(), u"BMP", 0.5f)));
    EXPECT_TRUE(GetJPEGRepresentation(nullptr, 0.5f).empty());
    EXPECT_TRUE(GetPNGRepresentation(nullptr).empty());
}

TEST_F(PlatformImage, FormatCodesOfExtensions)
{
    // Case does not matter and both spellings of a format share a code. An empty or unknown
    // extension gives 0, and so does gif.
    const std::pair<const char16_t*, uint32_t> cases[] = {
        {u"TIFF", 3}, {u"tif", 3}, {u"gif", 0},  {u"Jpeg", 1}, {u"jpg", 1}, {u"bmp", 2},
        {u"png", 4},  {u"pct", 6}, {u"PICT", 6}, {u"", 0},     {u"tga", 0}};
    for (const auto& [ext, format] : cases)
        EXPECT_EQ(ImageFormatFromExtensionString(NSString(ext)), format) << NSString(ext).utf8();
}

TEST_F(PlatformImage, NormalisingKeepsMeshedColourAndRedrawsTheRest)
{
    auto rgb = Solid(2, 2, 3, {1, 2, 3});
    auto rgba = Solid(2, 2, 4, {1, 2, 3, 4});
    // Interleaved 8-bit colour with or without alpha is returned as the same object, so a caller
    // must not assume it received a copy.
    EXPECT_EQ(NormalizeBitmapImageRep(rgb.get()), rgb.get());
    EXPECT_EQ(NormalizeBitmapImageRep(rgba.get()), rgba.get());
    EXPECT_EQ(NormalizeBitmapImageRep(nullptr), nullptr);

    // A one-bit bitmap cannot be normalised, and averaging it therefore fails too.
    auto bits = BitmapImageRep::create(4, 4, 1, 1, false, false, CS::CalibratedWhite, 0, 0, 0);
    EXPECT_EQ(NormalizeBitmapImageRep(bits.get()), nullptr);
    float r = -1, g = -1, b = -1;
    EXPECT_FALSE(AverageColorOfBitmapImageRep(bits.get(), r, g, b));

    auto grey = Solid(3, 2, 1, {51});
    BitmapImageRep* redrawn = NormalizeBitmapImageRep(grey.get());
    ASSERT_NE(redrawn, nullptr);
    // Grey is redrawn into another bitmap of at least three samples, with the value 51 unchanged.
    EXPECT_NE(redrawn, grey.get());
    EXPECT_GE(redrawn->samplesPerPixel(), 3);
    EXPECT_EQ(redrawn->pixelsWide(), 3);
    EXPECT_EQ(redrawn->bitmapData()[0], 51);

    // Sample count and depth fit here, but the planar layout alone is enough to keep the bitmap
    // from being returned as it is.
    auto planar = BitmapImageRep::create(2, 2, 8, 3, false, true, CS::CalibratedRGB, 0, 0, 0);
    EXPECT_NE(NormalizeBitmapImageRep(planar.get()), planar.get());
}

TEST_F(PlatformImage, AverageColourOfPixels)
{
    // Red and blue halves, and a grey picture that is redrawn before it is measured.
    auto rep = BitmapImageRep::create(2, 1, 8, 4, true, false, CS::CalibratedRGB, 0, 0, 0);
    // The blue pixel has alpha 0 and still counts in full: blue is (0 + 255) / 2 / 255 = 0.5.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 0};
    std::copy(pixels, pixels + 8, rep->bitmapData());
    float r, g, b;
    ASSERT_TRUE(AverageColorOfBitmapImageRep(rep.get(), r, g, b));
    EXPECT_FLOAT_EQ(r, 0.5f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(b, 0.5f);

    auto grey = Solid(4, 4, 1, {51});
    ASSERT_TRUE(AverageColorOfBitmapImageRep(grey.get(), r, g, b));
    // 51 / 255 = 0.2, so the redrawing leaves the average of a grey picture unchanged.
    EXPECT_FLOAT_EQ(r, 0.2f);
    EXPECT_FLOAT_EQ(b, 0.2f);

    auto image = platform::Image::fromFile(std::string(KV_TEST_DATA) + "/image/rgb.png");
    ASSERT_TRUE(AverageColorOfImage(image.get(), r, g, b));
    ImageRep decoded;
    ASSERT_TRUE(decoded.LoadFromFile(ImagePath("rgb.png")));
    // One average is a fraction and the other is on the 0 to 255 scale, hence the factor. The two
    // decoding routes may differ by one level.
    EXPECT_NEAR(r * 255, decoded.GetAverageColor().GetRed(), 1.0);
    EXPECT_FALSE(AverageColorOfImage(nullptr, r, g, b));
}

TEST_F(PlatformImage, PaddingCentresSmallPictures)
{
    auto image = Solid(10, 10, 4, {9, 8, 7, 255});
    BitmapImageRep* padded = PadImageToSize(image.get(), 15, 40);
    ASSERT_NE(padded, image.get());
    EXPECT_EQ(padded->pixelsWide(), 15);
    EXPECT_EQ(padded->pixelsHigh(), 40);
    // Drawn at (2, 15) from the bottom left: rows 15..24 from the top, columns 2..11.
    uint8_t c[4];
    // Two opposite corners of the picture must be opaque, and the pixels just beyond its left,
    // right, top and bottom edges clear. (15 - 10) / 2 = 2.5 is cut to 2, so the free columns are
    // 2 on the left and 3 on the right.
    for (const auto& [x, y, alpha] : std::vector<std::tuple<int, int, int>>{
             {2, 15, 255}, {11, 24, 255}, {1, 15, 0}, {12, 15, 0}, {2, 14, 0}, {2, 25, 0}})
    {
        padded->colorAt(x, y, c);
        EXPECT_EQ(c[3], alpha) << x << "," << y;
    }
    padded->colorAt(5, 20, c);
    EXPECT_EQ(c[0], 9);

    // Both sides have to grow. If either one equals the present size, the original comes back.
    EXPECT_EQ(PadImageToSize(image.get(), 10, 40), image.get());
    EXPECT_EQ(PadImageToSize(image.get(), 40, 10), image.get());
    EXPECT_EQ(PadImageToSize(nullptr, 40, 40), nullptr);
    // Sizes that are too large also return the original instead of null; one excessive side is
    // enough.
    EXPECT_EQ(PadImageToSize(image.get(), 1e12f, 1e12f), image.get());
    EXPECT_EQ(PadImageToSize(image.get(), 70000.0f, 20.0f), image.get());
}

TEST_F(PlatformImage, BitmapsFromEncodedBytes)
{
    const std::vector<unsigned char> png = FileBytes(ImagePath("grey.png").utf8());
    BitmapImageRep* rep = BitmapImageRepFromData(png);
    ASSERT_NE(rep, nullptr);
    // Grey pictures come back normalised to colour.
    EXPECT_GE(rep->samplesPerPixel(), 3);
    // Truncated and empty data both give null, so callers have to test the result.
    EXPECT_EQ(BitmapImageRepFromData(FileBytes(InvalidImagePath("image_truncated.png").utf8())), nullptr);
    EXPECT_EQ(BitmapImageRepFromData({}), nullptr);
}

TEST_F(PlatformImage, ImagesBecomeBitmapsOfTheirPixels)
{
    for (int format : {ImageRep::kFormatRGB, ImageRep::kFormatRGBA, ImageRep::kFormatGrey})
    {
        SCOPED_TRACE(format);
        ImageRep image;
        MakePattern(image, 5, 3, format);
        std::unique_ptr<BitmapImageRep> rep = image.CreateBitmapImageRep();
        ASSERT_NE(rep, nullptr);
        EXPECT_EQ(rep->pixelsWide(), 5);
        EXPECT_EQ(rep->pixelsHigh(), 3);
        EXPECT_EQ(rep->samplesPerPixel(), image.GetBytesPerPixel());
        EXPECT_EQ(rep->hasAlpha(), format == ImageRep::kFormatRGBA);
        EXPECT_EQ(rep->colorSpaceName(),
                  format == ImageRep::kFormatGrey ? CS::CalibratedWhite : CS::CalibratedRGB);
        EXPECT_EQ(rep->bitmapFormat(), BitmapImageRep::kAlphaNonpremultiplied);
        // Equal row lengths are what allow the whole buffers to be compared below without skipping
        // any padding.
        EXPECT_EQ(rep->bytesPerRow(), image.GetRowBytes());
        EXPECT_EQ(std::vector<unsigned char>(rep->bitmapData(), rep->bitmapData() + rep->bitmapDataSize()),
                  BytesOf(image));
        // ReleaseObject also resets the pointer passed to it, which the next check relies on.
        ImageRep::ReleaseObject(rep);
        EXPECT_EQ(rep, nullptr);
    }
    ImageRep empty;
    EXPECT_EQ(empty.CreateBitmapImageRep(), nullptr);
}

TEST_F(PlatformImage, TIFFFilesWhateverTheExtension)
{
    ScratchFolder scratch;
    ImageRep image;
    MakePattern(image, 6, 4, ImageRep::kFormatRGBA);
    // SaveAsTIFF takes no notice of the extension, and loading a.png afterwards works because the
    // contents decide.
    ASSERT_TRUE(image.SaveAsTIFF(scratch.Path("a.png")));
    const std::vector<unsigned char> bytes = FileBytes(scratch.Path("a.png").utf8());
    EXPECT_TRUE(IsTIFF(bytes));
    ImageRep back;
    ASSERT_TRUE(back.LoadFromFile(scratch.Path("a.png")));
    EXPECT_EQ(BytesOf(back), BytesOf(image));
    // A bmp path gets TIFF bytes too.
    ASSERT_TRUE(image.SaveToFile(scratch.Path("b.bmp")));
    EXPECT_TRUE(IsTIFF(FileBytes(scratch.Path("b.bmp").utf8())));

    // Nothing to write and nowhere to write it: an empty image and a missing folder.
    EXPECT_FALSE(ImageRep().SaveAsTIFF(scratch.Path("c.tif")));
    EXPECT_FALSE(image.SaveAsTIFF(scratch.Path("missing/d.tif")));
}
