/*
 * Exercises ImageRep from decoding through conversion, geometry and saving, and the pixel
 * accessors that walk its rows. Decoding is table driven: one parameterised body loads each listed
 * picture by path and through a FileImage and demands the same pixels from both. The other tests
 * start from fixture files, literal byte arrays or MakePattern and mostly compare raw bytes, so
 * they pin the memory layout as well as the return values. Formats appear as plain numbers: 0 has
 * three bytes a pixel, 1 has four and 2 has one grey byte.
 */
#include "image/fileimage.h"
#include "image/imagerep.h"
#include "paintlib/planybmp.h"
#include "paintlib/pljpegenc.h"
#include "paintlib/plmemsink.h"
#include "paintlib/plpngenc.h"
#include "platform/base/bundle.h"
#include "tests/image/image_helpers.h"

#include <cctype>
#include <gtest/gtest.h>
#include <memory>

using tavrel::imageutils::ImageRep;
using tavrel::imageutils::PixelRGB;
using tavrel::imageutils::PixelRGBA;

namespace
{
// Expected result for one picture. The three alpha counts cover every pixel, so they add up to
// width times height: for the 3 x 2 rgba.png, 2 + 1 + 3 = 6.
struct DecodedCase
{
    const char* file;
    int format;
    int width, height;
    int opaque, clear, partial;
};

class DecodedImage : public testing::TestWithParam<DecodedCase>
{
};

// Every decoded file ends up at 24 or 32 bits, or at 8 when it is grey (a grey palette too); alpha
// survives only where a pixel is not opaque (and never from a BMP whose fourth bytes are all 0).
TEST_P(DecodedImage, EndsUpGreyOrAt24Or32Bits)
{
    const DecodedCase& c = GetParam();
    ImageRep fromFile;
    ASSERT_TRUE(fromFile.LoadFromFile(ImagePath(c.file)));
    FileImage file;
    ASSERT_TRUE(file.LoadFromFile(ImagePath(c.file)));
    ImageRep fromBytes;
    ASSERT_TRUE(fromBytes.DecodeFileImage(file));
    for (const ImageRep* image : {&fromFile, &fromBytes})
    {
        EXPECT_EQ(image->GetFormat(), c.format);
        // Format 0 means 3 bytes and 2 means 1; what is left in the table is format 1 with 4.
        EXPECT_EQ(image->GetBytesPerPixel(), c.format == 0 ? 3 : (c.format == 2 ? 1 : 4));
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
        // No count can be -1, so an output that CountAlpha leaves untouched shows up as a failure.
        int opaque = -1, clear = -1, partial = -1;
        image->CountAlpha(opaque, clear, partial);
        EXPECT_EQ(opaque, c.opaque);
        EXPECT_EQ(clear, c.clear);
        EXPECT_EQ(partial, c.partial);
    }
    EXPECT_EQ(BytesOf(fromFile), BytesOf(fromBytes));
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodedCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const DecodedCase& c, std::ostream* os)
{
    *os << c.file;
}

// Builds the test name suffix. googletest accepts only letters, digits and underscores there, so
// "rgb.png" becomes "rgb_png". The extension stays in because names must be unique: grey.png,
// grey.tif and grey.jpg differ in nothing else.
std::string caseName(const testing::TestParamInfo<DecodedCase>& info)
{
    std::string name = info.param.file;
    // The cast to unsigned char matters where char is signed: std::isalnum has undefined behaviour
    // for negative values other than EOF.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Two rows are easy to mix up: rgba_opaque.png stays at format 1 although all six pixels are
// opaque, while bgrx32.bmp comes out as format 0. A new row needs a file name that is still unique
// after caseName has replaced its punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, DecodedImage,
    testing::Values(DecodedCase{"rgb.png", 0, 3, 2, 6, 0, 0}, DecodedCase{"rgba.png", 1, 3, 2, 2, 1, 3},
                    DecodedCase{"rgba_opaque.png", 1, 3, 2, 6, 0, 0},
                    DecodedCase{"rgba_clear.png", 1, 3, 2, 0, 6, 0},
                    DecodedCase{"grey.png", 2, 3, 2, 6, 0, 0}, DecodedCase{"palette.png", 0, 3, 2, 6, 0, 0},
                    DecodedCase{"palette_trns.png", 1, 3, 2, 5, 1, 0},
                    DecodedCase{"bgrx32.bmp", 0, 3, 2, 6, 0, 0}, DecodedCase{"bgra32.bmp", 1, 3, 2, 2, 1, 3},
                    DecodedCase{"pal4.bmp", 0, 3, 2, 6, 0, 0}, DecodedCase{"palette.gif", 0, 3, 2, 6, 0, 0},
                    DecodedCase{"transparent.gif", 1, 3, 2, 5, 1, 0},
                    DecodedCase{"rgba.tif", 1, 3, 2, 2, 1, 3}, DecodedCase{"grey.tif", 2, 3, 2, 6, 0, 0},
                    DecodedCase{"rgb.jpg", 0, 16, 16, 256, 0, 0}, DecodedCase{"grey.jpg", 2, 8, 8, 64, 0, 0}),
    caseName);

// A grey picture keeps one byte a pixel: its grey values.
TEST(ImageRep, GreyFileDecodesToGreyBytes)
{
    ImageRep image;
    ASSERT_TRUE(image.LoadFromFile(ImagePath("grey.png")));
    // Six bytes for 3 x 2 pixels: the rows follow each other without padding.
    const std::vector<unsigned char> expected = {0, 50, 100, 150, 200, 255};
    EXPECT_EQ(BytesOf(image), expected);
}

// An opaque 32-bit picture keeps 32 bits but is written without alpha.
TEST(ImageRep, OpaqueRgbaIsMarkedWithoutAlpha)
{
    ScratchFolder scratch;
    ImageRep image;
    ASSERT_TRUE(image.LoadFromFile(ImagePath("rgba_opaque.png")));
    ASSERT_TRUE(image.SaveToFile(scratch.Path("out.png")));
    ImageRep back;
    ASSERT_TRUE(back.LoadFromFile(scratch.Path("out.png")));
    // The table above has rgba_opaque.png loading as format 1, so a 0 here can only come from the
    // way it was written.
    EXPECT_EQ(back.GetFormat(), 0);
}

TEST(ImageRep, BrokenFilesLeaveTheImageEmpty)
{
    for (const std::string& name : InvalidImageNames())
    {
        // googletest allows one running capture per stream, so each must be collected before the
        // next round starts. That is why the checks in between are EXPECT: an ASSERT would leave
        // the test with both captures still open.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        ImageRep image;
        EXPECT_FALSE(image.LoadFromFile(InvalidImagePath(name))) << name;
        EXPECT_FALSE(image.IsValid()) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
    }
    // Three more refusals: a file that exists but is not accepted, a path that does not exist, and
    // a FileImage that was never filled.
    ImageRep image;
    EXPECT_FALSE(image.LoadFromFile(ImagePath("refused.psd")));
    EXPECT_FALSE(image.LoadFromFile(ImagePath("no-such-file.png")));
    FileImage empty;
    EXPECT_FALSE(image.DecodeFileImage(empty));
}

TEST(ImageRep, EmptyImage)
{
    ImageRep image;
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetFormat(), 1);
    EXPECT_TRUE(image.IsRGBA());
    EXPECT_FALSE(image.IsRGB());
    EXPECT_EQ(image.GetImageSize(), 0);
    EXPECT_EQ(image.GetBits(), nullptr);
    // An empty image already reports format 1, and going to 32 bits succeeds. The other
    // conversions and edits report failure when there are no pixels.
    EXPECT_TRUE(image.ConvertTo32Bit());
    EXPECT_FALSE(image.ConvertTo24Bit());
    EXPECT_FALSE(image.ConvertToGrayscale());
    EXPECT_FALSE(image.SwapRedBlue());
    EXPECT_FALSE(image.FlipVertical());
    EXPECT_FALSE(image.Resize(2, 2));
    EXPECT_FALSE(image.SaveToFile(u"x.png"));
    // Starting from 1 makes the zero sum prove that CountAlpha writes its outputs even without
    // pixels.
    int opaque = 1, clear = 1, partial = 1;
    image.CountAlpha(opaque, clear, partial);
    EXPECT_EQ(opaque + clear + partial, 0);
    ImageRep copy;
    // The target holds pixels first, so the check shows that copying from an empty image succeeds
    // and also clears what was there.
    MakePattern(copy, 2, 2, 0);
    EXPECT_TRUE(copy.CopyFrom(image));
    EXPECT_FALSE(copy.IsValid());
}

