/*
 * Keeps a tree of views in step with its windows, peers and painting. Each subview stands in its
 * superview's m_subviews, whose order decides drawing and hits, and also in m_owned when the
 * superview must free it; both lists change together. Adding, detaching and destroying go through
 * setWindowOfTree, which tells the views, drops the old peers and makes the new ones. Geometry is
 * held in m_frame in the superview's coordinates, and conversions climb to the window's base and
 * down again. Painting walks the tree from drawHierarchy, with the current cairo context shared
 * through one global.
 */
#include "platform/views/view.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/application/backend.h"
#include "platform/text/fonts.h"
#include "platform/views/cursor.h"
#include "platform/views/selectionwindow.h"
#include "platform/views/window.h"

namespace platform
{

bool Object::respondsToSelector(std::string_view selector) const
{
    return m_actions.find(selector) != m_actions.end();
}

bool Object::performSelector(std::string_view selector, void* argument, const Event* event)
{
    // The map's std::less<> lets the string_view be looked up without building a string.
    auto it = m_actions.find(selector);
    if (it == m_actions.end())
        return false;
    it->second(argument, event);
    return true;
}

void Object::setAction(std::string selector, Handler handler)
{
    // A second handler for the same selector replaces the first.
    m_actions[std::move(selector)] = std::move(handler);
}

namespace
{

// The rectangle with a and b as opposite corners, in whatever order they come. A flip between
// views swaps lower and upper y: corners at y 90 and 70 still give y 70 and height 20.
Rect rectThrough(Point a, Point b)
{
    const double left = std::min(a.x, b.x);
    const double bottom = std::min(a.y, b.y);
    return {left, bottom, std::max(a.x, b.x) - left, std::max(a.y, b.y) - bottom};
}

// Calls the function on the view and every view below it, the view first.
template <typename F> void forTree(View* view, const F& f)
{
    f(view);
    // A copy: the function may change the hierarchy's vectors.
    const std::vector<View*> subviews = view->subviews();
    for (View* sub : subviews)
        forTree(sub, f);
}

} // namespace

View::View(Rect frame) : m_frame(frame) {}

// The subclass part is already gone here, so the window hooks called for this view are View's
// empty ones; subviews, still whole, get their own overrides.
View::~View()
{
    // Also for a view in no window, which never leaves one below.
    SelectionWindowController::viewGoing(this);
    if (m_pSuperview != nullptr)
    {
        View* super = m_pSuperview;
        // Deleted by its owner while still attached: the owner's pointer lets go without freeing again.
        for (std::unique_ptr<View>& owned : super->m_owned)
        {
            if (owned.get() == this)
                (void)owned.release();
        }
        std::erase_if(super->m_owned, [](const std::unique_ptr<View>& v) { return v == nullptr; });
        std::erase(super->m_subviews, this);
        m_pSuperview = nullptr;
    }
    // Leaving the window drops the subviews' peers and then this one's.
    setWindowOfTree(nullptr);
    // The owned views are freed from a local list, after the loop below has cleared their
    // superview pointers. Their destructors then skip the superview branch and do not reach into
    // this half-destroyed view.
    std::vector<std::unique_ptr<View>> owned = std::move(m_owned);
    m_owned.clear();
    for (View* sub : m_subviews)
    {
        sub->m_pSuperview = nullptr;
        if (sub->nextResponder() == this)
            sub->setNextResponder(nullptr);
    }
    m_subviews.clear();
    owned.clear();
    m_peer.reset();
}

// Calls the virtual setters just for what changed, size before origin; an equal frame causes no
// call and no redraw.
void View::setFrame(Rect frame)
{
    const Rect old = m_frame;
    if (frame.width != old.width || frame.height != old.height)
        setFrameSize(frame.size());
    if (frame.x != old.x || frame.y != old.y)
        setFrameOrigin(frame.origin());
}

void View::setFrameSize(Size size)
{
    // The new size must be in m_frame before the subviews are told: they get the old size as
    // argument and read the new one from their superview.
    const Size old = m_frame.size();
    m_frame.width = size.width;
    m_frame.height = size.height;
    if (m_peer)
        m_peer->setFrame(m_frame);
    setNeedsDisplay(true);
    if (m_bAutoresizesSubviews && old != size)
    {
        const std::vector<View*> subviews = m_subviews;
        for (View* subview : subviews)
            subview->resizeWithOldSuperviewSize(old);
    }
}

namespace
{

// One direction of autoresizing: the margin before, the length and the margin after share the
// change of the superview's length among those that are flexible.
void autoresize(double& origin, double& length, double oldSuper, double newSuper, bool flexBefore,
                bool flexLength, bool flexAfter)
{
    // With a superview going from 100 to 150, origin 10, length 60 and all three parts flexible,
    // the parts 10, 60 and 30 share 50 as 5, 30 and 15: origin 15, length 90. The margin after
    // needs no storing, as it is what remains.
    const double delta = newSuper - oldSuper;
    const int count = int(flexBefore) + int(flexLength) + int(flexAfter);
    if (count == 0 || delta == 0.0)
        return;
    const double before = origin;
    const double after = oldSuper - origin - length;
    // A negative margin, from a view reaching past its superview, weighs nothing, so no share gets
    // the wrong sign. If the flexible parts total zero, the change is split equally: 90 among
    // three gives 30 each.
    double total = 0.0;
    if (flexBefore)
        total += before > 0.0 ? before : 0.0;
    if (flexLength)
        total += length > 0.0 ? length : 0.0;
    if (flexAfter)
        total += after > 0.0 ? after : 0.0;
    auto share = [&](double part)
    { return total > 0.0 ? delta * (part > 0.0 ? part : 0.0) / total : delta / count; };
    const double beforeShare = flexBefore ? share(before) : 0.0;
    const double lengthShare = flexLength ? share(length) : 0.0;
    origin += beforeShare;
    length += lengthShare;
    // Shrinking can take more than there is: a length of 60 as the sole flexible part, with the
    // superview going from 100 to 20, would end at -20.
    if (length < 0.0)
        length = 0.0;
}

} // namespace

void View::resizeWithOldSuperviewSize(Size oldSize)
{
    if (m_autoresizingMask == kViewNotSizable || m_pSuperview == nullptr)
        return;
    const Size newSize = m_pSuperview->m_frame.size();
    Rect frame = m_frame;
    const unsigned m = m_autoresizingMask;
    autoresize(frame.x, frame.width, oldSize.width, newSize.width, m & kViewMinXMargin, m & kViewWidthSizable,
               m & kViewMaxXMargin);
    autoresize(frame.y, frame.height, oldSize.height, newSize.height, m & kViewMinYMargin,
               m & kViewHeightSizable, m & kViewMaxYMargin);
    setFrame(frame);
}

void View::setFrameOrigin(Point origin)
{
    m_frame.x = origin.x;
    m_frame.y = origin.y;
    if (m_peer)
        m_peer->setFrame(m_frame);
}

void View::addSubviewBelowOthers(View* view)
{
    addSubview(view);
    // addSubview may have refused the view; it is reordered just when it really became a subview
    // of this one.
    if (view == nullptr || view->m_pSuperview != this)
        return;
    std::erase(m_subviews, view);
    m_subviews.insert(m_subviews.begin(), view);
}

void View::addSubview(View* view)
{
    // A view cannot hold itself or one of its ancestors.
    if (view == nullptr || view == this || isDescendantOf(view))
        return;
    // Holds an owned view alive between leaving the old superview's list and entering this one's.
    // Adding a view again to the same superview also takes this path and brings it to the top.
    std::unique_ptr<View> owned;
    if (View* old = view->m_pSuperview)
    {
        // A view owned by its old superview is owned by the new one from now on.
        for (std::unique_ptr<View>& o : old->m_owned)
        {
            if (o.get() == view)
                owned = std::move(o);
        }
        std::erase_if(old->m_owned, [](const std::unique_ptr<View>& v) { return v == nullptr; });
        view->detachFromSuperview();
    }
    else if (view->m_pWindow != nullptr)
    {
        // A window's content view becomes an ordinary subview: the window lets go of it.
        owned = view->m_pWindow->giveUpContentView(view);
    }
    m_subviews.push_back(view);
    if (owned)
        m_owned.push_back(std::move(owned));
    // The superview is set before the window, so the window hooks and the peer's creation see the
    // view in its new place.
    view->m_pSuperview = this;
    view->setNextResponder(this);
    view->setWindowOfTree(m_pWindow);
    setNeedsDisplayInRect(view->m_frame);
}

View* View::addSubview(std::unique_ptr<View> view)
{
    // Ownership passed in with the argument, so a refused view is freed on return and the caller
    // gets null.
    View* raw = view.get();
    if (raw == nullptr || raw == this || isDescendantOf(raw) || raw->m_pSuperview != nullptr)
        return nullptr;
    // Owned first, then linked: the raw overload looks for an owner in the old superview, and this
    // view has none, so the entry made here stays.
    m_owned.push_back(std::move(view));
    addSubview(raw);
    return raw;
}

void View::detachFromSuperview()
{
    View* super = m_pSuperview;
    if (super == nullptr)
        return;
    // Leaves the window while still linked to the superview, so viewWillMoveToWindow and
    // viewDidMoveToWindow can still see it. The next responder is cleared below just when it is
    // the superview; one set by other code stays.
    setWindowOfTree(nullptr);
    std::erase(super->m_subviews, this);
    m_pSuperview = nullptr;
    if (nextResponder() == super)
        setNextResponder(nullptr);
    super->setNeedsDisplayInRect(m_frame);
}

void View::removeFromSuperview()
{
    View* super = m_pSuperview;
    if (super == nullptr)
        return;
    // Taken out of m_owned before detaching, so that erasing the emptied entries does not free the
    // view while this method still runs on it.
    std::unique_ptr<View> owned;
    for (std::unique_ptr<View>& o : super->m_owned)
    {
        if (o.get() == this)
            owned = std::move(o);
    }
    std::erase_if(super->m_owned, [](const std::unique_ptr<View>& v) { return v == nullptr; });
    detachFromSuperview();
    // A view its superview owned has nobody left to keep it: it is freed here, as the last thing.
    owned.reset();
}

// A view counts as its own descendant, and null gives false. addSubview relies on this walk to
// keep cycles out of the tree.
bool View::isDescendantOf(const View* view) const
{
    for (const View* v = this; v != nullptr; v = v->m_pSuperview)
    {
        if (v == view)
            return true;
    }
    return false;
}

void View::setWindowOfTree(Window* window)
{
    // Nothing is told or rebuilt when the window stays the same, including a view outside a window
    // being detached.
    if (window == m_pWindow)
        return;
    Window* old = m_pWindow;
    // The order matters: the "will" hooks, the dropping of peers and viewLeaving all run while
    // m_pWindow is still the old window. It changes next, since makePeers reads it, and the "did"
    // hooks come last, with the new peers in place.
    forTree(this, [window](View* v) { v->viewWillMoveToWindow(window); });
    if (old != nullptr)
    {
        dropPeers();
        forTree(this,
                [old](View* v)
                {
                    old->viewLeaving(v, true);
                    SelectionWindowController::viewGoing(v);
                });
    }
    forTree(this, [window](View* v) { v->m_pWindow = window; });
    if (window != nullptr)
    {
        makePeers();
        window->invalidateCursorRectsForView(this);
    }
    forTree(this, [](View* v) { v->viewDidMoveToWindow(); });
}

void View::makePeers()
{
    // Without a window peer, as when headless, the views stay without peers too. Views that
    // already have one keep it.
    if (m_pWindow == nullptr || m_pWindow->peer() == nullptr)
        return;
    // The superview's peer first: the backend makes the new one inside it.
    forTree(this,
            [](View* v)
            {
                if (!v->m_peer)
                    v->m_peer = backend().createViewPeer(*v, v->peerKind());
            });
}

void View::dropPeers()
{
    // Subviews' peers go before their superview's, the reverse of the order makePeers creates them
    // in.
    const std::vector<View*> subviews = m_subviews;
    for (View* sub : subviews)
        sub->dropPeers();
    m_peer.reset();
}

int View::peerKind() const
{
    return kPlainViewPeer;
}

void View::setHidden(bool hidden)
{
    if (hidden == m_bHidden)
        return;
    m_bHidden = hidden;
    if (m_peer)
        m_peer->setHidden(hidden);
    // The superview repaints the area, to uncover what lay beneath or to show the view again.
    if (m_pSuperview != nullptr)
        m_pSuperview->setNeedsDisplayInRect(m_frame);
    // The subviews vanish with this view though their own m_bHidden is unchanged, so the window
    // hears of the whole subtree. The false marks hiding; setWindowOfTree passes true for leaving
    // the window.
    if (hidden && m_pWindow != nullptr)
        forTree(this, [this](View* v) { m_pWindow->viewLeaving(v, false); });
}

Point View::toSuperview(Point point) const
{
    // Without a superview the surrounding space counts as y up, which makes the window's base y
    // up. Where the directions differ, y is mirrored in the frame: with frame y 10 and height 100,
    // a point at 30 lands at 10 + 100 - 30 = 80, and fromSuperview turns 80 back into 30.
    const bool superFlipped = m_pSuperview != nullptr && m_pSuperview->isFlipped();
    if (isFlipped() == superFlipped)
        return {m_frame.x + point.x, m_frame.y + point.y};
    return {m_frame.x + point.x, m_frame.y + m_frame.height - point.y};
}

Point View::fromSuperview(Point point) const
{
    const bool superFlipped = m_pSuperview != nullptr && m_pSuperview->isFlipped();
    if (isFlipped() == superFlipped)
        return {point.x - m_frame.x, point.y - m_frame.y};
    return {point.x - m_frame.x, m_frame.y + m_frame.height - point.y};
}

Point View::toBase(Point point) const
{
    for (const View* v = this; v != nullptr; v = v->m_pSuperview)
        point = v->toSuperview(point);
    return point;
}

Point View::fromBase(Point point) const
{
    // The way down must start at the topmost view, but the links lead upward, so the chain is
    // collected first and walked in reverse.
    std::vector<const View*> chain;
    for (const View* v = this; v != nullptr; v = v->m_pSuperview)
        chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        point = (*it)->fromSuperview(point);
    return point;
}

Point View::convertPointFromView(Point point, const View* view) const
{
    return fromBase(view != nullptr ? view->toBase(point) : point);
}

Point View::convertPointToView(Point point, const View* view) const
{
    const Point base = toBase(point);
    return view != nullptr ? view->fromBase(base) : base;
}

Rect View::convertRectFromView(Rect rect, const View* view) const
{
    return rectThrough(convertPointFromView(rect.origin(), view),
                       convertPointFromView({rect.maxX(), rect.maxY()}, view));
}

Rect View::convertRectToView(Rect rect, const View* view) const
{
    return rectThrough(convertPointToView(rect.origin(), view),
                       convertPointToView({rect.maxX(), rect.maxY()}, view));
}

double View::backingScaleFactor() const
{
    return m_pWindow != nullptr ? m_pWindow->backingScaleFactor() : 1.0;
}

int View::backingPixels(double points, double scale)
{
    constexpr double kLimit = 1 << 30;
    const double pixels = points * scale;
    // Written as a negated range so that a NaN, which fails every comparison, enters the branch
    // and falls through to 0. Values beyond 2^30 in size are clamped there, keeping the cast to
    // int defined. In range, 3.25 points at scale 2 are 6.5 pixels and become 7.
    if (!(pixels > -kLimit && pixels < kLimit))
        return pixels > 0 ? static_cast<int>(kLimit) : pixels < 0 ? -static_cast<int>(kLimit) : 0;
    // Half a pixel rounds away from zero, as Qt rounds a native window's size.
    return static_cast<int>(std::lround(pixels));
}

Rect View::convertRectToBacking(Rect rect) const
{
    // Origin and size are rounded separately, so a given width has the same number of pixels
    // wherever the rectangle lies.
    const double scale = backingScaleFactor();
    return {double(backingPixels(rect.x, scale)), double(backingPixels(rect.y, scale)),
            double(backingPixels(rect.width, scale)), double(backingPixels(rect.height, scale))};
}

Size View::convertSizeToBacking(Size size) const
{
    const double scale = backingScaleFactor();
    return {double(backingPixels(size.width, scale)), double(backingPixels(size.height, scale))};
}

Point View::convertPointToBacking(Point point) const
{
    // Points are scaled without rounding, unlike rectangles and sizes.
    const double scale = backingScaleFactor();
    return {point.x * scale, point.y * scale};
}

Point View::convertPointFromBacking(Point point) const
{
    const double scale = backingScaleFactor();
    return {point.x / scale, point.y / scale};
}

Rect View::visibleRect() const
{
    // Clipping is done in base coordinates, where the bounds of all superviews can be compared
    // whatever their flips. Hidden flags are not consulted.
    Rect visible = convertRectToView(bounds(), nullptr);
    for (const View* v = m_pSuperview; v != nullptr; v = v->m_pSuperview)
        visible = visible.intersection(v->convertRectToView(v->bounds(), nullptr));
    if (visible.isEmpty())
        return {};
    return convertRectFromView(visible, nullptr);
}

View* View::hitTest(Point pointInSuperview)
{
    if (m_bHidden || !m_frame.contains(pointInSuperview))
        return nullptr;
    // Subviews expect a point of this view's coordinates. They are asked from the last to the
    // first, so the topmost wins; a part of a subview outside this frame is not hit, as the check
    // above has already failed.
    const Point local = fromSuperview(pointInSuperview);
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it)
    {
        if (View* hit = (*it)->hitTest(local))
            return hit;
    }
    return this;
}

