/*
 * Checks how the kit measures an image in pixels, finds images by name in a bundle and encodes
 * them as PNG or JPEG. The images under test hold either opaque one-colour bitmaps or
 * representations with a null pointer and just a pixel size. The main bundle's resource path and
 * the log sink outlive a single test, so the tests that replace them undo that at their end.
 */
#include "appkit/imagecategory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/base/bundle.h"
#include "platform/base/log.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"

namespace
{

using platform::BitmapImageRep;
using platform::Image;
using platform::Size;

std::shared_ptr<BitmapImageRep> bitmapOf(int w, int h, uint8_t r = 0, uint8_t g = 0, uint8_t b = 0)
{
    std::shared_ptr<BitmapImageRep> bitmap(
        BitmapImageRep::create(w, h, 8, 4, true, false, BitmapImageRep::ColorSpace::DeviceRGB, 0, 0, 0));
    // The buffer is filled as one run of four-byte pixels, which relies on rows without padding:
    // for 3 x 2 the last pixel starts at byte 20.
    for (int i = 0; i < w * h; ++i)
    {
        uint8_t* p = bitmap->bitmapData() + size_t(i) * 4;
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 255;
    }
    return bitmap;
}

TEST(ImageCategory, PixelSizeComesFromTheLargestBitmap)
{
    auto image = Image::withSize({10, 10});
    EXPECT_EQ(appkit::sizeInPixels(*image), (Size{10, 10})); // no representations: points
    image->addRepresentation(bitmapOf(10, 10));              // 72 dpi
    image->addRepresentation(bitmapOf(20, 20));              // 144 dpi
    // Neither the first nor the last bitmap is the largest, so the order of adding cannot give the
    // expected answer.
    image->addRepresentation(bitmapOf(15, 15));
    EXPECT_EQ(appkit::sizeInPixels(*image), (Size{20, 20}));

    // The first representation counts whatever its kind; later ones only when they are bitmaps.
    auto mixed = Image::withSize({10, 10});
    mixed->addRepresentation(platform::ImageRepresentation{nullptr, 4, 4});
    mixed->addRepresentation(platform::ImageRepresentation{nullptr, 40, 40});
    EXPECT_EQ(appkit::sizeInPixels(*mixed), (Size{4, 4}));
    // The bitmap beats the 4 x 4 of the first representation, while the larger 40 x 40 is still
    // passed over.
    mixed->addRepresentation(bitmapOf(5, 5));
    EXPECT_EQ(appkit::sizeInPixels(*mixed), (Size{5, 5}));
}

TEST(ImageCategory, ImagesOfTheKitsFolderAreFoundOnceAndKeptByName)
{
    const platform::Bundle& bundle = platform::Bundle::main();
    auto end = appkit::imageNamed("TitleBarEnd", bundle);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->size(), (Size{1, 17}));
    // Equal pointers show that the second lookup returns the same image, not a second copy.
    EXPECT_EQ(appkit::imageNamed("TitleBarEnd", bundle), end);
    EXPECT_EQ(Image::registeredImage("TitleBarEnd"), end);
    EXPECT_EQ(appkit::imageNamed("NoSuchImage", bundle), nullptr);
    // A name that climbs out to a neighbouring folder must find nothing either.
    EXPECT_EQ(appkit::imageNamed("../Samples/red-box", bundle), nullptr);
}

TEST(ImageCategory, AFileThatIsNoImageIsNone)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kit-images-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "RKit");
    // The file starts with the PNG signature but has no chunks, so only real decoding can reject
    // it. The temporary stream closes at the end of the statement, before the lookup reads the
    // file.
    std::ofstream(dir / "RKit" / "Broken.png") << "\x89PNG\r\n\x1a\n not really";
    const std::filesystem::path previous = platform::Bundle::main().resourcePath();
    platform::Bundle::main().setResourcePath(dir);
    EXPECT_EQ(appkit::imageNamed("Broken", platform::Bundle::main()), nullptr);
    EXPECT_EQ(Image::registeredImage("Broken"), nullptr);
    // The checks above are EXPECTs, so a failed one still reaches this restore.
    platform::Bundle::main().setResourcePath(previous);
    std::filesystem::remove_all(dir);
}

TEST(ImageCategory, EncodedFormsRoundTripAndKeepTheFlippedState)
{
    auto image = Image::withSize({3, 2});
    image->addRepresentation(bitmapOf(3, 2, 200, 100, 50));
    image->setFlipped(true);
    const std::vector<uint8_t> png = appkit::pngData(*image);
    EXPECT_TRUE(image->isFlipped());
    auto decoded = BitmapImageRep::fromData(png);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->pixelsWide(), 3);
    uint8_t rgba[4];
    // PNG is lossless, so the last pixel must match exactly; JPEG is not, and below it is only
    // checked for being non-empty.
    decoded->colorAt(2, 1, rgba);
    EXPECT_EQ(rgba[0], 200);
    EXPECT_EQ(rgba[1], 100);
    EXPECT_EQ(rgba[2], 50);
    EXPECT_FALSE(appkit::jpegData(*image).empty());

    // Without a bitmap the image is drawn into one of its pixel size.
    auto drawn = Image::withSize({3, 2});
    // 6 x 4 pixels on 3 x 2 points tell the pixel size from the point size.
    drawn->addRepresentation(platform::ImageRepresentation{nullptr, 6, 4});
    auto bitmap = appkit::bitmapImageRep(*drawn);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->pixelsWide(), 6);
    EXPECT_EQ(bitmap->pixelsHigh(), 4);
}

TEST(ImageCategory, NoBitmapGivesNoDataAndSaysSo)
{
    std::vector<std::string> log;
    platform::setLogSink([&](const std::string& line) { log.push_back(line); });
    auto empty = Image::withSize({0, 0});
    EXPECT_TRUE(appkit::pngData(*empty).empty());
    EXPECT_TRUE(appkit::jpegData(*empty).empty());
    EXPECT_FALSE(appkit::writeToPngFile(*empty, std::filesystem::temp_directory_path() /
                                                    ("kit-never-" + std::to_string(::getpid()) + ".png")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() /
                                         ("kit-never-" + std::to_string(::getpid()) + ".png")));
    // The sink holds a reference to the local vector, so it is removed before that vector goes
    // away.
    platform::setLogSink({});
    EXPECT_NE(std::find(log.begin(), log.end(), "Unable to create bitmap rep for PNG data.\n"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Unable to create bitmap rep for JPEG data.\n"), log.end());
}

} // namespace
