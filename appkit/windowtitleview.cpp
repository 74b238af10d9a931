/*
 * Draws and runs a window's own title bar and resize grip, and moves groups of windows together.
 * The title bar turns a press into one of three things: a close, if it began and ended on the
 * close button; a drag, once the pointer leaves a small square; or else a click sent to the
 * target. A drag is worked out in screen coordinates from the point first grabbed, and the window
 * may supply its own snapping. The images and sizes used for drawing and hit testing are loaded
 * once, on first need, into statics shared by all the views.
 */
#include "appkit/windowtitleview.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "appkit/imagecategory.h"
#include "appkit/screencategory.h"
#include "platform/base/bundle.h"
#include "platform/images/image.h"
#include "platform/text/fonts.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"

namespace appkit
{

using platform::Point;
using platform::Rect;
using platform::Size;

namespace
{

// A fixed height, so asking for that of a mini bar loads no images.
constexpr double kMiniTitleHeight = 12.0;
// The face of a mini bar between its white and light grey edges (the system's control colour).
constexpr double kControlWhite = 0.91;
constexpr double kLightGrey = 2.0 / 3.0;
constexpr double kSnapDistance = 30.0;
// The label font size of the system.
constexpr double kTitleFontSize = 10.0;

RKWindowTitleView::Resources& resourceStore()
{
    static RKWindowTitleView::Resources resources;
    return resources;
}

bool& resourcesLoaded()
{
    static bool loaded = false;
    return loaded;
}

std::shared_ptr<platform::Image>& resizerImage()
{
    static std::shared_ptr<platform::Image> image;
    return image;
}

Size imageSize(const std::shared_ptr<platform::Image>& image, Size fallback)
{
    return image ? image->size() : fallback;
}

} // namespace

// ---- resources

const RKWindowTitleView::Resources& RKWindowTitleView::resources()
{
    if (!resourcesLoaded())
        reloadResources();
    return resourceStore();
}

// Builds the new set aside and then moves it into the store, so references from resources() stay
// valid and see the new contents. The fallback button sizes keep closeButtonRect from being empty
// when an image is missing.
void RKWindowTitleView::reloadResources()
{
    const platform::Bundle& bundle = platform::Bundle::main();
    Resources r;
    r.titlebarEndImage = imageNamed("TitleBarEnd", bundle);
    r.titlebarCenterImage = imageNamed("TitleBarCenter", bundle);
    // drawRect relies on this order: normal, active, pressed, first for the small button and then
    // for the mini one.
    const char* closeNames[6] = {"SmallCloseButtonNormal",  "SmallCloseButtonActive",
                                 "SmallCloseButtonPressed", "MiniCloseButtonNormal",
                                 "MiniCloseButtonActive",   "MiniCloseButtonPressed"};
    for (int i = 0; i < 6; ++i)
        r.closeButtonImages[i] = imageNamed(closeNames[i], bundle);
    if (r.titlebarEndImage)
    {
        r.endCapWidth = r.titlebarEndImage->size().width;
        r.titlebarHeight = r.titlebarEndImage->size().height;
    }
    r.smallCloseButtonSize = imageSize(r.closeButtonImages[0], {13.0, 13.0});
    r.miniCloseButtonSize = imageSize(r.closeButtonImages[3], {8.0, 8.0});
    resourceStore() = std::move(r);
    resizerImage() = imageNamed("WindowResizer", bundle);
    resourcesLoaded() = true;
}

// ---- the title bar

RKWindowTitleView::RKWindowTitleView(Rect frame) : View(frame)
{
    // Wide as the window, with the free space below: the bar stays at the top edge when the window
    // is resized.
    setAutoresizingMask(platform::kViewWidthSizable | platform::kViewMinYMargin);
}

std::unique_ptr<RKWindowTitleView> RKWindowTitleView::withControlSize(int controlSize)
{
    const double h = heightForControlSize(controlSize);
    auto view = std::make_unique<RKWindowTitleView>(Rect{0, 0, h, h});
    view->setControlSize(controlSize);
    return view;
}

double RKWindowTitleView::heightForControlSize(int controlSize)
{
    return controlSize == kMiniControlSize ? kMiniTitleHeight : resources().titlebarHeight;
}

void RKWindowTitleView::setControlSize(int size)
{
    m_controlSize = size;
    setNeedsDisplay(true);
}

void RKWindowTitleView::setShouldDrawTitle(bool flag)
{
    m_bShouldDrawTitle = flag;
    setNeedsDisplay(true);
}

// Serves drawing, hit testing and the tracking rectangle, so the three agree. In an upright mini
// bar, 12 wide and 40 high, an 8 point button gets x = 2 and y = 40 - (4 + 8) = 28, centred with 4
// points above it. In a flat bar, 40 by 12, it gets x = 4 and y = 2.
Rect RKWindowTitleView::closeButtonRect() const
{
    const Resources& r = resources();
    const Size button = m_controlSize == kMiniControlSize ? r.miniCloseButtonSize : r.smallCloseButtonSize;
    const Rect b = bounds();
    Rect rect{0, 0, button.width, button.height};
    if (b.height > b.width)
    {
        rect.x = b.x + (b.width - button.width) / 2;
        rect.y = b.y + b.height - ((b.width - button.width) + button.height);
    }
    else
    {
        rect.x = b.x + (b.height - button.height) + (m_controlSize == kMiniControlSize ? 0.0 : 2.0);
        // Rounded down to a whole point: a 13 point button in an 18 point bar gets 2, not 2.5.
        rect.y = std::floor(b.y + b.height - (button.height + (b.height - button.height) / 2));
    }
    return rect;
}

// Goes by the screen under the frame's top left corner and returns the frame as it is when there
// is none. The top is held below the visible area's upper edge, and the sides stick within 30
// points: on a screen from 0 to 1000, a 200 wide window at x = 785 ends 15 short of the right edge
// and moves to 800. The left side is tested last and so wins when both are near.
Rect RKWindowTitleView::snapToScreen(Rect frame)
{
    const platform::Screen* screen = screenForPoint({frame.x, frame.y + frame.height});
    if (screen == nullptr)
        return frame;
    const Rect v = screen->visibleFrame();
    if (frame.y + frame.height > v.maxY())
        frame.y = v.maxY() - frame.height;
    if (std::fabs(frame.x + frame.width - v.maxX()) < kSnapDistance)
        frame.x = v.maxX() - frame.width;
    if (std::fabs(frame.x - v.x) < kSnapDistance)
        frame.x = v.x;
    else if (frame.x < v.x)
        frame.x = v.x;
    return frame;
}

void RKWindowTitleView::onClick(const platform::Event& event)
{
    if (m_pTarget != nullptr && !m_action.empty() && m_pTarget->respondsToSelector(m_action))
        m_pTarget->performSelector(m_action, this, &event);
}

// Lays the bar along the top of its new window. The frame must be set before the tracking
// rectangle is installed, as the button's place is worked out from the bounds. A null window means
// the view was taken out of one.
void RKWindowTitleView::viewDidMoveToWindow()
{
    platform::Window* w = window();
    if (w == nullptr)
        return;
    const Rect f = frame();
    setFrame({f.x, w->frame().height - f.height, w->frame().width, f.height});
    installCloseTracking();
}

void RKWindowTitleView::installCloseTracking()
{
    // Tag 0 means none is installed; the old rectangle goes first so that only one reports to this
    // view.
    if (m_closeTrackingTag != 0)
        removeTrackingRect(m_closeTrackingTag);
    m_closeTrackingTag = addTrackingRect(closeButtonRect(), this, nullptr, false);
}

void RKWindowTitleView::mouseEntered(const platform::Event&)
{
    setOverClose(true);
}

void RKWindowTitleView::mouseExited(const platform::Event&)
{
    setOverClose(false);
}

void RKWindowTitleView::setOverClose(bool over)
{
    if (over == overClose)
        return;
    overClose = over;
    setNeedsDisplay(true);
}

Point RKWindowTitleView::screenLocation(const platform::Event& event) const
{
    platform::Window* w = window();
    return w != nullptr ? w->convertBaseToScreen(event.locationInWindow()) : event.locationInWindow();
}

bool RKWindowTitleView::pointerOverClose(const platform::Event& event) const
{
    return closeButtonRect().contains(convertPointFromView(event.locationInWindow(), nullptr));
}

// Starts tracking. The second press of a double click returns before that, so the drag and release
// that follow it do nothing, unless a press is still being tracked.
void RKWindowTitleView::mouseDown(const platform::Event& event)
{
    if (event.clickCount() > 1)
        return;
    // In window coordinates: the spot on the window that has to stay under the pointer during a
    // drag.
    m_mouseDownPoint = event.locationInWindow();
    mouseButtonDown = true;
    m_bTracking = true;
    m_bDragging = false;
    const Point s = screenLocation(event);
    // In screen coordinates, 3 points each way from the press; a drag begins only outside it, so a
    // shaky click stays a click.
    m_pressSquare = {s.x - 3.0, s.y - 3.0, 6.0, 6.0};
    if (pointerOverClose(event))
    {
        // Set directly, not through setOverClose: the pointer is normally over the button already,
        // and that method would then return without the redraw that shows the pressed image.
        overClose = true;
        mouseDownOverCloseButton = true;
        setNeedsDisplay(true);
    }
}

void RKWindowTitleView::mouseDragged(const platform::Event& event)
{
    platform::Window* w = window();
    if (!m_bTracking || w == nullptr)
        return;
    if (mouseDownOverCloseButton)
    {
        // A press that began on the button never moves the window; it only follows whether the
        // pointer is still on it.
        setOverClose(pointerOverClose(event));
        return;
    }
    const Point s = screenLocation(event);
    if (!m_bDragging)
    {
        if (m_pressSquare.contains(s))
            return;
        // The event that leaves the square only announces the move; the window follows from the
        // next one.
        if (auto* moving = dynamic_cast<RKMovingWindow*>(w))
            moving->prepareToMove();
        m_bDragging = true;
        return;
    }
    const Rect current = w->frame();
    // Pointer minus grab point: with the pointer at 500, 400 and the window grabbed at 30, 90, the
    // origin is 470, 310. Since the frame is not built from the last, snapped one, a window comes
    // free of an edge once the pointer is far enough away.
    const Rect proposed{s.x - m_mouseDownPoint.x, s.y - m_mouseDownPoint.y, current.width, current.height};
    Rect snapped;
    if (auto* snapping = dynamic_cast<RKWindowSnapping*>(w))
        snapped = snapping->snapFrame(proposed);
    else
        snapped = snapToScreen(proposed);
    // Had the proposal been x = 470 and the answer 450, a grab point of 30 becomes 50, and a
    // pointer still at 500 proposes 450 next time. Only the origin is applied below, so a
    // snapFrame that answers with another size has to resize the window itself.
    if (snapped.width != current.width || snapped.height != current.height)
    {
        // The palette turned under the pointer: the pointer keeps its place on the new shape.
        m_mouseDownPoint.x += proposed.x - snapped.x;
        m_mouseDownPoint.y += proposed.y - snapped.y;
    }
    w->setFrameOrigin(snapped.origin());
}

void RKWindowTitleView::mouseUp(const platform::Event& event)
{
    if (!m_bTracking)
        return;
    m_bTracking = false;
    platform::Window* w = window();
    if (mouseDownOverCloseButton)
    {
        const bool over = pointerOverClose(event);
        setOverClose(over);
        mouseButtonDown = false;
        mouseDownOverCloseButton = false;
        // Without a delegate the window closes unasked. The press state is reset before this, and
        // the method returns right after, so the view is not touched once its window has closed.
        if (w != nullptr && over && (w->delegate() == nullptr || w->delegate()->windowShouldClose(*w)))
            w->close();
        return;
    }
    // No drag began, so the press counts as a click; otherwise this is the counterpart of
    // prepareToMove.
    if (!m_bDragging)
        onClick(event);
    else if (auto* moving = dynamic_cast<RKMovingWindow*>(w))
        moving->finishedMoving();
    m_bDragging = false;
    mouseButtonDown = false;
    mouseDownOverCloseButton = false;
}

// Paints from back to front: bar, title, close button.
void RKWindowTitleView::drawRect(Rect)
{
    cairo_t* cr = drawingContext();
    if (cr == nullptr)
        return;
    const Resources& r = resources();
    const Rect b = bounds();
    if (m_controlSize == kMiniControlSize)
    {
        // One-point frame: white along the top and left, light grey along the bottom and right.
        cairo_set_source_rgb(cr, kControlWhite, kControlWhite, kControlWhite);
        cairo_rectangle(cr, b.x, b.y, b.width, b.height);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, b.x, b.maxY() - 1, b.width, 1);
        cairo_rectangle(cr, b.x, b.y, 1, b.height);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, kLightGrey, kLightGrey, kLightGrey);
        // Starting one point in, and stopping one short of the top in the next rectangle, leaves
        // the white corners whole.
        cairo_rectangle(cr, b.x + 1, b.y, b.width - 1, 1);
        cairo_rectangle(cr, b.maxX() - 1, b.y, 1, b.height - 1);
        cairo_fill(cr);
    }
    else
    {
        if (r.titlebarEndImage)
        {
            r.titlebarEndImage->drawInRect(cr, {b.x, b.y, r.endCapWidth, r.titlebarHeight});
            r.titlebarEndImage->drawInRect(cr,
                                           {b.maxX() - r.endCapWidth, b.y, r.endCapWidth, r.titlebarHeight});
        }
        // The centre image is stretched between the caps: with 6 point caps, a 200 point bar
        // leaves it 188.
        if (r.titlebarCenterImage)
            r.titlebarCenterImage->drawInRect(
                cr, {b.x + r.endCapWidth, b.y, b.width - 2 * r.endCapWidth, r.titlebarHeight});
    }
    if (m_bShouldDrawTitle && window() != nullptr && !window()->title().empty())
    {
        const std::string title = window()->title().utf8();
        const std::shared_ptr<const platform::Font> font = platform::systemFont(kTitleFontSize);
        const platform::TextSize size =
            platform::MeasureString(title, font->family, false, false, kTitleFontSize);
        // Centred, but never starting under the close button. In a 100 point mini bar with an 8
        // point button, a 90 point title would start at 5 and is moved to 18; the box is then 80
        // wide and the last 10 points are clipped.
        const double x = std::max(b.x + (b.width - size.width) / 2, 10.0 + closeButtonRect().width);
        const Rect box{x, b.y - 2, b.width - x - 2, b.height};
        cairo_save(cr);
        // A title too long for the bar is cut at its end.
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        platform::drawCenteredString(cr, title, *font, x, box.y, size.width, box.height);
        cairo_restore(cr);
    }
    // Picks one of the six images: a pressed mini button is 3 + 2 = 5. With the pointer dragged
    // off the button the state is 0, so it looks released although the mouse is still down.
    const int set = m_controlSize == kMiniControlSize ? 3 : 0;
    const int state = overClose ? (mouseButtonDown ? 2 : 1) : 0;
    if (const std::shared_ptr<platform::Image>& image = r.closeButtonImages[set + state])
    {
        const Rect close = closeButtonRect();
        image->drawInRect(cr, {close.x, close.y, image->size().width, image->size().height});
    }
}

