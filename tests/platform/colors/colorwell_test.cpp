#include "platform/colors/colorwell.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/application/backend.h"
#include "platform/colors/colorpanel.h"
#include "platform/qt/qtcolorpanel.h"
#include "platform/views/event.h"
#include "platform/views/window.h"
#include "tests/support/control_helpers.h"

using namespace platform;

namespace
{

// Takes "colour:" and notes the sender's red component, as a byte.
struct ColourTaker : kvtest::ActionTaker<ColorWell, int>
{
    ColourTaker()
        : ActionTaker("colour:", [](ColorWell* well)
                      { return static_cast<int>(well->color()->redComponent() * 255.0 + 0.5); })
    {
    }
};

// The shared panel is a window: each test starts from a new one and leaves none behind.
struct PanelReset
{
    PanelReset() { ColorPanel::reset(); }
    ~PanelReset() { ColorPanel::reset(); }
};

// A colour from bytes, as the user picks them.
ColorRef Rgb(int red, int green, int blue)
{
    return Color::colorWithCalibratedRed(red / 255.0, green / 255.0, blue / 255.0, 1.0);
}

} // namespace

// A click activates the well: the shared colour panel comes up with the well's colour, and the
// colours chosen there reach the well, which sends its action. Another well taking over, a second
// click, disabling or freeing the well cuts it off.
TEST(ColorWell, ActivationConnectsTheWellToTheSharedColourPanel)
{
    PanelReset reset;
    ColorPanel& panel = ColorPanel::shared();
    Window window(Rect{0, 0, 200, 40}, kTitledWindowMask);
    auto* well = static_cast<ColorWell*>(
        window.contentView()->addSubview(std::make_unique<ColorWell>(Rect{10, 5, 40, 24})));
    well->setColor(Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 1.0));
    ColourTaker taker;
    well->setTarget(&taker);
    well->setAction("colour:");
    window.makeKeyAndOrderFront(nullptr);
    const auto click = [&window](Point p)
    {
        window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseDown, p, 0, 0, &window, 1, 0));
        window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseUp, p, 0, 0, &window, 1, 0));
    };

    // Choosing while no well is active changes only the panel.
    panel.setColor(Rgb(9, 9, 9));
    EXPECT_TRUE(taker.values.empty());

    click({20, 10});
    ASSERT_TRUE(well->isActive());
    EXPECT_EQ(panel.activeWell(), well);
    EXPECT_TRUE(panel.isVisible());
    ASSERT_NE(panel.color(), nullptr);
    EXPECT_TRUE(panel.color()->isEqualTo(Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 1.0)));
    // Putting its colour into the panel sends no action.
    EXPECT_TRUE(taker.values.empty());
    // With a display the panel shows on the screen.
    EXPECT_EQ(qt::isColorPanelShown(), !isHeadless());

    panel.setColor(Rgb(255, 0, 0));
    EXPECT_EQ(taker.values, std::vector<int>{255});
    EXPECT_EQ(well->color()->greenComponent(), 0.0);

    // Another well takes the panel over.
    ColorWell other(Rect{0, 0, 10, 10});
    other.activate(true);
    EXPECT_FALSE(well->isActive());
    panel.setColor(Rgb(128, 0, 0));
    EXPECT_EQ(taker.values, std::vector<int>{255});
    EXPECT_EQ(other.color()->redComponent(), 128 / 255.0);

    // Clicked twice, the well lets go again; a disabled well takes no click.
    click({20, 10});
    EXPECT_EQ(panel.activeWell(), well);
    click({20, 10});
    EXPECT_FALSE(well->isActive());
    EXPECT_EQ(panel.activeWell(), nullptr);
    well->activate(true);
    well->setEnabled(false);
    EXPECT_EQ(panel.activeWell(), nullptr);
    click({20, 10});
    EXPECT_FALSE(well->isActive());

    panel.orderOut(nullptr);
    EXPECT_FALSE(qt::isColorPanelShown());

    // A freed well leaves the panel.
    {
        ColorWell brief(Rect{0, 0, 10, 10});
        brief.activate(true);
    }
    EXPECT_EQ(panel.activeWell(), nullptr);
    panel.setColor(Rgb(1, 2, 3));
    EXPECT_EQ(taker.values, std::vector<int>{255});
}

namespace
{
// A well class of the application's own, as the factory makes it.
class OwnWell : public ColorWell
{
public:
    using ColorWell::ColorWell;
};
} // namespace

// Wells come from the factory: plain ones until a maker is installed, then the maker's.
TEST(ColorWell, FactoryMakesTheInstalledWellClass)
{
    const std::unique_ptr<ColorWell> plain = makeColorWell(Rect{1, 2, 40, 24});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<OwnWell*>(plain.get()), nullptr);
    EXPECT_EQ(plain->frame().x, 1.0);

    setColorWellFactory([](Rect frame) { return std::make_unique<OwnWell>(frame); });
    const std::unique_ptr<ColorWell> own = makeColorWell(Rect{3, 4, 40, 24});
    setColorWellFactory(nullptr);
    ASSERT_NE(dynamic_cast<OwnWell*>(own.get()), nullptr);
    EXPECT_EQ(own->frame().y, 4.0);
    EXPECT_EQ(dynamic_cast<OwnWell*>(makeColorWell(Rect{}).get()), nullptr);
}
