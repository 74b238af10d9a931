// A baseline program starts as Korvanta does: again at once with the heap asking for large pages
// wherever the program would (platform/base/heap.h), so that both sides of a ratio run one page policy.
// Included by the one source file of each baseline program.
#pragma once

#include "platform/base/heap.h"

namespace kvbench
{

// Before the program's static objects, as the program's own start is.
__attribute__((constructor(101), used)) static void StartAsTheProgramDoes(int, char** argv, char**)
{
    StartWithLargePageHeap(argv);
}

} // namespace kvbench
