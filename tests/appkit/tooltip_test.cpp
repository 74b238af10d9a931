/*
 * Drives the two tooltip controllers and their view on a virtual clock, so delays are stepped
 * through instead of waited for. A static request goes to a shared controller, whose window
 * appears once advance() has run the main run loop to the due time and goes again when the hide
 * timer fires. Controllers, run loop and screen list outlive a test, so the fixture puts them back
 * around each one. The drawing tests need no window: they render a view into a cairo surface and
 * read its pixels.
 */
#include "appkit/tooltip.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "platform/text/fonts.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"

namespace
{

using appkit::RKToolTipController;
using appkit::ToolTipController;
using platform::Point;
using platform::Rect;
using platform::String;

class ToolTipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pinned fonts: the same sizes on every machine.
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
        // Timers left over from an earlier test would otherwise fire during this one's advance()
        // calls.
        platform::RunLoop::main().reset();
    }
    void TearDown() override
    {
        // Both kinds of tip are hidden before the loop is reset and the screens are taken away, so
        // no visible tip is carried into the next test.
        ToolTipController::hideToolTip();
        RKToolTipController::hideToolTip();
        platform::RunLoop::main().reset();
        platform::Screen::setScreens({});
    }
    // A step of 0.0 is useful too: it runs what is already due, which is how tips asked for
    // without delay get shown.
    static void advance(double seconds) { platform::RunLoop::main().advance(seconds); }

    // As a member it is constructed before SetUp() and destroyed after TearDown(), so the run loop
    // calls in both also happen under virtual time.
    platform::VirtualClockScope m_clock;
};

