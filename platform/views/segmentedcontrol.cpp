/*
 * Draws a row of segments and turns clicks into selection changes and an action. Every access by
 * index goes through At, which gives null outside the range, so setters then do nothing and
 * getters return a neutral value. Drawing and hit testing share rectOfSegment, so what is drawn is
 * what can be pressed. A click needs press and release on the same segment; it then updates the
 * selection by the tracking mode and sends the action.
 */
#include "platform/views/segmentedcontrol.h"

#include <cairo.h>

#include <algorithm>

#include "platform/images/image.h"

namespace platform
{

void SegmentedControl::setSegmentCount(int count)
{
    // A negative count is taken as 0. Segments below the new count keep their settings, and those
    // added start with the defaults.
    m_segments.resize(count > 0 ? static_cast<size_t>(count) : 0);
    // An index past the new end would name a segment that is gone, so it falls back to -1, none.
    if (m_selectedSegment >= segmentCount())
        m_selectedSegment = -1;
}

// The pointer leads into the segment vector, so it must not be kept across setSegmentCount, which
// may move or remove the elements.
const SegmentedControl::Segment* SegmentedControl::At(int segment) const
{
    return segment >= 0 && segment < segmentCount() ? &m_segments[static_cast<size_t>(segment)] : nullptr;
}

SegmentedControl::Segment* SegmentedControl::At(int segment)
{
    return segment >= 0 && segment < segmentCount() ? &m_segments[static_cast<size_t>(segment)] : nullptr;
}

void SegmentedControl::setImageName(const std::string& name, int segment)
{
    if (Segment* s = At(segment))
        s->image = name;
}

std::string SegmentedControl::imageName(int segment) const
{
    const Segment* s = At(segment);
    return s ? s->image : std::string();
}

void SegmentedControl::setToolTip(const String& tip, int segment)
{
    if (Segment* s = At(segment))
        s->toolTip = tip;
}

String SegmentedControl::toolTip(int segment) const
{
    const Segment* s = At(segment);
    return s ? s->toolTip : String();
}

void SegmentedControl::setTag(int tag, int segment)
{
    if (Segment* s = At(segment))
        s->tag = tag;
}

int SegmentedControl::tagForSegment(int segment) const
{
    const Segment* s = At(segment);
    return s ? s->tag : 0;
}

void SegmentedControl::setWidth(double width, int segment)
{
    if (Segment* s = At(segment))
        s->width = width;
}

double SegmentedControl::widthForSegment(int segment) const
{
    const Segment* s = At(segment);
    return s ? s->width : 0.0;
}

void SegmentedControl::setSelected(bool selected, int segment)
{
    Segment* s = At(segment);
    if (s == nullptr)
        return;
    // Collects whether any segment changes, this one or another that loses its selection, so that
    // setting the same state again causes no redraw.
    bool bChanged = s->selected != selected;
    // Only selecting in select-one mode clears the others; deselecting touches just this segment
    // and may leave none selected.
    if (selected && m_trackingMode == kSegmentSwitchTrackingSelectOne)
    {
        for (Segment& other : m_segments)
        {
            bChanged |= &other != s && other.selected;
            other.selected = false;
        }
    }
    // Must follow the loop, which clears this segment along with the rest.
    s->selected = selected;
    // A selection set by the program (the options changed elsewhere, a revert) shows at once, as a click's.
    if (bChanged)
        setNeedsDisplay(true);
}

bool SegmentedControl::isSelectedForSegment(int segment) const
{
    const Segment* s = At(segment);
    return s != nullptr && s->selected;
}

void SegmentedControl::setEnabled(bool enabled, int segment)
{
    Segment* s = At(segment);
    if (s == nullptr || s->enabled == enabled)
        return;
    s->enabled = enabled;
    setNeedsDisplay(true);
}

bool SegmentedControl::isEnabledForSegment(int segment) const
{
    const Segment* s = At(segment);
    return s != nullptr && s->enabled;
}

// Widths of 20, 30 and 50 give a frame 100 wide; its origin and height stay as they were.
void SegmentedControl::sizeToFit()
{
    double width = 0.0;
    for (const Segment& s : m_segments)
        width += s.width;
    Rect frame = this->frame();
    frame.width = width;
    setFrame(frame);
}

// Returns whether the action was sent, not whether the selection changed: without an action the
// click still takes effect but the result is false. A missing or disabled segment is refused
// before anything changes.
bool SegmentedControl::performClickOnSegment(int segment)
{
    Segment* s = At(segment);
    if (s == nullptr || !s->enabled)
        return false;
    // Recorded in every tracking mode; modes other than select-any and select-one change no
    // selected flag. All of this comes before the action, so the target sees the new state.
    m_selectedSegment = segment;
    if (m_trackingMode == kSegmentSwitchTrackingSelectAny)
        s->selected = !s->selected;
    else if (m_trackingMode == kSegmentSwitchTrackingSelectOne)
        setSelected(true, segment);
    return !m_action.empty() && sendAction(m_action, m_pTarget, this);
}

// Segments with a set width keep it, and those of width 0 or less share the rest equally. In a
// control 200 wide, widths 50, 0 and 0 leave 150, so the two flexible ones get 75 each and the
// segments start at 0, 50 and 125.
Rect SegmentedControl::rectOfSegment(int segment) const
{
    if (At(segment) == nullptr)
        return {};
    const Rect area = bounds();
    double fixed = 0.0;
    int flexible = 0;
    for (const Segment& s : m_segments)
    {
        if (s.width > 0.0)
            fixed += s.width;
        else
            ++flexible;
    }
    // When the fixed widths alone exceed the control, the flexible segments get 0 and the fixed
    // ones run on past the right edge.
    const double share = flexible > 0 ? std::max(0.0, area.width - fixed) / flexible : 0.0;
    double x = 0.0;
    for (int i = 0; i < segmentCount(); ++i)
    {
        const double width =
            m_segments[static_cast<size_t>(i)].width > 0.0 ? m_segments[static_cast<size_t>(i)].width : share;
        if (i == segment)
            return {x, 0.0, width, area.height};
        x += width;
    }
    return {};
}

int SegmentedControl::segmentAtPoint(Point point) const
{
    for (int i = 0; i < segmentCount(); ++i)
    {
        const Rect r = rectOfSegment(i);
        // The right and far edges are left out, so a point on a shared border belongs to one
        // segment only: with a border at x 50, it is the one that starts there. A segment of width
        // 0 is never hit.
        if (point.x >= r.x && point.x < r.maxX() && point.y >= r.y && point.y < r.maxY())
            return i;
    }
    return -1;
}

void SegmentedControl::mouseDown(const Event& event)
{
    // A press outside the segments stores -1, which the release ignores. A disabled segment is
    // stored too; performClickOnSegment turns it down later.
    m_pressedSegment = segmentAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
}

void SegmentedControl::mouseUp(const Event& event)
{
    const int pressed = m_pressedSegment;
    // Cleared before the action goes out, so each press is used at most once, whatever the action
    // does.
    m_pressedSegment = -1;
    if (pressed >= 0 && segmentAtPoint(convertPointFromView(event.locationInWindow(), nullptr)) == pressed)
    {
        performClickOnSegment(pressed);
        // The toggle in select-any mode asks for no redraw itself, so it is done here.
        setNeedsDisplay(true);
    }
}

void SegmentedControl::drawRect(Rect)
{
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr)
        return;
    for (int i = 0; i < segmentCount(); ++i)
    {
        const Segment& s = m_segments[static_cast<size_t>(i)];
        const Rect r = rectOfSegment(i);
        if (r.width <= 0.0 || r.height <= 0.0)
            continue;
        const double grey = s.selected ? 0.62 : 0.93;
        cairo_set_source_rgb(cairo, grey, grey, grey);
        cairo_rectangle(cairo, r.x, r.y, r.width, r.height);
        cairo_fill(cairo);
        cairo_set_source_rgb(cairo, 0.45, 0.45, 0.45);
        cairo_set_line_width(cairo, 1.0);
        // Moved in by half a point so that the one-point outline stays inside the segment;
        // neighbours each draw their own.
        cairo_rectangle(cairo, r.x + 0.5, r.y + 0.5, r.width - 1.0, r.height - 1.0);
        cairo_stroke(cairo);
        if (s.image.empty())
            continue;
        if (const std::shared_ptr<Image> image = Image::imageNamed(s.image);
            image != nullptr && image->isValid())
        {
            const Size size = image->size();
            // Each side is limited on its own, so an image too large is fitted without keeping its
            // proportions: 40 by 20 in a segment 30 by 24 is drawn 30 by 20, centred 2 points from
            // the edge in height. Smaller images keep their size.
            const double w = std::min(size.width, r.width), h = std::min(size.height, r.height);
            image->drawInRect(cairo, Rect{r.x + (r.width - w) / 2.0, r.y + (r.height - h) / 2.0, w, h},
                              s.enabled ? 1.0 : 0.4);
        }
    }
}

} // namespace platform
