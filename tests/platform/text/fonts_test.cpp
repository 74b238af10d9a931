/*
 * Finds fonts by family, measures text and renders it to bitmaps, using the tests' own font
 * configuration so that names and sizes are repeatable. Lookup, measuring and rendering take the
 * same family, traits and size, which lets the tests check a bitmap against the measured extent.
 * The fixture collects log lines, because whether a lookup is silent is part of what is checked.
 */
#include "platform/text/fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"

namespace
{

class FontsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
        // The sink captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        platform::setLogSink([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override { platform::setLogSink({}); }

    std::vector<std::string> m_log;
};

// The darkness of the bitmap's pixel: 0 white, 255 black.
int Ink(const platform::TextBitmap& bitmap, int x, int y)
{
    // Rows are rowBytes apart and pixels four bytes wide. Nothing checks x and y here, so callers
    // must keep them inside the bitmap.
    const uint8_t* p = bitmap.pixels.data() + y * bitmap.rowBytes + x * 4;
    // Averages the three colour bytes and leaves out the fourth, alpha: 255, 255, 255 gives 0.
    return 255 - (p[0] + p[1] + p[2]) / 3;
}

TEST_F(FontsTest, KnownFamilyIsFoundSilently)
{
    auto font = platform::FindFont("DejaVu Sans", true, false, 12.0f);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->family, "DejaVu Sans");
    EXPECT_FALSE(font->isSystem);
    // The file name shows that a real bold face was picked, not just that the flag was set.
    EXPECT_NE(font->file.find("DejaVuSans-Bold.ttf"), std::string::npos);
    EXPECT_EQ(platform::FontFilePath(font.get()), font->file);
    // Family names are matched without regard to case.
    EXPECT_FALSE(platform::FindFont("dejavu sans", false, true, 12.0)->isSystem);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(FontsTest, UnknownFamilyGivesTheSystemFontAndLogsExceptForTahoma)
{
    // Both families fall back to the system font; they differ only in whether a line is logged.
    struct Case
    {
        const char* family;
        bool logged;
    } cases[] = {{"No Such Family", true}, {"Tahoma", false}};
    for (const Case& c : cases)
    {
        // Without this the line from the first case would still be there when the second expects
        // none.
        m_log.clear();
        auto font = platform::FindFont(c.family, true, false, 12.0);
        ASSERT_NE(font, nullptr) << c.family;
        EXPECT_TRUE(font->isSystem) << c.family;
        EXPECT_EQ(font->family, "DejaVu Sans");
        // The fallback is the regular face even though bold was asked for, but it keeps the size.
        EXPECT_FALSE(font->bold);
        EXPECT_EQ(font->size, 12.0);
        if (c.logged)
        {
            ASSERT_EQ(m_log.size(), 1u);
            EXPECT_EQ(m_log[0], std::string("Could not find font named ") + c.family + "\n");
        }
        else
        {
            EXPECT_TRUE(m_log.empty());
        }
    }
    EXPECT_NE(platform::FontFilePathForFace("Arial", false, false, 10.0).find("DejaVuSans.ttf"),
              std::string::npos);
}

TEST_F(FontsTest, MeasuresLinesInWholePixels)
{
    auto one = platform::MeasureString("Hello", "DejaVu Sans", false, false, 20.0);
    auto two = platform::MeasureString("Hello\nHello world", "DejaVu Sans", false, false, 20.0);
    EXPECT_GT(one.width, 40);
    EXPECT_GE(one.height, 20);
    EXPECT_LT(one.height, 30);
    // The width is that of the longest line, here "Hello world".
    EXPECT_GT(two.width, one.width);
    // Extents are whole pixels, so rounding may put two lines one pixel away from twice one line.
    EXPECT_NEAR(two.height, 2 * one.height, 1);
    // Twice the size, about twice the extent.
    auto big = platform::MeasureString("Hello", "DejaVu Sans", false, false, 40.0);
    EXPECT_NEAR(big.width, 2 * one.width, 2);
    // Empty text has no width, and size 0 has no height.
    EXPECT_EQ(platform::MeasureString("", "DejaVu Sans", false, false, 20.0).width, 0);
    EXPECT_EQ(platform::MeasureString("x", "DejaVu Sans", false, false, 0.0).height, 0);
}

TEST_F(FontsTest, SmallTextIsRenderedAtDoubleSizeAndHalved)
{
    platform::TextBitmap ten, twenty, eleven;
    ASSERT_TRUE(platform::RenderTextBitmap("Hg", "DejaVu Sans", false, false, 10, ten));
    ASSERT_TRUE(platform::RenderTextBitmap("Hg", "DejaVu Sans", false, false, 20, twenty));
    ASSERT_TRUE(platform::RenderTextBitmap("Hg", "DejaVu Sans", false, false, 11, eleven));
    // Size 10 is drawn at 20 and halved, odd extents rounding up: 41 pixels would become 21.
    EXPECT_EQ(ten.width, (twenty.width + 1) / 2);
    EXPECT_EQ(ten.height, (twenty.height + 1) / 2);
    auto measured = platform::MeasureString("Hg", "DejaVu Sans", false, false, 11.0);
    // Size 11 is already drawn directly, so the bitmap has exactly the measured extent.
    EXPECT_EQ(eleven.width, measured.width);
    EXPECT_EQ(eleven.height, measured.height);
    for (const auto* bitmap : {&ten, &eleven})
    {
        EXPECT_EQ(bitmap->bitsPerPixel, 32);
        EXPECT_EQ(bitmap->rowBytes, bitmap->width * 4);
        // The halving is finished inside the bitmap and leaves nothing for the caller to scale.
        EXPECT_EQ(bitmap->displayScale, 1.0);
    }
}

