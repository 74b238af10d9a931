// The model window's frame as the user default "Korvanta.MainFrameSize" keeps it: "{{x, y}, {w, h}}", the
// numbers read in that order whatever stands between them. The text is outside input: nothing comes
// of a text that does not hold four finite numbers with a width and height of at least one point and
// no side or place beyond 100000 points, so a damaged default never makes a window of no size or one
// far off every screen.
#pragma once

#include <optional>
#include <string>

#include "platform/base/geometry.h"

std::optional<platform::Rect> MainFrameFromString(const std::string& text);
