// A convex clipping volume: an ordered list of planes (a, b, c, d), a point p being inside a plane
// when a x + b y + c z + d w >= 0. Segments are clipped in homogeneous coordinates.
#pragma once

#include <cstddef>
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
        // At a position, w taken as 1.
        float Distance(const Math::qxVec3f& p) const { return a * p.x + b * p.y + c * p.z + d; }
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
    int NumPlanes() const { return (int)planes_.size(); }
    const Plane& GetPlane(int i) const { return planes_[(std::size_t)i]; }
    // Appends the plane as floats and answers its index; with kMaxPlanes present the plane is
    // reported and refused (-1), since its outcode bit would not exist.
    int AddPlane(double a, double b, double c, double d);
    // Writes every plane's distance at the position into distances (NumPlanes() floats) and sets bit
    // i where plane i's distance is below zero; a distance of 0 or -0 is inside.
    unsigned int ComputeOutcode(const Math::qxVec3f& position, float* distances) const;

private:
    std::vector<Plane> planes_;
};

} // namespace Qon::korvanta