void View::setNeedsDisplay(bool flag)
{
    if (flag)
        setNeedsDisplayInRect(bounds());
    else
        m_bNeedsDisplay = false;
}

void View::setNeedsDisplayInRect(Rect rect)
{
    // The flag covers the whole view; just the peer learns which rectangle is stale.
    m_bNeedsDisplay = true;
    if (m_peer)
        m_peer->setNeedsDisplay(rect);
}

namespace
{
// Set while drawRect runs and put back afterwards; every view shares it, so drawing must not run
// on two threads at once.
cairo_t* g_drawingContext = nullptr;
} // namespace

cairo_t* View::drawingContext()
{
    return g_drawingContext;
}

void View::setDrawingContext(cairo_t* cairo)
{
    g_drawingContext = cairo;
}

void View::drawHierarchy(cairo_t* cairo, Rect dirtyRect)
{
    if (m_bHidden || cairo == nullptr)
        return;
    const Rect dirty = dirtyRect.intersection(bounds());
    // Cleared before drawRect, so a redraw asked for during drawing stays recorded. A hidden view
    // returned above and keeps its flag.
    m_bNeedsDisplay = false;
    if (dirty.isEmpty())
        return;
    const double height = m_frame.height;
    cairo_save(cairo);
    // The clip is set in the y-up space the caller gave; a flipped view's dirty rectangle is y-down.
    const double clipY = isFlipped() ? height - dirty.maxY() : dirty.y;
    cairo_rectangle(cairo, dirty.x, clipY, dirty.width, dirty.height);
    cairo_clip(cairo);
    // Two nested states: the outer keeps the clip for the subviews as well, the inner holds the
    // flip and whatever drawRect changes. The inner one is undone before the subviews, which
    // expect y up.
    cairo_save(cairo);
    if (isFlipped())
    {
        cairo_translate(cairo, 0.0, height);
        cairo_scale(cairo, 1.0, -1.0);
    }
    // The previous context is kept because drawRect may itself draw another hierarchy.
    cairo_t* const outer = g_drawingContext;
    g_drawingContext = cairo;
    drawRect(dirty);
    g_drawingContext = outer;
    cairo_restore(cairo);
    const std::vector<View*> subviews = m_subviews;
    for (View* sub : subviews)
    {
        if (sub->m_bHidden)
            continue;
        const Rect subDirty = sub->convertRectFromView(dirty, this);
        if (subDirty.intersection(sub->bounds()).isEmpty())
            continue;
        const Rect f = sub->m_frame;
        // Moves the origin to the subview's bottom-left corner in y-up space. In a flipped view of
        // height 100, a subview at y 10 with height 20 has its bottom at 100 - 30 = 70.
        const double originY = isFlipped() ? height - f.maxY() : f.y;
        cairo_save(cairo);
        cairo_translate(cairo, f.x, originY);
        sub->drawHierarchy(cairo, subDirty);
        cairo_restore(cairo);
    }
    cairo_restore(cairo);
}

