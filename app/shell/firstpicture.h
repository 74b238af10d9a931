// Work of a launch that the user does not see at once waits for the model's first picture, so that the
// window shows the model sooner: it runs on the run loop's turn after the first frame a model view draws
// at full detail. With no document open it runs at once, and a window that never draws (one kept off
// the screen) holds it back for kLatestSeconds at most. Work still waiting when the program ends is
// left undone.
#pragma once

#include <functional>

namespace firstpicture
{

inline constexpr double kLatestSeconds = 2.0;

// Each call waits on its own; the work runs once.
void PerformAfter(std::function<void()> work);

} // namespace firstpicture
