#include "platform/views/view.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <QtGui/QHelpEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdint>
#include <memory>

#include <string>
#include <vector>

#include "platform/application/backend.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"

namespace
{

class Owner : public NSResponder
{
public:
    void mouseEntered(const NSEvent& e) override
    {
        heard.push_back("in " + std::to_string(e.trackingNumber()));
    }
    void mouseExited(const NSEvent& e) override
    {
        heard.push_back("out " + std::to_string(e.trackingNumber()));
    }
    std::vector<std::string> heard;
};

} // namespace

TEST(View, TrackingRectanglesTellTheirOwnersOfCrossings)
{
    NSView view(platform::Rect{10, 10, 100, 50});
    EXPECT_EQ(view.bounds().x, 0);
    EXPECT_EQ(view.bounds().width, 100);
    Owner owner;
    int userData = 7;
    const int left = view.addTrackingRect({0, 0, 50, 50}, &owner, &userData, false);
    const int right = view.addTrackingRect({50, 0, 50, 50}, &owner, nullptr, true); // assumed inside
    view.mouseMovedTo({10, 10});
    view.mouseMovedTo({20, 20});
    view.mouseMovedTo({50, 20}); // the shared edge belongs to the right one
    view.mouseMovedTo({60, 80});
    // Assumed inside, the right one tells of leaving at the first move.
    const std::string l = std::to_string(left);
    const std::string r = std::to_string(right);
    EXPECT_EQ(owner.heard,
              (std::vector<std::string>{"in " + l, "out " + r, "out " + l, "in " + r, "out " + r}));
    view.removeTrackingRect(left);
    EXPECT_EQ(view.trackingRectCount(), 1);
}

TEST(View, SelectorsAnswerFromTheActionTableAndEventsClimbTheChain)
{
    platform::Object object;
    EXPECT_FALSE(object.respondsToSelector("viewTop:"));
    EXPECT_FALSE(object.performSelector("viewTop:", nullptr, nullptr));
    int calls = 0;
    object.setAction("viewTop:",
                     [&](void* pSender, const NSEvent*)
                     {
                         EXPECT_EQ(pSender, &object);
                         ++calls;
                     });
    EXPECT_TRUE(object.respondsToSelector("viewTop:"));
    EXPECT_FALSE(object.respondsToSelector("viewTop"));
    EXPECT_TRUE(object.performSelector("viewTop:", &object, nullptr));
    EXPECT_EQ(calls, 1);

    NSButton button;
    Owner top;
    NSView middle;
    button.setNextResponder(&middle);
    middle.setNextResponder(&top);
    button.mouseEntered(NSEvent(NSEvent::Type::MouseEntered, {0, 0}, 3));
    EXPECT_EQ(top.heard, std::vector<std::string>{"in 3"});
    NSButton alone;
    alone.mouseExited(NSEvent(NSEvent::Type::MouseExited, {0, 0})); // nobody above: dropped
}

namespace
{

using platform::Point;
using platform::Rect;
using platform::Size;

class FlippedView : public NSView
{
public:
    using NSView::NSView;
    bool isFlipped() const override { return true; }
};

// Counts its own frees, so that ownership can be seen.
class CountedView : public NSView
{
public:
    CountedView(Rect frame, int& freed) : NSView(frame), m_freed(freed) {}
    ~CountedView() override { ++m_freed; }

private:
    int& m_freed;
};

} // namespace

