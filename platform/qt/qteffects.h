// What the Qt backend shows besides windows: the poof and context menus popped up at the
// pointer.
#pragma once

#include <functional>
#include <memory>

#include "platform/base/geometry.h"

namespace platform
{

class Menu;

namespace qt
{

// A short puff of smoke centred on a point of the screen (Cocoa's coordinates); the completion runs
// once it has faded (through the run loop's timers).
void showPoof(Point screenPoint, Size size, std::function<void()> completion);
// Frees the puffs still fading, while Qt still runs (the backend's end); their completions run as the
// next frame finds them gone.
void releaseEffectWidgets();
// Pops the menu up at the pointer, filled and validated as it opens; false without an application.
bool popUpMenuAtPointer(const std::shared_ptr<Menu>& menu);

} // namespace qt
} // namespace platform
