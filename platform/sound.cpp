#include "platform/sound.h"

namespace platform
{

namespace
{
int g_beeps = 0;
}

void beep()
{
    ++g_beeps;
}

int beepCount()
{
    return g_beeps;
}

} // namespace platform