// ---- the grip

RKWindowResizerView::RKWindowResizerView(Rect frame) : View({frame.x, frame.y, width(), width()})
{
    // Free space to the left and above keeps the grip in the window's bottom right corner.
    setAutoresizingMask(platform::kViewMinXMargin | platform::kViewMaxYMargin);
}

void RKWindowResizerView::mouseDown(const platform::Event& event)
{
    platform::Window* w = window();
    // Null when the window does not take part in resizing; dragging and releasing then do nothing.
    m_pResizing = dynamic_cast<RKResizableWindowProtocol*>(w);
    if (m_pResizing == nullptr)
        return;
    m_pResizing->beginResizing(this);
    m_minSize = m_pResizing->minSizeForResizing();
    m_startFrame = w->frame();
    m_startPoint = w->convertBaseToScreen(event.locationInWindow());
}

void RKWindowResizerView::mouseDragged(const platform::Event& event)
{
    platform::Window* w = window();
    if (m_pResizing == nullptr || w == nullptr)
        return;
    const Point p = w->convertBaseToScreen(event.locationInWindow());
    const double top = m_startFrame.maxY();
    // Both sizes are measured from the start of the drag, not from the last event, so a limit
    // reached on the way leaves no error behind.
    const double width = std::max(m_minSize.width, m_startFrame.width + (p.x - m_startPoint.x));
    const double height = std::max(m_minSize.height, m_startFrame.height + (m_startPoint.y - p.y));
    const Rect r = m_pResizing->willResizeToFrame({m_startFrame.x, m_startFrame.y, width, height});
    // The top edge stays put: a window at y = 100 and 300 high, dragged down by 50, becomes 350
    // high at y = 50. The y that willResizeToFrame returns is not used.
    w->setFrame({r.x, top - r.height, r.width, r.height}, true);
}

