// A segmented control: a row of segments, each with an image, a tool tip, a tag, a width, a selected
// and an enabled flag. A click on a segment changes the selection as the tracking mode says, then
// sends the control's action to its target (or along the responder chain when it has none).
#pragma once

#include <string>
#include <vector>

#include "platform/base/string.h"
#include "platform/views/view.h"

namespace platform
{

enum SegmentSwitchTracking
{
    kSegmentSwitchTrackingSelectOne = 0,
    // Each segment toggles by itself.
    kSegmentSwitchTrackingSelectAny = 1,
    kSegmentSwitchTrackingMomentary = 2,
};

enum ControlSize
{
    kRegularControlSize = 0,
    kSmallControlSize = 1,
};

class SegmentedControl : public View
{
public:
    using View::View;

    int segmentCount() const { return static_cast<int>(m_segments.size()); }
    // New segments start enabled, unselected, without image, tip or tag.
    void setSegmentCount(int count);

    // Every per-segment accessor ignores (or answers the default for) a segment outside the count.
    void setImageName(const std::string& name, int segment);
    std::string imageName(int segment) const;
    void setToolTip(const String& tip, int segment);
    String toolTip(int segment) const;
    void setTag(int tag, int segment);
    int tagForSegment(int segment) const;
    void setWidth(double width, int segment);
    double widthForSegment(int segment) const;
    void setSelected(bool selected, int segment);
    bool isSelectedForSegment(int segment) const;
    void setEnabled(bool enabled, int segment);
    bool isEnabledForSegment(int segment) const;

    // The segment clicked last; -1 before any click.
    int selectedSegment() const { return m_selectedSegment; }
    int trackingMode() const { return m_trackingMode; }
    void setTrackingMode(int mode) { m_trackingMode = mode; }
    int controlSize() const { return m_controlSize; }
    void setControlSize(int size) { m_controlSize = size; }

    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action) { m_action = action; }

    // The frame's width becomes the sum of the segments' widths.
    void sizeToFit();
    // A segment's rectangle in the view: segments run left to right at their widths, those of width 0
    // sharing what the others leave of the bounds.
    Rect rectOfSegment(int segment) const;
    // The segment under a point of the view; -1 when none is.
    int segmentAtPoint(Point point) const;
    // A user's click: nothing on a disabled segment; otherwise the selection changes and the action
    // is sent with the control as sender. False when nothing took the action.
    bool performClickOnSegment(int segment);

    // A click: pressed on a segment and let go over the same one.
    void mouseDown(const Event& event) override;
    void mouseUp(const Event& event) override;
    // Each segment framed, filled darker while selected, its image in the middle.
    void drawRect(Rect dirtyRect) override;

private:
    struct Segment
    {
        std::string image;
        String toolTip;
        int tag = 0;
        double width = 0.0;
        bool selected = false;
        bool enabled = true;
    };
    const Segment* At(int segment) const;
    Segment* At(int segment);

    std::vector<Segment> m_segments;
    int m_selectedSegment = -1;
    int m_pressedSegment = -1;
    int m_trackingMode = kSegmentSwitchTrackingSelectOne;
    int m_controlSize = kRegularControlSize;
    Responder* m_pTarget = nullptr;
    std::string m_action;
};

} // namespace platform
