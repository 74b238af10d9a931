/*
 * Checks how an image stores its pixels in memory: loading and allocating, refusing bad sizes and
 * formats, converting between layouts, and copying. The fixture takes an engine reference before
 * each test and makes one pooled image, which the tests fill and inspect through its getters.
 * Further images are released by the tests that make them. One test leaves the image alone and
 * looks up enumeration values by name.
 */
#include <gtest/gtest.h>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/gfx/qxGfxRegister.h"
#include "engine/gfx/qxImage.h"

namespace Qon::Gfx
{

class qxImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
        Qon::qxRefVorthex(3200);
        image = qxImage::_instantiateFromPool(nullptr);
    }
    void TearDown() override
    {
        // The image goes first, because it was made while the engine reference was held.
        image->release();
        Qon::qxReleaseVorthex();
    }
    qxImage* image = nullptr;
};

TEST_F(qxImageTest, LoadBufferKeepsItsOwnCopy)
{
    unsigned char pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(image->loadBuffer(pixels, QX_GFX_TEXTURE_FORMAT_R8G8B8, 2, 2), Qon::kSuccess);
    // Writing to the caller's array after the load must not show through: the image's byte 0 stays
    // 1.
    pixels[0] = 99;
    EXPECT_EQ(image->getPixels()[0], 1);
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_EQ(image->getPixelFormat(), QX_GFX_TEXTURE_FORMAT_R8G8B8);
    // 2 x 2 pixels of 3 bytes make 12, so the 6-byte rows are not padded to a multiple of four.
    EXPECT_EQ(image->getImageSize(), 12u);
    EXPECT_EQ(image->getRedBitCount(), 8);
    EXPECT_EQ(image->getAlphaBitCount(), 0);
}

TEST_F(qxImageTest, SizesAndFormatsOutOfRangeAreRefused)
{
    const unsigned char pixel[4] = {};
    EXPECT_EQ(image->loadBuffer(nullptr, QX_GFX_TEXTURE_FORMAT_R8G8B8A8, 1, 1), Qon::kFailure);
    EXPECT_EQ(image->allocateImageMemory(0, 4, QX_GFX_TEXTURE_FORMAT_L8), Qon::kFailure);
    EXPECT_EQ(image->allocateImageMemory(-3, 4, QX_GFX_TEXTURE_FORMAT_L8), Qon::kFailure);
    // This needs 40,000,000,000 bytes. Computed in 32 bits the size would wrap to 1,345,294,336
    // and look plausible.
    EXPECT_EQ(image->allocateImageMemory(100000, 100000, QX_GFX_TEXTURE_FORMAT_R8G8B8A8), Qon::kFailure);
    EXPECT_EQ(image->loadBuffer(pixel, QX_GFX_TEXTURE_FORMAT(40), 1, 1), Qon::kFailure);
    // A refused call must not leave an allocation behind.
    EXPECT_FALSE(image->hasPixels());
    ASSERT_EQ(image->allocateImageMemory(3, 2, QX_GFX_TEXTURE_FORMAT_L8A8), Qon::kSuccess);
    // 3 x 2 pixels of luminance and alpha, two bytes each; the last byte reads 0 because new
    // memory is expected to be cleared.
    EXPECT_EQ(image->getImageSize(), 12u);
    EXPECT_EQ(image->getPixels()[11], 0);
}

