#pragma once

namespace tavrel::geometry
{

// A point of the plane: 2D polygons and texture coordinates.
class CPoint2d
{
public:
    CPoint2d() = default;
    CPoint2d(double x_, double y_) : x(x_), y(y_) {}

    double X() const { return x; }
    double Y() const { return y; }

    CPoint2d operator/(double s) const { return CPoint2d(x / s, y / s); }
    // Each coordinate strictly within the length tolerance, and the squared distance below the
    // start-up squared tolerance.
    bool operator==(const CPoint2d& p) const;
    bool operator!=(const CPoint2d& p) const { return !(*this == p); }
    bool IsValid() const;

    double x = 0.0;
    double y = 0.0;
};

} // namespace tavrel::geometry
