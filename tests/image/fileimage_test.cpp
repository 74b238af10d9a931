/*
 * Exercises the holder of encoded image bytes: it takes them from memory, from a file or from an
 * encoder, finds format, size and quality, and writes, compares or decodes them. The helpers read
 * the same fixture files as raw bytes, so what the holder keeps can be checked byte for byte.
 * Files written here go to a scratch folder that is removed at the end of the test.
 */
#include "image/fileimage.h"
#include "image/imagerep.h"
#include "tests/image/image_helpers.h"

#include <cstdlib>
#include <gtest/gtest.h>

using tavrel::imageutils::ImageRep;

namespace
{
// Copies the held bytes, or gives an empty vector when the data pointer is null, so that holders
// can be compared by value.
std::vector<unsigned char> bytesOf(const FileImage& file)
{
    return file.data_ ? std::vector<unsigned char>(file.data_, file.data_ + file.length_)
                      : std::vector<unsigned char>();
}

TEST(FileImage, Construction)
{
    FileImage file;
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(file.length_, 0u);
    EXPECT_EQ(file.format_, 0u);
    EXPECT_EQ(file.quality_, 70);
    EXPECT_EQ(file.width_ + file.height_ + file.bytes_per_pixel_, 0u);
}

TEST(FileImage, SetDataFindsFormatSizeAndQuality)
{
    const std::vector<unsigned char> jpeg = FileBytes(ImagePath("rgb.jpg").utf8());
    FileImage file;
    // A quality of -1 asks for an estimate from the JPEG data; a given value, like the 85 below,
    // is stored as it is.
    ASSERT_TRUE(file.SetData(static_cast<uint32_t>(jpeg.size()), jpeg.data(), -1));
    EXPECT_EQ(file.format_, FileImage::kFormatJPEG);
    EXPECT_EQ(file.quality_, 95); // written at 95
    EXPECT_EQ(file.width_, 16u);
    EXPECT_EQ(file.height_, 16u);
    EXPECT_EQ(file.bytes_per_pixel_, 3u);
    EXPECT_EQ(bytesOf(file), jpeg);

    ASSERT_TRUE(file.SetData(static_cast<uint32_t>(jpeg.size()), jpeg.data(), 85));
    EXPECT_EQ(file.quality_, 85);

    FileImage loaded;
    // Loading estimates the quality anew, so this 12 must not survive it.
    loaded.quality_ = 12;
    ASSERT_TRUE(loaded.LoadFromFile(ImagePath("rgb.jpg")));
    EXPECT_EQ(loaded.quality_, 95);
    EXPECT_EQ(bytesOf(loaded), jpeg);

    const std::vector<unsigned char> png = FileBytes(ImagePath("rgba.png").utf8());
    // The holder still has the JPEG; the new data must replace its bytes, format, depth and
    // quality.
    ASSERT_TRUE(file.SetData(static_cast<uint32_t>(png.size()), png.data(), -1));
    EXPECT_EQ(file.format_, FileImage::kFormatPNG);
    EXPECT_EQ(file.quality_, -1); // only JPEG data gets an estimate
    EXPECT_EQ(file.bytes_per_pixel_, 4u);
}

TEST(FileImage, LoadFromFileReadsTheHeaderFormats)
{
    // The depth is that of the stored pixels, so the palette images count 1 byte per pixel.
    const struct
    {
        const char* name;
        uint32_t format;
        uint32_t bytesPerPixel;
    } cases[] = {{"rgb.png", FileImage::kFormatPNG, 3},   {"palette.gif", FileImage::kFormatGIF, 1},
                 {"rgb.tif", FileImage::kFormatTIFF, 3},  {"pal8.bmp", FileImage::kFormatBMP, 1},
                 {"grey.jpg", FileImage::kFormatJPEG, 1}, {"bgra32.bmp", FileImage::kFormatBMP, 4}};
    for (const auto& c : cases)
    {
        FileImage file;
        ASSERT_TRUE(file.LoadFromFile(ImagePath(c.name))) << c.name;
        EXPECT_EQ(file.format_, c.format) << c.name;
        EXPECT_EQ(file.bytes_per_pixel_, c.bytesPerPixel) << c.name;
        EXPECT_EQ(bytesOf(file), FileBytes(ImagePath(c.name).utf8())) << c.name;
    }
}

TEST(FileImage, BrokenBytesAreNotKept)
{
    const char text[] = "no image here";
    FileImage file;
    // Set beforehand to show that refused data leaves the format alone while the length stays 0.
    file.format_ = FileImage::kFormatGIF;
    EXPECT_FALSE(file.SetData(sizeof(text), reinterpret_cast<const unsigned char*>(text), -1));
    EXPECT_EQ(file.length_, 0u);
    EXPECT_EQ(file.format_, FileImage::kFormatGIF); // kept from before
    EXPECT_FALSE(file.SetData(0, nullptr, -1));

    for (const std::string& name : InvalidImageNames())
    {
        const std::vector<unsigned char> bytes = FileBytes(InvalidImagePath(name).utf8());
        // The capture spans both the memory and the file route, as neither may print anything. It
        // has to be closed by GetCapturedStderr before the next round, because gtest allows one
        // stderr capture at a time.
        testing::internal::CaptureStderr();
        FileImage broken;
        EXPECT_FALSE(broken.SetData(static_cast<uint32_t>(bytes.size()), bytes.data(), -1)) << name;
        EXPECT_EQ(broken.length_, 0u) << name;
        EXPECT_EQ(broken.width_, 0u) << name;
        FileImage loaded;
        // The load may let a broken file through as long as the decoder then refuses it; after a
        // failed load the decoder is not asked.
        EXPECT_FALSE(loaded.LoadFromFile(InvalidImagePath(name)) && ImageRep().DecodeFileImage(loaded))
            << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
    }
    FileImage psd;
    EXPECT_FALSE(psd.LoadFromFile(ImagePath("refused.psd")));
    EXPECT_EQ(psd.length_, 0u);
}

TEST(FileImage, ExtensionsAndFormats)
{
    EXPECT_EQ(FileImage::FormatFromExtension(u"JPEG"), 1u);
    EXPECT_EQ(FileImage::FormatFromExtension(u"jpg"), 1u);
    EXPECT_EQ(FileImage::FormatFromExtension(u"Tiff"), 3u);
    // Case is ignored but spelling is not: "pct" gives 6, while "pict" is unknown and gives 0.
    EXPECT_EQ(FileImage::FormatFromExtension(u"pct"), 6u);
    EXPECT_EQ(FileImage::FormatFromExtension(u"pict"), 0u);
    EXPECT_EQ(FileImage::FormatFromExtension(u"psd"), 8u);
    // The way back is not one to one: "JPEG" and "jpg" both give 1, and 1 gives "jpg". Numbers
    // outside 1 to 8 give an empty name.
    EXPECT_EQ(FileImage::ExtensionFromFormat(1), ustring("jpg"));
    EXPECT_EQ(FileImage::ExtensionFromFormat(7), ustring("tga"));
    EXPECT_EQ(FileImage::ExtensionFromFormat(0), ustring());
    EXPECT_EQ(FileImage::ExtensionFromFormat(9), ustring());
    FileImage file;
    file.format_ = FileImage::kFormatPNG;
    EXPECT_TRUE(file.IsFormat(u"PNG"));
    EXPECT_FALSE(file.IsFormat(u"gif"));
}

TEST(FileImage, WriteFileKeepsTheBytesAndTheFormat)
{
    ScratchFolder scratch;
    FileImage file;
    ASSERT_TRUE(file.LoadFromFile(ImagePath("rgb.png")));
    // The bytes are written as they are, never converted, so a name that asks for another known
    // format is refused before a file appears. A name with no extension, or with one that is no
    // image format, is accepted.
    EXPECT_FALSE(file.WriteFile(scratch.Path("out.jpg")));
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("out.jpg").utf8()));
    ASSERT_TRUE(file.WriteFile(scratch.Path("out")));
    EXPECT_EQ(FileBytes(scratch.Path("out").utf8()), bytesOf(file));
    ASSERT_TRUE(file.WriteFile(scratch.Path("out.txt"))); // names no image format
    // A missing folder is not created; the write fails.
    EXPECT_FALSE(file.WriteFile(scratch.Path("missing/out.png")));
    FileImage empty;
    EXPECT_FALSE(empty.WriteFile(scratch.Path("empty.png")));
}

