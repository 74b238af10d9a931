#include "platform/colorwell.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/colorpanel.h"
#include "platform/event.h"
#include "platform/qt/qteffects.h"
#include "platform/window.h"

using namespace platform;

namespace
{

// Takes "colour:" and notes the sender's red component, as a byte.
class ColourTaker : public Responder
{
public:
    const ActionTable* actionTable() const override
    {
        static const ActionTable table = {
            {"colour:",
             [](Responder& r, void* sender)
             {
                 static_cast<ColourTaker&>(r).reds.push_back(
                     static_cast<int>(static_cast<ColorWell*>(sender)->color()->redComponent() * 255.0 + 0.5));
             }},
        };
        return &table;
    }
    std::vector<int> reds;
};

struct PanelReset
{
    PanelReset() { Reset(); }
    ~PanelReset() { Reset(); }
    static void Reset()
    {
        ColorPanel::shared().orderOut();
        ColorPanel::shared().resetColor();
    }
};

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
    panel.chooseColor({9, 9, 9, 255});
    EXPECT_TRUE(taker.reds.empty());

    click({20, 10});
    ASSERT_TRUE(well->isActive());
    EXPECT_EQ(panel.activeWell(), well);
    EXPECT_TRUE(panel.isVisible());
    ASSERT_TRUE(panel.color().has_value());
    EXPECT_EQ(panel.color()->red, 51);
    EXPECT_EQ(panel.color()->green, 102);
    EXPECT_EQ(panel.color()->blue, 153);
    // With a display the panel is Qt's colour dialog, showing.
    EXPECT_EQ(qt::isColorPanelShown(), !isHeadless());

    panel.chooseColor({255, 0, 0, 255});
    EXPECT_EQ(taker.reds, std::vector<int>{255});
    EXPECT_EQ(well->color()->greenComponent(), 0.0);

    // Another well takes the panel over.
    ColorWell other(Rect{0, 0, 10, 10});
    other.activate(true);
    EXPECT_FALSE(well->isActive());
    panel.chooseColor({128, 0, 0, 255});
    EXPECT_EQ(taker.reds, std::vector<int>{255});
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

    panel.orderOut();
    EXPECT_FALSE(qt::isColorPanelShown());

    // A freed well leaves the panel.
    {
        ColorWell brief(Rect{0, 0, 10, 10});
        brief.activate(true);
    }
    EXPECT_EQ(panel.activeWell(), nullptr);
    panel.chooseColor({1, 2, 3, 255});
    EXPECT_EQ(taker.reds, std::vector<int>{255});
}
