#include "platform/colors/colorpanel.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <QColorDialog>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/application/backend.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/colors/colorwell.h"
#include "platform/qt/qtcolorpanel.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/matrix.h"
#include "platform/views/view.h"
#include "tests/support/control_helpers.h"

using namespace platform;

namespace
{

constexpr int kTestMode = 100;

// A custom page that notes what the panel asks of it.
class TestPicker : public ColorPicker
{
public:
    void insertNewButtonImage(const std::shared_ptr<Image>& image, ButtonCell& cell,
                              View* controlView) override
    {
        if (auto* matrix = dynamic_cast<Matrix*>(controlView))
            matrix->setToolTip(String(u"Texture Palettes"), &cell);
        ColorPicker::insertNewButtonImage(image, cell, controlView);
    }
    View* provideNewView(bool initialRequest) override
    {
        ++viewRequests;
        if (initialRequest)
            page = std::make_unique<View>(Rect{0, 0, 300, 200});
        return page.get();
    }
    bool supportsMode(int mode) override { return mode == kTestMode; }
    int currentMode() override { return kTestMode; }
    void setColor(const ColorRef& color) override { colors.push_back(color); }
    void viewSizeChanged(View*) override { ++sizeChanges; }
    void attachColorList(const ColorListRef& list) override { lists.push_back(list); }
    void detachColorList(const ColorListRef& list) override { std::erase(lists, list); }

    std::unique_ptr<View> page;
    int viewRequests = 0;
    int sizeChanges = 0;
    std::vector<ColorRef> colors;
    std::vector<ColorListRef> lists;
};

// A picker kind registered while a panel lives.
class LatePicker : public TestPicker
{
public:
    bool supportsMode(int mode) override { return mode == kTestMode + 1; }
    int currentMode() override { return kTestMode + 1; }
};

// The shared panel's page of that mode.
TestPicker* PageFor(int mode)
{
    for (ColorPicker* picker : ColorPanel::shared().pickers())
        if (picker->supportsMode(mode))
            return dynamic_cast<TestPicker*>(picker);
    return nullptr;
}

// Every test starts from a new panel with the test page registered.
class ColorPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ColorPanel::registerPickerClass("TestPicker", [] { return std::make_unique<TestPicker>(); });
        ColorPanel::reset();
    }
    void TearDown() override
    {
        ColorPanel::reset();
        ColorPanel::setPickerMask(kColorPanelAllModesMask);
    }
};

// Notes the action's senders.
struct SenderTaker : kvtest::ActionTaker<void, void*>
{
    SenderTaker() : ActionTaker("colour:", [](void* sender) { return sender; }) {}
};

struct PanelChanges
{
    PanelChanges()
    {
        NotificationCenter::defaultCenter().addObserver(
            this, [this](const Notification& n) { senders.push_back(n.object); },
            platform::notification::kColorPanelColorDidChange);
    }
    ~PanelChanges() { NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<const void*> senders;
};

ColorRef Rgb(double r, double g, double b)
{
    return Color::colorWithCalibratedRed(r, g, b, 1.0);
}

} // namespace

// The built-in page comes first; a registered page gets a button (its picker dresses the cell in the
// panel's matrix) and its view on the first request only; modes choose the page.
TEST_F(ColorPanelTest, PickersGetButtonsAndPagesByMode)
{
    ColorPanel& panel = ColorPanel::shared();
    ASSERT_GE(panel.pickers().size(), 2u);
    TestPicker* picker = PageFor(kTestMode);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(panel.pickers()[1], picker);
    EXPECT_EQ(picker->colorPanel(), &panel);
    EXPECT_EQ(panel.currentPicker(), panel.pickers()[0]);
    EXPECT_EQ(panel.mode(), kWheelModeColorPanel);
    EXPECT_EQ(picker->viewRequests, 0);

    Matrix* buttons = panel.pickerButtons();
    ASSERT_EQ(buttons->cells().size(), panel.pickers().size());
    ASSERT_NE(buttons->toolTipForCell(buttons->cells()[0]), nullptr);
    EXPECT_EQ(buttons->toolTipForCell(buttons->cells()[0])->utf8(), "Colors");
    ASSERT_NE(buttons->toolTipForCell(buttons->cells()[1]), nullptr);
    EXPECT_EQ(buttons->toolTipForCell(buttons->cells()[1])->utf8(), "Texture Palettes");

    panel.setMode(kTestMode);
    EXPECT_EQ(panel.currentPicker(), picker);
    EXPECT_EQ(panel.mode(), kTestMode);
    ASSERT_NE(picker->page, nullptr);
    EXPECT_EQ(picker->page->window(), &panel);
    EXPECT_EQ(panel.builtinPage()->window(), nullptr);
    EXPECT_EQ(buttons->cells()[1]->state(), 1);
    EXPECT_EQ(buttons->cells()[0]->state(), 0);

    // The built-in page's button brings it back; the custom page is not asked for again.
    buttons->sendActionForCell(buttons->cells()[0]);
    EXPECT_EQ(panel.currentPicker(), panel.pickers()[0]);
    EXPECT_EQ(picker->page->window(), nullptr);
    panel.setMode(kRGBModeColorPanel);
    EXPECT_EQ(panel.mode(), kRGBModeColorPanel);
    panel.setMode(kTestMode);
    EXPECT_EQ(picker->viewRequests, 1);

    // A mode no page supports changes nothing.
    panel.setMode(42);
    EXPECT_EQ(panel.currentPicker(), picker);
}

