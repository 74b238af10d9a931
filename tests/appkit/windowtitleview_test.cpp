/*
 * Checks the title bar of inspector panels in three ways: sizes and snapping through static calls,
 * mouse handling by sending event sequences to a shown panel, and looks by drawing views into
 * cairo surfaces and reading pixels. The bar's images and measures are static resources filled by
 * reloadResources(), so tests that rely on them or replace them reload first, and the one that
 * replaces them restores them at its end. Event tests start from an expanded panel at a known
 * frame and derive their points from it, since a click changes that frame.
 */
#include "appkit/windowtitleview.h"

#include <cairo.h>
#include <string>
#include <unistd.h>

#include "kit_helpers.h"
#include "platform/base/bundle.h"
#include "platform/images/image.h"

namespace
{

using appkit::RKInspectorPanel;
using appkit::RKWindowTitleView;
using kittest::KitTest;
using platform::Event;
using platform::Point;
using platform::Rect;

using WindowTitleViewTest = KitTest;

TEST_F(WindowTitleViewTest, WithoutImagesTheBarIsSeventeenHighAndTheCloseButtonsFallBack)
{
    // The resources are shared by all views, so this starts from a fresh load whatever ran before.
    RKWindowTitleView::reloadResources();
    const auto& r = RKWindowTitleView::resources();
    EXPECT_EQ(r.titlebarHeight, 17);
    EXPECT_EQ(r.endCapWidth, 1);
    EXPECT_EQ(RKWindowTitleView::heightForControlSize(appkit::kSmallControlSize), 17);
    EXPECT_EQ(RKWindowTitleView::heightForControlSize(appkit::kMiniControlSize), 12);
    struct Row
    {
        Rect bounds;
        int controlSize;
        Rect expected;
    };
    // The button is centred across the bar: (17 - 13) / 2 = 2 and (12 - 8) / 2 = 2. In the upright
    // bar the 4-point inset counts from the top, and with y running up that gives 40 - 4 - 8 = 28.
    const Row rows[] = {
        {{0, 0, 250, 17}, appkit::kSmallControlSize, {6, 2, 13, 13}},
        {{0, 0, 100, 12}, appkit::kMiniControlSize, {4, 2, 8, 8}},
        {{0, 0, 12, 40}, appkit::kMiniControlSize, {2, 28, 8, 8}}, // a bar down the side
    };
    for (const Row& row : rows)
    {
        RKWindowTitleView view(row.bounds);
        view.setControlSize(row.controlSize);
        EXPECT_EQ(view.closeButtonRect(), row.expected);
    }
}

TEST_F(WindowTitleViewTest, MovingPanelsTogetherStacksEachJustAboveTheOneBefore)
{
    using platform::Window;
    Window a({10, 500, 100, 100}, platform::kBorderlessWindowMask);
    Window b({10, 400, 100, 100}, platform::kBorderlessWindowMask);
    Window c({10, 300, 100, 100}, platform::kBorderlessWindowMask);
    Window hidden({10, 200, 100, 100}, platform::kBorderlessWindowMask);
    Window other({500, 500, 100, 100}, platform::kBorderlessWindowMask);
    // Each orderFront() puts its window before the others, so the last one called, other, ends up
    // frontmost. The hidden window is never ordered in.
    for (Window* w : {&c, &b, &a, &other})
        w->orderFront(nullptr);
    ASSERT_EQ(Window::orderedWindows(), (std::vector<Window*>{&other, &a, &b, &c}));
    // Each visible panel goes just above the one listed before it, which turns a, b, c front to
    // back into c, b, a. The window outside the list stays in front, and the hidden panel moves
    // along without being shown.
    appkit::MovePanels({&a, &b, &hidden, &c}, 5, -20);
    EXPECT_EQ(Window::orderedWindows(), (std::vector<Window*>{&other, &c, &b, &a}));
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_EQ(a.frame().origin(), (Point{15, 480}));
    EXPECT_EQ(c.frame().origin(), (Point{15, 280}));
    EXPECT_EQ(hidden.frame().origin(), (Point{15, 180}));
}

TEST_F(WindowTitleViewTest, SnappingToTheScreenKeepsTheTopInsideAndPullsToNearSides)
{
    struct Row
    {
        Rect proposed;
        Rect expected;
    };
    // The top may not pass 778, so y becomes 778 - 100 = 678. In the fourth row the right edge,
    // 1155 + 100 = 1255, is 25 short of the side at 1280 and is pulled there, giving x = 1180. The
    // second screen begins at x = 1280.
    const Row rows[] = {
        {{500, 700, 100, 100}, {500, 678, 100, 100}},   {{15, 100, 100, 100}, {0, 100, 100, 100}},
        {{-40, 100, 100, 100}, {0, 100, 100, 100}},     {{1155, 100, 100, 100}, {1180, 100, 100, 100}},
        {{1400, 100, 100, 100}, {1400, 100, 100, 100}}, // on the second screen, far from its sides
        {{1290, 100, 100, 100}, {1280, 100, 100, 100}}, // near the second screen's left side
    };
    for (const Row& row : rows)
        EXPECT_EQ(RKWindowTitleView::snapToScreen(row.proposed), row.expected);
}

class TitleBarEventsTest : public KitTest
{
protected:
    void SetUp() override
    {
        // Overriding replaces the base SetUp(), so it has to be called by hand, and before show().
        KitTest::SetUp();
        panel = kittest::show("A");
        // The panel sits in the corner: 1030 + 250 = 1280 and 641 + 137 = 778. The tests' literal
        // frames follow from this one, hence the ASSERT.
        ASSERT_EQ(panel->frame(), (Rect{1030, 641, 250, 137}));
    }
    // Computed from the present frame on every call, so a point fetched before a collapse must be
    // fetched again after it.
    Point titleMiddle() const { return {panel->frame().x + 125, panel->frame().maxY() - 8}; }
    // The middle of the 13-point button, 6 + 6.5 = 12.5 from the left and 8.5 below the top of the
    // 17-point bar.
    Point closeCentre() const { return {panel->frame().x + 12.5, panel->frame().maxY() - 8.5}; }
    RKInspectorPanel* panel = nullptr;
};

TEST_F(TitleBarEventsTest, MovesUnderThreePointsAreAClickThatActsOnce)
{
    const Point p = titleMiddle();
    mouse(*panel, Event::Type::LeftMouseDown, p);
    // The offset is 2.9 on each axis, though about 4.1 in a straight line, and it is still no
    // drag.
    mouse(*panel, Event::Type::LeftMouseDragged, {p.x + 2.9, p.y - 2.9});
    // Offsets count from the press, not from the previous event, from which this is 5.9 to the
    // left. Exactly 3 points still makes a click.
    mouse(*panel, Event::Type::LeftMouseDragged, {p.x - 3, p.y + 2});
    mouse(*panel, Event::Type::LeftMouseUp, {p.x - 3, p.y + 2});
    // Not moved, but collapsed once: 150 wide, keeping the right and top edges.
    EXPECT_EQ(panel->frame(), (Rect{1130, 761, 150, 17}));
    EXPECT_FALSE(kittest::inspector("A")->isExpanded());
}

TEST_F(TitleBarEventsTest, ADoubleClickDoesNothingBeyondItsFirstClick)
{
    const Point p = titleMiddle();
    // The last argument is the click count: 1 for this pair, 2 for the pair below.
    mouse(*panel, Event::Type::LeftMouseDown, p, 1);
    mouse(*panel, Event::Type::LeftMouseUp, p, 1);
    ASSERT_FALSE(kittest::inspector("A")->isExpanded());
    // The bar has collapsed to x = 1130, so the point is fetched again and now lies at x = 1255.
    const Point q = titleMiddle();
    mouse(*panel, Event::Type::LeftMouseDown, q, 2);
    // 100 points would be a drag after a first click. With a click count of 2 the panel stays at
    // 1130.
    mouse(*panel, Event::Type::LeftMouseDragged, {q.x - 100, q.y}, 2);
    mouse(*panel, Event::Type::LeftMouseUp, {q.x - 100, q.y}, 2);
    EXPECT_FALSE(kittest::inspector("A")->isExpanded());
    EXPECT_EQ(panel->frame().x, 1130);
}

TEST_F(TitleBarEventsTest, TheCloseButtonClosesOnlyWhenReleasedOverIt)
{
    const Point c = closeCentre();
    mouse(*panel, Event::Type::LeftMouseDown, c);
    EXPECT_TRUE(panel->titleView()->isOverClose());
    // 40 points to the right is off the button but still on the bar, so a press that had begun on
    // the bar itself would drag the panel here.
    mouse(*panel, Event::Type::LeftMouseDragged, {c.x + 40, c.y});
    EXPECT_FALSE(panel->titleView()->isOverClose());
    mouse(*panel, Event::Type::LeftMouseUp, {c.x + 40, c.y});
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->frame().origin(), (Point{1030, 641})); // no drag either
    EXPECT_TRUE(kittest::inspector("A")->isExpanded());     // nor a click