TEST(ImageRep, CreateWithRowPaddingAndCopyBits)
{
    // Two rows of two 3-byte pixels, each followed by one padding byte: 2 * 3 + 1 = 7 bytes a row,
    // 14 in all. The 0xEE marks would show up in the result if padding were copied.
    const unsigned char rows[] = {1, 2, 3, 4, 5, 6, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE};
    ImageRep image;
    image.Create(2, 2, 0, 1, rows);
    ASSERT_TRUE(image.IsValid());
    // The padding is dropped on the way in: the image keeps 6 bytes a row.
    EXPECT_EQ(image.GetRowBytes(), 6);
    EXPECT_EQ(image.GetRowPadding(), 0);
    std::vector<unsigned char> buffer(12, 0);
    // The return value is true even when the buffer is one byte short of 2 * 2 * 3 = 12, so a
    // caller cannot tell from it whether anything was copied.
    EXPECT_TRUE(image.CopyBits(buffer.data(), 11)); // too small: nothing copied
    EXPECT_EQ(buffer, std::vector<unsigned char>(12, 0));
    EXPECT_TRUE(image.CopyBits(buffer.data(), 12));
    EXPECT_EQ(buffer, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    // A format outside 0 to 2 leaves the image invalid although it held a good picture before; the
    // old pixels do not survive a refused Create.
    image.Create(2, 2, 7, 0, rows);
    EXPECT_FALSE(image.IsValid());
    image.Create(0, 2, 0, 0, nullptr);
    EXPECT_FALSE(image.IsValid());
}

// The conversions form a chain in which each step works on the result of the one before, so
// changing one step changes the expected bytes of those after it.
TEST(ImageRep, ConversionsBetweenDepths)
{
    const unsigned char rgb[] = {10, 20, 30, 200, 100, 0};
    ImageRep image;
    image.Create(2, 1, 0, 0, rgb);
    ASSERT_TRUE(image.ConvertTo32Bit());
    // Each pixel gains an alpha of 255: 10, 20, 30 becomes 10, 20, 30, 255.
    EXPECT_EQ(BytesOf(image), (std::vector<unsigned char>{10, 20, 30, 255, 200, 100, 0, 255}));
    ASSERT_TRUE(image.SwapRedBlue());
    EXPECT_EQ(BytesOf(image), (std::vector<unsigned char>{30, 20, 10, 255, 0, 100, 200, 255}));
    ASSERT_TRUE(image.ConvertTo24Bit());
    // Only the alpha bytes go; the swapped order of red and blue stays.
    EXPECT_EQ(BytesOf(image), (std::vector<unsigned char>{30, 20, 10, 0, 100, 200}));
    ASSERT_TRUE(image.ConvertToGrayscale());
    EXPECT_EQ(image.GetFormat(), 2);
    EXPECT_EQ(image.GetBytesPerPixel(), 1);
    EXPECT_TRUE(image.SwapRedBlue()); // nothing to swap in grey
    // Widening grey repeats the value in the colour bytes, so the first two must agree whatever
    // weights the grey conversion used.
    ASSERT_TRUE(image.ConvertTo32Bit());
    EXPECT_EQ(image.GetBytesPerPixel(), 4);
    EXPECT_EQ(image.GetBits()[0], image.GetBits()[1]);
}

TEST(ImageRep, FlipCropAndResize)
{
    ImageRep image;
    MakePattern(image, 3, 2, 1);
    const std::vector<unsigned char> before = BytesOf(image);
    ASSERT_TRUE(image.FlipVertical());
    // A row is 3 * 4 = 12 bytes, so after the flip the old first row starts at byte 12.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 12, BytesOf(image).begin() + 12));
    ASSERT_TRUE(image.FlipVertical());
    EXPECT_EQ(BytesOf(image), before);

    // The arguments are left, top, right and bottom, with right and bottom excluded: 3 - 1 = 2
    // columns and 1 row, which are bytes 4 to 11 of the first row.
    ASSERT_TRUE(image.Crop(1, 0, 3, 1));
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 1);
    EXPECT_TRUE(std::equal(before.begin() + 4, before.begin() + 12, BytesOf(image).begin()));
    // The image is only 2 x 1 by now, so a 5 x 5 area reaches outside it.
    EXPECT_FALSE(image.Crop(0, 0, 5, 5));

    ImageRep grey;
    MakePattern(grey, 4, 4, 2);
    // Resize keeps the grey format, unlike CreateResizedCopy, which turns grey into 32 bits.
    ASSERT_TRUE(grey.Resize(8, 2));
    EXPECT_EQ(grey.GetFormat(), 2);
    EXPECT_EQ(grey.GetWidth(), 8);
    EXPECT_FALSE(grey.Resize(0, 2));
}