// A view's backing has its window's screen's pixels: sizes round to whole pixels (half away from zero,
// as the window system sizes windows), points go there and back unchanged. Outside a window a view's
// pixels are its points.
TEST(View, PointsBecomeThePixelsOfTheWindowsScreen)
{
    struct Case
    {
        double scale;
        Size size;
        Size pixels;
    };
    const Case cases[] = {{1.0, {641, 480.5}, {641, 481}},
                          {2.0, {641, 480.5}, {1282, 961}},
                          {1.5, {641, 480}, {962, 720}},
                          {1.25, {2, 6}, {3, 8}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        platform::Screen::setScreens({platform::Screen({0, 0, 1600, 1200}, {0, 0, 1600, 1170}, c.scale)});
        NSWindow window(Rect{10, 10, 700, 500}, platform::kTitledWindowMask);
        auto* view = window.contentView()->addSubview(std::make_unique<NSView>(Rect{5, 5, 100, 100}));
        EXPECT_EQ(view->backingScaleFactor(), c.scale);
        EXPECT_EQ(view->convertSizeToBacking(c.size), c.pixels);
        EXPECT_EQ(view->convertRectToBacking({1, 2, c.size.width, c.size.height}),
                  (Rect{std::round(c.scale), std::round(2 * c.scale), c.pixels.width, c.pixels.height}));
        const Point p{12.25, 7.5};
        EXPECT_EQ(view->convertPointToBacking(p), (Point{p.x * c.scale, p.y * c.scale}));
        EXPECT_EQ(view->convertPointFromBacking(view->convertPointToBacking(p)), p);
        NSView loose(Rect{0, 0, 10, 10});
        EXPECT_EQ(loose.backingScaleFactor(), 1.0);
        EXPECT_EQ(loose.convertSizeToBacking(c.size),
                  (Size{std::round(c.size.width), std::round(c.size.height)}));
    }
    platform::Screen::setScreens({});
}

TEST(View, PointsAndRectanglesConvertThroughPlainAndFlippedViews)
{
    // root (base) > a (plain, at 50,50) > b (flipped, at 20,30, 100 x 80) > c (plain, 10,10 from b's top
    // left)
    NSView root(Rect{0, 0, 400, 300});
    auto* a = root.addSubview(std::make_unique<NSView>(Rect{50, 50, 200, 150}));
    auto* b = a->addSubview(std::make_unique<FlippedView>(Rect{20, 30, 100, 80}));
    auto* c = b->addSubview(std::make_unique<NSView>(Rect{10, 10, 30, 20}));
    struct Case
    {
        const NSView* from;
        const NSView* to;
        Point in;
        Point out;
    };
    const Case cases[] = {
        {c, nullptr, {0, 0}, {80, 130}}, // c's bottom left in base coordinates
        {c, b, {0, 0}, {10, 30}},        // in b, y counts down from b's top
        {b, nullptr, {0, 0}, {70, 160}}, // b's top left
        {b, nullptr, {5, 60}, {75, 100}}, {a, c, {30, 80}, {0, 0}}, {c, c, {3, 4}, {3, 4}},
        {nullptr, b, {75, 100}, {5, 60}}, // from base: convertPointFromView(…, nullptr) on b
    };
    for (const Case& k : cases)
    {
        if (k.from == nullptr)
        {
            EXPECT_EQ(k.to->convertPointFromView(k.in, nullptr), k.out);
            continue;
        }
        EXPECT_EQ(k.from->convertPointToView(k.in, k.to), k.out);
        if (k.to != nullptr)
        {
            EXPECT_EQ(k.from->convertPointFromView(k.out, k.to), k.in);
        }
    }
    // A rectangle through a flip keeps a positive size and covers the same place.
    EXPECT_EQ(c->convertRectToView(c->bounds(), b), (Rect{10, 10, 30, 20}));
    EXPECT_EQ(c->convertRectToView(c->bounds(), nullptr), (Rect{80, 130, 30, 20}));
    EXPECT_EQ(b->convertRectFromView(Rect{80, 130, 30, 20}, nullptr), (Rect{10, 10, 30, 20}));
}

TEST(View, HitTestingFindsTheTopmostVisibleViewAndVisibleRectsAreClipped)
{
    NSView root(Rect{0, 0, 400, 300});
    auto* a = root.addSubview(std::make_unique<NSView>(Rect{50, 50, 200, 150}));
    auto* b = a->addSubview(std::make_unique<FlippedView>(Rect{150, 100, 100, 80})); // sticks out of a
    auto* c = b->addSubview(std::make_unique<NSView>(Rect{10, 40, 30, 20}));         // y 170..190 of root
    auto* over = a->addSubview(std::make_unique<NSView>(Rect{0, 0, 40, 40}));
    EXPECT_EQ(root.hitTest({60, 60}), over); // the last added is on top
    EXPECT_EQ(root.hitTest({215, 180}), c);
    EXPECT_EQ(root.hitTest({210, 160}), b);
    EXPECT_EQ(root.hitTest({500, 10}), nullptr);
    over->setHidden(true);
    EXPECT_EQ(root.hitTest({60, 60}), a);
    a->setHidden(true); // hides what is inside it too
    EXPECT_EQ(root.hitTest({215, 180}), &root);
    a->setHidden(false);
    // b's part outside a (x beyond 200 of a, y beyond 150 of a) is clipped.
    EXPECT_EQ(b->visibleRect(), (Rect{0, 30, 50, 50}));
    EXPECT_EQ(c->visibleRect(), (Rect{0, 0, 30, 20}));
    EXPECT_EQ(root.visibleRect(), root.bounds());
}

TEST(View, SubviewsAreOwnedOrNotAndTheHierarchyRefusesLoops)
{
    int freed = 0;
    CountedView kept(Rect{0, 0, 10, 10}, freed);
    {
        NSView root;
        root.addSubview(&kept);
        auto* owned = root.addSubview(std::make_unique<CountedView>(Rect{}, freed));
        auto* grand = owned->addSubview(std::make_unique<CountedView>(Rect{}, freed));
        EXPECT_EQ(grand->superview(), owned);
        EXPECT_TRUE(grand->isDescendantOf(&root));
        EXPECT_EQ(grand->nextResponder(), owned);
        // A loop is refused.
        grand->addSubview(&root);
        EXPECT_EQ(root.superview(), nullptr);
        owned->addSubview(owned);
        EXPECT_EQ(owned->subviews().size(), 1u);
        // Moved to another superview, an owned view stays owned by its new one.
        NSView other;
        other.addSubview(grand);
        EXPECT_EQ(grand->superview(), &other);
        EXPECT_TRUE(owned->subviews().empty());
        EXPECT_EQ(freed, 0);
        grand->removeFromSuperview(); // owned: freed now
        EXPECT_EQ(freed, 1);
        EXPECT_TRUE(other.subviews().empty());
    }
    // The root freed what it owned and let go of what it did not.
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(kept.superview(), nullptr);
    EXPECT_EQ(kept.nextResponder(), nullptr);
}

namespace
{

// Fills the lower-left 10 x 10 corner of its own coordinates, so the square's place shows which way the
// view counts y, and notes the dirty rectangles it is asked to draw.
class Corner : public NSView
{
public:
    Corner(Rect frame, bool flipped) : NSView(frame), m_bFlipped(flipped) {}
    bool isFlipped() const override { return m_bFlipped; }
    void drawRect(Rect dirty) override
    {
        dirtyRects.push_back(dirty);
        cairo_t* cr = drawingContext();
        ASSERT_NE(cr, nullptr);
        cairo_set_source_rgb(cr, 1.0, 0.0, 0.0);
        cairo_rectangle(cr, 0, 0, 10, 10);
        cairo_fill(cr);
    }
    std::vector<Rect> dirtyRects;

private:
    bool m_bFlipped;
};

// Whether the image's pixel (x right, y down from the top row) is red.
bool red(cairo_surface_t* s, int x, int y)
{
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(s));
    return row[x] == 0xFFFF0000u;
}

} // namespace

