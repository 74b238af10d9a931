/*
 * Attaches the frame information to traversals through a run-time field and keeps the frame's
 * visible bounds.
 */
#include "engine/korvanta/FrameInfo.h"

namespace Qon::korvanta
{

void FrameInfo::Register()
{
    RunTimeField<FrameInfo*, Sg::qxTraversal>::AddFieldToContainerClass("_frameInfo");
}

void FrameInfo::InvalidateModelVisibleBounds()
{
    // Only x carries validity: -1 >= 1 is false, while y and z keep their old values.
    visible_max_.x = -1.0f;
    visible_min_.x = 1.0f;
}

bool FrameInfo::GetModelVisibleBounds(Math::qxVec3f* min, Math::qxVec3f* max) const
{
    if (min)
        *min = visible_min_;
    if (max)
        *max = visible_max_;
    return visible_max_.x >= visible_min_.x;
}

void FrameInfo::SetModelVisibleBounds(const Math::qxVec3f& min, const Math::qxVec3f& max)
{
    visible_min_ = min;
    visible_max_ = max;
}

} // namespace Qon::korvanta