TEST(ImageRep, Scale)
{
    ImageRep image;
    MakePattern(image, 101, 101, 0);
    const std::vector<unsigned char> before = BytesOf(image);
    EXPECT_TRUE(image.Scale(1.0));
    EXPECT_EQ(BytesOf(image), before);
    EXPECT_FALSE(image.Scale(-1.0));
    EXPECT_EQ(BytesOf(image), before);
    // 101 * 0.5 = 50.5, and the fraction is dropped: 50, not 51.
    EXPECT_TRUE(image.Scale(0.5));
    EXPECT_EQ(image.GetWidth(), 50);
    EXPECT_EQ(image.GetHeight(), 50);
}

TEST(ImageRep, CopyFromAndResizedCopy)
{
    ImageRep grey;
    MakePattern(grey, 4, 3, 2);
    ImageRep copy;
    ASSERT_TRUE(copy.CopyFrom(grey));
    EXPECT_EQ(copy.GetFormat(), 2);
    EXPECT_EQ(BytesOf(copy), BytesOf(grey));
    // Copying an image onto itself is allowed, while CreateResizedCopy below refuses its own
    // object as the source.
    EXPECT_TRUE(copy.CopyFrom(copy));

    ImageRep resized;
    ASSERT_TRUE(resized.CreateResizedCopy(grey, 8, 6));
    EXPECT_EQ(resized.GetBytesPerPixel(), 4);
    EXPECT_EQ(resized.GetWidth(), 8);
    EXPECT_FALSE(resized.CreateResizedCopy(resized, 2, 2));
    ImageRep empty;
    // An empty source counts as success and empties the target, the same rule as for CopyFrom.
    EXPECT_TRUE(resized.CreateResizedCopy(empty, 2, 2));
    EXPECT_FALSE(resized.IsValid());
}

