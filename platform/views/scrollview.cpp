/*
 * Scrolls by moving the document's frame inside the clip view: the scroll position is not stored
 * but read back as the negated frame origin. Wheel, track press and knob drag each work out a
 * target point and hand it to the clip view's scrollToPoint, which constrains it and marks the
 * redraw. Changes of size go through tile and reflectScrolledClipView instead, which pull a
 * position that has become invalid back into range. The knob is worked out afresh from the same
 * position whenever it is drawn or hit, so it cannot drift from the document.
 */
#include "platform/views/scrollview.h"

#include <algorithm>

#include <cairo.h>

#include "platform/views/event.h"

namespace platform
{

namespace
{

// A knob shorter than this would be hard to grab.
constexpr double kMinimumKnob = 16.0;
constexpr double kKnobInset = 3.0;

} // namespace

// ---- the clip view

View* ClipView::documentView() const
{
    return subviews().empty() ? nullptr : subviews().front();
}

Point ClipView::scrollPosition() const
{
    const View* document = documentView();
    if (document == nullptr)
        return {0.0, 0.0};
    return {-document->frame().x, -document->frame().y};
}

// For a document 800 high in a clip 200 high, y is held between 0 and 600. A document smaller than
// the clip gets an upper limit of 0, not a negative one, which std::clamp needs as its limits must
// be in order.
Point ClipView::constrainScrollPoint(Point point) const
{
    const View* document = documentView();
    if (document == nullptr)
        return {0.0, 0.0};
    const Size size = document->frame().size();
    const Size shown = frame().size();
    return {std::clamp(point.x, 0.0, std::max(0.0, size.width - shown.width)),
            std::clamp(point.y, 0.0, std::max(0.0, size.height - shown.height))};
}

void ClipView::scrollToPoint(Point point)
{
    View* document = documentView();
    if (document == nullptr)
        return;
    const Point to = constrainScrollPoint(point);
    const Point from = scrollPosition();
    // Compared after constraining, so scrolling on at either end causes no redraw.
    if (to.x == from.x && to.y == from.y)
        return;
    document->setFrameOrigin({-to.x, -to.y});
    setNeedsDisplay(true);
    // The scroller lies in the scroll view, outside the clip, so its strip is marked separately
    // for the knob to follow.
    if (auto* scroll = dynamic_cast<ScrollView*>(superview()))
        scroll->setNeedsDisplayInRect(scroll->scrollerRect());
}

// ---- the scroll view

ScrollView::ScrollView(Rect frame) : View(frame)
{
    // The clip must exist before tile(), which uses m_pClip without a check, as do most other
    // methods here. The subview list takes ownership; m_pClip only points to it.
    m_pClip = static_cast<ClipView*>(addSubview(std::make_unique<ClipView>()));
    tile();
}

View* ScrollView::setDocumentView(std::unique_ptr<View> view)
{
    // The old document goes first, because documentView() is the clip's first subview and would
    // otherwise still find the old one. A null view just removes the document.
    if (View* old = documentView())
        old->removeFromSuperview();
    if (view == nullptr)
        return nullptr;
    View* document = m_pClip->addSubview(std::move(view));
    document->setFrameOrigin({0.0, 0.0});
    reflectScrolledClipView(m_pClip);
    return document;
}

Rect ScrollView::documentVisibleRect() const
{
    const Point position = m_pClip->scrollPosition();
    const Size shown = contentSize();
    return {position.x, position.y, shown.width, shown.height};
}

void ScrollView::setHasVerticalScroller(bool flag)
{
    if (flag == m_bVerticalScroller)
        return;
    m_bVerticalScroller = flag;
    tile();
}

void ScrollView::setFrameSize(Size size)
{
    // The base class goes first, since tile() lays out from the new bounds.
    View::setFrameSize(size);
    tile();
}

void ScrollView::tile()
{
    const double scroller = m_bVerticalScroller ? kScrollerWidth : 0.0;
    const Rect b = bounds();
    // A view 300 wide leaves 285 for the clip beside the 15-point scroller. One narrower than the
    // scroller gives a clip of width 0, not a negative width.
    m_pClip->setFrame({0.0, 0.0, std::max(0.0, b.width - scroller), b.height});
    reflectScrolledClipView(m_pClip);
}

void ScrollView::reflectScrolledClipView(ClipView* clip)
{
    if (clip != m_pClip)
        return;
    // A document that shrank, or a clip that grew, may leave the position past the end.
    if (View* document = m_pClip->documentView())
    {
        // Example: at position 600, a document that shrinks to 500 in a clip 200 high is moved
        // back to 300.
        const Point position = m_pClip->scrollPosition();
        const Point kept = m_pClip->constrainScrollPoint(position);
        if (kept.x != position.x || kept.y != position.y)
            document->setFrameOrigin({-kept.x, -kept.y});
    }
    setNeedsDisplay(true);
}

double ScrollView::verticalRange() const
{
    const View* document = documentView();
    return document != nullptr ? std::max(0.0, document->frame().height - contentSize().height) : 0.0;
}

Rect ScrollView::scrollerRect() const
{
    if (!m_bVerticalScroller)
        return {};
    const Rect b = bounds();
    return {b.width - kScrollerWidth, 0.0, kScrollerWidth, b.height};
}

// Track and clip 200 high, document 800: the knob is 200 * 200 / 800 = 50, its travel 150 and the
// range 600. At position 300 it sits 300 / 600 of the travel, 75, below the top, so its y is 200 -
// 75 - 50 = 75.
Rect ScrollView::knobRect() const
{
    const Rect track = scrollerRect();
    const double range = verticalRange();
    // A range above 0 also proves that there is a document with a height, so the lines below need
    // no null check and do not divide by zero.
    if (track.isEmpty() || range <= 0.0)
        return {};
    const double documentHeight = documentView()->frame().height;
    const double knob = std::max(kMinimumKnob, track.height * contentSize().height / documentHeight);
    const double travel = std::max(0.0, track.height - knob);
    const double fromTop = travel * m_pClip->scrollPosition().y / range;
    // This view runs y up: the knob's top is the track's top less its way down.
    return {track.x + kKnobInset, track.maxY() - fromTop - knob, track.width - 2.0 * kKnobInset, knob};
}

void ScrollView::scrollWheel(const Event& event)
{
    if (documentView() == nullptr)
        return;
    // A wheel turned away from the user (a positive delta) shows what lies above.
    const double step = event.hasPreciseScrollingDeltas() ? 1.0 : m_lineScroll;
    // Precise deltas count as points; others are lines, so a delta of 3 with the default line
    // scroll of 10 moves up 30 points.
    const Point position = m_pClip->scrollPosition();
    m_pClip->scrollToPoint({position.x - event.deltaX() * step, position.y - event.deltaY() * step});
}

void ScrollView::mouseDown(const Event& event)
{
    // A negative offset means that no knob is held; each press starts so, and only a hit on the
    // knob changes it.
    m_grabOffset = -1.0;
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    const Rect knob = knobRect();
    if (knob.isEmpty() || !scrollerRect().contains(point))
        return;
    if (point.y >= knob.y && point.y <= knob.maxY())
    {
        m_grabOffset = knob.maxY() - point.y;
        return;
    }
    // Above the knob a page up, below it a page down.
    const double page = std::max(m_lineScroll, contentSize().height - m_lineScroll);
    // The page leaves one line of overlap: 190 points for a clip 200 high and a line of 10. In a
    // very low clip it is still at least one line, so the direction never reverses.
    const Point position = m_pClip->scrollPosition();
    m_pClip->scrollToPoint({position.x, position.y + (point.y > knob.maxY() ? -page : page)});
}

void ScrollView::mouseDragged(const Event& event)
{
    const Rect knob = knobRect();
    if (m_grabOffset < 0.0 || knob.isEmpty())
        return;
    const Rect track = scrollerRect();
    const double travel = track.height - knob.height;
    // The knob's minimum length can fill a short track; there is then nowhere to drag it, and the
    // division below would be by zero.
    if (travel <= 0.0)
        return;
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    // This reverses knobRect(): taking off the grab offset gives the knob's top, so the knob does
    // not jump to the pointer. 75 points down a travel of 150 over a range of 600 gives position
    // 300.
    const double fromTop = std::clamp(track.maxY() - point.y - m_grabOffset, 0.0, travel);
    m_pClip->scrollToPoint({m_pClip->scrollPosition().x, verticalRange() * fromTop / travel});
}

void ScrollView::mouseUp(const Event&)
{
    m_grabOffset = -1.0;
}

void ScrollView::drawRect(Rect)
{
    cairo_t* cr = drawingContext();
    const Rect track = scrollerRect();
    if (cr == nullptr || track.isEmpty())
        return;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_rectangle(cr, track.x, track.y, track.width, track.height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.80, 0.80, 0.80);
    cairo_set_line_width(cr, 1.0);
    // The half point centres the one-point line on whole pixels at scale 1, which keeps it sharp.
    cairo_move_to(cr, track.x + 0.5, track.y);
    cairo_line_to(cr, track.x + 0.5, track.maxY());
    cairo_stroke(cr);
    const Rect knob = knobRect();
    if (!knob.isEmpty())
    {
        cairo_set_source_rgb(cr, 0.60, 0.60, 0.60);
        cairo_rectangle(cr, knob.x, knob.y, knob.width, knob.height);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

} // namespace platform