TEST(View, DrawingPutsEachViewWhereItsFrameSaysAndClipsToTheDirtyRectangle)
{
    // A 100 x 100 root; a plain view at (10, 20); a flipped one at (50, 60, 30 x 30); a plain view 5
    // below the top of a flipped one at (50, 0, 50 x 50).
    NSView root(Rect{0, 0, 100, 100});
    auto* plain =
        static_cast<Corner*>(root.addSubview(std::make_unique<Corner>(Rect{10, 20, 20, 20}, false)));
    auto* flipped =
        static_cast<Corner*>(root.addSubview(std::make_unique<Corner>(Rect{50, 60, 30, 30}, true)));
    auto* holder = root.addSubview(std::make_unique<FlippedView>(Rect{50, 0, 50, 50}));
    auto* inner =
        static_cast<Corner*>(holder->addSubview(std::make_unique<Corner>(Rect{5, 5, 20, 20}, false)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    auto draw = [&](Rect dirty)
    {
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // The root's origin at the bottom left, y up.
        cairo_translate(cr, 0, 100);
        cairo_scale(cr, 1, -1);
        root.drawHierarchy(cr, dirty);
        cairo_destroy(cr);
    };
    draw(root.bounds());
    EXPECT_FALSE(root.needsDisplay());
    EXPECT_FALSE(inner->needsDisplay());
    // Image rows count down from the top: y up 20..30 is rows 70..79.
    EXPECT_TRUE(red(surface, 10, 79));
    EXPECT_TRUE(red(surface, 19, 70));
    EXPECT_FALSE(red(surface, 20, 70));
    EXPECT_FALSE(red(surface, 10, 69));
    // The flipped view's corner is its top left: y up 80..90 of the root, rows 10..19.
    EXPECT_TRUE(red(surface, 50, 10));
    EXPECT_TRUE(red(surface, 59, 19));
    EXPECT_FALSE(red(surface, 50, 30));
    // Inside the flipped holder the plain view's top is 5 below the holder's: y up 25..45, corner 25..35.
    EXPECT_TRUE(red(surface, 55, 74));
    EXPECT_TRUE(red(surface, 64, 65));
    EXPECT_FALSE(red(surface, 55, 60));
    EXPECT_EQ(inner->dirtyRects.back(), inner->bounds());

    // Only the lower half is dirty: the flipped view is not asked, the others get their share.
    plain->dirtyRects.clear();
    flipped->dirtyRects.clear();
    inner->dirtyRects.clear();
    draw(Rect{0, 0, 100, 30});
    EXPECT_TRUE(flipped->dirtyRects.empty());
    EXPECT_FALSE(red(surface, 50, 10));
    EXPECT_EQ(plain->dirtyRects, (std::vector<Rect>{{0, 0, 20, 10}}));
    // The inner view spans y up 25..45; its lowest 5 points are dirty, at the bottom of its coordinates.
    EXPECT_EQ(inner->dirtyRects, (std::vector<Rect>{{0, 0, 20, 5}}));
    EXPECT_TRUE(red(surface, 55, 74));  // y up 25: dirty
    EXPECT_FALSE(red(surface, 55, 69)); // y up 30: clipped
    cairo_surface_destroy(surface);
    EXPECT_EQ(NSView::drawingContext(), nullptr);
}

TEST(View, SubviewsFollowTheirSuperviewsSizeAsTheirMasksSay)
{
    using platform::Rect;
    struct Row
    {
        unsigned mask;
        Rect expected; // of a (10, 20, 30, 40) view in a 100 x 100 superview grown to 160 x 130
    };
    const Row rows[] = {
        {platform::kViewNotSizable, {10, 20, 30, 40}},
        {platform::kViewWidthSizable | platform::kViewMinYMargin, {10, 50, 90, 40}}, // pinned to the top
        {platform::kViewMinXMargin | platform::kViewMaxYMargin, {70, 20, 30, 40}},   // pinned to the right
        {platform::kViewHeightSizable, {10, 20, 30, 70}},
        {platform::kViewMinXMargin | platform::kViewMaxXMargin, {10 + 60 * 10.0 / 70, 20, 30, 40}},
        {platform::kViewMinYMargin | platform::kViewHeightSizable,
         {10, 20 + 30 * 20.0 / 60, 30, 40 + 30 * 40.0 / 60}},
    };
    for (const Row& row : rows)
    {
        platform::View super(Rect{0, 0, 100, 100});
        auto* view = new platform::View(Rect{10, 20, 30, 40});
        view->setAutoresizingMask(row.mask);
        super.addSubview(std::unique_ptr<platform::View>(view));
        super.setFrameSize({160, 130});
        EXPECT_EQ(view->frame(), row.expected) << "mask " << row.mask;
        // A superview that does not autoresize leaves its subviews alone.
        super.setAutoresizesSubviews(false);
        const Rect before = view->frame();
        super.setFrameSize({50, 50});
        EXPECT_EQ(view->frame(), before);
    }
}

using namespace platform;

TEST(View, ToolTipRectanglesAskTheirOwnersLastAddedFirst)
{
    struct Owner : ToolTipOwner
    {
        String stringForToolTip(View& view, int tag, Point point, void* userData) override
        {
            return String::fromUTF8(static_cast<const char*>(userData));
        }
    } owner;
    View view(Rect{0, 0, 100, 20});
    view.setToolTip(u"view");
    char wide[] = "wide";
    char narrow[] = "narrow";
    view.addToolTipRect(Rect{0, 0, 100, 20}, &owner, wide);
    const int tag = view.addToolTipRect(Rect{10, 0, 10, 20}, &owner, narrow);
    EXPECT_EQ(view.toolTipAtPoint({15, 5}).utf8(), "narrow");
    EXPECT_EQ(view.toolTipAtPoint({50, 5}).utf8(), "wide");
    view.removeToolTip(tag);
    EXPECT_EQ(view.toolTipAtPoint({15, 5}).utf8(), "wide");
    view.removeAllToolTips();
    EXPECT_EQ(view.toolTipRectCount(), 0);
    EXPECT_EQ(view.toolTipAtPoint({15, 5}).utf8(), "view");
}

// With a display, the window's peer asks the view under the pointer for the tip it shows.
TEST(View, TheWindowsPeerShowsTheTipOfTheViewUnderThePointer)
{
    Window window(Rect{0, 0, 200, 100}, kTitledWindowMask);
    View* tipped = window.contentView()->addSubview(std::make_unique<View>(Rect{20, 10, 50, 30}));
    tipped->setToolTip(u"Shadows at: 10:00");
    window.makeKeyAndOrderFront(nullptr);
    QWidget* area = qt::widgetOfWindowPeer(window.peer());
    if (isHeadless())
    {
        EXPECT_EQ(area, nullptr);
        return;
    }
    ASSERT_NE(area, nullptr);
    // (30, 20) of the window is (30, 80) from the area's top left.
    QHelpEvent over(QEvent::ToolTip, QPoint(30, 80), area->mapToGlobal(QPoint(30, 80)));
    QApplication::sendEvent(area, &over);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), "Shadows at: 10:00");
    View* other = window.contentView()->addSubview(std::make_unique<View>(Rect{120, 60, 50, 30}));
    other->setToolTip(u"Shadows on: Mar 1");
    QHelpEvent overOther(QEvent::ToolTip, QPoint(150, 20), area->mapToGlobal(QPoint(150, 20)));
    QApplication::sendEvent(area, &overOther);
    EXPECT_EQ(QToolTip::text().toStdString(), "Shadows on: Mar 1");
}