TEST(ImageRep, CopyRect)
{
    ImageRep image;
    MakePattern(image, 12, 11, 0);
    // Reads one pixel as three bytes. Row y starts at y * GetRowBytes() and x adds 3 each, so it
    // fits format 0 only.
    auto pixel = [](const ImageRep& im, int x, int y)
    {
        const unsigned char* p = im.GetBits() + y * im.GetRowBytes() + 3 * x;
        return std::vector<unsigned char>(p, p + 3);
    };

    // (10, 10, 0, 0): the 10 x 10 corner turned by 180 degrees.
    std::unique_ptr<ImageRep> turned(image.CopyRect(10, 10, 0, 0));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->GetWidth(), 10);
    EXPECT_EQ(turned->GetHeight(), 10);
    EXPECT_EQ(turned->GetFormat(), 0);
    // Both axes run backwards: (0, 0) of the result is (9, 9) of the source, and (9, 0) is (0, 9).
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(pixel(*turned, x, y), pixel(image, 9 - x, 9 - y));

    // The arguments are two corners, the second one excluded: (2, 3) to (5, 7) gives 3 x 4 pixels,
    // so the last one, (2, 3), is source pixel (4, 6).
    std::unique_ptr<ImageRep> plain(image.CopyRect(2, 3, 5, 7));
    ASSERT_TRUE(plain);
    EXPECT_EQ(pixel(*plain, 0, 0), pixel(image, 2, 3));
    EXPECT_EQ(pixel(*plain, 2, 3), pixel(image, 4, 6));

    // With the x values in falling order only the columns are reversed. The first column comes
    // from 5 - 1 = 4, while the rows still start at 3.
    std::unique_ptr<ImageRep> mirrored(image.CopyRect(5, 3, 2, 7));
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(pixel(*mirrored, 0, 0), pixel(image, 4, 3));

    EXPECT_EQ(image.CopyRect(0, 0, image.GetWidth() + 1, 1), nullptr);
    EXPECT_EQ(image.CopyRect(-1, 0, 2, 1), nullptr);
    EXPECT_EQ(image.CopyRect(1, 1, 1, 5), nullptr); // no width
}

