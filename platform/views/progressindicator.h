// A bar progress indicator: indeterminate (animating while started) or showing a value between its
// minimum and maximum. Drawn with cairo like every plain view.
#pragma once

#include "platform/views/view.h"

namespace platform
{

class ProgressIndicator : public View
{
public:
    using View::View;

    bool isIndeterminate() const { return m_bIndeterminate; }
    void setIndeterminate(bool indeterminate);
    double minValue() const { return m_min; }
    void setMinValue(double value);
    double maxValue() const { return m_max; }
    void setMaxValue(double value);
    double doubleValue() const { return m_value; }
    // The value as given; drawing clamps it to the range.
    void setDoubleValue(double value);
    bool usesThreadedAnimation() const { return m_bThreaded; }
    void setUsesThreadedAnimation(bool threaded) { m_bThreaded = threaded; }

    // Only an indeterminate indicator animates; each redraw moves the stripe on one step.
    void startAnimation(void* sender);
    void stopAnimation(void* sender);
    bool isAnimating() const { return m_bAnimating; }
    // The share of the bar filled now, 0..1 (0 while indeterminate).
    double fraction() const;

    void drawRect(Rect dirtyRect) override;

private:
    double m_min = 0.0;
    double m_max = 100.0;
    double m_value = 0.0;
    int m_phase = 0;
    bool m_bIndeterminate = true;
    bool m_bThreaded = false;
    bool m_bAnimating = false;
};

} // namespace platform

using NSProgressIndicator = platform::ProgressIndicator;
