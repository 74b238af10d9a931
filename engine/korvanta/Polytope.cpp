/*
 * Tests points against a list of at most 32 planes and clips segments to the volume they bound. A
 * point gives one distance and one outcode bit per plane, the bit number being the plane's index.
 * ClipLine settles what it can from the outcodes of the two ends and turns to the distances only
 * for the planes that separate them.
 */
#include "engine/korvanta/Polytope.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/qxReportHandler.h"

namespace Qon::korvanta
{

Polytope::Polytope(std::vector<Plane> planes) : planes_(std::move(planes))
{
    // One outcode bit per plane: planes past the word would never be tested.
    if (planes_.size() > (size_t)kMaxPlanes)
        planes_.resize(kMaxPlanes);
}

// Bits are only added to outcode, so the caller has to pass it in as 0, as ClipLine does for each
// end.
int Polytope::CalculateBoundaryCoordinates(const Math::qxVec4f& point, std::vector<float>& distances,
                                           unsigned int& outcode) const
{
    int n = (int)planes_.size();
    distances.resize((size_t)n);
    for (int i = 0; i < n; ++i)
    {
        distances[(size_t)i] = planes_[(size_t)i].Distance(point);
        if (std::signbit(distances[(size_t)i]))
            outcode |= 1u << i;
    }
    return n;
}

int Polytope::AddPlane(double a, double b, double c, double d)
{
    if (NumPlanes() >= kMaxPlanes)
    {
        Core::qxAssertFailed(__FILE__, __LINE__, "NumPlanes() < 32");
        return -1;
    }
    planes_.push_back(Plane{(float)a, (float)b, (float)c, (float)d});
    return NumPlanes() - 1;
}

unsigned int Polytope::ComputeOutcode(const Math::qxVec3f& position, float* distances) const
{
    unsigned int outcode = 0;
    int n = NumPlanes();
    for (int i = 0; i < n; ++i)
    {
        distances[i] = planes_[(size_t)i].Distance(position);
        if (distances[i] < 0.0f && i < kMaxPlanes)
            outcode |= 1u << i;
    }
    return outcode;
}

void Polytope::ClipLine(const Math::qxVec4f& p0, const Math::qxVec4f& p1, LineClippingResult& result) const
{
    if (planes_.empty())
        return;
    std::vector<float> d0, d1;
    unsigned int c0 = 0, c1 = 0;
    int n = CalculateBoundaryCoordinates(p0, d0, c0);
    CalculateBoundaryCoordinates(p1, d1, c1);
    // A shared bit means both ends lie beyond the same plane, and with them everything between.
    if (c0 & c1)
    {
        result.status = LineClippingResult::kOutside;
        return;
    }
    if ((c0 | c1) == 0)
    {
        result.status = LineClippingResult::kInside;
        return;
    }
    result.status = LineClippingResult::kClipped;
    result.t_enter = 0.0f;
    result.t_leave = 1.0f;
    for (int i = 0; i < n; ++i)
    {
        unsigned int bit = 1u << i;
        if (!((c0 | c1) & bit))
            continue;
        // Just one end is outside plane i here. Distances -1 and 3 give t = -1 / -4 = 0.25, which
        // can raise t_enter; 3 and -1 give 0.75, which can lower t_leave. Zeros of opposite sign
        // give NaN, which std::max and std::min discard because the running bound is their first
        // argument.
        float t = d0[(size_t)i] / (d0[(size_t)i] - d1[(size_t)i]);
        if (c0 & bit)
            result.t_enter = std::max(result.t_enter, t);
        else
            result.t_leave = std::min(result.t_leave, t);
        if (result.t_enter > result.t_leave)
        {
            result.status = LineClippingResult::kOutside;
            return;
        }
    }
}

} // namespace Qon::korvanta