// The application's mask leaves the platform's list page out; the chooser keeps the other modes.
TEST_F(ColorPanelTest, PickerMaskIsReadWhenThePanelIsMade)
{
    ColorPanel::setPickerMask(0xffdf);
    ColorPanel& panel = ColorPanel::shared();
    ColorPicker* builtin = panel.pickers()[0];
    EXPECT_FALSE(builtin->supportsMode(kColorListModeColorPanel));
    EXPECT_TRUE(builtin->supportsMode(kRGBModeColorPanel));
    panel.setMode(kTestMode);
    panel.setMode(kColorListModeColorPanel);
    EXPECT_EQ(panel.mode(), kTestMode);

    // Only the custom page is left when the mask allows no built-in mode.
    ColorPanel::reset();
    ColorPanel::setPickerMask(kColorPanelColorListModeMask);
    ColorPanel& custom = ColorPanel::shared();
    ASSERT_NE(PageFor(kTestMode), nullptr);
    EXPECT_EQ(custom.pickers()[0], PageFor(kTestMode));
    EXPECT_EQ(custom.currentPicker(), PageFor(kTestMode));
    EXPECT_EQ(PageFor(kTestMode)->viewRequests, 1);
}

// The colour goes to the current page, the active well (which sends its action, unless it holds the
// colour already) and the observers; the default colour reaches the page only.
TEST_F(ColorPanelTest, SettingTheColourTellsPageWellAndObservers)
{
    ColorPanel& panel = ColorPanel::shared();
    panel.setMode(kTestMode);
    TestPicker* picker = PageFor(kTestMode);
    picker->colors.clear();
    PanelChanges changes;
    SenderTaker taker;
    ColorWell well(Rect{0, 0, 40, 24});
    well.setTarget(&taker);
    well.setAction("colour:");
    well.setColor(Rgb(0.2, 0.4, 0.6));

    panel.setColor(Rgb(0, 0, 1));
    EXPECT_TRUE(taker.values.empty());
    well.activate(true);
    ASSERT_NE(panel.color(), nullptr);
    EXPECT_TRUE(panel.color()->isEqualTo(Rgb(0.2, 0.4, 0.6)));
    EXPECT_TRUE(taker.values.empty());
    ASSERT_EQ(picker->colors.size(), 2u);
    EXPECT_EQ(picker->colors[1], panel.color());

    const ColorRef red = Rgb(1, 0, 0);
    panel.setColor(red);
    EXPECT_EQ(picker->colors.back(), red);
    EXPECT_TRUE(well.color()->isEqualTo(red));
    EXPECT_EQ(taker.values, std::vector<void*>{&well});
    EXPECT_EQ(changes.senders.size(), 3u);
    for (const void* sender : changes.senders)
        EXPECT_EQ(sender, static_cast<const ColorPanel*>(&panel));

    panel.resetColor();
    EXPECT_EQ(panel.color(), nullptr);
    EXPECT_EQ(picker->colors.back(), nullptr);
    EXPECT_DOUBLE_EQ(panel.alpha(), 1.0);
    EXPECT_TRUE(well.color()->isEqualTo(red));
    EXPECT_EQ(taker.values.size(), 1u);

    // A page made current hears the colour it now shows.
    panel.setColor(Color::colorWithCalibratedRed(0, 1, 0, 0.5));
    EXPECT_DOUBLE_EQ(panel.alpha(), 0.5);
    panel.setMode(kRGBModeColorPanel);
    picker->colors.clear();
    panel.setMode(kTestMode);
    ASSERT_EQ(picker->colors.size(), 1u);
    EXPECT_EQ(picker->colors[0], panel.color());
}