TEST_F(qxImageTest, ConvertsBetweenColourFormats)
{
    // Red, green, blue, half-transparent white.
    const unsigned char rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    ASSERT_EQ(image->loadBuffer(rgba, QX_GFX_TEXTURE_FORMAT_R8G8B8A8, 4, 1), Qon::kSuccess);
    struct Case
    {
        QX_GFX_TEXTURE_FORMAT format;
        // The first pixel, opaque red, in the new format; entries from `bytes` on are not
        // compared.
        unsigned char firstBytes[4];
        int bytes;
        unsigned char redAfterRoundTrip;
    };
    // The 16-bit formats are stored low byte first. Red in R5G6B5 is 31 << 11 = 0xF800, so 0x00,
    // 0xF8; in R4G4B4A4 red 15 and alpha 15 make 0xF00F. The grey 76 is 0.299 x 255.
    const Case cases[] = {
        {QX_GFX_TEXTURE_FORMAT_B8G8R8A8, {0, 0, 255, 255}, 4, 255},
        {QX_GFX_TEXTURE_FORMAT_R8G8B8, {255, 0, 0, 0}, 3, 255},
        {QX_GFX_TEXTURE_FORMAT_R5G6B5, {0x00, 0xF8, 0, 0}, 2, 255},
        {QX_GFX_TEXTURE_FORMAT_R4G4B4A4, {0x0F, 0xF0, 0, 0}, 2, 255},
        {QX_GFX_TEXTURE_FORMAT_L8, {76, 0, 0, 0}, 1, 76},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        qxImage* copy = qxImage::_instantiateFromPool(nullptr);
        // Each format starts from a fresh copy, so what one conversion loses does not reach the
        // next.
        ASSERT_EQ(copy->initFrom(image, true), Qon::kSuccess);
        ASSERT_TRUE(copy->canConvert(c.format));
        ASSERT_EQ(copy->convert(c.format), Qon::kSuccess);
        EXPECT_EQ(copy->getPixelFormat(), c.format);
        EXPECT_EQ(copy->getImageSize(), 4u * c.bytes);
        for (int i = 0; i < c.bytes; ++i)
            EXPECT_EQ(copy->getPixels()[i], c.firstBytes[i]) << "byte " << i;
        // Back to RGBA: a full channel survives every colour format; luminance keeps its grey.
        ASSERT_EQ(copy->convert(QX_GFX_TEXTURE_FORMAT_R8G8B8A8), Qon::kSuccess);
        EXPECT_EQ(copy->getPixels()[0], c.redAfterRoundTrip);
        copy->release();
    }
    EXPECT_FALSE(image->canConvert(QX_GFX_TEXTURE_FORMAT_DEPTH32F));
    EXPECT_EQ(image->convert(QX_GFX_TEXTURE_FORMAT_DEPTH32F), Qon::kFailure);
    // A refused conversion leaves the format as it was.
    EXPECT_EQ(image->getPixelFormat(), QX_GFX_TEXTURE_FORMAT_R8G8B8A8);
}

TEST_F(qxImageTest, InitFromWithoutPixelsKeepsNameSizeAndFormat)
{
    const unsigned char pixel[2] = {7, 8};
    image->setName("/textures/brick.png");
    ASSERT_EQ(image->loadBuffer(pixel, QX_GFX_TEXTURE_FORMAT_L8, 2, 1), Qon::kSuccess);
    qxImage* copy = qxImage::_instantiateFromPool(nullptr);
    ASSERT_EQ(copy->initFrom(image, false), Qon::kSuccess);
    EXPECT_STREQ(copy->getName(), "/textures/brick.png");
    EXPECT_EQ(copy->getWidth(), 2);
    EXPECT_EQ(copy->getPixelFormat(), QX_GFX_TEXTURE_FORMAT_L8);
    EXPECT_FALSE(copy->hasPixels());
    EXPECT_EQ(copy->getImageSize(), 0u);
    // Initialising an image from itself is refused.
    EXPECT_EQ(copy->initFrom(copy, true), Qon::kFailure);
    copy->release();
}

TEST_F(qxImageTest, EnumerationsHaveMetaEnums)
{
    Core::qxMetaEnum* draw = getQX_GFX_DRAWMetaEnum();
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw, getQX_GFX_DRAWMetaEnum());
    EXPECT_STREQ(draw->getName(), "QX_GFX_DRAW");
    EXPECT_EQ(draw->getEnumCount(), 6);
    // -1 is none of the values looked up, so a success that writes nothing is caught.
    int value = -1;
    EXPECT_EQ(draw->getEnumValue("QX_GFX_DRAW_TRIANGLE_FAN", value), Qon::kSuccess);
    EXPECT_EQ(value, 5);
    Core::qxMetaEnum* wrap = getQX_GFX_TEXTURE_WRAPMetaEnum();
    EXPECT_EQ(wrap->getEnumValue("QX_GFX_TEXTURE_WRAP_REPEAT", value), Qon::kSuccess);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(getQX_GFX_ALPHA_FUNCTIONMetaEnum()->getEnumValue("QX_GFX_ALPHA_FUNCTION_GREATER", value),
              Qon::kSuccess);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(getQX_GFX_RENDER_MODEMetaEnum()->getEnumValue("QX_GFX_RENDER_MODE_OUTLINE", value),
              Qon::kSuccess);
    EXPECT_EQ(value, 1);
}

TEST_F(qxImageTest, CopiesOfAnImageHoldTheirOwnPixels)
{
    const unsigned char pixels[4] = {1, 2, 3, 4};
    ASSERT_EQ(image->loadBuffer(pixels, QX_GFX_TEXTURE_FORMAT_R8G8B8A8, 1, 1), Qon::kSuccess);
    qxImage* copy = static_cast<qxImage*>(image->createCopy(Core::qxObject::kCopyDeep));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->hasPixels());
    // Different addresses with equal bytes show a separate allocation.
    EXPECT_NE(copy->getPixels(), image->getPixels());
    EXPECT_EQ(copy->getPixels()[3], 4);
    EXPECT_EQ(copy->getWidth(), 1);
    copy->release();
}

} // namespace Qon::Gfx
