/*
 * Keeps the state of windows and mirrors it to a peer, the window system's side of a window, which
 * may be absent. Frame and key changes made by the program go down through applyFrame and setKey
 * with the peer told; those the window system made come up through the peerDid methods and are not
 * sent back. A shared registry holds the front-to-back order and the key and main windows, and a
 * stack of modal sessions decides who takes input. Events enter at sendEvent, pass the modal and
 * sheet checks, then reach a view, the first responder or the menu.
 */
#include "platform/views/window.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/application/application.h"
#include "platform/application/backend.h"
#include "platform/application/sound.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/menus/toolbar.h"
#include "platform/views/button.h"
#include "platform/views/cursor.h"
#include "platform/views/modalsession.h"
#include "platform/views/platformselectors.h"
#include "platform/views/screen.h"
#include "platform/views/view.h"

namespace platform
{

// One modal run: a local in runModalForWindow, a heap object from beginModalSession. The window
// pointer turns null if the window is destroyed during the session, so it is checked again after
// events have run. The code counts as the answer once done is true.
struct ModalSession
{
    Window* window;
    int code;
    bool done;
};

namespace
{

// The pointers do not own. A window enters the first list in its constructor and leaves everything
// here in its destructor. The recency list also keeps windows that were ordered out, so its
// readers have to filter by visibility.
struct Registry
{
    std::vector<Window*> windows; // by creation
    std::vector<Window*> recency; // the most recently ordered front first
    Window* key = nullptr;
    Window* main = nullptr;
    // Numbers start at 1, which leaves 0 free to mean "no other window" in orderWindow.
    int nextNumber = 1;
};

// The static inside the function is built on first use, so a window created during static
// initialisation already finds it.
Registry& registry()
{
    static Registry r;
    return r;
}

// The last entry is the innermost session and the one that decides about input; outer sessions
// wait beneath it until it is removed.
std::vector<ModalSession*>& modalSessions()
{
    static std::vector<ModalSession*> sessions;
    return sessions;
}

// Visits a view before its subviews, and earlier siblings before later ones; cursorAtPoint relies
// on that order. The subviews are copied, so a visit may change the list, but it must not free a
// view that is still to be visited.
template <typename F> void forTree(View* view, const F& f)
{
    if (view == nullptr)
        return;
    f(view);
    const std::vector<View*> subviews = view->subviews();
    for (View* sub : subviews)
        forTree(sub, f);
}

// One hidden ancestor is enough to hide a view, so the whole chain up to the root is checked.
// Whether the window itself is on screen plays no part.
bool isShown(const View* view)
{
    for (const View* v = view; v != nullptr; v = v->superview())
    {
        if (v->isHidden())
            return false;
    }
    return true;
}

// A NaN or an infinity would spread through later sums and clamps into every frame derived from
// it, so such rectangles are turned away at the entrances.
bool isFinite(const Rect& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Saved frames are found again by this exact text; a change to the prefix would make the frames
// already stored unreachable.
std::string autosaveKey(const String& name)
{
    return "NSWindow Frame " + name.utf8();
}

// Frames in saved text stay within this many points of the origin; anything beyond is not a frame.
constexpr double kMaxSavedCoordinate = 1.0e6;

} // namespace

// The content rectangle is the frame. One non-finite value resets the whole rectangle, while a
// negative size only becomes 0: width -50 gives 0 and keeps the origin. The window starts as its
// own first responder, and it is registered before its peer is created.
Window::Window(Rect contentRect, unsigned styleMask)
    : m_number(registry().nextNumber++), m_styleMask(styleMask), m_frame(contentRect)
{
    if (!isFinite(m_frame))
        m_frame = {};
    m_frame.width = std::max(0.0, m_frame.width);
    m_frame.height = std::max(0.0, m_frame.height);
    m_pFirstResponder = this;
    registry().windows.push_back(this);
    m_peer = backend().createWindowPeer(*this);
    setContentView(std::make_unique<View>(Rect{0.0, 0.0, m_frame.width, m_frame.height}));
}

Window::~Window()
{
    Registry& r = registry();
    // A modal loop may still be running for this window. Marking the session done lets the loop
    // end with an abort, and clearing the pointer keeps the code after the loop from reaching into
    // a destroyed window.
    for (ModalSession* session : modalSessions())
    {
        if (session->window == this)
        {
            session->window = nullptr;
            session->code = kModalResponseAbort;
            session->done = true;
        }
    }
    // A sheet still shown is only unlinked, not destroyed; the completion stored in this window
    // goes with it, uncalled.
    if (m_pSheet != nullptr)
        m_pSheet->m_pSheetParent = nullptr;
    if (m_pSheetParent != nullptr)
    {
        // The sheet is gone without being ended: its completion is dropped with it.
        m_pSheetParent->m_pSheet = nullptr;
        m_pSheetParent->m_sheetCompletion = nullptr;
    }
    // Children are not owned either: they live on as windows without a parent.
    for (Window* child : m_children)
        child->m_pParent = nullptr;
    if (m_pParent != nullptr)
        std::erase(m_pParent->m_children, this);
    std::erase(r.windows, this);
    std::erase(r.recency, this);
    // Key and main are cleared directly, not through setKey or setMain, so the delegate gets no
    // notice and no other window is promoted here.
    if (r.key == this)
        r.key = nullptr;
    if (r.main == this)
        r.main = nullptr;
    // The content view's peers go before the window's own; an owned content view is freed after it left.
    std::unique_ptr<View> owned = std::move(m_ownedContentView);
    if (View* content = m_pContentView)
    {
        // Ownership was moved to a local first because viewLeaving releases the member when the
        // leaving view is in it. Held locally, the view is still freed below.
        content->setWindowOfTree(nullptr);
        if (content->nextResponder() == this)
            content->setNextResponder(nullptr);
        m_pContentView = nullptr;
    }
    owned.reset();
    detachToolbarViews();
    if (m_toolbar != nullptr)
        m_toolbar->attachToWindow(nullptr);
    m_peer.reset();
}

// ---- all windows

const std::vector<Window*>& Window::windows()
{
    return registry().windows;
}

// Front to back: higher levels first, and within a level the most recently ordered front first,
// which the stable sort preserves. With recency A (level 0), B (level 3), C (level 0) the result
// is B, A, C. The list is a snapshot, so callers may reorder windows while walking it.
std::vector<Window*> Window::orderedWindows()
{
    std::vector<Window*> ordered;
    for (Window* w : registry().recency)
    {
        if (w->isVisible() && !w->isMiniaturized())
            ordered.push_back(w);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](Window* a, Window* b) { return a->level() > b->level(); });
    return ordered;
}

Window* Window::keyWindow()
{
    return registry().key;
}

Window* Window::mainWindow()
{
    return registry().main;
}

// Closed and hidden windows are found too, until they are destroyed; callers that need a shown one
// have to check that themselves.
Window* Window::windowWithNumber(int number)
{
    for (Window* w : registry().windows)
    {
        if (w->m_number == number)
            return w;
    }
    return nullptr;
}

// ---- appearance

void Window::setStyleMask(unsigned mask)
{
    m_styleMask = mask;
    if (m_peer)
        m_peer->setStyleMask(mask);
}

void Window::setTitle(const String& title)
{
    m_title = title;
    if (m_peer)
        m_peer->setTitle(title);
}

void Window::setDocumentEdited(bool bEdited)
{
    if (m_bDocumentEdited == bEdited)
        return;
    m_bDocumentEdited = bEdited;
    if (m_peer)
        m_peer->setDocumentEdited(bEdited);
}

// The mark goes before the last " - ", so that a dash inside the document's name does not attract
// it. For "notes - draft - Editor" the position is 13 and shownTitle gives "notes - draft* -
// Editor"; without a separator the mark goes at the end.
size_t Window::editedMarkPosition(const String& title)
{
    const size_t program = title.units().rfind(u" - ");
    return program == std::u16string::npos ? title.length() : program;
}

String Window::shownTitle() const
{
    if (!m_bDocumentEdited)
        return m_title;
    std::u16string text = m_title.units();
    text.insert(editedMarkPosition(m_title), u"*");
    return String(std::move(text));
}

// A maximum below the minimum is raised to it, because std::clamp needs ordered bounds: minimum
// 300 with maximum 200 gives width 300. The origin, the bottom left corner, stays put, so a
// changed height moves the top edge.
Rect Window::clampedFrame(Rect frame) const
{
    const double maxWidth = std::max(m_minSize.width, m_maxSize.width);
    const double maxHeight = std::max(m_minSize.height, m_maxSize.height);
    frame.width = std::clamp(frame.width, std::max(0.0, m_minSize.width), maxWidth);
    frame.height = std::clamp(frame.height, std::max(0.0, m_minSize.height), maxHeight);
    return frame;
}

// The one path for frame changes, whether from the program, the peer, a parent or a stored frame.
// With tellPeer false the frame came from the peer and is neither clamped nor sent back.
void Window::applyFrame(Rect frame, bool tellPeer)
{
    if (!isFinite(frame))
        return;
    // What the peer reports is what the window manager did: kept as it is.
    if (tellPeer)
        frame = clampedFrame(frame);
    const Rect old = m_frame;
    // An unchanged frame stops here, with no notices and no saving. That also ends the round trip
    // when the peer reports the frame it was just given.
    if (frame == old)
        return;
    // Stored before the peer is told, so a report arriving from inside the peer's setFrame already
    // compares equal.
    m_frame = frame;
    if (tellPeer && m_peer)
        m_peer->setFrame(frame);
    const bool moved = frame.x != old.x || frame.y != old.y;
    const bool resized = frame.width != old.width || frame.height != old.height;
    if (resized)
        layoutContentView();
    if (moved || resized)
    {
        // A copy, because moving a child calls its delegate, which may add or remove child
        // windows.
        const std::vector<Window*> children = m_children;
        for (Window* child : children)
            child->parentFrameDidChange(old, frame);
    }
    if (m_pSheet != nullptr)
        placeSheet();
    // The delegate is told after the content view, children and sheet have followed, so it sees a
    // consistent arrangement. Both notices come when the origin and the size changed together.
    if (m_pDelegate != nullptr)
    {
        if (resized)
            m_pDelegate->windowDidResize(*this);
        if (moved)
            m_pDelegate->windowDidMove(*this);
    }
    autosaveFrame();
}

void Window::setFrame(Rect frame, bool display)
{
    applyFrame(frame, true);
    if (display)
        this->display();
}

void Window::setOpaque(bool opaque)
{
    m_bOpaque = opaque;
    if (m_peer)
        m_peer->setOpaque(opaque);
}

void Window::setFrameOrigin(Point origin)
{
    applyFrame({origin.x, origin.y, m_frame.width, m_frame.height}, true);
}

void Window::setFrameTopLeftPoint(Point topLeft)
{
    // Coordinates grow upwards and the frame is anchored at its bottom edge, hence the
    // subtraction: top 700 with height 200 gives y 500.
    applyFrame({topLeft.x, topLeft.y - m_frame.height, m_frame.width, m_frame.height}, true);
}

void Window::setContentSize(Size size)
{
    // The bottom left corner is kept, so a taller content pushes the top edge up.
    applyFrame({m_frame.x, m_frame.y, size.width, size.height}, true);
}

void Window::center()
{
    // A window lying off all screens has none of its own, so the main screen stands in; with no
    // screen at all the window stays where it is.
    const Screen* s = screen();
    if (s == nullptr)
        s = Screen::mainScreen();
    if (s == nullptr)
        return;
    const Rect visible = s->visibleFrame();
    // A third of the free height above the window, two thirds below.
    const double x = std::round(visible.x + (visible.width - m_frame.width) / 2.0);
    // On a visible area of 1920 by 1040 at the origin, an 800 by 600 window has 440 points of free
    // height and lands at x 560, y 293, leaving 147 above it.
    const double y = std::round(visible.y + (visible.height - m_frame.height) * 2.0 / 3.0);
    setFrameOrigin({x, y});
}

void Window::setMinSize(Size size)
{
    m_minSize = size;
    if (m_peer)
        m_peer->setMinSize(size);
    // Applying the current frame again runs it through the new limits, so a window that is now too
    // small grows at once; otherwise nothing changes.
    applyFrame(m_frame, true);
}

void Window::setMaxSize(Size size)
{
    m_maxSize = size;
    if (m_peer)
        m_peer->setMaxSize(size);
    applyFrame(m_frame, true);
}

void Window::setLevel(int level)
{
    // The recency list needs no update, since orderedWindows sorts by level each time it is asked.
    m_level = level;
    if (m_peer)
        m_peer->setLevel(level);
}

const Screen* Window::screen() const
{
    return Screen::screenForRect(m_frame);
}

double Window::backingScaleFactor() const
{
    const Screen* s = screen();
    if (s == nullptr)
        s = Screen::mainScreen();
    const double scale = s != nullptr ? s->backingScaleFactor() : 1.0;
    // The result is finite and above zero in each case, so callers can divide by it.
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

void Window::layoutContentView()
{
    if (m_pContentView != nullptr)
        m_pContentView->setFrame({0.0, 0.0, m_frame.width, m_frame.height});
}

// Takes a view without owning it, unless its former superview or window owned it, in which case
// the ownership moves here too. Null leaves the window without a content view.
void Window::setContentView(View* view)
{
    if (view == m_pContentView)
        return;
    // The old view is kept alive in this local until the end, since the new view may be one of its
    // descendants and has to be taken out of that tree first.
    std::unique_ptr<View> oldOwned = std::move(m_ownedContentView);
    if (View* old = m_pContentView)
    {
        old->setWindowOfTree(nullptr);
        if (old->nextResponder() == this)
            old->setNextResponder(nullptr);
    }
    m_pContentView = view;
    if (view != nullptr)
    {
        // A view its old superview or window owned would be freed under this window: this one keeps it.
        if (View* super = view->superview())
        {
            // Moving the pointer out leaves an empty slot in the superview's list, which the next
            // statement removes. Ownership is taken before the view is detached, so the view has
            // an owner throughout.
            for (std::unique_ptr<View>& owned : super->m_owned)
            {
                if (owned.get() == view)
                    m_ownedContentView = std::move(owned);
            }
            std::erase_if(super->m_owned, [](const std::unique_ptr<View>& v) { return v == nullptr; });
            view->detachFromSuperview();
        }
        else if (Window* other = view->window(); other != nullptr && other != this)
        {
            m_ownedContentView = other->giveUpContentView(view);
        }
        view->setNextResponder(this);
        view->setFrame({0.0, 0.0, m_frame.width, m_frame.height});
        // The tree joins the window last, when its frame and next responder are already right.
        view->setWindowOfTree(this);
    }
    // The old content view is freed last, out of the window already.
    oldOwned.reset();
}

void Window::setContentView(std::unique_ptr<View> view)
{
    View* raw = view.get();
    // The plain overload runs first because it empties m_ownedContentView of the old view;
    // ownership is stored only afterwards. If the view is no longer the content view by then, the
    // argument frees it on return.
    setContentView(raw);
    if (raw != nullptr && m_pContentView == raw)
        m_ownedContentView = std::move(view);
}

// ---- ordering, key and main

void Window::reopenIfClosed()
{
    // Closing dropped the peers but kept the window and its views, so showing it again only has to
    // rebuild the peers: the window's first, then the views', then the toolbar.
    if (!m_bClosed)
        return;
    m_bClosed = false;
    m_peer = backend().createWindowPeer(*this);
    if (m_pContentView != nullptr)
        m_pContentView->makePeers();
    if (m_peer && m_toolbar != nullptr)
    {
        m_peer->setToolbar(m_toolbar.get());
        toolbarItemsChanged();
    }
}

void Window::keepOnScreen()
{
    // Only a window with a title bar to reach; a sheet goes with its window, a borderless window where
    // its owner puts it.
    if ((m_styleMask & kTitledWindowMask) == 0 || isSheet())
        return;
    const Screen* s = screen();
    if (s == nullptr)
        s = Screen::mainScreen();
    if (s == nullptr)
        return;
    const Rect visible = s->visibleFrame();
    // The header the peer draws and the title bar the window system puts above the content.
    const double above = m_peer ? m_peer->headerHeight() + m_peer->titleBarHeight() : 0.0;
    // The highest point the content may reach, so that the header and title bar above it still fit
    // on the screen.
    const double top = visible.maxY() - above;
    Rect f = m_frame;
    f.width = std::min(f.width, visible.width);
    f.height = std::min(f.height, std::max(top - visible.y, 1.0));
    // Cutting to the screen may have gone below the minimum size, so the limits apply again. For a
    // visible area of 1000 by 700 with 30 points above the content, a 1200 by 800 window at (-50,
    // -20) becomes 1000 by 670 at (0, 0), if its limits allow.
    f = clampedFrame(f);
    // Left and top edges win where a least size keeps the window larger than the screen.
    f.x = f.width > visible.width ? visible.x : std::clamp(f.x, visible.x, visible.maxX() - f.width);
    f.y = f.height > top - visible.y ? top - f.height : std::clamp(f.y, visible.y, top - f.height);
    if (f != m_frame)
        applyFrame(f, true);
}

// Shows the window and brings it to the front without making it key. The position is corrected
// only when the window was not visible, so one already shown partly off the screen is left there.
void Window::orderFront(void* sender)
{
    reopenIfClosed();
    if (!m_bVisible)
        keepOnScreen();
    m_bVisible = true;
    Registry& r = registry();
    // Removed before it is inserted, so a window appears in the list once.
    std::erase(r.recency, this);
    r.recency.insert(r.recency.begin(), this);
    if (m_peer)
    {
        m_peer->setVisible(true);
        // Showing a window that is already shown does not bring it forward on the window system.
        m_peer->raise();
    }
}

void Window::orderWindow(int place, int otherWindow)
{
    if (place == kWindowOut)
    {
        orderOut(nullptr);
        return;
    }
    // Number 0, an unknown number, this window itself and a window that is not visible all count
    // as no other window; the place then refers to the whole stack.
    Window* other = otherWindow != 0 ? windowWithNumber(otherWindow) : nullptr;
    if (other == this || (other != nullptr && !other->isVisible()))
        other = nullptr;
    reopenIfClosed();
    if (!m_bVisible)
        keepOnScreen();
    m_bVisible = true;
    Registry& r = registry();
    std::erase(r.recency, this);
    // Taken after the erase above, which invalidates iterators into the list.
    auto at = place == kWindowBelow ? r.recency.end() : r.recency.begin();
    if (other != nullptr && other->level() != m_level)
    {
        // Levels keep their order: the window goes as near the other as its own level allows.
        at = other->level() > m_level ? r.recency.begin() : r.recency.end();
    }
    else if (other != nullptr)
    {
        // A visible window was put into the list by orderFront or by this method, so it is found
        // here and the step past it for "below" stays within the list.
        at = std::find(r.recency.begin(), r.recency.end(), other);
        if (place == kWindowBelow)
            ++at;
    }
    r.recency.insert(at, this);
    if (!m_peer)
        return;
    m_peer->setVisible(true);
    // Sending to the very back is one call on the peer; other places have to be built up by
    // raising.
    if (otherWindow == 0 && place == kWindowBelow)
        m_peer->lower();
    else
        restackPeersFromHere();
}

void Window::restackPeersFromHere()
{
    // Raises this window and then those in front of it, from back to front, so each ends above the
    // one before. With the order A, B, this, D the peers raised are this, B, A, while D stays
    // behind. A miniaturized window is not in the list and nothing happens.
    const std::vector<Window*> ordered = orderedWindows();
    auto here = std::find(ordered.begin(), ordered.end(), this);
    if (here == ordered.end())
        return;
    for (auto it = std::make_reverse_iterator(here + 1); it != ordered.rend(); ++it)
    {
        if ((*it)->m_peer)
            (*it)->m_peer->raise();
    }
}

// Takes the sheet and children along first. The window itself stays in the recency list, only
// marked as not visible.
void Window::orderOut(void* sender)
{
    if (m_pSheet != nullptr)
        m_pSheet->orderOut(sender);
    for (Window* child : std::vector<Window*>(m_children))
        child->orderOut(sender);
    const bool wasVisible = m_bVisible;
    m_bVisible = false;
    if (m_peer && wasVisible)
        m_peer->setVisible(false);
    // Asked only now, because a sheet or child that went out above may have handed key to this
    // window while it still counted as visible. That has to be passed on as well.
    const bool wasKey = isKeyWindow();
    const bool wasMain = isMainWindow();
    if (wasKey)
        setKey(false, true);
    if (wasMain)
        setMain(false);
    // Another visible window takes over what this one held.
    for (Window* w : orderedWindows())
    {
        // The test is repeated for each window because key and main may go to different ones: the
        // frontmost that qualifies takes each, and a window refused as key leaves the place open
        // for the next.
        if (wasKey && keyWindow() == nullptr && w->canBecomeKeyWindow())
            w->makeKeyWindow();
        if (wasMain && mainWindow() == nullptr && w->canBecomeMainWindow())
            w->makeMainWindow();
    }
}

void Window::makeKeyAndOrderFront(void* sender)
{
    orderFront(sender);
    makeKeyWindow();
    if (canBecomeMainWindow())
        makeMainWindow();
}

void Window::makeKeyWindow()
{
    // A closed window has no peer to receive keys, and a window shut out by a modal session must
    // not take them from the modal one.
    if (m_bClosed || !canBecomeKeyWindow() || !takesInputWhileModal())
        return;
    setKey(true, true);
}

void Window::makeMainWindow()
{
    if (m_bClosed || !canBecomeMainWindow())
        return;
    setMain(true);
}

bool Window::canBecomeKeyWindow() const
{
    // A window with neither a title bar nor a resizable frame does not become key by default, so a
    // click in it leaves the typing where it was.
    return (m_styleMask & (kTitledWindowMask | kResizableWindowMask)) != 0;
}

bool Window::canBecomeMainWindow() const
{
    // A sheet may be key but not main; that role can stay with the window it belongs to.
    return (m_styleMask & (kTitledWindowMask | kResizableWindowMask)) != 0 && m_pSheetParent == nullptr;
}

// The place where the key window changes. The tellPeer flag is false when the window system made
// the change, which must not be requested from it again.
void Window::setKey(bool key, bool tellPeer)
{
    Registry& r = registry();
    if (key)
    {
        if (r.key == this)
            return;
        Window* old = r.key;
        // The registry is updated before the old window resigns, so a delegate asking for the key
        // window during that notice gets the new one.
        r.key = this;
        if (old != nullptr)
            old->resignKeyWindow();
        if (tellPeer && m_peer)
            m_peer->makeKey();
        becomeKeyWindow();
    }
    else
    {
        // A late report that the old window lost the keyboard is ignored once another window is
        // key, so it neither clears the new key window nor sends a second resign notice.
        if (r.key != this)
            return;
        r.key = nullptr;
        resignKeyWindow();
    }
}

// The same order as setKey: registry, old window's notice, peer, own notice. The peer hears when
// the window becomes main, not when it stops.
void Window::setMain(bool main)
{
    Registry& r = registry();
    if (main)
    {
        if (r.main == this)
            return;
        Window* old = r.main;
        r.main = this;
        if (old != nullptr)
            old->resignMainWindow();
        if (m_peer)
            m_peer->becameMain();
        becomeMainWindow();
    }
    else
    {
        if (r.main != this)
            return;
        r.main = nullptr;
        resignMainWindow();
    }
}

// setKey calls this after the registry changed, so keyWindow() already returns this window while
// the delegate runs.
void Window::becomeKeyWindow()
{
    if (m_pDelegate != nullptr)
        m_pDelegate->windowDidBecomeKey(*this);
}

void Window::resignKeyWindow()
{
    // By now the key window is the successor, or null if there is none yet.
    if (m_pDelegate != nullptr)
        m_pDelegate->windowDidResignKey(*this);
}

void Window::becomeMainWindow()
{
    if (m_pDelegate != nullptr)
        m_pDelegate->windowDidBecomeMain(*this);
}

void Window::resignMainWindow()
{
    if (m_pDelegate != nullptr)
        m_pDelegate->windowDidResignMain(*this);
}

// ---- closing and miniaturizing

void Window::performClose(void* sender)
{
    // A window showing a sheet, or without a close button, stays.
    if (m_pSheet != nullptr || (m_styleMask & kClosableWindowMask) == 0)
    {
        beep();
        return;
    }
    // The delegate's veto counts only on this path, the one for the menu and the close box;
    // close() itself does not ask.
    if (m_pDelegate != nullptr && !m_pDelegate->windowShouldClose(*this))
        return;
    close();
}

// Closing hides the window and drops its peers, yet the object and its views remain, so ordering
// it front can open it again. Closing a closed window does nothing.
void Window::close()
{
    if (m_bClosed)
        return;
    if (m_pDelegate != nullptr)
        m_pDelegate->windowWillClose(*this);
    // A sheet closed without being ended ends now, so its parent takes input again.
    if (m_pSheetParent != nullptr)
        m_pSheetParent->endSheet(this, kModalResponseAbort);
    // Done while the peer still exists to be hidden. Key and main also pass on here to another
    // visible window.
    orderOut(nullptr);
    m_bClosed = true;
    for (ModalSession* session : modalSessions())
    {
        // The session keeps its window pointer, as the object lives on, and a session already
        // answered keeps its code instead of turning into an abort.
        if (session->window == this && !session->done)
        {
            session->code = kModalResponseAbort;
            session->done = true;
        }
    }
    // View peers go before the window's own, the reverse of the order in reopenIfClosed.
    if (m_pContentView != nullptr)
        m_pContentView->dropPeers();
    for (View* view : m_toolbarViews)
        view->dropPeers();
    m_peer.reset();
}

void Window::miniaturize(void* sender)
{
    if (m_bMiniaturized)
        return;
    // The delegate hears of it while the views still show; the window system's own minimising is
    // told when it is done.
    m_bMiniaturizing = true;
    if (m_pDelegate != nullptr)
        m_pDelegate->windowWillMiniaturize(*this);
    if (m_peer)
        m_peer->setMiniaturized(true);
    // If the peer already reported the change from inside the call above, this returns at once.
    // Without a peer, or with one that reports later, this is what sets the state and tells the
    // delegate.
    peerDidMiniaturize(true);
    m_bMiniaturizing = false;
}

void Window::deminiaturize(void* sender)
{
    if (!m_bMiniaturized)
        return;
    if (m_peer)
        m_peer->setMiniaturized(false);
    peerDidMiniaturize(false);
}

void Window::performMiniaturize(void* sender)
{
    // The style mask is checked for the user's command only; miniaturize() called from code works
    // without the button.
    if ((m_styleMask & kMiniaturizableWindowMask) == 0)
    {
        beep();
        return;
    }
    miniaturize(sender);
}

void Window::performZoom(void* sender)
{
    if ((m_styleMask & kResizableWindowMask) == 0)
    {
        beep();
        return;
    }
    zoom(sender);
}

// ---- responders

void Window::toggleToolbarShown(void* sender)
{
    if (m_toolbar != nullptr)
        m_toolbar->setVisible(!m_toolbar->isVisible());
}

void Window::runToolbarCustomizationPalette(void* sender)
{
    if (m_toolbar != nullptr)
        m_toolbar->runCustomizationPalette(sender);
}

const ActionTable* Window::actionTable() const
{
    // One table shared by all windows and built on first use. An action added here that is not
    // possible at all times also needs a case in validateMenuItem, which accepts actions it does
    // not know.
    static const ActionTable table = {
        {selector::kPerformClose, Action<&Window::performClose>},
        {selector::kToggleToolbarShown, Action<&Window::toggleToolbarShown>},
        {selector::kRunToolbarCustomizationPalette, Action<&Window::runToolbarCustomizationPalette>},
        {selector::kPerformMiniaturize, Action<&Window::performMiniaturize>},
        {selector::kPerformZoom, Action<&Window::performZoom>},
    };
    return &table;
}

bool Window::validateMenuItem(MenuItem& item)
{
    if (item.action() == selector::kPerformClose)
        return (m_styleMask & kClosableWindowMask) != 0;
    if (item.action() == selector::kToggleToolbarShown)
    {
        // The title names what the next choice will do, so it has to be refreshed whenever the
        // item is validated.
        if (m_toolbar != nullptr)
            item.setTitle(String(m_toolbar->isVisible() ? u"Hide Toolbar" : u"Show Toolbar"));
        return m_toolbar != nullptr;
    }
    if (item.action() == selector::kRunToolbarCustomizationPalette)
        return m_toolbar != nullptr && m_toolbar->allowsUserCustomization() &&
               !m_toolbar->customizationPaletteIsRunning();
    if (item.action() == selector::kPerformMiniaturize)
        return m_bVisible && !m_bMiniaturized && (m_styleMask & kMiniaturizableWindowMask) != 0;
    if (item.action() == selector::kPerformZoom)
        return m_bVisible && !m_bMiniaturized && (m_styleMask & kResizableWindowMask) != 0;
    return true;
}

void Window::setDelegate(WindowDelegate* delegate)
{
    m_pDelegate = delegate;
    // The delegate's responder comes after the window in the chain, so what the window passes on
    // reaches it. Neither is owned: the delegate has to be unset here before it goes away.
    setNextResponder(delegate != nullptr ? delegate->delegateResponder() : nullptr);
}

// Null means the window itself. A true result says the responder is now first; after a false one
// either the old responder refused to leave and stays, or the window itself is first.
bool Window::makeFirstResponder(Responder* responder)
{
    if (responder == nullptr)
        responder = this;
    if (responder == m_pFirstResponder)
        return true;
    if (responder != this)
    {
        // Only the window's own views: a responder the window cannot see go would be left dangling.
        View* view = dynamic_cast<View*>(responder);
        if (view == nullptr || view->window() != this || !responder->acceptsFirstResponder())
            return false;
    }
    if (m_pFirstResponder != nullptr && !m_pFirstResponder->resignFirstResponder())
        return false;
    // Between the old responder's leaving and the new one's acceptance the window holds the place,
    // so a refusal does not leave a resigned view in it.
    m_pFirstResponder = this;
    if (responder != this && !responder->becomeFirstResponder())
        return false;
    m_pFirstResponder = responder;
    return true;
}

void Window::setTransientView(View* view, std::function<void()> closer)
{
    // At most one transient view is open, so a different one is closed through its closer. Setting
    // the same view again only replaces the closer, without running the old one.
    if (m_pTransientView != nullptr && m_pTransientView != view)
        closeTransientView();
    m_pTransientView = view;
    m_transientCloser = view != nullptr ? std::move(closer) : nullptr;
}

// For a view that is already closing by itself: the closer is dropped without being called. A view
// that is not the current one changes nothing.
void Window::forgetTransientView(const View* view)
{
    if (view == nullptr || view != m_pTransientView)
        return;
    m_pTransientView = nullptr;
    m_transientCloser = nullptr;
}

void Window::closeTransientView()
{
    // The closer may set another or clear this one: taken out first.
    std::function<void()> closer = std::move(m_transientCloser);
    m_transientCloser = nullptr;
    m_pTransientView = nullptr;
    if (closer)
        closer();
}

// Clears the window's plain pointers to a view before they can dangle. With leavingWindow false,
// only the transient, focus and mouse links go; the toolbar and content links are kept.
void Window::viewLeaving(View* view, bool leavingWindow)
{
    if (m_pTransientView == view)
        closeTransientView();
    if (m_pFirstResponder == view)
        m_pFirstResponder = this;
    // Without this, the rest of a drag would be sent to the view that left; now it goes to
    // whatever lies under the pointer.
    if (m_pMouseDownView == view)
        m_pMouseDownView = nullptr;
    if (leavingWindow &&
        std::find(m_toolbarViews.begin(), m_toolbarViews.end(), view) != m_toolbarViews.end())
    {
        // Freed or moved while an item showed it: the item shows nothing from now on.
        std::erase(m_toolbarViews, view);
        if (m_toolbar != nullptr)
            for (const std::shared_ptr<ToolbarItem>& item : m_toolbar->items())
                if (item->view() == view)
                    item->setView(nullptr);
    }
    if (leavingWindow && m_pContentView == view)
    {
        m_pContentView = nullptr;
        if (m_ownedContentView.get() == view)
            (void)m_ownedContentView.release(); // being freed by whoever let it go
    }
}

// Hands the content view to another window. Null means either that the view is not the content
// here or that this window did not own it; in the second case the window still lets go of it.
std::unique_ptr<View> Window::giveUpContentView(View* view)
{
    if (view == nullptr || view != m_pContentView)
        return nullptr;
    std::unique_ptr<View> owned;
    if (m_ownedContentView.get() == view)
        owned = std::move(m_ownedContentView);
    m_pContentView = nullptr;
    if (view->nextResponder() == this)
        view->setNextResponder(nullptr);
    return owned;
}

bool Window::takesInputWhileModal() const
{
    const std::vector<ModalSession*>& sessions = modalSessions();
    // Only the innermost session counts, and one that has been answered no longer blocks input,
    // even before its loop has returned.
    if (sessions.empty() || sessions.back()->done)
        return true;
    const Window* modal = sessions.back()->window;
    // A sheet of the modal window takes input, and so does a window it shows as its child (a pop-up's
    // menu, a drawer): both are part of it.
    for (const Window* w = this; w != nullptr;
         w = w->m_pSheetParent != nullptr ? w->m_pSheetParent : w->m_pParent)
    {
        if (w == modal)
            return true;
    }
    // Other windows are shut out, except a panel that declares it works during a modal session.
    const Panel* panel = dynamic_cast<const Panel*>(this);
    return panel != nullptr && panel->worksWhenModal();
}

void Window::sendEvent(const Event& event)
{
    const Event::Type type = event.type();
    const bool bInput = event.isMouseType() || event.isKeyType() || type == Event::Type::FlagsChanged;
    // Shut-out input is dropped silently. This runs before the sheet check, so a blocked window
    // does not forward input to its sheet either.
    if (bInput && !takesInputWhileModal())
        return;
    // While a sheet is up, input for the window belongs to the sheet, with the location converted
    // by way of the screen. With the window at (100, 100) and the sheet at (200, 300), a click at
    // (150, 250) reaches the sheet as (50, 50). A sheet on that sheet is handled by the recursion.
    if (bInput && m_pSheet != nullptr)
    {
        Window* sheet = m_pSheet;
        const Point screenPoint = convertBaseToScreen(event.locationInWindow());
        sheet->sendEvent(event.withLocation(sheet->convertScreenToBase(screenPoint)));
        return;
    }
    if (event.isMouseType())
    {
        m_lastMouse = event.locationInWindow();
        dispatchMouse(event);
    }
    else if (bInput)
    {
        dispatchKey(event);
    }
}

void Window::dispatchMouse(const Event& event)
{
    const Point location = event.locationInWindow();
    View* hit = m_pContentView != nullptr ? m_pContentView->hitTest(location) : nullptr;
    // Where no view is hit, the window itself receives the event as a responder.
    Responder* target = hit != nullptr ? static_cast<Responder*>(hit) : this;
    switch (event.type())
    {
    case Event::Type::LeftMouseDown:
    case Event::Type::RightMouseDown:
    case Event::Type::OtherMouseDown:
    {
        if (m_pTransientView != nullptr && hit != m_pTransientView)
            closeTransientView();
        if (!isKeyWindow() && canBecomeKeyWindow())
        {
            const Panel* panel = dynamic_cast<const Panel*>(this);
            // Such a panel becomes key only for a click on a view that can take the keyboard;
            // clicks on its other parts work without moving key.
            const bool keyOnlyIfNeeded = panel != nullptr && panel->becomesKeyOnlyIfNeeded();
            if (!keyOnlyIfNeeded || (hit != nullptr && hit->acceptsFirstResponder()))
            {
                orderFront(nullptr);
                makeKeyWindow();
                if (canBecomeMainWindow())
                    makeMainWindow();
                // The click that brought the window forward is only for that, unless the view wants it.
                // A sheet or a modal window came up to be answered: its first click is an answer.
                const bool bAsks = sheetParent() != nullptr || modalWindow() == this;
                if (isKeyWindow() && hit != nullptr && !bAsks && !hit->acceptsFirstMouse(&event))
                    return;
            }
        }
        // Focus moves on a left press only, and before the press is delivered, so the view handles
        // it as first responder if it accepted.
        if (event.type() == Event::Type::LeftMouseDown && hit != nullptr && hit->acceptsFirstResponder())
            makeFirstResponder(hit);
        // Drags and the release go to the view that was pressed, even after the pointer has left
        // it. It is stored before the handler runs, so viewLeaving can clear it if the handler
        // removes the view.
        m_pMouseDownView = hit;
        if (event.type() == Event::Type::LeftMouseDown)
            target->mouseDown(event);
        else if (event.type() == Event::Type::RightMouseDown)
            target->rightMouseDown(event);
        else
            target->otherMouseDown(event);
        break;
    }
    case Event::Type::LeftMouseDragged:
    case Event::Type::RightMouseDragged:
    case Event::Type::OtherMouseDragged:
        if (m_pMouseDownView != nullptr)
            target = m_pMouseDownView;
        updateTracking(event);
        if (event.type() == Event::Type::LeftMouseDragged)
            target->mouseDragged(event);
        else if (event.type() == Event::Type::RightMouseDragged)
            target->rightMouseDragged(event);
        else
            target->otherMouseDragged(event);
        break;
    case Event::Type::LeftMouseUp:
    case Event::Type::RightMouseUp:
    case Event::Type::OtherMouseUp:
        if (m_pMouseDownView != nullptr)
            target = m_pMouseDownView;
        // Cleared before the release is delivered: the press is over even if the handler opens a
        // modal loop or destroys the view.
        m_pMouseDownView = nullptr;
        if (event.type() == Event::Type::LeftMouseUp)
            target->mouseUp(event);
        else if (event.type() == Event::Type::RightMouseUp)
            target->rightMouseUp(event);
        else
            target->otherMouseUp(event);
        // A drag of a window by one of its views ends here: the frame it kept in memory is written
        // (the window may be gone by now; the defaults are not).
        UserDefaults::standard().flush();
        break;
    case Event::Type::MouseMoved:
        updateTracking(event);
        updateCursor(location);
        // Plain moves go to the first responder, not to the view under the pointer, and only when
        // the window asked for them. Tracking and the cursor are kept up to date regardless.
        if (m_bAcceptsMouseMoved)
            (m_pFirstResponder != nullptr ? m_pFirstResponder : this)->mouseMoved(event);
        break;
    case Event::Type::ScrollWheel:
        // Scrolling follows the pointer, not the focus.
        target->scrollWheel(event);
        break;
    case Event::Type::MouseEntered:
        mouseEntered(event);
        break;
    case Event::Type::MouseExited:
        mouseExited(event);
        break;
    default:
        break;
    }
}

void Window::dispatchKey(const Event& event)
{
    Responder* first = m_pFirstResponder != nullptr ? m_pFirstResponder : this;
    switch (event.type())
    {
    case Event::Type::KeyDown:
    {
        constexpr unsigned kEquivalentFlags = kCommandKeyMask | kControlKeyMask | kAlternateKeyMask;
        // Keys with Command, Control or Alternate are offered to the views and then the menu
        // before the first responder. Shift is not in the mask, so a capital letter goes straight
        // to keyDown.
        if ((event.modifierFlags() & kEquivalentFlags) != 0 && m_pContentView != nullptr)
        {
            // Collected before any view is asked, so a view's answer can change the tree without
            // disturbing the walk.
            std::vector<View*> views;
            forTree(m_pContentView, [&views](View* v) { views.push_back(v); });
            for (View* v : views)
            {
                if (isShown(v) && v->performKeyEquivalent(event))
                    return;
            }
        }
        // Then the main menu's items, validated as the key comes: a menu bar's own shortcuts keep the
        // states of the last time the menu showed, and pass a key by when the item was disabled then.
        if ((event.modifierFlags() & kEquivalentFlags) != 0)
        {
            if (const std::shared_ptr<Menu> menu = mainMenu();
                menu != nullptr &&
                menu->performKeyEquivalent(event.charactersIgnoringModifiers(), event.modifierFlags()))
                return;
        }
        first->keyDown(event);
        break;
    }
    case Event::Type::KeyUp:
        first->keyUp(event);
        break;
    case Event::Type::FlagsChanged:
        first->flagsChanged(event);
        break;
    default:
        break;
    }
}

void Window::updateTracking(const Event& event)
{
    if (m_pContentView == nullptr)
        return;
    // Views with tracking rectangles are gathered first, since reacting to the pointer may change
    // the tree. Each is then given the position in its own coordinates and compares it with its
    // rectangles.
    std::vector<View*> tracking;
    forTree(m_pContentView,
            [&tracking](View* v)
            {
                if (v->trackingRectCount() > 0)
                    tracking.push_back(v);
            });
    for (View* v : tracking)
    {
        // A hidden view's rectangles are left, wherever the pointer is.
        const Point p = isShown(v) ? v->convertPointFromView(event.locationInWindow(), nullptr)
                                   : Point{-1.0e300, -1.0e300};
        v->mouseMovedTo(p);
    }
}

// ---- coordinates

Point Window::convertBaseToScreen(Point point) const
{
    // Window coordinates start at the content's origin and have the screen's scale, so converting
    // is a plain shift; the inverse below subtracts the same origin and sizes stay as they are.
    const Point origin = contentOrigin();
    return {point.x + origin.x, point.y + origin.y};
}

Point Window::convertScreenToBase(Point point) const
{
    const Point origin = contentOrigin();
    return {point.x - origin.x, point.y - origin.y};
}

Rect Window::convertRectToScreen(Rect rect) const
{
    const Point corner = convertBaseToScreen(rect.origin());
    return {corner.x, corner.y, rect.width, rect.height};
}

Point Window::contentOrigin() const
{
    // A window whose content shows inside another's (an accessory in a dialog of the window system)
    // is not where its frame says.
    if (m_peer)
        if (const std::optional<Point> shown = m_peer->contentOriginOnScreen())
            return *shown;
    return m_frame.origin();
}

// ---- cursor rectangles

void Window::invalidateCursorRectsForView(View* view)
{
    // Each view drops its old rectangles before setting new ones, or they would pile up with every
    // reset. A null view does nothing.
    forTree(view,
            [](View* v)
            {
                v->discardCursorRects();
                v->resetCursorRects();
            });
}

void Window::resetCursorRects()
{
    invalidateCursorRectsForView(m_pContentView);
}

Cursor* Window::cursorAtPoint(Point point) const
{
    Cursor* found = nullptr;
    forTree(m_pContentView,
            [&found, point](View* v)
            {
                if (!isShown(v))
                    return;
                const Point local = v->convertPointFromView(point, nullptr);
                if (!v->visibleRect().contains(local))
                    return;
                for (const View::CursorRect& r : v->cursorRects())
                {
                    // A later match replaces an earlier one. As parents are visited before their
                    // subviews, the innermost view's cursor wins over its container's, and among
                    // overlapping siblings the later one wins.
                    if (r.rect.contains(local))
                        found = r.cursor;
                }
            });
    return found;
}

void Window::updateCursor(Point point)
{
    Cursor* cursor = cursorAtPoint(point);
    if (cursor == nullptr)
        cursor = Cursor::arrowCursor();
    // Runs on each mouse move, so an unchanged cursor must not bother the peer again.
    if (cursor == m_pCursor)
        return;
    m_pCursor = cursor;
    if (m_peer)
        m_peer->setCursor(cursor);
    cursor->set();
}

// ---- frame autosave

bool Window::setFrameAutosaveName(const String& name)
{
    if (!name.empty())
    {
        // Two windows under one name would overwrite each other's stored frame, so a name in use
        // is refused and the old name stays. Empty names are exempt, as they mean no saving.
        for (Window* w : registry().windows)
        {
            if (w != this && w->m_autosaveName == name)
                return false;
        }
    }
    m_autosaveName = name;
    if (name.empty())
        return true;
    // A stored frame wins over the current one. If there is none, or it cannot be read, the
    // current frame is written in its place.
    if (!setFrameUsingName(name))
        saveFrameUsingName(name);
    return true;
}

void Window::saveFrameUsingName(const String& name) const
{
    if (name.empty())
        return;
    // Written at once, unlike autosaveFrame, which leaves the text waiting for the flush when a
    // mouse button is released.
    UserDefaults::standard().setString(autosaveKey(name), stringWithSavedFrame().utf8());
}

void Window::autosaveFrame() const
{
    // Called on every step of a drag: the frame waits in memory until the drag ends.
    if (!m_autosaveName.empty())
        UserDefaults::standard().setStringLater(autosaveKey(m_autosaveName), stringWithSavedFrame().utf8());
}

bool Window::setFrameUsingName(const String& name)
{
    if (name.empty())
        return false;
    // Nothing stored and unreadable text both give false, with the frame left as it was.
    const std::optional<std::string> text = UserDefaults::standard().stringForKey(autosaveKey(name));
    return text.has_value() && setFrameFromString(String::fromUTF8(*text));
}

// The screen's frame is stored along with the window's, so that restoring can allow for a
// different screen. An 800 by 600 window at (100, 200) on a 1920 by 1080 screen gives "100 200 800
// 600 0 0 1920 1080".
String Window::stringWithSavedFrame() const
{
    const Screen* s = screen();
    if (s == nullptr)
        s = Screen::mainScreen();
    const Rect screenFrame = s != nullptr ? s->frame() : Rect{};
    std::string text;
    for (double v : {m_frame.x, m_frame.y, m_frame.width, m_frame.height, screenFrame.x, screenFrame.y,
                     screenFrame.width, screenFrame.height})
    {
        if (!text.empty())
            text += ' ';
        // Rounded to whole points, because setFrameFromString accepts integers only.
        text += std::to_string(static_cast<long long>(std::llround(v)));
    }
    return String::fromUTF8(text);
}

bool Window::setFrameFromString(const String& text)
{
    // Eight whole numbers separated by blanks: the frame, then the frame of its screen.
    const std::string bytes = text.utf8();
    double values[8];
    int count = 0;
    size_t i = 0;
    while (i < bytes.size())
    {
        if (bytes[i] == ' ' || bytes[i] == '\t')
        {
            ++i;
            continue;
        }
        // A ninth number makes the text invalid, and the check also keeps the write below inside
        // the array.
        if (count == 8)
            return false;
        size_t end = i;
        while (end < bytes.size() && bytes[end] != ' ' && bytes[end] != '\t')
            ++end;
        long long value = 0;
        const char* first = bytes.data() + i;
        const char* last = bytes.data() + end;
        const auto [ptr, ec] = std::from_chars(first, last, value);
        // The whole word has to be a number: "12px" and "1.5" stop the parser early and are
        // refused, and a value too large for the type is reported as an error.
        if (ec != std::errc() || ptr != last || value > kMaxSavedCoordinate || value < -kMaxSavedCoordinate)
            return false;
        values[count++] = static_cast<double>(value);
        i = end;
    }
    if (count != 8)
        return false;
    Rect frame{values[0], values[1], values[2], values[3]};
    // A window needs a real size, while the screen's size may be 0, as it is allowed to be
    // unknown.
    if (frame.width <= 0.0 || frame.height <= 0.0 || values[6] < 0.0 || values[7] < 0.0)
        return false;
    frame = Screen::keptFromTopLeft(frame, Rect{values[4], values[5], values[6], values[7]});
    if (Screen::screenForRect(frame) == nullptr)
    {
        // Saved on a screen that is gone: brought onto the main screen, whole if it fits.
        const Screen* s = Screen::mainScreen();
        if (s != nullptr)
        {
            const Rect visible = s->visibleFrame();
            frame.width = std::min(frame.width, visible.width);
            frame.height = std::min(frame.height, visible.height);
            // The sizes were cut first, so the upper bound cannot fall below the lower one. A
            // window 800 wide saved at x 2500 comes to x 1120 on a visible area from 0 to 1920.
            frame.x = std::clamp(frame.x, visible.x, visible.maxX() - frame.width);
            frame.y = std::clamp(frame.y, visible.y, visible.maxY() - frame.height);
        }
    }
    // The window's own size limits still apply here, so the result may differ from the stored size
    // although the text was accepted.
    applyFrame(frame, true);
    return true;
}

// ---- zooming and cascading

Rect Window::standardFrame() const
{
    const Screen* s = screen();
    if (s == nullptr)
        s = Screen::mainScreen();
    Rect standard = m_frame;
    if (s != nullptr)
    {
        // The header the peer draws above the content stays on the screen as well, and so does the
        // frame the window system puts around both, its title bar included.
        const Rect visible = s->visibleFrame();
        const double header = m_peer ? m_peer->headerHeight() : 0.0;
        const FrameBorders borders = m_peer ? m_peer->frameBorders() : FrameBorders{};
        // With a visible area of 1920 by 1040 at the origin, a header of 40 and borders of 1 left,
        // right and bottom and 30 on top, the content gets 1918 by 969 at (1, 1). The floor of 1
        // keeps the size positive on a tiny screen.
        standard = {visible.x + borders.left, visible.y + borders.bottom,
                    std::max(visible.width - borders.left - borders.right, 1.0),
                    std::max(visible.height - header - borders.top - borders.bottom, 1.0)};
    }
    if (m_pDelegate != nullptr)
        standard = m_pDelegate->windowWillUseStandardFrame(const_cast<Window&>(*this), standard);
    // The delegate's answer is bound by the size limits too. A standard frame from y 0 to 1000
    // with a maximum height of 600 becomes y 400, height 600.
    const Rect clamped = clampedFrame(standard);
    // A size clamped from above grows down from the standard frame's top, which stays where it is.
    return {clamped.x, standard.maxY() - clamped.height, clamped.width, clamped.height};
}

// Worked out from the current frame, not from a stored flag: a window dragged by hand to its
// standard frame counts as zoomed, and one moved away from it no longer does. Differences below
// one point are ignored.
bool Window::isZoomed() const
{
    const Rect standard = standardFrame();
    auto near = [](double a, double b) { return std::fabs(a - b) < 1.0; };
    return near(m_frame.x, standard.x) && near(m_frame.y, standard.y) &&
           near(m_frame.width, standard.width) && near(m_frame.height, standard.height);
}

void Window::zoom(void*)
{
    if (isZoomed())
    {
        // Back to the frame of before; a window that was never zoomed keeps its standard frame.
        if (!m_userFrame.isEmpty())
            setFrame(m_userFrame, true);
        return;
    }
    // Stored only on the way into the zoom and before the frame changes, so the next zoom returns
    // to the user's own frame.
    m_userFrame = m_frame;
    setFrame(standardFrame(), true);
}

// Places a window in a staggered row and returns the top left corner for the next one. The point
// (0, 0) leaves the window in place and only asks for that corner, which starts a row.
Point Window::cascadeTopLeftFromPoint(Point topLeft)
{
    const Screen* s = screen();
    if (s == nullptr)
        s = Screen::mainScreen();
    if (s != nullptr && (topLeft.x != 0.0 || topLeft.y != 0.0))
    {
        const double header = m_peer ? m_peer->headerHeight() : 0.0;
        const Rect visible = s->visibleFrame();
        const double top = visible.maxY() - header;
        Rect f = m_frame;
        // Never larger than the room the screen has for it.
        f.width = std::min(f.width, visible.width);
        f.height = std::min(f.height, std::max(top - visible.y, 1.0));
        f.x = topLeft.x;
        f.y = topLeft.y - f.height;
        // A window that would hang over either side starts again at the left edge; one that does
        // not fit vertically goes back to the top. Each direction is decided separately.
        if (f.x < visible.x || f.maxX() > visible.maxX())
            f.x = visible.x;
        if (f.y < visible.y || f.maxY() > top)
            f.y = top - f.height;
        setFrame(f, true);
    }
    return {m_frame.x + kCascadeStep, m_frame.maxY() - kCascadeStep};
}

// ---- keys no view took

Button* Window::buttonWithKeyEquivalent(const Event& event) const
{
    if (event.type() != Event::Type::KeyDown || m_pContentView == nullptr)
        return nullptr;
    Button* found = nullptr;
    forTree(m_pContentView,
            [&found, &event](View* v)
            {
                auto* button = dynamic_cast<Button*>(v);
                // The walk cannot be stopped early, so the null test is what keeps the first match
                // in tree order. Hidden buttons do not answer.
                if (found == nullptr && button != nullptr && isShown(button) &&
                    button->matchesKeyEquivalent(event))
                    found = button;
            });
    return found;
}

// Reached when the first responder passed the key on, or is the window itself. A matching button
// comes first, then the cancel handler for Escape, then the menu, then the next responder.
void Window::keyDown(const Event& event)
{
    if (Button* button = buttonWithKeyEquivalent(event))
    {
        button->performClick(this);
        return;
    }
    const std::u16string& units = event.characters().units();
    if (units.size() == 1 && units[0] == kEscapeCharacter && m_cancelElsewhere && m_cancelElsewhere())
        return;
    // A menu item's key without modifiers (the Delete key) is the menu's only once no view took it,
    // so that a text field keeps it while it edits.
    constexpr unsigned kEquivalentFlags = kCommandKeyMask | kControlKeyMask | kAlternateKeyMask;
    // Keys with these modifiers were already offered to the menu in dispatchKey and would
    // otherwise be offered twice.
    if ((event.modifierFlags() & kEquivalentFlags) == 0)
    {
        if (const std::shared_ptr<Menu> menu = mainMenu();
            menu != nullptr &&
            menu->performKeyEquivalent(event.charactersIgnoringModifiers(), event.modifierFlags()))
            return;
    }
    Responder::keyDown(event);
}

bool Window::cancelOperation(void*)
{
    // An Escape press is made up only to be matched against the buttons, so cancelling finds the
    // same button as the real key. It is not sent through the window. The result is false when
    // neither a button nor the handler took it.
    const Event escape = Event::keyEvent(Event::Type::KeyDown, Point{}, 0, 0.0, this,
                                         String(std::u16string(1, kEscapeCharacter)),
                                         String(std::u16string(1, kEscapeCharacter)), false, 0);
    if (Button* button = buttonWithKeyEquivalent(escape))
    {
        button->performClick(this);
        return true;
    }
    return m_cancelElsewhere && m_cancelElsewhere();
}

// ---- sheets

void Window::placeSheet()
{
    // Callers make sure a sheet is set. It is centred with its top at the window's top: in a
    // window at x 100, 800 wide, with its top at 700, a 400 by 300 sheet goes to (300, 400).
    Window* sheet = m_pSheet;
    const Rect f = sheet->m_frame;
    sheet->applyFrame(
        {m_frame.x + (m_frame.width - f.width) / 2.0, m_frame.maxY() - f.height, f.width, f.height}, true);
}

void Window::beginSheet(Window* sheet, std::function<void(int)> completion)
{
    // A window shows one sheet at a time, and a window that is already a sheet or shows one is not
    // accepted. On refusal the completion is dropped uncalled; the log line is the only sign.
    if (sheet == nullptr || sheet == this || m_pSheet != nullptr || sheet->m_pSheetParent != nullptr ||
        sheet->m_pSheet != nullptr || m_pSheetParent == sheet)
    {
        logLine("Window: a sheet was refused: the window already shows one, or the sheet is in use");
        return;
    }
    m_pSheet = sheet;
    // The link has to exist before the sheet is shown: keepOnScreen leaves sheets alone because of
    // it, and during a modal session it is what lets the sheet become key.
    sheet->m_pSheetParent = this;
    m_sheetCompletion = std::move(completion);
    placeSheet();
    if (sheet->m_peer)
        sheet->m_peer->setParent(m_peer.get(), true);
    sheet->orderFront(nullptr);
    sheet->makeKeyWindow();
}

void Window::endSheet(Window* sheet, int returnCode)
{
    if (sheet == nullptr || sheet != m_pSheet)
        return;
    // The completion and both links are cleared before anything else runs, so the completion can
    // begin the next sheet on this window.
    std::function<void(int)> completion = std::move(m_sheetCompletion);
    m_sheetCompletion = nullptr;
    m_pSheet = nullptr;
    sheet->m_pSheetParent = nullptr;
    if (sheet->m_peer)
        sheet->m_peer->setParent(nullptr, false);
    // Asked before the sheet goes out, which takes key away from it. Key returns to this window
    // only if the sheet had it, not when the user was typing elsewhere.
    const bool wasKey = sheet->isKeyWindow();
    sheet->orderOut(nullptr);
    if (wasKey && m_bVisible)
        makeKeyWindow();
    // Called with the sheet already out of sight. The window has to outlive its completion, as the
    // delegate is read after it.
    if (completion)
        completion(returnCode);
    if (m_pDelegate != nullptr)
        m_pDelegate->windowDidEndSheet(*this);
}

// ---- child windows

void Window::addChildWindow(Window* child)
{
    if (child == nullptr || child == this || child->m_pParent == this)
        return;
    // A window cannot become the child of its own child.
    for (Window* w = m_pParent; w != nullptr; w = w->m_pParent)
    {
        if (w == child)
            return;
    }
    // A window has at most one parent, so it leaves the former one first. The parent does not own
    // its children.
    if (child->m_pParent != nullptr)
        child->m_pParent->removeChildWindow(child);
    m_children.push_back(child);
    child->m_pParent = this;
    if (child->m_peer)
        child->m_peer->setParent(m_peer.get(), false);
}

void Window::parentFrameDidChange(Rect oldParentFrame, Rect newParentFrame)
{
    if (newParentFrame.x == oldParentFrame.x && newParentFrame.y == oldParentFrame.y)
        return;
    // The child moves by the same distance as its parent, which takes its own children along in
    // turn. A parent going from (100, 100) to (130, 90) moves a child from (400, 300) to (430,
    // 290); a resize that keeps the origin moves nothing.
    applyFrame(m_frame.offset(newParentFrame.x - oldParentFrame.x, newParentFrame.y - oldParentFrame.y),
               true);
}

void Window::removeChildWindow(Window* child)
{
    // Only the link is cut: the child stays where it is, shown or not.
    if (child == nullptr || child->m_pParent != this)
        return;
    std::erase(m_children, child);
    child->m_pParent = nullptr;
    if (child->m_peer)
        child->m_peer->setParent(nullptr, false);
}

// ---- drawing

void Window::display()
{
    if (m_pContentView != nullptr)
        m_pContentView->display();
}

void Window::setViewsNeedDisplay(bool flag)
{
    forTree(m_pContentView, [flag](View* v) { v->setNeedsDisplay(flag); });
}

// ---- what the peer reports

void Window::peerDidMove(Point origin)
{
    applyFrame({origin.x, origin.y, m_frame.width, m_frame.height}, false);
}

void Window::peerDidResize(Size contentSize)
{
    applyFrame({m_frame.x, m_frame.y, contentSize.width, contentSize.height}, false);
}

void Window::peerDidBecomeKey()
{
    // The window system may give the keyboard to a window that a modal session shuts out; the
    // registry then keeps the key window it had.
    if (m_bClosed || !takesInputWhileModal())
        return;
    setKey(true, false);
    if (canBecomeMainWindow())
        makeMainWindow();
}

void Window::peerDidResignKey()
{
    // No successor is chosen here, since the keyboard may have gone to another program; the key
    // window is then null while the main window stays.
    setKey(false, false);
}

void Window::peerAskedToClose()
{
    if (!takesInputWhileModal())
        return;
    // A sheet's close box is its Cancel button.
    if (m_pSheetParent != nullptr && cancelOperation(nullptr))
        return;
    performClose(nullptr);
}

void Window::peerDidMiniaturize(bool miniaturized)
{
    // Both the program's call and the peer's report end here, and whichever comes second is
    // ignored, so the delegate hears of a change once.
    if (miniaturized == m_bMiniaturized)
        return;
    // Minimised by the window system: the delegate still hears the notice before.
    if (miniaturized && !m_bMiniaturizing && m_pDelegate != nullptr)
        m_pDelegate->windowWillMiniaturize(*this);
    m_bMiniaturized = miniaturized;
    if (m_pDelegate == nullptr)
        return;
    if (miniaturized)
        m_pDelegate->windowDidMiniaturize(*this);
    else
        m_pDelegate->windowDidDeminiaturize(*this);
}

// ---- panels

Panel::Panel(Rect contentRect, unsigned styleMask) : Window(contentRect, styleMask) {}

void Panel::setFloatingPanel(bool floating)
{
    setLevel(floating ? kFloatingWindowLevel : kNormalWindowLevel);
}

const ActionTable* Panel::actionTable() const
{
    if (!m_bHandsCloseToMainWindow)
        return Window::actionTable();
    // Built by the first such panel and shared by the rest; its content is the same for each of
    // them. With the entry gone, the panel does not answer the close action itself.
    static const ActionTable table = [this]
    {
        ActionTable withoutClose = *Window::actionTable();
        withoutClose.erase(selector::kPerformClose);
        return withoutClose;
    }();
    return &table;
}

// ---- modal sessions

int runModalForWindow(Window& window)
{
    // Blocks until the session is answered, and can be nested. The code starts as an abort, which
    // is what the caller gets if the loop ends without stopModalWithCode. The window is not hidden
    // at the end.
    ModalSession session{&window, kModalResponseAbort, false};
    modalSessions().push_back(&session);
    window.makeKeyAndOrderFront(nullptr);
    if (window.peer() != nullptr)
        window.peer()->setModal(true);
    RunLoop& loop = RunLoop::main();
    // A program that ends without asking (a termination signal heard in the session) ends the session
    // as an abort.
    while (!session.done && !Application::shared().isEndingWithoutAsking())
        loop.runOnce(kModalPanelRunLoopMode, 1.0e9);
    // Removed by address, not popped, because a session begun inside the loop may still lie above
    // it. It has to go before the local object does.
    std::erase(modalSessions(), &session);
    if (session.window != nullptr && session.window->peer() != nullptr)
        session.window->peer()->setModal(false);
    return session.code;
}

// The caller drives this session with runModalSession and has to finish it with endModalSession,
// which frees it; until then other windows are shut out.
ModalSession* beginModalSession(Window& window)
{
    auto* session = new ModalSession{&window, kModalResponseAbort, false};
    modalSessions().push_back(session);
    window.makeKeyAndOrderFront(nullptr);
    if (window.peer() != nullptr)
        window.peer()->setModal(true);
    return session;
}

int runModalSession(ModalSession* session)
{
    // An answered session returns its code again without running events, and a null one counts as
    // aborted.
    if (session == nullptr || session->done)
        return session != nullptr ? session->code : kModalResponseAbort;
    RunLoop& loop = RunLoop::main();
    // What is due now, a few passes at most: the work goes on between passes.
    for (int pass = 0; pass < 8 && !session->done && loop.runOnce(kModalPanelRunLoopMode, 0.0); ++pass)
    {
    }
    return session->done ? session->code : kModalResponseContinue;
}

void endModalSession(ModalSession* session)
{
    if (session == nullptr)
        return;
    // Taken off the stack before it is deleted. Ending does not need an answer first, and the
    // pointer is not to be used afterwards.
    std::erase(modalSessions(), session);
    if (session->window != nullptr && session->window->peer() != nullptr)
        session->window->peer()->setModal(false);
    delete session;
}

// Answers the innermost session only. The call returns at once and the loop ends after its current
// pass; a second call before then replaces the code. Without a session it does nothing.
void stopModalWithCode(int code)
{
    std::vector<ModalSession*>& sessions = modalSessions();
    if (sessions.empty())
        return;
    sessions.back()->code = code;
    sessions.back()->done = true;
}

void stopModal()
{
    stopModalWithCode(kModalResponseStop);
}

// Null can also mean that the innermost session's window was destroyed while the session has not
// been removed yet.
Window* modalWindow()
{
    const std::vector<ModalSession*>& sessions = modalSessions();
    return sessions.empty() ? nullptr : sessions.back()->window;
}

} // namespace platform
