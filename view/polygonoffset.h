// One polygon-offset state of a view's stack: drawing code pushes an offset before faces that must lie
// behind coincident edges or feedback, and pops it afterwards; the view applies the new top each time.
#pragma once

#include <cstdint>

class CPolygonOffset
{
public:
    // Disabled, factor and units 0: what the view applies once its stack is empty.
    CPolygonOffset();

    void Set(bool bEnabled, float factor, float units);
    // Turns the fill offset on or off and hands factor and units to GL in both cases.
    void Apply() const;

    bool IsEnabled() const { return m_bEnabled != 0; }
    float GetFactor() const { return m_factor; }
    float GetUnits() const { return m_units; }

private:
    int32_t m_bEnabled;
    float m_factor;
    float m_units;
};