// Attached lists reach every page, also one registered later; each list once.
TEST_F(ColorPanelTest, AttachedListsReachEveryPicker)
{
    ColorPanel& panel = ColorPanel::shared();
    TestPicker* first = PageFor(kTestMode);
    auto bricks = std::make_shared<ColorList>("Bricks");
    auto metals = std::make_shared<ColorList>("Metals");
    panel.attachColorList(bricks);
    panel.attachColorList(metals);
    panel.attachColorList(bricks);
    EXPECT_EQ(first->lists, (std::vector<ColorListRef>{bricks, metals}));
    EXPECT_EQ(panel.attachedColorLists(), (std::vector<ColorListRef>{bricks, metals}));

    ColorPanel::registerPickerClass("LatePicker", [] { return std::make_unique<LatePicker>(); });
    TestPicker* late = PageFor(kTestMode + 1);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->lists, (std::vector<ColorListRef>{bricks, metals}));
    panel.setMode(kTestMode + 1);
    EXPECT_EQ(panel.currentPicker(), late);

    panel.detachColorList(bricks);
    EXPECT_EQ(first->lists, std::vector<ColorListRef>{metals});
    EXPECT_EQ(late->lists, std::vector<ColorListRef>{metals});
    EXPECT_EQ(panel.attachedColorLists(), std::vector<ColorListRef>{metals});
}

// The accessory view sits below the page: the panel grows downwards by its height (its top left
// stays), widens for it, and the page hears that its size changed.
TEST_F(ColorPanelTest, AccessoryViewSitsBelowThePage)
{
    ColorPanel& panel = ColorPanel::shared();
    panel.setMode(kTestMode);
    TestPicker* picker = PageFor(kTestMode);
    const Rect before = panel.frame();
    const int sizeChanges = picker->sizeChanges;

    View accessory(Rect{0, 0, 400, 80});
    panel.setAccessoryView(&accessory);
    const Rect with = panel.frame();
    EXPECT_DOUBLE_EQ(with.height, before.height + 80.0);
    EXPECT_DOUBLE_EQ(with.width, 400.0);
    EXPECT_DOUBLE_EQ(with.x, before.x);
    EXPECT_DOUBLE_EQ(with.y + with.height, before.y + before.height);
    EXPECT_EQ(accessory.window(), &panel);
    const Rect accessoryInWindow = accessory.convertRectToView(accessory.bounds(), nullptr);
    const Rect pageInWindow = picker->page->convertRectToView(picker->page->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(accessoryInWindow.y, 0.0);
    EXPECT_DOUBLE_EQ(pageInWindow.y, 80.0);
    const Rect buttonsInWindow =
        panel.pickerButtons()->convertRectToView(panel.pickerButtons()->bounds(), nullptr);
    EXPECT_GE(buttonsInWindow.y, pageInWindow.y + pageInWindow.height);
    EXPECT_GT(picker->sizeChanges, sizeChanges);

    panel.setAccessoryView(nullptr);
    EXPECT_EQ(accessory.window(), nullptr);
    EXPECT_DOUBLE_EQ(panel.frame().height, before.height);
    EXPECT_DOUBLE_EQ(panel.frame().y, before.y);
}

// With a display the built-in page is Qt's colour chooser inside the panel's window: the user's pick
// becomes the panel's colour, the panel's colour shows there without coming back as a pick.
TEST_F(ColorPanelTest, BuiltinPageIsQtsChooserWithADisplay)
{
    ColorPanel& panel = ColorPanel::shared();
    panel.setShowsAlpha(true);
    panel.orderFront(nullptr);
    EXPECT_EQ(qt::isColorPanelShown(), !isHeadless());
    if (isHeadless())
    {
        EXPECT_EQ(panel.panelPeer(), nullptr);
        return;
    }
    QColorDialog* chooser = colorChooserOf(panel.panelPeer());
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_TRUE(chooser->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(chooser->window(), qt::widgetOfWindowPeer(panel.peer())->window());

    PanelChanges changes;
    panel.setColor(Rgb(0, 1, 0));
    EXPECT_EQ(chooser->currentColor(), QColor(0, 255, 0));
    EXPECT_EQ(changes.senders.size(), 1u);
    chooser->setCurrentColor(QColor(0, 0, 255, 128));
    ASSERT_NE(panel.color(), nullptr);
    EXPECT_DOUBLE_EQ(panel.color()->blueComponent(), 1.0);
    EXPECT_NEAR(panel.color()->alphaComponent(), 128 / 255.0, 1e-6);
    EXPECT_GE(changes.senders.size(), 2u);

    // The page's widget goes with the page; the chooser with it, or hidden until it is freed.
    const QPointer<QColorDialog> hidden = chooser;
    panel.setMode(kTestMode);
    EXPECT_TRUE(hidden == nullptr || !hidden->isVisible());
    panel.setMode(kWheelModeColorPanel);
    chooser = colorChooserOf(panel.panelPeer());
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->currentColor(), QColor(0, 0, 255, 128));
    panel.orderOut(nullptr);
    EXPECT_FALSE(qt::isColorPanelShown());
    // The close button hides the panel; it comes back with its chooser.
    panel.performClose(nullptr);
    panel.orderFront(nullptr);
    EXPECT_TRUE(qt::isColorPanelShown());
    chooser = colorChooserOf(panel.panelPeer());
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
}

// Every picker button shows its picture: the built-in page's colour wheel is drawn in the middle of its
// cell, and the button of the page shown sits on a darker bezel than the others.
TEST_F(ColorPanelTest, PickerButtonsDrawTheirImagesAndMarkThePageShown)
{
    ColorPanel& panel = ColorPanel::shared();
    Matrix* buttons = panel.pickerButtons();
    ASSERT_GE(buttons->cells().size(), 2u);
    EXPECT_NE(buttons->cells()[0]->image(), nullptr);
    const Rect frame = buttons->bounds();
    const int width = static_cast<int>(frame.width);
    const int height = static_cast<int>(frame.height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cairo = cairo_create(surface);
    cairo_translate(cairo, 0, height);
    cairo_scale(cairo, 1, -1);
    buttons->drawHierarchy(cairo, frame);
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    auto pixel = [&](Rect cell, double dx, double dy)
    {
        const int x = static_cast<int>(cell.x + dx);
        const int y = static_cast<int>(cell.y + dy); // the matrix is flipped: y from the top
        return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) +
                                                  x * 4) &
               0xFFFFFFu;
    };
    auto channels = [](uint32_t value) {
        return std::vector<int>{int(value >> 16 & 0xFF), int(value >> 8 & 0xFF), int(value & 0xFF)};
    };
    const Rect builtin = buttons->cellFrameAtRow(0, 0);
    const Rect other = buttons->cellFrameAtRow(0, 1);
    // Right of the wheel's centre the hue is red.
    const std::vector<int> right = channels(pixel(builtin, builtin.width - 7, builtin.height / 2));
    EXPECT_GE(right[0], 200);
    EXPECT_LE(right[1], 100);
    EXPECT_LE(right[2], 100);
    // The bezel's corner: darker for the page shown (the built-in one) than for the other.
    const std::vector<int> on = channels(pixel(builtin, 2, 2));
    const std::vector<int> off = channels(pixel(other, 2, 2));
    EXPECT_LT(on[0] + 20, off[0]);
    cairo_surface_destroy(surface);
}

