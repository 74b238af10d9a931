// A scroll view shows part of a larger document view through its clip view, with a vertical scroller
// along its right edge. The clip view is flipped: the document's top left shows first, and scrolling
// moves the document up and left inside the clip. The scroll wheel over any view of the document, a
// press in the scroller's track (a page at a time) and a drag of its knob scroll. Plain views all:
// both backends draw them with the rest of the window.
#pragma once

#include <memory>

#include "platform/views/view.h"

namespace platform
{

class ScrollView;

class ClipView : public View
{
public:
    explicit ClipView(Rect frame = {}) : View(frame) {}
    bool isFlipped() const override { return true; }

    // The document: the clip view's one subview (null when none).
    View* documentView() const;
    // The document's point shown at the clip's top left.
    Point scrollPosition() const;
    // The point kept within the document: no farther than shows its right and bottom edges.
    Point constrainScrollPoint(Point point) const;
    // Shows the document's point (constrained) at the clip's top left.
    void scrollToPoint(Point point);
};

class ScrollView : public View
{
public:
    static constexpr double kScrollerWidth = 15.0;

    explicit ScrollView(Rect frame);

    ClipView* contentView() const { return m_pClip; }
    View* documentView() const { return m_pClip->documentView(); }
    // The scroll view keeps the document (the one before it goes); its top left shows.
    View* setDocumentView(std::unique_ptr<View> view);
    // The clip view's size: the frame less the scroller.
    Size contentSize() const { return m_pClip->frame().size(); }
    // The part of the document shown, in the document's coordinates (y down).
    Rect documentVisibleRect() const;

    bool hasVerticalScroller() const { return m_bVerticalScroller; }
    void setHasVerticalScroller(bool flag);
    // How far one wheel line moves the document (points).
    double lineScroll() const { return m_lineScroll; }
    void setLineScroll(double points) { m_lineScroll = points; }

    // Call when the document's size or the clip's position changed: the position is kept within
    // the document and the scroller redrawn.
    void reflectScrolledClipView(ClipView* clip);
    // The scroller's track and its knob, in the scroll view's coordinates; the knob is empty when the
    // whole document shows.
    Rect scrollerRect() const;
    Rect knobRect() const;

    void setFrameSize(Size size) override;
    // The scroller works in a window behind the others too.
    bool acceptsFirstMouse(const Event*) const override { return true; }
    void scrollWheel(const Event& event) override;
    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;
    void drawRect(Rect dirtyRect) override;

private:
    void tile();
    // How far the document can move: its height beyond the clip's (0 when it fits).
    double verticalRange() const;

    ClipView* m_pClip = nullptr;
    bool m_bVerticalScroller = true;
    double m_lineScroll = 10.0;
    // While the knob is dragged: the pointer's distance below the knob's top.
    double m_grabOffset = -1.0;
};

} // namespace platform

using NSScrollView = platform::ScrollView;
using NSClipView = platform::ClipView;
