// The kit's additions to the platform's screens.
#pragma once

#include "platform/base/geometry.h"

namespace platform
{
class Screen;
}

namespace appkit
{

// The screen that holds a point of global coordinates: the main screen, unless there are several
// screens and the point lies in one of their frames (edges included), then the first such screen.
// Null only when there are no screens.
const platform::Screen* screenForPoint(platform::Point point);

} // namespace appkit