void RKWindowResizerView::mouseUp(const platform::Event&)
{
    if (m_pResizing == nullptr)
        return;
    RKResizableWindowProtocol* resizing = m_pResizing;
    // Cleared before the call, so the view is already out of its resize when endResizing runs.
    m_pResizing = nullptr;
    resizing->endResizing(this);
}

void RKWindowResizerView::drawRect(Rect)
{
    cairo_t* cr = drawingContext();
    // The call to resources() is made for its side effect: the first one also loads the grip's
    // image.
    const std::shared_ptr<platform::Image>& image = (RKWindowTitleView::resources(), resizerImage());
    if (cr == nullptr || !image)
        return;
    const Rect b = bounds();
    image->drawInRect(cr, {b.x, b.y + 1, image->size().width, image->size().height});
}

// ---- moving a group

void MovePanels(const std::vector<platform::Window*>& windows, double dx, double dy)
{
    // Targets are fixed before anything moves; read later, the frame of a child already carried
    // along by its parent would have the distance added twice.
    std::vector<Point> targets;
    targets.reserve(windows.size());
    for (platform::Window* w : windows)
        targets.push_back({w->frame().x + dx, w->frame().y + dy});
    // A parent moved later carries children that are already in place: a second pass puts them back.
    for (int pass = 0; pass < 2; ++pass)
    {
        // With dx = 10, a child at 50 goes to 60, is carried to 70 when its parent moves, and
        // returns to 60 in the second pass. Windows already in place are skipped.
        for (size_t i = 0; i < windows.size(); ++i)
        {
            if (windows[i]->frame().origin() != targets[i])
                windows[i]->setFrameOrigin(targets[i]);
        }
    }
    // Only windows on screen are restacked: ordering a hidden one in would show it behind its owner's back.
    platform::Window* previous = nullptr;
    // Each visible window goes just above the visible one before it, so the list runs from back to
    // front.
    for (platform::Window* w : windows)
    {
        if (!w->isVisible())
            continue;
        if (previous != nullptr)
            w->orderWindow(platform::kWindowAbove, previous->windowNumber());
        previous = w;
    }
}

} // namespace appkit
