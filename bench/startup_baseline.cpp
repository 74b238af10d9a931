// The start-up benchmark's floor: a program that does nothing but print a version, linked to the same
// Qt 6 and OpenGL libraries the program links (CMake keeps every one of them, used or not), so its
// run pays what loading and relocating those libraries costs, and the start again with the program's
// page policy, and no more.
//   startup_baseline
#include <cstdio>

#include "bench/startsastheprogram.h"

// Qt's own version call, declared with C linkage by Qt; no Qt header outside the platform layer.
extern "C" const char* qVersion() noexcept;

int main()
{
    std::printf("startup_baseline (Qt %s)\n", qVersion());
    return 0;
}