    // The first round left the panel where it was, so the same point still hits the button.
    mouse(*panel, Event::Type::LeftMouseDown, c);
    mouse(*panel, Event::Type::LeftMouseUp, c);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(RKInspectorPanel::openPanels().empty());
    EXPECT_EQ(appkit::RKInspector::state("A"), 0);
}

TEST_F(TitleBarEventsTest, TheGripKeepsTheTopEdgeAndTheMinimumSize)
{
    RKInspectorPanel* sizable = kittest::show("Sizable");
    const Rect start = sizable->frame();
    // The top edge, 524 + 117 = 641, is the bottom edge of panel A, which is still open above it.
    ASSERT_EQ(start, (Rect{1060, 524, 220, 117}));
    // 6 points in from the right and bottom edges.
    const Point grip{start.maxX() - 6, start.y + 6};
    mouse(*sizable, Event::Type::LeftMouseDown, grip);
    // 30 to the right and 40 down: the width becomes 250, the height 157, and y drops to 484 so
    // that the top stays at 641.
    mouse(*sizable, Event::Type::LeftMouseDragged, {grip.x + 30, grip.y - 40});
    EXPECT_EQ(sizable->frame(), (Rect{1060, 484, 250, 157}));
    // Again measured from the press. 220 - 500 and 117 - 500 are both negative, so both sides stop
    // at the minimum, and y = 641 - 100 = 541.
    mouse(*sizable, Event::Type::LeftMouseDragged, {grip.x - 500, grip.y + 500});
    // The inspector's least size, 220 x 100, with the top edge where it was.
    EXPECT_EQ(sizable->frame(), (Rect{1060, 541, 220, 100}));
    mouse(*sizable, Event::Type::LeftMouseUp, {grip.x - 500, grip.y + 500});
    // After the button is released, the stored text holds the size actually reached, not the one
    // the pointer asked for.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("Sizable_viewsize"), "220, 100");
}

