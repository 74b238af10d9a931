#include "platform/views/selectionwindow.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using platform::Point;
using platform::Rect;
using platform::SelectionWindowController;

// A model window at (100, 200), 640 x 480, whose content view stands for the GL view.
class SelectionWindowTest : public ::testing::Test
{
protected:
    SelectionWindowTest() : window(Rect{100.0, 200.0, 640.0, 480.0}, platform::kTitledWindowMask)
    {
        window.setContentView(&view);
    }
    ~SelectionWindowTest() override
    {
        // The controller outlives every test: leave it idle.
        controller.endSelection();
        window.setContentView(static_cast<platform::View*>(nullptr));
    }

    platform::Window window;
    platform::View view;
    SelectionWindowController& controller = SelectionWindowController::shared();
};

// The view's pixels as cairo draws them: ARGB, top row first.
struct Drawn
{
    int width = 0, height = 0;
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface{nullptr, cairo_surface_destroy};
    uint32_t At(int x, int y) const
    {
        const auto* row = cairo_image_surface_get_data(surface.get()) +
                          static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface.get());
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
};

Drawn Draw(platform::View& view)
{
    Drawn drawn;
    drawn.width = static_cast<int>(view.bounds().width);
    drawn.height = static_cast<int>(view.bounds().height);
    drawn.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, drawn.width, drawn.height));
    cairo_t* cairo = cairo_create(drawn.surface.get());
    // Whatever lay below must be wiped by the view itself.
    cairo_set_source_rgba(cairo, 1.0, 1.0, 1.0, 1.0);
    cairo_paint(cairo);
    // drawHierarchy wants y up from the bottom left.
    cairo_translate(cairo, 0.0, drawn.height);
    cairo_scale(cairo, 1.0, -1.0);
    view.drawHierarchy(cairo, view.bounds());
    cairo_destroy(cairo);
    cairo_surface_flush(drawn.surface.get());
    return drawn;
}

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kClear = 0x00000000u;

} // namespace

TEST_F(SelectionWindowTest, TheWindowSpansAnchorAndPointerInScreenCoordinates)
{
    // The anchor, view pixel (200, 100) from the top left, lies at (300, 580) on the screen.
    const struct
    {
        const char* what;
        int x, y;
        Rect frame;
    } rows[] = {
        {"down and right", 260, 140, {300.0, 540.0, 60.0, 40.0}},
        // Its top-left corner is the pointer: the smaller x, and y up on the screen.
        {"up and left", 150, 60, {250.0, 580.0, 50.0, 40.0}},
        {"back on the anchor: nothing visible", 200, 100, {300.0, 580.0, 0.0, 0.0}},
        {"left only", 190, 100, {290.0, 580.0, 10.0, 0.0}},
    };
    for (const auto& row : rows)
    {
        controller.beginSelection(&view, 200, 100);
        EXPECT_EQ(controller.anchor(), (Point{300.0, 580.0})) << row.what;
        EXPECT_EQ(controller.window()->frame(), (Rect{300.0, 580.0, 0.0, 0.0})) << row.what;
        EXPECT_TRUE(controller.window()->isVisible()) << row.what;
        controller.updateRect(row.x, row.y, false);
        EXPECT_EQ(controller.window()->frame(), row.frame) << row.what;
        EXPECT_GE(controller.window()->frame().width, 0.0) << row.what;
        EXPECT_GE(controller.window()->frame().height, 0.0) << row.what;
        controller.endSelection();
    }
}

TEST_F(SelectionWindowTest, TheOverlayIsABorderlessChildAtTheStatusLevelWhileASelectionRuns)
{
    EXPECT_EQ(controller.window(), nullptr);
    const size_t windows = platform::Window::windows().size();
    controller.beginSelection(&view, 10, 10);
    platform::SelectionWindow* overlay = controller.window();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->styleMask(), platform::kBorderlessWindowMask);
    EXPECT_EQ(overlay->level(), platform::kStatusWindowLevel);
    EXPECT_FALSE(overlay->isOpaque());
    EXPECT_FALSE(overlay->canBecomeKeyWindow());
    ASSERT_NE(overlay->selectionView(), nullptr);
    EXPECT_FALSE(overlay->selectionView()->isOpaque());
    EXPECT_EQ(controller.view(), &view);
    EXPECT_EQ(overlay->parentWindow(), &window);
    EXPECT_EQ(window.childWindows(), std::vector<platform::Window*>{overlay});
    controller.endSelection();
    // Nothing is left of it: no window, no child of the model window.
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_EQ(controller.view(), nullptr);
    EXPECT_TRUE(window.childWindows().empty());
    EXPECT_EQ(platform::Window::windows().size(), windows);
}

