#include "platform/views/scrollview.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <memory>

#include "platform/views/event.h"
#include "platform/views/window.h"

using platform::ClipView;
using platform::Event;
using platform::Point;
using platform::Rect;
using platform::ScrollView;

namespace
{

// A flipped document 100 wide and 400 high: its top half red, its bottom half blue; it keeps the
// last press, in its own coordinates.
class Document : public platform::View
{
public:
    Document() : View({0, 0, 100, 400}) {}
    bool isFlipped() const override { return true; }
    void drawRect(Rect) override
    {
        cairo_t* cr = drawingContext();
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, 100, 200);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 0, 200, 100, 200);
        cairo_fill(cr);
    }
    void mouseDown(const Event& event) override
    {
        pressed = convertPointFromView(event.locationInWindow(), nullptr);
    }
    Point pressed{-1, -1};
};

class ScrollViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scroll view fills the window: 115 wide (100 of clip, 15 of scroller) and 100 high.
        window = std::make_unique<platform::Window>(Rect{0, 0, 115, 100}, platform::kTitledWindowMask);
        scroll = static_cast<ScrollView*>(
            window->contentView()->addSubview(std::make_unique<ScrollView>(Rect{0, 0, 115, 100})));
        document = static_cast<Document*>(scroll->setDocumentView(std::make_unique<Document>()));
        window->makeKeyAndOrderFront(nullptr);
    }
    void wheel(double lines)
    {
        window->sendEvent(Event::scrollEvent({50, 50}, 0, 0.0, window.get(), 0.0, lines, false));
    }
    void mouse(Event::Type type, Point point)
    {
        window->sendEvent(Event::mouseEvent(type, point, 0, 0.0, window.get(), 1));
    }
    // The pixel of the scroll view drawn now, from its top left.
    uint32_t pixel(int x, int yFromTop)
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 115, 100);
        cairo_t* cairo = cairo_create(surface);
        cairo_translate(cairo, 0, 100);
        cairo_scale(cairo, 1, -1);
        scroll->drawHierarchy(cairo, scroll->bounds());
        cairo_destroy(cairo);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const uint32_t value = *reinterpret_cast<const uint32_t*>(
                                   data + yFromTop * cairo_image_surface_get_stride(surface) + x * 4) &
                               0xFFFFFFu;
        cairo_surface_destroy(surface);
        return value;
    }

    std::unique_ptr<platform::Window> window;
    ScrollView* scroll = nullptr;
    Document* document = nullptr;
};

constexpr uint32_t kRed = 0xFF0000u;
constexpr uint32_t kBlue = 0x0000FFu;

TEST_F(ScrollViewTest, TheDocumentsTopShowsFirstAndTheWheelMovesItWithinItsEnds)
{
    EXPECT_EQ(scroll->contentSize(), (platform::Size{100, 100}));
    EXPECT_EQ(scroll->documentVisibleRect(), (Rect{0, 0, 100, 100}));
    EXPECT_EQ(pixel(50, 5), kRed);

    // Three lines towards the user: 30 points further down the document.
    scroll->setLineScroll(10);
    wheel(-3);
    EXPECT_EQ(scroll->documentVisibleRect(), (Rect{0, 30, 100, 100}));
    // A press at the clip's top left lands on the document's point shown there.
    mouse(Event::Type::LeftMouseDown, {1, 99});
    EXPECT_NEAR(document->pressed.x, 1, 1e-9);
    EXPECT_NEAR(document->pressed.y, 31, 1e-9);

    // No farther than shows the bottom edge; no higher than the top.
    wheel(-100);
    EXPECT_EQ(scroll->documentVisibleRect().y, 300);
    EXPECT_EQ(pixel(50, 5), kBlue);
    wheel(+100);
    EXPECT_EQ(scroll->documentVisibleRect().y, 0);

    // A document that shrinks takes the position with it.
    wheel(-100);
    document->setFrameSize({100, 150});
    scroll->reflectScrolledClipView(scroll->contentView());
    EXPECT_EQ(scroll->documentVisibleRect().y, 50);
    document->setFrameSize({100, 80});
    scroll->reflectScrolledClipView(scroll->contentView());
    EXPECT_EQ(scroll->documentVisibleRect().y, 0);
    EXPECT_TRUE(scroll->knobRect().isEmpty());
}

TEST_F(ScrollViewTest, TheScrollersKnobShowsThePartShownAndPressesAndDragsInTheTrackScroll)
{
    // A quarter of the document shows: the knob is a quarter of the track, at its top.
    const Rect knob = scroll->knobRect();
    EXPECT_EQ(scroll->scrollerRect(), (Rect{100, 0, 15, 100}));
    EXPECT_NEAR(knob.height, 25, 1e-9);
    EXPECT_NEAR(knob.maxY(), 100, 1e-9);
    EXPECT_NE(pixel(107, 10), pixel(107, 60)); // knob, then bare track
    EXPECT_EQ(pixel(107, 60), pixel(107, 90));

    // A press below the knob: a page down (the clip's height less a line).
    scroll->setLineScroll(10);
    mouse(Event::Type::LeftMouseDown, {107, 10});
    mouse(Event::Type::LeftMouseUp, {107, 10});
    EXPECT_EQ(scroll->documentVisibleRect().y, 90);

    // The knob dragged to the track's bottom shows the document's bottom.
    const Rect now = scroll->knobRect();
    const Point grab{107, now.y + now.height / 2};
    mouse(Event::Type::LeftMouseDown, grab);
    mouse(Event::Type::LeftMouseDragged, {107, grab.y - 200});
    mouse(Event::Type::LeftMouseUp, {107, grab.y - 200});
    EXPECT_EQ(scroll->documentVisibleRect().y, 300);
    EXPECT_NEAR(scroll->knobRect().y, 0, 1e-9);
    EXPECT_EQ(pixel(50, 95), kBlue);

    // Without a scroller the clip takes the whole width.
    scroll->setHasVerticalScroller(false);
    EXPECT_EQ(scroll->contentSize(), (platform::Size{115, 100}));
    EXPECT_TRUE(scroll->scrollerRect().isEmpty());
}

} // namespace