TEST_F(WindowTitleViewTest, AMiniBarHasWhiteTopLeftAndLightGreyBottomRightEdges)
{
    RKWindowTitleView view(Rect{0, 0, 40, 12});
    view.setControlSize(appkit::kMiniControlSize);
    // Leaves the face and the edges alone, with no letters over the sampled pixels.
    view.setShouldDrawTitle(false);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 12);
    cairo_t* cr = cairo_create(surface);
    // Views draw into a space that runs y up.
    cairo_translate(cr, 0, 12);
    cairo_scale(cr, 1, -1);
    view.drawHierarchy(cr, view.bounds());
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto pixel = [&](int x, int yFromTop)
    {
        // The flip above puts the view's top edge on row 0, so a row counted from the top needs no
        // conversion.
        const unsigned char* row =
            cairo_image_surface_get_data(surface) + yFromTop * cairo_image_surface_get_stride(surface);
        // The top byte of an RGB24 word is unused, so it is masked out before comparing.
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(20, 0), 0xFFFFFFu);  // top edge
    EXPECT_EQ(pixel(0, 6), 0xFFFFFFu);   // left edge
    EXPECT_EQ(pixel(20, 11), 0xAAAAAAu); // bottom edge
    EXPECT_EQ(pixel(39, 6), 0xAAAAAAu);  // right edge
    EXPECT_EQ(pixel(20, 6), 0xE8E8E8u);  // the face
    // Only after the last check, because the lambda reads the surface's own memory.
    cairo_surface_destroy(surface);
}

} // namespace

