// Views and controls: objects that hold their geometry and state and answer the events their window
// delivers (from tests, or from the display backend's peer). Coordinates are Cocoa's, origin at the
// bottom left. A view in a window of the display backend owns a peer that mirrors it
// (platform/application/backend.h); the state stays here.
// Views are responders (platform/views/responder.h); a plain object such as a delegate keeps its own table
// of selector handlers, so that respondsToSelector: and performing a selector work as they do in Cocoa.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/string.h"
#include "platform/views/event.h"
#include "platform/views/responder.h"

typedef struct _cairo cairo_t;

namespace platform
{

class Object;
class View;

// Cocoa's "no such index": the largest 32-bit signed value.
inline constexpr int kNotFound = 2147483647;

// Pages a view prints, as Cocoa's range: the first page number and how many.
struct PageRange
{
    int location = 1;
    int length = 0;
};
class ViewPeer;
class Window;
class Cursor;

// Outlines the rectangle one point wide inside its edge, in the colour, in the drawing context of the
// view being drawn; nothing outside drawing.
void frameRect(Rect rect, double red, double green, double blue);

// Answers the text of a tool-tip rectangle it registered with a view.
class ToolTipOwner
{
public:
    virtual ~ToolTipOwner() = default;
    virtual String stringForToolTip(View& view, int tag, Point point, void* userData) = 0;
};

// The root of objects that answer selectors given as text.
class Object
{
public:
    // A handler receives the selector's object arguments (for "button:mouseHasEntered:" the
    // button) and the event, when there is one.
    using Handler = std::function<void(void* argument, const Event* event)>;

    virtual ~Object() = default;
    bool respondsToSelector(std::string_view selector) const;
    // False (nothing done) when the object does not respond.
    bool performSelector(std::string_view selector, void* argument, const Event* event);
    void setAction(std::string selector, Handler handler);

private:
    std::map<std::string, Handler, std::less<>> m_actions;
};

// Autoresizing masks: the parts of a view's frame that follow its superview's size.
enum : unsigned
{
    kViewNotSizable = 0,
    kViewMinXMargin = 1,
    kViewWidthSizable = 2,
    kViewMaxXMargin = 4,
    kViewMinYMargin = 8,
    kViewHeightSizable = 16,
    kViewMaxYMargin = 32,
};

class View : public Responder
{
public:
    explicit View(Rect frame = {});
    // Leaves its superview and window, detaches the subviews it does not own and frees those it owns
    // (after their peers, before its own).
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Rect frame() const { return m_frame; }
    // In the superview's coordinates; tells the peer, then setFrameSize/setFrameOrigin's overriders.
    void setFrame(Rect frame);
    virtual void setFrameSize(Size size);
    virtual void setFrameOrigin(Point origin);
    // The view's own coordinates: its frame's size at the origin.
    Rect bounds() const { return {0.0, 0.0, m_frame.width, m_frame.height}; }
    // How the view follows its superview's size changes (kViewWidthSizable and the rest): the change
    // of each direction is shared among its flexible parts (the margins before and after, the
    // size) in proportion to their lengths, or equally when they are all zero; none flexible keeps
    // the view as it is.
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_bAutoresizesSubviews; }
    void setAutoresizesSubviews(bool flag) { m_bAutoresizesSubviews = flag; }
    void resizeWithOldSuperviewSize(Size oldSize);
    // Made after the interface objects are connected; the place to install what needs them.
    virtual void awakeFromNib() {}

    // ---- the hierarchy. Subviews are drawn and hit in order, the last on top.
    View* superview() const { return m_pSuperview; }
    const std::vector<View*>& subviews() const { return m_subviews; }
    // Adds a view the caller keeps owning; a view already in another superview leaves it first.
    void addSubview(View* view);
    // As addSubview, but below every other subview (drawn first, hit last).
    void addSubviewBelowOthers(View* view);
    // Adds a view this one owns from now on; answers it.
    View* addSubview(std::unique_ptr<View> view);
    // A view the superview owned is freed.
    void removeFromSuperview();
    bool isDescendantOf(const View* view) const;
    // The window the view is in (through its superviews); null when none.
    Window* window() const { return m_pWindow; }
    // Told before and after the view (with its subviews) enters or leaves a window.
    virtual void viewWillMoveToWindow(Window* window) {}
    virtual void viewDidMoveToWindow() {}

    bool isHidden() const { return m_bHidden; }
    void setHidden(bool hidden);
    virtual bool isFlipped() const { return false; }
    virtual bool isOpaque() const { return false; }
    // The part of the bounds not clipped by the superviews.
    Rect visibleRect() const;

    // Points and rectangles between this view and another of the same window; null means the
    // window's base coordinates.
    Point convertPointFromView(Point point, const View* view) const;
    Point convertPointToView(Point point, const View* view) const;
    Rect convertRectFromView(Rect rect, const View* view) const;
    Rect convertRectToView(Rect rect, const View* view) const;
    // Pixels per point of the view's backing: its window's screen's (the main screen's for a window on
    // none); 1 for a view outside a window, whose pixels are its points.
    double backingScaleFactor() const;
    // Points of the view to pixels of its backing (origin at the bottom left) and back. Pixel sizes
    // are whole, rounded as the window system sizes a window of that many points.
    Rect convertRectToBacking(Rect rect) const;
    Size convertSizeToBacking(Size size) const;
    Point convertPointToBacking(Point point) const;
    Point convertPointFromBacking(Point point) const;
    // A length of points as whole pixels of a backing of `scale` pixels per point, within what an int
    // holds (a NaN is 0): the one rounding of points to pixels.
    static int backingPixels(double points, double scale);
    // The deepest visible view under a point of the superview's coordinates; null when outside.
    virtual View* hitTest(Point pointInSuperview);
    // Whether a click that activates the window also reaches the view.
    virtual bool acceptsFirstMouse(const Event* event) const { return false; }

