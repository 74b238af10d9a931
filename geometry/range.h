#pragma once

namespace tavrel::geometry
{

// A closed interval. Empty when its maximum is below its minimum; a one-value range is not empty.
class CRange
{
public:
    static constexpr double kEmptyMin = 1e30;
    static constexpr double kEmptyMax = -1e30;

    CRange() = default;
    CRange(double min, double max) : m_min(min), m_max(max) {}

    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    void SetEmpty()
    {
        m_min = kEmptyMin;
        m_max = kEmptyMax;
    }
    bool IsEmpty() const { return m_max < m_min; }
    void Add(double v);

    // Inside with a margin of at least the length tolerance at both ends.
    bool StrictlyContains(const CRange& r) const;
    bool StrictlyContains(double v) const;
    // Both non-empty and overlapping; touching counts, no tolerance.
    bool Intersects(const CRange& r) const;
    // Overlap with the tolerance measured at each end; out is emptied first.
    bool Intersect(const CRange& r, CRange& out) const;
    CRange GetIntersection(const CRange& r) const;
    void Expand(double d);
    bool IsValid() const;

    double m_min = kEmptyMin;
    double m_max = kEmptyMax;
};

} // namespace tavrel::geometry