// The colour of a pixel of the view drawn as its window shows it (y up, origin bottom left).
std::vector<int> pixelOf(appkit::RKToolTipView& view, int x, int yFromBottom)
{
    const Rect b = view.bounds();
    const int w = static_cast<int>(b.width), h = static_cast<int>(b.height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // Cairo's y runs down and the view's runs up. Together the two calls map y to h - y, so the
    // view's bottom edge lands on the last row.
    cairo_translate(cr, 0, h);
    cairo_scale(cr, 1, -1);
    view.drawHierarchy(cr, b);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // For a view 10 high, yFromBottom 0 reads row 9 and yFromBottom 9 reads row 0.
    const int row = h - 1 - yFromBottom;
    // The stride is in bytes, so it is applied before the cast to 32-bit words. ARGB32 keeps red
    // in bits 16 to 23, green in 8 to 15 and blue in 0 to 7 of a native-endian word.
    const auto word =
        reinterpret_cast<const std::uint32_t*>(data + row * cairo_image_surface_get_stride(surface))[x];
    cairo_surface_destroy(surface);
    return {static_cast<int>((word >> 16) & 0xFF), static_cast<int>((word >> 8) & 0xFF),
            static_cast<int>(word & 0xFF)};
}

TEST_F(ToolTipTest, TipsSitBelowRightOfThePointAndStayOnTheirScreen)
{
    // Two small screens side by side, so that a tip passes their edges.
    platform::Screen::setScreens({platform::Screen({0, 0, 400, 300}, {0, 0, 400, 300}),
                                  platform::Screen({400, 0, 60, 300}, {400, 0, 60, 300})});
    struct Case
    {
        const char* name;
        std::string text;
        Point at;
        // Besides NaN, -1 marks a tip flush with its screen's right edge. That x depends on the
        // measured text width, so the loop works it out.
        double expectedX; // NaN: P.x + 4
    };
    // NaN compares unequal to everything, itself included, so a plain case fails both == tests
    // below and has to be recognised with std::isnan.
    const double plain = std::nan("");
    const std::vector<Case> cases = {
        {"inside the first screen", "Line", {100, 200}, plain},
        {"passing the first screen's right edge", "Line", {390, 200}, -1}, // ends at 400
        {"on the second screen", "Line", {400, 200}, plain},
        {"passing the second screen's right edge", "Line", {450, 200}, -1},     // ends at 460
        {"wider than the second screen", "A much longer tip", {430, 200}, 400}, // not past its left
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ToolTipController::showToolTip(String::fromUTF8(c.text), c.at, 0.0, false);
        advance(0.0);
        ToolTipController& tip = ToolTipController::shared();
        ASSERT_TRUE(tip.window()->isVisible());
        const Rect frame = tip.window()->frame();
        const platform::Size size = tip.view()->frame().size();
        EXPECT_EQ(frame.width, size.width);
        EXPECT_EQ(frame.height, size.height);
        // With y running up, the tip's top edge (y + height) is 4 below the point: 196 for a point
        // at 200.
        EXPECT_EQ(frame.y, c.at.y - size.height - 4);
        double x = c.at.x + 4;
        if (c.expectedX == -1)
            x = (c.at.x < 400 ? 400 : 460) - size.width;
        else if (!std::isnan(c.expectedX))
            x = c.expectedX;
        EXPECT_EQ(frame.x, x);
        if (c.expectedX == 400)
        {
            // Guards the case itself: only a tip wider than the 60-point screen shows that the
            // left edge wins over the right one.
            EXPECT_GT(size.width, 60);
        }
    }
}

TEST_F(ToolTipTest, ASizeIsTheTextsPlusFourPoints)
{
    appkit::RKToolTipView view({0, 0, 100, 20});
    view.sizeToFit(); // without a text nothing changes
    EXPECT_EQ(view.frame().size(), (platform::Size{100, 20}));
    view.setText(String());
    // An empty text is not the same as no text: it measures 0 by 0 and leaves the bare 4 points.
    // setText() resizes the view itself, with no call to sizeToFit().
    EXPECT_EQ(view.frame().size(), (platform::Size{4, 4}));
    view.setText(u"Tip");
    // Only lower bounds here, since the exact size is up to the font.
    EXPECT_GT(view.frame().width, 4 + 10);
    EXPECT_GT(view.frame().height, 4 + 8);
}

TEST_F(ToolTipTest, ATipShowsAfterItsDelayAndGoesAfterFiveSeconds)
{
    ToolTipController::showToolTip(u"Edge", {100, 200}, 0.5, false);
    platform::Window* window = ToolTipController::shared().window();
    // The checks fall at 0.49, 0.51, 5.49 and 5.51 seconds, close on either side of the show and
    // the hide.
    advance(0.49);
    EXPECT_FALSE(window->isVisible());
    advance(0.02);
    EXPECT_TRUE(window->isVisible());
    advance(4.98);
    EXPECT_TRUE(window->isVisible());
    advance(0.02);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(ToolTipController::shared().hasPendingTimer());
}

TEST_F(ToolTipTest, ASecondRequestReplacesTheFirstWhetherPendingOrShown)
{
    ToolTipController& tip = ToolTipController::shared();
    // Times are binary fractions, so that due times meet exactly.
    ToolTipController::showToolTip(u"first", {100, 200}, 0.5, false);
    advance(0.25);
    ToolTipController::showToolTip(u"second", {300, 100}, 0.5, false);
    // Now at 0.625: the first was due at 0.5, the second is due at 0.25 + 0.5 = 0.75.
    advance(0.375); // the first would be due now
    EXPECT_FALSE(tip.window()->isVisible());
    advance(0.125);
    ASSERT_TRUE(tip.window()->isVisible());
    EXPECT_EQ(*tip.view()->text(), String(u"second"));
    EXPECT_EQ(tip.window()->frame().x, 304);

    // Shown: a new request hides it at once, and its own hide delay starts afresh.
    advance(4.0);
    // Now at 4.75. The second's hide would come at 5.75, while the third shows at 5.25 and should
    // stay until 10.25. Being visible at 10.0 proves that the old hide timer no longer counts.
    ToolTipController::showToolTip(u"third", {10, 100}, 0.5, true);
    EXPECT_FALSE(tip.window()->isVisible());
    advance(0.5);
    EXPECT_TRUE(tip.window()->isVisible());
    advance(4.75);
    EXPECT_TRUE(tip.window()->isVisible());
    // An error tip goes after 5 seconds like any other.
    advance(0.25);
    EXPECT_FALSE(tip.window()->isVisible());
}

TEST_F(ToolTipTest, TipsArePaleYellowAndErrorsReddish)
{
    struct Case
    {
        bool error;
        std::vector<int> rgb;
    };
    for (const Case& c : {Case{false, {255, 255, 204}}, Case{true, {255, 191, 191}}})
    {
        appkit::RKToolTipView view({0, 0, 10, 10});
        view.setText(u"Tip");
        view.setIsErrorTip(c.error);
        // The corners hold no text.
        EXPECT_EQ(pixelOf(view, 0, 0), c.rgb);
        // setText() has resized the view from 10 by 10, so the far corner is taken from the
        // present frame.
        EXPECT_EQ(pixelOf(view, static_cast<int>(view.frame().width) - 1,
                          static_cast<int>(view.frame().height) - 1),
                  c.rgb);
    }
}

TEST_F(ToolTipTest, TheTextIsDrawnUprightInTheMiddle)
{
    appkit::RKToolTipView view({0, 0, 10, 10});
    // A "T" upright has its bar above its stem: its top dark row is wider than its bottom one.
    view.setText(u"T");
    const int w = static_cast<int>(view.frame().width), h = static_cast<int>(view.frame().height);
    // Counts dark pixels by their red value, which is 255 in the plain background. pixelOf()
    // redraws the whole view for each pixel, which is affordable only because the tip is tiny.
    std::vector<int> darkPerRow(h, 0); // from the bottom
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            darkPerRow[y] += pixelOf(view, x, y)[0] < 128 ? 1 : 0;
    int bottom = 0, top = h - 1;
    while (bottom < h && darkPerRow[bottom] == 0)
        ++bottom;
    while (top >= 0 && darkPerRow[top] == 0)
        --top;
    // Also stops a blank drawing, where bottom would end at h and top at -1, before those values
    // are used as indexes.
    ASSERT_LT(bottom, top);
    EXPECT_GT(darkPerRow[top], darkPerRow[bottom]);
    // The glyph keeps off the 2-point margins and sits about the middle.
    EXPECT_GE(bottom, 2);
    EXPECT_LE(top, h - 3);
    // bottom + top is twice the glyph's centre, so a difference of 4 allows it to be 2 pixels off.
    EXPECT_LE(std::abs((bottom + top) - (h - 1)), 4);
}

TEST_F(ToolTipTest, ErrorTipsOfTheKitStandSideBySideAndFreeThemselves)
{
    // The count is process-wide, so the test compares against its starting value rather than zero.
    const int before = RKToolTipController::liveErrorTipCount();
    // The last argument is how long the tip stays up: this one is gone at 1.0, the next at 3.0.
    RKToolTipController::showError(u"one", {100, 200}, 1.0);
    RKToolTipController::showError(u"two", {100, 100}, 3.0);
    EXPECT_EQ(RKToolTipController::liveErrorTipCount(), before + 2);
    advance(0.0); // the next turn shows both
    std::vector<platform::Window*> up;
    for (platform::Window* w : platform::Window::orderedWindows())
        up.push_back(w);
    EXPECT_EQ(up.size(), 2u);
    advance(1.0);
    EXPECT_EQ(RKToolTipController::liveErrorTipCount(), before + 1);
    EXPECT_EQ(platform::Window::orderedWindows().size(), 1u);
    advance(2.0);
    EXPECT_EQ(RKToolTipController::liveErrorTipCount(), before);
    EXPECT_TRUE(platform::Window::orderedWindows().empty());

    // The shared one is not freed when it hides.
    RKToolTipController::showToolTip(u"shared", {10, 10}, 0.0, false);
    advance(5.0);
    EXPECT_FALSE(RKToolTipController::GetToolTip().window()->isVisible());
    EXPECT_EQ(&RKToolTipController::GetToolTip(), &RKToolTipController::GetToolTip());
}

} // namespace