TEST_F(SelectionWindowTest, IdleCallsChangeNothingAndASecondBeginReanchors)
{
    // An end without a begin, and an update while idle, are harmless and show nothing.
    controller.endSelection();
    controller.updateRect(30, 30, true);
    EXPECT_EQ(controller.window(), nullptr);
    // No view, no selection.
    controller.beginSelection(nullptr, 5, 5);
    EXPECT_EQ(controller.view(), nullptr);
    EXPECT_EQ(controller.window(), nullptr);

    controller.beginSelection(&view, 0, 0);
    controller.updateRect(20, 20, false);
    platform::SelectionWindow* overlay = controller.window();
    controller.beginSelection(&view, 100, 100);
    EXPECT_EQ(controller.window(), overlay);
    EXPECT_EQ(controller.anchor(), (Point{200.0, 580.0}));
    controller.updateRect(110, 90, false);
    EXPECT_EQ(overlay->frame(), (Rect{200.0, 580.0, 10.0, 10.0}));
}

TEST_F(SelectionWindowTest, TheFrameIsDrawnSolidOrDashedOverAClearWindow)
{
    controller.beginSelection(&view, 0, 0);
    platform::SelectionView* selection = controller.window()->selectionView();
    ASSERT_NE(selection, nullptr);
    const struct
    {
        bool dashed;
        // Along the bottom edge from the left, where the outline starts: 5 on, 2 off, repeating; solid
        // all on.
        uint32_t bottom[8];
    } rows[] = {
        {false, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
        {true, {kBlack, kBlack, kBlack, kBlack, kBlack, kClear, kClear, kBlack}},
        {false, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
    };
    for (const auto& row : rows)
    {
        controller.updateRect(40, 30, row.dashed);
        EXPECT_EQ(selection->drawDashed(), row.dashed);
        ASSERT_EQ(selection->bounds(), (Rect{0.0, 0.0, 40.0, 30.0}));
        const Drawn drawn = Draw(*selection);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(drawn.At(x, 29), row.bottom[x]) << "dashed " << row.dashed << ", x " << x;
        // The other edges are drawn too, whole or about five pixels in seven; inside, the window is
        // see-through.
        int top = 0, left = 0, right = 0;
        for (int x = 0; x < 40; ++x)
            top += drawn.At(x, 0) == kBlack;
        for (int y = 0; y < 30; ++y)
        {
            left += drawn.At(0, y) == kBlack;
            right += drawn.At(39, y) == kBlack;
        }
        if (row.dashed)
        {
            EXPECT_TRUE(top > 24 && top < 34) << top;
            EXPECT_TRUE(left > 16 && left < 26) << left;
            EXPECT_TRUE(right > 16 && right < 26) << right;
        }
        else
        {
            EXPECT_EQ(top, 40);
            EXPECT_EQ(left, 30);
            EXPECT_EQ(right, 30);
        }
        EXPECT_EQ(drawn.At(20, 15), kClear) << row.dashed;
        EXPECT_EQ(drawn.At(1, 1), kClear) << row.dashed;
    }
    // A window of no size draws nothing.
    controller.updateRect(0, 0, false);
    EXPECT_EQ(Draw(*selection).width, 0);
}

// The tool's view goes while the drag runs (its window closed and freed, or the view freed or taken
// out of the window): the selection ends with it, and the tool's next moves and its end find nothing.
TEST(SelectionWindowViewGoing, TheSelectionEndsWithItsView)
{
    SelectionWindowController& controller = SelectionWindowController::shared();
    const size_t windows = platform::Window::windows().size();
    enum class Go
    {
        WindowFreed,
        ViewFreed,
        ViewTakenOut,
        ViewInNoWindowFreed
    };
    const struct
    {
        const char* what;
        Go go;
    } rows[] = {
        {"the model window freed with its view", Go::WindowFreed},
        {"the view freed out of its window", Go::ViewFreed},
        {"the view taken out of its window", Go::ViewTakenOut},
        {"a view in no window freed", Go::ViewInNoWindowFreed},
    };
    for (const auto& row : rows)
    {
        auto window =
            std::make_unique<platform::Window>(Rect{100.0, 200.0, 640.0, 480.0}, platform::kTitledWindowMask);
        auto owned = std::make_unique<platform::View>(Rect{0.0, 0.0, 100.0, 100.0});
        platform::View* view = owned.get();
        if (row.go == Go::WindowFreed || row.go == Go::ViewFreed)
            window->setContentView(std::move(owned));
        else if (row.go == Go::ViewTakenOut)
            window->setContentView(view);
        controller.beginSelection(view, 20, 10);
        controller.updateRect(60, 40, true);
        ASSERT_NE(controller.window(), nullptr) << row.what;
        switch (row.go)
        {
        case Go::WindowFreed:
            window.reset();
            break;
        case Go::ViewFreed:
        case Go::ViewTakenOut:
            window->setContentView(static_cast<platform::View*>(nullptr));
            break;
        case Go::ViewInNoWindowFreed:
            owned.reset();
            break;
        }
        EXPECT_EQ(controller.view(), nullptr) << row.what;
        EXPECT_EQ(controller.window(), nullptr) << row.what;
        controller.updateRect(30, 20, false);
        EXPECT_EQ(controller.window(), nullptr) << row.what;
        controller.endSelection();
        owned.reset();
        window.reset();
        EXPECT_EQ(platform::Window::windows().size(), windows) << row.what;
    }
}