void View::display()
{
    if (m_peer)
    {
        m_peer->setNeedsDisplay(bounds());
        return;
    }
    // Without a peer no drawRect is called; the flags of the whole subtree are just cleared.
    forTree(this, [](View* v) { v->m_bNeedsDisplay = false; });
}

void View::addCursorRect(Rect rect, Cursor* cursor)
{
    if (cursor == nullptr || rect.isEmpty())
        return;
    m_cursorRects.push_back({rect, cursor});
}

void View::discardCursorRects()
{
    m_cursorRects.clear();
}

int View::addTrackingRect(Rect rect, Responder* owner, void* userData, bool assumeInside)
{
    // Tracking and tool-tip rectangles draw tags from the same counter, so a tag is not shared
    // between the two kinds within a view. assumeInside is the starting state: if true, a first
    // pointer report outside the rectangle sends mouseExited.
    const int tag = m_nextTag++;
    m_tracking.push_back({tag, rect, owner, userData, assumeInside});
    return tag;
}

int View::addToolTipRect(Rect rect, ToolTipOwner* owner, void* userData)
{
    const int tag = m_nextTag++;
    m_toolTipRects.push_back({tag, rect, owner, userData});
    return tag;
}

void View::removeToolTip(int tag)
{
    std::erase_if(m_toolTipRects, [tag](const ToolTipRect& t) { return t.tag == tag; });
}

