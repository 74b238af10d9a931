// Sounds of the platform: the system beep. Silent here; the beeps are counted so that tests can see
// them.
#pragma once

namespace platform
{

void beep();
// Beeps since the start.
int beepCount();

} // namespace platform
