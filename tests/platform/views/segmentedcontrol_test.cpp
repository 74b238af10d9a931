/*
 * Checks a segmented control by itself and inside a window: clicks, layout, hit testing, drawing
 * and requests to redraw. Picker records the segment that each "pick:" action reports, while
 * Selected spells out the selection the control is left with. The two are compared separately
 * because they can differ: a momentary control reports its clicks yet keeps nothing selected.
 */
#include "platform/views/segmentedcontrol.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/views/event.h"
#include "platform/views/window.h"

using namespace platform;

namespace
{

// Takes "pick:" and notes the sender's clicked segment.
class Picker : public Responder
{
public:
    // The table is static and shared by all Pickers, so its handler captures nothing and gets the
    // instance as its first argument.
    const ActionTable* actionTable() const override
    {
        static const ActionTable table = {
            {"pick:",
             [](Responder& r, void* sender)
             {
                 // Indices are appended without a separator, so the string reads back clearly only
                 // for segments 0 to 9.
                 static_cast<Picker&>(r).picked +=
                     std::to_string(static_cast<SegmentedControl*>(sender)->selectedSegment());
             }},
        };
        return &table;
    }
    std::string picked;
};

// Gives one character a segment, segment 0 first: four segments with only segment 2 selected give
// "0010".
std::string Selected(const SegmentedControl& control)
{
    std::string text;
    for (int i = 0; i < control.segmentCount(); ++i)
        text += control.isSelectedForSegment(i) ? '1' : '0';
    return text;
}

} // namespace

TEST(SegmentedControl, ClicksFollowTheTrackingMode)
{
    struct Case
    {
        int mode;
        const char* after; // selection after clicks on 1, 2, 2
    };
    // Clicks on 1, 2, 2: select-one moves from 1 to 2 and stays there; select-any turns 1 on, then
    // 2 on and off again; momentary keeps none.
    const Case cases[] = {
        {kSegmentSwitchTrackingSelectOne, "0010"},
        {kSegmentSwitchTrackingSelectAny, "0100"},
        {kSegmentSwitchTrackingMomentary, "0000"},
    };
    for (const Case& c : cases)
    {
        Picker picker;
        SegmentedControl control;
        control.setTrackingMode(c.mode);
        control.setSegmentCount(4);
        control.setTarget(&picker);
        control.setAction("pick:");
        for (int segment : {1, 2, 2})
            EXPECT_TRUE(control.performClickOnSegment(segment));
        EXPECT_EQ(Selected(control), c.after) << c.mode;
        // Each click sends the action, even one that selects segment 2 again or turns it off.
        EXPECT_EQ(picker.picked, "122");

        // A disabled segment or one outside the count takes no click.
        control.setEnabled(false, 3);
        EXPECT_FALSE(control.performClickOnSegment(3));
        EXPECT_FALSE(control.performClickOnSegment(4));
        EXPECT_FALSE(control.performClickOnSegment(-1));
        EXPECT_EQ(picker.picked, "122");
        // This is the last segment clicked, not necessarily a selected one: it is 2 even where the
        // selection reads "0100" or "0000". Refused clicks leave it alone.
        EXPECT_EQ(control.selectedSegment(), 2);
    }
}

TEST(SegmentedControl, SegmentsAndSize)
{
    SegmentedControl control(Rect{1, 2, 10, 20});
    control.setSegmentCount(3);
    for (int i = 0; i < 3; ++i)
        control.setWidth(10.0 + i, i);
    control.setImageName("img", 1);
    control.setToolTip(u"tip", 2);
    control.setTag(7, 0);
    control.setWidth(99, 3); // outside: ignored
    control.sizeToFit();
    // The widths 10, 11 and 12 add up to 33; the height stays at 20.
    EXPECT_EQ(control.frame().width, 33.0);
    EXPECT_EQ(control.frame().height, 20.0);
    EXPECT_EQ(control.imageName(1), "img");
    EXPECT_EQ(control.toolTip(2), String(u"tip"));
    EXPECT_EQ(control.tagForSegment(0), 7);
    // Reading outside the count gives a plain default, 0 here and false for enabling below.
    EXPECT_EQ(control.tagForSegment(5), 0);
    EXPECT_FALSE(control.isEnabledForSegment(5));
    EXPECT_TRUE(control.isEnabledForSegment(2));
    // Without a target the action goes along the chain; nobody takes it here.
    control.setAction("pick:");
    EXPECT_FALSE(control.performClickOnSegment(0));
}