namespace
{

// The title bar of a panel drawn alone, as its peer would show it; pixels by row from the top.
class TitleBarPixels
{
public:
    // Draws once, at construction. A later change of the view needs a new object, which is why the
    // checks below create one for each state.
    explicit TitleBarPixels(RKWindowTitleView& view)
    {
        const int w = int(view.frame().width);
        const int h = int(view.frame().height);
        m_height = h;
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(m_surface);
        cairo_translate(cr, 0, h);
        cairo_scale(cr, 1, -1);
        view.drawHierarchy(cr, view.bounds());
        cairo_destroy(cr);
        cairo_surface_flush(m_surface);
    }
    ~TitleBarPixels() { cairo_surface_destroy(m_surface); }
    // At a point of the view's own (y up) coordinates.
    uint32_t at(double x, double y) const
    {
        // In a bar 17 high, y = 16.5 reads row 0 and y = 0.5 reads row 16. y must be above 0,
        // since 0 itself would give row 17, past the last.
        const unsigned char* row = cairo_image_surface_get_data(m_surface) +
                                   int(m_height - y) * cairo_image_surface_get_stride(m_surface);
        return reinterpret_cast<const uint32_t*>(row)[int(x)] & 0xFFFFFF;
    }

private:
    cairo_surface_t* m_surface;
    int m_height;
};

TEST_F(TitleBarEventsTest, TheCloseButtonShowsItsStateAtItsImagesCentre)
{
    RKWindowTitleView::reloadResources();
    RKWindowTitleView* title = panel->titleView();
    title->setShouldDrawTitle(false);
    const Rect close = title->closeButtonRect();
    ASSERT_EQ(close, (Rect{6, 2, 13, 13}));
    const double cx = close.x + 6.5;
    const double cy = close.y + 6.5;
    // Each state has its own colour at the button's centre, so a single pixel tells which image
    // was drawn.
    EXPECT_EQ(TitleBarPixels(*title).at(cx, cy), 0x8C8C8Cu); // normal
    const Point c = closeCentre();
    mouse(*panel, Event::Type::LeftMouseDown, c);
    EXPECT_EQ(TitleBarPixels(*title).at(cx, cy), 0x96281Eu); // pressed
    // Leaving the button with the mouse still down brings back the normal image.
    mouse(*panel, Event::Type::LeftMouseDragged, {c.x + 40, c.y});
    EXPECT_EQ(TitleBarPixels(*title).at(cx, cy), 0x8C8C8Cu);
    mouse(*panel, Event::Type::LeftMouseUp, {c.x + 40, c.y});
    // Sent straight to the view, as an entry event with no button down is what brings up the
    // active image.
    title->mouseEntered(Event(Event::Type::MouseEntered, {}));
    EXPECT_EQ(TitleBarPixels(*title).at(cx, cy), 0xDC5040u); // active
    // The bar's centre image fills the middle: lighter at the top than at the bottom.
    TitleBarPixels bar(*title);
    // x = 125 is the middle of the 250-point bar, well clear of the button; comparing one colour
    // channel is enough to see the shading.
    EXPECT_GT(bar.at(125, 16.5) & 0xFF, bar.at(125, 0.5) & 0xFF);
}

TEST_F(WindowTitleViewTest, WithoutTheKitsImagesTheBarFallsBackToItsDefaults)
{
    // Kept for the end of the test, since the resource path belongs to the whole process.
    const std::filesystem::path previous = platform::Bundle::main().resourcePath();
    // The process id in the name keeps runs going on at the same time out of each other's folder.
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("kit-no-images-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    // Drops images registered under these names by earlier loads, which could otherwise be found
    // in spite of the empty folder.
    for (const char* name :
         {"TitleBarEnd", "TitleBarCenter", "SmallCloseButtonNormal", "MiniCloseButtonNormal"})
        platform::Image::setImageName(nullptr, name);
    platform::Bundle::main().setResourcePath(empty);
    RKWindowTitleView::reloadResources();
    // The checks from here on are EXPECTs, so a failure does not skip the lines that restore the
    // path.
    EXPECT_EQ(RKWindowTitleView::resources().titlebarEndImage, nullptr);
    EXPECT_EQ(RKWindowTitleView::heightForControlSize(appkit::kSmallControlSize), 17);
    EXPECT_EQ(RKWindowTitleView::resources().smallCloseButtonSize, (platform::Size{13, 13}));
    EXPECT_EQ(RKWindowTitleView::resources().miniCloseButtonSize, (platform::Size{8, 8}));
    RKWindowTitleView view(Rect{0, 0, 100, 17});
    view.setShouldDrawTitle(false);
    // A new ARGB32 surface starts out all zero, so 0 means the pixel was never painted.
    EXPECT_EQ(TitleBarPixels(view).at(12, 8), 0u); // nothing drawn without images
    // The path goes back before the reload; the other way round, the fallback values would stay in
    // place for later tests.
    platform::Bundle::main().setResourcePath(previous);
    RKWindowTitleView::reloadResources();
    std::filesystem::remove_all(empty);
}

} // namespace

namespace
{

TEST_F(TitleBarEventsTest, TheTitleIsDrawnRightOfTheCloseButton)
{
    RKWindowTitleView* title = panel->titleView();
    panel->setTitle(
        platform::String::fromUTF8("A very long inspector title that does not fit at all in its bar"));
    // Taken after setTitle(), because the object keeps the picture from the moment it is made.
    TitleBarPixels pixels(*title);
    int dark = 0;
    // Leaves out the top and bottom rows of the 17, where the bar's edges run.
    for (int x = 0; x < 250; ++x)
        for (int y = 1; y < 16; ++y)
            if ((pixels.at(x + 0.5, y + 0.5) & 0xFF) < 0x60)
                dark += x < 23 ? 1000 : 1; // nothing left of 10 points plus the button
    // A dark pixel left of x = 23 (10 + 13) adds 1000 and one to the right adds 1. A total from 1
    // to 999 therefore means that a title was drawn and none of it reached the button's side.
    EXPECT_GT(dark, 0);
    EXPECT_LT(dark, 1000);
}

} // namespace