TEST_F(FontsTest, RendersBlackOnWhiteTopRowFirst)
{
    platform::TextBitmap bitmap;
    ASSERT_TRUE(platform::RenderTextBitmap("T", "DejaVu Sans", false, false, 40, bitmap));
    // The bar of a T is near the top, its stem reaches the baseline; the corner below the bar is white.
    int topInk = 0, bottomCornerInk = 0;
    // Takes the darkest pixel of a row a quarter of the way down, so the bar's exact left and
    // right ends don't matter.
    for (int x = 0; x < bitmap.width; ++x)
        topInk = std::max(topInk, Ink(bitmap, x, bitmap.height / 4));
    // One pixel from the left and three fifths down is below the bar and left of the stem; it
    // would be dark if the rows came bottom first.
    bottomCornerInk = Ink(bitmap, 1, bitmap.height * 3 / 5);
    EXPECT_GT(topInk, 200);
    EXPECT_LT(bottomCornerInk, 30);
    EXPECT_EQ(Ink(bitmap, 0, 0), 0);
    EXPECT_EQ(bitmap.pixels[3], 255); // opaque
}

TEST_F(FontsTest, WideTextIsScaledIntoTheLimitedImage)
{
    const std::string text(150, 'W');
    auto measured = platform::MeasureString(text, "DejaVu Sans", false, false, 40.0);
    // The text must be wider than the limit, or no scaling would take place and the checks below
    // would mean nothing.
    ASSERT_GT(measured.width, platform::kMaxTextImageSide);
    platform::TextBitmap bitmap;
    ASSERT_TRUE(platform::RenderTextBitmap(text, "DejaVu Sans", false, false, 40, bitmap));
    // A measured width of 4096 would give 0.5: the image is 2048 wide, its height is halved and
    // cut to a whole number, and displayScale is 2, the factor back to the real size.
    const double f = 2048.0 / measured.width;
    EXPECT_EQ(bitmap.width, 2048);
    EXPECT_EQ(bitmap.height, static_cast<int>(measured.height * f));
    EXPECT_DOUBLE_EQ(bitmap.displayScale, measured.width / 2048.0);
    // The whole text is in the image: the last letter's ink reaches the right edge.
    int inkNearEnd = 0;
    // Searches the last 20 columns over the full height; text cut off on the right instead of
    // scaled could also leave ink here, so the exact width and height above are needed too.
    for (int x = bitmap.width - 20; x < bitmap.width; ++x)
        for (int y = 0; y < bitmap.height; ++y)
            inkNearEnd = std::max(inkNearEnd, Ink(bitmap, x, y));
    EXPECT_GT(inkNearEnd, 100);
}

TEST_F(FontsTest, NothingToRender)
{
    platform::TextBitmap bitmap;
    EXPECT_FALSE(platform::RenderTextBitmap("", "DejaVu Sans", false, false, 12, bitmap));
    EXPECT_FALSE(platform::RenderTextBitmap("x", "DejaVu Sans", false, false, 0, bitmap));
    // A refused call leaves the fresh bitmap without pixels.
    EXPECT_TRUE(bitmap.pixels.empty());
}

} // namespace

// Unlike an unknown family, these names count as found: isSystem stays false and nothing is
// logged, whatever the case of the letters.
TEST_F(FontsTest, MacFamiliesMapToTheirKindOfFaceSilently)
{
    struct Case
    {
        const char* family;
        const char* expected;
    } cases[] = {{"Lucida Grande", "DejaVu Sans"},
                 {"lucida grande", "DejaVu Sans"},
                 {"Geneva", "DejaVu Sans"},
                 // The tests' fonts have no monospaced face: fontconfig gives its nearest.
                 {"Monaco", "DejaVu Sans"}};
    for (const Case& c : cases)
    {
        auto font = platform::FindFont(c.family, false, false, 10.0);
        ASSERT_NE(font, nullptr) << c.family;
        EXPECT_EQ(font->family, c.expected) << c.family;
        EXPECT_FALSE(font->isSystem) << c.family;
        // Found again from the kept faces, still without a word.
        EXPECT_EQ(platform::FindFont(c.family, false, false, 14.0)->file, font->file) << c.family;
    }
    // The log is not cleared between the cases, so this covers every lookup above.
    EXPECT_TRUE(m_log.empty());
}
