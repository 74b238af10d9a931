#include "platform/segmentedcontrol.h"

namespace platform
{

void SegmentedControl::setSegmentCount(int count)
{
    m_segments.resize(count > 0 ? static_cast<size_t>(count) : 0);
    if (m_selectedSegment >= segmentCount())
        m_selectedSegment = -1;
}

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
    if (selected && m_trackingMode == kSegmentSwitchTrackingSelectOne)
    {
        for (Segment& other : m_segments)
            other.selected = false;
    }
    s->selected = selected;
}

bool SegmentedControl::isSelectedForSegment(int segment) const
{
    const Segment* s = At(segment);
    return s != nullptr && s->selected;
}

void SegmentedControl::setEnabled(bool enabled, int segment)
{
    if (Segment* s = At(segment))
        s->enabled = enabled;
}

bool SegmentedControl::isEnabledForSegment(int segment) const
{
    const Segment* s = At(segment);
    return s != nullptr && s->enabled;
}

void SegmentedControl::sizeToFit()
{
    double width = 0.0;
    for (const Segment& s : m_segments)
        width += s.width;
    Rect frame = this->frame();
    frame.width = width;
    setFrame(frame);
}

bool SegmentedControl::performClickOnSegment(int segment)
{
    Segment* s = At(segment);
    if (s == nullptr || !s->enabled)
        return false;
    m_selectedSegment = segment;
    if (m_trackingMode == kSegmentSwitchTrackingSelectAny)
        s->selected = !s->selected;
    else if (m_trackingMode == kSegmentSwitchTrackingSelectOne)
        setSelected(true, segment);
    return !m_action.empty() && sendAction(m_action, m_pTarget, this);
}

} // namespace platform