TEST(FileImage, EncodeChoosesTheEncoderAndDepth)
{
    ImageRep rgb;
    MakePattern(rgb, 5, 4, 0);
    FileImage file;
    ASSERT_TRUE(file.Encode(rgb, FileImage::kFormatBMP, 0));
    EXPECT_EQ(file.format_, FileImage::kFormatBMP);
    // The pattern has 3 bytes per pixel, but the BMP is made with 4.
    EXPECT_EQ(file.bytes_per_pixel_, 4u);
    EXPECT_EQ(file.width_, 5u);
    EXPECT_EQ(file.height_, 4u);
    EXPECT_EQ(file.data_[0], 'B');

    ASSERT_TRUE(file.Encode(rgb, 6, 4)); // PICT cannot be written: PNG instead
    EXPECT_EQ(file.format_, FileImage::kFormatPNG);
    EXPECT_EQ(file.bytes_per_pixel_, 3u);
    // The 4 passed in is not taken as a quality here; the field reads 70.
    EXPECT_EQ(file.quality_, 70);

    ASSERT_TRUE(file.Encode(rgb, FileImage::kFormatTIFF, 0));
    EXPECT_EQ(file.format_, FileImage::kFormatTIFF);
    ASSERT_TRUE(file.Encode(rgb, FileImage::kFormatJPEG, 80));
    EXPECT_EQ(file.format_, FileImage::kFormatJPEG);
    EXPECT_EQ(file.quality_, 80);
    EXPECT_EQ(file.bytes_per_pixel_, 4u);

    ImageRep empty;
    // A failed encode also drops the JPEG held until now, whereas refused data leaves the format
    // field as it was.
    EXPECT_FALSE(file.Encode(empty, FileImage::kFormatPNG, 4));
    EXPECT_FALSE(file.IsValid());
}

