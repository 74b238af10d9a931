/*
 * Fills tool palettes with buttons and checks the frames that result from growing, snapping,
 * turning and restoring. The layout is sums of cell size, a margin of 2 on each side and a mini
 * bar of 12, with the top edge held in place as the height changes. A palette is a column
 * (orientation 0) or a row (1), and snapping or a saved frame can switch between them.
 */
#include "appkit/toolpalette.h"

#include "kit_helpers.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "platform/views/matrix.h"

namespace
{

using appkit::RKToolPalette;
using kittest::KitTest;
using platform::Rect;
using platform::Size;

// The size in points equals the size in pixels, so the tests can reason with a single pair of
// numbers.
std::shared_ptr<platform::Image> imageOf(int w, int h)
{
    auto image = platform::Image::withSize({double(w), double(h)});
    image->addRepresentation(std::shared_ptr<platform::BitmapImageRep>(platform::BitmapImageRep::create(
        w, h, 8, 4, true, false, platform::BitmapImageRep::ColorSpace::DeviceRGB, 0, 0, 0)));
    return image;
}

using ToolPaletteTest = KitTest;

TEST_F(ToolPaletteTest, OpensAtTheTopLeftAndTheNinthButtonAddsOneCell)
{
    RKToolPalette palette(0);
    // One 32-point cell, 2 points around it, a 12-point mini bar on top.
    EXPECT_EQ(palette.frame(), (Rect{0, 730, 36, 48}));
    EXPECT_EQ(palette.titleView()->frame(), (Rect{0, 36, 36, 12}));
    // Eight cells give 8 * 32 + 4 + 12 = 272 in height, and the ninth adds 32 for 304. The origin
    // drops by as much, so the top stays at 506 + 272 = 474 + 304 = 778.
    for (int i = 0; i < 8; ++i)
        palette.addButton(imageOf(24, 24), nullptr, "", -1);
    EXPECT_EQ(palette.frame(), (Rect{0, 506, 36, 272}));
    palette.addButton(imageOf(24, 24), nullptr, "", 77);
    EXPECT_EQ(palette.frame(), (Rect{0, 474, 36, 304}));
    EXPECT_EQ(palette.buttonMatrix()->frame(), (Rect{2, 2, 32, 288}));
    EXPECT_EQ(palette.titleView()->frame(), (Rect{0, 292, 36, 12}));
    // A tag of -1 is replaced by the button's index, while an explicit tag such as 77 is kept.
    EXPECT_EQ(palette.buttonAtIndex(3)->tag(), 3);
    EXPECT_EQ(palette.buttonAtIndex(8)->tag(), 77);
    EXPECT_EQ(palette.buttonAtIndex(9), nullptr);
    EXPECT_FALSE(log.empty());
}

TEST_F(ToolPaletteTest, ImagesAreBroughtToTheButtonSize)
{
    struct Row
    {
        int controlSize, w, h;
        Size expected;
        bool same;
    };
    // Control size 0 aims at 24 x 24 and 1 at 16 x 16. An image within 2 of 24 both ways comes
    // back as the same object, so 22 x 26 is kept, but 27 x 24 is 3 off and gets resized.
    const Row rows[] = {
        {0, 32, 32, {24, 24}, false}, {0, 25, 23, {25, 23}, true},  {0, 22, 26, {22, 26}, true},
        {0, 27, 24, {24, 24}, false}, {1, 24, 24, {16, 16}, false}, {1, 16, 17, {16, 17}, true},
    };
    for (const Row& row : rows)
    {
        auto image = imageOf(row.w, row.h);
        auto adjusted = appkit::ImageWithAdjustedSize(image, row.controlSize);
        ASSERT_NE(adjusted, nullptr);
        EXPECT_EQ(adjusted->size(), row.expected) << row.w << " x " << row.h;
        EXPECT_EQ(adjusted == image, row.same);
    }
    EXPECT_EQ(appkit::ImageWithAdjustedSize(nullptr, 0), nullptr);
}

TEST_F(ToolPaletteTest, TurnsNearTheTopAndTheSidesButNotInTheCorner)
{
    RKToolPalette palette(1);
    for (int i = 0; i < 3; ++i)
        palette.addButton(imageOf(16, 16), nullptr, "", -1);
    // A column of three 24-point cells: 28 wide, 72 + 4 + 12 high.
    ASSERT_EQ(palette.frame(), (Rect{0, 690, 28, 88}));
    // In the top-left corner it stays a column.
    EXPECT_EQ(palette.snapFrame({60, 690, 28, 88}), (Rect{60, 690, 28, 88}));
    EXPECT_EQ(palette.orientation(), 0);
    // Its top 25 points under the screen's top, 500 from the sides: it turns into a row.
    palette.setFrameOrigin({500, 665});
    palette.snapFrame({500, 665, 28, 88});
    EXPECT_EQ(palette.orientation(), 1);
    // The top edge stays put through the turn: 665 + 88 = 725 + 28 = 753. The mini bar moves to
    // the left end, so the buttons start at 12 + 2 = 14.
    EXPECT_EQ(palette.frame(), (Rect{500, 725, 88, 28}));
    EXPECT_EQ(palette.titleView()->frame(), (Rect{0, 0, 12, 28}));
    EXPECT_EQ(palette.buttonMatrix()->frame(), (Rect{14, 2, 72, 24}));
    EXPECT_EQ(palette.numberOfButtons(), 3);
    // Near the left side and 100 points under the top it turns back.
    palette.setFrameOrigin({20, 650});
    palette.snapFrame({20, 650, 88, 28});
    EXPECT_EQ(palette.orientation(), 0);
    EXPECT_EQ(palette.frame(), (Rect{20, 590, 28, 88}));
    // Near the right side by its right edge as well.
    palette.setOrientation(1);
    palette.setFrameOrigin({1180, 400});
    // The right edge is at 1180 + 88 = 1268, close to the side of a screen 1280 wide, although the
    // left edge is far from both sides.
    palette.snapFrame({1180, 400, 88, 28});
    EXPECT_EQ(palette.orientation(), 0);
}

TEST_F(ToolPaletteTest, ASavedFrameWiderThanHighRestoresARow)
{
    RKToolPalette palette(1);
    // The title is part of the defaults key, so it has to be set before a frame is looked up.
    palette.setTitle(platform::String::fromUTF8("Tools"));
    for (int i = 0; i < 3; ++i)
        palette.addButton(imageOf(16, 16), nullptr, "", -1);
    EXPECT_FALSE(palette.setFrameFromDefault());
    platform::UserDefaults::standard().setString("RKToolPalette_Tools_frame", "300 400 88 28 0 0 1280 800");
    EXPECT_TRUE(palette.setFrameFromDefault());
    EXPECT_EQ(palette.orientation(), 1);
    EXPECT_EQ(palette.frame(), (Rect{300, 400, 88, 28}));
    // Off the screen it is pulled back.
    platform::UserDefaults::standard().setString("RKToolPalette_Tools_frame", "1250 790 88 28 0 0 1280 800");
    EXPECT_TRUE(palette.setFrameFromDefault());
    // x becomes 1280 - 88 = 1192 and y becomes 778 - 28 = 750, so the top limit is 778 and not the
    // full height of 800.
    EXPECT_EQ(palette.frame(), (Rect{1192, 750, 88, 28}));
    // Too few numbers or values that are not numbers are refused, and the palette keeps the frame
    // it had.
    for (const char* bad : {"1", "1 2 3", "nan nan nan nan"})
    {
        platform::UserDefaults::standard().setString("RKToolPalette_Tools_frame", bad);
        EXPECT_FALSE(palette.setFrameFromDefault()) << bad;
    }
    EXPECT_EQ(palette.frame(), (Rect{1192, 750, 88, 28}));
    // Writes the frame back in the format read above: x, y, width and height, then the screen's
    // rectangle.
    palette.finishedMoving();
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("RKToolPalette_Tools_frame"),
              "1192 750 88 28 0 0 1280 800");
}

} // namespace