void View::removeAllToolTips()
{
    m_toolTipRects.clear();
}

String View::toolTipAtPoint(Point point)
{
    for (auto it = m_toolTipRects.rbegin(); it != m_toolTipRects.rend(); ++it)
    {
        // A rectangle without an owner is passed over in favour of those below it; an owner's
        // answer is returned as it is, even when empty.
        if (it->owner != nullptr && it->rect.contains(point))
            return it->owner->stringForToolTip(*this, it->tag, point, it->userData);
    }
    return m_toolTip;
}

void View::removeTrackingRect(int tag)
{
    std::erase_if(m_tracking, [tag](const TrackingRect& t) { return t.tag == tag; });
}

void View::mouseMovedTo(Point point)
{
    // Owners may add or remove rectangles while they hear of one: walk a copy of the tags.
    std::vector<int> tags;
    for (const TrackingRect& t : m_tracking)
        tags.push_back(t.tag);
    for (int tag : tags)
    {
        // Looked up afresh for each tag, as an earlier owner may have removed it. Rectangles added
        // during the walk wait for the next move.
        auto it = std::find_if(m_tracking.begin(), m_tracking.end(),
                               [tag](const TrackingRect& t) { return t.tag == tag; });
        if (it == m_tracking.end())
            continue;
        const bool inside = it->rect.contains(point);
        if (inside == it->inside)
            continue;
        // The new state is stored and the owner copied out before the call: the owner may change
        // m_tracking, which can invalidate the iterator, and a nested move to the same point does
        // not report the crossing twice.
        it->inside = inside;
        Responder* owner = it->owner;
        const Event event(inside ? Event::Type::MouseEntered : Event::Type::MouseExited, point, tag,
                          it->userData);
        if (owner == nullptr)
            continue;
        if (inside)
            owner->mouseEntered(event);
        else
            owner->mouseExited(event);
    }
}

void frameRect(Rect rect, double red, double green, double blue)
{
    cairo_t* cairo = View::drawingContext();
    if (cairo == nullptr)
        return;
    cairo_save(cairo);
    cairo_set_source_rgb(cairo, red, green, blue);
    cairo_set_line_width(cairo, 1.0);
    // A stroke is centred on its path, so the path is inset by half the line width. For x 10 and
    // width 20 it runs from 10.5 to 29.5 and covers 10 to 11 and 29 to 30, inside the edges.
    cairo_rectangle(cairo, rect.x + 0.5, rect.y + 0.5, rect.width - 1.0, rect.height - 1.0);
    cairo_stroke(cairo);
    cairo_restore(cairo);
}

} // namespace platform
