/*
 * Each effect goes into one program-wide list, which grows until it is cleared, and then to the
 * backend.
 */
#include "platform/views/effects.h"

#include <utility>

#include "platform/application/backend.h"

namespace platform
{

namespace
{
std::vector<ShownAnimationEffect>& ShownEffects()
{
    static std::vector<ShownAnimationEffect> s_shown;
    return s_shown;
}
} // namespace

void ShowAnimationEffect(int effect, Point screenPoint, Size size, std::function<void()> completion)
{
    // Recorded before the backend call, so a completion that runs at once already finds its effect
    // in the list.
    ShownEffects().push_back({effect, screenPoint, size});
    backend().showAnimationEffect(effect, screenPoint, size, std::move(completion));
}

const std::vector<ShownAnimationEffect>& shownAnimationEffects()
{
    return ShownEffects();
}

void clearShownAnimationEffects()
{
    ShownEffects().clear();
}

} // namespace platform