// Produces the bytes SaveToFile should have written by running the given encoder on a copy in
// pixel format pf. Pass images of format 0 or 1 only: anything but 0 is taken as four bytes a
// pixel.
std::vector<unsigned char> encodedBy(PLPicEncoder& encoder, const ImageRep& image, const PLPixelFormat& pf)
{
    PLAnyBmp bmp;
    PLAnyBmp source;
    source.Create(image.GetWidth(), image.GetHeight(),
                  image.GetFormat() == 0 ? PLPixelFormat::R8G8B8 : PLPixelFormat::A8R8G8B8, image.GetBits());
    bmp.CreateCopy(source, pf);
    PLMemSink sink;
    sink.Open("expected", 0);
    encoder.SaveBmp(&bmp, &sink);
    // The sink is local, so its bytes are copied out before it goes away.
    return std::vector<unsigned char>(sink.GetBytes(), sink.GetBytes() + sink.GetDataSize());
}

TEST(ImageRep, SaveToFileChoosesTheEncoderByExtension)
{
    ScratchFolder scratch;
    ImageRep image;
    MakePattern(image, 9, 7, 0);

    // Capital "PNG" with quality 12: PNG at level 9.
    ASSERT_TRUE(image.SaveToFile(scratch.Path("a.PNG"), 12));
    PLPNGEncoder png;
    png.SetCompressionLevel(9);
    // The files match byte for byte only if SaveToFile used the same level and the same pixel
    // format as this encoder run.
    EXPECT_EQ(FileBytes(scratch.Path("a.PNG").utf8()), encodedBy(png, image, PLPixelFormat::R8G8B8));

    // "jpg" with quality 0: JPEG at quality 1, from a 32-bit copy.
    ASSERT_TRUE(image.SaveToFile(scratch.Path("b.jpg"), 0));
    PLJPEGEncoder jpeg;
    jpeg.SetQuality(1);
    EXPECT_EQ(FileBytes(scratch.Path("b.jpg").utf8()), encodedBy(jpeg, image, PLPixelFormat::X8R8G8B8));

    // "bmp" writes TIFF data.
    ASSERT_TRUE(image.SaveToFile(scratch.Path("c.bmp")));
    FileImage tiff;
    ASSERT_TRUE(tiff.LoadFromFile(scratch.Path("c.bmp")));
    // The format is that of the contents, not of the name c.bmp.
    EXPECT_EQ(tiff.format_, FileImage::kFormatTIFF);
    ImageRep back;
    ASSERT_TRUE(back.DecodeFileImage(tiff));
    EXPECT_EQ(BytesOf(back), BytesOf(image));

    // Three reasons to refuse: an extension without an encoder, no extension at all, and a folder
    // that does not exist.
    EXPECT_FALSE(image.SaveToFile(scratch.Path("d.gif")));
    EXPECT_FALSE(image.SaveToFile(scratch.Path("noextension")));
    EXPECT_FALSE(image.SaveToFile(scratch.Path("missing/e.png")));
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("d.gif").utf8()));

    EXPECT_TRUE(ImageRep::CanEncodeExtension(u"JPEG"));
    EXPECT_TRUE(ImageRep::CanEncodeExtension(u"tif"));
    EXPECT_FALSE(ImageRep::CanEncodeExtension(u"gif"));
    EXPECT_FALSE(ImageRep::EncodeToFile(nullptr, &png, scratch.Path("f.png")));
}