// Segments lie left to right at their widths, those without one sharing the rest; a press and a
// release over the same segment click it, through the window as the user does.
TEST(SegmentedControl, MouseClicksTheSegmentUnderThePointer)
{
    Window window(Rect{0, 0, 200, 40}, kTitledWindowMask);
    auto* control = static_cast<SegmentedControl*>(
        window.contentView()->addSubview(std::make_unique<SegmentedControl>(Rect{10, 5, 100, 24})));
    control->setSegmentCount(3);
    control->setWidth(20, 0);
    control->setWidth(30, 2);
    // Segment 1 has no width of its own and takes what the others leave: 100 - 20 - 30 = 50.
    EXPECT_EQ(control->rectOfSegment(1), (Rect{20, 0, 50, 24}));
    EXPECT_EQ(control->rectOfSegment(2), (Rect{70, 0, 30, 24}));
    EXPECT_EQ(control->rectOfSegment(3), Rect{});
    EXPECT_EQ(control->segmentAtPoint({99, 10}), 2);
    // A segment's right edge is exclusive: segment 2 covers 70 up to but not including 100.
    EXPECT_EQ(control->segmentAtPoint({100, 10}), -1);
    Picker picker;
    control->setTarget(&picker);
    control->setAction("pick:");
    window.makeKeyAndOrderFront(nullptr);
    auto click = [&window](Point down, Point up)
    {
        window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseDown, down, 0, 0, &window, 1, 0));
        window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseUp, up, 0, 0, &window, 1, 0));
    };
    click({15, 10}, {15, 10});   // segment 0 (window point = control's origin + point)
    // Less the control's x of 10, the press is at 30 in segment 1 and the release at 80 in segment
    // 2.
    click({40, 10}, {90, 10});   // let go over another segment: nothing
    click({100, 10}, {100, 10}); // segment 2
    EXPECT_EQ(picker.picked, "02");
    // No tracking mode was set, yet the click on 2 has cleared 0: the control starts out as
    // select-one.
    EXPECT_EQ(Selected(*control), "001");
}

TEST(SegmentedControl, SelectedSegmentsDrawDarker)
{
    SegmentedControl control(Rect{0, 0, 60, 20});
    control.setSegmentCount(2);
    control.setSelected(true, 1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 20);
    cairo_t* cairo = cairo_create(surface);
    control.drawHierarchy(cairo, control.bounds());
    cairo_destroy(cairo);
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // A pixel is a native 32-bit ARGB value; on a little-endian machine its bytes run blue, green,
    // red, alpha, so offset 1 is green.
    auto green = [&](int x, int y) { return pixels[y * stride + x * 4 + 1]; };
    // Two segments share 60 points, so x 15 and 45 are the middles of segment 0, unselected, and
    // segment 1, selected.
    EXPECT_GT(green(15, 10), green(45, 10));
    // The pixel pointer belongs to the surface, which must therefore last until the final read.
    cairo_surface_destroy(surface);
}

// A state the program sets shows at once: the control asks to be drawn again when a segment's selection
// or enabling changes (in one-of mode, also when another segment loses its selection), not when it stays.
TEST(SegmentedControl, AStateSetByTheProgramIsDrawnAgain)
{
    // Each change starts from two enabled segments with segment 1 selected, which decides whether
    // it changes anything: selecting 1 again does not, selecting 0 does.
    const struct
    {
        const char* change;
        SegmentSwitchTracking mode;
        std::function<void(SegmentedControl&)> apply;
        bool bRedrawn;
    } rows[] = {
        {"selected", kSegmentSwitchTrackingSelectAny, [](SegmentedControl& c) { c.setSelected(true, 0); },
         true},
        {"deselected", kSegmentSwitchTrackingSelectAny, [](SegmentedControl& c) { c.setSelected(false, 1); },
         true},
        {"selected again", kSegmentSwitchTrackingSelectAny,
         [](SegmentedControl& c) { c.setSelected(true, 1); }, false},
        {"another of one", kSegmentSwitchTrackingSelectOne,
         [](SegmentedControl& c) { c.setSelected(true, 0); }, true},
        {"disabled", kSegmentSwitchTrackingSelectAny, [](SegmentedControl& c) { c.setEnabled(false, 0); },
         true},
        {"enabled again", kSegmentSwitchTrackingSelectAny, [](SegmentedControl& c) { c.setEnabled(true, 0); },
         false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.change);
        SegmentedControl control(Rect{0, 0, 60, 20});
        control.setTrackingMode(row.mode);
        control.setSegmentCount(2);
        control.setSelected(true, 1);
        // The setup has itself asked for a redraw; unless that is cleared, the rows expecting
        // false would fail.
        control.setNeedsDisplay(false);
        row.apply(control);
        EXPECT_EQ(control.needsDisplay(), row.bRedrawn);
    }
}
