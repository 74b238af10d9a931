// A convex clipping volume: an ordered list of planes (a, b, c, d), a point p being inside a plane
// when a x + b y + c z + d w >= 0. Segments are clipped in homogeneous coordinates.
#pragma once

#include <vector>

#include "engine/math/qxVec.h"

namespace Qon::korvanta
{

class Polytope
{
public:
    struct Plane
    {
        float a, b, c, d;
        float Distance(const Math::qxVec4f& p) const { return a * p.x + b * p.y + c * p.z + d * p.w; }
    };

    struct LineClippingResult
    {
        enum : int
        {
            kOutside = 0,
            kInside = 1,
            kClipped = 2
        };
        int status;
        // The part inside runs from t_enter to t_leave (0 at p0, 1 at p1) when clipped.
        float t_enter;
        float t_leave;
    };

    // Outcodes have one bit per plane.
    static constexpr int kMaxPlanes = 32;

    Polytope() = default;
    explicit Polytope(std::vector<Plane> planes);

    // Stores each plane's distance in distances[i] and sets bit i of outcode where it is negative
    // (negative zero included); answers the number of planes.
    int CalculateBoundaryCoordinates(const Math::qxVec4f& point, std::vector<float>& distances,
                                     unsigned int& outcode) const;
    // Clips the segment p0 p1 against every plane; without planes the result is left as it was.
    void ClipLine(const Math::qxVec4f& p0, const Math::qxVec4f& p1, LineClippingResult& result) const;

    const std::vector<Plane>& GetPlanes() const { return planes_; }

private:
    std::vector<Plane> planes_;
};

} // namespace Qon::korvanta
