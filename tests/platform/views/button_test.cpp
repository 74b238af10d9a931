#include "platform/views/button.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/menus/menu.h"
#include "platform/views/matrix.h"
#include "platform/views/window.h"
#include "tests/support/control_helpers.h"

namespace
{

using namespace platform;

TEST(Button, ACheckBoxTogglesBeforeItActsAndDrawsItsTick)
{
    kvtest::ActionTaker<Button, int> recorder("vector:", [](Button* button) { return button->state(); });
    Window window(Rect{0, 0, 200, 40}, 0);
    auto* check =
        static_cast<Button*>(window.contentView()->addSubview(std::make_unique<Button>(Rect{0, 0, 120, 20})));
    check->setButtonType(kSwitchButton);
    check->setTitle("Vector");
    check->setTarget(&recorder);
    check->setAction("vector:");
    const auto click = [&]
    {
        check->mouseDown(Event::mouseEvent(Event::Type::LeftMouseDown, {5, 5}, 0, 0, &window, 1));
        check->mouseUp(Event::mouseEvent(Event::Type::LeftMouseUp, {5, 5}, 0, 0, &window, 1));
    };
    const auto darkInBox = [&]
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 120, 20);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_translate(cr, 0, 20);
        cairo_scale(cr, 1, -1);
        check->drawHierarchy(cr, check->bounds());
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        int dark = 0;
        for (int y = 6; y < 14; ++y)
            for (int x = 4; x < 12; ++x)
                dark += (reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                           y * cairo_image_surface_get_stride(surface))[x] &
                         0xff) < 128;
        cairo_surface_destroy(surface);
        return dark;
    };
    EXPECT_EQ(darkInBox(), 0);
    click();
    EXPECT_GT(darkInBox(), 3);
    click();
    EXPECT_EQ(recorder.values, (std::vector<int>{1, 0}));
}

// A check box that allows the mixed state shows it when told, but a click never gives it: mixed
// goes to on, on to off, off to on. Without it, a mixed state reads as on.
TEST(Button, AMixedCheckBoxClicksOnAndDrawsABar)
{
    kvtest::ActionTaker<Button, int> recorder("mixed:", [](Button* button) { return button->state(); });
    Window window(Rect{0, 0, 200, 40}, 0);
    auto* check =
        static_cast<Button*>(window.contentView()->addSubview(std::make_unique<Button>(Rect{0, 0, 120, 20})));
    check->setButtonType(kSwitchButton);
    check->setTarget(&recorder);
    check->setAction("mixed:");
    const auto click = [&]
    {
        check->mouseDown(Event::mouseEvent(Event::Type::LeftMouseDown, {5, 5}, 0, 0, &window, 1));
        check->mouseUp(Event::mouseEvent(Event::Type::LeftMouseUp, {5, 5}, 0, 0, &window, 1));
    };
    // The dark pixels of the box's middle row and of its rows above and below the bar.
    const auto darkRows = [&](int row)
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 120, 20);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_translate(cr, 0, 20);
        cairo_scale(cr, 1, -1);
        check->drawHierarchy(cr, check->bounds());
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        int dark = 0;
        for (int x = 5; x < 12; ++x)
            dark += (reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                       row * cairo_image_surface_get_stride(surface))[x] &
                     0xff) < 128;
        cairo_surface_destroy(surface);
        return dark;
    };

    check->setState(kMixedState);
    EXPECT_EQ(check->state(), 1);
    check->setAllowsMixedState(true);
    check->setState(kMixedState);
    EXPECT_EQ(check->state(), kMixedState);
    // The bar crosses the box's middle (row 10 from the top) and nothing of it stands at row 7.
    EXPECT_GT(darkRows(10), 4);
    EXPECT_EQ(darkRows(7), 0);
    struct Step
    {
        int before;
        int after;
    };
    for (const Step& step : {Step{kMixedState, 1}, Step{1, 0}, Step{0, 1}})
    {
        check->setState(step.before);
        EXPECT_EQ(check->nextState(), step.after);
        click();
    }
    EXPECT_EQ(recorder.values, (std::vector<int>{1, 0, 1}));
    // Taking the mixed state away leaves a mixed box on.
    check->setState(kMixedState);
    check->setAllowsMixedState(false);
    EXPECT_EQ(check->state(), 1);
}

// A push button without an image shows its bezel and its title: OK and Cancel of a sheet must be
// seen to be pressed. The default button (Return's) is tinted; a borderless button without a title
// draws nothing.
TEST(Button, APushButtonDrawsItsBezelAndTitleAndTheDefaultOneIsTinted)
{
    Window window(Rect{0, 0, 200, 40}, 0);
    auto* button =
        static_cast<Button*>(window.contentView()->addSubview(std::make_unique<Button>(Rect{0, 0, 80, 24})));
    struct Seen
    {
        int dark = 0;       // title pixels in the middle
        int tinted = 0;     // bluish pixels
        bool bBlank = true; // nothing but the white ground
    };
    const auto draw = [&]
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 80, 24);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_translate(cr, 0, 24);
        cairo_scale(cr, 1, -1);
        button->drawHierarchy(cr, button->bounds());
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        Seen seen;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 80; ++x)
            {
                const uint32_t pixel = reinterpret_cast<const uint32_t*>(
                    cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface))[x];
                const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
                seen.bBlank = seen.bBlank && r == 255 && g == 255 && b == 255;
                seen.tinted += b - r > 30;
                seen.dark += x > 20 && x < 60 && y > 6 && y < 18 && r < 100 && g < 100 && b < 100;
            }
        cairo_surface_destroy(surface);
        return seen;
    };
    button->setTitle("Cancel");
    const Seen plain = draw();
    EXPECT_GT(plain.dark, 10);
    EXPECT_EQ(plain.tinted, 0);
    button->setKeyEquivalent(String(u"\r"));
    button->setTitle("OK");
    const Seen asDefault = draw();
    EXPECT_GT(asDefault.dark, 5);
    EXPECT_GT(asDefault.tinted, 200);
    button->setTitle("");
    button->setBordered(false);
    EXPECT_TRUE(draw().bBlank);
}

// A button that changes its enabled state or title asks to be drawn again (a wizard's Previous greys
// on its first page); setting what it has already asks nothing.
TEST(Button, ChangesThatShowAskForADrawing)
{
    Window window(Rect{0, 0, 200, 40}, 0);
    auto* button =
        static_cast<Button*>(window.contentView()->addSubview(std::make_unique<Button>(Rect{0, 0, 80, 24})));
    button->setTitle("Previous");
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool bDrawn;
    };
    const Case cases[] = {
        {"disabled", [&] { button->setEnabled(false); }, true},
        {"disabled again", [&] { button->setEnabled(false); }, false},
        {"enabled", [&] { button->setEnabled(true); }, true},
        {"the same title", [&] { button->setTitle("Previous"); }, false},
        {"another title", [&] { button->setTitle("Finish"); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 80, 24);
        cairo_t* cr = cairo_create(surface);
        button->drawHierarchy(cr, button->bounds());
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        ASSERT_FALSE(button->needsDisplay());
        c.change();
        EXPECT_EQ(button->needsDisplay(), c.bDrawn);
    }
}

} // namespace