TEST(ImageRep, NamedImagesComeFromTheResources)
{
    platform::Bundle& bundle = platform::Bundle::main();
    // The main bundle is shared by the whole process, so its path is put back at the end. The
    // checks in between are EXPECT, because a failing ASSERT would return early and leave later
    // tests with the wrong folder.
    const std::filesystem::path saved = bundle.resourcePath();
    bundle.setResourcePath(std::string(KV_TEST_DATA) + "/image");
    ImageRep image;
    EXPECT_TRUE(image.LoadNamedImage(u"rgb"));
    // Named images come back with 4 bytes a pixel, although rgb.png and rgb.jpg both decode to 3
    // when loaded by path.
    EXPECT_EQ(image.GetBytesPerPixel(), 4);
    EXPECT_TRUE(image.LoadNamedImage(u"grey.tif"));
    EXPECT_FALSE(image.LoadNamedImage(u"NoSuchImage"));
    EXPECT_FALSE(image.LoadNamedImage(u""));
    bundle.setResourcePath(saved);
}

TEST(PixelAccessors, WalkRowsOfAnImage)
{
    ImageRep image;
    MakePattern(image, 3, 2, 1);
    PixelRGBA pixel;
    ASSERT_TRUE(image.GetRowAccessor(1, &pixel));
    EXPECT_EQ(pixel.GetCount(), 3);
    // Row 1 starts at byte 3 * 4 = 12. Next moves to byte 16, whose alpha is byte 19.
    EXPECT_EQ(pixel.GetRed(), image.GetBits()[12]);
    EXPECT_TRUE(pixel.Next());
    EXPECT_EQ(pixel.GetAlpha(), image.GetBits()[19]);
    // The accessor points into the image, so what it writes appears in GetBits at once.
    pixel.SetRGBA(1, 2, 3, 4);
    EXPECT_EQ(image.GetBits()[16], 1);
    EXPECT_EQ(image.GetBits()[19], 4);
    EXPECT_FLOAT_EQ(pixel.GetAlphaFraction(), 4 / 255.0f);
    EXPECT_FALSE(image.GetRowAccessor(0, nullptr));

    ASSERT_TRUE(image.GetPixelAccessor(2, 0, &pixel));
    // Pixel 2 of row 0 starts at byte 8, and blue is its third byte: 8 + 2 = 10.
    EXPECT_EQ(pixel.GetBlue(), image.GetBits()[10]);
    ImageRep rgb;
    MakePattern(rgb, 3, 2, 0);
    PixelRGB plain;
    // GetPixelAccessor turns down a 24-bit image even when it is given the matching three-byte
    // accessor.
    EXPECT_FALSE(rgb.GetPixelAccessor(0, 0, &plain));
    EXPECT_EQ(plain.GetBytesPerPixel(), 3);
    EXPECT_EQ(pixel.GetBytesPerPixel(), 4);
}

TEST(PixelAccessors, OwnAndAttachedBuffers)
{
    PixelRGBA pixel;
    EXPECT_FALSE(pixel.Attach(nullptr, 0));
    EXPECT_EQ(pixel.GetAddress(), nullptr);
    EXPECT_FALSE(pixel.Next());
    EXPECT_FALSE(pixel.Allocate(0));
    ASSERT_TRUE(pixel.Allocate(1));
    pixel.SetRGBA(9, 8, 7, 6);
    EXPECT_FALSE(pixel.Next()); // one pixel
    EXPECT_FALSE(pixel.Seek(-1));
    ASSERT_TRUE(pixel.Allocate(3));
    // Index 2 is the last of the three pixels just allocated.
    EXPECT_TRUE(pixel.Seek(2));
    pixel.SetAlpha(5);
    EXPECT_EQ(pixel.GetAlpha(), 5);
    unsigned char mine[8] = {};
    EXPECT_TRUE(pixel.Attach(mine, 2)); // releases the owned buffer
    EXPECT_TRUE(pixel.Next());
    pixel.SetAlpha(77);
    // The second pixel starts at byte 4, so its alpha is byte 7 of the caller's array.
    EXPECT_EQ(mine[7], 77);
}
} // namespace
