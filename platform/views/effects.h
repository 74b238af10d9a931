// System animation effects. The poof shows where an item vanished: a short puff of smoke at a point of
// the screen (Cocoa's coordinates, origin bottom left). Every effect shown is also recorded, so that
// tests can see it; with a display the backend draws it.
#pragma once

#include <functional>
#include <vector>

#include "platform/base/geometry.h"

namespace platform
{

enum AnimationEffect
{
    kAnimationEffectDisappearingItemDefault = 0,
    kPoof = 10,
};

// A zero size draws the effect at its natural size. The completion (may be empty) runs once the
// effect is over (at once headless).
void ShowAnimationEffect(int effect, Point screenPoint, Size size, std::function<void()> completion = {});

struct ShownAnimationEffect
{
    int effect;
    Point screenPoint;
    Size size;
};
const std::vector<ShownAnimationEffect>& shownAnimationEffects();
void clearShownAnimationEffects();

} // namespace platform

inline constexpr int NSAnimationEffectPoof = platform::kPoof;