    // ---- drawing. Views draw with cairo in their own coordinates (flipped views with y down); the
    // peer shows the result. OpenGL views draw through their context instead (platform/glview/openglview.h).
    bool needsDisplay() const { return m_bNeedsDisplay; }
    void setNeedsDisplay(bool flag);
    void setNeedsDisplayInRect(Rect rect);
    virtual void drawRect(Rect dirtyRect) {}
    // The cairo context drawRect draws into, set up for the view being drawn; null outside drawing.
    static cairo_t* drawingContext();
    // Draws the view and its visible subviews into the cairo context, whose origin is the view's
    // bottom-left corner with y up; clears needsDisplay.
    void drawHierarchy(cairo_t* cairo, Rect dirtyRect);
    // Draws now: through the peer when there is one, else into nothing but the flags.
    void display();

    // ---- tags, as controls have them: 0 until set.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // What an action method asks its sender: the control's own tag, unless it has items to choose.
    virtual int tagOfSelectedItem() const { return m_tag; }

    // ---- tool tips: one for the whole view, and rectangles (view coordinates) whose owner answers
    // the text when asked.
    const String& toolTip() const { return m_toolTip; }
    void setToolTip(const String& toolTip) { m_toolTip = toolTip; }
    // Answers the tag that removes it.
    int addToolTipRect(Rect rect, ToolTipOwner* owner, void* userData);
    void removeToolTip(int tag);
    void removeAllToolTips();
    int toolTipRectCount() const { return static_cast<int>(m_toolTipRects.size()); }
    // The text shown at a point of the view: the last rectangle added that holds it, else the view's
    // own tool tip. Views made of cells answer their cells' tips first.
    virtual String toolTipAtPoint(Point point);

    // ---- printing (platform/printing/printing.h): what a print operation asks the view it prints.
    // True when the view lays out its own pages (the range, and rectForPage for each); false lets
    // the operation cut the bounds into pages.
    virtual bool knowsPageRange(PageRange& range) { return false; }
    // The view's rectangle of a page (from 1), when the view knows its pages.
    virtual Rect rectForPage(int page) { return {}; }
    // Around the whole job, before the first page and after the last.
    virtual void beginDocument() {}
    virtual void endDocument() {}
    // Before each page: its rectangle of the view and where that lands on the paper (y up).
    virtual void beginPageInRect(Rect rect, Point placement) {}
    virtual void endPage() {}
    // After each page drew, in paper points (origin bottom left) with the paper's size.
    virtual void drawPageBorderWithSize(Size borderSize) {}

    // ---- cursor rectangles (owned by the window's cursor handling) and tracking rectangles.
    // The window asks each view again after invalidateCursorRectsForView.
    virtual void resetCursorRects() {}
    void addCursorRect(Rect rect, Cursor* cursor);
    void discardCursorRects();
    struct CursorRect
    {
        Rect rect;
        Cursor* cursor;
    };
    const std::vector<CursorRect>& cursorRects() const { return m_cursorRects; }

    // The owner hears mouseEntered: and mouseExited: when the pointer crosses the rectangle (in
    // the view's coordinates); answers the tag that removes it.
    int addTrackingRect(Rect rect, Responder* owner, void* userData, bool assumeInside);
    void removeTrackingRect(int tag);
    int trackingRectCount() const { return static_cast<int>(m_tracking.size()); }
    // The pointer is now at the point (in the view's coordinates): every tracking rectangle it
    // entered or left tells its owner.
    void mouseMovedTo(Point point);

    // ---- the peer. Made by the display backend as the view enters a window that has one; gone as
    // it leaves. Null headless.
    ViewPeer* peer() const { return m_peer.get(); }
    // What kind of peer the view needs; OpenGL views say so.
    virtual int peerKind() const;

protected:
    // The print operation draws page borders outside drawHierarchy.
    friend class PrintOperation;
    static void setDrawingContext(cairo_t* cairo);
    // The window calls these as the view tree moves (sets m_pWindow down the tree, makes and drops
    // peers).
    friend class Window;
    void setWindowOfTree(Window* window);

private:
    void makePeers();
    void dropPeers();
    // Leaves the superview without freeing the view.
    void detachFromSuperview();
    // A point of the view's coordinates in its superview's (the window's base for a content view).
    Point toSuperview(Point point) const;
    Point fromSuperview(Point point) const;
    Point toBase(Point point) const;
    Point fromBase(Point point) const;

    struct TrackingRect
    {
        int tag;
        Rect rect;
        Responder* owner;
        void* userData;
        bool inside;
    };
    Rect m_frame;
    View* m_pSuperview = nullptr;
    Window* m_pWindow = nullptr;
    std::vector<View*> m_subviews;
    std::vector<std::unique_ptr<View>> m_owned;
    std::unique_ptr<ViewPeer> m_peer;
    std::vector<CursorRect> m_cursorRects;
    std::vector<TrackingRect> m_tracking;
    struct ToolTipRect
    {
        int tag;
        Rect rect;
        ToolTipOwner* owner;
        void* userData;
    };
    std::vector<ToolTipRect> m_toolTipRects;
    String m_toolTip;
    int m_nextTag = 1;
    int m_tag = 0;
    unsigned m_autoresizingMask = kViewNotSizable;
    bool m_bAutoresizesSubviews = true;
    bool m_bHidden = false;
    bool m_bNeedsDisplay = true;
};

} // namespace platform

using NSResponder = platform::Responder;
using NSView = platform::View;