// Encoded and decoded again, PNG, BMP and TIFF give back the very pixels.
TEST(FileImage, LosslessFormatsRoundTripExactly)
{
    for (int format : {0, 1})
        for (uint32_t encoding : {FileImage::kFormatPNG, FileImage::kFormatBMP, FileImage::kFormatTIFF})
        {
            ImageRep image;
            MakePattern(image, 13, 9, format);
            FileImage file;
            ASSERT_TRUE(file.Encode(image, encoding, 4));
            ImageRep back;
            ASSERT_TRUE(back.DecodeFileImage(file));
            // The decoded image has 3 or 4 bytes per pixel, so the source is widened to 4 and,
            // where needed, cut back to 3 before the bytes are compared.
            ImageRep expected;
            expected.CopyFrom(image);
            expected.ConvertTo32Bit();
            if (back.GetBytesPerPixel() == 3)
                expected.ConvertTo24Bit();
            EXPECT_EQ(BytesOf(back), BytesOf(expected)) << format << " as " << encoding;
        }
}

TEST(FileImage, JpegQualityEstimateIsWithinOne)
{
    ImageRep image;
    MakePattern(image, 16, 16, 0);
    for (int quality : {10, 15, 20, 25, 30, 40, 50, 55, 60, 70, 75, 80, 85, 90, 95, 98, 100})
    {
        FileImage encoded;
        ASSERT_TRUE(encoded.Encode(image, FileImage::kFormatJPEG, quality));
        // A second holder gets only the bytes, so its quality must come from them and not from the
        // value the encoder was given.
        FileImage file;
        ASSERT_TRUE(file.SetData(encoded.length_, encoded.data_, -1));
        EXPECT_NEAR(file.quality_, quality, 1) << quality;
    }
}

TEST(FileImage, SamenessIgnoresQuality)
{
    FileImage a, b;
    ASSERT_TRUE(a.LoadFromFile(ImagePath("rgb.jpg")));
    ASSERT_TRUE(b.CopyFrom(a));
    b.quality_ = 10;
    EXPECT_TRUE(a.IsSame(&b));
    EXPECT_TRUE(a.IsSame(&a));
    EXPECT_FALSE(a.IsSame(nullptr));
    // One flipped bit leaves length, format and size equal, so only comparing the bytes themselves
    // can tell the two apart.
    b.data_[b.length_ - 3] ^= 1;
    EXPECT_FALSE(a.IsSame(&b));
    FileImage empty1, empty2;
    // Two empty holders do not count as the same.
    EXPECT_FALSE(empty1.IsSame(&empty2));
    // Copying onto itself must keep the bytes: had they been lost, the copy made next could not
    // compare as the same.
    EXPECT_TRUE(a.CopyFrom(a));
    EXPECT_TRUE(empty1.CopyFrom(a));
    EXPECT_TRUE(empty1.IsSame(&a));
}
} // namespace