// With a display the chooser lies over the whole built-in page (made as large as the chooser, its
// alpha field shown) and takes the pointer there itself, whatever the views' widgets under it let
// through.
TEST_F(ColorPanelTest, TheChooserCoversTheBuiltinPageAndTakesThePointer)
{
    ColorPanel& panel = ColorPanel::shared();
    panel.setShowsAlpha(true);
    panel.orderFront(nullptr);
    if (isHeadless())
        return;
    QColorDialog* chooser = colorChooserOf(panel.panelPeer());
    ASSERT_NE(chooser, nullptr);
    QWidget* content = qt::widgetOfWindowPeer(panel.peer());
    ASSERT_NE(content, nullptr);
    const Rect page = panel.builtinPage()->convertRectToView(panel.builtinPage()->bounds(), nullptr);
    const QRect expected(static_cast<int>(page.x), static_cast<int>(content->height() - page.maxY()),
                         static_cast<int>(page.width), static_cast<int>(page.height));
    EXPECT_EQ(QRect(chooser->mapTo(content, QPoint(0, 0)), chooser->size()), expected);
    EXPECT_TRUE(chooser->autoFillBackground());
    for (const QPoint& at :
         {expected.center(), expected.topLeft() + QPoint(10, 10), expected.bottomRight() - QPoint(10, 10)})
    {
        QWidget* hit = content->childAt(at);
        EXPECT_TRUE(hit == chooser || (hit != nullptr && chooser->isAncestorOf(hit)))
            << at.x() << "," << at.y();
    }
    // An accessory view moves the page up: the chooser follows it.
    View accessory(Rect{0, 0, 400, 80});
    panel.setAccessoryView(&accessory);
    const Rect moved = panel.builtinPage()->convertRectToView(panel.builtinPage()->bounds(), nullptr);
    EXPECT_EQ(chooser->mapTo(content, QPoint(0, 0)).y(), static_cast<int>(content->height() - moved.maxY()));
    panel.setAccessoryView(nullptr);
}
